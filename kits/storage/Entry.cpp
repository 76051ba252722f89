/*
 * Holds an entry as a reference, made of its directory's identity and path and its own name, and
 * builds the full path anew for each use. Setting by path has get_ref_for_path fill the reference;
 * setting by reference goes through the same route and then checks that the directory is still the
 * one meant. Nothing is kept open, so Exists, IsFile and the other queries ask the file system
 * each time, and two calls in a row may differ.
 */
#include "kits/storage/Entry.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "kits/storage/Path.h"
#include "kits/storage/StorageDefs.h"

namespace
{

// The root already ends in a slash: "/" and "etc" give "/etc", while "/usr" and "lib" give
// "/usr/lib".
std::string Join(const std::string& directory, const std::string& name)
{
    return directory == "/" ? "/" + name : directory + "/" + name;
}

} // namespace

BEntry::BEntry(const char* path, bool traverse)
{
    SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse)
{
    SetTo(ref, traverse);
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
    Unset();
    return fStatus = get_ref_for_path(path, &fRef, traverse);
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
    Unset();
    BPath path(ref);
    if (path.InitCheck() != B_OK)
        return fStatus = path.InitCheck();
    // Links are not followed yet: the check below needs the directory that holds the entry itself,
    // and a followed link would give its target's directory.
    status_t status = SetTo(path.Path(), false);
    if (status != B_OK)
        return status;
    // A reference with device and directory both 0 carries no identity and is judged by its path
    // alone. With directory 120 in the reference and 130 now found at that path, the folder was
    // replaced, and the entry counts as missing.
    bool identified = ref->device != 0 || ref->directory != 0;
    if (identified && (fRef.device != ref->device || fRef.directory != ref->directory)) {
        // The directory now at the reference's path is not the one it referred to.
        Unset();
        return fStatus = B_ENTRY_NOT_FOUND;
    }
    return traverse ? SetTo(path.Path(), true) : B_OK;
}

void BEntry::Unset()
{
    fStatus = B_NO_INIT;
    fRef = entry_ref();
}

std::string BEntry::FullPath() const
{
    return fRef.name == "." ? fRef.directoryPath : Join(fRef.directoryPath, fRef.name);
}

status_t BEntry::GetStat(struct stat* st) const
{
    if (fStatus != B_OK)
        return fStatus;
    if (st == nullptr)
        return B_BAD_VALUE;
    if (lstat(FullPath().c_str(), st) != 0)
        return StatusFromErrno(errno);
    return B_OK;
}

bool BEntry::Exists() const
{
    struct stat st;
    // False for whatever makes lstat fail, such as a folder that may not be searched. A link whose
    // target is gone still exists.
    return GetStat(&st) == B_OK;
}

bool BEntry::IsFile() const
{
    struct stat st;
    return GetStat(&st) == B_OK && S_ISREG(st.st_mode);
}

bool BEntry::IsDirectory() const
{
    struct stat st;
    return GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

bool BEntry::IsSymLink() const
{
    struct stat st;
    return GetStat(&st) == B_OK && S_ISLNK(st.st_mode);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
    if (fStatus != B_OK)
        return fStatus;
    if (ref == nullptr)
        return B_BAD_VALUE;
    *ref = fRef;
    return B_OK;
}

status_t BEntry::GetPath(BPath* path) const
{
    if (path == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return path->SetTo(FullPath().c_str());
}

status_t BEntry::GetParent(BEntry* parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fRef.name == ".")
        return B_ENTRY_NOT_FOUND;
    // Copied because `parent` may be this very object, whose SetTo clears fRef before it reads the
    // path.
    std::string directory = fRef.directoryPath;
    return parent->SetTo(directory.c_str());
}

status_t BEntry::GetName(char* buffer) const
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // The size plus 1 takes the closing NUL along: "notes" copies 6 bytes.
    memcpy(buffer, fRef.name.c_str(), fRef.name.size() + 1);
    return B_OK;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
    if (fStatus != B_OK)
        return fStatus;
    if (path == nullptr || path[0] == '\0' || fRef.name == ".")
        return B_BAD_VALUE;
    // For the entry /a/old, "new" means /a/new, while "/b/new" is used as given.
    std::string target = path[0] == '/' ? std::string(path) : Join(fRef.directoryPath, path);
    // Not traversed, so a link at the target is itself what gets replaced or refused, not the file
    // it points to.
    BEntry destination(target.c_str());
    if (destination.InitCheck() != B_OK)
        return destination.InitCheck();
    std::string from = FullPath();
    std::string to = destination.FullPath();
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), clobber ? 0 : RENAME_NOREPLACE) !=
        0) {
        // EINVAL can mean that the file system does not know RENAME_NOREPLACE. It also comes from
        // moving a directory into itself, and then the plain rename below fails the same way.
        if (errno != EINVAL || clobber)
            return errno == EEXIST ? B_FILE_EXISTS : StatusFromErrno(errno);
        // The file system cannot refuse to replace by itself: look first.
        struct stat st;
        if (lstat(to.c_str(), &st) == 0)
            return B_FILE_EXISTS;
        if (rename(from.c_str(), to.c_str()) != 0)
            return StatusFromErrno(errno);
    }
    *this = destination;
    return B_OK;
}

status_t BEntry::Remove()
{
    if (fStatus != B_OK)
        return fStatus;
    if (fRef.name == ".")
        return B_PERMISSION_DENIED;
    std::string full = FullPath();
    struct stat st;
    if (lstat(full.c_str(), &st) != 0)
        return StatusFromErrno(errno);
    // The type comes from lstat, so a link to a directory is unlinked and its target stays. rmdir
    // refuses a directory that still has entries.
    int result = S_ISDIR(st.st_mode) ? rmdir(full.c_str()) : unlink(full.c_str());
    if (result != 0)
        return StatusFromErrno(errno);
    return B_OK;
}

bool BEntry::operator==(const BEntry& other) const
{
    // Without two valid entries only the statuses count: two objects never set are equal, a set
    // and an unset one are not.
    if (fStatus != B_OK || other.fStatus != B_OK)
        return fStatus == other.fStatus;
    // The directory's path is left out, so entries reached by different paths to the same
    // directory are equal. Two hard links with different names are not.
    return fRef.device == other.fRef.device && fRef.directory == other.fRef.directory &&
           fRef.name == other.fRef.name;
}
