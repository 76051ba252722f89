// One folder's entries as a file panel lists them: folders, and links that lead to
// folders, first, then everything else; each group in the order people read names
// (NameOrder.h: numbers by value, case and accents folded, ties by bytes). Names that
// start with "." are left out unless hidden files are shown, as desktop file choosers
// do; a filter, when set, decides on every other entry.
#pragma once

#include <string>
#include <vector>

#include "kits/support/EntryRef.h"
#include "kits/support/SupportDefs.h"
#include "kits/tracker/FilePanelDefs.h"

class BRefFilter;

struct FolderEntry {
    entry_ref ref;      // the entry itself; a link is never resolved
    uint32 flavor = 0;  // B_FILE_NODE, B_DIRECTORY_NODE or B_SYMLINK_NODE
    uint32 leadsTo = 0; // a link's target: B_FILE_NODE, B_DIRECTORY_NODE, 0 when broken;
                        // otherwise the same as flavor

    bool IsFolder() const { return leadsTo == B_DIRECTORY_NODE; }
};

// Whether the entry may be chosen in a panel that accepts `flavors` (0 counts as
// B_FILE_NODE): a link is chosen as a link when B_SYMLINK_NODE is asked for, and
// otherwise counts as what it leads to. Anything that is not a folder or a link is a file.
bool CanChoose(const FolderEntry& entry, uint32 flavors);

class FolderModel
{
public:
    // Reads the folder at path (a link to a folder is followed; the model keeps the
    // canonical path). On failure the model keeps what it had and returns the error:
    // B_ENTRY_NOT_FOUND, B_NOT_A_DIRECTORY, B_PERMISSION_DENIED, ...
    status_t SetTo(const char* path);
    // Reads the same folder again; when it has gone, the nearest folder above it that
    // can be read is taken instead.
    status_t Reload();

    // The canonical path, empty before the first successful SetTo.
    const std::string& Path() const { return fPath; }
    // The folder's own entry.
    status_t GetRef(entry_ref* ref) const;

    // The filter is not owned; null lists everything. Takes effect at the next read.
    void SetFilter(BRefFilter* filter) { fFilter = filter; }
    BRefFilter* Filter() const { return fFilter; }
    // Whether names that start with "." are listed; off at first. Takes effect at the
    // next read.
    void SetShowsHidden(bool shows) { fShowsHidden = shows; }
    bool ShowsHidden() const { return fShowsHidden; }

    int32 CountEntries() const { return int32(fEntries.size()); }
    // Null out of range.
    const FolderEntry* EntryAt(int32 index) const;
    // The index of the entry with that name, -1 when none.
    int32 IndexOf(const char* name) const;

private:
    status_t Read(const char* path, std::string* canonical, std::vector<FolderEntry>* entries);

    std::string fPath;
    std::vector<FolderEntry> fEntries;
    BRefFilter* fFilter = nullptr;
    bool fShowsHidden = false;
};
