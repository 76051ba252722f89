// The program itself, started on an X display (Xvfb in the test run) with documents as
// its arguments, the way the desktop starts it: its main window shows what they hold,
// which a person saves through "List" > "Save..." and the save panel; "List" > "Exit"
// then ends it with status 0, its settings written to its executable.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/ProgramOnDisplay.h"

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace e2e;

// The names of the file's extended attributes.
std::vector<std::string> AttributeNames(const fs::path& path)
{
    std::vector<std::string> names;
    ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size <= 0)
        return names;
    std::string all(size_t(size), '\0');
    size = listxattr(path.c_str(), all.data(), all.size());
    if (size <= 0)
        return names;
    all.resize(size_t(size));
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        names.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return names;
}

class LaunchE2E : public ProgramOnDisplay
{
protected:
    // Opens "List" with a click on its title and walks its menu with these keys, given
    // to the menu's own window as the keyboard's focus.
    void ChooseFromListMenu(const std::string& mainWindow, const std::vector<std::string>& keys)
    {
        Click(mainWindow, kListTitleX, kListTitleY);
        const std::string menu = WaitForWindow("List");
        ASSERT_FALSE(menu.empty()) << "the List menu did not open";
        Keys(menu, keys);
    }
    // "List" > "Save..." (its second item; Down from no highlight goes to the first),
    // the name typed into the panel, which starts in the working directory with the
    // keyboard in its name field; the bytes saved.
    std::string SaveThroughTheMenu(const std::string& mainWindow, const std::string& name)
    {
        ChooseFromListMenu(mainWindow, {"Down", "Down", "Return"});
        const std::string panel = WaitForWindow("Save list");
        if (panel.empty()) {
            ADD_FAILURE() << "the Save list panel did not show";
            return {};
        }
        Xdotool({"windowfocus", "--sync", panel, "type", name});
        Xdotool({"windowfocus", "--sync", panel, "key", "Return"});
        const fs::path saved = fFolder / name;
        // The new list is moved into place only once it is complete.
        if (!WaitUntil([&] { return fs::exists(saved); }, 20s)) {
            ADD_FAILURE() << "nothing was saved";
            return {};
        }
        // The panel is modal: the main window takes clicks again once it has gone.
        EXPECT_TRUE(WaitForNoWindow("Save list")) << "the Save list panel stayed";
        return ReadFile(saved);
    }
};

TEST_F(LaunchE2E, TheListGivenAtLaunchIsShownSavedFromTheMenuAndExitWritesTheSettings)
{
    // Written the way another program or a person might: a comment and a row mark other
    // than "0", so that the saved file can only have come from the rows.
    const fs::path given = fFolder / "library.tvk";
    std::ofstream(given, std::ios::binary) << kHeader << "# the good ones\n"
                                           << "0;/music/one.wav\n"
                                           << "7;/music/two;three.wav\n"
                                           << "0;/music/with blanks.ogg\n";
    ASSERT_NO_FATAL_FAILURE(Start({given.string()}));

    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";

    EXPECT_EQ(SaveThroughTheMenu(mainWindow, "saved.tvk"), kHeader + "0;/music/one.wav\n"
                                                                     "0;/music/two;three.wav\n"
                                                                     "0;/music/with blanks.ogg\n");

    // "Exit" is the last item of "List": Up from no highlight goes round to it.
    ASSERT_NO_FATAL_FAILURE(ChooseFromListMenu(mainWindow, {"Up", "Return"}));
    int status = -1;
    ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "the program is still running";
    EXPECT_EQ(status, 0);
    std::string output;
    EXPECT_TRUE(fProgram->ReadToEnd(&output, 5s)) << "its output did not end";

    const std::vector<std::string> names = AttributeNames(fExecutable);
    for (const char* setting : {"user.encoder_location", "user.dont_close_on_add",
                                "user.dont_clear_on_open", "user.self_register_mime_type"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), setting), names.end())
            << setting << " is not on the executable";
        EXPECT_GT(getxattr(fExecutable.c_str(), setting, nullptr, 0), 0) << setting;
    }
}

// A list copied from elsewhere (no type of its own) and two recordings, as a person starts
// the program on them from a shell: the list is opened, the recordings follow as rows.
TEST_F(LaunchE2E, EveryDocumentGivenAtLaunchIsHandledAsWhatItIs)
{
    const fs::path list = fFolder / "copied.tvk";
    std::ofstream(list, std::ios::binary) << kHeader << "0;/music/listed.wav\n";
    const fs::path one = fs::canonical(fFolder) / "one.wav";
    const fs::path two = fs::canonical(fFolder) / "two.wav";
    WriteTone(one, 1, 440);
    WriteTone(two, 1, 330);
    ASSERT_NO_FATAL_FAILURE(Start({list.string(), one.string(), two.string()}));
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    EXPECT_EQ(SaveThroughTheMenu(mainWindow, "saved.tvk"),
              kHeader + "0;/music/listed.wav\n0;" + one.string() + "\n0;" + two.string() + "\n");
}

} // namespace
