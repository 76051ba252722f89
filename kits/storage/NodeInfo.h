// A node's MIME type, kept where the freedesktop tools look for it: the extended
// attribute "user.mime_type" holding the bare type text.
#pragma once

#include "kits/storage/StorageDefs.h"
#include "kits/support/SupportDefs.h"

class BNode;

class BNodeInfo
{
public:
    BNodeInfo() = default;
    explicit BNodeInfo(BNode* node);
    virtual ~BNodeInfo();

    // The node is not owned and must outlive this object.
    status_t SetTo(BNode* node);
    // B_NO_INIT without a node, else the node's own InitCheck.
    status_t InitCheck() const;

    // `type` holds at least B_MIME_TYPE_LENGTH bytes and is NUL-terminated on success.
    // B_ENTRY_NOT_FOUND when the node has no type, B_BAD_DATA when the stored type
    // would not fit.
    status_t GetType(char* type) const;
    // A null type removes it. B_BAD_VALUE for text that is no MIME type or too long.
    status_t SetType(const char* type);

protected:
    BNode* Node() const { return fNode; }

private:
    BNode* fNode = nullptr;
};
