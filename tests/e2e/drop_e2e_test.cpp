// Files dragged from a file manager: a drag source of the tests speaks XDND with
// text/uri-list as file managers do and drops on the window under the test's pointer.
// Percent-encoded names, a "file://host/" form and a URI that is no local file arrive
// as the right rows, in the order of the drop; so do thousands of files, whose list the
// source hands over in pieces as GTK does. While an alert holds the main window, the
// source hears that its drop was refused and no row comes of it. The list saved through
// "List" > "Save..." shows the rows byte for byte.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "kits/storage/Node.h"
#include "kits/support/TypeConstants.h"
#include "tests/e2e/ProgramOnDisplay.h"

namespace
{

namespace fs = std::filesystem;
using namespace e2e;

// What the source says when the target accepts the drag and then takes the files.
constexpr char kTaken[] = "status accepted\nfinished accepted\n";

// A drag source run to its end: what it heard from the target, and its exit status.
struct Heard {
    std::string output;
    int status = -1;
};

class DropE2E : public ProgramOnDisplay
{
protected:
    // Drags with the pointer at this point of the window; `arguments` are the source's.
    Heard Drag(const std::string& window, int x, int y, std::vector<std::string> arguments)
    {
        Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
        arguments.insert(arguments.begin(), TVK_XDND_SOURCE);
        std::string error;
        std::unique_ptr<ChildProcess> source = ChildProcess::Start(arguments, {}, &error);
        Heard heard;
        EXPECT_TRUE(source) << error;
        if (!source)
            return heard;
        EXPECT_TRUE(source->ReadToEnd(&heard.output, 120s)) << "the source did not end";
        EXPECT_TRUE(source->WaitForExit(&heard.status, 20s));
        return heard;
    }

    // The list as "List" > "Save..." writes it, into the test's folder under this name.
    std::string SavedList(const std::string& mainWindow, const std::string& name)
    {
        // "Save..." is the second item of "List"; the panel starts in the working folder.
        Click(mainWindow, kListTitleX, kListTitleY);
        const std::string menu = WaitForWindow("List");
        EXPECT_FALSE(menu.empty()) << "the List menu did not open";
        Keys(menu, {"Down", "Down", "Return"});
        const std::string panel = WaitForWindow("Save list");
        EXPECT_FALSE(panel.empty()) << "the Save list panel did not show";
        if (panel.empty())
            return "";
        Xdotool({"windowfocus", "--sync", panel, "type", name});
        Keys(panel, {"Return"});
        const fs::path saved = fFolder / name;
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(saved); }, 60s)) << "nothing was saved";
        return ReadFile(saved);
    }
};

std::string HostName()
{
    char name[256] = {};
    gethostname(name, sizeof(name) - 1);
    return name;
}

// A file URI as file managers write one: every byte but the unreserved ones escaped.
std::string FileUri(const fs::path& path)
{
    std::string uri = "file://";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += char(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof(escape), "%%%02X", c);
            uri += escape;
        }
    }
    return uri;
}

fs::path MakeFile(const fs::path& path)
{
    std::ofstream(path) << "RIFF";
    return path;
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
        MakeFile(music / file.name);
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
    EXPECT_EQ(Drag(mainWindow, 150, 100, uris).output, kTaken);

    std::string expected = kHeader;
    for (const Dropped& file : files)
        expected += "0;" + (music / file.name).string() + "\n";
    EXPECT_EQ(SavedList(mainWindow, "dropped.tvk"), expected);
}

TEST_F(DropE2E, DropsOfThousandsOfFilesArriveWholeInTheirOrder)
{
    const fs::path music = fFolder / "music";
    fs::create_directories(music);
    ASSERT_NO_FATAL_FAILURE(Start({}));
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";

    std::string expected = kHeader;
    for (const int count : {6000, 20000}) {
        // Named so that the order of the drop is no order a folder listing would give.
        std::string uris;
        for (int i = 0; i < count; i++) {
            char name[96];
            std::snprintf(name, sizeof(name), "%05d of %d, from a long recording.wav", count - i,
                          count);
            const fs::path file = MakeFile(music / name);
            uris += FileUri(file) + "\n";
            expected += "0;" + file.string() + "\n";
        }
        // More than a source hands over at once (256 KiB): the list comes in pieces.
        ASSERT_GT(uris.size(), 256u * 1024u);
        const fs::path list = fFolder / ("uris-" + std::to_string(count));
        std::ofstream(list, std::ios::binary) << uris;
        const Heard heard = Drag(mainWindow, 150, 100, {"--uris-from", list.string()});
        EXPECT_EQ(heard.output, kTaken) << count << " files";
    }
    EXPECT_EQ(SavedList(mainWindow, "dropped.tvk"), expected);
}

TEST_F(DropE2E, ADropWhileAnAlertHoldsTheMainWindowIsRefused)
{
    const fs::path first = MakeFile(fFolder / "first.wav");
    const fs::path refused = MakeFile(fFolder / "refused.wav");
    const fs::path later = MakeFile(fFolder / "later.wav");
    // "Encode!" with an encoder that is not there shows the "EncodeFailed" alert.
    const std::string missing = (fFolder / "no-oggenc-here").string();
    ASSERT_EQ(
        BNode(fExecutable.c_str())
            .WriteAttr("encoder_location", B_STRING_TYPE, 0, missing.c_str(), missing.size() + 1),
        ssize_t(missing.size() + 1));
    ASSERT_NO_FATAL_FAILURE(Start({}));
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    int line = 0;
    ASSERT_NO_FATAL_FAILURE(MeasureLine(mainWindow, &line));
    EXPECT_EQ(Drag(mainWindow, 150, 100, {FileUri(first)}).output, kTaken);

    Click(mainWindow, kEncodeX, kButtonTop + ButtonHeight(line) / 2);
    const std::string alert = WaitForWindowByRole("EncodeFailed");
    ASSERT_FALSE(alert.empty()) << "the EncodeFailed alert did not show";
    const Geometry box = WindowGeometry(alert);
    const Geometry main = WindowGeometry(mainWindow);
    // A point on the list near its left edge, which the alert, centred over the
    // window, leaves free.
    const int listX = 30, listY = 120;
    ASSERT_FALSE(main.x + listX >= box.x && main.x + listX < box.x + box.width &&
                 main.y + listY >= box.y && main.y + listY < box.y + box.height)
        << "the alert covers the list where the test drops";

    // Where the source drags, whether it drops when refused, and what it hears.
    struct Attempt {
        const char* what;
        const std::string& window;
        int x, y;
        bool dropAnyway;
        const char* heard;
    };
    const std::vector<Attempt> attempts = {
        {"over the list", mainWindow, listX, listY, false, "status refused\n"},
        {"dropped anyway", mainWindow, listX, listY, true, "status refused\nfinished refused\n"},
        // The alert takes input, but none of its views takes files.
        {"over the alert", alert, box.width / 2, 10, false, "status accepted\nfinished refused\n"},
    };
    for (const Attempt& attempt : attempts) {
        std::vector<std::string> arguments = {FileUri(refused)};
        if (attempt.dropAnyway)
            arguments.insert(arguments.begin(), "--drop-anyway");
        const Heard heard = Drag(attempt.window, attempt.x, attempt.y, arguments);
        EXPECT_EQ(heard.output, attempt.heard) << attempt.what;
        EXPECT_NE(heard.status, 0) << attempt.what;
    }

    Keys(alert, {"Return"});
    ASSERT_TRUE(WaitForNoWindowByRole("EncodeFailed")) << "the alert stayed";
    EXPECT_EQ(Drag(mainWindow, 150, 100, {FileUri(later)}).output, kTaken);
    EXPECT_EQ(SavedList(mainWindow, "after.tvk"),
              kHeader + "0;" + first.string() + "\n0;" + later.string() + "\n");
}

} // namespace
