// The list MIME type through the real program on an X display: at its first start it
// enters the type in the desktop database of the test's own; "Delete MIME type now" and
// "Install MIME type now" on the "Program options" tab, pressed with the mouse, take it
// out and put it back, and the desktop's own tools see each change.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/e2e/ProgramOnDisplay.h"

namespace
{

namespace fs = std::filesystem;
using namespace e2e;

constexpr char kListType[] = "text/x-TarvikOggVorbisFronted-list";
constexpr char kDesktopFile[] = "TarvikOggVorbisFrontend.desktop";

// The panel's top, and the MIME buttons on it: under the location field (a line plus 6
// high, from 1) and three check boxes (a line plus 4 high), 5 pixels apart.
int PanelTop(int line)
{
    return TabViewTop(line) + TabHeight(line) + 12;
}
int MimeButtonsTop(int line)
{
    return PanelTop(line) + 4 * line + 35;
}
constexpr int kPanelLeft = kTabViewLeft + 2 + 10;
constexpr int kInstallX = kPanelLeft + 19 + 10;
// Widths that follow from labels are those of the kits' font, DejaVu Sans, which the
// display server pins, at a line of 15 pixels: the tabs are 119 pixels wide from 6 in,
// and "Delete MIME type now" starts 4 pixels right of the 152 of the install button.
constexpr int kPinnedLine = 15;
constexpr int kThirdTabX = kTabViewLeft + 6 + 2 * 119 + 119 / 2;
constexpr int kDeleteX = kPanelLeft + 19 + 152 + 4 + 10;

class MimeTypeE2E : public ProgramOnDisplay
{
protected:
    // What the desktop's xdg-mime answers, seeing the program's database.
    std::string XdgMime(const std::vector<std::string>& query)
    {
        std::vector<std::string> command = {"env", "-u", "XDG_CURRENT_DESKTOP"};
        for (const std::string& variable : DesktopEnvironment())
            command.push_back(variable);
        command.push_back(SystemData());
        command.push_back("xdg-mime");
        command.insert(command.end(), query.begin(), query.end());
        std::string output, error;
        RunToEnd(command, &output, 30s, &error);
        return output;
    }
    // The system's database is an empty one of the test's: a list type installed on this
    // computer would hide what the program does.
    std::string SystemData() const { return "XDG_DATA_DIRS=" + (fFolder / "system-data").string(); }
    // Presses a button of the tab and answers the alert it shows with Enter.
    void PressAndDismiss(const std::string& mainWindow, int x, int y, const char* alert)
    {
        Click(mainWindow, x, y);
        const std::string shown = WaitForWindowByRole(alert);
        ASSERT_FALSE(shown.empty()) << alert << " did not show";
        Keys(shown, {"Return"});
        ASSERT_TRUE(WaitForNoWindowByRole(alert)) << alert << " stayed";
    }
};

TEST_F(MimeTypeE2E, DeleteAndInstallByMouseChangeWhatTheDesktopSees)
{
    // The desktop entry that the install puts beside the type.
    fs::create_directories(DataHome() / "applications");
    std::ofstream(DataHome() / "applications" / kDesktopFile)
        << "[Desktop Entry]\nType=Application\nName=Tarvik OggVorbis Frontend\n"
        << "Exec=" << fExecutable.string() << " %F\nMimeType=" << kListType << ";\n";
    // A list as it comes from elsewhere: no type attribute, only its name.
    const fs::path list = fFolder / "copied.tvk";
    std::ofstream(list) << kHeader << "0;/music/a.wav\n";

    ASSERT_NO_FATAL_FAILURE(Start({}, {SystemData()}));
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    // The start-up install's database update runs beside the window.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return XdgMime({"query", "filetype", list.string()}) == std::string(kListType) + "\n";
        },
        20s))
        << "the first start installs the type";
    EXPECT_EQ(XdgMime({"query", "default", kListType}), std::string(kDesktopFile) + "\n");

    int line = 0;
    ASSERT_NO_FATAL_FAILURE(MeasureLine(mainWindow, &line));
    ASSERT_EQ(line, kPinnedLine) << "the button positions are those of the kits' font";
    Click(mainWindow, kThirdTabX, TabViewTop(line) + TabHeight(line) / 2);
    const int buttonsY = MimeButtonsTop(line) + ButtonHeight(line) / 2;

    ASSERT_NO_FATAL_FAILURE(PressAndDismiss(mainWindow, kDeleteX, buttonsY, "MimeDeleted"));
    EXPECT_NE(XdgMime({"query", "filetype", list.string()}), std::string(kListType) + "\n");
    EXPECT_FALSE(fs::exists(DataHome() / "mime/packages/text-x-TarvikOggVorbisFronted-list.xml"));

    ASSERT_NO_FATAL_FAILURE(PressAndDismiss(mainWindow, kInstallX, buttonsY, "MimeInstalled"));
    EXPECT_EQ(XdgMime({"query", "filetype", list.string()}), std::string(kListType) + "\n");
    EXPECT_EQ(XdgMime({"query", "default", kListType}), std::string(kDesktopFile) + "\n");

    Click(mainWindow, kExitX, kButtonTop + ButtonHeight(line) / 2);
    int status = -1;
    ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "the program is still running";
    EXPECT_EQ(status, 0);
}

} // namespace
