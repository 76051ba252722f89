/*
 * Replaces files as a whole and reads them back up to a size limit. Both ways of writing go
 * through ReplaceThrough: a temporary file is made in the target's folder, filled, synced, closed
 * and then renamed over the target. Up to that rename the old file is untouched, and a failure on
 * the way removes the temporary one. Failed system calls come back as a status made from errno.
 */
#include "storage/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/FileDescriptor.h"
#include "support/Errors.h"

namespace
{

// A fresh file beside `path` whose name readers of the folder skip ("." first).
status_t MakeTemporary(const std::string& path, std::string* temporary, FileDescriptor* file)
{
    std::filesystem::path target(path);
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error)
        return StatusFromErrno(error.value());
    *temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkostemp puts the real name in place of the X's, within the string itself: "conf/a.txt"
    // leads to "conf/.a.txt." and six chosen characters. The caller needs that name for the
    // rename.
    file->Reset(mkostemp(temporary->data(), O_CLOEXEC));
    if (!file->IsValid())
        return StatusFromErrno(errno);
    // mkostemp creates the file for its owner alone; without this the replaced file would be
    // unreadable to others.
    if (fchmod(file->Get(), 0644) != 0) {
        // Taken before unlink, which may change errno.
        status_t status = StatusFromErrno(errno);
        unlink(temporary->c_str());
        return status;
    }
    return B_OK;
}

// A rename swaps the name in one step, so someone opening `path` finds the old file or the new
// one, not a mixture.
status_t Replace(const std::string& temporary, const std::string& path)
{
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        status_t status = StatusFromErrno(errno);
        unlink(temporary.c_str());
        return status;
    }
    return B_OK;
}

status_t WriteAll(int fd, const std::string& contents)
{
    for (size_t done = 0; done < contents.size();) {
        // One write may take only part: if 4096 of 10000 bytes went, the next round offers the
        // remaining 5904. Empty contents skip the loop and leave an empty file.
        ssize_t count = write(fd, contents.data() + done, contents.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return StatusFromErrno(errno);
        done += size_t(count);
    }
    return B_OK;
}

// Makes the temporary file, lets `write` fill it through its descriptor or its path,
// syncs it and renames it over `path`; the temporary file goes when anything fails.
status_t ReplaceThrough(const std::string& path,
                        const std::function<status_t(int fd, const std::string& temporary)>& write)
{
    std::string temporary;
    FileDescriptor file;
    status_t status = MakeTemporary(path, &temporary, &file);
    if (status != B_OK)
        return status;
    status = write(file.Get(), temporary);
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (status == B_OK && fsync(file.Get()) != 0)
        status = StatusFromErrno(errno);
    file.Reset();
    if (status != B_OK) {
        unlink(temporary.c_str());
        return status;
    }
    return Replace(temporary, path);
}

} // namespace

// The limit itself is still allowed: with a limit of 100, a file of 100 bytes is read and one of
// 101 gives B_BAD_DATA.
status_t ReadFileWithin(const std::string& path, size_t limit, std::string* contents)
{
    contents->clear();
    // Not blocking, so that a pipe put in the file's place cannot hang the caller.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsValid())
        return errno == ENOENT || errno == ENOTDIR ? B_ENTRY_NOT_FOUND : StatusFromErrno(errno);
    struct stat info;
    if (fstat(file.Get(), &info) != 0)
        return StatusFromErrno(errno);
    // Folders, pipes and devices count as no file at all.
    if (!S_ISREG(info.st_mode))
        return B_ENTRY_NOT_FOUND;
    if (size_t(info.st_size) > limit)
        return B_BAD_DATA;
    char buffer[8192];
    for (;;) {
        ssize_t count = read(file.Get(), buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return StatusFromErrno(errno);
        if (count == 0)
            return B_OK;
        // The file may grow while it is read.
        if (contents->size() + size_t(count) > limit) {
            contents->clear();
            return B_BAD_DATA;
        }
        contents->append(buffer, size_t(count));
    }
}

status_t ReplaceFileWith(const std::string& path,
                         const std::function<status_t(const std::string& temporary)>& write)
{
    // The callback must write into the existing temporary file rather than put another in its
    // place, since the sync goes through the descriptor opened before.
    return ReplaceThrough(path,
                          [&](int, const std::string& temporary) { return write(temporary); });
}

status_t WriteFileAtomically(const std::string& path, const std::string& contents)
{
    return ReplaceThrough(path, [&](int fd, const std::string&) { return WriteAll(fd, contents); });
}

// A file that is already gone counts as success, so calling this twice does no harm.
status_t RemoveFileIfThere(const std::string& path)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return StatusFromErrno(errno);
    return B_OK;
}
