// An absolute path name. Relative paths are taken against the current directory, and
// "." and ".." components and repeated slashes are folded away by the text alone, so a
// path may name something that does not exist yet.
#pragma once

#include <string>

#include "kits/storage/StorageDefs.h"
#include "kits/support/EntryRef.h"
#include "kits/support/SupportDefs.h"

class BEntry;

class BPath
{
public:
    BPath() = default;
    explicit BPath(const char* path, const char* leaf = nullptr);
    BPath(const char* directory, const char* leaf, bool normalize);
    explicit BPath(const entry_ref* ref);
    explicit BPath(const BEntry* entry);

    // B_BAD_VALUE for a null or empty path or an absolute leaf, B_NAME_TOO_LONG when the
    // result would not fit in B_PATH_NAME_LENGTH. A failed call leaves the path unset.
    status_t SetTo(const char* path, const char* leaf = nullptr);
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    void Unset();

    // Adds a relative path below the current one.
    status_t Append(const char* path);

    status_t InitCheck() const { return fStatus; }

    // The whole path, or null while the path is not initialised.
    const char* Path() const;
    // The last component ("" for "/"), or null while the path is not initialised.
    const char* Leaf() const;
    // B_ENTRY_NOT_FOUND for "/", which has no parent.
    status_t GetParent(BPath* parent) const;

    bool operator==(const BPath& other) const;
    bool operator==(const char* path) const;
    bool operator!=(const BPath& other) const { return !(*this == other); }
    bool operator!=(const char* path) const { return !(*this == path); }

private:
    status_t fStatus = B_NO_INIT;
    std::string fPath;
};
