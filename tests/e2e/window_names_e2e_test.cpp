// The program's windows on an X display as a person and the desktop's tools see them:
// alerts titled with the program's name and known by their own names as their
// WM_WINDOW_ROLE, the keys of the menus (F1, Ctrl+O, Ctrl+Q) and Escape in an alert and
// a panel, and a tall alert over the main window placed wholly on the screen.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "kits/storage/File.h"
#include "kits/support/TypeConstants.h"
#include "tests/e2e/ProgramOnDisplay.h"

namespace
{

namespace fs = std::filesystem;
using namespace e2e;

constexpr char kProgramName[] = "Tarvik OggVorbis Frontend";

class WindowNamesE2E : public ProgramOnDisplay
{
protected:
    // The display's size, as xdotool reads it.
    static Geometry Screen()
    {
        std::string output, error;
        EXPECT_TRUE(RunToEnd({"xdotool", "getdisplaygeometry"}, &output, 10s, &error)) << error;
        Geometry screen;
        screen.x = 0;
        screen.y = 0;
        std::istringstream(output) >> screen.width >> screen.height;
        return screen;
    }
};

TEST_F(WindowNamesE2E, AlertsShowTheProgramsNameAndAreKnownByTheirOwnAsTheirRole)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    EXPECT_EQ(ShownWindowByRole(kMainTitle), mainWindow) << "the main window's role";

    // F1 opens the readme, which is not beside this copy: the alert says so.
    Keys(mainWindow, {"F1"});
    const std::string alert = WaitForWindowByRole("ReadmeDialog");
    ASSERT_FALSE(alert.empty()) << "F1 showed no alert";
    EXPECT_EQ(WindowTitle(alert), kProgramName);
    EXPECT_TRUE(ShownWindow("ReadmeDialog").empty()) << "a window is titled with a name";
    Keys(alert, {"Escape"});
    ASSERT_TRUE(WaitForNoWindowByRole("ReadmeDialog")) << "Escape did not answer the alert";

    // A panel keeps its title, which is its name and role too; Escape cancels it.
    Keys(mainWindow, {"ctrl+o"});
    const std::string panel = WaitForWindow("Open list");
    ASSERT_FALSE(panel.empty()) << "Ctrl+O showed no panel";
    EXPECT_EQ(ShownWindowByRole("Open list"), panel);
    Keys(panel, {"Escape"});
    ASSERT_TRUE(WaitForNoWindow("Open list")) << "Escape did not cancel the panel";

    Keys(mainWindow, {"ctrl+q"});
    int status = -1;
    ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "Ctrl+Q did not end the program";
    EXPECT_EQ(status, 0);
}

TEST_F(WindowNamesE2E, ATallAlertOverTheMainWindowIsPlacedWhollyOnTheScreen)
{
    // An encoder location of 1,023 bytes that leads nowhere: the alert that says so
    // holds all of it, many lines high.
    const std::string location = "/" + std::string(1022, 'W');
    {
        BFile executable(fExecutable.c_str(), B_READ_WRITE);
        ASSERT_EQ(executable.InitCheck(), B_OK);
        ASSERT_EQ(executable.WriteAttr("encoder_location", B_STRING_TYPE, 0, location.c_str(),
                                       location.size() + 1),
                  ssize_t(location.size() + 1));
    }
    const fs::path list = fFolder / "rows.tvk";
    std::ofstream(list) << kHeader << "0;" << (fFolder / "a.wav").string() << "\n";
    ASSERT_NO_FATAL_FAILURE(Start({list.string()}));
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    int line = 0;
    ASSERT_NO_FATAL_FAILURE(MeasureLine(mainWindow, &line));
    Click(mainWindow, kEncodeX, kButtonTop + ButtonHeight(line) / 2);

    const std::string alert = WaitForWindowByRole("EncodeFailed");
    ASSERT_FALSE(alert.empty()) << "no alert told of the missing encoder";
    const Geometry screen = Screen();
    const Geometry main = WindowGeometry(mainWindow);
    Geometry placed;
    EXPECT_TRUE(WaitUntil(
        [&] {
            placed = WindowGeometry(alert);
            return placed.x >= 0 && placed.y >= 0 && placed.x + placed.width <= screen.width &&
                   placed.y + placed.height <= screen.height;
        },
        10s))
        << "the alert is at " << placed.x << "," << placed.y << ", " << placed.width << "x"
        << placed.height << " on a screen of " << screen.width << "x" << screen.height;
    // Over the main window, a third of the difference in heights above its top, it would
    // start above the screen.
    if (!UnderWindowManager()) {
        EXPECT_GT(placed.height, main.height + 3 * main.y) << "the alert is not that tall";
    }
    Keys(alert, {"Return"});
    ASSERT_TRUE(WaitForNoWindowByRole("EncodeFailed")) << "Enter did not close the alert";
}

} // namespace
