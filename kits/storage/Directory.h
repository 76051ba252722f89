// A directory opened for walking its entries. Entries come in the order the file system
// keeps them, "." and ".." left out; Rewind starts the walk again. The directory itself
// is found by following links, so a link to a directory opens the directory.
#pragma once

#include <dirent.h>
#include <memory>
#include <string>
#include <sys/types.h>

#include "kits/support/EntryRef.h"
#include "kits/support/SupportDefs.h"

class BEntry;

class BDirectory
{
public:
    BDirectory() = default;
    explicit BDirectory(const char* path);
    explicit BDirectory(const entry_ref* ref);
    explicit BDirectory(const BEntry* entry);
    ~BDirectory();

    BDirectory(const BDirectory&) = delete;
    BDirectory& operator=(const BDirectory&) = delete;

    // B_BAD_VALUE for a null or empty path, B_ENTRY_NOT_FOUND when nothing is there,
    // B_NOT_A_DIRECTORY for something that is no directory, B_PERMISSION_DENIED when it
    // may not be read.
    status_t SetTo(const char* path);
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    void Unset();
    status_t InitCheck() const { return fStatus; }

    // The directory's own entry (its canonical path).
    status_t GetEntry(BEntry* entry) const;
    // The canonical absolute path, or null while unset.
    const char* Path() const;

    // The next entry; B_ENTRY_NOT_FOUND after the last. With `traverse` a link is
    // replaced by what it points to; a reference is always the entry itself.
    status_t GetNextEntry(BEntry* entry, bool traverse = false);
    status_t GetNextRef(entry_ref* ref);
    status_t Rewind();
    // The number of entries, walking them all; the walk starts again afterwards.
    int32 CountEntries();

private:
    struct DirCloser {
        void operator()(DIR* dir) const;
    };
    // The next name other than "." and "..", or null at the end.
    const char* NextName();

    status_t fStatus = B_NO_INIT;
    std::unique_ptr<DIR, DirCloser> fDir;
    std::string fPath;
    dev_t fDevice = 0;
    ino_t fInode = 0;
};
