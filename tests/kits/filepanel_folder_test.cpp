// What a file panel lists and what it lets the user choose, without a window: walking a
// directory, the order of a folder's entries and of names, hidden names, links, the
// filter, and the node flavours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kits/storage/Directory.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Node.h"
#include "kits/storage/Path.h"
#include "kits/tracker/FilePanel.h"
#include "kits/tracker/FolderModel.h"
#include "kits/tracker/NameOrder.h"
#include "kits/tracker/Places.h"
#include "tests/harness/ScopedEnv.h"
#include "tests/harness/TempFolder.h"

namespace fs = std::filesystem;

namespace
{

using harness::TempFolder;

// The names come in the model's own order, so comparing the result with a list checks the sorting
// as well as the contents.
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
    // Returning true keeps an entry. For the link, the filter also notes what came with the call:
    // the status can show a link only if it was read without following it.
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
    // The names are kept in the order of the calls, which follows no rule, so the test sorts them
    // before comparing.
    std::vector<std::string> asked;
    bool linkStatIsLink = false;
    bool linkNodeOpened = false;
    // The start value differs from the empty string, so an empty result proves that the filter was
    // called for the link with an empty type.
    std::string linkMimeType = "unset";
};

// A directory that cannot be opened at `path`: it gives `expected` and lists nothing.
void ExpectRefused(const std::string& path, status_t expected)
{
    // Failures below are reported with the path, as several calls share these checks.
    SCOPED_TRACE(path);
    BDirectory directory(path.c_str());
    EXPECT_EQ(directory.InitCheck(), expected);
    entry_ref ref;
    EXPECT_NE(directory.GetNextRef(&ref), B_OK);
    EXPECT_EQ(directory.CountEntries(), 0);
}

} // namespace

TEST(Directory, WalksEveryEntryOnceWithoutDotEntriesAndRewinds)
{
    TempFolder dir;
    dir.MakeFile("one", "x");
    dir.MakeFolder("two");
    dir.MakeLink("three", "one");

    BDirectory directory(dir.Path().c_str());
    ASSERT_EQ(directory.InitCheck(), B_OK);
    // Counting must not use up the walk: the loop below still has to find all three entries.
    EXPECT_EQ(directory.CountEntries(), 3);

    std::vector<std::string> seen;
    entry_ref ref;
    while (directory.GetNextRef(&ref) == B_OK) {
        seen.push_back(ref.name);
        // Each reference is the entry itself, found again by path.
        BEntry entry(&ref);
        BPath path;
        ASSERT_EQ(entry.GetPath(&path), B_OK);
        // For "three" this has to be the path of the link itself and not that of "one", to which
        // it leads.
        EXPECT_EQ(std::string(path.Path()), dir.Path(ref.name));
    }
    // A directory returns its entries in no fixed order, so the names are sorted before they are
    // compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "three", "two"}));
    // The loop above stops at any error. Asking once more shows that it stopped at the end of the
    // directory, and that the end is reported again.
    EXPECT_EQ(directory.GetNextRef(&ref), B_ENTRY_NOT_FOUND);

    // The walk is at its end, so without the rewind the loop below would count nothing.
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
    dir.MakeFile("file", "x");
    ExpectRefused(dir.Path("missing"), B_ENTRY_NOT_FOUND);
    ExpectRefused(dir.Path("file"), B_NOT_A_DIRECTORY);
    ExpectRefused(dir.Path("missing/deeper"), B_ENTRY_NOT_FOUND);
    ExpectRefused("", B_BAD_VALUE);
    // The cast picks the constructor that takes a path; a bare nullptr would fit those for other
    // pointer types as well.
    BDirectory none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.InitCheck(), B_BAD_VALUE);
}

TEST(Directory, RefusesAFolderTheUserMayNotRead)
{
    // Permissions do not stop root from reading a folder, so the refusal can't be produced there.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any folder";
    TempFolder dir;
    fs::permissions(dir.MakeFolder("locked"), fs::perms::none);
    ExpectRefused(dir.Path("locked"), B_PERMISSION_DENIED);
}

TEST(FolderModel, ListsFoldersFirstThenNamesAsPeopleReadThem)
{
    TempFolder dir;
    // The set mixes case, leading zeros, accents in both spellings and a byte that is no UTF-8.
    // With the folders and links below, 17 names are listed; the two that start with a dot are
    // left out.
    for (const char* name : {"track 10.wav", "track 2.wav", "Track 1.wav", "track 02.wav", "b.wav",
                             "A.wav", "a.wav", ".hidden", "\u00C9cole.wav", "ecole.txt",
                             "e\u0301t\u00E9.wav", "Zebra", "broken-name\xFF"})
        dir.MakeFile(name, "x");
    for (const char* name : {"Disc 10", "disc 9", ".config"})
        dir.MakeFolder(name);
    dir.MakeLink("disc 9b", "disc 9");
    dir.MakeLink("link.wav", "b.wav");
    // The target does not exist, so this link can't count as a folder and is sorted among the
    // files.
    dir.MakeLink("broken", "nowhere");

    FolderModel model;
    ASSERT_EQ(model.SetTo(dir.Path().c_str()), B_OK);
    // Folders (a link to one too) first; numbers by value, "02" after "2"; case and
    // accents folded, whether the accent is one character or a combining one; names
    // that fold alike by their bytes; a byte that is no UTF-8 after every letter.
    EXPECT_EQ(Names(model),
              (std::vector<std::string>{"disc 9", "disc 9b", "Disc 10", "A.wav", "a.wav", "b.wav",
                                        "broken", "broken-name\xFF", "ecole.txt", "\u00C9cole.wav",
                                        "e\u0301t\u00E9.wav", "link.wav", "Track 1.wav",
                                        "track 2.wav", "track 02.wav", "track 10.wav", "Zebra"}));
    // IndexOf gives -1 for a missing name and EntryAt gives null for that, so the check below
    // catches a link that was not listed.
    const FolderEntry* link = model.EntryAt(model.IndexOf("disc 9b"));
    ASSERT_NE(link, nullptr);
    // The flavour describes the entry itself, here a link, while IsFolder goes by what it leads
    // to. A broken link leads to nothing, and its leadsTo is 0.
    EXPECT_EQ(link->flavor, uint32(B_SYMLINK_NODE));
    EXPECT_TRUE(link->IsFolder());
    EXPECT_EQ(model.EntryAt(model.IndexOf("broken"))->leadsTo, 0u);
    EXPECT_EQ(model.EntryAt(model.IndexOf("ecole.txt"))->flavor, uint32(B_FILE_NODE));
    EXPECT_EQ(model.EntryAt(-1), nullptr);
    EXPECT_EQ(model.EntryAt(model.CountEntries()), nullptr);
    EXPECT_EQ(model.IndexOf("nothing"), -1);
}

TEST(FolderModel, NamesStartingWithADotShowOnlyWhenAsked)
{
    TempFolder dir;
    dir.MakeFile("song.wav", "x");
    dir.MakeFile(".hidden.wav", "x");
    dir.MakeFolder(".config");
    FolderModel model;
    ASSERT_EQ(model.SetTo(dir.Path().c_str()), B_OK);
    EXPECT_FALSE(model.ShowsHidden());
    EXPECT_EQ(Names(model), std::vector<std::string>{"song.wav"});
    model.SetShowsHidden(true);
    // The folder is read again after each change of the setting, before the names are compared.
    ASSERT_EQ(model.Reload(), B_OK);
    EXPECT_EQ(Names(model), (std::vector<std::string>{".config", ".hidden.wav", "song.wav"}));
    model.SetShowsHidden(false);
    ASSERT_EQ(model.Reload(), B_OK);
    EXPECT_EQ(Names(model), std::vector<std::string>{"song.wav"});
}

TEST(NameOrder, PairsComeInTheOrderPeopleReadThem)
{
    struct Case {
        const char* before;
        const char* after;
    };
    // Many pairs would come out the other way round by plain bytes: "B" is 66 and "a" is 97, so
    // "Banana" would go before "apple". Letters that fold into two are paired with the longer
    // spelling, as "ß" becomes "ss" and the result is then the shorter of the two names.
    const Case cases[] = {
        {"track 2", "track 10"},
        {"track 9.wav", "track 10.wav"},
        {"2", "02"},
        {"a1b2", "a1b10"},
        {"x 99999999999999999999", "x 100000000000000000000"}, // longer than any integer
        {"apple", "Banana"},
        {"Apple", "apple"}, // folded alike: by bytes
        {"\u00E9t\u00E9", "ez"},
        {"\u00C6sop", "aesopz"},
        {"stra\u00DFe", "strasser"},
        {"\u0394\u03B5\u03BB\u03C4\u03B1", "\u03B4\u03B5\u03BB\u03C4\u03B1z"},
        {"\u0416\u0443\u043A", "\u0436\u0443\u043A\u0430"},
        {"az", "a\xC3"}, // a stray byte goes after every letter
        {"short", "shorter"},
        {"", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " < " + c.after);
        // The three checks together ask for a strict order, which sorting needs: one name goes
        // first, the other does not, and no name goes before itself.
        EXPECT_TRUE(NameGoesBefore(c.before, c.after));
        EXPECT_FALSE(NameGoesBefore(c.after, c.before));
        EXPECT_FALSE(NameGoesBefore(c.before, c.before));
    }
    // The comparison of folded names can end in a tie, which NameGoesBefore settles by the bytes.
    // Leading zeros are no tie: 7 and 007 have the same value, but the one with fewer zeros goes
    // first.
    EXPECT_EQ(CompareFolded(FoldName("\u00C9COLE"), FoldName("e\u0301cole")), 0);
    EXPECT_EQ(CompareFolded(FoldName("Track 7"), FoldName("track 007")), -1);
}

TEST(NameOrder, TypedLettersMatchTheStartOfANameFolded)
{
    struct Case {
        const char* name;
        const char* typed;
        bool starts;
    };
    // Both the name and the typed letters are folded, so an accent on either side does not matter.
    // The match has to begin at the first letter, and letters beyond the end of the name are no
    // match.
    const Case cases[] = {
        {"Track 1.wav", "tr", true},    {"\u00C9cole.wav", "ec", true},
        {"ecole.wav", "\u00C9C", true}, {"Stra\u00DFe", "strass", true},
        {"Track 1.wav", "rack", false}, {"ab", "abc", false},
        {"anything", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.typed);
        EXPECT_EQ(NameStartsWith(c.name, c.typed), c.starts);
    }
}

TEST(FolderModel, KeepsTheCanonicalFolderAndItsOwnReference)
{
    TempFolder dir;
    dir.MakeFolder("real");
    dir.MakeFile("real/inside", "x");
    dir.MakeLink("via", "real");

    FolderModel model;
    ASSERT_EQ(model.SetTo(dir.Path("via").c_str()), B_OK);
    // The temporary folder may itself be reached through a link, so the expected path is resolved
    // too.
    std::string real = fs::canonical(dir.Path() / "real").string();
    EXPECT_EQ(model.Path(), real);
    entry_ref ref;
    ASSERT_EQ(model.GetRef(&ref), B_OK);
    // The reference names the folder the link leads to, not "via", the name that was asked for.
    EXPECT_EQ(ref.name, "real");
    BEntry entry(&ref);
    EXPECT_TRUE(entry.IsDirectory());

    // A failed read keeps what was there.
    EXPECT_EQ(model.SetTo(dir.Path("real/inside").c_str()), B_NOT_A_DIRECTORY);
    EXPECT_EQ(model.Path(), real);
    EXPECT_EQ(Names(model), std::vector<std::string>{"inside"});
}

TEST(FolderModel, ReloadSeesChangesAndClimbsOutOfAFolderThatWentAway)
{
    TempFolder dir;
    dir.MakeFolder("gone");
    dir.MakeFolder("gone/deeper");
    FolderModel model;
    ASSERT_EQ(model.SetTo(dir.Path("gone/deeper").c_str()), B_OK);
    dir.MakeFile("gone/deeper/new.wav", "x");
    ASSERT_EQ(model.Reload(), B_OK);
    EXPECT_EQ(Names(model), std::vector<std::string>{"new.wav"});

    fs::remove_all(dir.Path() / "gone");
    // Both "gone/deeper" and its parent are missing now, so the model has to go up two levels to
    // find a folder it can read. That counts as success, and the folder found there is empty.
    ASSERT_EQ(model.Reload(), B_OK);
    EXPECT_EQ(model.Path(), fs::canonical(dir.Path()).string());
    EXPECT_TRUE(Names(model).empty());

    // A model that was never given a folder has nowhere to climb from, so it reports an error
    // instead.
    FolderModel unset;
    EXPECT_EQ(unset.Reload(), B_NO_INIT);
    entry_ref ref;
    EXPECT_EQ(unset.GetRef(&ref), B_NO_INIT);
}

TEST(FolderModel, AFilterDecidesOnEveryListedEntryWithTheLinksOwnStatus)
{
    TempFolder dir;
    dir.MakeFile("a.wav", "x");
    dir.MakeFile("notes.txt", "x");
    dir.MakeFile(".hidden.wav", "x");
    dir.MakeLink("link.wav", "a.wav");

    NoTextFilter filter;
    FolderModel model;
    // The filter is set before the folder is read, so it already decides on the first list. It is
    // declared ahead of the model and so outlives it.
    model.SetFilter(&filter);
    ASSERT_EQ(model.SetTo(dir.Path().c_str()), B_OK);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"a.wav", "link.wav"}));
    std::sort(filter.asked.begin(), filter.asked.end());
    // The rejected "notes.txt" is among the names asked about, but ".hidden.wav" is not: hidden
    // names are dropped before the filter sees them.
    EXPECT_EQ(filter.asked, (std::vector<std::string>{"a.wav", "link.wav", "notes.txt"}));
    EXPECT_TRUE(filter.linkStatIsLink);
    EXPECT_TRUE(filter.linkNodeOpened);
    EXPECT_EQ(filter.linkMimeType, "");
}

TEST(FolderModel, WhatEachFlavourLetsTheUserChoose)
{
    TempFolder dir;
    dir.MakeFile("file", "x");
    dir.MakeFolder("folder");
    dir.MakeLink("to-file", "file");
    dir.MakeLink("to-folder", "folder");
    dir.MakeLink("broken", "nowhere");
    FolderModel model;
    ASSERT_EQ(model.SetTo(dir.Path().c_str()), B_OK);

    // The flavours are bits, so a panel that accepts several kinds passes them joined with "|".
    const uint32 F = B_FILE_NODE, L = B_SYMLINK_NODE, D = B_DIRECTORY_NODE;
    struct Case {
        uint32 flavors;
        std::vector<std::string> choosable; // in list order
    };
    // An entry fits by its own kind or by what it leads to. With files alone, "to-file" fits
    // through its target and the broken link does not; with links alone, every link fits, even the
    // broken one. A mask of 0 acts like files alone.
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

TEST(Places, HomeTheUserFoldersThenTheBookmarksThatAreFolders)
{
    TempFolder dir;
    const fs::path home = dir.Path() / "home";
    const fs::path config = dir.Path() / "config";
    // Only folders that exist can become places, so each one expected below is made here, and
    // "Nowhere" and "Gone" are not.
    for (const char* name : {"Desktop", "Schreibtisch", "Musik", "Mu\"sik", "With Space"})
        fs::create_directories(home / name);
    fs::create_directories(config / "gtk-3.0");
    struct Case {
        const char* what;
        const char* userDirs;  // null: no such file; "@" stands for the home folder
        const char* bookmarks; // null: no such file
        std::vector<std::pair<std::string, std::string>> places; // label, path
    };
    // In the second case the documents line adds no place of its own. In the last, a bookmark must
    // be a file address on this host with a complete escape: "%20" becomes a blank, while "Bad%2"
    // ends too early and is left out. The final line ends in a carriage return, which must not
    // become part of the path "/".
    const Case cases[] = {
        {"neither file: home and ~/Desktop",
         nullptr,
         nullptr,
         {{"Home", "@"}, {"Desktop", "@/Desktop"}}},
        {"the file's folders, $HOME expanded",
         "# a comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Musik\"\n"
         "  XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
         nullptr,
         {{"Home", "@"}, {"Desktop", "@/Schreibtisch"}, {"Music", "@/Musik"}}},
        {"an absolute path, an escaped quote, the last line winning",
         "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_MUSIC_DIR=\"@/Mu\\\"sik\"\n",
         nullptr,
         {{"Home", "@"}, {"Desktop", "@/Desktop"}, {"Music", "@/Mu\"sik"}}},
        {"the home folder itself, a missing folder, a relative path: none",
         "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_MUSIC_DIR=\"$HOME/Nowhere\"\n"
         "XDG_DOWNLOAD_DIR=\"Musik\"\n",
         nullptr,
         {{"Home", "@"}}},
        {"bookmarks: decoded, labelled or called by their folder; the rest left out",
         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n",
         "file://@/Musik\nfile://@/With%20Space Spaced out\nfile://localhost@/Schreibtisch On "
         "this host\nsftp://example.org/srv Server\nfile://@/Gone Gone\nfile://@/Bad%2 "
         "Broken\nfile://elsewhere@/Musik Other host\nfile:///\r\n",
         {{"Home", "@"},
          {"Desktop", "@/Desktop"},
          {"Musik", "@/Musik"},
          {"Spaced out", "@/With Space"},
          {"On this host", "@/Schreibtisch"},
          {"/", "/"}}},
    };
    // Both variables point into the temporary folder before the places are read, so the folders of
    // the user who runs the test have no influence.
    harness::ScopedEnv homeVariable("HOME", home.string());
    harness::ScopedEnv configVariable("XDG_CONFIG_HOME", config.string());
    // The text is taken by value and changed in place. The home path must hold no "@" of its own,
    // or the search would find that one again and not end.
    auto expand = [&](std::string text) {
        for (size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, home.string());
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The files of the case before are removed first, since a null in the table means that the
        // file does not exist. Removing a file that is not there is no error.
        fs::remove(config / "user-dirs.dirs");
        fs::remove(config / "gtk-3.0" / "bookmarks");
        // The stream is a temporary that closes at the end of its statement, so the contents are
        // on disk before the places are read.
        if (c.userDirs != nullptr)
            std::ofstream(config / "user-dirs.dirs") << expand(c.userDirs);
        if (c.bookmarks != nullptr)
            std::ofstream(config / "gtk-3.0" / "bookmarks") << expand(c.bookmarks);
        std::vector<std::pair<std::string, std::string>> places;
        for (const Place& place : read_places())
            places.emplace_back(place.label, place.path);
        std::vector<std::pair<std::string, std::string>> expected;
        for (const auto& [label, path] : c.places)
            expected.emplace_back(label, expand(path));
        // Whole lists are compared, so the order counts as well: home first, then the user
        // folders, then the bookmarks.
        EXPECT_EQ(places, expected);
    }
}
