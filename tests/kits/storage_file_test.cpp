/*
 * Checks BFile against real files in a temporary folder: what its open modes allow, which targets
 * it refuses, and when its descriptor is closed. The fixture makes a new folder for every test.
 * Writes happen inside inner blocks, so the writing BFile is destroyed before the path is opened
 * again to see what reached the file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "kits/storage/Entry.h"
#include "kits/storage/File.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/TypeConstants.h"
#include "tests/harness/TempFolder.h"

namespace
{

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.IsValid()); }

    // Reads the file through a second, read-only BFile. Failures come back as marker text instead
    // of an assertion, so the caller's comparison shows them. An empty file asks for 0 bytes, gets
    // 0 and yields an empty string.
    std::string Contents(const std::string& path)
    {
        BFile file(path.c_str(), B_READ_ONLY);
        off_t size = 0;
        if (file.GetSize(&size) != B_OK)
            return "<unreadable>";
        std::string text(size_t(size), '\0');
        if (file.ReadAt(0, text.data(), text.size()) != ssize_t(size))
            return "<short read>";
        return text;
    }

    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
};

TEST_F(FileTest, OpenModesCreateEraseAndAppend)
{
    std::string path = dir.Path("list.tvk");
    EXPECT_EQ(BFile(path.c_str(), B_READ_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);
    // Write access alone must not create the file; that takes B_CREATE_FILE, used next.
    EXPECT_EQ(BFile(path.c_str(), B_WRITE_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);
    {
        BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
        EXPECT_TRUE(file.IsWritable());
        EXPECT_FALSE(file.IsReadable());
        EXPECT_EQ(file.Write("hello world", 11), 11);
        char buffer[4];
        EXPECT_EQ(file.Read(buffer, sizeof(buffer)), B_PERMISSION_DENIED);
    }
    EXPECT_EQ(Contents(path), "hello world");
    EXPECT_EQ(BFile(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS).InitCheck(),
              B_FILE_EXISTS);
    {
        BFile file(path.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
        EXPECT_EQ(file.Write("!", 1), 1);
    }
    EXPECT_EQ(Contents(path), "hello world!");
    {
        BFile file(path.c_str(), B_READ_WRITE);
        ASSERT_EQ(file.InitCheck(), B_OK);
        EXPECT_TRUE(file.IsReadable() && file.IsWritable());
        // The file now reads "Jello world!". Reading 5 bytes from offset 6 leaves the position at
        // 11, before the "!", and SetSize(5) then cuts everything after "Jello".
        EXPECT_EQ(file.WriteAt(0, "J", 1), 1);
        EXPECT_EQ(file.Seek(6, SEEK_SET), 6);
        char buffer[5] = {};
        EXPECT_EQ(file.Read(buffer, 5), 5);
        EXPECT_EQ(std::string(buffer, 5), "world");
        EXPECT_EQ(file.Position(), 11);
        EXPECT_EQ(file.SetSize(5), B_OK);
        EXPECT_EQ(file.Sync(), B_OK);
    }
    EXPECT_EQ(Contents(path), "Jello");
    {
        // Nothing is written here, so opening with B_ERASE_FILE must itself empty the file.
        BFile file(path.c_str(), B_WRITE_ONLY | B_ERASE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
    }
    EXPECT_EQ(Contents(path), "");
}

TEST_F(FileTest, RefusesWhatIsNoFile)
{
    std::string path = dir.MakeFile("x");
    EXPECT_EQ(BFile(path.c_str(), 3).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BFile(path.c_str(), B_READ_ONLY | 0x10000).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BFile(dir.Path().c_str(), B_READ_ONLY).InitCheck(), B_IS_A_DIRECTORY);
    // The cast picks the path constructor, because a bare nullptr would also match the ones taking
    // an entry_ref or a BEntry pointer.
    EXPECT_EQ(BFile(static_cast<const char*>(nullptr), B_READ_ONLY).InitCheck(), B_BAD_VALUE);

    BFile unset;
    char byte;
    EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
    EXPECT_LT(unset.Read(&byte, 1), 0);
    EXPECT_LT(unset.Write(&byte, 1), 0);

    // A FIFO without a writer must not hang the opening.
    std::string fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(BFile(fifo.c_str(), B_READ_ONLY).InitCheck(), B_OK);
}

TEST_F(FileTest, OpensFromReferenceAndEntry)
{
    std::string path = dir.MakeFile("song.wav", "RIFF");
    BEntry entry(path.c_str());
    entry_ref ref;
    ASSERT_EQ(entry.GetRef(&ref), B_OK);
    char buffer[4];
    BFile byRef(&ref, B_READ_ONLY);
    EXPECT_EQ(byRef.ReadAt(0, buffer, 4), 4);
    BFile byEntry(&entry, B_READ_ONLY);
    EXPECT_EQ(byEntry.ReadAt(0, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "RIFF");

    // A moved file carries its descriptor; the one moved from is left unset.
    BFile moved(std::move(byRef));
    EXPECT_EQ(moved.ReadAt(0, buffer, 4), 4);
    // Looking at byRef after the move is deliberate: its state is what is being tested.
    EXPECT_EQ(byRef.InitCheck(), B_NO_INIT);
    EXPECT_EQ(byRef.ReadAttr("a", B_RAW_TYPE, 0, buffer, 1), B_FILE_ERROR);
}

TEST_F(FileTest, DescriptorIsClosedWithTheObject)
{
    std::string path = dir.MakeFile("x");
    // POSIX open returns the lowest free descriptor. If this one is 3, the BFile below takes 3 as
    // well; were it left open, the last open would return 4.
    int before = open("/dev/null", O_RDONLY);
    close(before);
    {
        BFile file(path.c_str(), B_READ_ONLY);
        ASSERT_EQ(file.InitCheck(), B_OK);
    }
    // The lowest free descriptor is the same again once the file is gone.
    int after = open("/dev/null", O_RDONLY);
    close(after);
    EXPECT_EQ(after, before);
}

} // namespace
