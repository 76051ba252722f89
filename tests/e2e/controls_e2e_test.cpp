// The controls demo as a real program on an X display (Xvfb in the test run), driven
// from outside with xdotool as a person's mouse and keyboard would: a click on the
// button reaches it, and Escape ends the program.
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "tests/e2e/ChildProcess.h"
#include "tests/harness/DemoWindow.h"

namespace
{

using namespace std::chrono_literals;

class ControlsDemoE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        std::string error;
        // The real X11 driver, whatever the caller's environment says.
        fDemo = ChildProcess::Start({TVK_DEMO_BINARY}, {"SDL_VIDEODRIVER=x11"}, &error);
        ASSERT_TRUE(fDemo) << error;
        std::string found;
        ASSERT_TRUE(RunToEnd({"xdotool", "search", "--sync", "--onlyvisible", "--name",
                              std::string("^") + demo::kTitle + "$"},
                             &found, 20s, &error))
            << error;
        fWindowID = found.substr(0, found.find('\n'));
        ASSERT_FALSE(fWindowID.empty());
    }

    // Runs xdotool with these arguments and expects it to succeed.
    void Xdotool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        std::string output, error;
        ASSERT_TRUE(RunToEnd(arguments, &output, 10s, &error)) << error << "\n" << output;
    }

    std::unique_ptr<ChildProcess> fDemo;
    std::string fWindowID;
};

TEST_F(ControlsDemoE2E, AClickOnTheButtonReachesIt)
{
    BPoint center = demo::kButtonFrame.Center();
    Xdotool({"mousemove", "--sync", "--window", fWindowID, std::to_string(int(center.x)),
             std::to_string(int(center.y)), "click", "1"});
    std::string line;
    ASSERT_TRUE(fDemo->ReadLine(&line, 10s)) << "the demo printed nothing after the click";
    EXPECT_EQ(line, "pressed");
}

TEST_F(ControlsDemoE2E, EscapeEndsTheProgram)
{
    BPoint center = demo::kFrame.OffsetToCopy(0, 0).Center();
    // Keys go to the window that has the keyboard focus.
    Xdotool({"mousemove", "--sync", "--window", fWindowID, std::to_string(int(center.x)),
             std::to_string(int(center.y)), "windowfocus", "--sync", fWindowID, "key", "Escape"});
    int status = -1;
    ASSERT_TRUE(fDemo->WaitForExit(&status, 10s)) << "the demo is still running";
    EXPECT_EQ(status, 0);
    std::string output;
    EXPECT_TRUE(fDemo->ReadToEnd(&output, 1s));
    EXPECT_EQ(output, "");
}

} // namespace
