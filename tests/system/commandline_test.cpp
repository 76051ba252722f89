/*
 * Checks how option texts and a file path become the encoder's argument list, first as plain
 * string functions and then through a real launch. The split results are compared with tables, the
 * path is expected as one unsplit argument between the two split option texts, and the launch is
 * judged by the argument bytes a recorder program leaves in a file. That file may be read only
 * after the recorder has ended, so the launch test watches the roster for its end first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "encoding/CommandLine.h"
#include "encoding/TarvikLaunch.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/app/Messenger.h"
#include "kits/app/Roster.h"
#include "kits/storage/Entry.h"
#include "tests/harness/RecordingLooper.h"
#include "tests/harness/TempFolder.h"

namespace
{

using Arguments = std::vector<std::string>;

TEST(CommandLine, SplitsAtBlanksOutsideQuotes)
{
    // A quote turns quoting on or off and is dropped; outside quotes every single blank ends an
    // argument. So "a  b" has an empty argument between its two blanks and " " gives two empty
    // ones, while the empty line gives none.
    struct Case {
        const char* line;
        Arguments expected;
    } cases[] = {
        {"", {}},
        {"/music/a.wav", {"/music/a.wav"}},
        {"-b 192 /music/a.wav", {"-b", "192", "/music/a.wav"}},
        {"\"/music/with blank.wav\"", {"/music/with blank.wav"}},
        {"-q 5 \"/m/x y.wav\" --comment=z", {"-q", "5", "/m/x y.wav", "--comment=z"}},
        {"a  b", {"a", "", "b"}},
        {" a", {"", "a"}},
        {"a ", {"a", ""}},
        {" ", {"", ""}},
        {"x\"a b\"y", {"xa by"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"open to the end a b", {"open to the end a b"}},
        {"tab\tis\tno separator", {"tab\tis\tno", "separator"}},
        // A quote in a path turns its blanks around: what follows changes sides.
        {"\"/m/it\"s a b.wav\"", {"/m/its", "a", "b.wav"}},
        {"\"/m/say \"hi\" now.wav\"", {"/m/say hi now.wav"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.expected) << "[" << c.line << "]";
}

TEST(CommandLine, LongLinesAreNeitherRefusedNorCut)
{
    // The blank after "arg599" already separates the 5000 characters that follow, so the 600 short
    // arguments and the long one make 601, with no empty one between.
    std::string line;
    for (int i = 0; i < 600; i++)
        line += "arg" + std::to_string(i) + " ";
    line += std::string(5000, 'p');
    Arguments arguments = SplitCommandLine(line);
    ASSERT_EQ(arguments.size(), 601u);
    EXPECT_EQ(arguments.front(), "arg0");
    EXPECT_EQ(arguments.back(), std::string(5000, 'p'));
}

TEST(CommandLine, TheFileIsAlwaysOneArgumentAndNeverAnOption)
{
    // The option texts are split, the path is not. The blank that ends "-q 5 " leaves an empty
    // argument before the path, and a path beginning with "-" gets "./" in front so that it cannot
    // be read as an option.
    struct Case {
        const char* before;
        const char* path;
        const char* after;
        Arguments expected;
    } cases[] = {
        {"", "/m/a.wav", "", {"/m/a.wav"}},
        {"-b 192", "/m/a.wav", "", {"-b", "192", "/m/a.wav"}},
        {"-q 5 ", "/m/a.wav", "", {"-q", "5", "", "/m/a.wav"}},
        {"", "/m/two words.wav", "", {"/m/two words.wav"}},
        // Quotes, blanks and option text inside a name stay in the name.
        {"", "/m/a\" -o \"/home/me/.profile.wav", "", {"/m/a\" -o \"/home/me/.profile.wav"}},
        {"-b 128", "/m/tab\there.wav", "", {"-b", "128", "/m/tab\there.wav"}},
        {"", "/m/new\nline.wav", "", {"/m/new\nline.wav"}},
        {"", "-o../../.bashrc", "", {"./-o../../.bashrc"}},
        {"", "", "", {""}},
        // An open quote in the options runs to their end, not into the file.
        {"--comment \"x", "/m/a b.wav", "-V", {"--comment", "x", "/m/a b.wav", "-V"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncoderArguments(c.before, c.path, c.after), c.expected)
            << "[" << c.before << "][" << c.path << "][" << c.after << "]";
}

TEST(TarvikLaunch, TheEncoderGetsTheArgumentsOfTheLine)
{
    harness::TempFolder folder;
    const std::string record = folder.Path("argv");
    setenv("TVK_ARGV_RECORD", record.c_str(), 1);

    // The watcher has to listen before the launch, or the end of a quick recorder could be missed.
    auto watcher = harness::RecordingLooper::Start("quit watcher", {B_SOME_APP_QUIT});
    ASSERT_EQ(be_roster->StartWatching(BMessenger(watcher.get()), B_REQUEST_QUIT), B_OK);

    entry_ref encoder;
    ASSERT_EQ(BEntry(TVK_ARGV_RECORDER).GetRef(&encoder), B_OK);
    team_id team = -1;
    ASSERT_EQ(TarvikLaunch(&encoder, "-b 192", "/music/two words.wav", " end", &team), B_OK);
    EXPECT_GT(team, 0);

    // The notice of its end tells that the record is complete.
    ASSERT_TRUE(watcher->recorder.WaitForCount(B_SOME_APP_QUIT, 1, std::chrono::seconds(20)));
    std::ifstream file(record, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Arguments recorded;
    // A NUL byte ends each recorded argument, so the empty one that the blank before "end"
    // produces shows as a second NUL in a row.
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\0', start);
        recorded.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_FALSE(recorded.empty());
    recorded.erase(recorded.begin()); // the program's own path
    EXPECT_EQ(recorded, (Arguments{"-b", "192", "/music/two words.wav", "", "end"}));

    be_roster->StopWatching(BMessenger(watcher.get()));
}

TEST(TarvikLaunch, AMissingEncoderIsAnError)
{
    harness::TempFolder folder;
    entry_ref missing;
    // GetRef succeeds although the file does not exist, since an entry_ref only names a place in a
    // folder; the error has to come from the launch.
    ASSERT_EQ(BEntry(folder.Path("no-such-encoder").c_str()).GetRef(&missing), B_OK);
    team_id team = -1;
    EXPECT_NE(TarvikLaunch(&missing, "", "a.wav", "", &team), B_OK);
    EXPECT_EQ(TarvikLaunch(nullptr, "", "a.wav", "", &team), B_BAD_VALUE);
    EXPECT_EQ(TarvikLaunch(&missing, "", nullptr, "", &team), B_BAD_VALUE);
}

} // namespace
