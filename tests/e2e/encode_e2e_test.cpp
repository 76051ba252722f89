// The program itself, started on an X display (Xvfb in the test run) with a list of three
// generated WAV files, one with a blank and one with a double quote in its name. A person
// picks "128 kbps" on the "Oggenc options" tab and presses "Encode!": the real oggenc
// encodes each file, the progress window shows meanwhile and goes at the end, and the
// "Exit" button ends the program with status 0.
//
// Every click is placed from the layout of the main window, whose content Xvfb (with no
// window manager) shows exactly at its frame. Widths that depend on the font are met with
// points that lie on their control for any font; heights follow from the height of a line
// of text, read off the program's own "List" menu first.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/ProgramOnDisplay.h"

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace e2e;

constexpr char kProgressTitle[] = "Encoding progress";

// The bit-rate menu: Default, a separator, then six rates; "128 kbps" is its fourth row.
constexpr int kBitrateRows = 7;

// All tabs are as wide as the widest label plus 20 (W), from 6 pixels in: the second
// spans [6 + W, 5 + 2W]. x = 147 is on it for every W from 71 (a label of 51 pixels) to
// 141 (three tabs filling the 430 pixels).
constexpr int kSecondTabX = kTabViewLeft + 147;

// A panel sits 10 pixels inside the tab view's container, which lies 2 pixels inside the
// frame under the tabs. The bit-rate box starts at the field's divider, 117, one pixel
// down, and is a line plus 6 pixels high; 10 pixels in is on it whatever its labels.
constexpr int kPanelLeft = kTabViewLeft + 2 + 10;
constexpr int kBitrateBoxLeft = kPanelLeft + 117;
int BitrateBoxTop(int line)
{
    return TabViewTop(line) + TabHeight(line) + 2 + 10 + 1;
}
int BitrateBoxHeight(int line)
{
    return line + 6;
}

// Long enough that the progress window stays up for a moment a person can see.
constexpr int kToneSeconds = 20;
// How ogginfo gives that length.
const std::string kPlaybackLength = "0m:20.000s";

class EncodeE2E : public ProgramOnDisplay
{
};

TEST_F(EncodeE2E, TheListIsEncodedByOggencAtTheBitRateChosenOnTheOptionsTab)
{
    struct Source {
        std::string wav;
        std::string ogg;
        double frequency;
    };
    const std::vector<Source> sources = {{"plain.wav", "plain.ogg", 440},
                                         {"with blank.wav", "with blank.ogg", 550},
                                         {"with\"quote.wav", "with\"quote.ogg", 660}};
    const fs::path music = fFolder / "music";
    fs::create_directories(music);
    std::string list = kHeader;
    for (const Source& source : sources) {
        WriteTone(music / source.wav, kToneSeconds, source.frequency);
        list += "0;" + (music / source.wav).string() + "\n";
    }
    const fs::path listFile = fFolder / "tones.tvk";
    std::ofstream(listFile, std::ios::binary) << list;
    ASSERT_NO_FATAL_FAILURE(Start({listFile.string()}));

    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    int line = 0;
    ASSERT_NO_FATAL_FAILURE(MeasureLine(mainWindow, &line));

    Click(mainWindow, kSecondTabX, TabViewTop(line) + TabHeight(line) / 2);
    Click(mainWindow, kBitrateBoxLeft + 10, BitrateBoxTop(line) + BitrateBoxHeight(line) / 2);
    const std::string menu = WaitForWindow("Bitrate");
    ASSERT_FALSE(menu.empty()) << "the bit-rate menu did not open";
    const Geometry opened = WindowGeometry(menu);
    const Geometry main = WindowGeometry(mainWindow);
    // Right under the box, with Default, a separator and the six rates.
    EXPECT_EQ(opened.x, main.x + kBitrateBoxLeft);
    EXPECT_EQ(opened.y, main.y + BitrateBoxTop(line) + BitrateBoxHeight(line));
    const int row = MenuRowHeight(line);
    ASSERT_EQ(opened.height, 2 * kMenuInset + kBitrateRows * row + kSeparatorHeight);
    Click(menu, opened.width / 2, kMenuInset + row + kSeparatorHeight + row + row / 2);
    ASSERT_TRUE(WaitForNoWindow("Bitrate")) << "the bit-rate menu stayed open";

    Click(mainWindow, kEncodeX, kButtonTop + ButtonHeight(line) / 2);
    const std::string progress = WaitForWindow(kProgressTitle);
    ASSERT_FALSE(progress.empty()) << "the progress window did not show";
    Geometry placed;
    EXPECT_TRUE(WaitUntil(
        [&] {
            placed = WindowGeometry(progress);
            return PlacedBeside(placed, main);
        },
        20s))
        << "the progress window is at " << placed.x << "," << placed.y;
    // Gone when the last encoder has ended; a slow machine may take a while for 60 s of
    // sound.
    ASSERT_TRUE(WaitForNoWindow(kProgressTitle, 150s)) << "the progress window stayed";

    for (const Source& source : sources) {
        SCOPED_TRACE(source.wav);
        const fs::path ogg = music / source.ogg;
        ASSERT_TRUE(fs::exists(ogg)) << "no " << source.ogg;
        EXPECT_EQ(ReadFile(ogg).substr(0, 4), "OggS");
        std::string info, error;
        EXPECT_TRUE(RunToEnd({"ogginfo", ogg.string()}, &info, 30s, &error)) << error << info;
        EXPECT_TRUE(info.find("Nominal bitrate: 128.000000 kb/s") != std::string::npos) << info;
        // The whole sound, not what an encoder cut short left.
        EXPECT_TRUE(info.find("Playback length: " + kPlaybackLength) != std::string::npos) << info;
    }
    // Each name reached the encoder whole: no file was made from a piece of one.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(music))
        names.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const Source& source : sources)
        expected.insert({source.wav, source.ogg});
    EXPECT_EQ(names, expected);

    Click(mainWindow, kExitX, kButtonTop + ButtonHeight(line) / 2);
    int status = -1;
    ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "the program is still running";
    EXPECT_EQ(status, 0);
}

// An X window id as xprop writes it.
std::string ToHex(const std::string& decimal)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", std::stoul(decimal));
    return text;
}

// A stand-in for oggenc, first on the program's PATH: each run notes its process id and
// waits until the test writes a line to the FIFO "gate".
const char kHeldEncoder[] = "#!/bin/sh\n"
                            "echo $$ >> \"$(dirname \"$0\")/../launches\"\n"
                            "read line < \"$(dirname \"$0\")/../gate\"\n";

TEST_F(EncodeE2E, OnTheDesktopTheProgressWindowStaysWithTheMainWindowAndIgnoresAClose)
{
    fs::create_directories(fFolder / "bin");
    const fs::path encoder = fFolder / "bin" / "oggenc";
    std::ofstream(encoder) << kHeldEncoder;
    fs::permissions(encoder, fs::perms::owner_all);
    ASSERT_EQ(mkfifo((fFolder / "gate").c_str(), 0600), 0);
    const fs::path listFile = fFolder / "two.tvk";
    std::ofstream(listFile) << kHeader << "0;/music/a.wav\n0;/music/b.wav\n";
    const char* path = getenv("PATH");
    ASSERT_NO_FATAL_FAILURE(Start({listFile.string()}, {"PATH=" + (fFolder / "bin").string() + ":" +
                                                        std::string(path != nullptr ? path : "")}));
    auto encoders = [&] {
        std::istringstream lines(ReadFile(fFolder / "launches"));
        std::vector<pid_t> pids;
        for (std::string line; std::getline(lines, line);)
            pids.push_back(pid_t(std::atol(line.c_str())));
        return pids;
    };
    auto launches = [&] { return int(encoders().size()); };
    // However the test ends, no encoder is left waiting at the gate, holding the test's
    // output open.
    struct EncoderReaper {
        std::function<std::vector<pid_t>()> pids;
        ~EncoderReaper()
        {
            for (pid_t pid : pids())
                kill(pid, SIGKILL);
        }
    } reaper{encoders};
    // Lets the waiting encoder end.
    auto release = [&] { std::ofstream(fFolder / "gate") << "go\n"; };

    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    int line = 0;
    ASSERT_NO_FATAL_FAILURE(MeasureLine(mainWindow, &line));
    Click(mainWindow, kEncodeX, kButtonTop + ButtonHeight(line) / 2);
    const std::string progress = WaitForWindow(kProgressTitle);
    ASSERT_FALSE(progress.empty()) << "the progress window did not show";
    ASSERT_TRUE(WaitUntil([&] { return launches() == 1; }, 20s));

    // Tied to the main window, as a dialog of it, for the window manager.
    std::string transient, error;
    ASSERT_TRUE(RunToEnd({"xprop", "-id", progress, "WM_TRANSIENT_FOR"}, &transient, 10s, &error))
        << error;
    EXPECT_EQ(std::stoul(transient.substr(transient.rfind(' ') + 1), nullptr, 0),
              std::stoul(mainWindow));

    // Above the main window, for a window manager, also after a click on the main window.
    auto above = [&] {
        std::string stacking, failed;
        if (!RunToEnd({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}, &stacking, 10s, &failed))
            return false;
        const size_t mainAt = stacking.find(ToHex(mainWindow));
        const size_t progressAt = stacking.find(ToHex(progress));
        return mainAt != std::string::npos && progressAt != std::string::npos &&
               progressAt > mainAt;
    };
    if (UnderWindowManager()) {
        EXPECT_TRUE(above()) << "the progress window is not above the main window";
    }

    // While it is shown the main window takes no input: "Exit" there does nothing, and a
    // close request, as a window manager sends it, leaves the progress window up. The
    // "Skip file" click that follows still reaches it and the next file is launched.
    Click(mainWindow, kExitX, kButtonTop + ButtonHeight(line) / 2);
    if (UnderWindowManager()) {
        EXPECT_TRUE(above()) << "a click on the main window put it above the progress window";
    }
    ASSERT_TRUE(RunToEnd({TVK_CLOSE_REQUEST, progress}, &error, 10s, &error)) << error;
    const Geometry placed = WindowGeometry(progress);
    // The heading, the file's name and place (53 pixels with their gaps), the bar (a line,
    // 3 pixels and 16) and a gap of 6 stand above the buttons.
    const int nowEncoding = line;
    const int skipTop = nowEncoding + 53 + line + 19 + 6;
    Click(progress, 20, skipTop + ButtonHeight(line) / 2);
    ASSERT_TRUE(WaitUntil([&] { return launches() == 2; }, 20s)) << "Skip file did not reach it";
    EXPECT_EQ(ShownWindow(kProgressTitle), progress);
    EXPECT_TRUE(PlacedBeside(placed, WindowGeometry(mainWindow)))
        << "the progress window is at " << placed.x << "," << placed.y;

    release();
    ASSERT_TRUE(WaitForNoWindow(kProgressTitle)) << "the run did not end";
    EXPECT_EQ(launches(), 2);
    // The close box, as a window manager reports it, ends the program and writes its
    // settings to its executable.
    ASSERT_TRUE(RunToEnd({TVK_CLOSE_REQUEST, mainWindow}, &error, 10s, &error)) << error;
    int status = -1;
    ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "the program is still running";
    EXPECT_EQ(status, 0);
    EXPECT_GT(getxattr(fExecutable.c_str(), "user.encoder_location", nullptr, 0), 0);
}

} // namespace
