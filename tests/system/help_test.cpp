// The "Help" menu: the readme beside the executable (or where a package puts it), opened
// as text from any current folder, and the about box with its page. Launches go to stand-in
// programs of the test's own MIME database, and the roster's launch notices tell whether anything
// else was started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/BuildStamp.h"
#include "app/HelpFiles.h"
#include "app/MainWindow.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Looper.h"
#include "kits/app/Message.h"
#include "kits/app/Messenger.h"
#include "kits/app/Roster.h"
#include "kits/interface/Alert.h"
#include "kits/interface/Button.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RecordingLooper.h"
#include "tests/harness/ScopedEnv.h"
#include "tests/system/SystemFixture.h"

namespace
{

namespace fs = std::filesystem;

using harness::ScopedEnv;

// What the recorder wrote: its argv, argv[0] first, each ended by a NUL.
std::vector<std::string> ReadRecord(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string text = contents.str();
    std::vector<std::string> arguments;
    size_t start = 0;
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(text.substr(start, end - start));
    return arguments;
}

const std::string kRecorder = TVK_ARGV_RECORDER;

class HelpTest : public SystemTest
{
protected:
    void SetUp() override
    {
        SystemTest::SetUp();
        // The program's folder has a blank and a non-ASCII letter in its name, as a
        // user's folder may; the current folder is another one, with a readme of its own
        // that must never be the one opened.
        programFolder = fs::canonical(folder) / "Programs ü";
        executable = MakeFile("Programs ü/tarvik", "stand-in executable");
        BApplication::SetExecutablePath(executable);
        MakeFile("elsewhere/readme", "the current folder's readme");
        previousFolder = fs::current_path();
        fs::current_path(Path("elsewhere"));

        fs::create_directories(Path("home"));
        env.push_back(std::make_unique<ScopedEnv>("HOME", Path("home")));
        env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", Path("xdg-system-data")));
        env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", Path("xdg-system-config")));
        env.push_back(std::make_unique<ScopedEnv>("TVK_ARGV_RECORD", Record()));
        // Should anything fall back to xdg-open, this one records it instead of
        // reaching the desktop.
        fs::create_directories(Path("bin"));
        fs::create_symlink(kRecorder, Path("bin/xdg-open"));
        const char* path = getenv("PATH");
        env.push_back(std::make_unique<ScopedEnv>(
            "PATH", Path("bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin")));

        // The stand-in programs the desktop prefers for text and for web pages.
        MakeFile("xdg-data/applications/tvk-text.desktop",
                 "[Desktop Entry]\nType=Application\nName=Text stand-in\nExec=\"" + kRecorder +
                     "\" --text %f\n");
        MakeFile("xdg-data/applications/tvk-web.desktop",
                 "[Desktop Entry]\nType=Application\nName=Web stand-in\nExec=\"" + kRecorder +
                     "\" --web %u\n");
        MakeFile("xdg-config/mimeapps.list", "[Default Applications]\n"
                                             "text/plain=tvk-text.desktop;\n"
                                             "text/html=tvk-web.desktop;\n");

        // Counts the programs the roster starts.
        watcher = harness::RecordingLooper::Start("launch watcher", {B_SOME_APP_LAUNCHED});
        ASSERT_EQ(be_roster->StartWatching(BMessenger(watcher.get()), B_REQUEST_LAUNCHED), B_OK);
    }

    void TearDown() override
    {
        fs::current_path(previousFolder);
        if (watcher) {
            be_roster->StopWatching(BMessenger(watcher.get()));
            watcher.reset();
        }
        SystemTest::TearDown();
        env.clear();
    }

    std::string Record() const { return Path("record"); }

    size_t Launches() const { return watcher->recorder.Count(B_SOME_APP_LAUNCHED); }

    // Waits for the stand-in's record of the one launch expected since `before`.
    std::vector<std::string> WaitForLaunch(size_t before)
    {
        EXPECT_TRUE(harness::WaitFor([&] { return fs::exists(Record()); }))
            << "nothing was launched";
        EXPECT_TRUE(harness::WaitFor([&] { return Launches() == before + 1; }))
            << Launches() - before << " launches";
        return ReadRecord(Record());
    }

    // Once the application and the main window have handled what they were given,
    // any launch they made would have been announced to the watcher.
    void ExpectNoLaunch(size_t before)
    {
        ASSERT_TRUE(app->WaitForIdle());
        ASSERT_TRUE(harness::Settle(window));
        ASSERT_TRUE(watcher->WaitForIdle());
        EXPECT_EQ(Launches(), before);
        EXPECT_FALSE(fs::exists(Record()));
    }

    // Checks the alert's type and buttons, then presses `button`; its text is returned.
    std::string Answer(const char* name, alert_type type, const std::vector<std::string>& buttons,
                       const char* button)
    {
        auto* alert = dynamic_cast<BAlert*>(harness::WaitForWindowByName(name));
        if (alert == nullptr) {
            ADD_FAILURE() << "no alert " << name;
            return std::string();
        }
        if (alert->Lock()) {
            EXPECT_EQ(alert->Type(), type);
            for (size_t i = 0; i <= buttons.size(); i++) {
                BButton* shown = alert->ButtonAt(int32(i));
                if (i == buttons.size())
                    EXPECT_EQ(shown, nullptr) << "a button too many";
                else if (shown == nullptr)
                    ADD_FAILURE() << "no button " << buttons[i];
                else
                    EXPECT_EQ(shown->Label(), buttons[i]);
            }
            alert->Unlock();
        }
        std::string text;
        EXPECT_TRUE(harness::AnswerAlert(name, button, &text)) << name << " " << button;
        return text;
    }

    fs::path programFolder;
    fs::path previousFolder;
    harness::RecordingLooper::Running watcher;
    std::vector<std::unique_ptr<ScopedEnv>> env;
};

TEST_F(HelpTest, ReadmeBesideTheExecutableIsOpenedAsTextFromAnotherFolder)
{
    const fs::path readme = programFolder / "readme";
    const std::string marker = Path("the readme ran");
    struct Case {
        const char* what;
        std::function<void()> make;
        fs::path opened; // empty: "Readme file not found!"
    };
    const std::vector<Case> cases = {
        {"a plain readme", [&] { MakeFile("Programs ü/readme", "the guide"); }, readme},
        {"an executable readme is opened, not run",
         [&] {
             MakeFile("Programs ü/readme", "#!/bin/sh\necho ran > '" + marker + "'\n");
             fs::permissions(readme, fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
         },
         readme},
        {"a link to a guide elsewhere",
         [&] {
             MakeFile("docs/guide.txt", "the guide");
             fs::create_symlink("../docs/guide.txt", readme);
         },
         fs::canonical(folder) / "docs/guide.txt"},
        {"no readme, only one in the current folder", [] {}, {}},
        {"a link whose target is missing", [&] { fs::create_symlink("missing", readme); }, {}},
        {"a folder named readme", [&] { fs::create_directory(readme); }, {}},
    };

    Launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const size_t before = Launches();
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "Help", "Readme"));
        if (c.opened.empty()) {
            EXPECT_EQ(Answer("ReadmeDialog", B_STOP_ALERT, {"OK"}, "OK"),
                      "Readme file not found!\n");
            ExpectNoLaunch(before);
        } else {
            EXPECT_EQ(WaitForLaunch(before),
                      (std::vector<std::string>{kRecorder, "--text", c.opened.string()}));
            EXPECT_FALSE(fs::exists(marker)) << "the readme was run";
        }
        fs::remove_all(readme);
        fs::remove(Record());
    }
}

TEST_F(HelpTest, AboutBoxShowsItsLinesAndOnlyGoToSiteOpensThePage)
{
    // The page beside the executable, its folder's blank and letter percent-encoded.
    const std::string site =
        "file://" + fs::canonical(folder).string() + "/Programs%20%C3%BC/about.html";
    const std::string lines = "Tarvik OggVorbis Frontend 1.2a (English)\n"
                              "Copyright (c) 2026 The Tarvik OggVorbis Frontend developers\n"
                              "\n"
                              "See readme for instructions and license details.\n"
                              "\n"
                              "E-Mail: : none\n"
                              "Web: : " +
                              site +
                              "\n"
                              "\n"
                              "Compiled ";
    // The build's own stamp, whose form the stamp table below checks; the alert's text
    // ends the collected text with a line break of its own.
    const std::string stamp = BuildStamp() + "\n";
    struct Case {
        const char* button;
        bool opensPage;
    };
    Launch();
    for (const Case& c : {Case{"Close", false}, Case{"Go to site", true}}) {
        SCOPED_TRACE(c.button);
        const size_t before = Launches();
        // The about box blocks the application's loop: only its own alert is answered
        // until it is closed.
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "Help", "About..."));
        const std::string text =
            Answer("AboutDialog", B_INFO_ALERT, {"Go to site", "Close"}, c.button);
        ASSERT_EQ(text.substr(0, lines.size()), lines);
        EXPECT_EQ(text.substr(lines.size()), stamp);
        if (c.opensPage)
            EXPECT_EQ(WaitForLaunch(before), (std::vector<std::string>{kRecorder, "--web", site}));
        else
            ExpectNoLaunch(before);
    }
}

// A package puts the program in bin/ and its help files in share/tarvik/ beside that
// folder; the files beside the program come first.
TEST_F(HelpTest, HelpFilesAreFoundBesideTheProgramElseInTheShareFolderBesideItsFolder)
{
    const fs::path shared = fs::canonical(folder) / "share/tarvik";
    const std::string besidePage = FileUrl((programFolder / "about.html").string());
    const std::string sharedPage = FileUrl((shared / "about.html").string());
    struct Case {
        const char* what;
        bool beside;
        bool inShare;
        fs::path readme; // empty: "Readme file not found!"
        std::string page;
    };
    const Case cases[] = {
        {"beside the program", true, false, programFolder / "readme", besidePage},
        {"in the share folder", false, true, shared / "readme", sharedPage},
        {"in both: the ones beside", true, true, programFolder / "readme", besidePage},
        {"in neither: the page's place beside the program", false, false, {}, besidePage},
    };
    Launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& place : {programFolder, shared}) {
            fs::remove(place / "readme");
            fs::remove(place / "about.html");
        }
        if (c.beside) {
            MakeFile("Programs ü/readme", "the guide");
            MakeFile("Programs ü/about.html", "<html></html>");
        }
        if (c.inShare) {
            MakeFile("share/tarvik/readme", "the guide");
            MakeFile("share/tarvik/about.html", "<html></html>");
        }
        size_t before = Launches();
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "Help", "Readme"));
        if (c.readme.empty()) {
            EXPECT_EQ(Answer("ReadmeDialog", B_STOP_ALERT, {"OK"}, "OK"),
                      "Readme file not found!\n");
            ExpectNoLaunch(before);
        } else {
            EXPECT_EQ(WaitForLaunch(before),
                      (std::vector<std::string>{kRecorder, "--text", c.readme.string()}));
        }
        fs::remove(Record());

        before = Launches();
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "Help", "About..."));
        const std::string text =
            Answer("AboutDialog", B_INFO_ALERT, {"Go to site", "Close"}, "Go to site");
        EXPECT_NE(text.find("\nWeb: : " + c.page + "\n"), std::string::npos) << text;
        EXPECT_EQ(WaitForLaunch(before), (std::vector<std::string>{kRecorder, "--web", c.page}));
        fs::remove(Record());
    }
}

// A program for a terminal (Terminal=true) runs in the desktop's terminal; without one the
// next program for the type is taken, and with nothing the user is told. The stand-in
// terminal records what it was asked to run.
struct TerminalCase {
    const char* what;
    std::optional<std::string> terminal; // $TERMINAL
    std::vector<std::string> onPath;     // the recorder under these names, alone on PATH
    std::string preferred;               // the desktop ids for the type, in order
    std::vector<std::string> launched;   // empty: nothing can show it
};

TEST_F(HelpTest, AReadmeForATerminalProgramRunsInATerminalOrGoesToTheNextProgram)
{
    MakeFile("Programs ü/readme", "the guide");
    const std::string readme = (programFolder / "readme").string();
    MakeFile("xdg-data/applications/tvk-vim.desktop",
             "[Desktop Entry]\nType=Application\nName=Terminal editor stand-in\nTerminal=true\n"
             "Exec=\"" +
                 kRecorder + "\" --vim %F\n");
    const std::string bin = Path("bin");
    const std::vector<TerminalCase> cases = {
        {"$TERMINAL first",
         "tvk-terminal",
         {"tvk-terminal", "x-terminal-emulator"},
         "tvk-vim.desktop;tvk-text.desktop;",
         {bin + "/tvk-terminal", "-e", kRecorder, "--vim", readme}},
        {"the desktop's terminal",
         std::nullopt,
         {"x-terminal-emulator"},
         "tvk-vim.desktop;tvk-text.desktop;",
         {bin + "/x-terminal-emulator", "-e", kRecorder, "--vim", readme}},
        {"no terminal: the next program",
         std::nullopt,
         {},
         "tvk-vim.desktop;tvk-text.desktop;",
         {kRecorder, "--text", readme}},
        {"no terminal and nothing else", std::nullopt, {}, "tvk-vim.desktop;", {}},
    };
    Launch();
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // xdg-open stays in the folder: it would only pick the same program.
        ScopedEnv path("PATH", bin);
        ScopedEnv terminal("TERMINAL", c.terminal);
        for (const std::string& name : c.onPath)
            fs::create_symlink(kRecorder, bin + "/" + name);
        MakeFile("xdg-config/mimeapps.list",
                 "[Default Applications]\ntext/plain=" + c.preferred + "\n");
        const size_t before = Launches();
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "Help", "Readme"));
        if (c.launched.empty()) {
            EXPECT_EQ(Answer("ReadmeFailed", B_STOP_ALERT, {"OK"}, "OK"),
                      "Nothing on this computer can show \u201C" + readme + "\u201D.\n");
            ExpectNoLaunch(before);
        } else {
            EXPECT_EQ(WaitForLaunch(before), c.launched);
        }
        for (const std::string& name : c.onPath)
            fs::remove(bin + "/" + name);
        fs::remove(Record());
    }
}

TEST_F(HelpTest, GoToSiteUsesATerminalOrSaysNothingCanShowThePage)
{
    const std::string site =
        "file://" + fs::canonical(folder).string() + "/Programs%20%C3%BC/about.html";
    MakeFile("xdg-data/applications/tvk-w3m.desktop",
             "[Desktop Entry]\nType=Application\nName=Terminal browser stand-in\nTerminal=true\n"
             "Exec=\"" +
                 kRecorder + "\" --w3m %u\n");
    const std::string bin = Path("bin");
    const std::vector<TerminalCase> cases = {
        {"$TERMINAL",
         "tvk-terminal",
         {"tvk-terminal"},
         "tvk-w3m.desktop;",
         {bin + "/tvk-terminal", "-e", kRecorder, "--w3m", site}},
        {"no terminal and nothing else", std::nullopt, {}, "tvk-w3m.desktop;", {}},
    };
    Launch();
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv path("PATH", bin);
        ScopedEnv terminal("TERMINAL", c.terminal);
        for (const std::string& name : c.onPath)
            fs::create_symlink(kRecorder, bin + "/" + name);
        MakeFile("xdg-config/mimeapps.list",
                 "[Default Applications]\ntext/html=" + c.preferred + "\n");
        const size_t before = Launches();
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "Help", "About..."));
        Answer("AboutDialog", B_INFO_ALERT, {"Go to site", "Close"}, "Go to site");
        if (c.launched.empty()) {
            EXPECT_EQ(Answer("SiteFailed", B_STOP_ALERT, {"OK"}, "OK"),
                      "Nothing on this computer can show \u201C" + site + "\u201D.\n");
            ExpectNoLaunch(before);
        } else {
            EXPECT_EQ(WaitForLaunch(before), c.launched);
        }
        for (const std::string& name : c.onPath)
            fs::remove(bin + "/" + name);
        fs::remove(Record());
    }
}

TEST(BuildStampTest, TheDayIsNeverPadded)
{
    struct Case {
        const char* date;
        const char* time;
        const char* stamp;
    };
    for (const Case& c : {Case{"Dec  3 2026", "10:42:34", "Dec 3 2026 10:42:34"},
                          Case{"Jan 22 2002", "18:42:34", "Jan 22 2002 18:42:34"},
                          Case{"Feb 29 2028", "00:00:07", "Feb 29 2028 00:00:07"}})
        EXPECT_EQ(FormatBuildStamp(c.date, c.time), c.stamp) << c.date;
}

TEST(HelpFilesTest, FileUrlsEncodeEveryByteThatIsNotPlain)
{
    struct Case {
        const char* path;
        const char* url;
    };
    for (const Case& c : {
             Case{"/", "file:///"},
             Case{"/opt/Tarvik-1.2a_x~y/about.html", "file:///opt/Tarvik-1.2a_x~y/about.html"},
             Case{"/home/a b/ü/#?%&+;=:@.html",
                  "file:///home/a%20b/%C3%BC/%23%3F%25%26%2B%3B%3D%3A%40.html"},
         })
        EXPECT_EQ(FileUrl(c.path), c.url) << c.path;
}

// The build ships the readme, with the license as the repository states it, and the
// page beside the program.
TEST(HelpFilesTest, TheBuildPutsTheReadmeAndThePageBesideTheProgram)
{
    const fs::path programFolder = fs::path(TVK_APP_BINARY).parent_path();
    auto read = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        return contents.str();
    };
    const std::string license = read(fs::path(TVK_TEST_DATA) / "../../LICENSE");
    ASSERT_NE(license.find("Permission is hereby granted"), std::string::npos);
    EXPECT_NE(read(programFolder / "readme").find(license), std::string::npos);
    EXPECT_NE(read(programFolder / "about.html").find("<title>Tarvik OggVorbis Frontend 1.2a"),
              std::string::npos);
}

} // namespace
