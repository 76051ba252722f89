// A named entry in a directory: the directory must exist, the entry itself need not
// (Exists() tells). With `traverse`, a symbolic link (or a chain of them) is replaced
// by the entry it finally points to; without it the entry is the link itself.
#pragma once

#include <string>
#include <sys/stat.h>

#include "kits/storage/StorageDefs.h"
#include "kits/support/EntryRef.h"
#include "kits/support/SupportDefs.h"

class BPath;

class BEntry
{
public:
    BEntry() = default;
    explicit BEntry(const char* path, bool traverse = false);
    explicit BEntry(const entry_ref* ref, bool traverse = false);

    // Relative paths are taken against the current directory. B_ENTRY_NOT_FOUND when
    // the directory holding the entry is missing, B_LINK_LIMIT for a loop of links.
    status_t SetTo(const char* path, bool traverse = false);
    status_t SetTo(const entry_ref* ref, bool traverse = false);
    void Unset();
    status_t InitCheck() const { return fStatus; }

    bool Exists() const;
    bool IsFile() const;
    bool IsDirectory() const;
    bool IsSymLink() const;
    // The entry's own status (lstat): a link reports itself, not its target.
    status_t GetStat(struct stat* st) const;

    status_t GetRef(entry_ref* ref) const;
    status_t GetPath(BPath* path) const;
    // B_ENTRY_NOT_FOUND for the root directory.
    status_t GetParent(BEntry* parent) const;
    // `buffer` holds at least B_FILE_NAME_LENGTH bytes.
    status_t GetName(char* buffer) const;

    // Moves the entry to `path` (relative to the entry's directory unless absolute).
    // Without `clobber` an existing target gives B_FILE_EXISTS.
    status_t Rename(const char* path, bool clobber = false);
    // Removes the entry (an empty directory too); the object then names a missing entry.
    status_t Remove();

    bool operator==(const BEntry& other) const;
    bool operator!=(const BEntry& other) const { return !(*this == other); }

private:
    std::string FullPath() const;

    status_t fStatus = B_NO_INIT;
    entry_ref fRef; // its name is "." for the root directory itself
};
