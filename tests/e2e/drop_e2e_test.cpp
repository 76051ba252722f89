// Files dragged from a file manager: a drag source of the tests speaks XDND with
// text/uri-list as file managers do and drops on the list under the test's pointer.
// Percent-encoded names, a "file://host/" form and a URI that is no local file arrive
// as the right rows, in the order of the drop; the list saved through "List" > "Save..."
// shows them byte for byte.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "e2e/ProgramOnDisplay.h"

namespace
{

namespace fs = std::filesystem;
using namespace e2e;

class DropE2E : public ProgramOnDisplay
{
};

std::string HostName()
{
    char name[256] = {};
    gethostname(name, sizeof(name) - 1);
    return name;
}

TEST_F(DropE2E, FilesDraggedFromAFileManagerBecomeRowsInTheirOrder)
{
    const fs::path music = fFolder / "music";
    fs::create_directories(music);
    struct Dropped {
        std::string name;
        std::string uriPath; // percent-encoded, as file managers send it
    };
    const std::vector<Dropped> files = {
        {"with blank.wav", "with%20blank.wav"},
        {"100% sure.wav", "100%25%20sure.wav"},
        {"\xc3\xa9t\xc3\xa9.wav", "%C3%A9t%C3%A9.wav"},
    };
    for (const Dropped& file : files)
        std::ofstream(music / file.name) << "RIFF";
    const std::string folderUri = "file://" + music.string() + "/";
    const std::vector<std::string> uris = {
        folderUri + files[0].uriPath,
        "file://" + HostName() + music.string() + "/" + files[1].uriPath,
        "http://example.invalid/not-a-file.wav",
        folderUri + files[2].uriPath,
    };

    ASSERT_NO_FATAL_FAILURE(Start({}));
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    // The pointer over the list, as at the end of a drag.
    Xdotool({"mousemove", "--window", mainWindow, "150", "100"});
    std::vector<std::string> drag = {TVK_XDND_SOURCE};
    drag.insert(drag.end(), uris.begin(), uris.end());
    std::string output, error;
    ASSERT_TRUE(RunToEnd(drag, &output, 30s, &error)) << error << output;

    // "Save..." is the second item of "List"; the panel starts in the working folder.
    Click(mainWindow, kListTitleX, kListTitleY);
    const std::string menu = WaitForWindow("List");
    ASSERT_FALSE(menu.empty()) << "the List menu did not open";
    Keys(menu, {"Down", "Down", "Return"});
    const std::string panel = WaitForWindow("Save list");
    ASSERT_FALSE(panel.empty()) << "the Save list panel did not show";
    Xdotool({"windowfocus", "--sync", panel, "type", "dropped.tvk"});
    Keys(panel, {"Return"});
    const fs::path saved = fFolder / "dropped.tvk";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(saved); }, 20s)) << "nothing was saved";

    std::string expected = kHeader;
    for (const Dropped& file : files)
        expected += "0;" + (music / file.name).string() + "\n";
    EXPECT_EQ(ReadFile(saved), expected);
}

} // namespace
