/*
 * Runs a copy of the program on an X display and drives and observes it from outside, through
 * xdotool, xwininfo, xprop and a helper that finds windows by role. SetUp must have made the copy
 * before Start launches it, and TearDown ends it. The window waits all poll through WaitUntil: a
 * look that finds nothing gives an empty string, and the wait looks again until its deadline.
 * Window ids travel as the text the tools print, cut at the first newline, and go back to the
 * tools unchanged.
 */
#include "tests/e2e/ProgramOnDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace e2e
{

namespace fs = std::filesystem;

// Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Builds a 16-bit stereo WAV file in memory and writes it at once. One second is 44100 frames of 4
// bytes, so 176400 bytes of sound after a 44-byte header.
void WriteTone(const fs::path& path, int seconds, double frequency)
{
    constexpr uint32_t kRate = 44100;
    constexpr uint16_t kChannels = 2;
    constexpr uint16_t kBytesPerSample = 2;
    const uint32_t frames = kRate * uint32_t(seconds);
    const uint32_t dataBytes = frames * kChannels * kBytesPerSample;
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    // WAV numbers are little-endian, so the low byte goes first whatever the machine's own order.
    auto put16 = [&bytes](uint32_t value) {
        bytes += char(value & 0xff);
        bytes += char((value >> 8) & 0xff);
    };
    auto put32 = [&put16](uint32_t value) {
        put16(value & 0xffff);
        put16(value >> 16);
    };
    bytes += "RIFF";
    // The RIFF size leaves out its own 8 bytes, "RIFF" and the size field: 44 - 8 = 36 plus the
    // sound.
    put32(36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(kChannels);
    put32(kRate);
    put32(kRate * kChannels * kBytesPerSample);
    put16(kChannels * kBytesPerSample);
    put16(8 * kBytesPerSample);
    bytes += "data";
    put32(dataBytes);
    for (uint32_t i = 0; i < frames; i++) {
        const double t = 2 * std::numbers::pi * frequency * double(i) / kRate;
        // The tone and its octave add up to at most 8000 + 3000 = 11000, well inside int16_t, so
        // no peak wraps round.
        const auto sample = int16_t(std::lround(8000 * std::sin(t) + 3000 * std::sin(2 * t)));
        // The same sample goes to the left and the right channel.
        put16(uint16_t(sample));
        put16(uint16_t(sample));
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The condition is tried before the clock is read, so it gets one look even with a deadline of
// zero. A look in progress is not cut short, so a slow one can run past the deadline.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // With no descriptors to watch, poll just sleeps for 20 ms between looks.
        poll(nullptr, 0, 20);
    }
    return true;
}

void ProgramOnDisplay::SetUp()
{
    if (getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    ASSERT_TRUE(fTemp.IsValid());
    fs::create_directories(Home());
    // Tests run this copy and may write attributes to it, as the drop test does with
    // "encoder_location", without changing the built binary.
    fExecutable = fFolder / "tarvik";
    fs::copy_file(TVK_APP_BINARY, fExecutable);
    fs::permissions(fExecutable, fs::perms::owner_all, fs::perm_options::add);
}

void ProgramOnDisplay::TearDown()
{
    fProgram.reset(); // kills it if it is still running
}

// Points the home folder and the XDG folders at the test's own, so that the program does not use
// those of the person running the tests.
std::vector<std::string> ProgramOnDisplay::DesktopEnvironment() const
{
    return {"HOME=" + Home().string(), "XDG_DATA_HOME=" + DataHome().string(),
            "XDG_CONFIG_HOME=" + ConfigHome().string(),
            "XDG_CACHE_HOME=" + (Home() / ".cache").string()};
}

// A failed start is a fatal failure, which only leaves this function; callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop the test too.
void ProgramOnDisplay::Start(const std::vector<std::string>& documents,
                             const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments = {fExecutable.string()};
    arguments.insert(arguments.end(), documents.begin(), documents.end());
    std::vector<std::string> environment = DesktopEnvironment();
    environment.push_back("SDL_VIDEODRIVER=x11");
    // A bus that is not there: the notice at the end of a long run never reaches the
    // desktop the tests run on.
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (fFolder / "no-bus").string());
    environment.insert(environment.end(), extra.begin(), extra.end());
    // At scale 1 unless the test says otherwise, whatever the desktop the tests run on
    // asks for: the tests' points are the program's own pixels.
    if (std::none_of(environment.begin(), environment.end(), [](const std::string& variable) {
            // An empty "TARVIK_SCALE=" in extra matches as well, so a test can pass it to keep the
            // default of 1 out.
            return variable.starts_with("TARVIK_SCALE=");
        }))
        environment.push_back("TARVIK_SCALE=1");
    std::string error;
    // The test's folder is the working folder, where the save panel starts; a bare file name typed
    // there lands in fFolder.
    fProgram = ChildProcess::Start(arguments, environment, &error, fFolder.string());
    ASSERT_TRUE(fProgram) << error;
}

// A failure is recorded but does not stop the test; the caller still gets whatever was printed.
std::string ProgramOnDisplay::Xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    std::string output, error;
    EXPECT_TRUE(RunToEnd(arguments, &output, 20s, &error)) << error << "\n" << output;
    return output;
}

void ProgramOnDisplay::Click(const std::string& window, int x, int y)
{
    // No --sync: it waits for the pointer to move, which it need not if it is there.
    Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

// The keys go to whichever window has the focus, so --sync waits for the focus to arrive before
// the first one is sent.
void ProgramOnDisplay::Keys(const std::string& window, const std::vector<std::string>& keys)
{
    std::vector<std::string> arguments = {"windowfocus", "--sync", window, "key"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Xdotool(arguments);
}

std::string ProgramOnDisplay::ShownWindow(const std::string& title)
{
    // A search also fails when some window goes while it looks; the callers look again.
    std::string found, error;
    // The name is a regular expression, and the anchors make it match the whole title: "List" does
    // not find a window called "List of files".
    if (!RunToEnd({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &found, 10s,
                  &error))
        return "";
    return found.substr(0, found.find('\n'));
}

std::string ProgramOnDisplay::WaitForWindow(const std::string& title,
                                            std::chrono::milliseconds deadline)
{
    // Not xdotool's own --sync, which looks only twice a second and could miss a short
    // encode run.
    std::string window;
    WaitUntil([&] { return !(window = ShownWindow(title)).empty(); }, deadline);
    return window;
}

// One empty answer may be a search that failed, so it takes two in a row. Miss, found, miss, miss
// ends the wait at the fourth look, because the find sets the count back to 0.
bool ProgramOnDisplay::WaitForNoWindow(const std::string& title, std::chrono::milliseconds deadline)
{
    int misses = 0;
    return WaitUntil(
        [&] {
            misses = ShownWindow(title).empty() ? misses + 1 : 0;
            return misses >= 2;
        },
        deadline);
}

std::string ProgramOnDisplay::ShownWindowByRole(const std::string& role)
{
    std::string found, error;
    if (!RunToEnd({TVK_WINDOW_ROLE, role}, &found, 10s, &error))
        return "";
    return found.substr(0, found.find('\n'));
}

// Gives "" when the deadline passes, since the last look's answer is what stays in window.
std::string ProgramOnDisplay::WaitForWindowByRole(const std::string& role,
                                                  std::chrono::milliseconds deadline)
{
    std::string window;
    WaitUntil([&] { return !(window = ShownWindowByRole(role)).empty(); }, deadline);
    return window;
}

bool ProgramOnDisplay::WaitForNoWindowByRole(const std::string& role,
                                             std::chrono::milliseconds deadline)
{
    int misses = 0;
    return WaitUntil(
        [&] {
            // Counts two misses in a row, as WaitForNoWindow does, because a failed run of the
            // helper also looks like no window.
            misses = ShownWindowByRole(role).empty() ? misses + 1 : 0;
            return misses >= 2;
        },
        deadline);
}

std::string ProgramOnDisplay::WindowTitle(const std::string& window)
{
    std::string title, error;
    EXPECT_TRUE(RunToEnd({"xdotool", "getwindowname", window}, &title, 10s, &error)) << error;
    return title.substr(0, title.find('\n'));
}

Geometry ProgramOnDisplay::WindowGeometry(const std::string& window)
{
    // xwininfo, not xdotool: under a window manager that reparents, xdotool counts the
    // frame's offset twice.
    std::string output, error;
    EXPECT_TRUE(RunToEnd({"xwininfo", "-id", window}, &output, 20s, &error)) << error;
    std::istringstream lines(output);
    Geometry geometry;
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // xwininfo indents its lines, so "  Width: 441" becomes the name "Width" and the value
        // 441. The names are compared whole, which keeps "Relative upper-left X" from being taken
        // for the absolute one.
        name.erase(0, name.find_first_not_of(' '));
        const int value = std::atoi(line.c_str() + colon + 1);
        if (name == "Absolute upper-left X")
            geometry.x = value;
        else if (name == "Absolute upper-left Y")
            geometry.y = value;
        else if (name == "Width")
            geometry.width = value;
        else if (name == "Height")
            geometry.height = value;
    }
    return geometry;
}

bool ProgramOnDisplay::UnderWindowManager()
{
    std::string output, error;
    // xprop also succeeds when the root window lacks the property, so the output must name a
    // window as well.
    return RunToEnd({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &output, 10s, &error) &&
           output.find("window id") != std::string::npos;
}

// Expects the window 50 pixels right of and below the main one: exactly so without a window
// manager, within kFrame each way with one. For a main window at (100, 80), (155, 155) passes only
// under a window manager, being 5 and 25 off (150, 130).
bool ProgramOnDisplay::PlacedBeside(const Geometry& placed, const Geometry& main)
{
    const int dx = placed.x - (main.x + 50);
    const int dy = placed.y - (main.y + 50);
    if (!UnderWindowManager())
        return dx == 0 && dy == 0;
    // A frame's border and title bar, at most.
    constexpr int kFrame = 40;
    return dx >= -kFrame && dx <= kFrame && dy >= -kFrame && dy <= kFrame;
}

// Works out the line height from the open "List" menu's height. The result comes through a pointer
// because gtest's ASSERT macros need a function that returns void; *line is not set if an early
// check fails.
void ProgramOnDisplay::MeasureLine(const std::string& mainWindow, int* line)
{
    // "List": New, Save..., Open..., a separator, Exit.
    constexpr int kListRows = 4;
    Click(mainWindow, kListTitleX, kListTitleY);
    const std::string menu = WaitForWindow("List");
    ASSERT_FALSE(menu.empty()) << "the List menu did not open";
    const Geometry geometry = WindowGeometry(menu);
    // What is left after the insets and the separator is the four rows. If that is 80, each row is
    // 20, and taking off MenuRowHeight(0), a row's height with no text line, leaves the line. A
    // remainder means the menu is not laid out as these constants assume.
    const int rows = geometry.height - 2 * kMenuInset - kSeparatorHeight;
    ASSERT_TRUE(rows > 0 && rows % kListRows == 0)
        << "the List menu is " << geometry.height << " pixels high";
    *line = rows / kListRows - MenuRowHeight(0);
    ASSERT_GT(*line, 0);
    // The menu must be gone before this returns, so that the caller's next click finds the main
    // window as it was.
    Keys(menu, {"Escape"});
    ASSERT_TRUE(WaitForNoWindow("List")) << "the List menu stayed open";
}

} // namespace e2e
