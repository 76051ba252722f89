/*
 * Keeps a file's typed attributes as Linux extended attributes, reached through an open
 * descriptor. A name is first mapped to its "user." form, the raw value is then read or written
 * whole, and a four-byte header before the data carries the type code. The MIME type is the
 * exception: it is stored as bare text in "user.mime_type" and reached as "BEOS:TYPE". SetTo opens
 * the node and sets the status that the stat and attribute calls check first. The cursor shared by
 * GetNextAttrName and RewindAttrs starts again with each new node.
 */
#include "kits/storage/Node.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/xattr.h>
#include <utility>
#include <vector>

#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/TypeConstants.h"

namespace
{

constexpr const char* kUserPrefix = "user.";
constexpr const char* kTypeAttr = "BEOS:TYPE";
constexpr const char* kMimeTypeXattr = "user.mime_type";
constexpr size_t kHeaderSize = 4;
// Linux's bounds on an extended attribute's name (prefix included) and value.
constexpr size_t kMaxXattrName = 255;
constexpr size_t kMaxXattrValue = 65536;

bool IsTypeAttr(const char* name)
{
    return strcmp(name, kTypeAttr) == 0;
}

// The extended attribute's name, or an error for names that cannot be one.
status_t XattrName(const char* name, std::string* xattr)
{
    if (name == nullptr || name[0] == '\0')
        return B_BAD_VALUE;
    if (IsTypeAttr(name)) {
        *xattr = kMimeTypeXattr;
        return B_OK;
    }
    // The prefix takes 5 bytes, so Linux allows names of up to 250 (5 + 250 = 255);
    // B_ATTR_NAME_LENGTH sets its own limit, and the stricter one wins.
    size_t length = strlen(name);
    if (length >= B_ATTR_NAME_LENGTH || length + strlen(kUserPrefix) > kMaxXattrName)
        return B_NAME_TOO_LONG;
    *xattr = std::string(kUserPrefix) + name;
    if (*xattr == kMimeTypeXattr)
        return B_BAD_VALUE; // the MIME type is reached only as "BEOS:TYPE"
    return B_OK;
}

// A missing attribute must come out as B_ENTRY_NOT_FOUND: WriteAttr relies on it to tell a new
// attribute from a failed read.
status_t XattrError(int error)
{
    if (error == ENODATA)
        return B_ENTRY_NOT_FOUND;
    if (error == ENOTSUP)
        return B_UNSUPPORTED;
    if (error == E2BIG)
        return B_DEVICE_FULL;
    return StatusFromErrno(error);
}

// The whole raw value of an extended attribute, whatever its size.
status_t ReadXattr(int fd, const std::string& xattr, std::vector<uint8>* value)
{
    // The first call asks for the size, the second fetches the bytes. Another program may change
    // the value in between: a shorter one is trimmed by the second resize, a longer one gives
    // ERANGE and another try, up to four in all.
    for (int attempt = 0; attempt < 4; attempt++) {
        ssize_t size = fgetxattr(fd, xattr.c_str(), nullptr, 0);
        if (size < 0)
            return XattrError(errno);
        value->resize(size_t(size));
        ssize_t got = fgetxattr(fd, xattr.c_str(), value->data(), value->size());
        if (got >= 0) {
            value->resize(size_t(got));
            return B_OK;
        }
        if (errno != ERANGE)
            return XattrError(errno);
        // The value grew between the two calls: ask again.
    }
    return B_IO_ERROR;
}

status_t WriteXattr(int fd, const std::string& xattr, const std::vector<uint8>& value)
{
    if (fsetxattr(fd, xattr.c_str(), value.data(), value.size(), 0) != 0)
        return XattrError(errno);
    return B_OK;
}

// Highest byte first, whatever the machine's byte order, so a stored value reads the same
// everywhere: 0x01020304 becomes the bytes 01 02 03 04. GetTypeCode is the reverse and must change
// with it.
void PutTypeCode(uint8* bytes, type_code type)
{
    bytes[0] = uint8(type >> 24);
    bytes[1] = uint8(type >> 16);
    bytes[2] = uint8(type >> 8);
    bytes[3] = uint8(type);
}

type_code GetTypeCode(const uint8* bytes)
{
    return (type_code(bytes[0]) << 24) | (type_code(bytes[1]) << 16) | (type_code(bytes[2]) << 8) |
           type_code(bytes[3]);
}

// Splits a stored value into its type and its bytes (the MIME type has no header, and
// reads back with the NUL the platform stores after the text).
status_t DecodeValue(const char* name, std::vector<uint8>&& raw, type_code* type,
                     std::vector<uint8>* data)
{
    if (IsTypeAttr(name)) {
        *type = B_MIME_STRING_TYPE;
        *data = std::move(raw);
        // "text/plain" is stored as 10 bytes and reads back as 11.
        data->push_back(0);
        return B_OK;
    }
    // A value stored by another program may be shorter than the header. Exactly four bytes is an
    // attribute without data.
    if (raw.size() < kHeaderSize)
        return B_BAD_DATA;
    *type = GetTypeCode(raw.data());
    data->assign(raw.begin() + kHeaderSize, raw.end());
    return B_OK;
}

} // namespace

BNode::BNode(const char* path)
{
    SetTo(path);
}

BNode::BNode(const entry_ref* ref)
{
    SetTo(ref);
}

BNode::BNode(const BEntry* entry)
{
    SetTo(entry);
}

// Leaves `other` at B_NO_INIT, so its calls fail instead of using the descriptor it gave away.
BNode::BNode(BNode&& other) noexcept
    : fStatus(std::exchange(other.fStatus, B_NO_INIT)), fFd(std::move(other.fFd)),
      fAttrCursor(std::exchange(other.fAttrCursor, 0))
{
}

BNode& BNode::operator=(BNode&& other) noexcept
{
    if (this != &other) {
        fStatus = std::exchange(other.fStatus, B_NO_INIT);
        fFd = std::move(other.fFd);
        fAttrCursor = std::exchange(other.fAttrCursor, 0);
    }
    return *this;
}

BNode::~BNode() = default;

status_t BNode::SetTo(const char* path)
{
    Unset();
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;
    // O_NONBLOCK keeps open() from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The first is cleared again below, so later reads
    // block as usual. Read-only is enough even for WriteAttr, as fsetxattr goes by the file's
    // permissions, not the open mode.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fStatus = StatusFromErrno(errno);
    FileDescriptor owned(fd);
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    Adopt(std::move(owned), B_OK);
    return fStatus;
}

status_t BNode::SetTo(const entry_ref* ref)
{
    BPath path(ref);
    // Unset must come before the error is stored, because it sets fStatus to B_NO_INIT itself. The
    // former node is let go even when the new path is bad.
    if (path.InitCheck() != B_OK) {
        Unset();
        return fStatus = path.InitCheck();
    }
    return SetTo(path.Path());
}

status_t BNode::SetTo(const BEntry* entry)
{
    BPath path;
    status_t status = entry == nullptr ? B_BAD_VALUE : entry->GetPath(&path);
    if (status != B_OK) {
        Unset();
        return fStatus = status;
    }
    return SetTo(path.Path());
}

void BNode::Unset()
{
    fFd.Reset();
    fStatus = B_NO_INIT;
    fAttrCursor = 0;
}

// An invalid descriptor does not get B_OK: that status turns into B_NO_INIT, while an error is
// kept.
void BNode::Adopt(FileDescriptor fd, status_t status)
{
    fFd = std::move(fd);
    fStatus = fFd.IsValid() ? status : (status == B_OK ? B_NO_INIT : status);
    fAttrCursor = 0;
}

status_t BNode::GetStat(struct stat* st) const
{
    if (fStatus != B_OK)
        return fStatus;
    if (st == nullptr)
        return B_BAD_VALUE;
    if (fstat(fFd.Get(), st) != 0)
        return StatusFromErrno(errno);
    return B_OK;
}

ssize_t BNode::ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
                        size_t size) const
{
    if (fStatus != B_OK)
        return B_FILE_ERROR;
    std::string xattr;
    status_t status = XattrName(name, &xattr);
    if (status != B_OK)
        return status;
    if (offset < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;

    // The value is read whole even for a small part, since the type in its header has to be
    // compared first.
    std::vector<uint8> raw;
    status = ReadXattr(fFd.Get(), xattr, &raw);
    if (status != B_OK)
        return status;
    type_code stored;
    std::vector<uint8> data;
    status = DecodeValue(name, std::move(raw), &stored, &data);
    if (status != B_OK)
        return status;
    if (stored != type)
        return B_BAD_TYPE;
    // Tested before the subtraction below, which would wrap for an offset past the end. With 11
    // bytes, offset 8 and size 10 give a count of 3; offset 11 gives 0.
    if (uint64(offset) >= data.size())
        return 0;
    size_t count = std::min(size, data.size() - size_t(offset));
    if (count > 0)
        memcpy(buffer, data.data() + offset, count);
    return ssize_t(count);
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                         size_t size)
{
    if (fStatus != B_OK)
        return B_FILE_ERROR;
    std::string xattr;
    status_t status = XattrName(name, &xattr);
    if (status != B_OK)
        return status;
    // Offset and size are each bounded before they are added, so `end` below cannot overflow.
    if (offset < 0 || (buffer == nullptr && size > 0) || size > kMaxXattrValue ||
        uint64(offset) > kMaxXattrValue)
        return B_BAD_VALUE;
    const uint8* bytes = static_cast<const uint8*>(buffer);

    if (IsTypeAttr(name)) {
        // Stored as the bare text: whatever follows a NUL is not part of it.
        if (type != B_MIME_STRING_TYPE)
            return B_BAD_TYPE;
        if (offset != 0)
            return B_BAD_VALUE;
        size_t length = bytes == nullptr ? 0 : strnlen(reinterpret_cast<const char*>(bytes), size);
        status = WriteXattr(fFd.Get(), xattr, std::vector<uint8>(bytes, bytes + length));
        // The count returned is the caller's size, not the stored length: "text/plain" passed with
        // its NUL stores 10 bytes and returns 11.
        return status == B_OK ? ssize_t(size) : status;
    }

    std::vector<uint8> value(kHeaderSize);
    // A write at offset 0 replaces the whole value; a later offset keeps the old bytes around the
    // new ones.
    if (offset > 0) {
        std::vector<uint8> raw;
        status = ReadXattr(fFd.Get(), xattr, &raw);
        if (status == B_OK && raw.size() >= kHeaderSize)
            value = std::move(raw);
        else if (status != B_OK && status != B_ENTRY_NOT_FOUND)
            return status;
    }
    // With 10 old data bytes, writing 3 at offset 4 gives an end of 11 against 14 stored, so the
    // tail stays. At offset 12 the end is 19, and the two bytes skipped become 0.
    size_t end = kHeaderSize + size_t(offset) + size;
    if (value.size() < end)
        value.resize(end, 0);
    // Set after the old value is loaded, so the whole attribute takes the type of the latest
    // write.
    PutTypeCode(value.data(), type);
    if (size > 0)
        memcpy(value.data() + kHeaderSize + offset, bytes, size);
    status = WriteXattr(fFd.Get(), xattr, value);
    return status == B_OK ? ssize_t(size) : status;
}

status_t BNode::RemoveAttr(const char* name)
{
    if (fStatus != B_OK)
        return B_FILE_ERROR;
    std::string xattr;
    status_t status = XattrName(name, &xattr);
    if (status != B_OK)
        return status;
    if (fremovexattr(fFd.Get(), xattr.c_str()) != 0)
        return XattrError(errno);
    return B_OK;
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const
{
    if (fStatus != B_OK)
        return B_FILE_ERROR;
    std::string xattr;
    status_t status = XattrName(name, &xattr);
    if (status != B_OK)
        return status;
    if (info == nullptr)
        return B_BAD_VALUE;
    std::vector<uint8> raw;
    status = ReadXattr(fFd.Get(), xattr, &raw);
    if (status != B_OK)
        return status;
    std::vector<uint8> data;
    status = DecodeValue(name, std::move(raw), &info->type, &data);
    if (status != B_OK)
        return status;
    // The header is not counted, so this is the size ReadAttr needs for everything, the MIME
    // type's added NUL included.
    info->size = off_t(data.size());
    return B_OK;
}

status_t BNode::GetNextAttrName(char* buffer)
{
    if (fStatus != B_OK)
        return B_FILE_ERROR;
    if (buffer == nullptr)
        return B_BAD_VALUE;
    std::vector<char> list;
    ssize_t size = flistxattr(fFd.Get(), nullptr, 0);
    if (size < 0)
        return XattrError(errno);
    list.resize(size_t(size));
    size = flistxattr(fFd.Get(), list.data(), list.size());
    if (size < 0)
        return XattrError(errno);

    // The list is NUL-separated; the cursor counts the user attributes already handed out.
    size_t seen = 0;
    size_t prefixLength = strlen(kUserPrefix);
    // Each call walks the list from its start and skips as many user attributes as the cursor
    // says. With "security.x", "user.a", "user.b" and a cursor of 1, the first is not counted,
    // "user.a" is passed over and "b" is returned.
    for (size_t start = 0; start < size_t(size);) {
        const char* entry = list.data() + start;
        size_t length = strnlen(entry, size_t(size) - start);
        start += length + 1;
        if (length <= prefixLength || strncmp(entry, kUserPrefix, prefixLength) != 0)
            continue;
        if (seen++ < fAttrCursor)
            continue;
        // Moved on before the length check, so a name too long for the buffer is reported once and
        // the next call continues behind it.
        fAttrCursor++;
        std::string name = strcmp(entry, kMimeTypeXattr) == 0
                               ? std::string(kTypeAttr)
                               : std::string(entry + prefixLength, length - prefixLength);
        if (name.size() >= B_ATTR_NAME_LENGTH)
            return B_NAME_TOO_LONG;
        memcpy(buffer, name.c_str(), name.size() + 1);
        return B_OK;
    }
    return B_ENTRY_NOT_FOUND;
}

status_t BNode::RewindAttrs()
{
    if (fStatus != B_OK)
        return B_FILE_ERROR;
    fAttrCursor = 0;
    return B_OK;
}
