// The session ending under the program: `kill` (SIGTERM, as a logout sends it) and the X
// display going away. The program ends as the close box would end it, its settings
// written to its executable, instead of dying on the spot.
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/xattr.h>

#include "tests/e2e/ProgramOnDisplay.h"

namespace
{

using namespace std::chrono_literals;
using namespace e2e;

class SessionEndE2E : public ProgramOnDisplay
{
protected:
    bool HasSettings() const
    {
        return getxattr(fExecutable.c_str(), "user.encoder_location", nullptr, 0) > 0;
    }
};

TEST_F(SessionEndE2E, TermWritesTheSettingsAndEndsWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not appear";
    ASSERT_FALSE(HasSettings()) << "the settings are written only at the end";
    const pid_t pid = pid_t(std::stol(Xdotool({"getwindowpid", mainWindow})));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = -1;
    ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "the program is still running";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(HasSettings());
}

TEST_F(SessionEndE2E, TheDisplayGoingAwayWritesTheSettings)
{
    // A display of the test's own, which it then ends.
    std::string error, display;
    std::unique_ptr<ChildProcess> server = ChildProcess::Start(
        {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"}, {}, &error);
    ASSERT_TRUE(server) << error;
    ASSERT_TRUE(server->ReadLine(&display, 20s)) << "Xvfb named no display";
    ASSERT_NO_FATAL_FAILURE(Start({}, {"DISPLAY=:" + display}));
    std::string found;
    ASSERT_TRUE(RunToEnd(
        {"env", "DISPLAY=:" + display, "xdotool", "search", "--sync", "--name", kMainTitle}, &found,
        20s, &error))
        << error;
    ASSERT_FALSE(HasSettings());

    server.reset(); // killed and reaped
    int status = -1;
    ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "the program is still running";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(HasSettings()) << "the settings were lost with the display";
}

} // namespace
