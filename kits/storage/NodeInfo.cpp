/*
 * Reads, writes and removes a node's MIME type through the attribute calls of the BNode it was
 * given. Only the pointer is kept, so each call asks the node again whether it is usable before
 * touching the attribute. Lengths handed to and taken from the attribute calls count the
 * terminating NUL, which the size checks on both sides rely on.
 */
#include "kits/storage/NodeInfo.h"

#include <cstring>

#include "kits/storage/Node.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/TypeConstants.h"

namespace
{

constexpr const char* kTypeAttr = "BEOS:TYPE";

// "supertype" or "supertype/subtype" in printable ASCII without blanks.
bool IsValidType(const char* type)
{
    size_t length = strlen(type);
    // The longest type accepted has B_MIME_TYPE_LENGTH - 1 characters, which leaves room for the
    // NUL in GetType's caller buffer.
    if (length == 0 || length >= B_MIME_TYPE_LENGTH || type[0] == '/')
        return false;
    int slashes = 0;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(type[i]);
        if (c <= ' ' || c >= 0x7f)
            return false;
        if (c == '/')
            slashes++;
    }
    // "text" and "text/plain" pass, while "text/" and "a/b/c" do not.
    return slashes <= 1 && type[length - 1] != '/';
}

} // namespace

BNodeInfo::BNodeInfo(BNode* node)
{
    SetTo(node);
}

BNodeInfo::~BNodeInfo() = default;

status_t BNodeInfo::SetTo(BNode* node)
{
    fNode = node;
    return InitCheck();
}

status_t BNodeInfo::InitCheck() const
{
    return fNode == nullptr ? B_NO_INIT : fNode->InitCheck();
}

status_t BNodeInfo::GetType(char* type) const
{
    if (type == nullptr)
        return B_BAD_VALUE;
    status_t status = InitCheck();
    if (status != B_OK)
        return status;
    // One byte more than fits tells a type that is too long from one that fits.
    char buffer[B_MIME_TYPE_LENGTH + 1];
    ssize_t length = fNode->ReadAttr(kTypeAttr, B_MIME_STRING_TYPE, 0, buffer, sizeof(buffer));
    if (length < 0)
        return status_t(length);
    if (length <= 1)
        return B_ENTRY_NOT_FOUND; // an empty type is no type
    // A length of exactly B_MIME_TYPE_LENGTH still fits, since it includes the NUL.
    if (size_t(length) > B_MIME_TYPE_LENGTH)
        return B_BAD_DATA;
    memcpy(type, buffer, size_t(length));
    type[length - 1] = '\0';
    return B_OK;
}

status_t BNodeInfo::SetType(const char* type)
{
    status_t status = InitCheck();
    if (status != B_OK)
        return status;
    if (type == nullptr) {
        status = fNode->RemoveAttr(kTypeAttr);
        // Removing a type that is not there counts as success.
        return status == B_ENTRY_NOT_FOUND ? B_OK : status;
    }
    if (!IsValidType(type))
        return B_BAD_VALUE;
    ssize_t written = fNode->WriteAttr(kTypeAttr, B_MIME_STRING_TYPE, 0, type, strlen(type) + 1);
    return written < 0 ? status_t(written) : B_OK;
}
