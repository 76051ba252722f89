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

// Linux resolves at most 40 links in one lookup; the same bound ends a loop here.
constexpr int kMaxLinks = 40;

std::string Join(const std::string& directory, const std::string& name)
{
    return directory == "/" ? "/" + name : directory + "/" + name;
}

bool RealPath(const std::string& path, std::string* result, int* error)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) {
        *error = errno;
        return false;
    }
    *result = buffer;
    return true;
}

// Splits a canonical absolute path into directory and leaf; "/" becomes ("/", ".").
void Split(const std::string& path, std::string* directory, std::string* name)
{
    if (path == "/") {
        *directory = "/";
        *name = ".";
        return;
    }
    size_t slash = path.rfind('/');
    *directory = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
}

status_t DirectoryError(int error)
{
    // A missing or non-directory component means there is no directory to hold the entry.
    if (error == ENOENT || error == ENOTDIR)
        return B_ENTRY_NOT_FOUND;
    return StatusFromErrno(error);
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
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;

    std::string current;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) == nullptr)
            return fStatus = StatusFromErrno(errno);
        current = cwd;
        current += "/";
    }
    current += path;
    if (current.size() >= B_PATH_NAME_LENGTH)
        return fStatus = B_NAME_TOO_LONG;

    for (int links = 0;; links++) {
        while (current.size() > 1 && current.back() == '/')
            current.pop_back();
        size_t slash = current.rfind('/');
        std::string leaf = current.substr(slash + 1);
        std::string directory;
        std::string name;
        int error = 0;
        if (leaf == "." || leaf == ".." || current == "/") {
            // The entry is a directory named by its own path: resolve it whole.
            std::string resolved;
            if (!RealPath(current, &resolved, &error))
                return fStatus = DirectoryError(error);
            Split(resolved, &directory, &name);
        } else {
            std::string parent = slash == 0 ? "/" : current.substr(0, slash);
            if (!RealPath(parent, &directory, &error))
                return fStatus = DirectoryError(error);
            name = leaf;
        }
        if (name.size() >= B_FILE_NAME_LENGTH)
            return fStatus = B_NAME_TOO_LONG;

        struct stat st;
        if (stat(directory.c_str(), &st) != 0)
            return fStatus = DirectoryError(errno);
        if (!S_ISDIR(st.st_mode))
            return fStatus = B_ENTRY_NOT_FOUND;

        std::string full = name == "." ? directory : Join(directory, name);
        struct stat own;
        if (traverse && name != "." && lstat(full.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
            if (links >= kMaxLinks)
                return fStatus = B_LINK_LIMIT;
            std::vector<char> target(size_t(own.st_size) + 1 > PATH_MAX ? size_t(own.st_size) + 1
                                                                        : PATH_MAX);
            ssize_t length = readlink(full.c_str(), target.data(), target.size());
            if (length < 0)
                return fStatus = StatusFromErrno(errno);
            if (size_t(length) >= target.size())
                return fStatus = B_NAME_TOO_LONG;
            std::string next(target.data(), size_t(length));
            if (next.empty())
                return fStatus = B_ENTRY_NOT_FOUND;
            current = next[0] == '/' ? next : Join(directory, next);
            if (current.size() >= B_PATH_NAME_LENGTH)
                return fStatus = B_NAME_TOO_LONG;
            continue;
        }

        fDirectory = std::move(directory);
        fName = std::move(name);
        fDevice = st.st_dev;
        fDirectoryInode = st.st_ino;
        return fStatus = B_OK;
    }
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
    Unset();
    BPath path(ref);
    if (path.InitCheck() != B_OK)
        return fStatus = path.InitCheck();
    status_t status = SetTo(path.Path(), false);
    if (status != B_OK)
        return status;
    bool identified = ref->device != 0 || ref->directory != 0;
    if (identified && (fDevice != ref->device || fDirectoryInode != ref->directory)) {
        // The directory now at the reference's path is not the one it referred to.
        Unset();
        return fStatus = B_ENTRY_NOT_FOUND;
    }
    return traverse ? SetTo(path.Path(), true) : B_OK;
}

void BEntry::Unset()
{
    fStatus = B_NO_INIT;
    fDirectory.clear();
    fName.clear();
    fDevice = 0;
    fDirectoryInode = 0;
}

std::string BEntry::FullPath() const
{
    return fName == "." ? fDirectory : Join(fDirectory, fName);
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
    if (fName == ".") {
        // The root: its own directory, named ".", as the platform names it.
        *ref = entry_ref(fDevice, fDirectoryInode, ".");
        ref->directoryPath = "/";
        return B_OK;
    }
    *ref = entry_ref(fDevice, fDirectoryInode, fName.c_str());
    ref->directoryPath = fDirectory;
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
    if (fName == ".")
        return B_ENTRY_NOT_FOUND;
    std::string directory = fDirectory;
    return parent->SetTo(directory.c_str());
}

status_t BEntry::GetName(char* buffer) const
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    memcpy(buffer, fName.c_str(), fName.size() + 1);
    return B_OK;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
    if (fStatus != B_OK)
        return fStatus;
    if (path == nullptr || path[0] == '\0' || fName == ".")
        return B_BAD_VALUE;
    std::string target = path[0] == '/' ? std::string(path) : Join(fDirectory, path);
    BEntry destination(target.c_str());
    if (destination.InitCheck() != B_OK)
        return destination.InitCheck();
    std::string from = FullPath();
    std::string to = destination.FullPath();
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), clobber ? 0 : RENAME_NOREPLACE) !=
        0) {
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
    if (fName == ".")
        return B_PERMISSION_DENIED;
    std::string full = FullPath();
    struct stat st;
    if (lstat(full.c_str(), &st) != 0)
        return StatusFromErrno(errno);
    int result = S_ISDIR(st.st_mode) ? rmdir(full.c_str()) : unlink(full.c_str());
    if (result != 0)
        return StatusFromErrno(errno);
    return B_OK;
}

bool BEntry::operator==(const BEntry& other) const
{
    if (fStatus != B_OK || other.fStatus != B_OK)
        return fStatus == other.fStatus;
    return fDevice == other.fDevice && fDirectoryInode == other.fDirectoryInode &&
           fName == other.fName;
}
