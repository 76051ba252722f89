#include "storage/FileSaver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "storage/Entry.h"
#include "storage/Node.h"
#include "storage/Path.h"

namespace
{

constexpr int kNameAttempts = 100;
// Large enough to be few system calls for a whole music library, small enough that one
// write never comes near the kernel's limit for a single call.
constexpr size_t kWriteChunk = size_t(1) << 20;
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

bool CopyAttribute(int from, int to, const std::string& name)
{
    ssize_t size = fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0)
        return false;
    std::vector<char> value(static_cast<size_t>(size));
    size = fgetxattr(from, name.c_str(), value.data(), value.size());
    return size >= 0 && fsetxattr(to, name.c_str(), value.data(), size_t(size), 0) == 0;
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

// What is left to do with a half-written file that may not be removed; should even this
// fail, nothing more can be done about it.
void Empty(int fd)
{
    if (ftruncate(fd, 0) != 0)
        return;
}

status_t OpenError(int error)
{
    // A FIFO without a reader refuses a writer that will not wait: it is no file.
    return error == ENXIO ? B_BAD_TYPE : StatusFromErrno(error);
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
    FileDescriptor existing(openat(fFolder.Get(), fName.c_str(),
                                   O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!existing.IsValid())
        return errno == ENOENT ? StartTemporary(-1) : OpenError(errno);
    struct stat st;
    if (fstat(existing.Get(), &st) != 0)
        return StatusFromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return B_BAD_TYPE;
    if (StartTemporary(existing.Get()) == B_OK)
        return B_OK;
    // The folder takes no new file, or the replacement could not be the old file's
    // equal: the old file itself takes the new bytes.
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
    for (size_t done = 0; done < size;) {
        const ssize_t count = write(fNode->Fd(), bytes + done, std::min(kWriteChunk, size - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return StatusFromErrno(errno);
        if (count == 0)
            return B_IO_ERROR;
        done += size_t(count);
        fWritten += size_t(count);
    }
    return B_OK;
}

status_t FileSaver::Commit()
{
    if (fStatus != B_OK)
        return fStatus;
    const int fd = fNode->Fd();
    status_t status = B_OK;
    if (WritesInPlace() && ftruncate(fd, off_t(fWritten)) != 0)
        status = StatusFromErrno(errno);
    if (status == B_OK && fsync(fd) != 0)
        status = StatusFromErrno(errno);
    if (status == B_OK && !WritesInPlace() &&
        renameat(fFolder.Get(), fTemporary.c_str(), fFolder.Get(), fName.c_str()) != 0)
        status = StatusFromErrno(errno);
    if (status != B_OK) {
        Abandon();
        return status;
    }
    Close();
    fStatus = B_NO_INIT;
    return B_OK;
}

void FileSaver::Abandon()
{
    if (fStatus != B_OK)
        return;
    if (!WritesInPlace())
        unlinkat(fFolder.Get(), fTemporary.c_str(), 0);
    else if (unlinkat(fFolder.Get(), fName.c_str(), 0) != 0)
        Empty(fNode->Fd());
    Close();
    fStatus = B_NO_INIT;
}

void FileSaver::Close()
{
    fNode.reset();
    fFolder.Reset();
}
