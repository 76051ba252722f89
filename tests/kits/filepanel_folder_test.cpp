// What a file panel lists and what it lets the user choose, without a window: walking a
// directory, the order of a folder's entries, links, the filter, and the node flavours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "storage/Directory.h"
#include "storage/Entry.h"
#include "storage/Node.h"
#include "storage/Path.h"
#include "tracker/FilePanel.h"
#include "tracker/FolderModel.h"

namespace fs = std::filesystem;

namespace
{

// A fresh folder under /tmp, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tvk-folder-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            fPath = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::permissions(fPath, fs::perms::owner_all, ignored);
        fs::remove_all(fPath, ignored);
    }
    const fs::path& Path() const { return fPath; }
    std::string operator/(const char* name) const { return (fPath / name).string(); }
    void File(const char* name) const { std::ofstream(fPath / name) << "x"; }
    void Folder(const char* name) const { fs::create_directory(fPath / name); }
    void Link(const char* name, const char* target) const
    {
        fs::create_symlink(target, fPath / name);
    }

private:
    fs::path fPath;
};

std::vector<std::string> Names(const FolderModel& model)
{
    std::vector<std::string> names;
    for (int32 i = 0; i < model.CountEntries(); i++)
        names.push_back(model.EntryAt(i)->ref.name);
    return names;
}

// Keeps what it was asked about and rejects names ending in ".txt".
class NoTextFilter : public BRefFilter
{
public:
    bool Filter(const entry_ref* ref, BNode* node, struct stat* st, const char* mimeType) override
    {
        asked.push_back(ref->name);
        if (ref->name == "link.wav") {
            linkStatIsLink = S_ISLNK(st->st_mode);
            linkNodeOpened = node->InitCheck() == B_OK;
            linkMimeType = mimeType;
        }
        return !ref->name.ends_with(".txt");
    }
    std::vector<std::string> asked;
    bool linkStatIsLink = false;
    bool linkNodeOpened = false;
    std::string linkMimeType = "unset";
};

} // namespace

TEST(Directory, WalksEveryEntryOnceWithoutDotEntriesAndRewinds)
{
    TempFolder dir;
    dir.File("one");
    dir.Folder("two");
    dir.Link("three", "one");

    BDirectory directory(dir.Path().c_str());
    ASSERT_EQ(directory.InitCheck(), B_OK);
    EXPECT_EQ(directory.CountEntries(), 3);

    std::vector<std::string> seen;
    entry_ref ref;
    while (directory.GetNextRef(&ref) == B_OK) {
        seen.push_back(ref.name);
        // Each reference is the entry itself, found again by path.
        BEntry entry(&ref);
        BPath path;
        ASSERT_EQ(entry.GetPath(&path), B_OK);
        EXPECT_EQ(std::string(path.Path()), dir / ref.name.c_str());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "three", "two"}));
    EXPECT_EQ(directory.GetNextRef(&ref), B_ENTRY_NOT_FOUND);

    ASSERT_EQ(directory.Rewind(), B_OK);
    BEntry entry;
    int count = 0;
    while (directory.GetNextEntry(&entry) == B_OK) {
        count++;
        char name[B_FILE_NAME_LENGTH];
        ASSERT_EQ(entry.GetName(name), B_OK);
        if (std::string(name) == "three") {
            EXPECT_TRUE(entry.IsSymLink()); // not traversed
        }
    }
    EXPECT_EQ(count, 3);
}

TEST(Directory, RefusesWhatIsNoReadableDirectory)
{
    TempFolder dir;
    dir.File("file");
    dir.Folder("locked");
    fs::permissions(dir.Path() / "locked", fs::perms::none);

    struct Case {
        std::string path;
        status_t expected;
    };
    std::vector<Case> cases = {
        {dir / "missing", B_ENTRY_NOT_FOUND},
        {dir / "file", B_NOT_A_DIRECTORY},
        {dir / "missing/deeper", B_ENTRY_NOT_FOUND},
        {"", B_BAD_VALUE},
    };
    if (geteuid() != 0) // root reads any folder
        cases.push_back({dir / "locked", B_PERMISSION_DENIED});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BDirectory directory(c.path.c_str());
        EXPECT_EQ(directory.InitCheck(), c.expected);
        entry_ref ref;
        EXPECT_NE(directory.GetNextRef(&ref), B_OK);
        EXPECT_EQ(directory.CountEntries(), 0);
    }
    BDirectory none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.InitCheck(), B_BAD_VALUE);
    fs::permissions(dir.Path() / "locked", fs::perms::owner_all);
}

TEST(FolderModel, ListsFoldersFirstThenFilesEachSortedByNameWithoutHiddenOnes)
{
    TempFolder dir;
    for (const char* name : {"b.wav", "A.wav", "c.txt", "a.wav", ".hidden", "10.wav", "B"})
        dir.File(name);
    dir.Folder("Music");
    dir.Folder("alpha");
    dir.Folder(".config");
    dir.Link("to-music", "Music");
    dir.Link("link.wav", "b.wav");
    dir.Link("broken", "nowhere");

    FolderModel model;
    ASSERT_EQ(model.SetTo(dir.Path().c_str()), B_OK);
    EXPECT_EQ(Names(model),
              (std::vector<std::string>{"alpha", "Music", "to-music", "10.wav", "A.wav", "a.wav",
                                        "B", "b.wav", "broken", "c.txt", "link.wav"}));
    const FolderEntry* link = model.EntryAt(model.IndexOf("to-music"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->flavor, uint32(B_SYMLINK_NODE));
    EXPECT_TRUE(link->IsFolder());
    EXPECT_EQ(model.EntryAt(model.IndexOf("broken"))->leadsTo, 0u);
    EXPECT_EQ(model.EntryAt(model.IndexOf("c.txt"))->flavor, uint32(B_FILE_NODE));
    EXPECT_EQ(model.EntryAt(-1), nullptr);
    EXPECT_EQ(model.EntryAt(model.CountEntries()), nullptr);
    EXPECT_EQ(model.IndexOf("nothing"), -1);
}

TEST(FolderModel, KeepsTheCanonicalFolderAndItsOwnReference)
{
    TempFolder dir;
    dir.Folder("real");
    dir.File("real/inside");
    dir.Link("via", "real");

    FolderModel model;
    ASSERT_EQ(model.SetTo((dir / "via").c_str()), B_OK);
    std::string real = fs::canonical(dir.Path() / "real").string();
    EXPECT_EQ(model.Path(), real);
    entry_ref ref;
    ASSERT_EQ(model.GetRef(&ref), B_OK);
    EXPECT_EQ(ref.name, "real");
    BEntry entry(&ref);
    EXPECT_TRUE(entry.IsDirectory());

    // A failed read keeps what was there.
    EXPECT_EQ(model.SetTo((dir / "real/inside").c_str()), B_NOT_A_DIRECTORY);
    EXPECT_EQ(model.Path(), real);
    EXPECT_EQ(Names(model), std::vector<std::string>{"inside"});
}

TEST(FolderModel, ReloadSeesChangesAndClimbsOutOfAFolderThatWentAway)
{
    TempFolder dir;
    dir.Folder("gone");
    dir.Folder("gone/deeper");
    FolderModel model;
    ASSERT_EQ(model.SetTo((dir / "gone/deeper").c_str()), B_OK);
    dir.File("gone/deeper/new.wav");
    ASSERT_EQ(model.Reload(), B_OK);
    EXPECT_EQ(Names(model), std::vector<std::string>{"new.wav"});

    fs::remove_all(dir.Path() / "gone");
    ASSERT_EQ(model.Reload(), B_OK);
    EXPECT_EQ(model.Path(), fs::canonical(dir.Path()).string());
    EXPECT_TRUE(Names(model).empty());

    FolderModel unset;
    EXPECT_EQ(unset.Reload(), B_NO_INIT);
    entry_ref ref;
    EXPECT_EQ(unset.GetRef(&ref), B_NO_INIT);
}

TEST(FolderModel, AFilterDecidesOnEveryListedEntryWithTheLinksOwnStatus)
{
    TempFolder dir;
    dir.File("a.wav");
    dir.File("notes.txt");
    dir.File(".hidden.wav");
    dir.Link("link.wav", "a.wav");

    NoTextFilter filter;
    FolderModel model;
    model.SetFilter(&filter);
    ASSERT_EQ(model.SetTo(dir.Path().c_str()), B_OK);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"a.wav", "link.wav"}));
    std::sort(filter.asked.begin(), filter.asked.end());
    EXPECT_EQ(filter.asked, (std::vector<std::string>{"a.wav", "link.wav", "notes.txt"}));
    EXPECT_TRUE(filter.linkStatIsLink);
    EXPECT_TRUE(filter.linkNodeOpened);
    EXPECT_EQ(filter.linkMimeType, "");
}

TEST(FolderModel, WhatEachFlavourLetsTheUserChoose)
{
    TempFolder dir;
    dir.File("file");
    dir.Folder("folder");
    dir.Link("to-file", "file");
    dir.Link("to-folder", "folder");
    dir.Link("broken", "nowhere");
    FolderModel model;
    ASSERT_EQ(model.SetTo(dir.Path().c_str()), B_OK);

    const uint32 F = B_FILE_NODE, L = B_SYMLINK_NODE, D = B_DIRECTORY_NODE;
    struct Case {
        uint32 flavors;
        std::vector<std::string> choosable; // in list order
    };
    const Case cases[] = {
        {0, {"file", "to-file"}},
        {F, {"file", "to-file"}},
        {L, {"to-folder", "broken", "to-file"}},
        {F | L, {"to-folder", "broken", "file", "to-file"}},
        {D, {"folder", "to-folder"}},
        {D | L, {"folder", "to-folder", "broken", "to-file"}},
        {F | L | D, {"folder", "to-folder", "broken", "file", "to-file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flavors);
        std::vector<std::string> choosable;
        for (int32 i = 0; i < model.CountEntries(); i++) {
            if (CanChoose(*model.EntryAt(i), c.flavors))
                choosable.push_back(model.EntryAt(i)->ref.name);
        }
        EXPECT_EQ(choosable, c.choosable);
    }
}
