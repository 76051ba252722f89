/*
 * Checks that TFApp takes its settings from typed attributes on a file standing for the
 * executable, falls back to a default for what is absent or malformed, and saves them back in the
 * same byte form. The usual path plants raw bytes with Store, has a new TFApp call ReadOptions,
 * looks at its members, then calls WriteOptions and fetches the raw bytes with Stored. The
 * executable's path and the environment are process-wide and must be set before ReadOptions.
 * WriteOptions comes after ReadOptions, because what counts as changed is measured against what
 * was read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/TFApp.h"
#include "kits/storage/Node.h"
#include "kits/support/TypeConstants.h"
#include "tests/harness/ScopedEnv.h"
#include "tests/harness/TempFolder.h"

namespace
{

namespace fs = std::filesystem;

// A stand-in for the executable, in a folder of the test's own, that the settings are
// read from and written to.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
        executable = (folder / "tarvik").string();
        std::ofstream(executable) << "not really a program";
        BApplication::SetLaunchArguments({});
        BApplication::SetExecutablePath(executable);
        // The default location is the oggenc found on PATH: one of the test's own.
        const char* path = getenv("PATH");
        // getenv points into the environment itself, so the text is copied before the setenv below
        // replaces it.
        savedPath = path != nullptr ? path : "";
        fs::create_directories(folder / "bin");
        defaultLocation = MakeProgram("bin/oggenc");
        setenv("PATH", (folder / "bin").c_str(), 1);
        // Where the settings go when the executable cannot hold them: the test's own.
        home.Set((folder / "home").string());
        configHome.Set((folder / "config").string());
        dataHome.Set((folder / "data").string());
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    // Makes a small script under the test's folder, with any folders above it, and returns its
    // full path. The parameter `executable` hides the field of that name here.
    std::string MakeProgram(const std::string& name, bool executable = true)
    {
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        // The mode is replaced, not added to: 0700, or 0400 with no execute bit for anyone. Even
        // root may not run a file without one, so the plain kind is passed over whoever runs the
        // tests.
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
        return path.string();
    }

    // Plants exactly `size` bytes under the given type, so a caller who wants the closing NUL
    // stored must count it. A failed ASSERT returns from this helper alone; the calling test goes
    // on.
    void Store(const char* name, type_code type, const void* data, size_t size)
    {
        BNode node(executable.c_str());
        ASSERT_EQ(node.InitCheck(), B_OK);
        ASSERT_EQ(node.WriteAttr(name, type, 0, data, size), ssize_t(size));
    }
    // Takes a uint8 and not a bool so that a test can store bytes other than 0 and 1.
    void StoreSwitch(const char* name, uint8 value) { Store(name, B_BOOL_TYPE, &value, 1); }
    // The value's bytes with any NULs kept, up to 4096 of them. A failed read gives "<error>",
    // which keeps a missing attribute apart from an empty one.
    std::string Stored(const char* name, type_code type)
    {
        BNode node(executable.c_str());
        char buffer[4096];
        ssize_t size = node.ReadAttr(name, type, 0, buffer, sizeof(buffer));
        return size < 0 ? std::string("<error>") : std::string(buffer, size_t(size));
    }

    harness::TempFolder temp{harness::TempFolder::kWithUserAttributes};
    // Members are initialised in the order they are declared, so `temp` has to stay above
    // `folder`.
    const fs::path folder = temp.Path();
    harness::ScopedEnv home{"HOME"};
    harness::ScopedEnv configHome{"XDG_CONFIG_HOME"};
    harness::ScopedEnv dataHome{"XDG_DATA_HOME"};
    std::string executable;
    std::string savedPath;
    std::string defaultLocation;
};

TEST_F(SettingsTest, FirstStartTakesEveryDefaultAndQuitStoresAllFour)
{
    TFApp app;
    app.ReadOptions();
    EXPECT_EQ(std::string(app.encoder_location.get()), defaultLocation);
    EXPECT_FALSE(app.dont_close_on_add);
    EXPECT_FALSE(app.dont_clear_on_open);
    EXPECT_TRUE(app.self_register_mime_type);

    // Nothing was changed since the read, yet the values are written, because the executable holds
    // none of them so far.
    app.WriteOptions();
    // Text is stored with its closing NUL, a switch as a single byte 0 or 1.
    EXPECT_EQ(Stored("encoder_location", B_STRING_TYPE), defaultLocation + '\0');
    EXPECT_EQ(Stored("dont_close_on_add", B_BOOL_TYPE), std::string(1, '\0'));
    EXPECT_EQ(Stored("dont_clear_on_open", B_BOOL_TYPE), std::string(1, '\0'));
    EXPECT_EQ(Stored("self_register_mime_type", B_BOOL_TYPE), std::string(1, '\1'));
}

TEST_F(SettingsTest, DefaultLocationIsTheFirstExecutableOggencOnPath)
{
    struct Case {
        const char* what;
        std::string path; // PATH, with @ for the test's folder
        std::string expected;
    };
    MakeProgram("plain/oggenc", false);
    MakeProgram("later/oggenc");
    fs::create_directories(folder / "empty");
    const Case cases[] = {
        {"first folder holding it", "@/empty:@/later:@/bin", "@/later/oggenc"},
        {"one that cannot run is passed over", "@/plain:@/bin", "@/bin/oggenc"},
        {"a relative folder never counts", "bin:@/later", "@/later/oggenc"},
        {"none on PATH: where Debian keeps it", "@/empty:@/plain", "/usr/bin/oggenc"},
        {"PATH empty", "", "/usr/bin/oggenc"},
    };
    // From here the relative folder "bin" in the cases would lead to a real, runnable oggenc, so
    // that case fails if relative folders are ever searched.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // Replaces each @ with the test's folder, one per pass, until none is left: "@/plain:@/bin"
    // takes two passes, and "/usr/bin/oggenc" comes back as it is.
    auto expand = [&](std::string text) {
        for (size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, folder.string());
        return text;
    };
    for (const Case& c : cases) {
        setenv("PATH", expand(c.path).c_str(), 1);
        // No case saves its options, so each new application finds no stored location and has to
        // search PATH.
        TFApp app;
        app.ReadOptions();
        EXPECT_EQ(std::string(app.encoder_location.get()), expand(c.expected)) << c.what;
    }
    // A stored location wins over the one found.
    Store("encoder_location", B_STRING_TYPE, "/opt/oggenc", 12);
    setenv("PATH", (folder / "bin").c_str(), 1);
    TFApp app;
    app.ReadOptions();
    EXPECT_STREQ(app.encoder_location.get(), "/opt/oggenc");
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(SettingsTest, MissingAttributesTakeDefaultsAndPresentOnesKeepTheirValues)
{
    // Both switches are stored as the opposite of their defaults, so a value that was ignored
    // would show.
    StoreSwitch("dont_clear_on_open", 1);
    StoreSwitch("self_register_mime_type", 0);
    TFApp app;
    app.ReadOptions();
    EXPECT_EQ(std::string(app.encoder_location.get()), defaultLocation);
    EXPECT_FALSE(app.dont_close_on_add);
    EXPECT_TRUE(app.dont_clear_on_open);
    EXPECT_FALSE(app.self_register_mime_type);
}

TEST_F(SettingsTest, LocationByteForms)
{
    struct Case {
        const char* what;
        std::string stored; // bytes of the attribute
        std::string expected;
    };
    // The location's buffer holds 1023 characters and a NUL. The lengths here fill it exactly and
    // overrun it; an attribute that is present but empty is an empty location, not the default.
    const std::string long1023(1023, 'a');
    const std::string long2000(2000, 'b');
    const Case cases[] = {
        {"empty text is one NUL", std::string(1, '\0'), ""},
        {"no bytes at all", std::string(), ""},
        {"1023 bytes and NUL", long1023 + '\0', long1023},
        {"longer than the buffer is cut to 1023", long2000 + '\0', std::string(1023, 'b')},
        {"missing NUL is terminated after the bytes", "/usr/bin/oggenc", "/usr/bin/oggenc"},
    };
    for (const Case& c : cases) {
        Store("encoder_location", B_STRING_TYPE, c.stored.data(), c.stored.size());
        TFApp app;
        app.ReadOptions();
        EXPECT_EQ(std::string(app.encoder_location.get()), c.expected) << c.what;
    }
}

TEST_F(SettingsTest, EmptyAndFullLengthLocationsRoundTrip)
{
    for (const std::string& location : {std::string(), std::string(1023, 'x')}) {
        {
            // The writing copy is gone before the next one reads, so the text can come back only
            // from what was stored.
            TFApp app;
            app.ReadOptions();
            strcpy(app.encoder_location.get(), location.c_str());
            app.WriteOptions();
        }
        // The NUL is always stored: 1 byte for the empty location, 1024 for the full one.
        EXPECT_EQ(Stored("encoder_location", B_STRING_TYPE).size(), location.size() + 1);
        TFApp app;
        app.ReadOptions();
        EXPECT_EQ(std::string(app.encoder_location.get()), location);
    }
}

// Each malformed attribute holds bytes that would give something other than the default if they
// were read anyway: 1 for a switch that defaults to false, 0 for one that defaults to true, "abcd"
// for the location.
TEST_F(SettingsTest, SwitchBytesAndMalformedAttributes)
{
    StoreSwitch("dont_close_on_add", 0x7F);                   // any non-zero byte is true
    Store("dont_clear_on_open", B_INT32_TYPE, "\1\0\0\0", 4); // wrong type: default
    Store("self_register_mime_type", B_BOOL_TYPE, "\0\0", 2); // wrong size: default
    Store("encoder_location", B_INT32_TYPE, "abcd", 4);       // wrong type: default
    TFApp app;
    app.ReadOptions();
    EXPECT_TRUE(app.dont_close_on_add);
    EXPECT_FALSE(app.dont_clear_on_open);
    EXPECT_TRUE(app.self_register_mime_type);
    EXPECT_EQ(std::string(app.encoder_location.get()), defaultLocation);
}

// Gone, as when a package's upgrade replaced it while it ran: the settings file takes
// the save.
TEST_F(SettingsTest, MissingExecutableGivesDefaultsAndIsNotMadeBySavingTheSettings)
{
    BApplication::SetExecutablePath((folder / "gone").string());
    TFApp app;
    app.ReadOptions();
    EXPECT_EQ(std::string(app.encoder_location.get()), defaultLocation);
    EXPECT_TRUE(app.self_register_mime_type);
    app.WriteOptions();
    EXPECT_FALSE(fs::exists(folder / "gone"));
    // SetUp names the config folder without making it, so the save has to create the folders as
    // well as the file.
    EXPECT_TRUE(fs::exists(folder / "config/tarvik/settings"));
}

TEST_F(SettingsTest, ExecutableThatCannotBeWrittenKeepsItsOldAttributes)
{
    StoreSwitch("dont_close_on_add", 1);
    const std::string before = Stored("dont_close_on_add", B_BOOL_TYPE);
    fs::permissions(executable,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root may write any file, so the attempt is made as an ordinary user, in a child
    // process that changes nothing else.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Dropping all three user ids leaves no way back to root. Exit code 2 tells the parent
        // that this step failed, so that it is not taken for a passed attempt.
        if (getuid() == 0 && setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        {
            // Deleted before _exit, which skips destructors: the application joins the
            // threads it started.
            TFApp app;
            app.ReadOptions();
            app.dont_close_on_add = false;
            strcpy(app.encoder_location.get(), "/changed");
            app.WriteOptions();
        }
        // Leaves at once, so the child neither returns into the test runner nor goes on to the
        // remaining tests.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code means something only for a child that ended by itself, so this comes first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Stored("dont_close_on_add", B_BOOL_TYPE), before);
    // The child changed the location too, and no attribute appeared for it.
    EXPECT_EQ(Stored("encoder_location", B_STRING_TYPE), "<error>");
}

TEST_F(SettingsTest, FilesAtOnceIsAFourByteCountThatReadsAsOneWhenItIsNotOne)
{
    const int32 most = TFApp::MaxFilesAtOnce();
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 32);
    struct Case {
        const char* what;
        std::string bytes; // empty: no attribute
        type_code type;
        int32 expected;
    };
    // The count's four bytes in the machine's own order, taken from the lambda's copy of the
    // value.
    auto bytesOf = [](int32 value) { return std::string(reinterpret_cast<char*>(&value), 4); };
    // A count out of range falls back to 1 and is not clamped: if the machine offers 8, a stored 8
    // reads as 8 but 9 reads as 1.
    const Case cases[] = {
        {"absent", "", B_INT32_TYPE, 1},
        {"one", bytesOf(1), B_INT32_TYPE, 1},
        {"the most this machine offers", bytesOf(most), B_INT32_TYPE, most},
        {"more than the processors", bytesOf(most + 1), B_INT32_TYPE, 1},
        {"zero", bytesOf(0), B_INT32_TYPE, 1},
        {"negative", bytesOf(-3), B_INT32_TYPE, 1},
        {"two bytes", std::string("\2\0", 2), B_INT32_TYPE, 1},
        {"eight bytes", bytesOf(1) + bytesOf(0), B_INT32_TYPE, 1},
        {"another type", bytesOf(1), B_STRING_TYPE, 1},
    };
    for (const Case& c : cases) {
        BNode node(executable.c_str());
        // Clears what the case before left. The result is not checked, since the first round has
        // nothing to remove.
        node.RemoveAttr("files_at_once");
        if (!c.bytes.empty())
            Store("files_at_once", c.type, c.bytes.data(), c.bytes.size());
        TFApp app;
        app.ReadOptions();
        EXPECT_EQ(app.files_at_once, c.expected) << c.what;
    }

    // The last case left an attribute of another type, so this save must replace the type along
    // with the bytes.
    TFApp app;
    app.ReadOptions();
    app.files_at_once = most;
    app.WriteOptions();
    EXPECT_EQ(Stored("files_at_once", B_INT32_TYPE), bytesOf(most));
}

TEST_F(SettingsTest, PanelFolderIsTextWithItsNulAndAnythingElseIsNoFolder)
{
    struct Case {
        const char* what;
        std::string bytes; // empty: no attribute
        type_code type;
        std::string expected;
    };
    // This folder is never created: the setting is kept as text, whether or not the path exists.
    const std::string folderPath = (folder / "Music").string();
    const Case cases[] = {
        {"absent", "", B_STRING_TYPE, ""},
        {"a path and its NUL", folderPath + '\0', B_STRING_TYPE, folderPath},
        {"without the NUL", folderPath, B_STRING_TYPE, folderPath},
        {"empty text", std::string(1, '\0'), B_STRING_TYPE, ""},
        {"another type", folderPath + '\0', B_INT32_TYPE, ""},
    };
    for (const Case& c : cases) {
        BNode node(executable.c_str());
        node.RemoveAttr("panel_folder");
        if (!c.bytes.empty())
            Store("panel_folder", c.type, c.bytes.data(), c.bytes.size());
        TFApp app;
        app.ReadOptions();
        EXPECT_EQ(app.panel_folder, c.expected) << c.what;
    }

    TFApp app;
    app.ReadOptions();
    app.panel_folder = folderPath;
    app.WriteOptions();
    EXPECT_EQ(Stored("panel_folder", B_STRING_TYPE), folderPath + '\0');
}

TEST_F(SettingsTest, TwoCopiesEachWriteOnlyWhatTheyChanged)
{
    TFApp first;
    first.ReadOptions();
    // With every setting present, the saves below are decided by what each copy changed and not by
    // what is absent.
    first.WriteOptions(); // the first quit stores every setting
    EXPECT_EQ(Stored("dont_close_on_add", B_BOOL_TYPE), std::string(1, '\0'));

    // Two copies start from the same stored settings; each changes something else.
    TFApp one, two;
    // Both copies must read before either writes. `two` then still holds the old location and
    // switch when it saves last, and would put them back if it wrote everything.
    one.ReadOptions();
    two.ReadOptions();
    one.dont_close_on_add = true;
    strcpy(one.encoder_location.get(), "/opt/one/oggenc");
    two.dont_clear_on_open = true;
    one.WriteOptions();
    two.WriteOptions(); // the last to quit keeps what the other changed
    EXPECT_EQ(Stored("encoder_location", B_STRING_TYPE), std::string("/opt/one/oggenc") + '\0');
    EXPECT_EQ(Stored("dont_close_on_add", B_BOOL_TYPE), std::string(1, '\1'));
    EXPECT_EQ(Stored("dont_clear_on_open", B_BOOL_TYPE), std::string(1, '\1'));

    // A setting changed back to what it was read as counts as unchanged; one removed
    // meanwhile is written again.
    BNode node(executable.c_str());
    ASSERT_EQ(node.RemoveAttr("self_register_mime_type"), B_OK);
    two.dont_clear_on_open = false;
    two.dont_clear_on_open = true;
    two.WriteOptions();
    EXPECT_EQ(Stored("self_register_mime_type", B_BOOL_TYPE), std::string(1, '\1'));
    // `two` has held false for this switch since its read, so even its second save leaves the
    // other copy's true alone.
    EXPECT_EQ(Stored("dont_close_on_add", B_BOOL_TYPE), std::string(1, '\1'));
}

} // namespace
