// The encode run through the real windows, with the tests' own encoder: it records each
// launch (its arguments and open descriptors) and, when held, ends only when the test
// releases it, so every step of the run can be watched.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/TabView.h"
#include "encoding/OggVorbisView.h"
#include "encoding/ProgressWindow.h"
#include "filelist/FilesList.h"
#include "kits/app/Message.h"
#include "kits/app/Messenger.h"
#include "kits/app/Roster.h"
#include "kits/interface/Button.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/StatusBar.h"
#include "kits/interface/StringView.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/TextView.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Node.h"
#include "kits/storage/NodeInfo.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RecordingLooper.h"
#include "tests/system/EncodeFixture.h"
#include "tests/system/SystemFixture.h"

namespace
{

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;
using harness::FindView;
using harness::IsEnabled;
using harness::TextOf;

using encode_test::AppHold;
using encode_test::EncodeTest;

TEST_F(EncodeTest, AFreshProgressWindowIsHiddenWithItsViewsAndCannotBeClosed)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({"/m/a.wav"}, true));
    // The views are read from the test's thread, so the window stays locked until the last
    // measurement. It must be unlocked before the run starts, as the run needs this window to show
    // its progress.
    ASSERT_TRUE(progress->Lock());
    EXPECT_TRUE(progress->IsHidden());
    EXPECT_TRUE(progress->IsRunning());
    EXPECT_STREQ(progress->Title(), "Encoding progress");
    EXPECT_EQ(progress->Look(), B_FLOATING_WINDOW_LOOK);
    EXPECT_EQ(progress->Feel(), B_MODAL_APP_WINDOW_FEEL);
    EXPECT_EQ(progress->Flags(), 0x84062u);
    EXPECT_EQ(progress->fileNameView->Text(), std::string("#"));
    EXPECT_EQ(progress->fileNumberView->Text(), std::string("#"));
    BView* heading = progress->FindView("NowEncoding");
    ASSERT_NE(heading, nullptr);
    EXPECT_STREQ(static_cast<BStringView*>(heading)->Text(), "Please wait while encoding:");
    const BRect head = heading->Frame();
    const BRect name = progress->fileNameView->Frame();
    const BRect number = progress->fileNumberView->Frame();
    const BRect bar = progress->fileProgressBar->Frame();
    const BRect skip = progress->skipButton->Frame();
    const BRect stop = progress->stopButton->Frame();
    EXPECT_EQ(head.LeftTop(), BPoint(5, 5));
    // Both text lines span 330 pixels, from 5 to 335, and start 6 below the one above; the
    // window's width of 340 leaves a margin of 5 on the right.
    EXPECT_EQ(name, BRect(5, head.bottom + 6, 335, head.bottom + 21));
    EXPECT_EQ(number, BRect(5, name.bottom + 6, 335, name.bottom + 21));
    // The bar stands between the position and the buttons, which move down by it.
    EXPECT_EQ(skip.LeftTop(), BPoint(5, bar.bottom + 6));
    EXPECT_EQ(stop.LeftTop(), BPoint(skip.right + 5, bar.bottom + 6));
    EXPECT_STREQ(progress->skipButton->Label(), "Skip file");
    EXPECT_STREQ(progress->stopButton->Label(), "Stop encoding");
    EXPECT_EQ(progress->Bounds().Width(), 340);
    // Height() is bottom minus top, so the bar covers bar.Height() + 1 rows of pixels, and 6 more
    // are the gap that comes with it.
    EXPECT_EQ(progress->Bounds().Height(),
              3 * head.Height() + 28 + skip.Height() + bar.Height() + 1 + 6);
    progress->Unlock();

    // Shown by a run, a close request from the desktop leaves it where it is.
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    harness::CloseBox(progress);
    harness::Settle(progress);
    EXPECT_TRUE(ProgressShown());
    EXPECT_TRUE(Encoding());
}

TEST_F(EncodeTest, ThreeFilesOneAfterAnotherWhileTheMainWindowTakesNoInput)
{
    const std::vector<std::string> rows = {Path("a.wav"), Path("b.wav"), Path("c.wav")};
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, true));
    // The frame and the token are taken before the run: the progress window is placed relative to
    // the frame, and the token can be checked later without touching the window.
    const BRect mainFrame = window->Frame();
    const int32 mainToken = window->LooperToken();
    ClickEncode();
    // The encoders are held, so each pass sees the run standing at file i and moves it on with the
    // release at its end. The loop would wait in vain for the next launch without that release.
    for (size_t i = 0; i < rows.size(); i++) {
        ASSERT_TRUE(WaitForLaunches(i + 1));
        // The wait ends as soon as there are enough launches; the exact count catches one too
        // many.
        EXPECT_EQ(Launches().size(), i + 1) << "a launch before the last encoder ended";
        EXPECT_EQ(LastArguments(), Arguments{rows[i]});
        EXPECT_EQ(Label(progress->fileNumberView), "File " + std::to_string(i + 1) + " of 3");
        EXPECT_EQ(Label(progress->fileNameView), rows[i]);
        EXPECT_TRUE(ProgressShown());
        EXPECT_EQ(progress->Frame().LeftTop(), mainFrame.LeftTop() + BPoint(50, 50));
        EXPECT_TRUE(IsEnabled(progress->skipButton));
        EXPECT_TRUE(IsEnabled(progress->stopButton));
        // Trying the input once is enough, while the first encoder is held. The click finds its
        // row on the screen but must not select it, Delete must remove nothing, and "Exit" must
        // not quit.
        if (i == 0) {
            // The list cannot be edited meanwhile, by mouse or by key.
            EXPECT_TRUE(harness::ClickListRow(window, "FilesList", rows[1].c_str()));
            harness::PressKey(window, B_DELETE);
            harness::Click(FindView(window, "CloseButton"));
            EXPECT_EQ(Rows(), rows);
            window->Lock();
            EXPECT_EQ(list->CurrentSelection(), -1);
            window->Unlock();
            EXPECT_TRUE(BLooper::IsTokenValid(mainToken)) << "Exit was taken";
        }
        Release(Launches().back());
    }
    // The records of the launches are compared once the run has ended, when every encoder's time
    // of running is known.
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Launches().size(), 3u);
    EXPECT_FALSE(Overlapped());
    EXPECT_EQ(Rows(), rows) << "the run takes nothing off the list";
}

TEST_F(EncodeTest, TheChosenOptionsReachTheEncoderAsTheirArguments)
{
    const std::string file = Path("song.wav");
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({file}, false));
    // The "before" column holds what must precede the file. "Default" adds no "-b"; a bit rate
    // comes first, then the extra parameters, split at single blanks, so "-q  5" and "-q 5 " each
    // bring an empty argument with them.
    struct Case {
        const char* bitrate;
        const char* extra;
        Arguments before;
    } cases[] = {
        {"Default", "", {}},
        {"112 kbps", "", {"-b", "112"}},
        {"350 kbps", "", {"-b", "350"}},
        {"192 kbps", "-q 5", {"-b", "192", "-q", "5"}},
        {"Default", "-q  5", {"-q", "", "5"}},
        {"Default", "-q 5 ", {"-q", "5", ""}},
        {"128 kbps", "--comment \"A=two words\"", {"-b", "128", "--comment", "A=two words"}},
    };
    ASSERT_TRUE(harness::SelectTab(window, "TabView", 1));
    for (const Case& c : cases) {
        ASSERT_TRUE(harness::ChooseFromMenuField(window, "BitrateField", c.bitrate)) << c.bitrate;
        harness::TypeIntoField(window, "ExtraParam", c.extra);
        // All cases share one program, so the launches add up; each case waits for one more than
        // there were.
        const size_t before = Launches().size();
        ClickEncode();
        ASSERT_TRUE(WaitForLaunches(before + 1));
        ASSERT_TRUE(WaitForRunEnd());
        // Nothing may follow the file, so the whole list is the expected options with the path at
        // the end.
        Arguments expected = c.before;
        expected.push_back(file);
        EXPECT_EQ(LastArguments(), expected) << c.bitrate << " [" << c.extra << "]";
    }
}

TEST_F(EncodeTest, EveryPathReachesTheEncoderAsOneArgumentByteForByte)
{
    // Names with the characters that splitting reacts to, blanks and quotes, and with a tab, a
    // line break and UTF-8 letters. None of them may split, end or change the argument.
    const std::vector<std::string> names = {"with blank.wav", "with\"quote.wav",
                                            "a\" -o \"b.wav", "tab\there.wav",
                                            "new\nline.wav",  "\xc3\xa9t\xc3\xa9.wav"};
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({"-o../../.bashrc"}, true));
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(MakeFile(name));
    SendRefs(paths);
    // The row given at the start plus one for each file sent.
    ASSERT_EQ(Rows().size(), names.size() + 1);

    ClickEncode();
    // A row beginning with "-" is the same file, never an option; it is shown as it is.
    ASSERT_TRUE(WaitForLaunches(1));
    EXPECT_EQ(LastArguments(), Arguments{"./-o../../.bashrc"});
    EXPECT_EQ(Label(progress->fileNameView), "-o../../.bashrc");
    Release(Launches().back());
    for (size_t i = 0; i < paths.size(); i++) {
        // The row with the leading "-" was launch 1, so paths[i] is launch i + 2.
        ASSERT_TRUE(WaitForLaunches(i + 2));
        EXPECT_EQ(LastArguments(), Arguments{paths[i]}) << names[i];
        // The window puts quotes around a path with a blank, for display only; the argument above
        // has none. A tab does not count as a blank here.
        const bool blank = paths[i].find(' ') != std::string::npos;
        EXPECT_EQ(Label(progress->fileNameView), blank ? "\"" + paths[i] + "\"" : paths[i]);
        Release(Launches().back());
    }
    EXPECT_TRUE(WaitForRunEnd());
}

TEST_F(EncodeTest, SkipKillsTheEncoderAndTheButtonsWaitForTheNextLaunch)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Path("a.wav"), Path("b.wav")}, true));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    const pid_t first = Launches().front();
    {
        // Holding the application keeps the notice of the encoder's end from being handled. This
        // stretches the moment between the kill and the next launch, which would otherwise be too
        // short to look at the disabled buttons.
        AppHold hold(app.get());
        ASSERT_TRUE(hold.held);
        window->Lock();
        // The point is worked out under the main window's lock, which is released before the click
        // so that the window can take part in handling it.
        BPoint where = harness::CenterInWindow(progress->skipButton);
        window->Unlock();
        ASSERT_EQ(InputInjector::Click(progress, where), B_OK);
        InputInjector::WaitUntilProcessed();
        // The progress window takes the click and the main window acts on it, so they are waited
        // for in that order before anything is checked.
        ASSERT_TRUE(progress->WaitForIdle());
        ASSERT_TRUE(window->WaitForIdle());
        // Killed and reaped; its notice waits behind the hold.
        EXPECT_TRUE(harness::WaitFor([&] { return IsGone(first); }));
        EXPECT_FALSE(IsEnabled(progress->skipButton));
        EXPECT_FALSE(IsEnabled(progress->stopButton));
        EXPECT_EQ(Launches().size(), 1u);
    }
    // The hold ended with the block above; the notice now gets through and the second file starts.
    ASSERT_TRUE(WaitForLaunches(2));
    EXPECT_EQ(LastArguments(), Arguments{Path("b.wav")});
    // The launch is on record before the buttons are enabled again, so the first of them is waited
    // for.
    EXPECT_TRUE(harness::WaitFor([&] { return IsEnabled(progress->skipButton); }));
    EXPECT_TRUE(IsEnabled(progress->stopButton));
    EXPECT_EQ(Label(progress->fileNumberView), "File 2 of 2");
    Release(Launches().back());
    EXPECT_TRUE(WaitForRunEnd());
}

TEST_F(EncodeTest, StopEndsTheRunAtOnceAndTheNextRunStartsFromTheTop)
{
    const std::vector<std::string> rows = {Path("a.wav"), Path("b.wav"), Path("c.wav")};
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, true));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    Release(Launches().back());
    ASSERT_TRUE(WaitForLaunches(2));
    const pid_t second = Launches().back();
    harness::Click(progress->stopButton);
    // Checked without waiting: the run has to be over when the click has been handled, even if the
    // killed encoder takes longer to go.
    EXPECT_FALSE(Encoding());
    EXPECT_FALSE(ProgressShown());
    EXPECT_TRUE(harness::WaitFor([&] { return IsGone(second); }));

    // A notice of the killed encoder arriving late changes nothing.
    entry_ref encoder;
    ASSERT_EQ(BEntry(TVK_TEST_ENCODER).GetRef(&encoder), B_OK);
    // Built like the roster's own notice, with the encoder's ref and the team of the killed
    // process. It names the right program, so it must be ignored because no run is waiting for
    // that team.
    BMessage late(B_SOME_APP_QUIT);
    late.AddRef("be:ref", &encoder);
    late.AddInt32("be:team", int32(second));
    ASSERT_EQ(app->PostMessage(&late), B_OK);
    // The application gets the notice first and may pass it on to the window. Waiting in the other
    // order could find the window idle before the message reached it.
    ASSERT_TRUE(app->WaitForIdle());
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(Launches().size(), 2u);
    EXPECT_FALSE(ProgressShown());

    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(3));
    // The stopped run had reached the second file; the new one begins with row 0 and counts from 1
    // again.
    EXPECT_EQ(LastArguments(), Arguments{rows[0]});
    EXPECT_EQ(Label(progress->fileNumberView), "File 1 of 3");
}

TEST_F(EncodeTest, AMissingEncoderIsReportedAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Path("a.wav")}, false));
    // The link itself exists but its target does not, so a check that looked at the link alone
    // would take it for an encoder.
    const std::string dangling = Path("dangling-oggenc");
    fs::create_symlink(Path("no-such-target"), dangling);
    for (const std::string& location : {Path("no-such-oggenc"), dangling, std::string()}) {
        UseEncoder(location);
        ClickEncodeForAlert();
        // The harness ends each text it collects with a line break.
        std::string text;
        ASSERT_TRUE(harness::AnswerAlert("EncodeFailed", "OK", &text)) << location;
        EXPECT_EQ(text, location +
                            " not found. Please go to the Program options panel and make sure "
                            "the \"Oggenc location:\" field points directly to Oggenc, or a "
                            "symlink to it (not the directory it is in).\n");
        harness::Settle(window);
        EXPECT_FALSE(Encoding());
        EXPECT_FALSE(ProgressShown());
        EXPECT_TRUE(Launches().empty());
        ASSERT_TRUE(progress->Lock());
        // Still the text of a fresh window: the run was refused before its first step, so no
        // position was set.
        EXPECT_STREQ(progress->fileNumberView->Text(), "#");
        progress->Unlock();
    }
}

TEST_F(EncodeTest, AnEncoderThatCannotBeLaunchedEndsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Path("a.wav"), Path("b.wav")}, false));
    // A folder exists and so passes the check for a missing encoder, but it cannot be run. The
    // error therefore comes from the launch and brings up a different alert.
    fs::create_directories(Path("a folder"));
    UseEncoder(Path("a folder"));
    ClickEncodeForAlert();
    std::string text;
    ASSERT_TRUE(harness::AnswerAlert("LaunchFailed", "OK", &text));
    EXPECT_EQ(text, "Something bad happened when tried to launch Oggenc. Make sure Oggenc is "
                    "where it should be, isn't running and try again.\n");
    // The run ends at the first failed launch; "b.wav" is not tried, as it would meet the same
    // encoder.
    EXPECT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(Launches().empty());

    // The run can be started again once the location is right.
    UseEncoder(TVK_TEST_ENCODER);
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    EXPECT_EQ(LastArguments(), Arguments{Path("a.wav")});
}

TEST_F(EncodeTest, EncodersThatFailOrAreKilledLetTheRunGoOnAndAreToldAtTheEnd)
{
    // Set before the program starts, so that every encoder inherits it. An encoder that is
    // released ends with status 1; the one killed by a signal does not get that far.
    setenv("TVK_ENCODER_STATUS", "1", 1);
    const std::vector<std::string> rows = {Path("a.wav"), Path("b.wav"), Path("c.wav")};
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, true));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    // SIGTERM is signal 15, the number the alert gives for "a.wav". The signal comes from outside
    // the program, so unlike a skip it counts as a failure.
    ASSERT_EQ(kill(Launches().back(), SIGTERM), 0);
    ASSERT_TRUE(WaitForLaunches(2));
    Release(Launches().back(), false); // ends with status 1
    ASSERT_TRUE(WaitForLaunches(3));
    EXPECT_EQ(LastArguments(), Arguments{rows[2]});
    Release(Launches().back(), false);
    std::string text;
    ASSERT_TRUE(harness::AnswerAlert("EncodeErrors", "OK", &text));
    EXPECT_EQ(text, "3 of 3 files could not be encoded:\na.wav: ended by signal 15\n"
                    "b.wav: exit status 1\nc.wav: exit status 1\n");
    EXPECT_TRUE(WaitForRunEnd());
}

TEST_F(EncodeTest, OtherProgramsQuittingAndNoticesWithoutAFileChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Path("a.wav"), Path("b.wav")}, true));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));

    // Tells when the roster has announced the other program's end, after the watchers
    // before it.
    auto seen = harness::RecordingLooper::Start("quit seen", {B_SOME_APP_QUIT});
    // Once this watcher has the notice, the application, which has been watching for longer, has
    // been sent it too. The watcher is then taken off the roster before it is destroyed.
    ASSERT_EQ(be_roster->StartWatching(BMessenger(seen.get()), B_REQUEST_QUIT), B_OK);
    entry_ref other;
    ASSERT_EQ(BEntry(TVK_ARGV_RECORDER).GetRef(&other), B_OK);
    ASSERT_EQ(be_roster->Launch(&other, 0, nullptr), B_OK);
    ASSERT_TRUE(seen->recorder.WaitForCount(B_SOME_APP_QUIT, 1));
    be_roster->StopWatching(BMessenger(seen.get()));
    seen.reset();

    // A notice without a ref or a team cannot be matched to any encoder, and must not be taken for
    // the end of the running one.
    BMessage anonymous(B_SOME_APP_QUIT);
    ASSERT_EQ(app->PostMessage(&anonymous), B_OK);
    ASSERT_TRUE(app->WaitForIdle());
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(Launches().size(), 1u);
    EXPECT_TRUE(Encoding());
    EXPECT_EQ(Label(progress->fileNumberView), "File 1 of 2");
}

TEST_F(EncodeTest, AnEmptyListShowsAndHidesTheProgressWindow)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({}, false));
    EXPECT_FALSE(IsEnabled(FindView(window, "EncodeButton")));
    // The button is disabled while the list is empty, so the command is posted straight to the
    // window.
    ASSERT_EQ(window->PostMessage(Command::kEncode), B_OK);
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_FALSE(Encoding());
    EXPECT_FALSE(ProgressShown());
    // The window is hidden again by now. That it has a server window, and stands at its place
    // beside the main window, are the traces left by having been shown.
    EXPECT_NE(progress->ServerWindow(), 0) << "it was never shown";
    EXPECT_EQ(progress->Frame().LeftTop(), window->Frame().LeftTop() + BPoint(50, 50));
    EXPECT_TRUE(Launches().empty());
}

TEST_F(EncodeTest, AListOpenedDuringTheRunWithFewerRowsEndsItAtTheNextStep)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Path("a.wav"), Path("b.wav"), Path("c.wav")}, true));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    Release(Launches().back());
    ASSERT_TRUE(WaitForLaunches(2));

    // A saved list with a single row. The file type has to be set as well, so that the program
    // opens it as a list and does not add it as a sound file.
    const std::string shorter = MakeFile("shorter.tvk", kHeader + "0;" + Path("x.wav") + "\n");
    BNode node(shorter.c_str());
    ASSERT_EQ(BNodeInfo(&node).SetType(kListMimeType), B_OK);
    SendRefs({shorter});
    // The opened list takes the place of the three rows while the second file is being encoded.
    ASSERT_EQ(Rows(), std::vector<std::string>{Path("x.wav")});
    // The next step would be the third row, and the list now has one. The run ends there, without
    // going back to "x.wav", so the launches stay at 2.
    Release(Launches().back());
    EXPECT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Launches().size(), 2u);
}

TEST_F(EncodeTest, QuittingDuringARunLeavesTheEncoderRunningAndStartsNoOther)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Path("a.wav"), Path("b.wav")}, true));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    // Noted before the quit, since the test still has to release this process once the program is
    // gone.
    const pid_t encoder = Launches().back();
    ASSERT_EQ(app->PostMessage(B_QUIT_REQUESTED), B_OK);
    ASSERT_TRUE(WaitForQuit());
    EXPECT_TRUE(IsAlive(encoder));
    // Its end, once it has been reaped, is announced to no one.
    Release(encoder);
    EXPECT_EQ(Launches().size(), 1u);
}

// A logout or `kill` during a run: the program quits as the desktop's quit would, its
// settings written, the running encoder left to finish.
class EncodeSignalTest : public EncodeTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(EncodeSignalTest, QuitsAsTheDesktopWouldWithTheSettingsWritten)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Path("a.wav"), Path("b.wav")}, true));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    const pid_t encoder = Launches().back();
    ASSERT_TRUE(window->Lock());
    // Changed from within the test so that the value found afterwards must have been written by
    // this quit.
    app->dont_close_on_add = true;
    window->Unlock();
    // The program runs inside the test's own process, so the signal goes there. If it were not
    // caught, its default action would end the whole test program.
    ASSERT_EQ(kill(getpid(), GetParam()), 0);
    ASSERT_TRUE(WaitForQuit());
    EXPECT_TRUE(IsAlive(encoder)) << "the running encoder is left to finish";
    BNode node(executable.c_str());
    // Starts as 0, so that a failed read cannot pass for the stored 1.
    uint8 stored = 0;
    EXPECT_EQ(node.ReadAttr("dont_close_on_add", B_BOOL_TYPE, 0, &stored, 1), 1);
    EXPECT_EQ(stored, 1);
    Release(encoder);
    EXPECT_EQ(Launches().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Signals, EncodeSignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Names the two instances by their signal; without this they would be
                             // numbered.
                             return std::string(info.param == SIGTERM ? "Term" : "HangUp");
                         });

TEST_F(EncodeTest, ALongRunLeavesNoZombieAndLeaksNoDescriptor)
{
    // Enough launches for a descriptor or process lost with each file to add up and show.
    constexpr size_t kFiles = 200;
    std::vector<std::string> rows;
    for (size_t i = 0; i < kFiles; i++)
        rows.push_back(Path("track" + std::to_string(i) + ".wav"));
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, false));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(kFiles));
    ASSERT_TRUE(WaitForRunEnd());
    const std::vector<pid_t> launches = Launches();
    ASSERT_EQ(launches.size(), kFiles);
    for (size_t i = 0; i < kFiles; i++) {
        const std::string fds = ReadFile(records + "/" + std::to_string(launches[i]) + ".fds");
        // Standard input, output and error are all an encoder may have open. A descriptor of the
        // program that was passed on would appear as a further number, in this launch or a later
        // one.
        ASSERT_EQ(fds, "0\n1\n2\n") << "launch " << i;
        ASSERT_EQ(ArgumentsOf(launches[i]), Arguments{rows[i]});
    }
    EXPECT_FALSE(Overlapped());

    // Every child of ours is reaped by the time its end was announced.
    const std::string self = std::to_string(getpid());
    std::vector<std::string> zombies;
    // Looks at every process of the system by its numeric folder and keeps those in state Z whose
    // parent is this process.
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The line reads "pid (name) state parent ...". The name may itself contain blanks or
        // brackets, so the fields are counted from the last ")": in "12 (a) b) Z 7" that leaves "Z
        // 7".
        const size_t close = text.rfind(')');
        // A process can end between the listing and the reading; its text is then empty and it is
        // passed over.
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state, parent;
        fields >> state >> parent;
        if (state == "Z" && parent == self)
            zombies.push_back(entry.path().filename().string());
    }
    EXPECT_TRUE(zombies.empty()) << zombies.size() << " zombies";
}

TEST_F(EncodeTest, TheOptionsTabAndTheProgressWindowLookAsRecorded)
{
    ASSERT_NO_FATAL_FAILURE(
        LaunchWithRows({"/home/user/Music/Artist/01 - First Song.wav", "/home/user/b.wav"}, true));
    ASSERT_TRUE(harness::SelectTab(window, "TabView", 1));
    ASSERT_TRUE(harness::ChooseFromMenuField(window, "BitrateField", "192 kbps"));
    harness::TypeIntoField(window, "ExtraParam", "-q 5 --downmix");
    EXPECT_EQ(harness::CompareWithReference(window, "encoder_options"), "");
    // Set before the encode starts, so the encoder inherits it. The picture is taken only when the
    // bar has passed 45 and the window has settled, or it would show an earlier state.
    setenv("TVK_ENCODER_METER", "45.3", 1);
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    ASSERT_TRUE(WaitForBarPast(45));
    harness::Settle(progress);
    EXPECT_EQ(harness::CompareWithReference(progress, "progress_window"), "");
}

// --- The "Oggenc options" panel -------------------------------------------------------

TEST_F(EncodeTest, OptionsPanelOffersTheBitRatesAndGivesTheOptionTexts)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({}, false));
    ASSERT_TRUE(window->Lock());
    // The panel is used directly, under one lock from here to the end, with no encoder involved.
    EncoderView* panel = window->GetTabView()->encoderView;
    auto* field = dynamic_cast<BMenuField*>(panel->FindView("BitrateField"));
    auto* extra = dynamic_cast<BTextControl*>(panel->FindView("ExtraParam"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(extra, nullptr);
    BMenu* menu = field->Menu();
    std::vector<std::string> labels;
    for (int32 i = 0; i < menu->CountItems(); i++)
        labels.push_back(menu->ItemAt(i)->Label());
    // The empty label is the separator. It takes index 1, so the bit rates begin at index 2, and 5
    // and 7 in the table below are 192 and 350 kbps.
    EXPECT_EQ(labels, (std::vector<std::string>{"Default", "", "112 kbps", "128 kbps", "160 kbps",
                                                "192 kbps", "256 kbps", "350 kbps"}));
    EXPECT_TRUE(menu->IsRadioMode());
    EXPECT_TRUE(menu->IsLabelFromMarked());
    EXPECT_EQ(menu->IndexOf(menu->FindMarked()), 0);
    EXPECT_STREQ(field->Label(), "Bit rate (approx):");
    EXPECT_EQ(field->Divider(), 117);
    EXPECT_STREQ(extra->Label(), "Extra parameters:");
    EXPECT_EQ(extra->Divider(), 115);
    EXPECT_EQ(extra->Frame().top, field->Frame().bottom + 6);
    EXPECT_EQ(extra->TextView()->MaxBytes(), 128);

    // One blank joins the bit rate and the extra text, and only if both are there. The text itself
    // is kept as typed: "-q 5 " keeps its last blank and two blanks stay two, since splitting
    // comes later.
    struct Case {
        int32 item;
        const char* text;
        const char* expected;
    } cases[] = {
        {0, "", ""},           {2, "", "-b 112"},
        {5, "", "-b 192"},     {7, "", "-b 350"},
        {0, "-q 6", "-q 6"},   {3, "-q 6", "-b 128 -q 6"},
        {0, "-q  6", "-q  6"}, {5, "-q 5 ", "-b 192 -q 5 "},
        {0, " ", " "},
    };
    for (const Case& c : cases) {
        // In radio mode marking one item takes the mark from the other, so each case starts with
        // one bit rate.
        menu->ItemAt(c.item)->SetMarked(true);
        extra->SetText(c.text);
        char before[256];
        // Filled with "x" so that the empty result has to have been written by OptionsAfter.
        char after[256] = "x";
        panel->OptionsBefore(before);
        panel->OptionsAfter(after);
        EXPECT_STREQ(before, c.expected) << c.item << " [" << c.text << "]";
        EXPECT_STREQ(after, "");
    }
    // The longest text with the widest option fits the caller's buffer.
    menu->ItemAt(7)->SetMarked(true);
    // The field takes at most 128 bytes, so 172 of the 300 are cut. With the 7 characters of "-b
    // 350 " and the closing NUL that makes 136 bytes, well inside the 256 of the buffer.
    extra->SetText(std::string(300, 'q').c_str());
    char before[256];
    panel->OptionsBefore(before);
    EXPECT_EQ(std::string(before), "-b 350 " + std::string(128, 'q'));
    window->Unlock();
}

} // namespace
