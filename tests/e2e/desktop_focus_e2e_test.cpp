// The program on an X display with no window manager (Xvfb in the test run), where
// nobody but the program itself gives a window the keyboard; it holds under a window
// manager as well. A person opens and closes the "List" menu and the save panel with the
// keyboard alone, pressing keys with no window named, so that they go wherever X sends
// them; then Tab and Space still reach the main window's buttons and "Exit" ends the
// program. The menu is a pop-up that takes no focus, the panel a dialog transient for
// the main window.
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/e2e/ProgramOnDisplay.h"

namespace
{

using namespace std::chrono_literals;
using namespace e2e;

// A point of the main window on no control: left of the buttons, under the tab view.
constexpr int kEmptyX = 20;
constexpr int kEmptyY = 265;

class DesktopFocusE2E : public ProgramOnDisplay
{
protected:
    // The X window that has the keyboard focus, "" when none has (xdotool fails then).
    static std::string FocusedWindow()
    {
        std::string output, error;
        if (!RunToEnd({"xdotool", "getwindowfocus"}, &output, 10s, &error))
            return "";
        return output.substr(0, output.find('\n'));
    }

    // Keys as a keyboard sends them: to the window X gives them to.
    void Press(const std::vector<std::string>& keys)
    {
        std::vector<std::string> arguments = {"key", "--delay", "30"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        Xdotool(arguments);
    }

    static std::string Property(const std::string& window, const std::string& name)
    {
        std::string output, error;
        EXPECT_TRUE(RunToEnd({"xprop", "-id", window, name}, &output, 10s, &error)) << error;
        return output;
    }

    // A window manager announces itself on the root window.
    static bool WindowManagerRuns()
    {
        std::string output, error;
        return RunToEnd({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &output, 10s, &error) &&
               output.find("window id") != std::string::npos;
    }

    static bool IsOverrideRedirect(const std::string& window)
    {
        std::string output, error;
        EXPECT_TRUE(RunToEnd({"xwininfo", "-id", window}, &output, 10s, &error)) << error;
        return output.find("Override Redirect State: yes") != std::string::npos;
    }
};

TEST_F(DesktopFocusE2E, AfterTheMenuAndTheSavePanelCloseTabAndSpaceReachTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == mainWindow; }, 10s))
        << "the main window did not get the keyboard when it showed";

    // The menu: a pop-up, undecorated and unfocused; Escape reaches it all the same.
    Click(mainWindow, kListTitleX, kListTitleY);
    const std::string menu = WaitForWindow("List");
    ASSERT_FALSE(menu.empty()) << "the List menu did not open";
    EXPECT_TRUE(IsOverrideRedirect(menu));
    EXPECT_NE(Property(menu, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_POPUP_MENU"),
              std::string::npos);
    EXPECT_EQ(FocusedWindow(), mainWindow) << "the open menu took the keyboard";
    Press({"Escape"});
    ASSERT_TRUE(WaitForNoWindow("List")) << "Escape did not close the menu";
    EXPECT_EQ(FocusedWindow(), mainWindow);

    // "Save..." chosen with the keys, the panel cancelled with Escape.
    Click(mainWindow, kListTitleX, kListTitleY);
    ASSERT_FALSE(WaitForWindow("List").empty()) << "the List menu did not open again";
    Press({"Down", "Down", "Return"});
    const std::string panel = WaitForWindow("Save list");
    ASSERT_FALSE(panel.empty()) << "the save panel did not show";
    EXPECT_NE(Property(panel, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos);
    const std::string transient = Property(panel, "WM_TRANSIENT_FOR");
    ASSERT_NE(transient.rfind(' '), std::string::npos) << transient;
    EXPECT_EQ(std::stoul(transient.substr(transient.rfind(' ') + 1), nullptr, 0),
              std::stoul(mainWindow));
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == panel; }, 10s))
        << "the panel did not get the keyboard";
    Press({"Escape"});
    ASSERT_TRUE(WaitForNoWindow("Save list")) << "Escape did not cancel the panel";
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == mainWindow; }, 10s))
        << "the keyboard did not come back to the main window";

    // A click on the main window gives it the keyboard back, wherever it went (a window
    // manager, when one runs, takes it back from the root window by itself).
    std::string root, error;
    ASSERT_TRUE(
        RunToEnd({"xdotool", "search", "--maxdepth", "0", "--name", ""}, &root, 10s, &error))
        << error;
    Xdotool({"windowfocus", root.substr(0, root.find('\n'))});
    if (!WindowManagerRuns()) {
        ASSERT_NE(FocusedWindow(), mainWindow);
    }
    Click(mainWindow, kEmptyX, kEmptyY);
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == mainWindow; }, 10s))
        << "a click did not give the main window the keyboard";

    // No view has the focus yet: Tab goes to the first button, "Exit", and Space presses
    // it.
    Press({"Tab", "space"});
    int status = -1;
    ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "Tab and Space did not reach Exit";
    EXPECT_EQ(status, 0);
}

} // namespace
