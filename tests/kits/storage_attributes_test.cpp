/*
 * Checks that attributes written through BNode, BFile and BNodeInfo reach the file system and come
 * back with the same type and bytes. The AttributesTest fixture gives each of its tests a fresh
 * file with an open node, and RawXattr looks beneath the classes at what is really stored.
 * Ordinary attributes are kept under "user." with a four-byte type code in front, while the MIME
 * type is kept as bare text. The last test stands apart: it starts a copy of a program, so that
 * the file is busy, and checks that attributes can still be written while the contents cannot.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "kits/storage/File.h"
#include "kits/storage/Node.h"
#include "kits/storage/NodeInfo.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/TypeConstants.h"
#include "tests/harness/TempFolder.h"

namespace
{

// Takes exactly the string's characters; a NUL is included only if the string itself holds one.
std::vector<uint8> Bytes(const std::string& text)
{
    return std::vector<uint8>(text.begin(), text.end());
}

// Reads an attribute straight from the system, by its full name with "user.". A failure gives an
// empty vector, the same as an empty value.
std::vector<uint8> RawXattr(const std::string& path, const std::string& name)
{
    // Larger than the 64 KiB Linux allows for one value, so a single call is enough.
    std::vector<uint8> value(70000);
    ssize_t size = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(size < 0 ? 0 : size_t(size));
    return value;
}

class AttributesTest : public ::testing::Test
{
protected:
    // The folder is checked first because the file is made in it. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.IsValid());
        path = dir.MakeFile("node", "contents");
        ASSERT_EQ(node.SetTo(path.c_str()), B_OK);
    }

    // Members are destroyed in reverse order, so the node goes before the folder that holds its
    // file.
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    std::string path;
    BNode node;
};

TEST_F(AttributesTest, RoundTripKeepsTypeAndBytes)
{
    std::vector<uint8> big(2000);
    // Steps of 7 wrap at 256 (252 is followed by 3) and pass through all 256 byte values before
    // repeating, so lost or shifted bytes show up.
    for (size_t i = 0; i < big.size(); i++)
        big[i] = uint8(i * 7);
    // The cases cover a text with its NUL, a single byte, no bytes at all, zeros inside the value,
    // a name with a space and a longer block. The explicit 16 keeps the NUL after the 15
    // characters of the path, which the plain string constructor would drop.
    struct Case {
        const char* name;
        type_code type;
        std::vector<uint8> bytes;
    } cases[] = {
        {"encoder_location", B_STRING_TYPE, Bytes(std::string("/usr/bin/oggenc\0", 16))},
        {"dont_close_on_add", B_BOOL_TYPE, {1}},
        {"empty", B_RAW_TYPE, {}},
        {"binary", FourCC("XYZ!"), {0, 0xff, 0, 0x80, 0x7f, 0}},
        {"BEOS:SOMETHING ELSE", B_INT32_TYPE, {1, 2, 3, 4}},
        {"big", B_RAW_TYPE, big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(node.WriteAttr(c.name, c.type, 0, c.bytes.data(), c.bytes.size()),
                  ssize_t(c.bytes.size()));
        // Read through a second node, so nothing can come from the first one's memory.
        BNode other(path.c_str());
        // Sixteen bytes more than needed, so the count returned must come from the stored value
        // and not from the buffer's size. For the empty case it must be 0.
        std::vector<uint8> read(c.bytes.size() + 16, 0xaa);
        ASSERT_EQ(other.ReadAttr(c.name, c.type, 0, read.data(), read.size()),
                  ssize_t(c.bytes.size()));
        // Cuts off the unused filler before comparing.
        read.resize(c.bytes.size());
        EXPECT_EQ(read, c.bytes);
        attr_info info;
        ASSERT_EQ(other.GetAttrInfo(c.name, &info), B_OK);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.size, off_t(c.bytes.size()));
    }

    // The stored form: the type code, big endian, then the bytes.
    EXPECT_EQ(RawXattr(path, "user.binary"),
              (std::vector<uint8>{'X', 'Y', 'Z', '!', 0, 0xff, 0, 0x80, 0x7f, 0}));
}

TEST_F(AttributesTest, WriteAtOffsetZeroReplacesTheWholeValue)
{
    const char* longText = "/boot/home/config/bin/oggenc";
    // The path has 28 characters and its NUL makes 29.
    ASSERT_EQ(node.WriteAttr("location", B_STRING_TYPE, 0, longText, strlen(longText) + 1), 29);
    ASSERT_EQ(node.WriteAttr("location", B_STRING_TYPE, 0, "", 1), 1);
    char buffer[64];
    // One byte left, not 29: a write at offset 0 drops the old tail instead of overwriting in
    // place.
    EXPECT_EQ(node.ReadAttr("location", B_STRING_TYPE, 0, buffer, sizeof(buffer)), 1);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(AttributesTest, OffsetsReadAndWriteWithinTheValue)
{
    ASSERT_EQ(node.WriteAttr("data", B_RAW_TYPE, 0, "abcdef", 6), 6);
    char buffer[8] = {};
    // Six bytes stored less the offset 2 leaves 4, although the buffer has room for 8.
    EXPECT_EQ(node.ReadAttr("data", B_RAW_TYPE, 2, buffer, sizeof(buffer)), 4);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    // An offset at the end or beyond it reads 0 bytes and is no error; only a negative one is
    // refused.
    EXPECT_EQ(node.ReadAttr("data", B_RAW_TYPE, 6, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(node.ReadAttr("data", B_RAW_TYPE, 100, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(node.ReadAttr("data", B_RAW_TYPE, -1, buffer, sizeof(buffer)), B_BAD_VALUE);

    // Writing past the end grows the value and fills the gap with zeros.
    ASSERT_EQ(node.WriteAttr("data", B_RAW_TYPE, 8, "XY", 2), 2);
    char whole[16] = {};
    ASSERT_EQ(node.ReadAttr("data", B_RAW_TYPE, 0, whole, sizeof(whole)), 10);
    EXPECT_EQ(std::string(whole, 10), std::string("abcdef\0\0XY", 10));
    // Unlike a write at offset 0, this changes bytes 1 and 2 only and keeps the length at 10.
    ASSERT_EQ(node.WriteAttr("data", B_RAW_TYPE, 1, "--", 2), 2);
    ASSERT_EQ(node.ReadAttr("data", B_RAW_TYPE, 0, whole, sizeof(whole)), 10);
    EXPECT_EQ(std::string(whole, 10), std::string("a--def\0\0XY", 10));
}

TEST_F(AttributesTest, ShortBufferGetsOnlyWhatFits)
{
    ASSERT_EQ(node.WriteAttr("long", B_STRING_TYPE, 0, "0123456789", 10), 10);
    char buffer[12];
    memset(buffer, '#', sizeof(buffer));
    // The result counts the bytes copied, 4, not the 10 stored. The '#' filling shows that bytes 4
    // to 11 were left alone and that no NUL was added.
    EXPECT_EQ(node.ReadAttr("long", B_STRING_TYPE, 0, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), "0123########");
}

TEST_F(AttributesTest, FailuresGiveTheirStatus)
{
    uint8 byte = 1;
    ASSERT_EQ(node.WriteAttr("switch", B_BOOL_TYPE, 0, &byte, 1), 1);
    // A marker that differs from the stored 1, so a failed read that still wrote something would
    // be noticed below.
    uint8 read = 0x55;
    // Asking with another type is refused, not converted.
    EXPECT_EQ(node.ReadAttr("switch", B_STRING_TYPE, 0, &read, 1), B_BAD_TYPE);
    EXPECT_EQ(node.ReadAttr("absent", B_BOOL_TYPE, 0, &read, 1), B_ENTRY_NOT_FOUND);
    attr_info info;
    EXPECT_EQ(node.GetAttrInfo("absent", &info), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(node.ReadAttr("", B_BOOL_TYPE, 0, &read, 1), B_BAD_VALUE);
    EXPECT_EQ(node.ReadAttr(nullptr, B_BOOL_TYPE, 0, &read, 1), B_BAD_VALUE);
    // 300 characters is over the 255 Linux allows for an attribute name.
    EXPECT_EQ(node.WriteAttr(std::string(300, 'n').c_str(), B_BOOL_TYPE, 0, &byte, 1),
              B_NAME_TOO_LONG);
    EXPECT_EQ(read, 0x55);

    EXPECT_EQ(node.RemoveAttr("switch"), B_OK);
    EXPECT_EQ(node.ReadAttr("switch", B_BOOL_TYPE, 0, &read, 1), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(node.RemoveAttr("switch"), B_ENTRY_NOT_FOUND);

    // A value some other program stored, too short for our header.
    ASSERT_EQ(setxattr(path.c_str(), "user.foreign", "ab", 2, 0), 0);
    EXPECT_EQ(node.ReadAttr("foreign", B_RAW_TYPE, 0, &read, 1), B_BAD_DATA);
}

// A node never set and a file that failed to open must answer alike: each attribute call gives
// B_FILE_ERROR, even where InitCheck holds a more exact reason.
TEST_F(AttributesTest, UnopenedNodeGivesFileError)
{
    BNode unset;
    BFile missing(dir.Path("missing").c_str(), B_READ_ONLY);
    EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
    // The cast gives both list elements the same pointer type, which the braced list needs to
    // compile.
    for (BNode* bad : {&unset, static_cast<BNode*>(&missing)}) {
        char buffer[4];
        attr_info info;
        EXPECT_EQ(bad->ReadAttr("a", B_RAW_TYPE, 0, buffer, sizeof(buffer)), B_FILE_ERROR);
        EXPECT_EQ(bad->WriteAttr("a", B_RAW_TYPE, 0, buffer, sizeof(buffer)), B_FILE_ERROR);
        EXPECT_EQ(bad->RemoveAttr("a"), B_FILE_ERROR);
        EXPECT_EQ(bad->GetAttrInfo("a", &info), B_FILE_ERROR);
        EXPECT_EQ(bad->GetNextAttrName(buffer), B_FILE_ERROR);
    }
}

TEST_F(AttributesTest, FileSystemWithoutAttributesStoresNothing)
{
    // The file exists and opens, so the failures below come from the attribute calls themselves.
    // Only the sign is checked, which leaves the exact error open.
    BNode procNode("/proc/version");
    ASSERT_EQ(procNode.InitCheck(), B_OK);
    uint8 byte = 1;
    EXPECT_LT(procNode.WriteAttr("switch", B_BOOL_TYPE, 0, &byte, 1), 0);
    EXPECT_LT(procNode.ReadAttr("switch", B_BOOL_TYPE, 0, &byte, 1), 0);
}

TEST_F(AttributesTest, AttributeNamesAreListed)
{
    uint8 byte = 0;
    node.WriteAttr("first", B_BOOL_TYPE, 0, &byte, 1);
    node.WriteAttr("second", B_BOOL_TYPE, 0, &byte, 1);
    // Stored as "user.mime_type", yet the listing must give it under the platform's name,
    // BEOS:TYPE.
    BNodeInfo(&node).SetType("text/plain");
    // A set, because the order of the names is not part of what is promised.
    std::set<std::string> names;
    char name[B_ATTR_NAME_LENGTH];
    while (node.GetNextAttrName(name) == B_OK)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"first", "second", "BEOS:TYPE"}));
    // The loop stops at any failure, so this makes sure it was the end of the list. The end is
    // reported again until RewindAttrs goes back to the start.
    EXPECT_EQ(node.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(node.RewindAttrs(), B_OK);
    EXPECT_EQ(node.GetNextAttrName(name), B_OK);
}

TEST_F(AttributesTest, NodeInfoKeepsTheTypeAsFreedesktopText)
{
    BNodeInfo info(&node);
    ASSERT_EQ(info.InitCheck(), B_OK);
    char type[B_MIME_TYPE_LENGTH];
    EXPECT_EQ(info.GetType(type), B_ENTRY_NOT_FOUND);

    const char* listType = "text/x-TarvikOggVorbisFronted-list";
    ASSERT_EQ(info.SetType(listType), B_OK);
    // The bare 34 characters, with neither type code nor NUL, unlike other attributes.
    EXPECT_EQ(RawXattr(path, "user.mime_type"), Bytes(listType));
    ASSERT_EQ(info.GetType(type), B_OK);
    EXPECT_STREQ(type, listType);

    // The platform's name for the same attribute reads it with its NUL.
    char raw[64];
    // 34 characters stored, 35 read: the NUL is added on reading.
    EXPECT_EQ(node.ReadAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, raw, sizeof(raw)),
              ssize_t(strlen(listType) + 1));
    EXPECT_STREQ(raw, listType);

    // Set by a desktop tool.
    ASSERT_EQ(setxattr(path.c_str(), "user.mime_type", "audio/x-wav", 11, 0), 0);
    ASSERT_EQ(info.GetType(type), B_OK);
    EXPECT_STREQ(type, "audio/x-wav");

    EXPECT_EQ(info.SetType("not a type"), B_BAD_VALUE);
    EXPECT_EQ(info.SetType(std::string(300, 'a').c_str()), B_BAD_VALUE);
    // A null type removes the attribute, so the next GetType finds nothing.
    ASSERT_EQ(info.SetType(nullptr), B_OK);
    EXPECT_EQ(info.GetType(type), B_ENTRY_NOT_FOUND);

    EXPECT_EQ(BNodeInfo().GetType(type), B_NO_INIT);
}

TEST_F(AttributesTest, OverlongStoredTypeIsRefusedWithoutOverrun)
{
    // 405 characters, put in place with setxattr because SetType refuses overlong text.
    std::string longType = "text/" + std::string(400, 'x');
    ASSERT_EQ(setxattr(path.c_str(), "user.mime_type", longType.data(), longType.size(), 0), 0);
    // The 8 bytes beyond what GetType may fill are a guard; they must still be '#' afterwards.
    char buffer[B_MIME_TYPE_LENGTH + 8];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(BNodeInfo(&node).GetType(buffer), B_BAD_DATA);
    EXPECT_EQ(std::string(buffer + B_MIME_TYPE_LENGTH, 8), "########");
}

// A copy of the resource probe, running until its input is closed.
class RunningProgram
{
public:
    // Starts the program with the pipe's read end as its standard input and keeps the write end
    // open, which holds the program running. If anything fails, fPid stays or becomes -1.
    explicit RunningProgram(const std::string& path)
    {
        int fds[2];
        // Close-on-exec keeps the write end out of the child. With its own copy open, the child
        // would never see its input end. The descriptor made by dup2 does not carry the flag, so
        // standard input survives.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        // posix_spawn returns once the program's image is in place, so it is busy now.
        if (posix_spawn(&fPid, path.c_str(), &actions, nullptr, argv, environ) != 0)
            fPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copy by now; this process needs only the write end.
        close(fds[0]);
        fInput = fds[1];
    }
    // The order matters: closing the pipe lets the program end, and waitpid then collects it.
    // Waiting first would block for good.
    ~RunningProgram()
    {
        if (fInput >= 0)
            close(fInput);
        if (fPid > 0)
            waitpid(fPid, nullptr, 0);
    }
    // Tells that the program was started; it does not ask whether it has ended since.
    bool IsRunning() const { return fPid > 0; }

private:
    pid_t fPid = -1;
    int fInput = -1;
};

TEST(BusyExecutableTest, WritingOpensReadOnlyAndAttributesStillWork)
{
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    std::string program = dir.Path("program");
    // A copy, so permissions and attributes can be changed without touching the built probe.
    std::filesystem::copy_file(TVK_RESOURCE_PROBE, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // Kept to show at the end that the refused writes left the contents at their old length.
    off_t size = off_t(std::filesystem::file_size(program));
    // Declared after the folder and so destroyed first: the program has ended before its folder
    // goes.
    RunningProgram running(program);
    ASSERT_TRUE(running.IsRunning());

    int fd = open(program.c_str(), O_WRONLY);
    // Saved at once, before another call can change errno.
    int error = errno;
    if (fd >= 0) {
        close(fd);
        // Leaves the test here; the destructor of running still ends the program.
        GTEST_SKIP() << "this kernel lets a running program be opened for writing";
    }
    ASSERT_EQ(error, ETXTBSY);

    // Opening for writing succeeds on the busy file, but with a read-only descriptor: data writes
    // fail while attribute writes go through.
    BFile file(program.c_str(), B_WRITE_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK);
    EXPECT_FALSE(file.IsWritable());
    EXPECT_LT(file.Write("x", 1), 0);
    EXPECT_LT(file.WriteAt(0, "x", 1), 0);
    EXPECT_LT(file.SetSize(0), 0);
    const char* location = "/usr/bin/oggenc";
    // 15 characters and the NUL make 16.
    EXPECT_EQ(file.WriteAttr("encoder_location", B_STRING_TYPE, 0, location, 16), 16);

    BFile reader(program.c_str(), B_READ_ONLY);
    char buffer[32] = {};
    EXPECT_EQ(reader.ReadAttr("encoder_location", B_STRING_TYPE, 0, buffer, sizeof(buffer)), 16);
    EXPECT_STREQ(buffer, location);
    off_t after = 0;
    ASSERT_EQ(reader.GetSize(&after), B_OK);
    EXPECT_EQ(after, size);

    // Asking to erase the data cannot be honoured read-only: that open fails.
    EXPECT_EQ(BFile(program.c_str(), B_WRITE_ONLY | B_ERASE_FILE).InitCheck(), B_BUSY);
    // Nor is a user who may not write the file given a descriptor (root may write anything).
    if (geteuid() != 0) {
        // Takes away write permission while the program still runs. The file is still busy, but
        // falling back to read-only must not hide that this user may not write it.
        std::filesystem::permissions(program, std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
        EXPECT_NE(BFile(program.c_str(), B_WRITE_ONLY).InitCheck(), B_OK);
    }
}

} // namespace
