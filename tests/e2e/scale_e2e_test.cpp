// The program on an X display at twice the scale (TARVIK_SCALE=2): its main window takes
// twice the pixels each way, where the logical frame puts it, and a click at twice the
// place of "Exit" reaches that button.
#include <gtest/gtest.h>
#include <string>

#include "tests/e2e/ProgramOnDisplay.h"

namespace
{

using namespace e2e;

class ScaleE2E : public ProgramOnDisplay
{
};

TEST_F(ScaleE2E, TheMainWindowIsTwiceAsLargeAndAClickAtTwiceTheButtonsPlaceReachesIt)
{
    ASSERT_NO_FATAL_FAILURE(Start({}, {"TARVIK_SCALE=2"}));
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    const Geometry main = WindowGeometry(mainWindow);
    EXPECT_EQ(main.width, 2 * 441);
    EXPECT_EQ(main.height, 2 * 281);
    if (!UnderWindowManager()) {
        EXPECT_EQ(main.x, 2 * kMainLeft);
        EXPECT_EQ(main.y, 2 * kMainTop);
    }
    // Five logical pixels below the buttons' top lies on "Exit" with any font.
    Click(mainWindow, 2 * kExitX, 2 * (kButtonTop + 5));
    int status = -1;
    ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "the program is still running";
    EXPECT_EQ(status, 0);
}

} // namespace
