// Saving files whole or not at all (FileSaver) and opening only regular files for
// reading (OpenRegularFile): what each refuses, without ever blocking, and what a save
// leaves behind when it succeeds or is given up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kits/storage_temp_dir.h"
#include "storage/FileSaver.h"
#include "storage/FileStream.h"
#include "storage/Node.h"
#include "storage/NodeInfo.h"
#include "support/Errors.h"

namespace fs = std::filesystem;

namespace
{

std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Folders, FIFOs, devices and the rest, by what is at the path.
struct Refusal {
    const char* what;
    std::string path;
    status_t saving;
    status_t opening;
};

std::vector<Refusal> Refusals(const StorageTempDir& dir)
{
    mkfifo(dir.Path("pipe").c_str(), 0600);
    fs::create_directory(dir.Path("folder"));
    fs::create_symlink("loop-b", dir.Path("loop-a"));
    fs::create_symlink("loop-a", dir.Path("loop-b"));
    return {
        {"a FIFO nobody reads", dir.Path("pipe"), B_BAD_TYPE, B_BAD_TYPE},
        {"a device", "/dev/null", B_BAD_TYPE, B_BAD_TYPE},
        {"a device that never ends", "/dev/zero", B_BAD_TYPE, B_BAD_TYPE},
        {"a folder", dir.Path("folder"), B_IS_A_DIRECTORY, B_IS_A_DIRECTORY},
        {"a loop of links", dir.Path("loop-a"), B_LINK_LIMIT, B_LINK_LIMIT},
        {"a missing folder", dir.Path("missing/file"), B_ENTRY_NOT_FOUND, B_ENTRY_NOT_FOUND},
        {"a name too long", dir.Path(std::string(256, 'n')), B_NAME_TOO_LONG, B_NAME_TOO_LONG},
        {"a path too long", "/" + std::string(1100, 'p'), B_NAME_TOO_LONG, B_NAME_TOO_LONG},
        {"no path", "", B_BAD_VALUE, B_BAD_VALUE},
    };
}

} // namespace

TEST(FileSaver, RefusesAnythingButARegularFileAndLeavesItAsItWas)
{
    StorageTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    for (const Refusal& c : Refusals(dir)) {
        SCOPED_TRACE(c.what);
        FileSaver saver(c.path.c_str());
        EXPECT_EQ(saver.InitCheck(), c.saving);
        EXPECT_EQ(saver.Node(), nullptr);
        EXPECT_EQ(saver.Write("x", 1), c.saving);
        EXPECT_NE(saver.Commit(), B_OK);
    }
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
    ASSERT_EQ(lstat(dir.Path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(FileSaver(nullptr).InitCheck(), B_BAD_VALUE);
    // Nothing was left beside them.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "loop-a", "loop-b", "pipe"}));
}

TEST(FileSaver, ASaveThroughALinkReplacesTheFileAndKeepsTheLink)
{
    StorageTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    fs::create_directory(dir.Path("real"));
    const std::string target = dir.MakeFile("real/list", "old");
    fs::create_symlink("real/list", dir.Path("link"));
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    {
        FileSaver saver(dir.Path("link").c_str());
        ASSERT_EQ(saver.InitCheck(), B_OK);
        EXPECT_FALSE(saver.WritesInPlace());
        ASSERT_EQ(saver.Write("new contents", 12), B_OK);
        ASSERT_EQ(BNodeInfo(saver.Node()).SetType("text/plain"), B_OK);
        // Until the commit, the old file is all there is.
        EXPECT_EQ(Contents(target), "old");
        ASSERT_EQ(saver.Commit(), B_OK);
    }
    EXPECT_TRUE(fs::is_symlink(dir.Path("link")));
    EXPECT_EQ(Contents(target), "new contents");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    BNode node(target.c_str());
    char type[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(BNodeInfo(&node).GetType(type), B_OK);
    EXPECT_STREQ(type, "text/plain");
    EXPECT_EQ(fs::directory_iterator(dir.Path("real"))->path().filename(), "list");
}

TEST(FileSaver, ASaveGivenUpOrDroppedLeavesTheOldFileAndNoOther)
{
    StorageTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string target = dir.MakeFile("list", "old");
    for (bool abandon : {true, false}) {
        SCOPED_TRACE(abandon ? "abandoned" : "dropped");
        FileSaver saver(target.c_str());
        ASSERT_EQ(saver.InitCheck(), B_OK);
        ASSERT_EQ(saver.Write("half", 4), B_OK);
        if (abandon) {
            saver.Abandon();
            EXPECT_EQ(saver.Node(), nullptr);
            EXPECT_NE(saver.Commit(), B_OK);
        }
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(OpenRegularFile, OpensARegularFileAndRefusesTheRestWithoutBlocking)
{
    StorageTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    for (const Refusal& c : Refusals(dir)) {
        SCOPED_TRACE(c.what);
        FileStream stream;
        EXPECT_EQ(OpenRegularFile(c.path.c_str(), &stream), c.opening);
        EXPECT_EQ(stream, nullptr);
    }
    FileStream stream;
    EXPECT_EQ(OpenRegularFile(nullptr, &stream), B_BAD_VALUE);

    fs::create_symlink("file", dir.Path("to-file"));
    dir.MakeFile("file", "line one\nline two\n");
    ASSERT_EQ(OpenRegularFile(dir.Path("to-file").c_str(), &stream), B_OK);
    char line[32];
    ASSERT_NE(fgets(line, sizeof(line), stream.get()), nullptr);
    EXPECT_STREQ(line, "line one\n");
}
