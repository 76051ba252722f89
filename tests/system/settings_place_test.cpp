// Where the settings live: on the executable's own attributes where the user may write
// them, else in the user's settings file, $XDG_CONFIG_HOME/tarvik/settings. Read setting
// by setting (attribute, else the file's line, else the default), saved where they live,
// read back exactly, and kept whole when two copies of the program save one after the
// other. An executable the user may not write needs an ordinary user, since root may
// write any file: those tests give up root first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "app/MainWindow.h"
#include "app/TFApp.h"
#include "kits/app/AppDefs.h"
#include "kits/storage/Node.h"
#include "kits/support/TypeConstants.h"
#include "options/SettingValues.h"
#include "tests/harness/FolderWithoutUserAttributes.h"
#include "tests/harness/Harness.h"
#include "tests/harness/ScopedEnv.h"
#include "tests/system/SystemFixture.h"

namespace
{

namespace fs = std::filesystem;

SettingValues ValuesOf(const TFApp& app)
{
    return {app.encoder_location.get(),  app.dont_close_on_add, app.dont_clear_on_open,
            app.self_register_mime_type, app.files_at_once,     app.panel_folder};
}

std::string SwitchText(bool on)
{
    return on ? "true" : "false";
}

// The settings file's text for plain values, as the program writes it: a first line,
// then the settings by name.
std::string FileText(const SettingValues& values)
{
    return "tarvik-settings 1\n"
           "dont_clear_on_open=" +
           SwitchText(values.dontClearOnOpen) +
           "\ndont_close_on_add=" + SwitchText(values.dontCloseOnAdd) +
           "\nencoder_location=" + values.encoderLocation +
           "\nfiles_at_once=" + std::to_string(values.filesAtOnce) +
           "\npanel_folder=" + values.panelFolder +
           "\nself_register_mime_type=" + SwitchText(values.selfRegisterMimeType) + "\n";
}

// Every user extended attribute of the file, by its full name, with its bytes.
std::map<std::string, std::string> AttributesOf(const std::string& path)
{
    std::map<std::string, std::string> attributes;
    std::string names(size_t(std::max<ssize_t>(listxattr(path.c_str(), nullptr, 0), 0)), '\0');
    names.resize(size_t(std::max<ssize_t>(listxattr(path.c_str(), names.data(), names.size()), 0)));
    for (size_t start = 0; start < names.size(); start = names.find('\0', start) + 1) {
        const std::string name = names.c_str() + start;
        if (!name.starts_with("user."))
            continue;
        std::string value(
            size_t(std::max<ssize_t>(getxattr(path.c_str(), name.c_str(), nullptr, 0), 0)), '\0');
        value.resize(size_t(std::max<ssize_t>(
            getxattr(path.c_str(), name.c_str(), value.data(), value.size()), 0)));
        attributes[name] = value;
    }
    return attributes;
}

// The attributes that hold `values`, byte for byte: the type code, big endian, then the
// value's bytes.
std::map<std::string, std::string> AttributesFor(const SettingValues& values)
{
    auto typed = [](type_code type, const std::string& bytes) {
        std::string raw = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
        return raw + bytes;
    };
    auto switchByte = [](bool on) { return std::string(1, on ? '\1' : '\0'); };
    const int32 count = values.filesAtOnce;
    return {
        {"user.encoder_location", typed(B_STRING_TYPE, values.encoderLocation + '\0')},
        {"user.dont_close_on_add", typed(B_BOOL_TYPE, switchByte(values.dontCloseOnAdd))},
        {"user.dont_clear_on_open", typed(B_BOOL_TYPE, switchByte(values.dontClearOnOpen))},
        {"user.self_register_mime_type",
         typed(B_BOOL_TYPE, switchByte(values.selfRegisterMimeType))},
        {"user.files_at_once",
         typed(B_INT32_TYPE, std::string(reinterpret_cast<const char*>(&count), sizeof(count)))},
        {"user.panel_folder", typed(B_STRING_TYPE, values.panelFolder + '\0')},
    };
}

class SettingsPlaceTest : public SystemTest
{
protected:
    void SetUp() override
    {
        SystemTest::SetUp();
        BApplication::SetLaunchArguments({});
        // The default location is the oggenc found on PATH: one of the test's own.
        defaults.encoderLocation = MakeFile("bin/oggenc", "#!/bin/sh\n");
        fs::permissions(defaults.encoderLocation, fs::perms::owner_all | fs::perms::others_exec);
        path.Set(Path("bin"));
        home.Set(Path("home"));
        settingsFile = Path("xdg-config/tarvik/settings");
        const int32 most = TFApp::MaxFilesAtOnce();
        onExecutable = {"/opt/attributes/oggenc", true, true, false, std::min(2, most),
                        "/attributes/Music"};
        inFile = {"/opt/file/oggenc", true, false, false, std::min(3, most), "/file/Music"};
    }

    // What the program starts from.
    SettingValues Read()
    {
        TFApp reader;
        reader.ReadOptions();
        return ValuesOf(reader);
    }
    // A run of the program: it reads the settings, `change` changes them, it quits.
    void Run(const std::function<void(TFApp&)>& change)
    {
        TFApp run;
        run.ReadOptions();
        change(run);
        run.WriteOptions();
    }
    void Store(const SettingValues& values)
    {
        for (const auto& [name, bytes] : AttributesFor(values))
            ASSERT_EQ(setxattr(executable.c_str(), name.c_str(), bytes.data(), bytes.size(), 0), 0)
                << name;
    }
    void WriteSettingsFile(const std::string& text)
    {
        MakeFile("xdg-config/tarvik/settings", text);
    }
    std::optional<std::string> SettingsFileText()
    {
        if (!fs::exists(settingsFile))
            return std::nullopt;
        return ReadFile(settingsFile);
    }
    void MakeExecutableReadOnly()
    {
        fs::permissions(executable, fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::others_read);
    }

    harness::ScopedEnv path{"PATH"};
    harness::ScopedEnv home{"HOME"};
    std::string settingsFile;
    SettingValues defaults;
    SettingValues onExecutable; // each unlike the defaults
    SettingValues inFile;       // unlike the defaults and, but for one switch, the attributes
};

TEST_F(SettingsPlaceTest, OnTheExecutableWhereItMayBeWrittenElseInTheSettingsFile)
{
    struct Case {
        const char* what;
        bool readOnly;
        bool attributes; // the executable holds onExecutable
        bool file;       // the settings file holds inFile
        SettingValues read;
        bool savedOnExecutable; // else in the file
    };
    const Case cases[] = {
        {"writable, with attributes", false, true, false, onExecutable, true},
        {"writable, with attributes and a file: the attributes win", false, true, true,
         onExecutable, true},
        {"writable without attributes: the file's, kept on the executable from now on", false,
         false, true, inFile, true},
        {"writable, nothing stored: the defaults", false, false, false, defaults, true},
        {"read-only with attributes: they are passed over", true, true, false, defaults, false},
        {"read-only with attributes and a file: the file", true, true, true, inFile, false},
        {"read-only, nothing stored: the defaults", true, false, false, defaults, false},
    };
    ASSERT_NO_FATAL_FAILURE(BecomeOrdinaryUser());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::permissions(executable, fs::perms::owner_read | fs::perms::owner_write);
        for (const auto& attribute : AttributesOf(executable))
            ASSERT_EQ(removexattr(executable.c_str(), attribute.first.c_str()), 0);
        fs::remove(settingsFile);
        if (c.attributes) {
            ASSERT_NO_FATAL_FAILURE(Store(onExecutable));
        }
        if (c.file)
            WriteSettingsFile(FileText(inFile));
        if (c.readOnly)
            MakeExecutableReadOnly();
        const auto attributesBefore = AttributesOf(executable);
        const std::optional<std::string> fileBefore = SettingsFileText();

        EXPECT_EQ(Read(), c.read);
        Run([](TFApp& app) { strcpy(app.encoder_location.get(), "/changed/oggenc"); });
        SettingValues changed = c.read;
        changed.encoderLocation = "/changed/oggenc";
        EXPECT_EQ(Read(), changed) << "the next start";
        if (c.savedOnExecutable) {
            EXPECT_EQ(AttributesOf(executable), AttributesFor(changed));
            EXPECT_EQ(SettingsFileText(), fileBefore) << "the file was changed";
        } else {
            EXPECT_EQ(AttributesOf(executable), attributesBefore) << "the attributes were changed";
            EXPECT_EQ(SettingsFileText(), FileText(changed));
        }
    }
}

// The program itself, through its window: a change in "Program options" survives the
// quit of a copy that may not write its executable.
TEST_F(SettingsPlaceTest, TheProgramQuitFromItsMenuKeepsAChangeInTheFile)
{
    ASSERT_NO_FATAL_FAILURE(BecomeOrdinaryUser());
    MakeExecutableReadOnly();
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(harness::SelectTab(window, "TabView", 2));
    harness::Click(harness::FindView(window, "DontCloseOnAdd"));
    ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "Exit"));
    ASSERT_TRUE(WaitForQuit());

    SettingValues expected = defaults;
    expected.dontCloseOnAdd = true;
    EXPECT_EQ(SettingsFileText(), FileText(expected));
    EXPECT_EQ(AttributesOf(executable), (std::map<std::string, std::string>{}));
    app.reset();
    EXPECT_EQ(Read(), expected);
}

TEST_F(SettingsPlaceTest, DamagedSettingsTakeTheirDefaultsAndTheOthersKeepTheirValues)
{
    const std::string most = std::to_string(TFApp::MaxFilesAtOnce());
    struct Case {
        const char* what;
        std::string from, to; // one line of the file replaced, "" for none
        std::function<void(SettingValues&)> expect;
    };
    const std::string locationLine = "encoder_location=/opt/file/oggenc\n";
    const std::string countLine = "files_at_once=" + std::to_string(inFile.filesAtOnce) + "\n";
    const std::string panelLine = "panel_folder=/file/Music\n";
    const std::string lastLine = "self_register_mime_type=false\n";
    auto location = [&](SettingValues& v) { v.encoderLocation = defaults.encoderLocation; };
    auto count = [](SettingValues& v) { v.filesAtOnce = 1; };
    auto noFolder = [](SettingValues& v) { v.panelFolder.clear(); };
    const std::vector<Case> cases = {
        {"a damaged line", locationLine, "encoder_location /opt/file/oggenc\n", location},
        {"a switch that is no word of the file", "dont_close_on_add=true\n",
         "dont_close_on_add=yes\n", [](SettingValues& v) { v.dontCloseOnAdd = false; }},
        {"no files at once", countLine, "files_at_once=0\n", count},
        {"more files at once than processors", countLine, "files_at_once=" + most + "1\n", count},
        {"a count that is no number", countLine, "files_at_once=2x\n", count},
        {"a signed count", countLine, "files_at_once=+2\n", count},
        {"a location too long for one", locationLine,
         "encoder_location=/" + std::string(SettingValues::kLocationCapacity - 1, 'l') + "\n",
         location},
        {"a folder too long for a path", panelLine,
         "panel_folder=/" + std::string(SettingValues::kPanelFolderCapacity - 1, 'p') + "\n",
         noFolder},
        {"a path holding a NUL", panelLine, "panel_folder=/file\\x00/Music\n", noFolder},
        {"a damaged escape", locationLine, "encoder_location=/opt\\q\n", location},
        {"an unknown setting", "", "colour=blue\n", [](SettingValues&) {}},
        {"the file cut inside its last line", lastLine, "self_register_mime_type=fal",
         [](SettingValues& v) { v.selfRegisterMimeType = true; }},
        {"binary junk among the lines", panelLine,
         panelLine + "\x89PNG\r\n\x1a\n" + std::string(4, '\0') + "\xff\xfe\x01\n",
         [](SettingValues&) {}},
        {"another version of the file", "tarvik-settings 1\n", "tarvik-settings 2\n",
         [&](SettingValues& v) { v = defaults; }},
    };
    ASSERT_NO_FATAL_FAILURE(BecomeOrdinaryUser());
    MakeExecutableReadOnly();
    const std::string good = FileText(inFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = good;
        if (c.from.empty())
            text += c.to;
        else
            text.replace(text.find(c.from), c.from.size(), c.to);
        WriteSettingsFile(text);
        SettingValues expected = inFile;
        c.expect(expected);
        EXPECT_EQ(Read(), expected);
    }

    // A save keeps what it cannot read as a setting and drops what is no line of the file.
    WriteSettingsFile(good + "colour=blue\n\x01junk\n");
    Run([](TFApp& app) { app.dont_clear_on_open = true; });
    std::string saved = good;
    saved.replace(saved.find("dont_clear_on_open=false"), 24, "dont_clear_on_open=true");
    saved.insert(saved.find('\n') + 1, "colour=blue\n");
    EXPECT_EQ(SettingsFileText(), saved);
}

TEST_F(SettingsPlaceTest, PathsWithAnyBytesComeBackExactly)
{
    const std::vector<std::string> paths = {
        "/a folder\nwith a line break/oggenc",
        "/back\\slash\\n\\x41",
        std::string("/tab\tcr\r\x01\x1f\x7f"),
        "/h\xc3\xa9/M\xc3\xbcsik",
        "/bytes \xff\xfe\xc3( that are no UTF-8",
        "=#starts with the line's signs",
        " blanks at both ends ",
        "",
        std::string(SettingValues::kLocationCapacity - 1, 'l'),
    };
    ASSERT_NO_FATAL_FAILURE(BecomeOrdinaryUser());
    MakeExecutableReadOnly();
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string folder = path + "/Music";
        Run([&](TFApp& app) {
            strcpy(app.encoder_location.get(), path.c_str());
            app.panel_folder = folder;
        });
        const SettingValues read = Read();
        EXPECT_EQ(read.encoderLocation, path);
        EXPECT_EQ(read.panelFolder, folder);
        // One line a setting, whatever the paths hold.
        const std::string text = SettingsFileText().value_or("");
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
        EXPECT_EQ(std::count_if(text.begin(), text.end(),
                                [](char c) { return c != '\n' && (unsigned char)c < 0x20; }),
                  0);
    }
}

TEST_F(SettingsPlaceTest, TwoCopiesQuittingOneAfterTheOtherKeepBothChanges)
{
    ASSERT_NO_FATAL_FAILURE(BecomeOrdinaryUser());
    MakeExecutableReadOnly();
    Run([](TFApp&) {}); // the first quit stores every setting
    ASSERT_EQ(SettingsFileText(), FileText(defaults));

    TFApp one, two;
    one.ReadOptions();
    two.ReadOptions();
    strcpy(one.encoder_location.get(), "/opt/one/oggenc");
    one.dont_close_on_add = true;
    two.panel_folder = "/two/Music";
    two.self_register_mime_type = false;
    one.WriteOptions();
    two.WriteOptions(); // the last to quit keeps what the other changed
    SettingValues both = defaults;
    both.encoderLocation = "/opt/one/oggenc";
    both.dontCloseOnAdd = true;
    both.panelFolder = "/two/Music";
    both.selfRegisterMimeType = false;
    EXPECT_EQ(SettingsFileText(), FileText(both));

    // A setting changed back to what it was read as counts as unchanged; one taken out of
    // the file meanwhile is written again.
    std::string text = FileText(both);
    text.erase(text.find("files_at_once="),
               text.find("panel_folder=") - text.find("files_at_once="));
    WriteSettingsFile(text);
    two.dont_close_on_add = true;
    two.dont_close_on_add = false;
    two.WriteOptions();
    EXPECT_EQ(SettingsFileText(), FileText(both));
}

// $XDG_CONFIG_HOME counts only when it is an absolute path, as the XDG base folders say;
// the folders the save makes are the user's alone.
TEST_F(SettingsPlaceTest, TheFileIsInTheConfigHomeWhenItIsAbsoluteElseInDotConfig)
{
    struct Case {
        const char* what;
        std::optional<std::string> configHome;
        std::string file; // in the test's folder
    };
    const Case cases[] = {
        {"absolute", Path("elsewhere/config"), "elsewhere/config/tarvik/settings"},
        {"unset", std::nullopt, "home/.config/tarvik/settings"},
        {"empty", "", "home/.config/tarvik/settings"},
        {"relative", "relative/config", "home/.config/tarvik/settings"},
    };
    ASSERT_NO_FATAL_FAILURE(BecomeOrdinaryUser());
    MakeExecutableReadOnly();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        Run([](TFApp& app) { app.dont_clear_on_open = true; });
        ASSERT_TRUE(fs::exists(Path(c.file)));
        EXPECT_TRUE(Read().dontClearOnOpen);
        EXPECT_FALSE(fs::exists(Path("relative")));
        const fs::path made = Path(c.file);
        for (const fs::path& level : {made.parent_path(), made.parent_path().parent_path()}) {
            struct stat st;
            ASSERT_EQ(stat(level.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u) << level;
        }
        fs::remove_all(made.parent_path().parent_path());
    }
    ASSERT_EQ(chdir("/"), 0);
}

// Where the executable can hold no attributes for reasons other than its mode bits. The
// file's settings are read and the change is saved to the file; the executable keeps what
// it had.
class SettingsElsewhereTest : public SettingsPlaceTest
{
protected:
    void ExpectTheFileHoldsTheSettings()
    {
        WriteSettingsFile(FileText(inFile));
        const auto attributesBefore = AttributesOf(executable);
        EXPECT_EQ(Read(), inFile);
        Run([](TFApp& app) { app.files_at_once = 1; });
        SettingValues changed = inFile;
        changed.filesAtOnce = 1;
        EXPECT_EQ(SettingsFileText(), FileText(changed));
        EXPECT_EQ(Read(), changed);
        EXPECT_EQ(AttributesOf(executable), attributesBefore);
    }
};

TEST_F(SettingsElsewhereTest, OnAFileSystemWithoutUserAttributes)
{
    harness::FolderWithoutUserAttributes place(folder);
    if (!place.IsValid())
        GTEST_SKIP() << place.Reason();
    executable = (place.Path() / "tarvik").string();
    std::ofstream(executable) << "stand-in executable";
    BApplication::SetExecutablePath(executable);
    ExpectTheFileHoldsTheSettings();
}

// Root may write any file but an immutable one.
TEST_F(SettingsElsewhereTest, AnImmutableExecutableEvenForRoot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root sets the immutable flag";
    ASSERT_NO_FATAL_FAILURE(Store(onExecutable));
    const int fd = open(executable.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    ASSERT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
    const int plain = flags;
    flags |= FS_IMMUTABLE_FL;
    if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
        const int error = errno;
        close(fd);
        GTEST_SKIP() << "the immutable flag cannot be set here: " << strerror(error);
    }
    ExpectTheFileHoldsTheSettings();
    // The folder cannot go while the file is immutable.
    EXPECT_EQ(ioctl(fd, FS_IOC_SETFLAGS, &plain), 0);
    close(fd);
}

} // namespace
