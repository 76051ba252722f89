/*
 * Turns a folder on disk into a sorted, filtered list of entries in memory. SetTo and Reload both
 * go through Read, which fills a path and a vector of the caller's, so the model changes only once
 * a whole read has succeeded. Each listed entry is classed both as itself and as what it leads to;
 * the folders-first order and CanChoose rest on that pair.
 */
#include "kits/tracker/FolderModel.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "kits/storage/Directory.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Node.h"
#include "kits/storage/NodeInfo.h"
#include "kits/storage/Path.h"
#include "kits/storage/StorageDefs.h"
#include "kits/tracker/FilePanelDefs.h"
#include "kits/tracker/NameOrder.h"
#include "kits/tracker/RefFilter.h"

namespace
{

uint32 FlavorOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return B_DIRECTORY_NODE;
    if (S_ISLNK(mode))
        return B_SYMLINK_NODE;
    return B_FILE_NODE;
}

// Folders first; then names as people read them (NameOrder.h).
void SortEntries(std::vector<FolderEntry>* entries)
{
    // The folded key is worked out once per entry and travels with it, so the comparisons of the
    // sort need not fold names again.
    struct Keyed {
        std::u32string key;
        FolderEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries->size());
    for (FolderEntry& entry : *entries)
        keyed.push_back({FoldName(entry.ref.name), std::move(entry)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.entry.IsFolder() != b.entry.IsFolder())
            return a.entry.IsFolder();
        const int order = CompareFolded(a.key, b.key);
        return order != 0 ? order < 0 : a.entry.ref.name < b.entry.ref.name;
    });
    entries->clear();
    for (Keyed& item : keyed)
        entries->push_back(std::move(item.entry));
}

// The filter gets the entry's own stat data, a link's and not its target's, and an empty type when
// the node cannot be opened or has none.
bool Accepts(BRefFilter* filter, const entry_ref& ref, struct stat* st)
{
    if (filter == nullptr)
        return true;
    BNode node(&ref);
    char type[B_MIME_TYPE_LENGTH] = "";
    if (node.InitCheck() == B_OK) {
        BNodeInfo info(&node);
        if (info.GetType(type) != B_OK)
            type[0] = '\0';
    }
    return filter->Filter(&ref, &node, st, type);
}

} // namespace

bool CanChoose(const FolderEntry& entry, uint32 flavors)
{
    if (flavors == 0)
        flavors = B_FILE_NODE;
    // A broken link has leadsTo 0 and can be chosen only here. With flavors B_FILE_NODE, a link to
    // a file fails this test but passes the next.
    if (entry.flavor == B_SYMLINK_NODE && (flavors & B_SYMLINK_NODE) != 0)
        return true;
    return entry.leadsTo != 0 && (flavors & entry.leadsTo) != 0;
}

status_t FolderModel::SetTo(const char* path)
{
    std::string canonical;
    std::vector<FolderEntry> entries;
    status_t status = Read(path, &canonical, &entries);
    if (status != B_OK)
        return status;
    fPath = std::move(canonical);
    fEntries = std::move(entries);
    return B_OK;
}

status_t FolderModel::Reload()
{
    if (fPath.empty())
        return B_NO_INIT;
    // Climbs until a folder can be read: with /a/b/c and /a/b gone, the third try takes /a. Any
    // failure of SetTo moves it up, and the old list stays when every try fails.
    BPath path(fPath.c_str());
    while (path.InitCheck() == B_OK) {
        if (SetTo(path.Path()) == B_OK)
            return B_OK;
        BPath parent;
        if (path.GetParent(&parent) != B_OK)
            break;
        path = parent;
    }
    return B_ENTRY_NOT_FOUND;
}

status_t FolderModel::Read(const char* path, std::string* canonical,
                           std::vector<FolderEntry>* entries)
{
    BDirectory directory(path);
    if (directory.InitCheck() != B_OK)
        return directory.InitCheck();
    *canonical = directory.Path();

    entry_ref ref;
    status_t status;
    while ((status = directory.GetNextRef(&ref)) == B_OK) {
        if (ref.name.empty() || (ref.name[0] == '.' && !fShowsHidden))
            continue;
        std::string full = *canonical == "/" ? "/" + ref.name : *canonical + "/" + ref.name;
        struct stat own;
        if (lstat(full.c_str(), &own) != 0)
            continue; // gone while we read
        FolderEntry entry;
        entry.ref = ref;
        entry.flavor = FlavorOf(own.st_mode);
        entry.leadsTo = entry.flavor;
        if (entry.flavor == B_SYMLINK_NODE) {
            struct stat target;
            // stat follows the link where lstat above did not; 0 keeps a broken link out of both
            // the folder and the file kinds.
            entry.leadsTo = stat(full.c_str(), &target) == 0 ? FlavorOf(target.st_mode) : 0;
        }
        if (Accepts(fFilter, entry.ref, &own))
            entries->push_back(std::move(entry));
    }
    // GetNextRef reports the end of the folder as B_ENTRY_NOT_FOUND; another error means a partial
    // list, which SetTo throws away.
    if (status != B_ENTRY_NOT_FOUND)
        return status;
    SortEntries(entries);
    return B_OK;
}

status_t FolderModel::GetRef(entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fPath.empty())
        return B_NO_INIT;
    BEntry entry(fPath.c_str());
    return entry.GetRef(ref);
}

// The pointer leads into fEntries, so it holds only until the next successful SetTo or Reload.
const FolderEntry* FolderModel::EntryAt(int32 index) const
{
    if (index < 0 || index >= CountEntries())
        return nullptr;
    return &fEntries[size_t(index)];
}

int32 FolderModel::IndexOf(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < fEntries.size(); i++) {
        if (fEntries[i].ref.name == name)
            return int32(i);
    }
    return -1;
}
