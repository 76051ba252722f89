// How a run ends for each file and what the user is told: failures in an alert with the
// failed rows selected, the encoder's progress in the bar, existing Ogg files asked
// about, half-written ones cleared away, several files at once, one run at a time. The
// tests' encoder takes its orders from the file it is given (see test_encoder.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/TFApp.h"
#include "encoding/ProgressWindow.h"
#include "filelist/FilesList.h"
#include "kits/app/Message.h"
#include "kits/interface/Button.h"
#include "kits/interface/StatusBar.h"
#include "kits/interface/StringView.h"
#include "kits/storage/Node.h"
#include "kits/support/TypeConstants.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/Harness.h"
#include "tests/system/EncodeFixture.h"

namespace
{

namespace fs = std::filesystem;
using encode_test::Arguments;
using encode_test::EncodeTest;
using harness::FindView;
using harness::IsEnabled;

// Adds per-file orders to the encode fixture, and readers that copy what the windows show. Each
// reader takes the window's lock, copies the values and unlocks, so a test can compare them while
// the run goes on and can call a reader again and again inside WaitFor.
class EncodeOutcomeTest : public EncodeTest
{
protected:
    // A file for the tests' encoder: its lines say what the encoder does with it.
    std::string Script(const std::string& name, const std::vector<std::string>& lines)
    {
        // One order per line, each ended by a line break; no lines at all give an empty file, an
        // encoder without special orders.
        std::string bytes;
        for (const std::string& line : lines)
            bytes += line + "\n";
        return MakeFile(name, bytes);
    }
    void SetFilesAtOnce(int32 count)
    {
        // A failed ASSERT_TRUE returns from this helper alone; the test that called it goes on,
        // marked as failed.
        ASSERT_TRUE(window->Lock());
        app->files_at_once = count;
        window->Unlock();
    }
    struct Bar {
        float value;
        std::string text, trailing;
    };
    // A row that does not exist gives the value -1, which no test can mistake for the 0 of an
    // empty bar. The texts are copied because the view may change or go once the lock is released.
    Bar BarOf(int32 row)
    {
        progress->Lock();
        Bar bar{-1, "", ""};
        if (BStatusBar* view = progress->BarAt(row))
            bar = Bar{view->CurrentValue(), view->Text(), view->TrailingText()};
        progress->Unlock();
        return bar;
    }
    std::string NameOf(int32 row)
    {
        progress->Lock();
        BStringView* view = progress->NameViewAt(row);
        std::string text = view != nullptr ? view->Text() : "<no row>";
        progress->Unlock();
        return text;
    }
    // Gives the selected rows in the order the list reports them. CurrentSelection(i) is the i-th
    // selected row and is negative past the last one, which ends the loop.
    std::vector<int32> Selection()
    {
        window->Lock();
        std::vector<int32> rows;
        for (int32 i = 0; list->CurrentSelection(i) >= 0; i++)
            rows.push_back(list->CurrentSelection(i));
        window->Unlock();
        return rows;
    }
    // The encoders that run now, by the file they were given.
    std::set<std::string> RunningFiles()
    {
        // The file is taken from the end of the argument list, so this holds as long as no option
        // text follows the path. Launches that have ended fail IsEncoder and drop out; being a
        // set, the result says nothing about the order of the starts.
        std::set<std::string> files;
        for (pid_t pid : Launches())
            if (IsEncoder(pid))
                files.insert(ArgumentsOf(pid).back());
        return files;
    }
    // Looks through ended launches as well as running ones and gives the first with this file, or
    // -1 when there is none. A test that encodes the same file twice would get the earlier
    // process.
    pid_t LaunchOf(const std::string& file)
    {
        for (pid_t pid : Launches())
            if (ArgumentsOf(pid).back() == file)
                return pid;
        return -1;
    }
    void ClickSkip() { harness::Click(progress->skipButton); }
};

TEST_F(EncodeOutcomeTest, EachEndIsJudgedAndTheFailuresAreToldThenSelected)
{
    // Each script ends its encoder in another way. The last two columns of the outcome are
    // independent: a skipped file is no failure, and a failure is described by its error line if
    // there is one, else by its exit status or signal. The chatty script writes more after its
    // error line, yet the alert must still quote that line.
    struct Case {
        const char* name;
        std::vector<std::string> script;
        bool skip;
    } cases[] = {
        {"good.wav", {}, false},
        {"bad.wav", {"error Input file \"bad.wav\" is not a supported format", "exit 1"}, false},
        {"quiet.wav", {"exit 3"}, false},
        {"crash.wav", {"signal 15"}, false},
        {"skipped.wav", {}, true},
        {"chatty.wav", {"spew 3000000", "error not the last line", "spew 200", "exit 1"}, false},
        {"late.wav", {"error ERROR lines are read to the end", "exit 2"}, false},
    };
    std::vector<std::string> rows;
    for (const Case& c : cases)
        rows.push_back(Script(c.name, c.script));
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, true));
    ClickEncode();
    // One file runs at a time here, so launch i + 1 belongs to cases[i] and the newest launch is
    // the one to skip or release. The encoders are held until then, which keeps the steps in
    // order.
    for (size_t i = 0; i < std::size(cases); i++) {
        ASSERT_TRUE(WaitForLaunches(i + 1)) << cases[i].name;
        if (cases[i].skip) {
            ClickSkip();
            EXPECT_TRUE(harness::WaitFor([&] { return IsGone(Launches().back()); }));
        } else {
            Release(Launches().back(), false);
        }
    }
    std::string text;
    ASSERT_TRUE(harness::AnswerAlert("EncodeErrors", "OK", &text));
    // The 7 counts every file that was started, the skipped one included; the 5 leaves out
    // "good.wav" and "skipped.wav".
    EXPECT_EQ(text, "5 of 7 files could not be encoded:\n"
                    "bad.wav: ERROR: Input file \"bad.wav\" is not a supported format\n"
                    "quiet.wav: exit status 3\n"
                    "crash.wav: ended by signal 15\n"
                    "chatty.wav: ERROR: not the last line\n"
                    "late.wav: ERROR: ERROR lines are read to the end\n");
    ASSERT_TRUE(WaitForRunEnd());
    // Rows 0 and 4 are the good and the skipped file. The selection is made after the alert has
    // been answered, so it is waited for.
    EXPECT_TRUE(harness::WaitFor([&] {
        return Selection() == std::vector<int32>{1, 2, 3, 5, 6};
    })) << "the failed rows are selected";
}

TEST_F(EncodeOutcomeTest, ARunWithoutFailuresEndsWithoutAnAlert)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Script("a.wav", {}), Script("b.wav", {})}, false));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(2));
    ASSERT_TRUE(WaitForRunEnd());
    // That no alert came can be checked only once the window has worked through its messages;
    // before that, one might still be on its way.
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(harness::FindWindowByName("EncodeErrors"), nullptr);
    EXPECT_TRUE(Selection().empty());
}

TEST_F(EncodeOutcomeTest, StopEndsTheRunAndTellsWhatFailedBefore)
{
    const std::vector<std::string> rows = {Script("bad.wav", {"error broken", "exit 1"}),
                                           Script("held.wav", {}), Script("never.wav", {})};
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, true));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    Release(Launches().back(), false);
    ASSERT_TRUE(WaitForLaunches(2));
    harness::Click(progress->stopButton);
    std::string text;
    // "held.wav" was running when "Stop encoding" was pressed: it counts among the 2 files started
    // but not among the failed. "never.wav" was not started and counts in neither number.
    ASSERT_TRUE(harness::AnswerAlert("EncodeErrors", "OK", &text));
    EXPECT_EQ(text, "1 of 2 files could not be encoded:\nbad.wav: ERROR: broken\n");
    EXPECT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Launches().size(), 2u);
    EXPECT_TRUE(harness::WaitFor([&] { return Selection() == std::vector<int32>{0}; }));
}

TEST_F(EncodeOutcomeTest, TheBarShowsTheEncodersProgressAndStaysEmptyWithoutIt)
{
    // The two meter lines use a point and a comma as the decimal sign. The bar's text keeps the
    // encoder's spelling, "45,3%", while its value must be the number 45.3 in both spellings.
    const std::vector<std::string> rows = {Script("a.wav", {"meter 12.5", "meter 45,3", "hold"}),
                                           Script("b.wav", {})};
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, true));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    ASSERT_TRUE(harness::WaitFor([&] { return BarOf(0).text == "45,3%"; }));
    const Bar bar = BarOf(0);
    // The value is a float, which cannot hold 45.3 exactly, hence the tolerance.
    EXPECT_NEAR(bar.value, 45.3, 0.01);
    EXPECT_EQ(bar.trailing, "0m02s remaining");
    Release(Launches().back());
    ASSERT_TRUE(WaitForLaunches(2));
    // The next encoder reports nothing: the bar is empty, not the last file's.
    EXPECT_TRUE(harness::WaitFor([&] { return BarOf(0).value == 0 && BarOf(0).text.empty(); }));
    // With one file at a time there is a single row, which is used again for the next file.
    EXPECT_EQ(NameOf(0), rows[1]);
    Release(Launches().back());
    EXPECT_TRUE(WaitForRunEnd());
}

TEST_F(EncodeOutcomeTest, TheProgressWindowGrowsByTheBarAndKeepsItsOtherViews)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({"/m/a.wav"}, true));
    ASSERT_TRUE(progress->Lock());
    const BRect head = progress->FindView("NowEncoding")->Frame();
    const BRect number = progress->fileNumberView->Frame();
    const BRect bar = progress->fileProgressBar->Frame();
    const BRect skip = progress->skipButton->Frame();
    EXPECT_STREQ(progress->fileProgressBar->Name(), "FileProgress");
    EXPECT_EQ(bar.left, 5);
    EXPECT_EQ(bar.top, number.bottom + 6);
    EXPECT_EQ(bar.Width(), 330);
    EXPECT_EQ(skip.top, bar.bottom + 6);
    EXPECT_EQ(progress->stopButton->Frame().top, skip.top);
    // The bar accounts for the last terms: its rows of pixels and a gap of 6. The 1 is needed
    // because Height() is bottom minus top; a bar from 70 to 89 has a height of 19 but covers 20
    // rows.
    EXPECT_EQ(progress->Bounds().Height(),
              3 * head.Height() + 28 + skip.Height() + bar.Height() + 1 + 6);
    EXPECT_EQ(progress->CountRows(), 1);
    progress->Unlock();
}

TEST_F(EncodeOutcomeTest, ExistingOggFilesAreAskedAboutBeforeAnythingRuns)
{
    // The three answers are tried in turn on the same list. Two of the three sources have an Ogg
    // file beside them, so "Skip those" leaves just "new.wav", and "Replace" encodes all three in
    // list order.
    struct Case {
        const char* answer;
        std::vector<std::string> encoded; // by file name
    } cases[] = {
        {"Cancel", {}},
        {"Skip those", {"new.wav"}},
        {"Replace", {"old.wav", "new.wav", "other.flac"}},
    };
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({}, false));
    const std::vector<std::string> rows = {Script("old.wav", {}), Script("new.wav", {}),
                                           Script("other.flac", {})};
    SendRefs(rows);
    for (const Case& c : cases) {
        const std::string old = MakeFile("old.ogg", "sixteen bytes!!!");
        const std::string other = MakeFile("other.ogg", "x");
        // "new.ogg" must be absent in every round, or the question would count 3 files instead of
        // 2.
        fs::remove(Path("new.ogg"));
        // The launches of earlier rounds stay on record; only those from this index on belong to
        // the present answer.
        const size_t before = Launches().size();
        ClickEncodeForAlert();
        std::string text;
        ASSERT_TRUE(harness::AnswerAlert("ReplaceOggFiles", c.answer, &text)) << c.answer;
        EXPECT_EQ(text, "2 of the files would replace an existing Ogg file.\n");
        ASSERT_TRUE(WaitForRunEnd());
        ASSERT_TRUE(window->WaitForIdle());
        std::vector<std::string> encoded;
        const std::vector<pid_t> launches = Launches();
        for (size_t i = before; i < launches.size(); i++)
            encoded.push_back(fs::path(ArgumentsOf(launches[i]).back()).filename().string());
        EXPECT_EQ(encoded, c.encoded) << c.answer;
        EXPECT_EQ(ReadFile(old), "sixteen bytes!!!") << "the stand-in writes no output";
    }
}

TEST_F(EncodeOutcomeTest, OptionsThatNameTheOutputsAreNotSecondGuessed)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({}, false));
    SendRefs({Script("a.wav", {"output 100", "exit 1"})});
    MakeFile("a.ogg", "kept");
    ASSERT_TRUE(harness::SelectTab(window, "TabView", 1));
    // With "-n" the options name the output themselves, so the name "a.ogg" can no longer be
    // derived from "a.wav". The existing "a.ogg" would otherwise have brought up the question
    // about replacing it.
    harness::TypeIntoField(window, "ExtraParam", "-n %f.ogg");
    ClickEncodeForAlert();
    // No question; and the failed file's output is not known, so nothing is removed.
    ASSERT_TRUE(harness::AnswerAlert("EncodeErrors", "OK"));
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Launches().size(), 1u);
    EXPECT_TRUE(fs::exists(Path("a.ogg")));
}

TEST_F(EncodeOutcomeTest, WhatASkippedStoppedOrFailedEncoderWroteIsRemovedAndNothingElse)
{
    // The five files end in the five ways that matter for clearing up. All but "untouched.wav"
    // write 5000 bytes; that one fails without writing, so the file that stood at its output
    // before the run has to survive.
    const std::vector<std::string> rows = {
        Script("skipped.wav", {"output 5000", "hold"}),
        Script("failed.wav", {"output 5000", "exit 1"}),
        Script("untouched.wav", {"exit 1"}),
        Script("done.wav", {"output 5000"}),
        Script("stopped.wav", {"output 5000", "hold"}),
    };
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({}, true));
    SendRefs(rows);
    const std::string untouched = MakeFile("untouched.ogg", "someone else's");
    ClickEncodeForAlert();
    ASSERT_TRUE(harness::AnswerAlert("ReplaceOggFiles", "Replace"));
    ASSERT_TRUE(WaitForLaunches(1));
    // The output must exist before "Skip file" is pressed, or its absence at the end would prove
    // nothing. The same holds for "stopped.ogg" below.
    ASSERT_TRUE(harness::WaitFor([&] { return fs::exists(Path("skipped.ogg")); }));
    ClickSkip();
    // Launches 2 to 4 are the failed, the untouched and the done file; each is released in turn,
    // and the fifth is left for "Stop encoding".
    for (size_t i = 2; i <= 4; i++) {
        ASSERT_TRUE(WaitForLaunches(i));
        Release(Launches().back(), false);
    }
    ASSERT_TRUE(WaitForLaunches(5));
    ASSERT_TRUE(harness::WaitFor([&] { return fs::exists(Path("stopped.ogg")); }));
    harness::Click(progress->stopButton);
    // "failed.wav" and "untouched.wav" both exit with status 1, so the stop is followed by the
    // alert about failures.
    ASSERT_TRUE(harness::AnswerAlert("EncodeErrors", "OK"));
    ASSERT_TRUE(WaitForRunEnd());

    EXPECT_TRUE(harness::WaitFor([&] { return !fs::exists(Path("stopped.ogg")); }))
        << "removed once the stopped encoder has ended";
    EXPECT_FALSE(fs::exists(Path("skipped.ogg")));
    EXPECT_FALSE(fs::exists(Path("failed.ogg")));
    EXPECT_EQ(ReadFile(untouched), "someone else's");
    EXPECT_EQ(fs::file_size(Path("done.ogg")), 5000u);
}

TEST_F(EncodeOutcomeTest, ASecondEncodeDuringARunChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Path("a.wav"), Path("b.wav")}, true));
    // A double click: both presses are queued before the progress window takes the input.
    ASSERT_EQ(window->PostMessage(Command::kEncode), B_OK);
    ASSERT_EQ(window->PostMessage(Command::kEncode), B_OK);
    ASSERT_TRUE(WaitForLaunches(1));
    // Both requests have been handled once the window is idle, so a second run would show as a
    // second launch by now.
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(Launches().size(), 1u);
    Release(Launches().back());
    ASSERT_TRUE(WaitForLaunches(2));
    EXPECT_EQ(LastArguments(), Arguments{Path("b.wav")});
    Release(Launches().back());
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Launches().size(), 2u);
    EXPECT_FALSE(Overlapped());
}

TEST_F(EncodeOutcomeTest, SkipAndStopEndAWrappersWholeProcessGroup)
{
    // The shell runs the encoder as its child, without "exec", so two processes exist for each
    // file. Ending the shell alone would leave the encoder at work; "$@" in quotes hands the
    // arguments on unchanged.
    const std::string wrapper =
        MakeFile("wrapper.sh", std::string("#!/bin/sh\n\"") + TVK_TEST_ENCODER + "\" \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Path("a.wav"), Path("b.wav")}, true));
    UseEncoder(wrapper);
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    const pid_t first = Launches().back();
    ClickSkip();
    EXPECT_TRUE(harness::WaitFor([&] { return !IsEncoder(first); }))
        << "the encoder under the wrapper was left running";
    ASSERT_TRUE(WaitForLaunches(2));
    const pid_t second = Launches().back();
    harness::Click(progress->stopButton);
    EXPECT_TRUE(harness::WaitFor([&] { return !IsEncoder(second); }));
    EXPECT_TRUE(WaitForRunEnd());
}

// --- Several files at once ------------------------------------------------------------

TEST_F(EncodeOutcomeTest, SeveralAtOnceStartInListOrderAndNeverMoreThanAllowed)
{
    std::vector<std::string> rows;
    for (const char* name : {"1.wav", "2.wav", "3.wav", "4.wav", "5.wav"})
        rows.push_back(Path(name));
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, true));
    SetFilesAtOnce(3);
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(3));
    // Three launches alone would not prove the limit: the window must be idle before the absence
    // of a fourth means anything.
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(Launches().size(), 3u);
    EXPECT_EQ(RunningFiles(), (std::set<std::string>{rows[0], rows[1], rows[2]}));
    EXPECT_EQ(Label(progress->fileNumberView), "File 1 of 5");
    EXPECT_EQ(progress->CountRows(), 3);
    for (int32 row = 0; row < 3; row++)
        EXPECT_EQ(NameOf(row), rows[size_t(row)]);

    // The second ends first: the fourth starts, the oldest still leads.
    Release(LaunchOf(rows[1]));
    ASSERT_TRUE(WaitForLaunches(4));
    EXPECT_EQ(ArgumentsOf(Launches().back()).back(), rows[3]);
    // The rows close up when a file ends: the third file moves from row 2 to row 1 and the fourth
    // takes row 2. The position still reads 1, since it belongs to the oldest file that runs.
    EXPECT_TRUE(harness::WaitFor([&] { return NameOf(1) == rows[2] && NameOf(2) == rows[3]; }));
    EXPECT_EQ(Label(progress->fileNumberView), "File 1 of 5");

    // "Skip file" skips the oldest running file.
    ClickSkip();
    EXPECT_TRUE(harness::WaitFor([&] { return IsGone(LaunchOf(rows[0])); }));
    ASSERT_TRUE(WaitForLaunches(5));
    // The second file has ended and the first is now skipped, so the oldest still running is the
    // third.
    EXPECT_TRUE(harness::WaitFor([&] { return Label(progress->fileNumberView) == "File 3 of 5"; }));
    EXPECT_TRUE(harness::WaitFor([&] { return IsEnabled(progress->skipButton); }));
    EXPECT_EQ(RunningFiles(), (std::set<std::string>{rows[2], rows[3], rows[4]}));

    // "Stop encoding" stops them all.
    harness::Click(progress->stopButton);
    EXPECT_TRUE(harness::WaitFor([&] { return RunningFiles().empty(); }));
    EXPECT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Launches().size(), 5u);
}

TEST_F(EncodeOutcomeTest, TwoRowsWithOneOutputNeverRunTogether)
{
    // "same.wav" and "same.flac" would both be written to "same.ogg". Three files are allowed at
    // once, so it is the shared output that keeps the second back.
    const std::vector<std::string> rows = {Path("same.wav"), Path("same.flac"), Path("other.wav")};
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, true));
    SetFilesAtOnce(3);
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    ASSERT_TRUE(window->WaitForIdle());
    // The second waits for the first, and the third, in list order, behind it.
    EXPECT_EQ(Launches().size(), 1u);
    Release(Launches().back());
    ASSERT_TRUE(WaitForLaunches(3));
    EXPECT_EQ(RunningFiles(), (std::set<std::string>{rows[1], rows[2]}));
    for (const std::string& row : rows)
        Release(LaunchOf(row), false);
    EXPECT_TRUE(WaitForRunEnd());
}

TEST_F(EncodeOutcomeTest, QuittingWithSeveralRunningLetsThemFinishAndStartsNone)
{
    const std::vector<std::string> rows = {Path("1.wav"), Path("2.wav"), Path("3.wav")};
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, true));
    SetFilesAtOnce(2);
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(2));
    // Taken before the quit, so that the same two processes can be checked after it. Both must be
    // alive before either is released, and the third file must still have no launch at the end.
    const std::vector<pid_t> running = Launches();
    ASSERT_EQ(app->PostMessage(B_QUIT_REQUESTED), B_OK);
    ASSERT_TRUE(WaitForQuit());
    for (pid_t pid : running)
        EXPECT_TRUE(IsAlive(pid));
    for (pid_t pid : running)
        Release(pid);
    EXPECT_EQ(Launches().size(), 2u);
}

TEST_F(EncodeOutcomeTest, ManyAtOnceStandSideBySideAndTheWindowFitsTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({}, false));
    // No run is needed: the row count is set directly, with the window locked for the whole
    // sequence so that nothing else changes the layout between two measurements.
    ASSERT_TRUE(progress->Lock());
    progress->SetRowCount(3);
    const float stackedHeight = progress->Bounds().Height();
    EXPECT_EQ(progress->CountRows(), 3);
    // Stacked: each name above its bar.
    EXPECT_GT(progress->BarAt(1)->Frame().top, progress->NameViewAt(1)->Frame().bottom);
    progress->SetRowCount(8);
    EXPECT_EQ(progress->CountRows(), 8);
    // Side by side: name and bar on one line, the window still taller.
    EXPECT_EQ(progress->BarAt(5)->Frame().top, progress->NameViewAt(5)->Frame().top);
    EXPECT_GT(progress->BarAt(5)->Frame().left, progress->NameViewAt(5)->Frame().right);
    EXPECT_GT(progress->Bounds().Height(), stackedHeight);
    EXPECT_EQ(progress->skipButton->Frame().top, progress->BarAt(7)->Frame().bottom + 6);
    // A count too large for the screen is cut down, so CountRows() can be less than what was asked
    // for.
    progress->SetRowCount(200);
    EXPECT_LT(progress->CountRows(), 200);
    EXPECT_LE(progress->Bounds().Height(), 768) << "taller than the screen";
    // Going back to one row must take the other rows away, and the buttons return to 6 below the
    // first bar.
    progress->SetRowCount(1);
    EXPECT_EQ(progress->CountRows(), 1);
    EXPECT_EQ(progress->BarAt(1), nullptr);
    EXPECT_EQ(progress->skipButton->Frame().top, progress->fileProgressBar->Frame().bottom + 6);
    progress->Unlock();
}

TEST_F(EncodeOutcomeTest, TheCloseBoxDuringARunAsksAndStopAndQuitClearsUp)
{
    const std::vector<std::string> rows = {Script("a.wav", {"output 5000", "hold"}),
                                           Script("b.wav", {})};
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, true));
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    // The encoder has to have written its file before the close box is tried, so that its absence
    // after the quit shows a removal.
    ASSERT_TRUE(harness::WaitFor([&] { return fs::exists(Path("a.ogg")); }));
    const pid_t encoder = Launches().back();

    harness::CloseBox(window);
    std::string text;
    ASSERT_TRUE(harness::AnswerAlert("QuitDuringRun", "Cancel", &text));
    EXPECT_EQ(text, "Files are being encoded. Stop encoding and quit?\n");
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_TRUE(Encoding());
    EXPECT_TRUE(IsEncoder(encoder));

    harness::CloseBox(window);
    ASSERT_TRUE(harness::AnswerAlert("QuitDuringRun", "Stop and quit"));
    ASSERT_TRUE(WaitForQuit());
    EXPECT_TRUE(IsGone(encoder));
    EXPECT_FALSE(fs::exists(Path("a.ogg"))) << "what the stopped encoder wrote is gone";
    EXPECT_EQ(Launches().size(), 1u);
    // The settings are attributes of the program's own file, so they can be read after the program
    // has quit. ReadAttr gives the number of bytes read, or a negative error if the attribute is
    // missing.
    BNode node(executable.c_str());
    char location[1024];
    EXPECT_GT(node.ReadAttr("encoder_location", B_STRING_TYPE, 0, location, sizeof(location)), 0)
        << "the settings are written";
}

TEST_F(EncodeOutcomeTest, AClosedWindowWaitingForAnAnswerStaysUntilItIsAnswered)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithRows({Script("a.wav", {})}, false));
    MakeFile("a.ogg", "old");
    ClickEncodeForAlert();
    ASSERT_NE(harness::WaitForWindowByName("ReplaceOggFiles"), nullptr);
    // The token is a plain number and can be tested for validity even if the window it stood for
    // is gone.
    const int32 token = window->LooperToken();
    harness::CloseBox(window);
    // The close request must reach the window while the question is still open; answered earlier,
    // the case under test would not arise.
    InputInjector::WaitUntilProcessed();
    ASSERT_TRUE(harness::AnswerAlert("ReplaceOggFiles", "Cancel"));
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_TRUE(BLooper::IsTokenValid(token)) << "the main window closed under its question";
    EXPECT_TRUE(Launches().empty());
}

} // namespace
