// An open file system node and its typed, named attributes.
//
// Attributes are Linux extended attributes "user.<name>". The stored value is the type
// code (4 bytes, big endian) followed by the attribute's bytes, so names, type codes and
// byte forms come back exactly as written. The platform's "BEOS:TYPE" attribute (a
// file's MIME type, type B_MIME_STRING_TYPE) is the freedesktop "user.mime_type" instead:
// the bare type text, readable by desktop tools.
//
// Every attribute call on a node that did not open gives B_FILE_ERROR.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include "kits/storage/FileDescriptor.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/EntryRef.h"
#include "kits/support/SupportDefs.h"

class BEntry;

struct attr_info {
    type_code type = 0;
    off_t size = 0;
};

class BNode
{
public:
    BNode() = default;
    explicit BNode(const char* path);
    explicit BNode(const entry_ref* ref);
    explicit BNode(const BEntry* entry);
    // A node moved from is left unset.
    BNode(BNode&& other) noexcept;
    BNode& operator=(BNode&& other) noexcept;
    virtual ~BNode();

    // Opens the node, following links. Opening a node never blocks (a FIFO included).
    status_t SetTo(const char* path);
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    void Unset();
    status_t InitCheck() const { return fStatus; }
    status_t GetStat(struct stat* st) const;

    // Reads at most `size` bytes of the value from `offset` on; returns the bytes read
    // (0 at or past the end) or B_ENTRY_NOT_FOUND when absent, B_BAD_TYPE when stored
    // with another type, B_BAD_DATA for a value not written by these calls.
    ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
                     size_t size) const;
    // At offset 0 the value is replaced by the `size` bytes given; at another offset the
    // bytes are written into the existing value, which grows (zero filled) as needed and
    // takes the new type. Returns `size` or an error; a file system without extended
    // attributes gives B_UNSUPPORTED, and nothing is stored anywhere else.
    ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                      size_t size);
    status_t RemoveAttr(const char* name);
    status_t GetAttrInfo(const char* name, attr_info* info) const;

    // Walks the node's attribute names; B_ENTRY_NOT_FOUND after the last. `buffer` holds
    // at least B_ATTR_NAME_LENGTH bytes.
    status_t GetNextAttrName(char* buffer);
    status_t RewindAttrs();

protected:
    // For BFile: takes the opened descriptor, or records why opening failed.
    void Adopt(FileDescriptor fd, status_t status);
    int Descriptor() const { return fFd.Get(); }

private:
    status_t fStatus = B_NO_INIT;
    FileDescriptor fFd;
    size_t fAttrCursor = 0;
};
