/*
 * Opens a directory by its canonical path and walks it through one readdir stream. The SetTo forms
 * feed each other: a reference becomes an entry, an entry becomes a path, and the path form does
 * the opening. GetNextRef, GetNextEntry and CountEntries share the stream's position, so counting
 * in the middle of a walk restarts it. The public methods check fStatus first, so the stream is
 * touched only while a directory is open.
 */
#include "kits/storage/Directory.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"

void BDirectory::DirCloser::operator()(DIR* dir) const
{
    closedir(dir);
}

BDirectory::BDirectory(const char* path)
{
    SetTo(path);
}

BDirectory::BDirectory(const entry_ref* ref)
{
    SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry)
{
    SetTo(entry);
}

BDirectory::~BDirectory() = default;

status_t BDirectory::SetTo(const char* path)
{
    Unset();
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;
    char resolved[PATH_MAX];
    // ENOTDIR here means that a file stands where the path needs a folder, as in "/etc/passwd/x".
    // It is reported as nothing there, which keeps B_NOT_A_DIRECTORY for a path that resolves to
    // something else than a directory.
    if (realpath(path, resolved) == nullptr)
        return fStatus = StatusFromErrno(errno == ENOTDIR ? ENOENT : errno);
    struct stat st;
    if (stat(resolved, &st) != 0)
        return fStatus = StatusFromErrno(errno);
    if (!S_ISDIR(st.st_mode))
        return fStatus = B_NOT_A_DIRECTORY;
    DIR* dir = opendir(resolved);
    if (dir == nullptr)
        return fStatus = StatusFromErrno(errno);
    // The fields are filled only once opendir has succeeded, so a failure leaves them as Unset
    // did. Device and inode go into each reference handed out, as the identity of its directory.
    fDir.reset(dir);
    fPath = resolved;
    fDevice = st.st_dev;
    fInode = st.st_ino;
    return fStatus = B_OK;
}

status_t BDirectory::SetTo(const entry_ref* ref)
{
    Unset();
    if (ref == nullptr)
        return fStatus = B_BAD_VALUE;
    BEntry entry(ref);
    return SetTo(&entry);
}

status_t BDirectory::SetTo(const BEntry* entry)
{
    Unset();
    if (entry == nullptr)
        return fStatus = B_BAD_VALUE;
    if (entry->InitCheck() != B_OK)
        return fStatus = entry->InitCheck();
    BPath path;
    status_t status = entry->GetPath(&path);
    if (status != B_OK)
        return fStatus = status;
    return SetTo(path.Path());
}

void BDirectory::Unset()
{
    fDir.reset();
    fPath.clear();
    fDevice = 0;
    fInode = 0;
    fStatus = B_NO_INIT;
}

const char* BDirectory::Path() const
{
    return fStatus == B_OK ? fPath.c_str() : nullptr;
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return entry->SetTo(fPath.c_str());
}

const char* BDirectory::NextName()
{
    while (true) {
        // readdir returns null both at the end and on an error, and sets errno only for the error.
        // GetNextRef reads errno right after a null name to tell the two apart.
        errno = 0;
        struct dirent* dirent = readdir(fDir.get());
        if (dirent == nullptr)
            return nullptr;
        const char* name = dirent->d_name;
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
            return name;
    }
}

status_t BDirectory::GetNextRef(entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    const char* name = NextName();
    if (name == nullptr)
        return errno != 0 ? StatusFromErrno(errno) : B_ENTRY_NOT_FOUND;
    *ref = entry_ref(fDevice, fInode, name);
    ref->directoryPath = fPath;
    return B_OK;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    entry_ref ref;
    // The stream has moved on even when SetTo then fails, for instance on a broken link with
    // `traverse`, so the next call goes on with the following entry.
    status_t status = GetNextRef(&ref);
    if (status != B_OK)
        return status;
    return entry->SetTo(&ref, traverse);
}

status_t BDirectory::Rewind()
{
    if (fStatus != B_OK)
        return fStatus;
    rewinddir(fDir.get());
    return B_OK;
}

int32 BDirectory::CountEntries()
{
    if (fStatus != B_OK)
        return 0;
    // Rewound first so that names already walked are counted too.
    rewinddir(fDir.get());
    int32 count = 0;
    while (NextName() != nullptr)
        count++;
    rewinddir(fDir.get());
    return count;
}
