// A file of named text values (SettingsFile): the text a value is written as and read
// back from, exactly; what a reader takes of a text no save wrote; and copies of a
// program saving at the same time under the lock, each keeping what the others saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "kits/storage/SettingsFile.h"
#include "kits/support/Errors.h"
#include "tests/harness/TempFolder.h"

namespace fs = std::filesystem;

namespace
{

using Values = SettingsFile::Values;

// Reads the raw bytes, with no line-end translation, so escapes and line breaks compare exactly. A
// file that cannot be opened gives an empty string, which then shows up as a mismatch in the
// caller's check.
std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(SettingsFileTest, EveryValueIsWrittenOnOneReadableLineAndReadBackExactly)
{
    struct Case {
        const char* what;
        std::string value;
        // The text expected between "name=" and the line break, escapes included.
        std::string written; // after "name="
    };
    // A backslash is doubled, so a value holding the two characters \n cannot be read back as a
    // line break. The control bytes are given with a length of 6 because the last one is a NUL,
    // which would otherwise end the string early. Bytes that form no valid UTF-8 are escaped one
    // by one, while valid sequences stay readable.
    const Case cases[] = {
        {"plain text", "/usr/bin/oggenc", "/usr/bin/oggenc"},
        {"empty", "", ""},
        {"a line break", "/a\nb", "/a\\nb"},
        {"a backslash, and text that looks like an escape", "C:\\n\\x41", "C:\\\\n\\\\x41"},
        {"other control bytes", std::string("\t\r\x01\x1f\x7f\0", 6),
         "\\x09\\x0D\\x01\\x1F\\x7F\\x00"},
        {"UTF-8 text as it is", "/home/\xc3\xbc/M\xc3\xbcsik \xf0\x9f\x8e\xb5",
         "/home/\xc3\xbc/M\xc3\xbcsik \xf0\x9f\x8e\xb5"},
        {"bytes that are no UTF-8", "\xff\xc3(", "\\xFF\\xC3("},
        {"an overlong form and a surrogate", "\xc0\xaf\xed\xa0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},
        {"a sequence cut at the end", "a\xe2\x82", "a\\xE2\\x82"},
        {"signs the line's form uses", "=#= x ", "=#= x "},
    };
    // Only Compose and Parse are called here, and both work on text in memory, so the path need
    // not exist.
    const SettingsFile file("/nowhere/settings", "test-settings");
    for (const Case& c : cases) {
        const std::string text = file.Compose({{"name", c.value}});
        EXPECT_EQ(text, "test-settings 1\nname=" + c.written + "\n") << c.what;
        EXPECT_EQ(file.Parse(text), (Values{{"name", c.value}})) << c.what;
    }
    // One line a value, sorted by name; a name the file cannot hold is left out.
    EXPECT_EQ(
        file.Compose({{"b", "2"}, {"a.b-c_D9", "1"}, {"bad name", "x"}, {"a=b", "y"}, {"", "z"}}),
        "test-settings 1\na.b-c_D9=1\nb=2\n");
}

TEST(SettingsFileTest, AReaderTakesTheWholeLinesOfItsFormAndPassesOverTheRest)
{
    struct Case {
        const char* what;
        std::string text;
        Values values;
    };
    const std::string header = "test-settings 1\n";
    const Case cases[] = {
        {"whole lines", header + "a=1\nb=2\n", {{"a", "1"}, {"b", "2"}}},
        {"empty lines and comments", header + "\n# a=0\na=1\n\n", {{"a", "1"}}},
        {"the last line cut off", header + "a=1\nb=2", {{"a", "1"}}},
        {"a file cut inside its first line", "test-sett", {}},
        {"no first line", "a=1\n", {{"a", "1"}}},
        {"another version", "test-settings 2\na=1\n", {}},
        {"another format's first line", "other-settings 1\na=1\n", {{"a", "1"}}},
        {"lines ending in CR LF", "test-settings 1\r\na=1\r\n", {{"a", "1"}}},
        {"a name given twice: the last", header + "a=1\na=2\n", {{"a", "2"}}},
        {"a line without =", header + "a 1\nb=2\n", {{"b", "2"}}},
        {"a name of other signs", header + "a b=1\n\xc3\xbc=2\n=3\nc=4\n", {{"c", "4"}}},
        {"escapes no save writes",
         header + "a=\\q\nb=\\x4\nc=\\xG0\nd=end\\\ne=\\x41\\\\\\n\n",
         {{"e", "A\\\n"}}},
        {"raw control bytes",
         header + "a=x\ty\nb=x" + std::string(1, '\0') + "y\nc=\x1b[0m\nd=ok\n",
         {{"d", "ok"}}},
        {"binary junk between the lines",
         header + "a=1\n\x89PNG\r\n\x1a\n" + std::string(3, '\0') + "\xff\xfe\nb=2\n",
         {{"a", "1"}, {"b", "2"}}},
    };
    const SettingsFile file("/nowhere/settings", "test-settings");
    for (const Case& c : cases)
        EXPECT_EQ(file.Parse(c.text), c.values) << c.what;
}

TEST(SettingsFileTest, ASaveMakesItsFoldersPrivateAndKeepsWhatTheFileHeld)
{
    harness::TempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    // Neither "config" nor "config/program" exists yet, so the first save has to make both levels.
    const std::string path = temp.Path("config/program/settings");
    SettingsFile file(path, "test-settings");
    // A missing file reads as no values, not as an error.
    EXPECT_EQ(file.Read(), Values());

    // Update passes the callback the values it has just read, and what the callback leaves in the
    // map is what gets written.
    ASSERT_EQ(file.Update([](Values* values) {
        EXPECT_EQ(*values, Values());
        (*values)["a"] = "1";
    }),
              B_OK);
    // Both levels are checked, since a parent folder could be made with a wider mode than the last
    // one.
    for (const char* folder : {"config", "config/program"}) {
        struct stat st;
        ASSERT_EQ(stat(temp.Path(folder).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // Someone's edit, with a line no save writes, is what the next save starts from.
    std::ofstream(path) << "test-settings 1\nb=2\ndamaged\n";
    // The same SettingsFile object saved "a" earlier, yet only b arrives here: each Update starts
    // from the file as it is now, not from values remembered from the last save.
    ASSERT_EQ(file.Update([](Values* values) {
        EXPECT_EQ(*values, (Values{{"b", "2"}}));
        (*values)["c"] = "3";
    }),
              B_OK);
    // The "damaged" line has no "=", so it is not among the values and disappears with this save.
    EXPECT_EQ(Contents(path), "test-settings 1\nb=2\nc=3\n");
    EXPECT_EQ(file.Read(), (Values{{"b", "2"}, {"c", "3"}}));
    std::vector<std::string> beside;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp.Path("config/program")))
        beside.push_back(entry.path().filename().string());
    // A folder is listed in no fixed order, so the names are sorted before comparing. Finding just
    // these two also shows that a save leaves no working file behind, while the lock file stays.
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"settings", "settings.lock"}));

    // A file that is no regular file is not saved over.
    SettingsFile folder(temp.MakeFolder("config/folder"), "test-settings");
    EXPECT_EQ(folder.Update([](Values* values) { (*values)["a"] = "1"; }), B_IS_A_DIRECTORY);
    EXPECT_TRUE(fs::is_directory(temp.Path("config/folder")));
}

// Without the lock, a copy that reads the file while another is saving it would save
// over that copy's values with what it read before.
TEST(SettingsFileTest, CopiesSavingAtOnceEachKeepWhatTheOthersSaved)
{
    harness::TempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string path = temp.Path("settings");
    constexpr int kCopies = 6;
    constexpr int kSaves = 10;
    int start[2];
    // The pipe is the starting gate. A read on it blocks as long as any process holds the write
    // end open, so every copy has to close its inherited end as well as the parent.
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> copies;
    for (int copy = 0; copy < kCopies; copy++) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // All start together, when the pipe is closed.
            close(start[1]);
            char byte;
            // Nothing is ever written to the pipe, so 0, the end of file, is the one expected
            // result.
            if (read(start[0], &byte, 1) != 0)
                _exit(3);
            // Made after the fork, so the copies share only the files on disk and no object in
            // memory.
            SettingsFile file(path, "test-settings");
            for (int save = 0; save < kSaves; save++) {
                const std::string name = "copy" + std::to_string(copy) + "." + std::to_string(save);
                // _exit ends the copy without running destructors or exit handlers, so it neither
                // cleans up `temp` under the others nor goes on to run further tests.
                if (file.Update([&](Values* values) { (*values)[name] = "saved"; }) != B_OK)
                    _exit(2);
            }
            _exit(0);
        }
        copies.push_back(child);
    }
    close(start[0]);
    // This closes the parent's write end, and the copies can start once all of theirs are closed
    // too.
    close(start[1]);
    for (pid_t child : copies) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // On failure the raw wait status is printed: an exit code of 2, a failed save, shows as
        // 512, and 3, a failed start, as 768.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const Values values = SettingsFile(path, "test-settings").Read();
    // 6 copies with 10 saves give 60 distinct names, "copy0.0" to "copy5.9". A save that overwrote
    // another copy's value would lower the count, and the loop below names the lost one.
    EXPECT_EQ(values.size(), size_t(kCopies * kSaves));
    for (int copy = 0; copy < kCopies; copy++)
        for (int save = 0; save < kSaves; save++)
            EXPECT_EQ(values.count("copy" + std::to_string(copy) + "." + std::to_string(save)), 1u);
}

} // namespace
