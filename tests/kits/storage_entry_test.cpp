/*
 * Checks how BEntry, entry_ref and BPath name things in the file system. BEntry is tried against
 * real files, folders and links that the EntryTest fixture makes in a temporary folder, with
 * expected paths built on that folder's canonical path. References are made from entries and
 * turned back into entries, to see that both name the same place. BPath is tested mostly on text
 * alone, with paths that need not exist.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"
#include "kits/storage/StorageDefs.h"
#include "tests/harness/TempFolder.h"

namespace
{

// Resolves links, dots and relative parts through the system, and gives "" if the path cannot be
// resolved.
std::string Canonical(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? buffer : "";
}

// A failure turns into a marker text that no expected path equals, so comparisons can be written
// on one line.
std::string PathOf(const BEntry& entry)
{
    BPath path;
    if (entry.GetPath(&path) != B_OK)
        return "<no path>";
    return path.Path();
}

std::string NameOf(const BEntry& entry)
{
    char name[B_FILE_NAME_LENGTH];
    return entry.GetName(name) == B_OK ? name : "<no name>";
}

class EntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.IsValid());
        // Entries report canonical paths, so the expected ones must start from a canonical root,
        // even if the temporary folder is reached through a link.
        root = Canonical(dir.Path());
        std::filesystem::create_directory(root + "/music");
        file = dir.MakeFile("music/song.wav", "RIFF");
    }

    harness::TempFolder dir;
    std::string root;
    std::string file;
};

TEST_F(EntryTest, FileEntryGivesNameParentPathAndRef)
{
    BEntry entry(file.c_str());
    ASSERT_EQ(entry.InitCheck(), B_OK);
    EXPECT_TRUE(entry.Exists());
    EXPECT_TRUE(entry.IsFile());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_EQ(NameOf(entry), "song.wav");
    EXPECT_EQ(PathOf(entry), root + "/music/song.wav");

    entry_ref ref;
    ASSERT_EQ(entry.GetRef(&ref), B_OK);
    // The device and inode in a reference are those of the containing folder, not of the file, so
    // the folder is what stat looks at.
    struct stat directory;
    ASSERT_EQ(stat((root + "/music").c_str(), &directory), 0);
    EXPECT_EQ(ref.device, directory.st_dev);
    EXPECT_EQ(ref.directory, directory.st_ino);
    EXPECT_EQ(ref.name, "song.wav");
    EXPECT_EQ(ref.directoryPath, root + "/music");

    // The way back: an entry made from the reference must equal the one it came from.
    BEntry again(&ref);
    ASSERT_EQ(again.InitCheck(), B_OK);
    EXPECT_EQ(again, entry);

    BEntry parent;
    ASSERT_EQ(entry.GetParent(&parent), B_OK);
    EXPECT_TRUE(parent.IsDirectory());
    EXPECT_EQ(PathOf(parent), root + "/music");
}

// An entry may name something that does not exist yet, as long as its folder does.
TEST_F(EntryTest, MissingLeafIsValidButMissingFolderIsNot)
{
    BEntry missing((root + "/music/later.ogg").c_str());
    EXPECT_EQ(missing.InitCheck(), B_OK);
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(PathOf(missing), root + "/music/later.ogg");

    EXPECT_EQ(BEntry((root + "/nowhere/later.ogg").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
    // A plain file in the place of a folder counts as a missing folder.
    EXPECT_EQ(BEntry((file + "/inside").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(BEntry("").InitCheck(), B_BAD_VALUE);
    // The cast picks the path constructor; a bare nullptr would also fit the one taking a
    // reference.
    EXPECT_EQ(BEntry(static_cast<const char*>(nullptr)).InitCheck(), B_BAD_VALUE);
}

TEST_F(EntryTest, LinksAreFollowedOnlyWhenAsked)
{
    // chain: outer -> inner/link (relative) -> ../music/song.wav
    std::filesystem::create_directory(root + "/inner");
    // Link text is resolved from the link's own folder, so "../music" starts at inner and leads
    // back to root. Following outer therefore takes two steps, each from a different folder.
    symlink("../music/song.wav", (root + "/inner/link").c_str());
    symlink("inner/link", (root + "/outer").c_str());

    BEntry link((root + "/outer").c_str(), false);
    ASSERT_EQ(link.InitCheck(), B_OK);
    EXPECT_TRUE(link.IsSymLink());
    EXPECT_EQ(NameOf(link), "outer");

    BEntry target((root + "/outer").c_str(), true);
    ASSERT_EQ(target.InitCheck(), B_OK);
    EXPECT_TRUE(target.IsFile());
    EXPECT_EQ(PathOf(target), root + "/music/song.wav");
    EXPECT_EQ(target, BEntry(file.c_str()));

    // Following a link from a reference to it.
    entry_ref ref;
    ASSERT_EQ(link.GetRef(&ref), B_OK);
    EXPECT_EQ(PathOf(BEntry(&ref, true)), root + "/music/song.wav");
    // The reference names the link itself; whether it is followed is decided when the entry is
    // made.
    EXPECT_EQ(PathOf(BEntry(&ref, false)), root + "/outer");

    // A dangling link leads to the missing entry it names.
    symlink("music/gone.wav", (root + "/dangling").c_str());
    BEntry gone((root + "/dangling").c_str(), true);
    ASSERT_EQ(gone.InitCheck(), B_OK);
    EXPECT_FALSE(gone.Exists());
    EXPECT_EQ(PathOf(gone), root + "/music/gone.wav");

    symlink("loop-b", (root + "/loop-a").c_str());
    symlink("loop-a", (root + "/loop-b").c_str());
    // The two links point at each other, so following must give up with an error instead of going
    // round forever. Unfollowed, each is an ordinary link.
    EXPECT_EQ(BEntry((root + "/loop-a").c_str(), true).InitCheck(), B_LINK_LIMIT);
    EXPECT_TRUE(BEntry((root + "/loop-a").c_str(), false).IsSymLink());
}

TEST_F(EntryTest, FolderPathsAreCanonical)
{
    symlink("music", (root + "/shortcut").c_str());
    // The folder part is resolved through links even when following was not asked for; that choice
    // concerns the last name only.
    EXPECT_EQ(PathOf(BEntry((root + "/shortcut/song.wav").c_str())), root + "/music/song.wav");
    EXPECT_EQ(PathOf(BEntry((root + "/music/./../music/song.wav").c_str())),
              root + "/music/song.wav");
    EXPECT_EQ(PathOf(BEntry((root + "/music/..").c_str())), root);
    EXPECT_EQ(PathOf(BEntry((root + "/music/").c_str())), root + "/music");

    // The entry is made while root is the current folder and read after the old one is back. The
    // right answer shows that a relative path is fixed when the entry is made. Going back also
    // matters for later tests in this process.
    std::string saved = std::filesystem::current_path();
    ASSERT_EQ(chdir(root.c_str()), 0);
    BEntry relative("music/song.wav");
    ASSERT_EQ(chdir(saved.c_str()), 0);
    EXPECT_EQ(PathOf(relative), root + "/music/song.wav");
}

TEST_F(EntryTest, RootHasNoParent)
{
    BEntry top("/");
    ASSERT_EQ(top.InitCheck(), B_OK);
    EXPECT_TRUE(top.IsDirectory());
    EXPECT_EQ(PathOf(top), "/");
    BEntry parent;
    EXPECT_EQ(top.GetParent(&parent), B_ENTRY_NOT_FOUND);
    // The root has no parent, but it can still be put in a reference and found again.
    entry_ref ref;
    ASSERT_EQ(top.GetRef(&ref), B_OK);
    EXPECT_EQ(PathOf(BEntry(&ref)), "/");
}

TEST_F(EntryTest, RenameAndRemove)
{
    std::string other = dir.MakeFile("music/other.wav", "x");
    BEntry entry(file.c_str());
    // Without the second argument an existing name is not replaced, and the entry's own file stays
    // where it was.
    EXPECT_EQ(entry.Rename("other.wav"), B_FILE_EXISTS);
    EXPECT_TRUE(BEntry(file.c_str()).Exists());
    ASSERT_EQ(entry.Rename("renamed.wav"), B_OK);
    // The entry follows its file to the new name.
    EXPECT_EQ(PathOf(entry), root + "/music/renamed.wav");
    EXPECT_TRUE(entry.Exists());
    EXPECT_FALSE(BEntry(file.c_str()).Exists());
    // With true the target is replaced: 4 bytes of "RIFF" where the single "x" was.
    ASSERT_EQ(entry.Rename("other.wav", true), B_OK);
    EXPECT_EQ(std::filesystem::file_size(other), 4u); // the renamed file's "RIFF"

    ASSERT_EQ(entry.Remove(), B_OK);
    EXPECT_FALSE(entry.Exists());
    EXPECT_NE(entry.Remove(), B_OK);

    // The folder is empty by now, since one file replaced the other and was then removed.
    BEntry folder((root + "/music").c_str());
    ASSERT_EQ(folder.Remove(), B_OK);
    EXPECT_FALSE(folder.Exists());
}

TEST_F(EntryTest, ReferenceToAReplacedFolderIsRefused)
{
    entry_ref ref;
    ASSERT_EQ(BEntry(file.c_str()).GetRef(&ref), B_OK);
    // Moved and not deleted, so the old inode stays in use and the new folder at the same path
    // must have another. The reference's path still exists, but its inode no longer matches.
    std::filesystem::rename(root + "/music", root + "/moved");
    std::filesystem::create_directory(root + "/music");
    EXPECT_EQ(BEntry(&ref).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST(EntryRefTest, EqualityIsDeviceFolderAndName)
{
    entry_ref a(3, 77, "song.wav");
    a.directoryPath = "/music";
    entry_ref b(3, 77, "song.wav");
    EXPECT_EQ(a, b); // the path is a convenience, not part of the identity
    EXPECT_NE(a, entry_ref(4, 77, "song.wav"));
    EXPECT_NE(a, entry_ref(3, 78, "song.wav"));
    EXPECT_NE(a, entry_ref(3, 77, "song.ogg"));
    // A null name clears the old one.
    b.set_name(nullptr);
    EXPECT_TRUE(b.name.empty());
}

TEST(PathTest, NormalisesByText)
{
    // Each expected path follows from the text alone: "/not/there/.." with "x" gives "/not/x"
    // although nothing there exists. ".." at the root stays at the root, and an empty leaf counts
    // as none.
    struct Case {
        const char* path;
        const char* leaf;
        const char* expected;
        const char* leafPart;
    } cases[] = {
        {"/a/b/../c", nullptr, "/a/c", "c"},
        {"/a/./b//c/", nullptr, "/a/b/c", "c"},
        {"/..", nullptr, "/", ""},
        {"/", nullptr, "/", ""},
        {"/a/b", "c/../d", "/a/b/d", "d"},
        {"/a", "", "/a", "a"},
        {"/not/there/..", "x", "/not/x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BPath path(c.path, c.leaf);
        ASSERT_EQ(path.InitCheck(), B_OK);
        EXPECT_STREQ(path.Path(), c.expected);
        EXPECT_STREQ(path.Leaf(), c.leafPart);
    }

    std::string cwd = std::filesystem::current_path();
    // A relative path is completed with the current folder.
    EXPECT_EQ(BPath("x/./y").Path(), cwd + "/x/y");
}

TEST(PathTest, RefusesWhatIsNoPath)
{
    EXPECT_EQ(BPath("").InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BPath(static_cast<const char*>(nullptr)).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BPath("/a", "/b").InitCheck(), B_BAD_VALUE);
    // The slash and B_PATH_NAME_LENGTH characters together exceed the limit.
    EXPECT_EQ(BPath(("/" + std::string(B_PATH_NAME_LENGTH, 'x')).c_str()).InitCheck(),
              B_NAME_TOO_LONG);
    BPath unset;
    EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
    EXPECT_EQ(unset.Path(), nullptr);
    EXPECT_EQ(unset.Leaf(), nullptr);
    // A reference without a name leads to no path.
    entry_ref empty;
    EXPECT_EQ(BPath(&empty).InitCheck(), B_BAD_VALUE);
}

TEST(PathTest, ParentAndAppend)
{
    BPath path("/a/b");
    BPath parent;
    ASSERT_EQ(path.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/a");
    // Source and result are the same object here, so GetParent must not lose the path while it
    // writes the answer.
    ASSERT_EQ(parent.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/");
    EXPECT_EQ(parent.GetParent(&parent), B_ENTRY_NOT_FOUND);

    ASSERT_EQ(path.Append("c/../d"), B_OK);
    EXPECT_STREQ(path.Path(), "/a/b/d");
    EXPECT_EQ(path.Append("/abs"), B_BAD_VALUE);
    // The refused append left the path as it was.
    EXPECT_STREQ(path.Path(), "/a/b/d");

    // The path is put together from directoryPath and the name; the folder need not exist.
    entry_ref ref(1, 2, "leaf");
    ref.directoryPath = "/dir";
    EXPECT_STREQ(BPath(&ref).Path(), "/dir/leaf");
    EXPECT_TRUE(BPath("/dir/leaf") == "/dir/leaf");
}

} // namespace
