// The rules of a run that need no window: where the encoder writes, when the options
// name the outputs themselves, what its progress meter says, what the user is told at
// the end, and which outputs a stopped encoder may lose.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "encoding/EncoderProgress.h"
#include "encoding/OutputName.h"
#include "encoding/OutputSnapshot.h"
#include "encoding/RunReport.h"
#include "tests/harness/TempFolder.h"

namespace
{

namespace fs = std::filesystem;

// The name is worked out from the path text alone, so no file has to exist. An input that already
// ends in ".ogg" gets its own path back, so an output name may equal its input.
TEST(OutputName, IsThePathUpToItsLastDotThenOgg)
{
    struct Case {
        const char* input;
        const char* output;
    } cases[] = {
        {"/m/song.wav", "/m/song.ogg"},
        {"/m/song.ogg", "/m/song.ogg"},
        {"/m/a.b.flac", "/m/a.b.ogg"},
        {"/m/noext", "/m/noext.ogg"},
        // As measured with the encoder: the last "." wins even in a folder's name, and a
        // hidden file loses its whole name.
        {"d.x/noext", "d.ogg"},
        {".hidden", ".ogg"},
        {"/m/.hidden", "/m/.ogg"},
        {"./-o../../.bashrc", "./-o../../.ogg"},
        {"/m/trailing.", "/m/trailing.ogg"},
        {"", ".ogg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OggOutputName(c.input), c.output) << c.input;
}

// Whether a word is an option depends on the words before it. In "-kro" the letters k and r take
// no value, so o is reached and "x" is its value. In "-ctitle=-n" the c takes the rest of the
// word. "-b192" has its value attached, so "-q" is read as an option and takes "-n" as its value.
// After "--" no word is an option.
TEST(OutputName, OptionsThatNameTheOutputAreRecognised)
{
    struct Case {
        std::vector<std::string> options;
        bool names;
    } cases[] = {
        {{}, false},
        {{"-b", "192"}, false},
        {{"-q", "5", "--downmix"}, false},
        {{"-o", "x.ogg"}, true},
        {{"-ox.ogg"}, true},
        {{"--output=x.ogg"}, true},
        {{"--output", "x.ogg"}, true},
        {{"--out=x.ogg"}, true}, // an abbreviation the option parser accepts
        {{"-n", "%a - %t.ogg"}, true},
        {{"--names=%t"}, true},
        {{"-Qn", "%t"}, true}, // a group of short options
        {{"-kro", "x"}, true},
        // Values are not options: "-c" takes "title=-o", "-q" takes "-n"... as its value.
        {{"-c", "title=-o"}, false},
        {{"-ctitle=-n"}, false},
        {{"-q5"}, false},
        {{"-b192", "-q", "-n"}, false},
        {{"--comment=-o"}, false},
        {{"--name-remove=x"}, false},
        {{"--", "-o"}, false},
        {{"-"}, false},
    };
    for (const Case& c : cases) {
        // Brackets keep the word boundaries visible in a failure message: "[-o][x.ogg]" and
        // "[-ox.ogg]" are different rows.
        std::string shown;
        for (const std::string& option : c.options)
            shown += "[" + option + "]";
        EXPECT_EQ(OptionsNameTheOutput(c.options), c.names) << shown;
    }
}

// The percentage is returned twice: as a number, and as text that keeps the decimal mark of the
// line. Padding inside the brackets is dropped, so "[  4.9%]" gives "4.9%". A missing second
// bracket leaves the remaining time empty, but a percentage over 100 makes the whole line
// unusable.
TEST(EncoderProgress, ReadsTheMeterInEitherDecimalMark)
{
    struct Case {
        const char* line;
        bool parsed;
        float percent;
        const char* shown;
        const char* remaining;
    } cases[] = {
        {"\t[ 45.3%] [ 0m02s remaining] | ", true, 45.3f, "45.3%", "0m02s remaining"},
        {"\t[ 45,3%] [ 0m02s remaining] / ", true, 45.3f, "45,3%", "0m02s remaining"},
        {"\t[  4.9%] [ 0m00s remaining] |", true, 4.9f, "4.9%", "0m00s remaining"},
        {"\t[100.0%] [ 0m00s remaining] -", true, 100.0f, "100.0%", "0m00s remaining"},
        {"\t[ 12.0%] [125m59s remaining] \\", true, 12.0f, "12.0%", "125m59s remaining"},
        {"\t[ 45.3%]", true, 45.3f, "45.3%", ""},
        // Half a meter, another program's line, nonsense.
        {"\t[ 45.", false, 0, "", ""},
        {"Encoding [ 0m05s so far] |", false, 0, "", ""},
        {"\t[abc%] [ 0m02s remaining]", false, 0, "", ""},
        {"\t[ 4.5.3%]", false, 0, "", ""},
        {"\t[150.0%]", false, 0, "", ""},
        {"\t[ %]", false, 0, "", ""},
        {"", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        // A new object for each row, so that values from the row before cannot make this one pass.
        EncoderProgress progress;
        // Fatal, because the fields below mean something only when the line was parsed as
        // expected.
        ASSERT_EQ(ParseEncoderProgress(c.line, &progress), c.parsed) << c.line;
        if (!c.parsed)
            continue;
        // A tolerance is needed because a value such as 45.3 has no exact binary form.
        EXPECT_NEAR(progress.percent, c.percent, 0.001) << c.line;
        EXPECT_EQ(progress.shown, c.shown) << c.line;
        EXPECT_EQ(progress.remaining, c.remaining) << c.line;
    }
}

// An error line comes before the exit status, and the last one wins, with its trailing spaces and
// line break removed. The last row shows that "ERROR:" may stand in the middle of a line, which is
// then told whole. A -1 marks the one of status and signal that does not apply.
TEST(RunReport, AFailureIsToldByTheEncodersLastErrorLineElseHowItEnded)
{
    struct Case {
        const char* lastLines;
        int status;
        int signal;
        const char* reason;
    } cases[] = {
        {"ERROR: Input file \"t.txt\" is not a supported format\n", 1, -1,
         "ERROR: Input file \"t.txt\" is not a supported format"},
        {"ERROR: first\nsome line\nERROR: second  \nlast\n", 1, -1, "ERROR: second"},
        {"Opening with wav module\n", 1, -1, "exit status 1"},
        {"", 3, -1, "exit status 3"},
        {"", -1, 11, "ended by signal 11"},
        {"no trailing line break ERROR: here", 2, -1, "no trailing line break ERROR: here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailureReason(c.lastLines, c.status, c.signal), c.reason) << c.lastLines;

    // A line of kilobytes is cut, between characters.
    const std::string longLine = "ERROR: " + std::string(1000, 'x') + "\xC3\xA9";
    // The input is 1009 bytes: 7 for the prefix, 1000 letters and a two-byte character.
    const std::string reason = FailureReason(longLine, 1, -1);
    // The limit is in bytes and includes the three that encode the ellipsis at the end.
    EXPECT_LT(reason.size(), 300u);
    EXPECT_TRUE(reason.ends_with("\xE2\x80\xA6")) << reason;
}

TEST(RunReport, TheErrorsAlertNamesAtMostTenFiles)
{
    std::vector<FailedFile> failed;
    for (int i = 1; i <= 12; i++)
        failed.push_back({"/m/folder/" + std::to_string(i) + ".wav", "exit status 1"});

    // The first number is the size of the list, here its first two entries, and the 30 is passed
    // in. Files are shown without their folder.
    EXPECT_EQ(EncodeErrorsText({failed.begin(), failed.begin() + 2}, 30),
              "2 of 30 files could not be encoded:\n1.wav: exit status 1\n2.wav: exit status 1");
    const std::string text = EncodeErrorsText(failed, 12);
    EXPECT_TRUE(text.starts_with("12 of 12 files could not be encoded:\n1.wav: exit status 1\n"));
    // The leading line break ties the match to the start of a line.
    EXPECT_NE(text.find("\n10.wav: exit status 1\n"), std::string::npos);
    EXPECT_EQ(text.find("11.wav"), std::string::npos);
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the "a" of "and" would become part of "\xA6". The count is 12 failures less the 10 named.
    EXPECT_TRUE(text.ends_with("\n\xE2\x80\xA6"
                               "and 2 more."))
        << text;
}

// The time is told only when every file was encoded: 3725 seconds are 1 hour, 2 minutes and 5
// seconds, so "1:02:05". With 27 of 30 encoded and none failed, the other three are not called
// failures.
TEST(RunReport, TheSummarySaysHowManyAndHowLong)
{
    struct Case {
        int encoded, failed, total;
        double seconds;
        const char* text;
    } cases[] = {
        {30, 0, 30, 72, "30 files encoded in 1:12"},
        {1, 0, 1, 11.4, "1 file encoded in 0:11"},
        {3, 0, 3, 3725, "3 files encoded in 1:02:05"},
        {28, 2, 30, 72, "28 of 30 files encoded, 2 failed"},
        {27, 0, 30, 72, "27 of 30 files encoded"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunSummary(c.encoded, c.failed, c.total, c.seconds), c.text);
}

class OutputSnapshotTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(temp.IsValid()); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        return temp.MakeFile(name, bytes);
    }

    // Must be declared before the folder path below, which is initialised from it.
    harness::TempFolder temp;
    const fs::path folder = temp.Path();
};

// Each case takes the snapshot first, then changes the disk, then asks for the removal. The result
// tells whether the file was removed.
TEST_F(OutputSnapshotTest, OnlyWhatTheEncoderMadeOrChangedIsRemoved)
{
    const std::string made = (folder / "made.ogg").string();
    // Taken while no such file exists, so whatever appears there later counts as made by the run.
    const OutputSnapshot madeBefore(made);
    Write("made.ogg", "partial");
    EXPECT_TRUE(madeBefore.RemoveIfTouched());
    EXPECT_FALSE(fs::exists(made));

    const std::string kept = Write("kept.ogg", "finished long ago");
    const OutputSnapshot keptBefore(kept);
    EXPECT_FALSE(keptBefore.RemoveIfTouched());
    EXPECT_TRUE(fs::exists(kept));

    const std::string changed = Write("changed.ogg", "old");
    const OutputSnapshot changedBefore(changed);
    // The length goes from 3 to 20 bytes, so the change shows even if both writes get the same
    // timestamp.
    Write("changed.ogg", "new and longer bytes");
    EXPECT_TRUE(changedBefore.RemoveIfTouched());
    EXPECT_FALSE(fs::exists(changed));

    // A file put in its place (another inode of the same size) counts as changed.
    const std::string replaced = Write("replaced.ogg", "same");
    const OutputSnapshot replacedBefore(replaced);
    // Created while "replaced.ogg" still exists, so the two cannot share an inode number.
    Write("other", "size");
    fs::rename(folder / "other", replaced);
    EXPECT_TRUE(replacedBefore.RemoveIfTouched());

    // Never a link or a folder, whatever happened to them.
    const std::string target = Write("target", "theirs");
    const std::string link = (folder / "link.ogg").string();
    // Nothing is at this path yet: a plain file that appeared here would be removed, so it is the
    // kind of entry that saves the link.
    const OutputSnapshot linkBefore(link);
    fs::create_symlink(target, link);
    EXPECT_FALSE(linkBefore.RemoveIfTouched());
    EXPECT_TRUE(fs::is_symlink(link));
    const std::string directory = (folder / "dir.ogg").string();
    const OutputSnapshot directoryBefore(directory);
    fs::create_directory(directory);
    EXPECT_FALSE(directoryBefore.RemoveIfTouched());
    EXPECT_TRUE(fs::is_directory(directory));

    // Without a path (outputs the program does not know) nothing happens.
    EXPECT_FALSE(OutputSnapshot().RemoveIfTouched());
}

} // namespace
