// Saving files whole or not at all (FileSaver) and opening only regular files for
// reading (OpenRegularFile): what each refuses, without ever blocking, what a save keeps
// of the file it saves over (mode, owner, attributes, the links to it), replaced or
// written in place, and what it leaves behind when it succeeds, is given up or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "kits/storage/FileSaver.h"
#include "kits/storage/FileStream.h"
#include "kits/storage/Node.h"
#include "kits/storage/NodeInfo.h"
#include "kits/support/Errors.h"
#include "tests/harness/CaseName.h"
#include "tests/harness/FileState.h"
#include "tests/harness/TempFolder.h"
#include "tests/kits/storage_limits.h"

namespace fs = std::filesystem;

namespace
{

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file is there.
std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Folders, FIFOs, devices and the rest, by what is at the path.
struct Refusal {
    const char* what;
    std::string path;
    // What FileSaver gives, from InitCheck and again from Write.
    status_t saving;
    // What OpenRegularFile gives. It equals `saving` in every row so far, but the two tests read
    // their own field.
    status_t opening;
};

// Creates the pipe, the folder and the looping links in `dir`, then lists them with paths that
// need no preparation. Call it once per folder: create_symlink throws if the link already exists.
// The first test below also checks for exactly these four names, so a new fixture here must be
// added there.
std::vector<Refusal> Refusals(const harness::TempFolder& dir)
{
    mkfifo(dir.Path("pipe").c_str(), 0600);
    fs::create_directory(dir.Path("folder"));
    // A link's target need not exist yet, so the two can point at each other; following either
    // never reaches a file.
    fs::create_symlink("loop-b", dir.Path("loop-a"));
    fs::create_symlink("loop-a", dir.Path("loop-b"));
    // A name of 256 bytes is one more than Linux file systems usually allow. The long path is a
    // single name too, so it breaks both the limit for names and any path limit below 1101 bytes.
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
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    for (const Refusal& c : Refusals(dir)) {
        SCOPED_TRACE(c.what);
        FileSaver saver(c.path.c_str());
        EXPECT_EQ(saver.InitCheck(), c.saving);
        EXPECT_EQ(saver.Node(), nullptr);
        // A saver that failed to start must repeat its first error here and not hide it behind a
        // general one.
        EXPECT_EQ(saver.Write("x", 1), c.saving);
        EXPECT_NE(saver.Commit(), B_OK);
    }
    struct stat st;
    // A save that renamed a new file over its target would, when run as root, turn the device into
    // a regular file; the type check catches that.
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
    ASSERT_EQ(lstat(dir.Path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(FileSaver(nullptr).InitCheck(), B_BAD_VALUE);
    // Nothing was left beside them.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "loop-a", "loop-b", "pipe"}));
}

TEST(FileSaver, ASaveThroughALinkReplacesTheFileAndKeepsTheLink)
{
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    fs::create_directory(dir.Path("real"));
    const std::string target = dir.MakeFile("real/list", "old");
    // The target is relative to the folder holding the link, not to the working directory.
    fs::create_symlink("real/list", dir.Path("link"));
    // A new file is unlikely to get mode 0604 by default, so finding it after the save means it
    // was carried over.
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    {
        FileSaver saver(dir.Path("link").c_str());
        ASSERT_EQ(saver.InitCheck(), B_OK);
        EXPECT_FALSE(saver.WritesInPlace());
        ASSERT_EQ(saver.Write("new contents", 12), B_OK);
        // The type is set on the saver's node before the commit and must be found on the target
        // afterwards, so attributes travel with the contents.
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
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    const std::string target = dir.MakeFile("list", "old");
    for (bool abandon : {true, false}) {
        SCOPED_TRACE(abandon ? "abandoned" : "dropped");
        // The saver lives for one round. In the second round nothing ends the save but its
        // destructor, which has to clean up as Abandon does.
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
    // The target is the only entry allowed, so a temporary file left by either round would be
    // counted.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(OpenRegularFile, OpensARegularFileAndRefusesTheRestWithoutBlocking)
{
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    for (const Refusal& c : Refusals(dir)) {
        SCOPED_TRACE(c.what);
        FileStream stream;
        EXPECT_EQ(OpenRegularFile(c.path.c_str(), &stream), c.opening);
        // The stream must stay null after a refusal, so a caller cannot read from it by mistake.
        EXPECT_EQ(stream, nullptr);
    }
    FileStream stream;
    EXPECT_EQ(OpenRegularFile(nullptr, &stream), B_BAD_VALUE);

    // The link dangles until the next line makes its target. Opening through it shows that links
    // to regular files are followed.
    fs::create_symlink("file", dir.Path("to-file"));
    dir.MakeFile("file", "line one\nline two\n");
    ASSERT_EQ(OpenRegularFile(dir.Path("to-file").c_str(), &stream), B_OK);
    char line[32];
    ASSERT_NE(fgets(line, sizeof(line), stream.get()), nullptr);
    EXPECT_STREQ(line, "line one\n");
}

namespace
{

// The id Linux usually gives to "nobody". It serves as owner and group, and chown takes the number
// whether or not such an account exists.
constexpr uid_t kNobody = 65534;

using harness::Attribute;

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The file at `path` with `contents`, mode and owner, and a note of the user's.
void MakeOldFile(const std::string& path, const std::string& contents, mode_t mode, uid_t owner = 0)
{
    // The assertions below end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    ASSERT_EQ(setxattr(path.c_str(), "user.note", "mine", 4, 0), 0);
    // Only root may give a file away; for anyone else the file stays with the user running the
    // test and `owner` has no effect.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
    }
    // Set explicitly, because the mode a file is created with depends on the umask. It comes after
    // chown, which may clear some mode bits.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// What a save keeps of the file it saves over.
struct KeepCase {
    const char* name;
    mode_t mode;
    int links;       // 0: the path names the file; 1: a link to it in another folder; 2: a
                     // link to a link to it
    bool otherOwner; // the file is another user's (root only)
    bool inPlace;    // the file's folder takes no new file
};

// Lets GoogleTest print a case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const KeepCase& c)
{
    return out << c.name;
}

// The first six rows expect the file to be replaced by a new one, the last four expect it to be
// rewritten in place because its folder is locked.
const KeepCase kKeepCases[] = {
    {"mode 600", 0600, 0, false, false},
    {"mode 644", 0644, 0, false, false},
    {"mode 640", 0640, 0, false, false},
    {"a link to a file elsewhere", 0640, 1, false, false},
    {"a chain of links", 0600, 2, false, false},
    {"another user's file (root only)", 0640, 0, true, false},
    {"mode 600, in place", 0600, 0, false, true},
    {"a link to a file elsewhere, in place", 0644, 1, false, true},
    {"a chain of links, in place", 0640, 2, false, true},
    {"another user's file, in place (root only)", 0640, 0, true, true},
};

} // namespace

class FileSaverKeepTest : public ::testing::TestWithParam<KeepCase>
{
};

// Each row runs the same save. `path` is what the saver is given, perhaps a link, while `target`
// is the real file on which everything is checked.
TEST_P(FileSaverKeepTest, ASaveKeepsModeOwnerAttributesAndLinksReplacedOrInPlace)
{
    const KeepCase& c = GetParam();
    if (c.otherOwner && geteuid() != 0)
        GTEST_SKIP() << "only root may give a file away";
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    const std::string base = dir.Path().string();
    fs::create_directories(base + "/real");
    fs::create_directories(base + "/links");
    const std::string target = base + "/real/list";
    ASSERT_NO_FATAL_FAILURE(MakeOldFile(target, "old", c.mode, c.otherOwner ? kNobody : 0));
    std::string path = target;
    if (c.links == 1) {
        path = base + "/links/list";
        fs::create_symlink("../real/list", path);
    } else if (c.links == 2) {
        path = base + "/links/list";
        // The chain mixes both kinds of link: the first names "step" by its absolute path, the
        // second reaches the file relative to its own folder.
        fs::create_symlink(base + "/links/step", path);
        fs::create_symlink("../real/list", base + "/links/step");
    }
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    // Declared after `dir` and so destroyed before it: the folder must be unlocked again before
    // the temporary folder can be removed.
    std::optional<FolderLock> lock;
    if (c.inPlace) {
        lock.emplace(base + "/real");
        ASSERT_TRUE(lock->IsLocked());
    }
    {
        // The block ends the saver before the checks, so they also see whatever its destructor
        // does.
        FileSaver saver(path.c_str());
        ASSERT_EQ(saver.InitCheck(), B_OK);
        EXPECT_EQ(saver.WritesInPlace(), c.inPlace);
        ASSERT_EQ(saver.Write("new contents", 12), B_OK);
        ASSERT_EQ(BNodeInfo(saver.Node()).SetType("text/plain"), B_OK);
        ASSERT_EQ(saver.Commit(), B_OK);
        EXPECT_FALSE(saver.LeftIncomplete());
    }
    // The links must keep their exact text, not just still lead to the file.
    if (c.links == 1) {
        EXPECT_EQ(fs::read_symlink(path), "../real/list");
    }
    if (c.links == 2) {
        EXPECT_EQ(fs::read_symlink(path), base + "/links/step");
        EXPECT_EQ(fs::read_symlink(base + "/links/step"), "../real/list");
    }
    EXPECT_EQ(Contents(target), "new contents");
    struct stat after;
    // lstat does not follow links, so this also fails if the target itself was turned into one.
    ASSERT_EQ(lstat(target.c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // The inode tells the two ways apart: a replacement is a new file with another number, a write
    // in place keeps the old one.
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
    // The user's own attribute must survive beside the type set during the save. A replacement has
    // to copy it, as a new file starts without it.
    EXPECT_EQ(Attribute(target, "user.note"), "mine");
    EXPECT_EQ(Attribute(target, "user.mime_type"), "text/plain");
    EXPECT_EQ(Names(base + "/real"), std::set<std::string>{"list"}) << "a file was left";
}

INSTANTIATE_TEST_SUITE_P(FileSaver, FileSaverKeepTest, ::testing::ValuesIn(kKeepCases),
                         [](const ::testing::TestParamInfo<KeepCase>& info) {
                             // GoogleTest allows no spaces or punctuation in test names, so the
                             // readable case name has to be converted.
                             return harness::CaseName(info.param.name);
                         });

TEST(FileSaver, InPlaceASaveGivenUpOrDroppedChangesNothing)
{
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    fs::create_directories(dir.Path("locked"));
    const std::string target = dir.Path("locked/list");
    // The old file must be made before the lock, which refuses new files in the folder.
    ASSERT_NO_FATAL_FAILURE(MakeOldFile(target, "the old list", 0640));
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    FolderLock lock(dir.Path("locked"));
    ASSERT_TRUE(lock.IsLocked());
    for (bool abandon : {true, false}) {
        SCOPED_TRACE(abandon ? "given up" : "dropped");
        FileSaver saver(target.c_str());
        ASSERT_EQ(saver.InitCheck(), B_OK);
        ASSERT_TRUE(saver.WritesInPlace());
        ASSERT_EQ(saver.Write("half", 4), B_OK);
        // On the in-place path too, the type goes to the saver's node first. Neither round
        // commits, so the attribute must not be on the target at the end.
        ASSERT_EQ(BNodeInfo(saver.Node()).SetType("text/plain"), B_OK);
        // The target is the very file to be written, so Write has to keep its bytes elsewhere
        // until the commit.
        EXPECT_EQ(Contents(target), "the old list") << "written before the commit";
        if (abandon) {
            saver.Abandon();
            EXPECT_EQ(saver.Node(), nullptr);
            EXPECT_NE(saver.Commit(), B_OK);
            EXPECT_FALSE(saver.LeftIncomplete());
        }
    }
    EXPECT_EQ(Contents(target), "the old list");
    EXPECT_EQ(Attribute(target, "user.note"), "mine");
    EXPECT_EQ(Attribute(target, "user.mime_type"), "<none>") << "the attribute set stayed";
    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir.Path("locked")), std::set<std::string>{"list"});
}

namespace
{

// A save in place that fails, and what it leaves.
struct FailCase {
    const char* name;
    size_t oldSize;      // the old file's bytes, all 'o'
    bool sparseOld;      // the old file is a hole of that size (too large to be kept)
    size_t newSize;      // the new bytes, all 'n'
    rlim_t sizeLimit;    // the process's file size limit; 0: none
    size_t diskSize;     // the file lies on a tmpfs of this size (root only); 0: no
    status_t commit;     // what Commit gives
    size_t incompleteAt; // 0: the old file is as it was; else it holds that many new bytes
};

std::ostream& operator<<(std::ostream& out, const FailCase& c)
{
    return out << c.name;
}

// In the first row 256 KiB cannot fit on a 64 KiB disk. In the second the file would have to grow
// from 100 to 1000 bytes, past the limit of 500. In the third 800 bytes fit inside the old 1000,
// so no growth is needed and the write itself stops at 300; those 300 old bytes must then be put
// back. The last row stops at the same place, but the 65 MiB file is too large to keep, so the 300
// new bytes stay.
const FailCase kFailCases[] = {
    {"the disk is full before the first byte (root only)", 100, false, 256 << 10, 0, 64 << 10,
     B_DEVICE_FULL, 0},
    {"the file size limit is met before the first byte", 100, false, 1000, 500, 0, B_DEVICE_FULL,
     0},
    {"the file size limit stops the write half way: the old bytes go back", 1000, false, 800, 300,
     0, B_DEVICE_FULL, 0},
    {"half way, where the old file is too large to be kept", size_t(65) << 20, true, 800, 300, 0,
     B_DEVICE_FULL, 300},
};

} // namespace

class FileSaverFailTest : public ::testing::TestWithParam<FailCase>
{
};

TEST_P(FileSaverFailTest, InPlaceAFailedSaveLeavesTheOldBytesOrSaysTheFileIsIncomplete)
{
    const FailCase& c = GetParam();
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    const std::string base = dir.Path().string();
    // Declared after `dir`, so the disk is unmounted before the temporary folder is removed.
    std::optional<SmallDisk> disk;
    if (c.diskSize != 0) {
        disk.emplace(base + "/disk", c.diskSize);
        if (!disk->IsMounted())
            GTEST_SKIP() << "a small disk could not be mounted: that takes root";
    }
    const std::string folder = c.diskSize != 0 ? base + "/disk/locked" : base + "/locked";
    fs::create_directories(folder);
    const std::string target = folder + "/list";
    // A sparse file starts empty and is stretched by truncate below, which gives it a size of 65
    // MiB without storing that many bytes.
    const std::string old(c.sparseOld ? 0 : c.oldSize, 'o');
    ASSERT_NO_FATAL_FAILURE(MakeOldFile(target, old, 0640));
    if (c.sparseOld) {
        ASSERT_EQ(truncate(target.c_str(), off_t(c.oldSize)), 0);
    }
    const std::string bytes(c.newSize, 'n');
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    {
        // The saver is declared after the lock and goes first, so its destructor still runs in the
        // locked folder. The block also unlocks the folder before the disk is unmounted.
        FolderLock lock(folder);
        ASSERT_TRUE(lock.IsLocked());
        FileSaver saver(target.c_str());
        ASSERT_EQ(saver.InitCheck(), B_OK);
        ASSERT_TRUE(saver.WritesInPlace());
        // Write has to accept all the bytes, even more than the disk holds; the failure belongs to
        // Commit.
        ASSERT_EQ(saver.Write(bytes.data(), bytes.size()), B_OK);
        ASSERT_EQ(BNodeInfo(saver.Node()).SetType("text/plain"), B_OK);
        status_t status;
        {
            // The limit applies to every file this process writes, so it covers the commit alone
            // and is lifted before any result is reported.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.sizeLimit != 0) {
                limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
                ASSERT_TRUE(limit->IsSet());
            }
            status = saver.Commit();
        }
        EXPECT_EQ(status, c.commit);
        EXPECT_EQ(saver.LeftIncomplete(), c.incompleteAt != 0);
        // Checked while the saver still exists: a failed commit must leave no helper file even
        // before the destructor runs.
        EXPECT_EQ(Names(folder), std::set<std::string>{"list"});
    }
    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Attribute(target, "user.note"), "mine");
    if (c.incompleteAt == 0) {
        EXPECT_EQ(after.st_size, before.st_size);
        // The comparison sits inside EXPECT_TRUE so that a failure does not print the whole
        // contents. `old` is empty for a sparse file, so this branch suits only rows whose old
        // bytes were really written.
        EXPECT_TRUE(Contents(target) == old) << "the old bytes changed";
        EXPECT_EQ(Attribute(target, "user.mime_type"), "<none>");
    } else {
        // The file must hold exactly the first 300 new bytes and end there. If the rest of the old
        // 65 MiB still followed, the comparison would fail.
        EXPECT_TRUE(Contents(target) == bytes.substr(0, c.incompleteAt))
            << "not the new bytes written, or old ones after them";
    }
}

INSTANTIATE_TEST_SUITE_P(FileSaver, FileSaverFailTest, ::testing::ValuesIn(kFailCases),
                         [](const ::testing::TestParamInfo<FailCase>& info) {
                             return harness::CaseName(info.param.name);
                         });
