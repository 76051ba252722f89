// Menus, menu bars and menu fields: the item model, then a window driven with injected
// input as a person would (clicks on titles and items, press-drag-release, the keyboard,
// Escape and clicks outside), the open menu as a pop-up that takes no focus and swallows
// the press that closes it, and a picture of a window with an open menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "kits/app/AppDefs.h"
#include "kits/app/Looper.h"
#include "kits/app/Message.h"
#include "kits/interface/Alert.h"
#include "kits/interface/Button.h"
#include "kits/interface/Font.h"
#include "kits/interface/ListView.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/MenuWindow.h"
#include "kits/interface/SeparatorItem.h"
#include "kits/interface/StringItem.h"
#include "kits/interface/Tab.h"
#include "kits/interface/TabView.h"
#include "kits/interface/Window.h"
#include "kits/server/DisplayServer.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/MessageRecorder.h"
#include "tests/harness/RecordingLooper.h"
#include "tests/harness/RecordingWindow.h"

namespace
{

// Message codes that serve twice: MainMenuBar puts them into its items, and the tests count them
// in the recorders. A code shared by two items would make those counts ambiguous.
constexpr uint32 kNew = 'NWLS';
constexpr uint32 kSave = 'SVLS';
constexpr uint32 kOpen = 'OPLS';
constexpr uint32 kExit = 'CLOS';
constexpr uint32 kReadme = 'RDME';
// Deliberately absent from kMenuCommands: the button that carries it is targeted at aboutTarget,
// and it is that recorder which shows whether a press reached the button.
constexpr uint32 kButton = 'BTTN';

// What the menus send: the window records these.
const std::vector<uint32> kMenuCommands = {kNew, kSave, kOpen, kExit, kReadme, B_ABOUT_REQUESTED};

using Recorder = harness::MessageRecorder;
using harness::RecordingLooper;
using harness::RecordingWindow;

// Counts the presses that reach it.
class PressView : public BView
{
public:
    explicit PressView(BRect frame) : BView(frame, "PressView", B_FOLLOW_ALL_SIDES, 0) {}
    void MouseDown(BPoint) override { presses++; }
    // Atomic because MouseDown raises it in the window's thread while the test reads it from its
    // own without taking the window's lock.
    std::atomic<int> presses = 0;
};

// The bit-rate menu as the options panel builds it.
BMenu* BitrateMenu()
{
    // The tests address these rows by number, and the separator counts as one: "Default" is 0, the
    // separator 1, then 112 is 2, 128 is 3, 160 is 4, 192 is 5, 256 is 6 and 350 is 7. Adding or
    // moving an entry shifts the rows that the field and picture tests click and expect.
    BMenu* menu = new BMenu("Bitrate", B_ITEMS_IN_COLUMN);
    menu->AddItem(new BMenuItem("Default", nullptr));
    menu->AddSeparatorItem();
    for (int kbps : {112, 128, 160, 192, 256, 350}) {
        char label[32];
        snprintf(label, sizeof label, "%d kbps", kbps);
        menu->AddItem(new BMenuItem(label, nullptr));
    }
    // One mark is in place before the menu is handed out, so the field starts with a marked item.
    // The field test counts exactly one mark from its first look on.
    menu->ItemAt(0)->SetMarked(true);
    menu->SetRadioMode(true);
    menu->SetTriggersEnabled(false);
    // Makes the title read "Default" at the start and follow the mark afterwards; without it the
    // title would stay "Bitrate".
    menu->SetLabelFromMarked(true);
    return menu;
}

// Builds the bar the tests address by title and row, separators included. Under "List" (title 0),
// New is 0, Save 1, Open 2, the separator 3 and Exit 4; under "Help" (title 1), Readme is 0, the
// separator 1 and About 2. The bar comes back unattached, for the caller to add to a window.
BMenuBar* MainMenuBar(BHandler* aboutTarget)
{
    // The 10 by 10 frame is only a starting value: the width and height that count are those the
    // bar has in its window, which the first input test checks.
    BMenuBar* bar = new BMenuBar(BRect(0, 0, 10, 10), "MenuBar");
    BMenu* list = new BMenu("List");
    list->AddItem(new BMenuItem("New", new BMessage(kNew), 'N'));
    list->AddItem(new BMenuItem("Save...", new BMessage(kSave), 'S'));
    list->AddItem(new BMenuItem("Open...", new BMessage(kOpen), 'O'));
    list->AddItem(new BSeparatorItem());
    list->AddItem(new BMenuItem("Exit", new BMessage(kExit), 'Q'));
    bar->AddItem(list);
    BMenu* help = new BMenu("Help");
    BMenuItem* readme = new BMenuItem("Readme", new BMessage(kReadme));
    readme->SetFunctionKey(B_F1_KEY);
    help->AddItem(readme);
    help->AddSeparatorItem();
    BMenuItem* about = new BMenuItem("About...", new BMessage(B_ABOUT_REQUESTED));
    // With a null target the item keeps the same default target as the other items. The picture
    // test uses that, as it chooses nothing from the menu.
    if (aboutTarget != nullptr)
        about->SetTarget(aboutTarget);
    help->AddItem(about);
    bar->AddItem(help);
    return bar;
}

// What the test reads of a bar: which title is open, and the window of its menu.
struct OpenMenu {
    // The defaults describe a bar with nothing open: -1 stands for no title here and for no
    // highlighted row in `highlight`.
    int32 index = -1;
    // Outlives the lock it was read under, so a test that asks the window anything directly has to
    // lock it again first.
    MenuWindow* window = nullptr;
    bool shown = false;
    BRect frame;
    int32 highlight = -1;
};

// Takes one consistent picture of the bar and its menu window. The bar's looper is locked first
// and the menu's window inside it; LockOpenMenuWindow hands the window over already locked, so it
// must be unlocked here. If the bar cannot be locked, or has no menu window, the defaults stand
// and the result reads as closed or not shown, which lets callers simply poll again.
OpenMenu ReadOpenMenu(BMenuBar* bar)
{
    OpenMenu result;
    if (!bar->LockLooper())
        return result;
    result.index = bar->OpenIndex();
    if (MenuWindow* window = bar->LockOpenMenuWindow()) {
        result.window = window;
        result.shown = !window->IsHidden();
        result.frame = window->Frame();
        result.highlight = window->Highlight();
        window->Unlock();
    }
    bar->UnlockLooper();
    return result;
}

// Gives each test a shown window with the main menu bar on top, a back view below it and the
// bit-rate field in that view. "About..." is aimed at a looper of its own, so a message that goes
// to the wrong place turns up in the wrong recorder.
class MenusTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Started before the bar is built, because MainMenuBar needs the looper as the target of
        // "About...".
        aboutTarget = RecordingLooper::Start("AboutTarget");

        window = new RecordingWindow(BRect(100, 100, 419, 299), "Menus", kMenuCommands);
        bar = MainMenuBar(aboutTarget.get());
        window->AddChild(bar);
        // The bar is added first and its frame read afterwards, since it was built with a stand-by
        // size. The back view then starts one pixel below the bar's last row, so the two do not
        // overlap.
        BRect backFrame = window->Bounds();
        backFrame.top = bar->Frame().bottom + 1;
        back = new BView(backFrame, "BackView", B_FOLLOW_ALL_SIDES, 0);
        back->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        window->AddChild(back);

        field = new BMenuField(BRect(10, 10, 300, 30), "BitrateField",
                               "Bit rate (approx):", BitrateMenu());
        field->ResizeToPreferred();
        // The label has the part of the field left of 117 and the box the rest. The field test
        // relies on this when it clicks at x = 4 to hit the label.
        field->SetDivider(117);
        back->AddChild(field);

        window->Show();
        // A fatal failure in SetUp keeps the test body from running, so the tests can take a shown
        // and settled window for granted.
        ASSERT_TRUE(Settle(window));
    }

    void TearDown() override
    {
        // The base class tears down first and the looper goes last, because the "About..." item,
        // and in one test a button, are targeted at it.
        AppFixture::TearDown();
        aboutTarget.reset();
    }

    // The centre of a title of a bar, in its window's coordinates.
    static BPoint TitleCenter(BMenuBar* which, int32 index)
    {
        // An item's frame is in the bar's coordinates, while clicks are injected in the window's.
        // Going by way of the screen works however deep the bar is nested, so the same helper
        // serves the bar at the top of the window and the box inside the menu field.
        BWindow* owner = which->Window();
        owner->Lock();
        BRect frame = which->ItemAt(index)->Frame();
        BPoint center = owner->ConvertFromScreen(which->ConvertToScreen(frame.Center()));
        owner->Unlock();
        // Rounded down to a whole pixel: a title from 0 to 41 has its centre at 20.5 and is
        // clicked at 20.
        return BPoint(std::floor(center.x), std::floor(center.y));
    }

    // The frame is in the menu window's own coordinates, which are also those of a snapshot of
    // that window. The menu's window is locked by itself here, so callers do not need to hold it.
    static BRect RowFrame(MenuWindow* menu, int32 row)
    {
        menu->Lock();
        const BRect frame = menu->RowFrame(row);
        menu->Unlock();
        return frame;
    }

    // In the menu window's coordinates, ready for a click injected into that window. A point meant
    // for the bar's window has to be shifted first, as the drag test does.
    static BPoint RowCenter(MenuWindow* menu, int32 row)
    {
        menu->Lock();
        BPoint center = menu->RowFrame(row).Center();
        menu->Unlock();
        return BPoint(std::floor(center.x), std::floor(center.y));
    }

    // Clicks a title and waits until its menu is shown.
    static OpenMenu OpenByClick(BMenuBar* which, int32 index)
    {
        // The poll overwrites `open` on each try, so what is returned is the last state seen. A
        // timeout fails the expectation but does not stop the test: the result may then hold a
        // null window, which is why callers assert on it before using it.
        harness::ClickAt(which->Window(), TitleCenter(which, index));
        OpenMenu open;
        EXPECT_TRUE(harness::WaitFor([&] {
            open = ReadOpenMenu(which);
            return open.index == index && open.shown;
        })) << "the menu of title "
            << index << " did not open";
        return open;
    }

    // Waits until no menu of the bar is open and its last menu window is hidden.
    static bool WaitUntilClosed(BMenuBar* which, MenuWindow* menu)
    {
        // Both conditions are needed, as the bar's index and the window's visibility are read
        // under different locks at different moments. `menu` must not be null. It is locked after
        // the bar has let go of its menu, so this counts on closed menu windows being hidden and
        // still there.
        return harness::WaitFor([&] {
            if (ReadOpenMenu(which).index >= 0)
                return false;
            menu->Lock();
            bool hidden = menu->IsHidden();
            menu->Unlock();
            return hidden;
        });
    }

    // Enter, Escape, left and right close a menu on the key's press, so the injected
    // release may find its window hidden already.
    static void PressClosingKey(MenuWindow* menu, int32 key)
    {
        // B_BAD_VALUE is accepted only because of the release described above; any other status is
        // a failure. Returning means that the input was processed, so callers still wait for the
        // menu to close or the next one to open.
        status_t status = InputInjector::KeyPress(menu, key);
        EXPECT_TRUE(status == B_OK || status == B_BAD_VALUE) << status;
        InputInjector::WaitUntilProcessed();
    }

    // Adds up both recorders, so that a test expecting silence, or exactly one command, also
    // notices a message sent to the wrong target or sent twice.
    size_t CommandsReceived()
    {
        return window->recorder.Messages().size() + aboutTarget->recorder.Messages().size();
    }

    RecordingLooper::Running aboutTarget;
    RecordingWindow* window = nullptr;
    BMenuBar* bar = nullptr;
    BView* back = nullptr;
    BMenuField* field = nullptr;
};

} // namespace

// --- The model ----------------------------------------------------------------------------

TEST(MenuModel, ItemsKeepTheirOrderAndAreFoundByLabelCommandAndPlace)
{
    BMenu top("Top");
    BMenuItem* first = new BMenuItem("First", new BMessage('FRST'));
    BMenuItem* third = new BMenuItem("Third", nullptr);
    ASSERT_TRUE(top.AddItem(first));
    ASSERT_TRUE(top.AddItem(third));
    BMenuItem* second = new BMenuItem("Second", nullptr);
    // Inserting at 1 pushes "Third" from 1 to 2. With the submenu added last, the order is First,
    // Second, Third, Sub.
    ASSERT_TRUE(top.AddItem(second, 1));
    BMenu* sub = new BMenu("Sub");
    BMenuItem* deep = new BMenuItem("Deep", new BMessage('DEEP'));
    sub->AddItem(deep);
    // A submenu added without an item gets one made for it, labelled with the menu's name. That
    // item is the submenu's Superitem, checked below.
    ASSERT_TRUE(top.AddItem(sub));

    EXPECT_EQ(top.CountItems(), 4);
    EXPECT_EQ(top.ItemAt(1), second);
    EXPECT_EQ(top.IndexOf(third), 2);
    EXPECT_EQ(top.IndexOf(sub), 3);
    EXPECT_STREQ(top.ItemAt(3)->Label(), "Sub");
    EXPECT_EQ(top.SubmenuAt(3), sub);
    EXPECT_EQ(sub->Superitem(), top.ItemAt(3));
    EXPECT_EQ(sub->Supermenu(), &top);
    EXPECT_EQ(first->Menu(), &top);
    // "Deep" is in the submenu only, so this lookup, and the one by 'DEEP' below, succeed only if
    // FindItem goes down into submenus.
    EXPECT_EQ(top.FindItem("Deep"), deep);
    EXPECT_EQ(top.FindItem('FRST'), first);
    EXPECT_EQ(top.FindItem('DEEP'), deep);
    EXPECT_EQ(top.FindItem("None"), nullptr);
    EXPECT_EQ(top.ItemAt(4), nullptr);
    EXPECT_EQ(top.ItemAt(-1), nullptr);

    // Refused: an item that is in a menu already, a place past the end, a null item.
    EXPECT_FALSE(top.AddItem(first));
    // With four items in the menu, place 9 is past the end. A refused item belongs to no menu and
    // stays the caller's, so the test deletes it itself.
    BMenuItem* stray = new BMenuItem("Stray", nullptr);
    EXPECT_FALSE(top.AddItem(stray, 9));
    EXPECT_EQ(stray->Menu(), nullptr);
    delete stray;
    EXPECT_FALSE(top.AddItem(static_cast<BMenuItem*>(nullptr)));

    // Taken out, the item is the caller's; a deleted item leaves its menu.
    EXPECT_EQ(top.RemoveItem(1), second);
    EXPECT_EQ(second->Menu(), nullptr);
    delete second;
    EXPECT_EQ(top.IndexOf(third), 1);
    delete third;
    EXPECT_EQ(top.CountItems(), 2);
    EXPECT_TRUE(top.RemoveItem(sub));
    EXPECT_EQ(sub->Superitem(), nullptr);
    delete sub;
    EXPECT_EQ(top.CountItems(), 1);
}

// The first part marks items in sequence in menus with and without radio mode; the second follows
// the label of a title item through marking, unmarking and disabling.
TEST(MenuModel, RadioModeKeepsOneMarkAndTheTitleFollowsIt)
{
    struct Case {
        bool radio;
        // The pair {1, 1} marks the same item twice: it must stay marked, so SetMarked(true) may
        // not toggle, nor may radio mode clear the item that was just marked. The pair {0, 2}
        // leaves only item 2 in radio mode and both items without it.
        std::vector<int> marks; // items marked in this order
        std::vector<bool> marked;
    };
    const Case cases[] = {
        {true, {0, 2}, {false, false, true}},
        {true, {1, 1}, {false, true, false}},
        {false, {0, 2}, {true, false, true}},
    };
    for (const Case& c : cases) {
        BMenu menu("Choice");
        for (const char* label : {"A", "B", "C"})
            menu.AddItem(new BMenuItem(label, nullptr));
        menu.SetRadioMode(c.radio);
        for (int index : c.marks)
            menu.ItemAt(index)->SetMarked(true);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(menu.ItemAt(i)->IsMarked(), c.marked[size_t(i)])
                << "radio " << c.radio << ", item " << i;
    }

    BMenu* menu = new BMenu("Bitrate");
    menu->AddItem(new BMenuItem("Default", nullptr));
    menu->AddItem(new BMenuItem("192 kbps", nullptr));
    menu->SetRadioMode(true);
    BMenuItem title(menu);
    EXPECT_STREQ(title.Label(), "Bitrate");
    menu->ItemAt(1)->SetMarked(true);
    EXPECT_STREQ(title.Label(), "Bitrate") << "the title follows the mark only when asked";
    // The mark was set before this call, so the label has to change at once, without waiting for
    // the next SetMarked.
    menu->SetLabelFromMarked(true);
    EXPECT_STREQ(title.Label(), "192 kbps");
    menu->ItemAt(0)->SetMarked(true);
    EXPECT_STREQ(title.Label(), "Default");
    EXPECT_EQ(menu->FindMarked(), menu->ItemAt(0));
    // Radio mode limits the marks to one but does not insist on one: the last mark may be cleared,
    // and the title then falls back to the menu's own name.
    menu->ItemAt(0)->SetMarked(false);
    EXPECT_EQ(menu->FindMarked(), nullptr);
    EXPECT_STREQ(title.Label(), "Bitrate");

    menu->SetTriggersEnabled(false);
    EXPECT_FALSE(menu->AreTriggersEnabled());
    // Item 1 was not disabled itself. Both it and the title item must report the state of the
    // menu.
    menu->SetEnabled(false);
    EXPECT_FALSE(menu->ItemAt(1)->IsEnabled());
    EXPECT_FALSE(title.IsEnabled());

    // A separator ignores both setters, which is what lets the keyboard and the mouse pass it by.
    BSeparatorItem separator;
    separator.SetEnabled(true);
    separator.SetMarked(true);
    EXPECT_FALSE(separator.IsEnabled());
    EXPECT_FALSE(separator.IsMarked());
}

TEST(MenuModel, AShortcutIsShownAsItsKeysAndMatchesOnlyThoseKeys)
{
    // One row is a shortcut, the text shown for it and one press that must match. A zero
    // `character` goes with a function key. Letters match in either case: 'N' is pressed as 'n',
    // and 's' is shown as S. A letter has Command as one of its keys even when `modifiers` is 0,
    // while F1 needs no modifier. Control held along with Command, as in the first row, does not
    // spoil the match.
    struct Case {
        char character;
        uint32 functionKey;
        uint32 modifiers;
        const char* shown;
        char byte; // a press that is the shortcut, with `held`
        uint32 held;
    };
    const Case cases[] = {
        {'N', 0, 0, "Ctrl+N", 'n', B_COMMAND_KEY | B_CONTROL_KEY},
        {'s', 0, B_SHIFT_KEY, "Ctrl+Shift+S", 'S', B_COMMAND_KEY | B_SHIFT_KEY},
        {'x', 0, B_OPTION_KEY, "Ctrl+Alt+X", 'x', B_COMMAND_KEY | B_OPTION_KEY},
        {0, B_F1_KEY, 0, "F1", char(B_FUNCTION_KEY), 0},
        {0, B_F12_KEY, B_SHIFT_KEY, "Shift+F12", char(B_FUNCTION_KEY), B_SHIFT_KEY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        BMenuItem item("Item", nullptr);
        if (c.functionKey != 0)
            item.SetFunctionKey(c.functionKey, c.modifiers);
        else
            item.SetShortcut(c.character, c.modifiers);
        EXPECT_EQ(item.ShortcutLabel(), c.shown);
        EXPECT_STREQ(item.Label(), "Item");
        EXPECT_TRUE(item.IsShortcut(c.byte, c.functionKey, c.held));
        // One modifier more or less, another key, another function key: not the shortcut.
        EXPECT_FALSE(item.IsShortcut(c.byte, c.functionKey, c.held ^ B_SHIFT_KEY));
        // The exclusive or flips the bit, so one line tests both directions: for "Ctrl+Alt+X" it
        // takes Alt away, and for "Ctrl+N" it adds it.
        EXPECT_FALSE(item.IsShortcut(c.byte, c.functionKey, c.held ^ B_OPTION_KEY));
        // No case uses 'z'. For the function keys this also shows that the number alone is not
        // enough: the byte must be B_FUNCTION_KEY.
        EXPECT_FALSE(item.IsShortcut('z', c.functionKey, c.held));
        // A function key is tried against F2, which is in none of the cases. A letter is tried
        // with Command and Control taken out: "Ctrl+Shift+S" is then left with Shift alone and
        // must not match.
        if (c.functionKey != 0)
            EXPECT_FALSE(item.IsShortcut(c.byte, B_F2_KEY, c.held));
        else
            EXPECT_FALSE(
                item.IsShortcut(c.byte, c.functionKey, c.held & ~(B_COMMAND_KEY | B_CONTROL_KEY)));
    }
    BMenuItem plain("Plain", nullptr);
    // An item without a shortcut holds no character and no function key, and a press that carries
    // function key 0 must not count as equal to that.
    EXPECT_EQ(plain.ShortcutLabel(), "");
    EXPECT_FALSE(plain.IsShortcut('n', 0, B_COMMAND_KEY));

    // The menu's rows leave room for the shortcuts at the right of the widest label.
    std::vector<MenuRow> rows(2);
    rows[0].label = "New";
    rows[1].label = "A much longer label";
    // Measured while no row has a shortcut. The shortcut then goes to the short row, "New", which
    // has free room beside its label; the frame must grow all the same, because shortcuts start to
    // the right of the widest label of the whole menu.
    const float without = MenuWindow::FrameFor(rows, 0).Width();
    rows[0].shortcut = "Ctrl+N";
    EXPECT_GE(MenuWindow::FrameFor(rows, 0).Width(),
              without + be_plain_font->StringWidth("Ctrl+N"));
}

// --- Driven by input ------------------------------------------------------------------------

TEST_F(MenusTest, TheBarTakesTheWindowsWidthAndTheHeightOfItsTitles)
{
    // The frames are copied out under the lock, as they belong to the window's thread, and
    // compared after it is released.
    window->Lock();
    const BRect frame = bar->Frame();
    font_height metrics;
    bar->GetFontHeight(&metrics);
    const BRect help = bar->ItemAt(1)->Frame();
    const BRect list = bar->ItemAt(0)->Frame();
    window->Unlock();
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.Width(), window->Bounds().Width());
    // A rectangle includes its last pixel, so Height() is one less than the rows it covers: a bar
    // from 0 to 18 has a height of 18 and covers 19 rows. The limit of 40 below catches a bar that
    // did not shrink to its titles.
    EXPECT_GE(frame.Height() + 1, std::ceil(metrics.ascent + metrics.descent));
    EXPECT_LT(frame.Height(), 40);
    // Titles lie side by side inside the bar, each wider than its label.
    EXPECT_EQ(help.left, list.right + 1);
    EXPECT_GT(list.Width(), bar->StringWidth("List"));
    // The title's frame is in the bar's coordinates, which start at 0, so its bottom compares
    // directly with the bar's height.
    EXPECT_LE(help.bottom, frame.Height());
}

TEST_F(MenusTest, ChosenItemsSendTheirMessagesToTheirTargets)
{
    // Rows count separators, so "Exit" is 4 and "About..." is 2. Each `what` occurs in one row of
    // the table only: the wait below looks for a count of exactly one, and a repeated command
    // would never meet it.
    struct Case {
        int32 title;
        int32 row;
        uint32 what;
        bool toLooper;
    };
    const Case cases[] = {
        {0, 0, kNew, false},
        {0, 1, kSave, false},
        {0, 4, kExit, false},
        {1, 0, kReadme, false},
        {1, 2, B_ABOUT_REQUESTED, true},
    };
    size_t toWindow = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "title " << c.title << ", row " << c.row);
        // Choosing an item closes the menu, so each case opens its own.
        OpenMenu open = OpenByClick(bar, c.title);
        ASSERT_NE(open.window, nullptr);
        ASSERT_EQ(InputInjector::Click(open.window, RowCenter(open.window, c.row)), B_OK);
        Recorder& recorder = c.toLooper ? aboutTarget->recorder : window->recorder;
        ASSERT_TRUE(harness::WaitFor([&] { return recorder.Count(c.what) == 1; }));
        toWindow += c.toLooper ? 0 : 1;

        // The newest message is the one just waited for, since each case waits for its own command
        // before the next one clicks.
        BMessage message = recorder.Messages().back();
        EXPECT_EQ(message.GetInt32("index", -1), c.row);
        void* source = nullptr;
        // The pointer identifies the item and is only compared here. The lock is for walking the
        // bar's menus, not for the message.
        ASSERT_EQ(message.FindPointer("source", &source), B_OK);
        window->Lock();
        EXPECT_EQ(source, bar->SubmenuAt(c.title)->ItemAt(c.row));
        window->Unlock();
        EXPECT_TRUE(WaitUntilClosed(bar, open.window));
    }
    // Four cases go to the window and one to the looper. Comparing the totals at the end also
    // catches a command that arrived twice or reached both.
    EXPECT_EQ(window->recorder.Messages().size(), toWindow);
    EXPECT_EQ(aboutTarget->recorder.Messages().size(), 1u);
}

TEST_F(MenusTest, EscapeAClickOutsideAndRowsThatCannotBeChosenSendNothing)
{
    window->Lock();
    // Disabled before the menu opens, so that rows 2 and 3 lie side by side and neither can be
    // chosen.
    bar->SubmenuAt(0)->ItemAt(2)->SetEnabled(false);
    window->Unlock();
    OpenMenu open = OpenByClick(bar, 0);
    ASSERT_NE(open.window, nullptr);
    // The separator and the disabled "Open..." neither choose nor close.
    for (int32 row : {3, 2}) {
        ASSERT_EQ(InputInjector::Click(open.window, RowCenter(open.window, row)), B_OK);
        // Nothing is supposed to happen, so there is no change to wait for. Both windows are
        // settled instead, giving a wrong close the time to show before the index is read.
        ASSERT_TRUE(Settle(open.window));
        ASSERT_TRUE(Settle(window));
        EXPECT_EQ(ReadOpenMenu(bar).index, 0) << "row " << row;
    }
    // The same menu is still open after both refused clicks, so Escape goes to the window opened
    // above.
    PressClosingKey(open.window, B_ESCAPE);
    EXPECT_TRUE(WaitUntilClosed(bar, open.window));

    open = OpenByClick(bar, 1);
    harness::ClickAt(window, BPoint(300, 150)); // on the back view
    EXPECT_TRUE(WaitUntilClosed(bar, open.window));

    open = OpenByClick(bar, 0);
    harness::ClickAt(window, TitleCenter(bar, 0)); // the open title again
    EXPECT_TRUE(WaitUntilClosed(bar, open.window));

    // Covers all the clicks and keys above at once; a command sent by any of them would still be
    // in a recorder.
    EXPECT_EQ(CommandsReceived(), 0u);
}

TEST_F(MenusTest, TheKeyboardWalksDownAndAcrossTheMenus)
{
    window->Lock();
    // Together with the separator this makes a gap of two rows, 2 and 3, that the arrow keys have
    // to cross in one step.
    bar->SubmenuAt(0)->ItemAt(2)->SetEnabled(false);
    window->Unlock();
    OpenMenu list = OpenByClick(bar, 0);
    ASSERT_NE(list.window, nullptr);
    EXPECT_EQ(list.highlight, -1) << "a menu opened by the mouse starts without a highlight";

    // Down skips the disabled row and the separator; up comes back.
    struct Step {
        int32 key;
        int32 highlight;
    };
    // Starting from no highlight, Down goes to 0, then 1, then over rows 2 and 3 to 4, and wraps
    // round to 0. Up wraps back to 4 and crosses the gap again to 1. Each step starts where the
    // one before it ended, so the order matters.
    for (const Step& step : {Step{B_DOWN_ARROW, 0}, Step{B_DOWN_ARROW, 1}, Step{B_DOWN_ARROW, 4},
                             Step{B_DOWN_ARROW, 0}, Step{B_UP_ARROW, 4}, Step{B_UP_ARROW, 1}}) {
        harness::PressKey(list.window, step.key);
        EXPECT_EQ(ReadOpenMenu(bar).highlight, step.highlight);
    }

    PressClosingKey(list.window, B_RIGHT_ARROW);
    OpenMenu help;
    // Waits for the new index and for its window to be shown together; the index alone would not
    // say that the menu can take the next key.
    ASSERT_TRUE(harness::WaitFor([&] {
        help = ReadOpenMenu(bar);
        return help.index == 1 && help.shown;
    }));
    EXPECT_EQ(help.highlight, 0) << "a menu reached by the keyboard starts on its first row";
    // The two menus have separate windows: the first is hidden while the second is up, and its
    // pointer is still good to lock.
    list.window->Lock();
    EXPECT_TRUE(list.window->IsHidden());
    list.window->Unlock();

    PressClosingKey(help.window, B_LEFT_ARROW);
    ASSERT_TRUE(harness::WaitFor([&] {
        list = ReadOpenMenu(bar);
        return list.index == 0 && list.shown;
    }));
    // Reached by the keyboard, the menu starts on row 0, so Up wraps to row 4, "Exit", which Enter
    // then chooses.
    harness::PressKey(list.window, B_UP_ARROW);
    PressClosingKey(list.window, B_ENTER);
    EXPECT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kExit) == 1; }));
    EXPECT_TRUE(WaitUntilClosed(bar, list.window));
    // Exactly one command in all: walking through rows and across titles must not send anything.
    EXPECT_EQ(CommandsReceived(), 1u);
}

TEST_F(MenusTest, PressingATitleDraggingToAnItemAndReleasingChoosesIt)
{
    const BPoint title = TitleCenter(bar, 0);
    ASSERT_EQ(InputInjector::MouseMove(window, title), B_OK);
    // Press without release: the menu must open on the press alone, and the button stays down
    // until the MouseUp below.
    ASSERT_EQ(InputInjector::MouseDown(window, title), B_OK);
    OpenMenu open;
    ASSERT_TRUE(harness::WaitFor([&] {
        open = ReadOpenMenu(bar);
        return open.index == 0 && open.shown;
    }));
    // The button is held, so the pointer stays the bar's window's: its points are in
    // that window's coordinates even over the menu.
    BPoint row = RowCenter(open.window, 1);
    // From the menu window's coordinates to the screen's, then to the bar's window's. If the menu
    // stands at (100, 120) on the screen and the window at (100, 100), the row's point (40, 30)
    // becomes (140, 150) and then (40, 50).
    row = row + open.frame.LeftTop() - window->Frame().LeftTop();
    // The pointer goes straight down from the title to the height of the row, then sideways onto
    // the row. Both moves report the button as held, which makes them a drag.
    ASSERT_EQ(InputInjector::MouseMove(window, BPoint(title.x, row.y), B_PRIMARY_MOUSE_BUTTON),
              B_OK);
    ASSERT_EQ(InputInjector::MouseMove(window, row, B_PRIMARY_MOUSE_BUTTON), B_OK);
    // The highlight is waited for before the release, so that a drag which was not followed fails
    // here and not as a missing command.
    ASSERT_TRUE(harness::WaitFor([&] { return ReadOpenMenu(bar).highlight == 1; }));
    ASSERT_EQ(InputInjector::MouseUp(window, row), B_OK);
    EXPECT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kSave) == 1; }));
    EXPECT_TRUE(WaitUntilClosed(bar, open.window));
    EXPECT_EQ(CommandsReceived(), 1u);
}

TEST_F(MenusTest, ARadioMenuFieldKeepsOneItemMarkedAndShowsItsLabel)
{
    // The box of the field is itself a menu bar with one title, so the bar helpers work on it with
    // index 0.
    BMenuBar* box = field->MenuBar();
    // Returns the marked row and the label shown, read together under the window's lock. The check
    // for a single mark sits inside, so each use of state() below also tests the radio rule.
    auto state = [&] {
        window->Lock();
        BMenu* menu = field->Menu();
        int marks = 0;
        for (int32 i = 0; i < menu->CountItems(); i++)
            marks += menu->ItemAt(i)->IsMarked() ? 1 : 0;
        // Copied into a string before the unlock: the label changes with the mark, so the pointer
        // is not kept.
        std::string shown = field->MenuItem()->Label();
        int32 marked = menu->IndexOf(menu->FindMarked());
        window->Unlock();
        EXPECT_EQ(marks, 1);
        return std::make_pair(marked, shown);
    };
    EXPECT_EQ(state(), std::make_pair(int32(0), std::string("Default")));

    // The box opens the menu under itself, at least as wide as the box.
    OpenMenu open = OpenByClick(box, 0);
    ASSERT_NE(open.window, nullptr);
    window->Lock();
    const BRect boxOnScreen = box->ConvertToScreen(box->Bounds());
    window->Unlock();
    // The menu starts on the first pixel below the box, hence the + 1 on a bottom edge that still
    // belongs to the box.
    EXPECT_EQ(open.frame.LeftTop(), BPoint(boxOnScreen.left, boxOnScreen.bottom + 1));
    EXPECT_GE(open.frame.Width(), boxOnScreen.Width());
    // Row 5 is "192 kbps", as "Default" and the separator take rows 0 and 1.
    ASSERT_EQ(InputInjector::Click(open.window, RowCenter(open.window, 5)), B_OK);
    ASSERT_TRUE(WaitUntilClosed(box, open.window));
    EXPECT_EQ(state(), std::make_pair(int32(5), std::string("192 kbps")));

    // The label beside the box opens it too.
    window->Lock();
    // The point (4, 10) is in the field's own coordinates and lies left of the divider at 117, so
    // it falls on the label and not on the box.
    const BPoint label = window->ConvertFromScreen(field->ConvertToScreen(BPoint(4, 10)));
    window->Unlock();
    harness::ClickAt(window, label);
    ASSERT_TRUE(harness::WaitFor([&] { return ReadOpenMenu(box).shown; }));
    // This is the window from the first opening. The test depends on the field's menu coming up in
    // the same window each time, here and in the keyboard part below.
    ASSERT_EQ(InputInjector::Click(open.window, RowCenter(open.window, 0)), B_OK);
    ASSERT_TRUE(WaitUntilClosed(box, open.window));
    EXPECT_EQ(state(), std::make_pair(int32(0), std::string("Default")));

    // Marked from code, no menu involved.
    window->Lock();
    // Row 7 is the last one, "350 kbps". state() then shows that marking from code also clears the
    // earlier mark and changes the label.
    field->Menu()->ItemAt(7)->SetMarked(true);
    window->Unlock();
    EXPECT_EQ(state(), std::make_pair(int32(7), std::string("350 kbps")));

    // From the keyboard: Space opens on the marked item.
    window->Lock();
    field->MakeFocus(true);
    window->Unlock();
    harness::PressKey(window, B_SPACE);
    ASSERT_TRUE(harness::WaitFor([&] { return ReadOpenMenu(box).shown; }));
    // Neither -1, as after a click on a bar title, nor the first row: opened with Space, the
    // field's menu starts on its marked item. One Up then leads from 7 to 6, "256 kbps".
    EXPECT_EQ(ReadOpenMenu(box).highlight, 7);
    harness::PressKey(open.window, B_UP_ARROW);
    PressClosingKey(open.window, B_ENTER);
    ASSERT_TRUE(WaitUntilClosed(box, open.window));
    EXPECT_EQ(state(), std::make_pair(int32(6), std::string("256 kbps")));
    EXPECT_EQ(CommandsReceived(), 0u) << "items without a message send nothing";
}

// --- The open menu as a pop-up -------------------------------------------------------------

TEST_F(MenusTest, AnOpenMenuTakesNoFocusYetTheKeyboardsKeysReachIt)
{
    OpenMenu open = OpenByClick(bar, 0);
    ASSERT_NE(open.window, nullptr);
    // A change of the active window may come after the menu is shown, so the pending input is
    // finished before the check that there was none.
    InputInjector::WaitUntilProcessed();
    EXPECT_EQ(DisplayServer::Default().ActiveWindow(), window->ServerWindow());
    // Pressed with no window named: they go to the window that has the keyboard.
    for (int32 key : {B_DOWN_ARROW, B_DOWN_ARROW}) {
        // Settling the menu's window after each key makes sure that the first Down has moved the
        // highlight to 0 before the second moves it to 1, the "Save..." row.
        ASSERT_EQ(InputInjector::KeyPress(nullptr, key), B_OK);
        ASSERT_TRUE(Settle(open.window));
    }
    EXPECT_EQ(ReadOpenMenu(bar).highlight, 1);
    // Here B_OK is required, unlike in PressClosingKey: the keys go to the window that has the
    // keyboard, which stays open when the menu closes.
    EXPECT_EQ(InputInjector::KeyPress(nullptr, B_ENTER), B_OK);
    EXPECT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kSave) == 1; }));
    EXPECT_TRUE(WaitUntilClosed(bar, open.window));
    EXPECT_EQ(DisplayServer::Default().ActiveWindow(), window->ServerWindow());
}

TEST_F(MenusTest, APressOutsideTheOpenMenuClosesItAndDoesNothingElse)
{
    // A list and a button under the field, clear of the open menu, and a second window
    // of the application.
    auto* list = new BListView(BRect(180, 50, 300, 130), "List");
    // The list is given bare pointers, so these owners must last as long as the list holds the
    // rows.
    std::vector<std::unique_ptr<BStringItem>> rows;
    for (const char* text : {"one.wav", "two.wav"}) {
        rows.push_back(std::make_unique<BStringItem>(text));
        list->AddItem(rows.back().get());
    }
    // The rows are ours: the list lets go of them before they go.
    struct Emptied {
        BWindow* window;
        BListView* list;
        // Declared after `rows`, so it is destroyed before them, also when an ASSERT leaves the
        // test early. The lock is needed because the list is in a live window.
        ~Emptied()
        {
            window->Lock();
            list->MakeEmpty();
            window->Unlock();
        }
    } emptied{window, list};
    auto* button = new BButton(BRect(10, 120, 84, 144), "Button", "Button", new BMessage(kButton));
    // Aimed at the looper because that recorder is the one checked for kButton; the window's list
    // of commands does not include it.
    button->SetTarget(aboutTarget.get());
    window->Lock();
    back->AddChild(list);
    back->AddChild(button);
    // Computed only after the list has been added, since the conversion goes through the list's
    // place in the window.
    const BPoint row =
        window->ConvertFromScreen(list->ConvertToScreen(list->ItemFrame(0).Center()));
    window->Unlock();
    // Starts at x = 500, beyond the first window's right edge at 419, so a press in it cannot land
    // on the other window or be mistaken for one.
    auto* other = new BWindow(BRect(500, 100, 599, 199), "Other", B_TITLED_WINDOW, 0);
    auto* pressView = new PressView(other->Bounds());
    other->AddChild(pressView);
    other->Show();
    ASSERT_TRUE(Settle(other));

    struct Case {
        const char* where;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"a row of the list",
         [&] { harness::ClickAt(window, BPoint(std::floor(row.x), std::floor(row.y))); }},
        {"a button", [&] { harness::Click(button); }},
        {"another window", [&] { harness::ClickAt(other, BPoint(50, 50)); }},
        {"nowhere: the application lost the focus",
         [&] {
             // This case has no press at all: losing the focus must close the menu too. An ASSERT
             // in a lambda leaves only the lambda, so the loop still goes on to its own checks.
             ASSERT_EQ(InputInjector::FocusLost(window), B_OK);
             InputInjector::WaitUntilProcessed();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The previous case may have left another window active, or none. At x = 150 the click
        // falls between the button, which ends at 84, and the list, which starts at 180, so it
        // cannot itself cause what the checks below look for.
        harness::ClickAt(window, BPoint(150, 180)); // the menu belongs to the active window
        OpenMenu open = OpenByClick(bar, 0);
        ASSERT_NE(open.window, nullptr);
        window->Lock();
        const BRect buttonFrame = button->ConvertToScreen(button->Bounds());
        const BRect rowFrame = list->ConvertToScreen(list->ItemFrame(0));
        window->Unlock();
        // Guards the test's own layout: with a larger font the menu could cover the row or the
        // button, and the press would then choose an item. The frames are compared on the screen,
        // where the menu's frame is given.
        ASSERT_FALSE(open.frame.Intersects(buttonFrame) || open.frame.Intersects(rowFrame))
            << "the press would land on the menu";
        c.press();
        EXPECT_TRUE(WaitUntilClosed(bar, open.window));
        // The menu being closed does not yet mean that the window is done with its input; a press
        // that got through must have been handled before the selection is read.
        ASSERT_TRUE(Settle(window));
        window->Lock();
        EXPECT_EQ(list->CurrentSelection(), -1) << "the press selected a row";
        window->Unlock();
        EXPECT_EQ(aboutTarget->recorder.Count(kButton), 0u) << "the press reached the button";
        EXPECT_EQ(pressView->presses.load(), 0) << "the press reached the other window";
    }
    EXPECT_EQ(CommandsReceived(), 0u);
    // Quit is called with the lock held and ends the window, so no Unlock follows.
    other->Lock();
    other->Quit();
}

// --- Shortcuts --------------------------------------------------------------------------------

TEST_F(MenusTest, AnOpenMenuShowsEachShortcutAtTheRightOfItsItem)
{
    OpenMenu open = OpenByClick(bar, 0);
    ASSERT_NE(open.window, nullptr);
    ASSERT_TRUE(Settle(open.window));
    auto shot = Snapshot(open.window);
    const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    // Right of the widest label, past the place of the mark, only a shortcut can draw.
    float widest = 0;
    for (const char* label : {"New", "Save...", "Open...", "Exit"})
        widest = std::max(widest, std::ceil(be_plain_font->StringWidth(label)));
    // The distance from a row's left edge to where the scan starts. If the widest label measures
    // 40, it starts 64 pixels in, to the right of all four labels.
    const float labels = 20 + widest + 4;
    // Row 3 is left out because it is the separator, which has no shortcut and draws a line of its
    // own.
    for (int32 row : {0, 1, 2, 4}) {
        const BRect frame = RowFrame(open.window, row);
        // Counts the pixels that differ from the menu's background. That works because a menu
        // opened by a click has no highlighted row; a highlight would count as ink over the full
        // width.
        int ink = 0;
        for (int y = int(frame.top); y <= int(frame.bottom); y++) {
            for (int x = int(frame.left + labels); x < int(frame.right); x++)
                ink += shot->ColorAt(x, y) != background ? 1 : 0;
        }
        EXPECT_GT(ink, 10) << "row " << row << " shows no shortcut";
    }
    PressClosingKey(open.window, B_ESCAPE);
    EXPECT_TRUE(WaitUntilClosed(bar, open.window));
}

TEST_F(MenusTest, ShortcutsInvokeTheirItemsWhileTheWindowHasTheKeyboard)
{
    struct Case {
        int32 key;
        uint32 modifiers;
        uint32 what; // 0: nothing is sent
    };
    const Case cases[] = {
        {'n', B_COMMAND_KEY, kNew},
        {'o', B_COMMAND_KEY, kOpen},
        {'s', B_COMMAND_KEY, kSave},
        {'q', B_COMMAND_KEY, kExit},
        {B_F1_KEY, 0, kReadme},
        // Not the shortcuts: other modifiers, or none.
        {'n', B_COMMAND_KEY | B_SHIFT_KEY, 0},
        {'n', B_OPTION_KEY, 0},
        {B_F1_KEY, B_COMMAND_KEY, 0},
        {'w', B_COMMAND_KEY, 0},
    };
    // The running total the window should have received. It rises only in cases that send
    // something, so a case with `what` 0 fails if the total moves at all.
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " with " << c.modifiers);
        // The key picks the injector's call: F1 goes in as a function key, anything else as a
        // character.
        const status_t status = c.key == int32(B_F1_KEY)
                                    ? InputInjector::FunctionKeyPress(window, B_F1_KEY, c.modifiers)
                                    : InputInjector::KeyPress(window, c.key, c.modifiers);
        ASSERT_EQ(status, B_OK);
        ASSERT_TRUE(Settle(window));
        if (c.what != 0) {
            ASSERT_EQ(window->recorder.Messages().size(), ++sent);
            EXPECT_EQ(window->recorder.Messages().back().what, c.what);
        } else {
            EXPECT_EQ(window->recorder.Messages().size(), sent);
        }
        EXPECT_EQ(ReadOpenMenu(bar).index, -1) << "a shortcut opened a menu";
    }
}

TEST_F(MenusTest, ADisabledItemsShortcutAndOneAModalWindowHoldsBackDoNothing)
{
    window->Lock();
    bar->SubmenuAt(0)->ItemAt(0)->SetEnabled(false); // "New"
    // "Readme" itself stays enabled; its F1 must fail because the menu that holds it is disabled.
    bar->SubmenuAt(1)->SetEnabled(false);            // "Help"
    window->Unlock();
    harness::PressKey(window, 'n', B_COMMAND_KEY);
    ASSERT_EQ(InputInjector::FunctionKeyPress(window, B_F1_KEY), B_OK);
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(CommandsReceived(), 0u);

    // While an alert is up, the window's shortcuts are held back with the rest of its
    // input, whichever window the keys reach.
    BAlert* alert = new BAlert("Blocking", "Wait.", "OK");
    // Go with an invoker argument, here null, returns without waiting for an answer, which leaves
    // the test free to press keys while the alert is up.
    alert->Go(nullptr);
    BWindow* shown = nullptr;
    ASSERT_TRUE(harness::WaitFor([&] {
        shown = harness::FindWindowByName("Blocking");
        return shown != nullptr && !shown->IsHidden();
    }));
    // Tried by two routes: straight to the blocked window, and to whichever window has the
    // keyboard. Both windows are settled below for the same reason.
    harness::PressKey(window, 's', B_COMMAND_KEY);
    ASSERT_EQ(InputInjector::KeyPress(nullptr, 's', B_COMMAND_KEY), B_OK);
    ASSERT_TRUE(Settle(shown));
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(CommandsReceived(), 0u);
    ASSERT_TRUE(harness::AnswerAlert("Blocking", "OK"));
    // Answered is not yet gone: until it has, its modality still holds the keys back.
    ASSERT_TRUE(harness::WaitFor([] { return harness::FindWindowByName("Blocking") == nullptr; }));
    // "Save..." was enabled all along, so only the alert held it back. A count of exactly one also
    // shows that the two earlier presses were dropped and not kept for later.
    harness::PressKey(window, 's', B_COMMAND_KEY);
    EXPECT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kSave) == 1; }));
}

TEST_F(MenusTest, AShortcutOfTheWindowsOwnComesBeforeAnItemsAndGoesToItsTarget)
{
    window->Lock();
    // Both keys belong to menu items as well: 'Q' to "Exit" and 'N' to "New". Without a target the
    // message goes to the window; with one, as on the next line, to that handler.
    window->AddShortcut('Q', B_COMMAND_KEY, new BMessage(kReadme));
    window->AddShortcut('N', 0, new BMessage(B_ABOUT_REQUESTED), aboutTarget.get());
    EXPECT_TRUE(window->HasShortcut('q', B_COMMAND_KEY));
    EXPECT_TRUE(window->HasShortcut('n', 0)) << "Command is always one of the keys";
    EXPECT_FALSE(window->HasShortcut('q', B_SHIFT_KEY));
    window->Unlock();
    harness::PressKey(window, 'q', B_COMMAND_KEY);
    harness::PressKey(window, 'n', B_COMMAND_KEY);
    EXPECT_TRUE(
        harness::WaitFor([&] { return aboutTarget->recorder.Count(B_ABOUT_REQUESTED) == 1; }));
    EXPECT_EQ(window->recorder.Count(kReadme), 1u);
    // The items' own commands must be absent: the window's shortcut replaces the item's and does
    // not just come ahead of it.
    EXPECT_EQ(window->recorder.Count(kExit), 0u);
    EXPECT_EQ(window->recorder.Count(kNew), 0u);

    // Taken away, the item's shortcut works again.
    window->Lock();
    // Removed by the lower-case letter though added as 'Q': the case of the letter makes no
    // difference here either.
    window->RemoveShortcut('q', B_COMMAND_KEY);
    EXPECT_FALSE(window->HasShortcut('q', B_COMMAND_KEY));
    window->Unlock();
    harness::PressKey(window, 'q', B_COMMAND_KEY);
    EXPECT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kExit) == 1; }));
}

// --- A picture ------------------------------------------------------------------------------

TEST_F(MenusTest, AWindowWithAnOpenMenuATabViewAndAMenuFieldLooksAsRecorded)
{
    // Laid out as the main window: the bar, a back view, a tab view above the buttons'
    // place, and the bit-rate field in the first panel.
    BWindow* shown = new BWindow(BRect(100, 100, 540, 380), "Picture", B_TITLED_WINDOW,
                                 B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS);
    BMenuBar* pictureBar = MainMenuBar(nullptr);
    shown->AddChild(pictureBar);
    BRect backFrame = shown->Bounds();
    backFrame.top = pictureBar->Frame().bottom + 1;
    BView* pictureBack = new BView(backFrame, "BackView", B_FOLLOW_ALL_SIDES, 0);
    pictureBack->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    shown->AddChild(pictureBack);
    BRect tabFrame = pictureBack->Bounds();
    // The tab view keeps 5 pixels from the edges, and 5 + 29 = 34 at the bottom, where the
    // buttons' place is.
    tabFrame.InsetBy(5, 5);
    tabFrame.bottom -= 29;
    BTabView* tabs = new BTabView(tabFrame, "TabView");
    BRect panelFrame = tabs->Bounds();
    panelFrame.InsetBy(10, 10);
    panelFrame.right -= 2;
    // Together with the inset, the panels are 22 narrower than the tab view (10 + 10 + 2) and
    // lower by 23 plus the height of the tabs.
    panelFrame.bottom -= tabs->TabHeight() + 3;
    for (const char* name : {"Files", "Oggenc options", "Program options"}) {
        BView* panel = new BView(panelFrame, name, B_FOLLOW_NONE, 0);
        panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        tabs->AddTab(panel, new BTab());
    }
    BMenuField* pictureField = new BMenuField(BRect(0, 0, panelFrame.Width(), 20), "BitrateField",
                                              "Bit rate (approx):", BitrateMenu());
    pictureField->ResizeToPreferred();
    pictureField->SetDivider(117);
    // Row 5, "192 kbps", is marked before the window is shown, so the field's label in the first
    // picture and the mark in the last one are fixed.
    pictureField->Menu()->ItemAt(5)->SetMarked(true);
    tabs->ViewForTab(0)->AddChild(pictureField);
    pictureBack->AddChild(tabs);
    tabs->SetTabWidth(B_WIDTH_FROM_WIDEST);
    shown->Show();
    ASSERT_TRUE(Settle(shown));

    OpenMenu open = OpenByClick(pictureBar, 0);
    ASSERT_NE(open.window, nullptr);
    // Two steps down from no highlight reach row 1, so the recorded menu also shows how a
    // highlighted row is drawn.
    harness::PressKey(open.window, B_DOWN_ARROW);
    harness::PressKey(open.window, B_DOWN_ARROW);
    ASSERT_EQ(ReadOpenMenu(pictureBar).highlight, 1);

    // The menu hangs from the bottom of its title.
    shown->Lock();
    const BRect title = pictureBar->ConvertToScreen(pictureBar->ItemAt(0)->Frame());
    const float barBottom = pictureBar->ConvertToScreen(pictureBar->Bounds()).bottom;
    shown->Unlock();
    // The left edge comes from the title but the top from the bar: the menu starts one pixel below
    // the whole bar, not just below the title's frame.
    EXPECT_EQ(open.frame.LeftTop(), BPoint(title.left, barBottom + 1));

    EXPECT_EQ(harness::CompareWithReference(shown, "menus_window"), "");
    // The open menu is a window of its own, so it is compared with a picture of its own.
    EXPECT_EQ(harness::CompareWithReference(open.window, "menus_list_open"), "");

    // The field's menu, with its mark.
    PressClosingKey(open.window, B_ESCAPE);
    ASSERT_TRUE(WaitUntilClosed(pictureBar, open.window));
    // This local hides the fixture's `field`: here it is the state of the open menu, while the
    // field itself is `pictureField`.
    OpenMenu field = OpenByClick(pictureField->MenuBar(), 0);
    ASSERT_NE(field.window, nullptr);
    EXPECT_EQ(harness::CompareWithReference(field.window, "menus_field_open"), "");
}
