// The tests' temporary folder: where it is made, and that it goes with whatever a test
// left in it, links and folders closed to their owner included, and nothing outside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "tests/harness/TempFolder.h"

namespace
{

namespace fs = std::filesystem;
using harness::TempFolder;

// Checks a temporary folder from its making to its removal. One test points TMPDIR at a parent
// folder and looks at the path that results; the other fills a folder with links and closed
// subfolders. Both copy the path out of an inner block, so the last checks run after the
// destructor.
TEST(TempFolder, IsMadeUnderTmpdirNamedAfterTheTest)
{
    TempFolder parent;
    ASSERT_TRUE(parent.IsValid());
    const char* old = getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer getenv returned; nullopt
    // records that the variable was unset, which differs from empty.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TMPDIR", parent.Path().c_str(), 1);
    fs::path made;
    {
        TempFolder folder;
        made = folder.Path();
    }
    if (saved)
        setenv("TMPDIR", saved->c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(made.parent_path(), parent.Path());
    // rfind from position 0 can match at the start alone, so 0 means the name has this prefix.
    EXPECT_EQ(made.filename().string().rfind("tvk-IsMadeUnderTmpdirNamedAfterTheTest-", 0), 0u)
        << made;
    EXPECT_FALSE(fs::exists(made));
}

TEST(TempFolder, GoesWithFoldersClosedToTheirOwnerButNothingALinkLeadsTo)
{
    TempFolder outside;
    const std::string kept = outside.MakeFile("kept/file", "outside");
    fs::path made;
    {
        TempFolder folder;
        ASSERT_TRUE(folder.IsValid());
        made = folder.Path();
        folder.MakeFile("locked/deeper/file", "x");
        folder.MakeFile("read-only/file", "x");
        folder.MakeLink("to-outside", outside.Path("kept"));
        folder.MakeLink("read-only/to-file", kept);
        // The inner folder is closed first: once "locked" has mode 0, an ordinary user can't reach
        // "deeper" through it.
        ASSERT_EQ(chmod(folder.Path("locked/deeper").c_str(), 0), 0);
        ASSERT_EQ(chmod(folder.Path("locked").c_str(), 0), 0);
        ASSERT_EQ(chmod(folder.Path("read-only").c_str(), 0500), 0);
        ASSERT_EQ(chmod(outside.Path("kept").c_str(), 0500), 0);
    }
    EXPECT_FALSE(fs::exists(made));
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(fs::status(outside.Path("kept")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_exec)
        << "a folder a link led to was changed";
}

} // namespace
