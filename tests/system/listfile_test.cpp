/*
 * Checks how lists of files are saved and opened by a running application, comparing the bytes on
 * disk with the rows the main window shows. Most tests launch the application, put rows in with
 * SendRefs, call the list's Save or Open directly, then read the result back through ReadFile or
 * Rows. Where an alert is expected, the call runs on a second thread while the test answers, and
 * the future is waited on before any state is checked. The parameterized test at the end takes
 * another way in: the document is a launch argument, so its alert comes up before the main window
 * does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utility>

#include "app/MainWindow.h"
#include "app/TabView.h"
#include "filelist/FilesList.h"
#include "kits/app/Application.h"
#include "kits/interface/Alert.h"
#include "kits/interface/Button.h"
#include "kits/storage/Node.h"
#include "kits/storage/NodeInfo.h"
#include "tests/harness/Harness.h"
#include "tests/harness/TFAppTestAccess.h"
#include "tests/system/SystemFixture.h"

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ListFileTest : public SystemTest
{
protected:
    // Save and Open wait for their alerts, so they run beside the test, which answers.
    void Save(const std::string& path) { list->Save(path.c_str()); }
    void Open(const std::string& path) { list->Open(path.c_str()); }
    // Keep the returned future in a variable. A future from std::async waits in its destructor, so
    // dropping it would block on the save right there, before the test could reach the line that
    // answers the alert.
    std::future<void> SaveAside(const std::string& path)
    {
        // The path is captured by copy because callers pass temporaries such as Path("kept.tvk"),
        // which are gone while the thread still runs.
        return std::async(std::launch::async, [this, path] { Save(path); });
    }
    std::future<void> OpenAside(const std::string& path)
    {
        return std::async(std::launch::async, [this, path] { Open(path); });
    }
    // Gives an empty string when the type can't be read, so a file that is absent and a file
    // without a type look the same to the caller.
    std::string TypeOf(const std::string& path)
    {
        BNode node(path.c_str());
        BNodeInfo info(&node);
        char type[256] = {};
        return info.GetType(type) == B_OK ? type : "";
    }
    // The window runs its own thread, so its views are touched only between Lock and Unlock; the
    // selection is copied out before the lock is given up.
    int32 SelectedTab()
    {
        window->Lock();
        int32 selected = window->GetTabView()->Selection();
        window->Unlock();
        return selected;
    }
    void SelectTab(int32 index)
    {
        window->Lock();
        window->GetTabView()->Select(index);
        window->Unlock();
    }
    // Lists one level only, with folders by name like files. Directory iteration has no fixed
    // order, so the names are sorted to let two listings be compared with ==.
    std::vector<std::string> FilesIn(const fs::path& dir)
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ListFileTest, EmptyListIsTheHeaderAloneWithTheListType)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    Save(Path("empty.tvk"));
    EXPECT_EQ(ReadFile(Path("empty.tvk")), kHeader);
    // The first line has 45 characters and the second 30, each followed by LF: 46 + 31 = 77. Other
    // tests lean on these numbers, cutting the first line out with substr(0, 45) and taking more
    // than 77 bytes as a sign of rows.
    EXPECT_EQ(kHeader.size(), 77u);
    EXPECT_EQ(TypeOf(Path("empty.tvk")), "text/x-TarvikOggVorbisFronted-list");
    // A row is put in first, so that the empty result below shows that opening the list cleared
    // it.
    SendRefs({MakeFile("x.wav")});
    Open(Path("empty.tvk"));
    EXPECT_TRUE(Rows().empty());
    // Opening a list without rows leaves "Encode!" as it was.
    EXPECT_TRUE(harness::IsEnabled(harness::FindView(window, "EncodeButton")));
}

TEST_F(ListFileTest, RowsWithSemicolonsAndBlanksRoundTrip)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // Semicolons inside a path are written as they are, without escaping. That works because the
    // reader splits at the first one only: "0;/x/semi;colon.wav" gives "/x/semi;colon.wav".
    std::vector<std::string> rows = {MakeFile("plain.wav"), MakeFile("two words.wav"),
                                     MakeFile("semi;colon.wav"), MakeFile("sub dir/a;b c.flac")};
    SendRefs(rows);
    Save(Path("list.tvk"));
    std::string expected = kHeader;
    for (const std::string& row : rows)
        expected += "0;" + row + "\n";
    EXPECT_EQ(ReadFile(Path("list.tvk")), expected);

    // Emptied before opening, so that the rows compared below can have come only from the file.
    ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "New"));
    ASSERT_TRUE(Rows().empty());
    Open(Path("list.tvk"));
    EXPECT_EQ(Rows(), rows);
}

TEST_F(ListFileTest, ReaderRules)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // With "0;" in front this makes 1025 characters, the longest line read in one piece. In the
    // case with 1030 x's, the first 1025 hold no semicolon and are skipped, and the remaining
    // "xxxxx;tail" gives "tail". In the last case the piece ends exactly after the y's, so
    // "0;/rest" is read as a line of its own.
    const std::string path1023(1023, 'p');
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> rows;
    } cases[] = {
        {"header only", kHeader, {}},
        {"comments anywhere", kHeader + "0;/a\n# note\n0;/b\n#0;/c\n", {"/a", "/b"}},
        {"a line starting with a space is no comment", " 0;/c\n", {"/c"}},
        {"text before the first ; is ignored", "anything at all;/d;e\n", {"/d;e"}},
        {"a line starting with ;", ";/e\n", {"/e"}},
        {"a line without ; is skipped", "no separator\n0;/f\n", {"/f"}},
        {"trailing ; at the end without LF is skipped", "0;/g\nxyz;", {"/g"}},
        {"trailing ; with LF gives an empty row", "xyz;\n", {""}},
        {"lines starting with LF or CR are skipped whole", "\n\r\n\r0;/h\n0;/i\n", {"/i"}},
        {"last line without LF", "0;/i", {"/i"}},
        {"CR LF line ends lose both", "0;/j\r\n0;/k\r\n", {"/j", "/k"}},
        {"a 1023-character path is read whole", "0;" + path1023 + "\n", {path1023}},
        {"a line over 1025 characters is read in pieces",
         std::string(1030, 'x') + ";tail\n",
         {"tail"}},
        {"the piece after 1025 characters stands alone",
         "0;" + std::string(1023, 'y') + "0;/rest\n",
         {std::string(1023, 'y'), "/rest"}},
    };
    for (const Case& c : cases) {
        std::string file = MakeFile("case.tvk", c.content);
        // There is no "New" between the cases: each Open has to replace the rows of the case
        // before, or they would pile up and the comparison would fail.
        Open(file);
        EXPECT_EQ(Rows(), c.rows) << c.what;
    }
}

TEST_F(ListFileTest, DontClearOnOpenDecidesWhetherRowsStay)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::string file = MakeFile("two.tvk", kHeader + "0;/a\n0;/b\n");
    // Both rounds start from x.wav alone. Without keeping, the list's two rows take its place;
    // with keeping, they are added after it.
    for (bool keep : {false, true}) {
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "New"));
        SendRefs({MakeFile("x.wav")});
        window->Lock();
        app->dont_clear_on_open = keep;
        window->Unlock();
        Open(file);
        if (keep)
            EXPECT_EQ(Rows(), (std::vector<std::string>{Path("x.wav"), "/a", "/b"}));
        else
            EXPECT_EQ(Rows(), (std::vector<std::string>{"/a", "/b"}));
    }
}

TEST_F(ListFileTest, OpeningBringsTheFilesTabToTheFront)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    SelectTab(2);
    // Makes sure the switch took effect, since otherwise finding tab 0 at the end would prove
    // nothing about Open.
    ASSERT_EQ(SelectedTab(), 2);
    Open(MakeFile("one.tvk", kHeader + "0;/a\n"));
    EXPECT_EQ(SelectedTab(), 0);
}

TEST_F(ListFileTest, UnreadableFileShowsOpenOpenErrorAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    SendRefs({MakeFile("x.wav")});
    SelectTab(1);
    auto opening = OpenAside(Path("missing.tvk"));
    std::string text;
    ASSERT_TRUE(harness::AnswerAlert("OpenOpenError", "OK", &text));
    // Open goes on after its alert is answered, so wait for it to return before checking that the
    // row and the tab are untouched.
    opening.get();
    EXPECT_NE(text.find("Can't open input file. Please make sure you have access to the file."),
              std::string::npos)
        << text;
    EXPECT_EQ(Rows(), std::vector<std::string>{Path("x.wav")});
    EXPECT_EQ(SelectedTab(), 1);
}

TEST_F(ListFileTest, AFileThatIsNoListKeepsTheRowsAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    const std::string row = MakeFile("x.wav");
    // What counts as a list is either a row or the header's exact first line, with LF, CR LF or
    // nothing after it. Other comments don't count, nor does that first line with more text on it.
    // The audio case gives its length, 20, because the text holds NULs that would otherwise cut it
    // short.
    struct Case {
        const char* what;
        std::string content;
        bool list;
        std::vector<std::string> rows; // what a list shows once opened
    } cases[] = {
        {"an empty file", "", false, {}},
        {"text without a row", "just some words\nand more\n", false, {}},
        {"comments alone", "# Generated by another program\n# notes\n", false, {}},
        {"audio", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20), false, {}},
        {"the header's first line running on", kHeader.substr(0, 45) + " and more\n", false, {}},
        // Lists still open, and replace the rows.
        {"a list written by hand, without a header",
         "0;/hand/one\n0;/hand/two\n",
         true,
         {"/hand/one", "/hand/two"}},
        {"the header alone with CR LF line ends",
         "# Generated by Tarvik OggVorbis Frontend 1.2a\r\nTarvik OggVorbis Frontend 1.2a\r\n",
         true,
         {}},
        {"the header's first line alone, without its line end", kHeader.substr(0, 45), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same state, one row and tab 1 in front, so that both a
        // replaced list and an untouched one can be told from what was there before.
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "New"));
        SendRefs({row});
        SelectTab(1);
        const std::string file = MakeFile("document", c.content);
        auto opening = OpenAside(file);
        if (c.list) {
            // If the list is wrongly refused, Open sits waiting on an alert and get() would never
            // return. The timeout reports the failure and answers the alert, so that the remaining
            // cases still run.
            if (opening.wait_for(10s) != std::future_status::ready) {
                ADD_FAILURE() << "a list was refused";
                harness::AnswerAlert(nullptr, "OK");
            }
            opening.get();
            EXPECT_EQ(Rows(), c.rows);
            EXPECT_EQ(SelectedTab(), 0);
            continue;
        }
        // Looked at once it is shown, when it is whole.
        BAlert* alert = nullptr;
        EXPECT_TRUE(harness::WaitFor([&] {
            alert = dynamic_cast<BAlert*>(harness::FindWindowByName("NotAList"));
            return harness::IsShown(alert);
        })) << "no NotAList alert";
        // The alert is inspected under its own lock and before it is answered, because it goes
        // away afterwards and the pointer must not be used then. A null second button shows that
        // "OK" is the only choice.
        if (alert != nullptr && alert->Lock()) {
            EXPECT_EQ(alert->Type(), B_STOP_ALERT);
            BButton* ok = alert->ButtonAt(0);
            EXPECT_STREQ(ok != nullptr ? ok->Label() : "", "OK");
            EXPECT_EQ(alert->ButtonAt(1), nullptr);
            alert->Unlock();
        }
        std::string text;
        ASSERT_TRUE(harness::AnswerAlert("NotAList", "OK", &text));
        opening.get();
        EXPECT_EQ(text, "\u201c" + file + "\u201d is not a list of files.\n");
        EXPECT_EQ(Rows(), std::vector<std::string>{row});
        EXPECT_TRUE(harness::IsEnabled(harness::FindView(window, "EncodeButton")));
        EXPECT_EQ(SelectedTab(), 1);
    }
}

TEST_F(ListFileTest, ReadOnlyFolderShowsSaveOpenError)
{
    // The folder is made first, while nothing stands in the way. Permission bits don't hold root
    // back, so the change of user has to come before the save. Read and execute stay on so that
    // FilesIn can still list the folder at the end.
    fs::create_directories(folder / "locked");
    BecomeOrdinaryUser();
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_NO_FATAL_FAILURE(Launch());
    auto saving = SaveAside(Path("locked/list.tvk"));
    std::string text;
    ASSERT_TRUE(harness::AnswerAlert("SaveOpenError", "OK", &text));
    saving.get();
    EXPECT_NE(text.find("Can't create or open output file."), std::string::npos) << text;
    EXPECT_TRUE(FilesIn(folder / "locked").empty());
}

TEST_F(ListFileTest, ShortWriteShowsSaveWriteErrorAndKeepsTheOlderList)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    SendRefs({MakeFile("old.wav")});
    Save(Path("kept.tvk"));
    const std::string older = ReadFile(Path("kept.tvk"));
    ASSERT_EQ(older, kHeader + "0;" + Path("old.wav") + "\n");
    // Each of these rows takes at least 39 bytes even without its folder: 36 for the name, 2 for
    // "0;" and 1 for LF. Twenty of them come to 780, well past the 400-byte limit set below, so
    // the save can't fit.
    for (int i = 0; i < 20; i++)
        SendRefs({MakeFile("a rather long file name number " + std::to_string(i) + ".wav")});
    // Taken after all the song files exist, so that the only thing that could differ later is
    // something the failed save left.
    const std::vector<std::string> before = FilesIn(folder);

    // The disk "fills up" after a few hundred bytes.
    signal(SIGXFSZ, SIG_IGN);
    // Going over this limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with an error instead, much as on a full disk. The limit holds for
    // the whole process, so it reaches the saving thread too.
    rlimit limit{400, RLIM_INFINITY};
    rlimit previous;
    getrlimit(RLIMIT_FSIZE, &previous);
    // The hard limit stays as it was, because an ordinary process that lowers it can't raise it
    // again, and restoring the limits below would fail.
    limit.rlim_max = previous.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto saving = SaveAside(Path("kept.tvk"));
    std::string text;
    // Kept in a variable and asserted only after the limit is restored. An ASSERT here would leave
    // the test early, with the limit still on for the tests that follow.
    bool answered = harness::AnswerAlert("SaveWriteError", "OK", &text);
    saving.get();
    setrlimit(RLIMIT_FSIZE, &previous);
    ASSERT_TRUE(answered);
    EXPECT_NE(text.find("Can't write to output file. Disk full?"), std::string::npos) << text;
    EXPECT_EQ(ReadFile(Path("kept.tvk")), older);
    EXPECT_EQ(FilesIn(folder), before) << "a temporary file was left behind";
}

TEST_F(ListFileTest, SavingOverAnExistingListReplacesIt)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    MakeFile("over.tvk", "something else entirely\n");
    SendRefs({MakeFile("new.wav")});
    // Runs on the test's own thread, so the save has to overwrite without asking: nobody would be
    // there to answer an alert.
    Save(Path("over.tvk"));
    EXPECT_EQ(ReadFile(Path("over.tvk")), kHeader + "0;" + Path("new.wav") + "\n");
}

TEST_F(ListFileTest, SaveAndOpenThroughTheMenuAndPanels)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::vector<std::string> rows = {MakeFile("song one.wav"), MakeFile("song;two.wav")};
    SendRefs(rows);

    ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "Save..."));
    BWindow* savePanel = harness::WaitForWindow("Save list");
    ASSERT_NE(savePanel, nullptr);
    ASSERT_TRUE(harness::WaitFor([&] { return harness::IsShown(savePanel); }));
    harness::TypeIntoField(savePanel, "PanelPath", folder.c_str(), true);
    harness::TypeIntoField(savePanel, "SaveName", "typed.tvk");
    harness::Click(harness::FindView(savePanel, "DefaultButton"));
    // The panel's save is carried out by the application's threads, so the test polls for the
    // file, and then for more than the 77 bytes of the header, before comparing.
    ASSERT_TRUE(harness::WaitFor([&] { return fs::exists(Path("typed.tvk")); }));
    ASSERT_TRUE(harness::WaitFor([&] { return ReadFile(Path("typed.tvk")).size() > 77; }));
    EXPECT_EQ(ReadFile(Path("typed.tvk")), kHeader + "0;" + rows[0] + "\n" + "0;" + rows[1] + "\n");
    EXPECT_TRUE(harness::WaitFor([&] { return !harness::IsShown(savePanel); }));

    ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "New"));
    ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "Open..."));
    BWindow* openPanel = harness::WaitForWindow("Open list");
    ASSERT_NE(openPanel, nullptr);
    ASSERT_TRUE(harness::WaitFor([&] { return harness::IsShown(openPanel); }));
    harness::TypeIntoField(openPanel, "PanelPath", folder.c_str(), true);
    ASSERT_TRUE(harness::ClickListRow(openPanel, "PanelList", "typed.tvk"));
    harness::Click(harness::FindView(openPanel, "DefaultButton"));
    ASSERT_TRUE(harness::WaitFor([&] { return Rows() == rows; }));
}

// Launch documents that are no list file: each is refused at once with "OpenOpenError",
// without blocking (a FIFO with no writer) or spinning (/dev/zero), and the main window
// follows with an empty list.
struct BadDocument {
    const char* name;
    // A function rather than a path, because the table is built before any test has its folder;
    // the test body calls it with the folder of its own run.
    std::function<std::string(const fs::path& folder)> make; // returns the path to launch with
};

// Lets GoogleTest print a parameter by name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const BadDocument& document)
{
    return out << document.name;
}

// A list file that exists, at the end of a path of exactly `length` characters made of
// folders of at most 200.
std::string ListAtTheEndOfAPathOf(const fs::path& folder, size_t length)
{
    const std::string leaf = "/list.tvk";
    std::string path = folder.string();
    // For a folder path of 20 characters and a length of 1100, 1071 remain: five folders of 200
    // take 201 each with their slash, leaving 66 for a slash and 65 letters. With 202 remaining, a
    // name of 200 would leave 1, so it becomes 199 and leaves 2. The length must exceed folder and
    // leaf together, as the unsigned subtraction would wrap around.
    for (size_t remaining = length - path.size() - leaf.size(); remaining > 0;) {
        size_t name = std::min<size_t>(200, remaining - 1);
        if (remaining - name - 1 == 1) // a lone character left could not be a "/" and a name
            name--;
        path += "/" + std::string(name, 'd');
        remaining -= name + 1;
    }
    fs::create_directories(path);
    path += leaf;
    // The stream is a temporary, closed at the end of the statement, so the list is complete on
    // disk before the path is returned.
    std::ofstream(path) << kHeader << "0;/a/row\n";
    return path;
}

const BadDocument kBadDocuments[] = {
    {"Folder",
     [](const fs::path& folder) {
         fs::create_directories(folder / "folder.tvk");
         return (folder / "folder.tvk").string();
     }},
    {"Fifo",
     [](const fs::path& folder) {
         const std::string path = (folder / "pipe.tvk").string();
         // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a
         // function that returns a string.
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return path;
     }},
    {"DevZero", [](const fs::path&) { return std::string("/dev/zero"); }},
    {"LoopOfLinks",
     [](const fs::path& folder) {
         // Each link names the other, so following them never reaches a file. The targets are
         // relative to the links' folder, and the first may be made before its target exists.
         fs::create_symlink("loop-b.tvk", folder / "loop-a.tvk");
         fs::create_symlink("loop-a.tvk", folder / "loop-b.tvk");
         return (folder / "loop-a.tvk").string();
     }},
    {"Path1100Long",
     [](const fs::path& folder) {
         const std::string path = ListAtTheEndOfAPathOf(folder, 1100);
         EXPECT_EQ(path.size(), 1100u);
         EXPECT_TRUE(fs::is_regular_file(path));
         return path;
     }},
};

class BadDocumentTest : public SystemTest, public ::testing::WithParamInterface<BadDocument>
{
};

TEST_P(BadDocumentTest, OpenOpenErrorAtOnceThenTheMainWindow)
{
    const std::string document = GetParam().make(folder);
    BApplication::SetLaunchArguments({document});
    app = std::make_unique<TFApp>();
    // The alert holds the main window back until it is answered, so it is answered
    // beside the launch; a late alert is answered all the same, so that the test ends.
    auto answer = std::async(std::launch::async, [] {
        std::string text;
        // The first try allows one second and decides the result. The second has the default wait
        // and only keeps the launch from hanging on an alert that came late.
        const bool atOnce = harness::AnswerAlert("OpenOpenError", "OK", &text, 1s);
        if (!atOnce)
            harness::AnswerAlert("OpenOpenError", "OK", &text);
        return std::make_pair(atOnce, text);
    });
    ASSERT_NO_FATAL_FAILURE(Launch({}, false));
    const auto [atOnce, text] = answer.get();
    EXPECT_TRUE(atOnce) << "no OpenOpenError within a second";
    EXPECT_NE(text.find("Can't open input file. Please make sure you have access to the file."),
              std::string::npos)
        << text;
    // The refused document still counts among the launch's documents; it just adds no row.
    EXPECT_EQ(TFAppTestAccess::LaunchRefsOf(*app).size(), 1u);
    EXPECT_TRUE(Rows().empty());
}

INSTANTIATE_TEST_SUITE_P(Documents, BadDocumentTest, ::testing::ValuesIn(kBadDocuments),
                         [](const ::testing::TestParamInfo<BadDocument>& info) {
                             // The name becomes part of the test's name, so names in the table
                             // must be unique and hold no spaces or punctuation.
                             return std::string(info.param.name);
                         });

} // namespace
