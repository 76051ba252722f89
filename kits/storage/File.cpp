/*
 * Opens a file with the platform's mode bits turned into open flags, and wraps the descriptor
 * calls so that failures come back as statuses. References and entries are resolved to a path for
 * the path form of SetTo, which hands the node either an open descriptor with B_OK or an empty one
 * with the error. fAccess keeps the access granted, which may be less than was asked for, and the
 * data methods check it before they use the descriptor. Read and Write move the position that Seek
 * sets; ReadAt and WriteAt do not.
 */
#include "kits/storage/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"
#include "kits/storage/StorageDefs.h"

namespace
{

constexpr uint32 kAccessMask = 0x3;
constexpr uint32 kKnownModes =
    kAccessMask | B_FAIL_IF_EXISTS | B_CREATE_FILE | B_ERASE_FILE | B_OPEN_AT_END;

// Turns a mode into open flags: B_WRITE_ONLY with B_CREATE_FILE and B_ERASE_FILE gives O_WRONLY |
// O_CREAT | O_TRUNC. An unknown bit makes the whole mode invalid instead of being dropped, so a
// caller's mistake shows at once.
bool OpenFlags(uint32 openMode, int* flags)
{
    if ((openMode & ~kKnownModes) != 0)
        return false;
    switch (openMode & kAccessMask) {
    case B_READ_ONLY:
        *flags = O_RDONLY;
        break;
    case B_WRITE_ONLY:
        *flags = O_WRONLY;
        break;
    case B_READ_WRITE:
        *flags = O_RDWR;
        break;
    // The two access bits allow four values, of which three are modes.
    default:
        return false;
    }
    if (openMode & B_CREATE_FILE)
        *flags |= O_CREAT;
    // O_EXCL is defined only together with O_CREAT, so B_FAIL_IF_EXISTS creates the file even
    // without B_CREATE_FILE.
    if (openMode & B_FAIL_IF_EXISTS)
        *flags |= O_CREAT | O_EXCL;
    if (openMode & B_ERASE_FILE)
        *flags |= O_TRUNC;
    // With O_APPEND each Write goes to the end of the file, wherever Seek has put the position.
    if (openMode & B_OPEN_AT_END)
        *flags |= O_APPEND;
    return true;
}

// O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a terminal from
// becoming the controlling one. The umask still narrows the 0666 of a new file.
int OpenRetrying(const char* path, int flags)
{
    int fd;
    do
        fd = open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

BFile::BFile(const char* path, uint32 openMode)
{
    SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode)
{
    SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode)
{
    SetTo(entry, openMode);
}

// Moving the base takes only the BNode part, so other.fAccess can still be read afterwards. It is
// left at -1, as for a file that is not open.
BFile::BFile(BFile&& other) noexcept
    : BNode(std::move(other)), fAccess(std::exchange(other.fAccess, -1))
{
}

BFile& BFile::operator=(BFile&& other) noexcept
{
    if (this != &other) {
        BNode::operator=(std::move(other));
        fAccess = std::exchange(other.fAccess, -1);
    }
    return *this;
}

BFile::~BFile() = default;

status_t BFile::SetTo(const char* path, uint32 openMode)
{
    Unset();
    int flags = 0;
    if (path == nullptr || path[0] == '\0' || !OpenFlags(openMode, &flags)) {
        Adopt(FileDescriptor(), B_BAD_VALUE);
        return B_BAD_VALUE;
    }

    int access = flags & O_ACCMODE;
    int fd = OpenRetrying(path, flags);
    // A mode that erases gets no fallback, as a read-only file could not be emptied as asked. The
    // leading :: is needed because the local `access` hides the function.
    if (fd < 0 && errno == ETXTBSY && (flags & O_TRUNC) == 0 && ::access(path, W_OK) == 0) {
        // A running executable: its data stays untouched, its attributes can still be set.
        fd = OpenRetrying(path, (flags & ~(O_ACCMODE | O_APPEND)) | O_RDONLY);
        // Recorded as read-only, so that IsWritable is false and Write and SetSize refuse before
        // any system call.
        access = O_RDONLY;
    }
    if (fd < 0) {
        status_t status = StatusFromErrno(errno);
        Adopt(FileDescriptor(), status);
        return status;
    }
    // Owns the descriptor from here on, so the early returns below close it; `fd` stays usable as
    // a plain number.
    FileDescriptor owned(fd);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        status_t status = StatusFromErrno(errno);
        Adopt(FileDescriptor(), status);
        return status;
    }
    // Opening a directory read-only succeeds on Linux, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) {
        Adopt(FileDescriptor(), B_IS_A_DIRECTORY);
        return B_IS_A_DIRECTORY;
    }
    // Opened without blocking so a FIFO cannot hang us; its reads may block from here on.
    int status = fcntl(fd, F_GETFL);
    // Only O_NONBLOCK is taken out; writing back the other flags as read keeps O_APPEND in force.
    if (status >= 0)
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    fAccess = access;
    Adopt(std::move(owned), B_OK);
    return B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
    BPath path(ref);
    if (path.InitCheck() != B_OK) {
        // The path form, which would let go of the file held before, is not reached on this way
        // out, so it is done here.
        Unset();
        Adopt(FileDescriptor(), path.InitCheck());
        return path.InitCheck();
    }
    return SetTo(path.Path(), openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
    BPath path;
    // A null entry takes the same way out as one without a path, so it too closes the old file and
    // leaves its status behind.
    status_t status = entry == nullptr ? B_BAD_VALUE : entry->GetPath(&path);
    if (status != B_OK) {
        Unset();
        Adopt(FileDescriptor(), status);
        return status;
    }
    return SetTo(path.Path(), openMode);
}

void BFile::Unset()
{
    BNode::Unset();
    fAccess = -1;
}

bool BFile::IsReadable() const
{
    return InitCheck() == B_OK && (fAccess == O_RDONLY || fAccess == O_RDWR);
}

bool BFile::IsWritable() const
{
    return InitCheck() == B_OK && (fAccess == O_WRONLY || fAccess == O_RDWR);
}

// Makes one read, begun again only if a signal came before any byte was moved. It may return fewer
// bytes than asked for, and 0 at the end of the file.
ssize_t BFile::Read(void* buffer, size_t size)
{
    // Checked before the access, so that a file that failed to open reports its own error and not
    // B_PERMISSION_DENIED.
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsReadable())
        return B_PERMISSION_DENIED;
    if (buffer == nullptr && size > 0)
        return B_BAD_VALUE;
    ssize_t result;
    do
        result = read(Descriptor(), buffer, size);
    while (result < 0 && errno == EINTR);
    return result < 0 ? StatusFromErrno(errno) : result;
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsReadable())
        return B_PERMISSION_DENIED;
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    ssize_t result;
    do
        result = pread(Descriptor(), buffer, size, position);
    while (result < 0 && errno == EINTR);
    return result < 0 ? StatusFromErrno(errno) : result;
}

// May write less than `size`, for instance when the disk fills up: if 4096 of 10000 bytes are
// taken, 4096 is returned and the caller has to send the rest.
ssize_t BFile::Write(const void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsWritable())
        return B_PERMISSION_DENIED;
    if (buffer == nullptr && size > 0)
        return B_BAD_VALUE;
    ssize_t result;
    do
        result = write(Descriptor(), buffer, size);
    while (result < 0 && errno == EINTR);
    return result < 0 ? StatusFromErrno(errno) : result;
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsWritable())
        return B_PERMISSION_DENIED;
    // A null buffer is accepted with size 0, where there is nothing to read from it.
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    ssize_t result;
    do
        result = pwrite(Descriptor(), buffer, size, position);
    while (result < 0 && errno == EINTR);
    return result < 0 ? StatusFromErrno(errno) : result;
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
        return B_BAD_VALUE;
    // In a file of 100 bytes, -10 from SEEK_END gives 90. A position past the end is allowed and
    // does not change the size until something is written there.
    off_t result = lseek(Descriptor(), position, int(seekMode));
    return result < 0 ? StatusFromErrno(errno) : result;
}

off_t BFile::Position() const
{
    if (InitCheck() != B_OK)
        return InitCheck();
    // Moving by 0 from the current position reports it and leaves it where it is.
    off_t result = lseek(Descriptor(), 0, SEEK_CUR);
    return result < 0 ? StatusFromErrno(errno) : result;
}

status_t BFile::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    struct stat st;
    status_t status = GetStat(&st);
    if (status != B_OK)
        return status;
    *size = st.st_size;
    return B_OK;
}

status_t BFile::SetSize(off_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsWritable())
        return B_PERMISSION_DENIED;
    if (size < 0)
        return B_BAD_VALUE;
    // Works both ways: a longer size adds zero bytes, a shorter one cuts the end off. The position
    // stays, so after a cut it may lie past the end.
    if (ftruncate(Descriptor(), size) != 0)
        return StatusFromErrno(errno);
    return B_OK;
}

status_t BFile::Sync()
{
    if (InitCheck() != B_OK)
        return InitCheck();
    // Covers the file's data and size, but not the folder entry of a newly created file, which
    // needs a sync of the folder.
    if (fsync(Descriptor()) != 0)
        return StatusFromErrno(errno);
    return B_OK;
}
