#include "kits/storage/FileSaver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "kits/storage/Entry.h"
#include "kits/storage/Node.h"
#include "kits/storage/Path.h"
#include "kits/support/Errors.h"

namespace
{

constexpr int kNameAttempts = 100;
// Large enough to be few system calls for a whole music library, small enough that one
// write never comes near the kernel's limit for a single call.
constexpr size_t kWriteChunk = size_t(1) << 20;
// The most of an old file written in place that is kept to be put back.
constexpr off_t kMaxKeptBytes = off_t(64) << 20;
constexpr const char* kAccessList = "system.posix_acl_access";

// ".tvk-" and six letters or digits: 11 bytes, inside the 14 that every POSIX file
// system allows, so the temporary name fits wherever the target's does.
std::string TemporaryName()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof(kLetters) - 2);
    std::string name = ".tvk-";
    for (int i = 0; i < 6; i++)
        name += kLetters[pick(random)];
    return name;
}

// ---- Attributes

// The names of the node's extended attributes; none where the file system keeps none.
std::vector<std::string> AttributeNames(int fd)
{
    std::vector<char> buffer;
    for (int attempt = 0; attempt < 4; attempt++) {
        ssize_t size = flistxattr(fd, nullptr, 0);
        if (size <= 0)
            return {};
        buffer.resize(size_t(size));
        size = flistxattr(fd, buffer.data(), buffer.size());
        if (size >= 0) {
            buffer.resize(size_t(size));
            break;
        }
        if (errno != ERANGE)
            return {};
        buffer.clear();
    }
    std::vector<std::string> names;
    for (size_t start = 0; start < buffer.size();) {
        const char* name = buffer.data() + start;
        const size_t length = strnlen(name, buffer.size() - start);
        if (length > 0)
            names.emplace_back(name, length);
        start += length + 1;
    }
    return names;
}

bool ReadAttribute(int fd, const std::string& name, std::string* value)
{
    for (int attempt = 0; attempt < 4; attempt++) {
        ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value->resize(size_t(size));
        size = fgetxattr(fd, name.c_str(), value->data(), value->size());
        if (size >= 0) {
            value->resize(size_t(size));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

bool CopyAttribute(int from, int to, const std::string& name)
{
    std::string value;
    return ReadAttribute(from, name, &value) &&
           fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0;
}

// The old file's attributes carried over to its replacement. Most are the user's own
// notes and go where they can; the access list is part of who may read the file, so
// failing to carry it (or to drop one the folder handed down) fails the whole.
bool CopyAttributes(int from, int to)
{
    bool hadAccessList = false;
    for (const std::string& name : AttributeNames(from)) {
        const bool accessList = name == kAccessList;
        hadAccessList = hadAccessList || accessList;
        if (!CopyAttribute(from, to, name) && accessList)
            return false;
    }
    if (!hadAccessList && fremovexattr(to, kAccessList) != 0 && errno != ENODATA &&
        errno != ENOTSUP)
        return false;
    return true;
}

// Owner and group first: changing them clears the set-id bits that the mode then puts
// back.
bool KeepIdentity(int from, int to)
{
    struct stat old;
    return fstat(from, &old) == 0 && fchown(to, old.st_uid, old.st_gid) == 0 &&
           fchmod(to, old.st_mode & 07777) == 0 && CopyAttributes(from, to);
}

// The node's attributes by name, with their values where they may be read.
std::vector<std::pair<std::string, std::optional<std::string>>> AttributesOf(int fd)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> attributes;
    for (const std::string& name : AttributeNames(fd)) {
        std::string value;
        if (ReadAttribute(fd, name, &value))
            attributes.emplace_back(name, std::move(value));
        else
            attributes.emplace_back(name, std::nullopt);
    }
    return attributes;
}

// Makes the node's attributes those it had: what was added goes, what was changed or
// removed comes back. One whose value could not be read is left alone, and so is what
// cannot be put back.
void PutBackAttributes(int fd,
                       const std::vector<std::pair<std::string, std::optional<std::string>>>& old)
{
    for (const std::string& name : AttributeNames(fd)) {
        const bool wasThere = std::any_of(
            old.begin(), old.end(), [&](const auto& attribute) { return attribute.first == name; });
        if (!wasThere)
            fremovexattr(fd, name.c_str());
    }
    for (const auto& [name, value] : old) {
        std::string now;
        if (value && (!ReadAttribute(fd, name, &now) || now != *value))
            fsetxattr(fd, name.c_str(), value->data(), value->size(), 0);
    }
}

// ---- Bytes

status_t OpenError(int error)
{
    // A FIFO without a reader refuses a writer that will not wait: it is no file.
    return error == ENXIO ? B_BAD_TYPE : StatusFromErrno(error);
}

// Writes the bytes at `offset` on; `*done` counts those written, also when it fails.
status_t WriteAt(int fd, const char* bytes, size_t size, off_t offset, size_t* done)
{
    *done = 0;
    while (*done < size) {
        const ssize_t count =
            pwrite(fd, bytes + *done, std::min(kWriteChunk, size - *done), offset + off_t(*done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return StatusFromErrno(errno);
        if (count == 0)
            return B_IO_ERROR;
        *done += size_t(count);
    }
    return B_OK;
}

bool ReadAt(int fd, size_t size, std::string* bytes)
{
    try {
        bytes->resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t done = 0; done < size;) {
        const ssize_t count = pread(fd, bytes->data() + done, size - done, off_t(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += size_t(count);
    }
    return true;
}

off_t SizeOf(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? st.st_size : -1;
}

// Gives the file the length `size`; should even this fail, nothing more can be done.
bool CutTo(int fd, off_t size)
{
    return SizeOf(fd) == size || ftruncate(fd, size) == 0;
}

// Gives the file room for `newSize` bytes before any of them is written; where room
// cannot be had, the file is left at its old size. A file system that reserves nothing
// ahead is no failure: its first write tells.
status_t MakeRoom(int fd, off_t oldSize, off_t newSize)
{
    if (newSize <= oldSize)
        return B_OK;
    int result;
    do {
        result = fallocate(fd, 0, oldSize, newSize - oldSize);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return B_OK;
    const int error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS)
        return B_OK;
    // Part of the room may have been had.
    CutTo(fd, oldSize);
    return StatusFromErrno(error);
}

// Puts the old bytes back over the first `changed` ones, and the old length back.
bool PutBackBytes(int fd, const std::string& old, size_t changed)
{
    size_t done = 0;
    if (WriteAt(fd, old.data(), std::min(changed, old.size()), 0, &done) != B_OK)
        return false;
    // A cut took the old end off: it comes back too.
    const off_t size = SizeOf(fd);
    if (size < 0)
        return false;
    if (size_t(size) < old.size() &&
        WriteAt(fd, old.data() + size, old.size() - size_t(size), size, &done) != B_OK)
        return false;
    return ftruncate(fd, off_t(old.size())) == 0 && fsync(fd) == 0;
}

} // namespace

// The file written, as a node, so that callers can set its attributes.
class FileSaver::WrittenNode : public BNode
{
public:
    explicit WrittenNode(FileDescriptor fd) { Adopt(std::move(fd), B_OK); }
    int Fd() const { return Descriptor(); }
};

FileSaver::FileSaver(const char* path)
{
    fStatus = Prepare(path);
    if (fStatus != B_OK)
        Close();
}

FileSaver::~FileSaver()
{
    if (fStatus == B_OK)
        Abandon();
}

BNode* FileSaver::Node() const
{
    return fStatus == B_OK ? fNode.get() : nullptr;
}

status_t FileSaver::Prepare(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    BEntry entry(path, true);
    BPath target;
    BPath folder;
    if (entry.InitCheck() != B_OK)
        return entry.InitCheck();
    status_t status = entry.GetPath(&target);
    if (status == B_OK)
        status = target.GetParent(&folder);
    if (status != B_OK)
        return status == B_ENTRY_NOT_FOUND ? B_IS_A_DIRECTORY : status; // "/" itself
    fName = target.Leaf();

    fFolder.Reset(open(folder.Path(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fFolder.IsValid())
        return StatusFromErrno(errno);
    // Read too where it may be, so that a file written in place can be put back.
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    FileDescriptor existing(openat(fFolder.Get(), fName.c_str(), O_RDWR | kFlags));
    int error = errno;
    const bool readable = existing.IsValid();
    if (!existing.IsValid() && error == EACCES) {
        existing.Reset(openat(fFolder.Get(), fName.c_str(), O_WRONLY | kFlags));
        error = errno;
    }
    if (!existing.IsValid())
        return error == ENOENT ? StartTemporary(-1) : OpenError(error);
    struct stat st;
    if (fstat(existing.Get(), &st) != 0)
        return StatusFromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return B_BAD_TYPE;
    if (StartTemporary(existing.Get()) == B_OK)
        return B_OK;
    // The folder takes no new file, or the replacement could not be the old file's
    // equal: the old file itself takes the new bytes.
    fReadable = readable;
    fOldAttributes = AttributesOf(existing.Get());
    fNode = std::make_unique<WrittenNode>(std::move(existing));
    return B_OK;
}

// A fresh temporary file beside the target; with an existing file (`existing` >= 0) it
// takes on that file's owner, mode and attributes, or it is removed again.
status_t FileSaver::StartTemporary(int existing)
{
    // A replacement is private until it has the old file's mode, so that nobody the old
    // file kept out can open it in the meantime.
    const mode_t mode = existing >= 0 ? 0600 : 0666;
    FileDescriptor file;
    std::string name;
    for (int attempt = 0; attempt < kNameAttempts && !file.IsValid(); attempt++) {
        name = TemporaryName();
        file.Reset(openat(fFolder.Get(), name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file.IsValid() && errno != EEXIST)
            break;
    }
    if (!file.IsValid())
        return StatusFromErrno(errno);
    if (existing >= 0 && !KeepIdentity(existing, file.Get())) {
        unlinkat(fFolder.Get(), name.c_str(), 0);
        return B_PERMISSION_DENIED;
    }
    fTemporary = name;
    fNode = std::make_unique<WrittenNode>(std::move(file));
    return B_OK;
}

status_t FileSaver::Write(const void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    if (buffer == nullptr && size > 0)
        return B_BAD_VALUE;
    const char* bytes = static_cast<const char*>(buffer);
    if (WritesInPlace()) {
        try {
            fHeld.append(bytes, size);
        } catch (const std::bad_alloc&) {
            return B_NO_MEMORY;
        }
        return B_OK;
    }
    // The temporary file grows from its end.
    for (size_t done = 0; done < size;) {
        const ssize_t count = write(fNode->Fd(), bytes + done, std::min(kWriteChunk, size - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return StatusFromErrno(errno);
        if (count == 0)
            return B_IO_ERROR;
        done += size_t(count);
    }
    return B_OK;
}

status_t FileSaver::Commit()
{
    if (fStatus != B_OK)
        return fStatus;
    const status_t status = WritesInPlace() ? CommitInPlace() : CommitReplacement();
    Close();
    fStatus = B_NO_INIT;
    return status;
}

status_t FileSaver::CommitReplacement()
{
    status_t status = B_OK;
    if (fsync(fNode->Fd()) != 0)
        status = StatusFromErrno(errno);
    if (status == B_OK &&
        renameat(fFolder.Get(), fTemporary.c_str(), fFolder.Get(), fName.c_str()) != 0)
        status = StatusFromErrno(errno);
    if (status != B_OK)
        unlinkat(fFolder.Get(), fTemporary.c_str(), 0);
    return status;
}

// The steps, and what a failure at each leaves:
//
//   step                              fails: the file
//   keep the old bytes                (not a failure: no way back later)
//   make room for the new length      as it was (a part of the room had is given back)
//   write the new bytes over the old  nothing written: as it was; else the old bytes
//                                     put back, or failing that cut after the new ones
//   cut to the new length, sync       the old bytes put back, or failing that as written
status_t FileSaver::CommitInPlace()
{
    const int fd = fNode->Fd();
    const off_t oldSize = SizeOf(fd);
    if (oldSize < 0) {
        const status_t status = StatusFromErrno(errno);
        PutBackAttributes(fd, fOldAttributes);
        return status;
    }
    std::string old;
    const bool kept = fReadable && oldSize <= kMaxKeptBytes && ReadAt(fd, size_t(oldSize), &old);

    const off_t newSize = off_t(fHeld.size());
    status_t status = MakeRoom(fd, oldSize, newSize);
    if (status != B_OK) {
        PutBackAttributes(fd, fOldAttributes);
        return status;
    }
    size_t written = 0;
    bool cut = false;
    status = WriteAt(fd, fHeld.data(), fHeld.size(), 0, &written);
    if (status == B_OK && newSize < oldSize) {
        cut = ftruncate(fd, newSize) == 0;
        if (!cut)
            status = StatusFromErrno(errno);
    }
    if (status == B_OK && fsync(fd) != 0)
        status = StatusFromErrno(errno);
    if (status == B_OK)
        return B_OK;

    if (written == 0 && !cut) {
        // Not one byte changed: only the room made goes again.
        CutTo(fd, oldSize);
        PutBackAttributes(fd, fOldAttributes);
    } else if (kept && PutBackBytes(fd, old, written)) {
        PutBackAttributes(fd, fOldAttributes);
    } else {
        // No old file to go back to: the file ends after the new bytes written, so that
        // no old ones follow them.
        CutTo(fd, off_t(written));
        fsync(fd);
        fIncomplete = true;
    }
    return status;
}

void FileSaver::Abandon()
{
    if (fStatus != B_OK)
        return;
    if (!WritesInPlace())
        unlinkat(fFolder.Get(), fTemporary.c_str(), 0);
    else
        PutBackAttributes(fNode->Fd(), fOldAttributes);
    Close();
    fStatus = B_NO_INIT;
}

void FileSaver::Close()
{
    fNode.reset();
    fFolder.Reset();
    fHeld.clear();
    fHeld.shrink_to_fit();
}

// ---- Whole files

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

status_t SaveFile(const std::string& path, const std::string& contents)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error)
        return StatusFromErrno(error.value());
    FileSaver saver(path.c_str());
    status_t status = saver.Write(contents.data(), contents.size());
    if (status == B_OK)
        status = saver.Commit();
    return status;
}

status_t RemoveFileIfThere(const std::string& path)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return StatusFromErrno(errno);
    return B_OK;
}
