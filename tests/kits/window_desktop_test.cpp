// Windows on the desktop as the display server keeps them: which window has the keyboard
// when menus, dialogs and alerts come and go, what a click does to it, where Tab goes
// once the focused control is disabled, and what the screen shows of a window whose
// thread is busy when the desktop exposes it. Keys are pressed "to the keyboard" (no
// window named), so they reach whichever window the server says has it.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "kits/app/Message.h"
#include "kits/interface/Alert.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/Button.h"
#include "kits/interface/Invoker.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/MenuWindow.h"
#include "kits/interface/Screen.h"
#include "kits/interface/Window.h"
#include "kits/server/DisplayServer.h"
#include "kits/testing/DisplayServerTestAccess.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RecordingWindow.h"

namespace
{

constexpr uint32 kPressed = FourCC("PRSD");
constexpr uint32 kChosen = FourCC("CHSN");
constexpr uint32 kBusy = FourCC("BUSY");
const char* const kButtons[] = {"First", "Second", "Third", "Fourth"};

// Four buttons in a row under a menu bar; records what the buttons and the menu send.
class ButtonsWindow : public harness::RecordingWindow
{
public:
    ButtonsWindow(BRect frame, const char* title)
        : harness::RecordingWindow(frame, title, {kPressed, kChosen})
    {
        bar = new BMenuBar(BRect(0, 0, 10, 10), "Bar");
        BMenu* menu = new BMenu("Menu");
        menu->AddItem(new BMenuItem("Choose", new BMessage(kChosen)));
        bar->AddItem(menu);
        AddChild(bar);
        float left = 10;
        for (const char* name : kButtons) {
            BMessage* message = new BMessage(kPressed);
            message->AddString("button", name);
            auto* button = new BButton(BRect(left, 40, left + 74, 64), name, name, message);
            AddChild(button);
            left += 80;
        }
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kBusy)
            WaitUntilReleased();
        else
            harness::RecordingWindow::MessageReceived(message);
    }

    // Holds the window's thread, as a long job would, until Release.
    void WaitUntilReleased()
    {
        busy = true;
        release.get_future().wait();
        busy = false;
    }

    std::vector<std::string> Pressed() const
    {
        std::vector<std::string> names;
        for (const BMessage& message : recorder.Messages(kPressed))
            names.push_back(message.GetString("button", ""));
        return names;
    }

    BMenuBar* bar = nullptr;
    std::promise<void> release;
    std::atomic<bool> busy = false;
};

std::string FocusName(BWindow* window)
{
    window->Lock();
    BView* focus = window->CurrentFocus();
    std::string name = focus != nullptr ? focus->Name() : "";
    window->Unlock();
    return name;
}

int32 Active()
{
    InputInjector::WaitUntilProcessed();
    return DisplayServer::Default().ActiveWindow();
}

class WindowDesktopTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        window = new ButtonsWindow(BRect(100, 100, 439, 219), "Buttons");
        window->Show();
        ASSERT_TRUE(Settle(window));
    }

    // A key as a keyboard presses it, then the window it reached has handled it.
    void PressToKeyboard(int32 key, uint32 modifiers = 0)
    {
        EXPECT_EQ(InputInjector::KeyPress(nullptr, key, modifiers), B_OK);
        ASSERT_TRUE(Settle(window));
    }

    BButton* Button(const char* name)
    {
        return dynamic_cast<BButton*>(harness::FindView(window, name));
    }

    ButtonsWindow* window = nullptr;
};

} // namespace

// --- The keyboard comes back ------------------------------------------------------------

TEST_F(WindowDesktopTest, TheKeyboardComesBackToTheWindowBeneathWhenAMenuADialogOrAnAlertGoes)
{
    const int32 main = window->ServerWindow();
    ASSERT_EQ(Active(), main) << "a window that shows gets the keyboard";
    ASSERT_TRUE(harness::WaitFor([&] { return harness::IsActive(window); }));

    struct Case {
        const char* what;
        // Opens the thing and returns the server window that then has the keyboard.
        std::function<int32()> open;
        std::function<void()> close;
    };
    BWindow* dialog = nullptr;
    const Case cases[] = {
        {"a menu",
         [&] {
             harness::ClickAt(window, BPoint(12, 6));
             EXPECT_TRUE(harness::WaitFor([&] {
                 window->Lock();
                 const bool open = window->bar->OpenIndex() == 0;
                 window->Unlock();
                 return open;
             }));
             return main; // a pop-up takes no focus
         },
         [&] { PressToKeyboard(B_ESCAPE); }},
        {"a modal dialog",
         [&] {
             dialog = new BWindow(BRect(150, 150, 349, 249), "Dialog", B_MODAL_WINDOW, 0);
             dialog->Show();
             EXPECT_TRUE(Settle(dialog));
             return dialog->ServerWindow();
         },
         [&] {
             dialog->Lock();
             dialog->Quit();
         }},
        {"an alert",
         [&] {
             auto* alert = new BAlert("Question", "Go on?", "Stop", "Go on");
             alert->Go(nullptr);
             BWindow* shown = harness::WaitForWindowByName("Question");
             EXPECT_NE(shown, nullptr);
             return shown != nullptr ? shown->ServerWindow() : -1;
         },
         [&] { EXPECT_TRUE(harness::AnswerAlert("Question", "Go on")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32 opened = c.open();
        EXPECT_TRUE(harness::WaitFor([&] { return Active() == opened; })) << Active();
        c.close();
        EXPECT_TRUE(harness::WaitFor([&] { return Active() == main; })) << Active();
        EXPECT_TRUE(harness::WaitFor([&] { return harness::IsActive(window); }));
    }

    // Tab and Space from the keyboard reach the window beneath: none of its views had
    // the focus, so Tab starts at the first button.
    PressToKeyboard(B_TAB);
    PressToKeyboard(B_SPACE);
    EXPECT_EQ(window->Pressed(), std::vector<std::string>{"First"});
}

TEST_F(WindowDesktopTest, APressGivesAWindowTheKeyboardUnlessAModalWindowHoldsIt)
{
    auto* other = new BWindow(BRect(500, 100, 699, 199), "Other", B_TITLED_WINDOW, 0);
    other->Show();
    ASSERT_TRUE(Settle(other));
    ASSERT_EQ(Active(), other->ServerWindow());

    harness::ClickAt(window, BPoint(5, 100));
    EXPECT_EQ(Active(), window->ServerWindow());
    harness::ClickAt(other, BPoint(5, 50));
    EXPECT_EQ(Active(), other->ServerWindow());
    EXPECT_TRUE(
        harness::WaitFor([&] { return harness::IsActive(other) && !harness::IsActive(window); }));

    auto* modal = new BWindow(BRect(150, 150, 349, 249), "Modal", B_MODAL_WINDOW, 0);
    modal->Show();
    ASSERT_TRUE(Settle(modal));
    ASSERT_EQ(Active(), modal->ServerWindow());
    InputInjector::Click(window, BPoint(5, 100));
    EXPECT_EQ(Active(), modal->ServerWindow()) << "a press on a held-back window";
    // Keys that still reach a held-back window are the modal window's.
    ASSERT_EQ(InputInjector::KeyPress(window, B_TAB), B_OK);
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(FocusName(window), "");
    modal->Lock();
    modal->Quit();
}

// --- A disabled control keeps no focus ----------------------------------------------------

TEST_F(WindowDesktopTest, DisablingTheFocusedControlLeavesNoFocusAndTabGoesOnFromItsPlace)
{
    struct Case {
        const char* what;
        std::vector<int32> keys; // pressed once "Second" has been disabled
        std::string focus;       // where the focus is then
        std::vector<std::string> pressed;
    };
    const Case cases[] = {
        {"nothing pressed", {}, "", {}},
        {"Space", {B_SPACE, B_ENTER}, "", {}},
        {"Tab", {B_TAB}, "Third", {}},
        {"Shift-Tab", {-B_TAB}, "First", {}},
        {"Tab and Space", {B_TAB, B_SPACE}, "Third", {"Third"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->Lock();
        Button("Second")->SetEnabled(true);
        Button("Second")->MakeFocus(true);
        window->Unlock();
        const size_t before = window->Pressed().size();

        window->Lock();
        Button("Second")->SetEnabled(false);
        const bool stillFocused = Button("Second")->IsFocus();
        window->Unlock();
        EXPECT_FALSE(stillFocused);
        for (int32 key : c.keys)
            PressToKeyboard(key < 0 ? -key : key, key < 0 ? uint32(B_SHIFT_KEY) : 0u);
        EXPECT_EQ(FocusName(window), c.focus);
        const std::vector<std::string> pressed = window->Pressed();
        EXPECT_EQ(std::vector<std::string>(pressed.begin() + long(before), pressed.end()),
                  c.pressed);
    }

    // A disabled control cannot be given the focus either; the focus stays where it is.
    window->Lock();
    Button("Second")->MakeFocus(true);
    const bool taken = Button("Second")->IsFocus();
    window->Unlock();
    EXPECT_FALSE(taken);
    EXPECT_EQ(FocusName(window), "Third");
}

TEST_F(WindowDesktopTest, ADisabledMenuFieldGivesUpTheFocusToNoOtherView)
{
    BMenu* menu = new BMenu("Rates");
    menu->AddItem(new BMenuItem("Default", nullptr));
    auto* field = new BMenuField(BRect(10, 80, 200, 100), "Field", "Rate:", menu);
    window->Lock();
    window->AddChild(field);
    field->MakeFocus(true);
    field->SetEnabled(false);
    EXPECT_EQ(window->CurrentFocus(), nullptr);
    field->MakeFocus(true);
    EXPECT_EQ(window->CurrentFocus(), nullptr);
    window->Unlock();
    PressToKeyboard(B_SPACE);
    window->Lock();
    EXPECT_EQ(field->MenuBar()->OpenIndex(), -1) << "Space opened the disabled field";
    window->Unlock();
}

// --- Repainting from the last frame -------------------------------------------------------

TEST_F(WindowDesktopTest, AnExposedWindowShowsItsLastFrameWhileItsThreadIsBusy)
{
    auto frame = Snapshot(window);
    window->PostMessage(kBusy);
    ASSERT_TRUE(harness::WaitFor([&] { return window->busy.load(); }));

    // The desktop loses the window's pixels (a panel above it went) and exposes it.
    ASSERT_EQ(InputInjector::Expose(window), B_OK);
    InputInjector::WaitUntilProcessed();
    BBitmap screen(BRect(0, 0, 0, 0), B_RGB32);
    ASSERT_EQ(DisplayServerTestAccess::CopyScreen(window->ServerWindow(), &screen), B_OK);
    window->release.set_value();
    ASSERT_TRUE(Settle(window));

    ASSERT_EQ(screen.Width(), frame->Width());
    ASSERT_EQ(screen.Height(), frame->Height());
    int wrong = 0;
    for (int32 y = 0; y < frame->Height(); y++) {
        for (int32 x = 0; x < frame->Width(); x++)
            wrong += screen.ColorAt(x, y) == frame->ColorAt(x, y) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0) << "pixels that are not the window's last frame";
}

// --- Placement on the screen ----------------------------------------------------------------

namespace
{

BRect FrameOf(BWindow* window)
{
    window->Lock();
    const BRect frame = window->Frame();
    window->Unlock();
    return frame;
}

bool Within(const BRect& frame, const BRect& screen)
{
    return frame.left >= screen.left && frame.top >= screen.top && frame.right <= screen.right &&
           frame.bottom <= screen.bottom;
}

} // namespace

TEST_F(WindowDesktopTest, AWindowShowsWhollyOnTheScreenOrFromItsTopWhenTaller)
{
    const BRect screen = BScreen().Frame();
    ASSERT_TRUE(screen.IsValid());
    struct Case {
        const char* what;
        BRect frame;
        BPoint placed; // where its left-top ends up
    };
    const Case cases[] = {
        {"past the right and bottom",
         BRect(0, 0, 199, 99).OffsetByCopy(screen.right, screen.bottom),
         BPoint(screen.right - 199, screen.bottom - 99)},
        {"above and left of it", BRect(-50, -30, 149, 69).OffsetByCopy(screen.left, screen.top),
         screen.LeftTop()},
        {"taller than the screen",
         BRect(10, 100, 209, 100 + screen.Height() + 50).OffsetByCopy(screen.left, screen.top),
         BPoint(screen.left + 10, screen.top)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BWindow* shown = new BWindow(c.frame, c.what, B_TITLED_WINDOW, B_NOT_RESIZABLE);
        shown->Show();
        EXPECT_TRUE(harness::WaitFor([&] { return FrameOf(shown).LeftTop() == c.placed; }))
            << FrameOf(shown).left << "," << FrameOf(shown).top;
        EXPECT_EQ(FrameOf(shown).Width(), c.frame.Width());
        EXPECT_EQ(FrameOf(shown).Height(), c.frame.Height());
        shown->Lock();
        shown->Quit();
    }

    // An alert with a long text over a window at the top of the screen would start above
    // it: it comes down onto the screen.
    window->Lock();
    window->MoveTo(screen.left + 100, screen.top + 20);
    window->Unlock();
    ASSERT_TRUE(Settle(window));
    const std::string location = "/" + std::string(1022, 'o');
    auto* alert = new BAlert("EncodeFailed", (location + " not found.").c_str(), "OK");
    alert->Lock();
    const float height = alert->Bounds().Height();
    alert->Unlock();
    ASSERT_GT(height, 3 * window->Bounds().Height()) << "the alert is not tall enough";
    ASSERT_LT(height, screen.Height());
    alert->Go(nullptr);
    BWindow* shown = harness::WaitForWindowByName("EncodeFailed");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(harness::WaitFor([&] { return Within(FrameOf(shown), screen); }))
        << FrameOf(shown).top;
    EXPECT_TRUE(harness::AnswerAlert("EncodeFailed", "OK"));
}
