// Saving a list through "Save..." and the save panel over what is already on disk: the
// question before a file is replaced, what a replaced file keeps (mode, owner, group,
// attributes), where it is written in place, names up to the longest a folder takes, and
// every failed save telling the user, with the old list kept or said to be maybe
// incomplete. One case per process, as the user may change.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "filelist/FilesList.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/Window.h"
#include "kits/storage/Entry.h"
#include "tests/harness/FileState.h"
#include "tests/harness/Harness.h"
#include "tests/harness/TempFolder.h"
#include "tests/system/SystemFixture.h"

namespace
{

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr const char* kRows[] = {"/music/one.wav", "/music/two;three.wav"};
constexpr const char* kOld = "the list that was there\n";
constexpr const char* kSaveOpenText = "Can't create or open output file. Please check that the "
                                      "file isn't on a read-only disk, or the file you want to "
                                      "overwrite isn't used by other applications.";

std::string NewList()
{
    std::string bytes = kHeader;
    for (const char* row : kRows)
        bytes += std::string("0;") + row + "\n";
    return bytes;
}

using harness::Attribute;

// Where the panel is pointed: the test's folder, or a folder beside it that keeps a file
// of root's while the test runs as an ordinary user (that user's own folder would hand
// everything in it to the user).
enum class Base { kTest, kShared };

// What the save did to the name typed.
enum class Outcome {
    kCreated,    // a new file holds the list
    kReplaced,   // another file took the old one's place, keeping its mode and owner
    kInPlace,    // the old file itself holds the list, its mode and owner untouched
    kUntouched,  // the old file is as it was
    kNoFile,     // nothing is there
    kFolderKept, // the folder that is there still is, with what it held
};

// Whose the file there before the save is.
enum class Owner {
    kSaver,   // the user who saves
    kAnother, // another user's: root's when the one who saves is an ordinary user, else
              // nobody's; only root can make such a file
};

struct SaveCase {
    const char* name;
    bool ordinaryUser;
    Base base;
    const char* where; // the folder below the base that the panel shows
    std::string typed;
    bool existing;      // a file with kOld is there before the save
    mode_t mode;        // its mode
    Owner owner;        // its owner and group
    const char* answer; // the button pressed in "ReplaceFile"; null: no question asked
    const char* alert;  // the save alert shown; null: none
    Outcome outcome;
    bool lockFolder = false; // `where` takes no new file
};

std::ostream& operator<<(std::ostream& out, const SaveCase& c)
{
    return out << c.name;
}

const SaveCase kCases[] = {
    // name, ordinary user, base, where, typed, existing, mode, owner, answer, alert, outcome
    {"Mode600Kept", false, Base::kTest, "", "private.tvk", true, 0600, Owner::kSaver, "Replace",
     nullptr, Outcome::kReplaced},
    {"RootKeepsAnotherUsersOwner", false, Base::kTest, "", "theirs.tvk", true, 0640,
     Owner::kAnother, "Replace", nullptr, Outcome::kReplaced},
    {"Name243Bytes", false, Base::kTest, "", std::string(239, 'a') + ".tvk", false, 0,
     Owner::kSaver, nullptr, nullptr, Outcome::kCreated},
    {"Name250Bytes", false, Base::kTest, "", std::string(246, 'b') + ".tvk", false, 0,
     Owner::kSaver, nullptr, nullptr, Outcome::kCreated},
    {"Name255BytesReplaced", false, Base::kTest, "", std::string(251, 'c') + ".tvk", true, 0644,
     Owner::kSaver, "Replace", nullptr, Outcome::kReplaced},
    {"Name300Bytes", false, Base::kTest, "", std::string(296, 'd') + ".tvk", false, 0,
     Owner::kSaver, nullptr, "SaveOpenError", Outcome::kNoFile},
    {"MissingSubfolder", false, Base::kTest, "", "nosuch/list.tvk", false, 0, Owner::kSaver,
     nullptr, "SaveOpenError", Outcome::kNoFile},
    {"ExistingFolder", false, Base::kTest, "", "Albums", false, 0, Owner::kSaver, nullptr,
     "SaveOpenError", Outcome::kFolderKept},
    {"ReplaceReplaces", false, Base::kTest, "", "replace.tvk", true, 0644, Owner::kSaver, "Replace",
     nullptr, Outcome::kReplaced},
    {"CancelKeepsTheFile", false, Base::kTest, "", "keep.tvk", true, 0644, Owner::kSaver, "Cancel",
     nullptr, Outcome::kUntouched},
    // The ordinary user's cases come last: a process that became that user stays it.
    {"WritableFileInALockedFolderInPlace", true, Base::kTest, "locked", "list.tvk", true, 0644,
     Owner::kSaver, "Replace", nullptr, Outcome::kInPlace, true},
    {"OwnerThatCannotBeKeptInPlace", true, Base::kShared, "", "shared.tvk", true, 0666,
     Owner::kAnother, "Replace", nullptr, Outcome::kInPlace},
};

class SaveListTest : public SystemTest, public ::testing::WithParamInterface<SaveCase>
{
protected:
    fs::path Shown(const SaveCase& c) const
    {
        return (c.base == Base::kTest ? folder : shared) / c.where;
    }

    // Before anyone becomes an ordinary user: the file or folder the case saves over, and
    // the shared folder, which the ordinary user may write.
    void Arrange(const SaveCase& c)
    {
        const bool rootSaves = geteuid() == 0 && !c.ordinaryUser;
        const bool nobodySaves = geteuid() == 0 && c.ordinaryUser;
        if (c.owner == Owner::kSaver) {
            ownerUid = nobodySaves ? kNobody : geteuid();
            ownerGid = nobodySaves ? kNobody : getegid();
        } else {
            ownerUid = ownerGid = rootSaves ? kNobody : 0;
        }
        ASSERT_TRUE(sharedFolder.IsValid());
        if (geteuid() == 0) {
            ASSERT_EQ(chown(shared.c_str(), kNobody, kNobody), 0);
        }
        fs::create_directories(folder / "Albums");
        std::ofstream(folder / "Albums" / "inside.wav") << "x";
        fs::create_directories(Shown(c));
        if (!c.existing)
            return;
        const fs::path target = Shown(c) / c.typed;
        std::ofstream(target, std::ios::binary) << kOld;
        ASSERT_EQ(setxattr(target.c_str(), "user.note", "mine", 4, 0), 0);
        ASSERT_EQ(chown(target.c_str(), ownerUid, ownerGid), 0);
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        ASSERT_EQ(stat(target.c_str(), &before), 0);
    }

    void SaveThroughThePanel(const SaveCase& c)
    {
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "Save..."));
        panel = harness::WaitForWindow("Save list");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(harness::WaitFor([&] { return harness::IsShown(panel); }));
        harness::TypeIntoField(panel, "PanelPath", Shown(c).c_str(), true);
        harness::TypeIntoField(panel, "SaveName", c.typed.c_str());
        harness::Click(harness::FindView(panel, "DefaultButton"));
    }

    std::set<std::string> Entries(const fs::path& dir) const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    }

    harness::TempFolder sharedFolder;
    const fs::path shared = sharedFolder.Path();
    uid_t ownerUid = 0; // of the file there before
    gid_t ownerGid = 0;
    struct stat before = {};
    BWindow* panel = nullptr;
};

TEST_P(SaveListTest, ThroughThePanel)
{
    const SaveCase& c = GetParam();
    if (c.owner == Owner::kAnother && geteuid() != 0)
        GTEST_SKIP() << "only root may make a file of another user to save over";
    ASSERT_NO_FATAL_FAILURE(Arrange(c));
    const fs::path base = Shown(c);
    const fs::path target = base / c.typed;
    if (c.ordinaryUser) {
        ASSERT_NO_FATAL_FAILURE(BecomeOrdinaryUser());
        ASSERT_NE(geteuid(), 0u);
    }
    if (c.lockFolder) {
        fs::permissions(base,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        ASSERT_NE(access(base.c_str(), W_OK), 0) << "the folder still takes new files";
    }
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(window->Lock());
    for (const char* row : kRows)
        list->AddFile(row);
    window->Unlock();
    const std::set<std::string> entriesBefore = Entries(base);

    ASSERT_NO_FATAL_FAILURE(SaveThroughThePanel(c));
    if (c.answer != nullptr) {
        std::string text;
        ASSERT_TRUE(harness::AnswerAlert("ReplaceFile", c.answer, &text));
        const std::string leaf = fs::path(c.typed).filename().string();
        EXPECT_NE(text.find("\u201C" + leaf + "\u201D already exists. Do you want to replace it?"),
                  std::string::npos)
            << text;
    }
    // The panel hides once it has sent its message; a cancelled replacement sends none.
    const bool sent = c.answer == nullptr || std::string(c.answer) == "Replace";
    if (sent) {
        ASSERT_TRUE(harness::WaitFor([&] { return !harness::IsShown(panel); }))
            << "nothing was sent";
    } else {
        ASSERT_TRUE(
            harness::WaitFor([] { return harness::FindWindowByName("ReplaceFile") == nullptr; }));
        ASSERT_TRUE(harness::Settle(panel));
        EXPECT_TRUE(harness::IsShown(panel)) << "a cancelled replacement leaves the panel open";
    }
    if (c.alert != nullptr) {
        std::string text;
        ASSERT_TRUE(harness::AnswerAlert(c.alert, "OK", &text));
        EXPECT_NE(text.find(kSaveOpenText), std::string::npos) << text;
    }
    // What was sent has been saved, and the user was asked nothing more.
    ASSERT_TRUE(app->WaitForIdle());
    for (const char* other : {"ReplaceFile", "SaveOpenError", "SaveWriteError"})
        EXPECT_EQ(harness::FindWindowByName(other), nullptr) << other << " is showing";

    struct stat after = {};
    std::error_code error;
    const bool exists = fs::exists(target, error);
    const bool saved = c.outcome == Outcome::kCreated || c.outcome == Outcome::kReplaced ||
                       c.outcome == Outcome::kInPlace;
    if (saved || c.outcome == Outcome::kUntouched) {
        ASSERT_TRUE(exists);
        ASSERT_EQ(stat(target.c_str(), &after), 0);
        EXPECT_EQ(ReadFile(target), saved ? NewList() : std::string(kOld));
    }
    if (saved) {
        EXPECT_EQ(Attribute(target, "user.mime_type"), kListMimeType);
    }
    if (c.existing && c.outcome != Outcome::kNoFile) {
        // Kept, whichever way the file was written.
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, ownerUid);
        EXPECT_EQ(after.st_gid, ownerGid);
        EXPECT_EQ(Attribute(target, "user.note"), "mine");
    }
    switch (c.outcome) {
    case Outcome::kCreated:
        EXPECT_TRUE(S_ISREG(after.st_mode));
        break;
    case Outcome::kReplaced:
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
        break;
    case Outcome::kInPlace:
    case Outcome::kUntouched:
        EXPECT_EQ(after.st_ino, before.st_ino);
        break;
    case Outcome::kNoFile:
        EXPECT_FALSE(exists);
        EXPECT_FALSE(fs::exists(folder / "nosuch"));
        break;
    case Outcome::kFolderKept:
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_EQ(Entries(target), std::set<std::string>{"inside.wav"});
        break;
    }
    // No temporary file is left behind, and nothing else appeared.
    std::set<std::string> expected = entriesBefore;
    if (c.outcome == Outcome::kCreated)
        expected.insert(c.typed);
    EXPECT_EQ(Entries(base), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveListTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                             return std::string(info.param.name);
                         });

class SaveIntoAGoneFolderTest : public SystemTest
{
};

// A folder that goes away between being chosen and the save is a failed save too.
TEST_F(SaveIntoAGoneFolderTest, SaysSaveOpenError)
{
    fs::create_directories(folder / "gone");
    entry_ref gone;
    ASSERT_EQ(BEntry((folder / "gone").c_str()).GetRef(&gone), B_OK);
    fs::remove(folder / "gone");
    ASSERT_NO_FATAL_FAILURE(Launch());
    BMessage chosen(Command::kSaveListChosen);
    chosen.AddRef("directory", &gone);
    chosen.AddString("name", "list.tvk");
    ASSERT_EQ(app->PostMessage(&chosen), B_OK);
    std::string text;
    ASSERT_TRUE(harness::AnswerAlert("SaveOpenError", "OK", &text));
    EXPECT_NE(text.find(kSaveOpenText), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

// A save in place that fails, as "Save..." meets it: the old list stays as it was, or,
// where it cannot be put back, the alert says that the file may be incomplete.
struct InPlaceFailure {
    const char* name;
    std::string old;  // the old file's bytes
    mode_t mode;      // its mode; 0200: the user may write the file but not read it
    bool oldKept;     // else the file holds the first bytes of the new list, as many as
                      // the limit let through
    const char* more; // what the alert says after the usual text
};

std::ostream& operator<<(std::ostream& out, const InPlaceFailure& c)
{
    return out << c.name;
}

constexpr size_t kSizeLimit = 300;
const std::string kLongOld = kHeader + std::string(1000, 'o') + "\n";

const InPlaceFailure kInPlaceFailures[] = {
    {"TheFirstWriteFailsAndTheOldListStays", kOld, 0644, true, ""},
    {"TheFirstWriteFailsInAFileThatCannotBeReadAndTheOldListStays", kOld, 0200, true, ""},
    {"AWriteStoppedHalfWayPutsTheOldListBack", kLongOld, 0644, true, ""},
    {"AWriteStoppedHalfWayInAFileThatCannotBeReadMayBeIncomplete", kLongOld, 0200, false,
     " The saved list may be incomplete."},
};

class SaveInPlaceTest : public SystemTest, public ::testing::WithParamInterface<InPlaceFailure>
{
};

TEST_P(SaveInPlaceTest, AFailedSaveLeavesTheOldListOrSaysItMayBeIncomplete)
{
    const InPlaceFailure& c = GetParam();
    const fs::path locked = folder / "locked";
    const std::string target = MakeFile("locked/list.tvk", c.old);
    ASSERT_EQ(setxattr(target.c_str(), "user.note", "mine", 4, 0), 0);
    ASSERT_NO_FATAL_FAILURE(BecomeOrdinaryUser());
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(window->Lock());
    std::string rows;
    for (int i = 0; i < 20; i++) {
        const std::string row = "/music/a rather long file name number " + std::to_string(i);
        list->AddFile(row.c_str());
        rows += "0;" + row + "\n";
    }
    window->Unlock();
    ASSERT_GT(kHeader.size() + rows.size(), kSizeLimit);

    // The disk "fills up" after a few hundred bytes.
    signal(SIGXFSZ, SIG_IGN);
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limit{kSizeLimit, previous.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto saving = std::async(std::launch::async, [&] { list->Save(target.c_str()); });
    std::string text;
    const bool answered = harness::AnswerAlert("SaveWriteError", "OK", &text);
    saving.get();
    setrlimit(RLIMIT_FSIZE, &previous);
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(answered);
    EXPECT_EQ(text, std::string("Can't write to output file. Disk full?") + c.more + "\n");

    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    if (c.oldKept) {
        EXPECT_TRUE(ReadFile(target) == c.old) << "the old list changed";
        EXPECT_EQ(Attribute(target, "user.mime_type"), "<none>");
    } else {
        EXPECT_EQ(ReadFile(target), (kHeader + rows).substr(0, kSizeLimit));
    }
    EXPECT_EQ(Attribute(target, "user.note"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveInPlaceTest, ::testing::ValuesIn(kInPlaceFailures),
                         [](const ::testing::TestParamInfo<InPlaceFailure>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
