/*
 * Drives the real main window with injected input: its look at start, the placing of its two
 * bottom buttons, its keyboard shortcuts and four ways of ending the program. Each test begins
 * with Launch(), which gives the fixture's app and window, and takes the window's lock around
 * direct reads of views. What happens on the window's own thread is waited for rather than read at
 * once. The exit tests share one body that runs once per ExitWay; they prove that the settings
 * were stored by watching the executable's attributes and by reading them back into a second
 * TFApp.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

#include "app/MainWindow.h"
#include "app/TabView.h"
#include "kits/interface/Alert.h"
#include "kits/interface/Button.h"
#include "kits/interface/Tab.h"
#include "kits/interface/TextView.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/Harness.h"
#include "tests/system/SystemFixture.h"

namespace
{

using harness::FindView;
using harness::IsEnabled;

TEST_F(SystemTest, WindowAtStartShowsFilesTabAndOnlyTheButtonsThatCanWork)
{
    // A failed ASSERT inside Launch() leaves just that function, so the wrapper is what stops the
    // test before it uses a missing window.
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_STREQ(window->Title(), "Tarvik OggVorbis Frontend 1.2a");
    ASSERT_TRUE(window->Lock());
    TabView* tabs = window->GetTabView();
    ASSERT_EQ(tabs->CountTabs(), 3);
    EXPECT_STREQ(tabs->TabAt(0)->Label(), "Files");
    EXPECT_STREQ(tabs->TabAt(1)->Label(), "Oggenc options");
    EXPECT_STREQ(tabs->TabAt(2)->Label(), "Program options");
    EXPECT_EQ(tabs->Selection(), 0);
    EXPECT_FALSE(tabs->ViewForTab(0)->IsHidden());
    EXPECT_TRUE(tabs->ViewForTab(1)->IsHidden());
    EXPECT_EQ(window->Frame(), BRect(100, 100, 540, 380));
    window->Unlock();

    EXPECT_TRUE(IsEnabled(FindView(window, "AddFiles")));
    EXPECT_FALSE(IsEnabled(FindView(window, "RemoveFiles")));
    EXPECT_FALSE(IsEnabled(FindView(window, "MoveUp")));
    EXPECT_FALSE(IsEnabled(FindView(window, "MoveDown")));
    EXPECT_FALSE(IsEnabled(FindView(window, "EncodeButton")));
    EXPECT_TRUE(IsEnabled(FindView(window, "CloseButton")));
    EXPECT_EQ(harness::TextOf(FindView(window, "CloseButton")), "Exit");
    EXPECT_EQ(harness::TextOf(FindView(window, "EncodeButton")), "Encode!");
}

TEST_F(SystemTest, ButtonsKeepTheirPlacesBesideEachOther)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(window->Lock());
    BView* back = window->FindView("BackView");
    BRect bounds = back->Bounds();
    BRect exitFrame = window->FindView("CloseButton")->Frame();
    BRect encodeFrame = window->FindView("EncodeButton")->Frame();
    window->Unlock();
    EXPECT_EQ(exitFrame.left, bounds.right - 79);
    EXPECT_EQ(exitFrame.top, bounds.bottom - 29);
    // Counted from the right edge: with an exit button 74 wide, this one starts at right - 157,
    // which is 78 left of the exit button's right - 79.
    EXPECT_EQ(encodeFrame.left, bounds.right - 74 - exitFrame.Width() - 10 + 1);
    EXPECT_LT(encodeFrame.right, exitFrame.left);
}

// Shown, and not hidden again.
BWindow* WaitUntilShown(const char* title)
{
    BWindow* shown = nullptr;
    // The window is looked up anew in each round, since it may not exist yet when the wait begins.
    harness::WaitFor([&] {
        shown = harness::FindWindow(title);
        return harness::IsShown(shown);
    });
    // Asked once more after the wait, so a timeout, or a window hidden again meanwhile, gives
    // null.
    return harness::IsShown(shown) ? shown : nullptr;
}

TEST_F(SystemTest, TheMenusShortcutsDoWhatTheirItemsDo)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    SendRefs({MakeFile("a.wav"), MakeFile("b.wav")});
    ASSERT_EQ(Rows().size(), 2u);
    // The two rows checked above make this meaningful, as an empty list would pass without the
    // shortcut.
    harness::PressKey(window, 'n', B_COMMAND_KEY);
    EXPECT_TRUE(Rows().empty()) << "Ctrl+N did not clear the list";

    // The panels come, and Escape sends them away as their Cancel buttons do.
    for (const auto& [key, title] : {std::pair{'o', "Open list"}, std::pair{'s', "Save list"}}) {
        SCOPED_TRACE(title);
        harness::PressKey(window, key, B_COMMAND_KEY);
        BWindow* panel = WaitUntilShown(title);
        ASSERT_NE(panel, nullptr) << "Ctrl+" << key << " showed no panel";
        harness::PressKey(panel, B_ESCAPE);
        EXPECT_TRUE(harness::WaitFor([&] { return !harness::IsShown(panel); }));
    }

    // F1: the readme, which is not beside this program, so it says so. People read the
    // program's name on the alert; the kits know it by its name.
    ASSERT_EQ(InputInjector::FunctionKeyPress(window, B_F1_KEY), B_OK);
    auto* alert = dynamic_cast<BAlert*>(harness::WaitForWindowByName("ReadmeDialog"));
    ASSERT_NE(alert, nullptr) << "F1 did not open the readme";
    // The alert can be found by name before it is on the screen, so being shown is a second wait.
    ASSERT_TRUE(harness::WaitFor([&] { return harness::IsShown(alert); }));
    ASSERT_TRUE(alert->Lock());
    EXPECT_STREQ(alert->Title(), "Tarvik OggVorbis Frontend");
    EXPECT_STREQ(alert->TextView()->Text(), "Readme file not found!");
    // Held locked, the alert cannot answer and go before the key's release is injected.
    EXPECT_EQ(InputInjector::KeyPress(alert, B_ESCAPE), B_OK);
    alert->Unlock();
    EXPECT_TRUE(harness::WaitFor([] {
        return harness::FindWindowByName("ReadmeDialog") == nullptr;
    })) << "Escape did not answer the alert";
}

// Notices attribute changes of a file while it is watched (repeated changes may be
// reported as one).
class AttributeWatch
{
public:
    // IN_NONBLOCK lets Count() drain the queue and return; a blocking descriptor would hang the
    // test once no event is left.
    explicit AttributeWatch(const std::string& path)
        : fd(inotify_init1(IN_NONBLOCK)), watch(inotify_add_watch(fd, path.c_str(), IN_ATTRIB))
    {
    }
    ~AttributeWatch() { close(fd); }
    int Count()
    {
        // Counts the events since the last call, because reading takes them off the queue.
        int count = 0;
        // The kernel writes inotify_event records straight into the buffer, so it needs their
        // alignment.
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(fd, buffer, sizeof(buffer))) > 0) {
            for (char* p = buffer; p < buffer + length;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                if (event->mask & IN_ATTRIB)
                    count++;
                // Records vary in length: a fixed header is followed by len bytes of name, and the
                // next record starts after both.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    // Must stay declared before watch, since members are initialised in that order and adding the
    // watch needs the descriptor.
    int fd;
    int watch;
};

enum class ExitWay { Menu, Button, CloseBox, CtrlQ };

class ExitTest : public SystemTest, public ::testing::WithParamInterface<ExitWay>
{
};

TEST_P(ExitTest, EndsTheProgramAndStoresTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // A change made during the run must reach the executable.
    ASSERT_TRUE(window->Lock());
    app->dont_clear_on_open = true;
    window->Unlock();
    // Set up after Launch(), so attributes written during the start do not count as the store at
    // exit.
    AttributeWatch watch(executable);
    switch (GetParam()) {
    case ExitWay::Menu:
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "Exit"));
        break;
    case ExitWay::Button:
        harness::Click(FindView(window, "CloseButton"));
        break;
    case ExitWay::CloseBox:
        harness::CloseBox(window);
        break;
    case ExitWay::CtrlQ: {
        // To the keyboard, which the main window has: the window goes with the press, so
        // the release may find it gone already (B_BAD_VALUE). Whether it quit is judged below.
        ASSERT_TRUE(harness::WaitFor([&] { return harness::IsActive(window); }));
        const status_t pressed = InputInjector::KeyPress(nullptr, 'q', B_COMMAND_KEY);
        ASSERT_TRUE(pressed == B_OK || pressed == B_BAD_VALUE) << pressed;
        break;
    }
    }
    ASSERT_TRUE(WaitForQuit());
    // At least one, not an exact number, because equal events that follow each other may be
    // merged.
    EXPECT_GE(watch.Count(), 1);
    // A fresh object, so the values below come from the executable's attributes and not from the
    // memory of the run.
    TFApp reader;
    reader.ReadOptions();
    EXPECT_STREQ(reader.encoder_location.get(), app->encoder_location.get());
    EXPECT_TRUE(reader.dont_clear_on_open);
    EXPECT_TRUE(reader.self_register_mime_type);
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitTest,
                         ::testing::Values(ExitWay::Menu, ExitWay::Button, ExitWay::CloseBox,
                                           ExitWay::CtrlQ),
                         [](const ::testing::TestParamInfo<ExitWay>& info) {
                             switch (info.param) {
                             case ExitWay::Menu:
                                 return "Menu";
                             case ExitWay::Button:
                                 return "Button";
                             case ExitWay::CtrlQ:
                                 return "CtrlQ";
                             default:
                                 return "CloseBox";
                             }
                         });

} // namespace
