#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/TFApp.h"
#include "storage/Node.h"
#include "support/TypeConstants.h"

namespace
{

namespace fs = std::filesystem;

constexpr const char* kDefaultLocation = "/boot/home/config/bin/oggenc";

// A stand-in for the executable, in a folder of the test's own, that the settings are
// read from and written to.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tvk-settings-" + std::to_string(getpid()));
        fs::create_directories(folder);
        executable = (folder / "tarvik").string();
        std::ofstream(executable) << "not really a program";
        BApplication::SetLaunchArguments({});
        BApplication::SetExecutablePath(executable);
    }
    void TearDown() override { fs::remove_all(folder); }

    void Store(const char* name, type_code type, const void* data, size_t size)
    {
        BNode node(executable.c_str());
        ASSERT_EQ(node.InitCheck(), B_OK);
        ASSERT_EQ(node.WriteAttr(name, type, 0, data, size), ssize_t(size));
    }
    void StoreSwitch(const char* name, uint8 value) { Store(name, B_BOOL_TYPE, &value, 1); }
    std::string Stored(const char* name, type_code type)
    {
        BNode node(executable.c_str());
        char buffer[4096];
        ssize_t size = node.ReadAttr(name, type, 0, buffer, sizeof(buffer));
        return size < 0 ? std::string("<error>") : std::string(buffer, size_t(size));
    }

    fs::path folder;
    std::string executable;
};

TEST_F(SettingsTest, FirstStartTakesEveryDefaultAndQuitStoresAllFour)
{
    TFApp app;
    app.ReadOptions();
    EXPECT_STREQ(app.encoder_location.get(), kDefaultLocation);
    EXPECT_FALSE(app.dont_close_on_add);
    EXPECT_FALSE(app.dont_clear_on_open);
    EXPECT_TRUE(app.self_register_mime_type);

    app.WriteOptions();
    EXPECT_EQ(Stored("encoder_location", B_STRING_TYPE),
              std::string(kDefaultLocation, strlen(kDefaultLocation) + 1));
    EXPECT_EQ(Stored("dont_close_on_add", B_BOOL_TYPE), std::string(1, '\0'));
    EXPECT_EQ(Stored("dont_clear_on_open", B_BOOL_TYPE), std::string(1, '\0'));
    EXPECT_EQ(Stored("self_register_mime_type", B_BOOL_TYPE), std::string(1, '\1'));
}

TEST_F(SettingsTest, MissingAttributesTakeDefaultsAndPresentOnesKeepTheirValues)
{
    StoreSwitch("dont_clear_on_open", 1);
    StoreSwitch("self_register_mime_type", 0);
    TFApp app;
    app.ReadOptions();
    EXPECT_STREQ(app.encoder_location.get(), kDefaultLocation);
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
            TFApp app;
            app.ReadOptions();
            strcpy(app.encoder_location.get(), location.c_str());
            app.WriteOptions();
        }
        EXPECT_EQ(Stored("encoder_location", B_STRING_TYPE).size(), location.size() + 1);
        TFApp app;
        app.ReadOptions();
        EXPECT_EQ(std::string(app.encoder_location.get()), location);
    }
}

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
    EXPECT_STREQ(app.encoder_location.get(), kDefaultLocation);
}

TEST_F(SettingsTest, MissingExecutableGivesDefaultsAndWritesNothing)
{
    BApplication::SetExecutablePath((folder / "gone").string());
    TFApp app;
    app.ReadOptions();
    EXPECT_STREQ(app.encoder_location.get(), kDefaultLocation);
    EXPECT_TRUE(app.self_register_mime_type);
    app.WriteOptions();
    EXPECT_FALSE(fs::exists(folder / "gone"));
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
        if (getuid() == 0 && setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        TFApp app;
        app.ReadOptions();
        app.dont_close_on_add = false;
        strcpy(app.encoder_location.get(), "/changed");
        app.WriteOptions();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Stored("dont_close_on_add", B_BOOL_TYPE), before);
    EXPECT_EQ(Stored("encoder_location", B_STRING_TYPE), "<error>");
}

} // namespace
