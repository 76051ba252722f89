// What each kind of view tells a screen reader of itself, read with its window locked as
// the window's walker reads it; then what a screen reader's requests do, handed to the
// views in their window's own thread: each does what the user's click or typing does,
// messages and all, and what the user could not do is refused.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/Alert.h"
#include "kits/interface/Button.h"
#include "kits/interface/CheckBox.h"
#include "kits/interface/ListView.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/ScrollBar.h"
#include "kits/interface/ScrollView.h"
#include "kits/interface/SeparatorItem.h"
#include "kits/interface/StatusBar.h"
#include "kits/interface/StringItem.h"
#include "kits/interface/StringView.h"
#include "kits/interface/Tab.h"
#include "kits/interface/TabView.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/TextView.h"
#include "kits/interface/Window.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RecordingWindow.h"

namespace
{

using namespace std::chrono_literals;
using Kind = AccessibleRequest::Kind;

// Each sender whose silence is tested apart has a code of its own: the disabled button sends
// kPressOff, so a stray message from it cannot be mistaken for one from the working button. Where
// two senders share a code, as both fields of the request tests share kModified, a count covers
// them together.
constexpr uint32 kPress = 'PRSS';
constexpr uint32 kPressOff = 'PRSO';
constexpr uint32 kToggle = 'TOGL';
constexpr uint32 kEnter = 'ENTR';
constexpr uint32 kModified = 'MODF';
constexpr uint32 kSelected = 'SELC';
constexpr uint32 kInvoked = 'INVK';
constexpr uint32 kPick = 'PICK';
constexpr uint32 kSize = 'SIZE';
// Carries a job from Deliver to the window's own thread.
constexpr uint32 kDeliver = 'ADLV';

// The codes handed to RecordingWindow, whose counts and messages the tests read. kDeliver stays
// out, as MessageReceived below takes it for itself.
const std::vector<uint32> kRecorded = {kPress,    kPressOff, kToggle, kEnter, kModified,
                                       kSelected, kInvoked,  kPick,   kSize};

// Hands requests to its views in its own thread with itself locked, as the kits hand
// them a screen reader's.
class RequestWindow : public harness::RecordingWindow
{
public:
    RequestWindow() : RecordingWindow(BRect(100, 100, 579, 419), "Requests", kRecorded) {}

    // The view's answer; false as well when the window did not answer in time.
    bool Deliver(BView* view, const AccessibleRequest& request)
    {
        // The job is shared between this call and the posted message. If the wait below runs out
        // first, the window can still fulfil the promise later without touching freed memory.
        auto job = std::make_shared<Job>(Job{view, request, {}});
        std::future<bool> answer = job->answer.get_future();
        BMessage message(kDeliver);
        // A message carries only a plain pointer, so a heap copy of the shared pointer travels in
        // it, and MessageReceived takes that copy over and deletes it.
        message.AddPointer("job", new std::shared_ptr<Job>(job));
        if (PostMessage(&message) != B_OK)
            return false;
        // get() is reached only once the answer is there, so a window that hangs costs ten seconds
        // and then counts as a refusal. Call this without holding the window's lock and not from
        // the window's own thread: the window could not handle the message while the caller waits.
        return answer.wait_for(10s) == std::future_status::ready && answer.get();
    }

    void MessageReceived(BMessage* message) override
    {
        // Stays null unless FindPointer finds the job; a kDeliver without one falls through to the
        // base class.
        void* pointer = nullptr;
        if (message->what == kDeliver && message->FindPointer("job", &pointer) == B_OK) {
            // Takes ownership of the heap copy made in Deliver, so it is deleted on leaving this
            // block. The job itself lives on until Deliver's own reference goes too.
            std::unique_ptr<std::shared_ptr<Job>> job(static_cast<std::shared_ptr<Job>*>(pointer));
            (*job)->answer.set_value((*job)->view->HandleAccessibleRequest((*job)->request));
            // The delivery is the test's own traffic and must not reach the recorder.
            return;
        }
        RecordingWindow::MessageReceived(message);
    }

private:
    // The request is held by value, so it stays valid even when Deliver has given up and its
    // caller's request is gone. The view is only pointed to.
    struct Job {
        BView* view;
        AccessibleRequest request;
        std::promise<bool> answer;
    };
};

// Counts its selection changes, which the window's thread makes.
class CountingList : public BListView
{
public:
    // Both lists get the same size here; the request tests then move them to their places.
    CountingList(const char* name, list_view_type type)
        : BListView(BRect(0, 0, 199, 99), name, type)
    {
    }
    // Counts calls, not rows: selecting all five rows of a list in one request is expected to add
    // 1. The counter is atomic because the window's thread adds to it while the test's thread
    // reads and resets it.
    void SelectionChanged() override { changes++; }
    std::atomic<int> changes = 0;
};

// The view must already be in a window, since the lock is taken through view->Window(). The node
// is a snapshot: a change made to the view afterwards shows only in a node read anew, which is why
// several tests call this again after each step.
AccessibleNode NodeOf(const BView* view)
{
    AccessibleNode node;
    view->Window()->Lock();
    view->GetAccessibleNode(&node);
    view->Window()->Unlock();
    return node;
}

// Needs at least one label, because the first item is marked without a check. All the items send
// the same code, so a test tells which was chosen by the "index" field of the message.
BMenu* RadioMenu(const char* name, const std::vector<const char*>& labels, uint32 command)
{
    BMenu* menu = new BMenu(name);
    for (const char* label : labels)
        menu->AddItem(new BMenuItem(label, new BMessage(command)));
    // Radio mode makes the items exclude each other, so marking one unmarks the one before it. The
    // tests expect the first item to be marked at the start and the mark to move with a choice.
    menu->SetRadioMode(true);
    menu->ItemAt(0)->SetMarked(true);
    return menu;
}

// The tabs take their names from the views added, which is where the "First", "Second" and "Third"
// in the tests come from. The first is expected to be the selected one and the third, index 2, is
// disabled, leaving index 1 as the only tab a request can newly switch to.
BTabView* ThreeTabs()
{
    BTabView* tabs = new BTabView(BRect(0, 0, 299, 199), "Tabs");
    for (const char* name : {"First", "Second", "Third"})
        tabs->AddTab(new BView(BRect(0, 0, 99, 99), name, B_FOLLOW_NONE, 0));
    tabs->TabAt(2)->SetEnabled(false);
    return tabs;
}

// --- What each kind says ----------------------------------------------------------------

class AccessibleNodesTest : public AppFixture
{
protected:
    // The base fixture is set up first, since a window needs the application. The tests begin only
    // once the window has settled after being shown.
    void SetUp() override
    {
        AppFixture::SetUp();
        window = new RequestWindow();
        window->Show();
        ASSERT_TRUE(Settle(window));
    }

    // Puts the view in the window and reads its node.
    AccessibleNode Place(BView* view)
    {
        // The window is already on screen with its thread running, so the view is added under the
        // lock. The lock is let go before NodeOf takes it for itself.
        window->Lock();
        window->AddChild(view);
        window->Unlock();
        return NodeOf(view);
    }

    // Shared by all the views a test places: in the table test they pile up in this one window, on
    // top of each other.
    RequestWindow* window = nullptr;
};

// One row of the table below. States named in neither mask are left unchecked, so a case pins only
// the bits that matter to its kind: the unchecked box, for one, does not say whether it must be
// enabled.
struct KindCase {
    const char* kind;
    // A maker and not a view, so that each view is built only when its turn in the loop comes,
    // with the application and the window up.
    std::function<BView*()> make;
    AccessibleRole role;
    const char* name;
    uint32 has;   // states that must be set
    uint32 lacks; // and those that must not
    std::vector<std::string> actions;
    const char* text; // null: the node has none
    // Given in the order current, minimum, maximum: a bar with the range 0 to 50 that stands at 20
    // has {20, 0, 50}. Left empty where the node must have no value.
    std::optional<AccessibleValue> value;
};

// Hands the same pointer back with its own type, so it can wrap a new expression where the view is
// made. It takes no lock, so use it before the view is added to a window, as the callers here do.
template <typename View> View* Disabled(View* view)
{
    view->SetEnabled(false);
    return view;
}

// The value is set before the box is in a window, so no lock is needed.
BCheckBox* CheckBoxAt(int32 value)
{
    auto* box = new BCheckBox(BRect(0, 0, 99, 19), "Check", "Check me", new BMessage(kToggle));
    box->SetValue(value);
    return box;
}

// The flag rules selecting as well as editing. A text view that can do neither is expected not to
// be focusable, which is what the read-only case checks.
BTextView* MakeTextView(bool editable)
{
    auto* view = new BTextView(BRect(0, 0, 199, 49), "Text", BRect(0, 0, 199, 49));
    view->SetText("two\nlines");
    view->MakeEditable(editable);
    view->MakeSelectable(editable);
    return view;
}

// The table is a static inside a function, so it is built at the first call, in a running test,
// and not at program start.
const std::vector<KindCase>& KindCases()
{
    constexpr uint32 kEnabled = B_ACCESSIBLE_ENABLED;
    constexpr uint32 kFocusable = B_ACCESSIBLE_FOCUSABLE;
    // The fields of each case follow KindCase: label, maker, role, name, states that must be set,
    // states that must not, actions, text, value.
    static const std::vector<KindCase> cases = {
        {"button",
         [] { return new BButton(BRect(0, 0, 79, 24), "B", "Press me", new BMessage(kPress)); },
         AccessibleRole::PushButton,
         "Press me",
         kEnabled | kFocusable,
         B_ACCESSIBLE_CHECKABLE,
         {"click"},
         nullptr,
         {}},
        {"disabled button",
         [] {
             // A disabled button still lists its click. That it cannot be pressed shows in the
             // missing enabled and focusable bits, and the request tests check that the click is
             // refused.
             return Disabled(new BButton(BRect(0, 0, 79, 24), "B", "Off", new BMessage(kPress)));
         },
         AccessibleRole::PushButton,
         "Off",
         0,
         kEnabled | kFocusable,
         {"click"},
         nullptr,
         {}},
        {"check box, on",
         [] { return CheckBoxAt(B_CONTROL_ON); },
         AccessibleRole::CheckBox,
         "Check me",
         kEnabled | kFocusable | B_ACCESSIBLE_CHECKABLE | B_ACCESSIBLE_CHECKED,
         0,
         {"toggle"},
         nullptr,
         {}},
        {"check box, off",
         [] { return CheckBoxAt(B_CONTROL_OFF); },
         AccessibleRole::CheckBox,
         "Check me",
         B_ACCESSIBLE_CHECKABLE,
         B_ACCESSIBLE_CHECKED,
         {"toggle"},
         nullptr,
         {}},
        {"text control",
         [] {
             // The label becomes the node's name and the content its text, so the two must not be
             // mixed up. The content has letters of two bytes, so it also shows that the text
             // comes through unharmed.
             return new BTextControl(BRect(0, 0, 199, 19), "F", "Name:", "Grüße",
                                     new BMessage(kEnter));
         },
         AccessibleRole::Entry,
         "Name:",
         kEnabled | kFocusable | B_ACCESSIBLE_EDITABLE | B_ACCESSIBLE_SINGLE_LINE,
         B_ACCESSIBLE_MULTI_LINE | B_ACCESSIBLE_FOCUSED,
         {"activate"},
         "Grüße",
         {}},
        {"disabled text control",
         [] { return Disabled(new BTextControl(BRect(0, 0, 199, 19), "F", "Off:", "x", nullptr)); },
         AccessibleRole::Entry,
         "Off:",
         B_ACCESSIBLE_SINGLE_LINE,
         kEnabled | kFocusable | B_ACCESSIBLE_EDITABLE,
         {"activate"},
         "x",
         {}},
        {"text view",
         [] { return MakeTextView(true); },
         AccessibleRole::Text,
         "",
         kEnabled | kFocusable | B_ACCESSIBLE_EDITABLE | B_ACCESSIBLE_MULTI_LINE,
         0,
         {},
         "two\nlines",
         {}},
        {"read-only text view",
         [] { return MakeTextView(false); },
         AccessibleRole::Text,
         "",
         kEnabled | B_ACCESSIBLE_MULTI_LINE,
         kFocusable | B_ACCESSIBLE_EDITABLE,
         {},
         "two\nlines",
         {}},
        {"string view",
         [] { return new BStringView(BRect(0, 0, 99, 19), "S", "Ready"); },
         AccessibleRole::Label,
         "Ready",
         kEnabled,
         kFocusable,
         {},
         "Ready",
         {}},
        {"single-selection list",
         [] { return new BListView(BRect(0, 0, 99, 99), "L", B_SINGLE_SELECTION_LIST); },
         AccessibleRole::List,
         "",
         kFocusable | B_ACCESSIBLE_MANAGES_DESCENDANTS,
         B_ACCESSIBLE_MULTISELECTABLE,
         {},
         nullptr,
         {}},
        {"multiple-selection list",
         [] { return new BListView(BRect(0, 0, 99, 99), "L", B_MULTIPLE_SELECTION_LIST); },
         AccessibleRole::List,
         "",
         B_ACCESSIBLE_MULTISELECTABLE | B_ACCESSIBLE_MANAGES_DESCENDANTS,
         0,
         {},
         nullptr,
         {}},
        {"vertical scroll bar",
         [] {
             // A bar with a range to scroll is enabled. The idle bar in the next case has the
             // range 0 to 0, nothing to scroll, and is expected to lack the enabled bit although
             // nobody disabled it.
             auto* bar = new BScrollBar(BRect(0, 0, 13, 99), "V", nullptr, 0, 50, B_VERTICAL);
             bar->SetValue(20);
             return bar;
         },
         AccessibleRole::ScrollBar,
         "",
         kEnabled | B_ACCESSIBLE_VERTICAL,
         B_ACCESSIBLE_HORIZONTAL,
         {},
         nullptr,
         AccessibleValue{20, 0, 50}},
        {"idle horizontal scroll bar",
         [] { return new BScrollBar(BRect(0, 0, 99, 13), "H", nullptr, 0, 0, B_HORIZONTAL); },
         AccessibleRole::ScrollBar,
         "",
         B_ACCESSIBLE_HORIZONTAL,
         kEnabled | B_ACCESSIBLE_VERTICAL,
         {},
         nullptr,
         AccessibleValue{0, 0, 0}},
        {"status bar",
         [] {
             // Four strings end up in two places: the label and its trailing part make the name,
             // "Copying files", and the two texts given to SetTo make the text, "30% 1 left". The
             // maximum is moved from its default to 60, so the value must be {30, 0, 60}.
             auto* bar = new BStatusBar(BRect(0, 0, 199, 39), "P", "Copying", "files");
             bar->SetMaxValue(60);
             bar->SetTo(30, "30%", "1 left");
             return bar;
         },
         AccessibleRole::ProgressBar,
         "Copying files",
         kEnabled,
         0,
         {},
         "30% 1 left",
         AccessibleValue{30, 0, 60}},
        {"tab view",
         [] { return ThreeTabs(); },
         AccessibleRole::PageTabList,
         "",
         kEnabled | kFocusable,
         0,
         {},
         nullptr,
         {}},
        {"menu field",
         [] {
             // The field shows the label of the marked item, and RadioMenu marks the first, so the
             // text must be "Default" while the name stays the field's own label.
             BMenu* menu = RadioMenu("Sizes", {"Default", "Large"}, kSize);
             menu->SetLabelFromMarked(true);
             return new BMenuField(BRect(0, 0, 199, 24), "M", "Bit rate:", menu);
         },
         AccessibleRole::ComboBox,
         "Bit rate:",
         kEnabled | kFocusable | B_ACCESSIBLE_EXPANDABLE,
         0,
         {"open"},
         "Default",
         {}},
        {"menu bar",
         [] { return new BMenuBar(BRect(0, 0, 199, 19), "Bar"); },
         AccessibleRole::MenuBar,
         "",
         kEnabled,
         kFocusable,
         {},
         nullptr,
         {}},
        {"scroll view",
         [] {
             // With both state masks at 0 this case says nothing about states. It pins the role,
             // the empty name and that the view has no actions, text or value of its own.
             return new BScrollView("Scroll", new BListView(BRect(0, 0, 99, 99), "L"),
                                    B_FOLLOW_NONE, 0, false, true);
         },
         AccessibleRole::Panel,
         "",
         0,
         0,
         {},
         nullptr,
         {}},
    };
    // Returned by reference; the static lives to the end of the program, so callers may keep it.
    return cases;
}

// Runs the whole table in one window, one view after another, and goes on after a failed
// expectation, so one run shows all the kinds that are wrong.
TEST_F(AccessibleNodesTest, EachKindOfViewSaysWhatItIsWhatStateItIsInAndWhatItDoes)
{
    for (const KindCase& c : KindCases()) {
        // Puts the case's label into the failure messages, which would otherwise all point at the
        // same lines.
        SCOPED_TRACE(c.kind);
        const AccessibleNode node = Place(c.make());
        EXPECT_EQ(node.role, c.role);
        EXPECT_EQ(node.name, c.name);
        // Masking first means other bits cannot fail the case: with states 0b111 and has 0b101 the
        // result is 0b101, a match. The next check wants the masked result to be 0 instead.
        EXPECT_EQ(node.states & c.has, c.has) << "states " << std::hex << node.states;
        EXPECT_EQ(node.states & c.lacks, 0u) << "states " << std::hex << node.states;
        EXPECT_EQ(node.actions, c.actions);
        // Having no text and having an empty one are different answers, so the flag is checked
        // apart from the string.
        EXPECT_EQ(node.hasText, c.text != nullptr);
        if (c.text != nullptr) {
            EXPECT_EQ(node.text, c.text);
        }
        // The same split as for text: a bar at {0, 0, 0} has a value, a button has none.
        EXPECT_EQ(node.hasValue, c.value.has_value());
        if (c.value) {
            EXPECT_EQ(node.value, *c.value);
        }
        // Only a list counts rows. An empty list must say 0, and a view that is no list something
        // below 0, so the two cannot be confused.
        EXPECT_EQ(node.rowCount >= 0, c.role == AccessibleRole::List);
    }
}

// The bar gets the three sorts of title there are to tell apart: a menu with mixed items, a radio
// menu, and a plain item without a menu.
TEST_F(AccessibleNodesTest, MenuBarTitlesAreMenusOfTheirOwnAndTheirItemsPartsOfThem)
{
    BMenu* list = new BMenu("List");
    // The shortcut key comes back as the item's description, "Ctrl+N" in the table below.
    list->AddItem(new BMenuItem("New", new BMessage(kPick), 'N'));
    list->AddItem(new BSeparatorItem());
    BMenuItem* save = new BMenuItem("Save...", new BMessage(kPick));
    save->SetEnabled(false);
    list->AddItem(save);
    BMenuItem* wrap = new BMenuItem("Wrap lines", new BMessage(kPick));
    wrap->SetMarked(true);
    list->AddItem(wrap);
    BMenuBar* bar = new BMenuBar(BRect(0, 0, 299, 19), "Bar");
    bar->AddItem(list);
    bar->AddItem(RadioMenu("Rate", {"Low", "High"}, kPick));
    bar->AddItem(new BMenuItem("About", new BMessage(kPick)));

    const AccessibleNode node = Place(bar);
    ASSERT_EQ(node.children.size(), 3u);
    const AccessibleNode& menu = node.children[0];
    EXPECT_EQ(menu.role, AccessibleRole::Menu);
    EXPECT_EQ(menu.view, list->Token());
    // Part -1 means the view itself and not a piece of it. A menu is a view of its own, so it is
    // named by its own token; its items are given as that token plus their index.
    EXPECT_EQ(menu.part, -1);
    EXPECT_EQ(menu.name, "List");
    EXPECT_EQ(menu.states & (B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_EXPANDABLE),
              B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_EXPANDABLE);
    EXPECT_EQ(menu.actions, std::vector<std::string>{"open"});
    // The menu may be closed, so its place is that of the title, the item in the bar that it hangs
    // from. It is read under the lock like any other state of the window.
    window->Lock();
    const BRect title = list->Superitem()->Frame();
    window->Unlock();
    EXPECT_EQ(menu.frame, (AccessibleFrame{title.left, title.top, title.right, title.bottom}))
        << "the title's place in the bar";

    // Here the states are compared whole, unlike in the table of kinds, so an extra bit on an item
    // fails the test too.
    struct Item {
        AccessibleRole role;
        const char* name;
        const char* shortcut;
        uint32 states;
    };
    const Item items[] = {
        {AccessibleRole::MenuItem, "New", "Ctrl+N", B_ACCESSIBLE_ENABLED},
        {AccessibleRole::Separator, "", "", 0},
        {AccessibleRole::MenuItem, "Save...", "", 0},
        {AccessibleRole::CheckMenuItem, "Wrap lines", "",
         B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_CHECKABLE | B_ACCESSIBLE_CHECKED},
    };
    // Asserted before the loop, which would otherwise index past the end of a shorter list.
    ASSERT_EQ(menu.children.size(), std::size(items));
    for (size_t i = 0; i < std::size(items); i++) {
        SCOPED_TRACE(items[i].name);
        const AccessibleNode& item = menu.children[i];
        EXPECT_EQ(item.view, list->Token()) << "a part of the menu, not of the bar";
        // The separator counts as a part as well, so parts match the menu's own indexes: "Save..."
        // is 2, not 1. A request that names a part relies on this.
        EXPECT_EQ(item.part, int32(i));
        EXPECT_EQ(item.role, items[i].role);
        EXPECT_EQ(item.name, items[i].name);
        EXPECT_EQ(item.description, items[i].shortcut);
        EXPECT_EQ(item.states, items[i].states);
        EXPECT_TRUE(item.children.empty());
    }

    // In a radio menu the unmarked item must still be checkable; only the checked bit tells the
    // two items apart.
    const AccessibleNode& rate = node.children[1];
    ASSERT_EQ(rate.children.size(), 2u);
    EXPECT_EQ(rate.children[0].role, AccessibleRole::RadioMenuItem);
    EXPECT_EQ(rate.children[0].states & B_ACCESSIBLE_CHECKED, B_ACCESSIBLE_CHECKED);
    EXPECT_EQ(rate.children[1].role, AccessibleRole::RadioMenuItem);
    EXPECT_EQ(rate.children[1].states & (B_ACCESSIBLE_CHECKABLE | B_ACCESSIBLE_CHECKED),
              B_ACCESSIBLE_CHECKABLE);

    // There is no menu here to stand for the title, so it is told as part 2 of the bar, its index
    // there, and it offers a click where the menus offer to open.
    const AccessibleNode& about = node.children[2];
    EXPECT_EQ(about.role, AccessibleRole::MenuItem);
    EXPECT_EQ(about.view, bar->Token()) << "a title without a menu is the bar's own item";
    EXPECT_EQ(about.part, 2);
    EXPECT_EQ(about.actions, std::vector<std::string>{"click"});

    // Only the bar is disabled; the menu and its items keep their own settings. The node read
    // earlier is a snapshot, so a fresh one is needed to see the effect.
    window->Lock();
    bar->SetEnabled(false);
    window->Unlock();
    const AccessibleNode disabled = NodeOf(bar);
    EXPECT_EQ(disabled.children[0].states & B_ACCESSIBLE_ENABLED, 0u)
        << "a menu under a disabled bar cannot be opened";
    // "New" was enabled above, so its state must take in the views over it, not just the item's
    // own flag.
    EXPECT_EQ(disabled.children[0].children[0].states & B_ACCESSIBLE_ENABLED, 0u);
}

// A menu field holds a menu bar inside, but the node skips it: the field has the menu as its
// direct child, and the items are parts of the menu.
TEST_F(AccessibleNodesTest, MenuFieldSpeaksForItsBoxWithItsMenuAsItsOneChild)
{
    BMenu* menu = RadioMenu("Sizes", {"Small", "Large"}, kSize);
    menu->SetLabelFromMarked(true);
    BMenuField* field = new BMenuField(BRect(0, 0, 199, 24), "Size", "Size:", menu);
    const AccessibleNode node = Place(field);
    EXPECT_FALSE(field->AccessibleChildViews()) << "its bar is not a menu bar of the window";
    ASSERT_EQ(node.children.size(), 1u);
    const AccessibleNode& child = node.children[0];
    EXPECT_EQ(child.role, AccessibleRole::Menu);
    EXPECT_EQ(child.view, menu->Token());
    // The menu was made as "Sizes" but takes its label from the marked item, so its name is that
    // of the current choice.
    EXPECT_EQ(child.name, "Small");
    ASSERT_EQ(child.children.size(), 2u);
    EXPECT_EQ(child.children[1].name, "Large");
    EXPECT_EQ(child.children[1].view, menu->Token());
    EXPECT_EQ(child.children[1].part, 1);
}

// A tab is no view of its own: it bears the tab view's token and its index as the part, and its
// action is named "switch".
TEST_F(AccessibleNodesTest, TabsArePartsOfTheTabViewOnlyTheSelectedOneSelected)
{
    BTabView* tabs = ThreeTabs();
    const AccessibleNode node = Place(tabs);
    ASSERT_EQ(node.children.size(), 3u);
    const char* names[] = {"First", "Second", "Third"};
    for (int32 i = 0; i < 3; i++) {
        SCOPED_TRACE(names[i]);
        const AccessibleNode& tab = node.children[size_t(i)];
        EXPECT_EQ(tab.role, AccessibleRole::PageTab);
        EXPECT_EQ(tab.view, tabs->Token());
        EXPECT_EQ(tab.part, i);
        EXPECT_EQ(tab.name, names[i]);
        EXPECT_EQ(tab.actions, std::vector<std::string>{"switch"});
        // The lock is held just for reading the frame, so the expectations run without it.
        window->Lock();
        const BRect frame = tabs->TabFrame(i);
        window->Unlock();
        EXPECT_EQ(tab.frame, (AccessibleFrame{frame.left, frame.top, frame.right, frame.bottom}));
    }
    // The first tab is selected without a request. The second must be selectable but not selected,
    // and the third, being disabled, is neither enabled nor selectable.
    EXPECT_EQ(node.children[0].states & B_ACCESSIBLE_SELECTED, B_ACCESSIBLE_SELECTED);
    EXPECT_EQ(node.children[1].states & B_ACCESSIBLE_SELECTED, 0u);
    EXPECT_EQ(node.children[1].states & B_ACCESSIBLE_SELECTABLE, B_ACCESSIBLE_SELECTABLE);
    EXPECT_EQ(node.children[2].states & (B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_SELECTABLE), 0u)
        << "a disabled tab";
}

// The text control holds a text view that does the typing. To a screen reader the two are one: the
// control's node carries the focus and the caret of the view inside.
TEST_F(AccessibleNodesTest, TextControlIsFocusedWhileItsFieldIsAndCountsCharactersNotBytes)
{
    BTextControl* field = new BTextControl(BRect(0, 0, 199, 19), "F", "Name:", "Grüße", nullptr);
    Place(field);
    window->Lock();
    EXPECT_FALSE(field->AccessibleChildViews()) << "the field is no node of its own";
    field->MakeFocus(true);
    // Select works in bytes: G and r take one each and ü two, so offset 4 is behind three
    // characters and the node must give the caret as 3.
    field->TextView()->Select(4, 4); // after "Grü", four bytes in
    window->Unlock();
    const AccessibleNode node = NodeOf(field);
    EXPECT_EQ(node.states & B_ACCESSIBLE_FOCUSED, B_ACCESSIBLE_FOCUSED);
    EXPECT_EQ(node.caret, 3);
}

// The last check masks two bits and compares with one, so it wants the window active and not modal
// at once.
TEST_F(AccessibleNodesTest, WindowIsAFrameNamedByItsTitleActiveWhileItHasTheKeyboard)
{
    // A window becomes active some time after Show, so the test waits for it and does not read the
    // state straight away.
    ASSERT_TRUE(harness::WaitFor([&] { return harness::IsActive(window); }));
    AccessibleNode node;
    window->Lock();
    window->GetAccessibleNode(&node);
    window->Unlock();
    EXPECT_EQ(node.role, AccessibleRole::Frame);
    EXPECT_EQ(node.name, "Requests");
    EXPECT_EQ(node.states & (B_ACCESSIBLE_ACTIVE | B_ACCESSIBLE_MODAL), B_ACCESSIBLE_ACTIVE);
}

// The name given to the constructor, "ReplaceFile", must not turn up in the node; what the user
// sees is the title and the text.
TEST_F(AccessibleNodesTest, AlertIsNamedByItsTitleAndDescribedByItsText)
{
    // The default title is shared by all alerts, so it is set just for making this one and cleared
    // again at once, lest later alerts take it over.
    BAlert::SetDefaultTitle("The Program");
    BAlert* alert = new BAlert("ReplaceFile", "Replace it?", "Cancel", "Replace");
    BAlert::SetDefaultTitle(nullptr);
    AccessibleNode node;
    // The alert is never run, so the test keeps its lock from here on and talks to it directly.
    // Quit at the end needs that lock held and destroys the alert, so the pointer is dead after
    // it.
    alert->Lock();
    alert->GetAccessibleNode(&node);
    EXPECT_EQ(node.role, AccessibleRole::Alert);
    EXPECT_EQ(node.name, "The Program");
    EXPECT_EQ(node.description, "Replace it?");
    EXPECT_EQ(node.states & B_ACCESSIBLE_MODAL, B_ACCESSIBLE_MODAL);

    // Without a title the text moves up to be the name, and the description must then be empty so
    // that it is not read out twice.
    alert->SetTitle("");
    AccessibleNode untitled;
    alert->GetAccessibleNode(&untitled);
    EXPECT_EQ(untitled.name, "Replace it?") << "without a title, the text says what it is";
    EXPECT_EQ(untitled.description, "") << "and is not said twice";
    alert->Quit();
}

// A node per row would make each reading of the list cost a hundred thousand nodes. The list gives
// a count and the selected indexes instead, and makes a row's node only when GetAccessibleRow asks
// for that row.
TEST_F(AccessibleNodesTest, ListRowsAreMadeOnlyWhenAskedEvenAmongAHundredThousand)
{
    constexpr int32 kRows = 100'000;
    // The test owns the rows; the list gets plain pointers to them. That is why the list has to be
    // emptied at the end, before this vector goes.
    std::vector<std::unique_ptr<BStringItem>> rows;
    std::vector<BListItem*> items;
    for (int32 i = 0; i < kRows; i++) {
        rows.push_back(std::make_unique<BStringItem>(("row " + std::to_string(i)).c_str()));
        items.push_back(rows.back().get());
    }
    BListView* list = new BListView(BRect(0, 0, 199, 99), "L", B_MULTIPLE_SELECTION_LIST);
    Place(list);
    window->Lock();
    list->AddList(items);
    // The second call extends the selection by its true argument; without it, it would replace the
    // first row and leave one selected.
    list->Select(99'998);
    list->Select(99'999, true);
    window->Unlock();

    const AccessibleNode node = NodeOf(list);
    EXPECT_EQ(node.rowCount, kRows);
    EXPECT_TRUE(node.children.empty()) << "rows are asked for, never in the tree";
    EXPECT_EQ(node.selectedRows, (std::vector<int32>{99'998, 99'999}));

    AccessibleNode row;
    AccessibleNode none;
    window->Lock();
    // Everything is read into locals under one lock and judged after it is released. The assertion
    // on found leaves the test when it fails, and would leave the window locked if it ran inside.
    const bool found = list->GetAccessibleRow(99'999, &row);
    // Rows run from 0 to kRows - 1, so kRows is the first index that must be refused, and -1 the
    // nearest one below the range.
    const bool pastTheEnd = list->GetAccessibleRow(kRows, &none);
    const bool beforeTheStart = list->GetAccessibleRow(-1, &none);
    const BRect frame = list->ItemFrame(99'999);
    window->Unlock();
    EXPECT_FALSE(pastTheEnd);
    EXPECT_FALSE(beforeTheStart);
    ASSERT_TRUE(found);
    EXPECT_EQ(row.role, AccessibleRole::ListItem);
    EXPECT_EQ(row.name, "row 99999");
    EXPECT_EQ(row.view, list->Token());
    EXPECT_EQ(row.part, 99'999);
    EXPECT_EQ(row.states & (B_ACCESSIBLE_SELECTABLE | B_ACCESSIBLE_SELECTED),
              B_ACCESSIBLE_SELECTABLE | B_ACCESSIBLE_SELECTED);
    // The list is 100 pixels high and stands at its top, so its last row is far below what can be
    // seen. It still has to give its frame and its states.
    EXPECT_EQ(row.states & B_ACCESSIBLE_SHOWING, 0u) << "scrolled out of sight";
    EXPECT_EQ(row.frame, (AccessibleFrame{frame.left, frame.top, frame.right, frame.bottom}));
    EXPECT_EQ(row.actions, std::vector<std::string>{"activate"});

    // The list outlives the rows, as it stays in the window after the test body ends, so it must
    // let go of them here.
    window->Lock();
    list->MakeEmpty();
    window->Unlock();
}

// The stamp is how a reader can tell that rows it fetched earlier may be out of date. Only a
// change of the value counts; the test asks nothing about which way it moves or how far.
TEST_F(AccessibleNodesTest, ListStampMovesWithEveryChangeOfTheRowsAndNotWithTheSelection)
{
    // The rows live on the test's stack and the list only points to them, so the edit that empties
    // the list must come last.
    BStringItem rows[] = {BStringItem("a"), BStringItem("b"), BStringItem("c")};
    BListView* list = new BListView(BRect(0, 0, 199, 99), "L");
    Place(list);
    // The edits build on each other and must run in this order: moving, swapping and changing a
    // text need the rows added before them. The int32 in the removal picks the overload that takes
    // an index, since a bare 0 could also be a null item.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"add", [&] { list->AddItem(&rows[0]); }},
        {"add a list",
         [&] {
             list->AddList({&rows[1], &rows[2]});
         }},
        {"move", [&] { list->MoveItem(0, 2); }},
        {"swap", [&] { list->SwapItems(0, 1); }},
        {"text changed",
         [&] {
             // The item's text changes without a call on the list, so InvalidateItem is what tells
             // the list. The row is looked up by IndexOf because the move and the swap before it
             // have changed its place.
             rows[1].SetText("B");
             list->InvalidateItem(list->IndexOf(&rows[1]));
         }},
        {"remove", [&] { list->RemoveItem(int32(0)); }},
        {"empty", [&] { list->MakeEmpty(); }},
    };
    // The starting point. Each edit is compared with the stamp just before it, not with this first
    // one.
    uint32 stamp = NodeOf(list).rowStamp;
    for (const auto& [what, edit] : edits) {
        window->Lock();
        edit();
        window->Unlock();
        const uint32 now = NodeOf(list).rowStamp;
        EXPECT_NE(now, stamp) << what;
        stamp = now;
        // The selection is tried at this point because the list now has rows to select. The
        // conversion to std::string makes this compare the letters and not two pointers.
        if (std::string(what) == "add a list") {
            window->Lock();
            list->Select(1);
            window->Unlock();
            EXPECT_EQ(NodeOf(list).rowStamp, stamp) << "a selection is no change of the rows";
        }
    }
}

// --- What requests do -------------------------------------------------------------------

enum class Target {
    Button,
    DisabledButton,
    CheckBox,
    Field,
    DisabledField,
    MultipleList,
    SingleList,
    Tabs,
    PickMenu,
    SizeField,
    SizeMenu,
};

// Declared ahead because RequestCase names it in its function types, while the fixture in turn
// takes RequestCase as its parameter.
class AccessibleRequestTest;

// A case runs in this order: prepare, the request, the comparison with accepted, then check. A
// refused request has its check run too, to see that nothing changed.
struct RequestCase {
    // Becomes part of the test's name, so it must be unique in the table and made only of letters,
    // digits and underscores.
    const char* name;
    Target target;
    AccessibleRequest request;
    bool accepted;
    // What the user would see afterwards; run on the test's thread.
    std::function<void(AccessibleRequestTest&)> check;
    // Run with the window locked before the request, when the case needs it.
    std::function<void(AccessibleRequestTest&)> prepare = nullptr;
};

// With part -1 the request is to the view itself; otherwise to that row, tab or menu item. What
// index means depends on the kind: for Action it is the number of the action, for Select and
// Deselect the row or tab. So activating row 2 is Request(Action, 2), while selecting it is
// Request(Select, -1, 2).
AccessibleRequest Request(Kind kind, int32 part = -1, int32 index = 0)
{
    AccessibleRequest request;
    request.kind = kind;
    request.part = part;
    request.index = index;
    return request;
}

// Offsets are in characters, not bytes. The kinds do not all use both: the cases that insert text
// or set the caret give only start and leave end at 0.
AccessibleRequest TextRequest(Kind kind, int32 start, int32 end, std::string text = {})
{
    AccessibleRequest request = Request(kind);
    request.start = start;
    request.end = end;
    request.text = std::move(text);
    return request;
}

// Puts one view of each sort the cases need into a single window, afresh for each case. The
// members are public because the lambdas in the table reach into the fixture they are handed.
class AccessibleRequestTest : public AppFixture, public ::testing::WithParamInterface<RequestCase>
{
public:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The views are added without a lock because the window is not yet shown and its thread
        // does not run; Show comes last. From then on each access has to take the lock.
        window = new RequestWindow();
        button = new BButton(BRect(0, 0, 79, 24), "B", "Press me", new BMessage(kPress));
        window->AddChild(button);
        disabledButton =
            Disabled(new BButton(BRect(0, 30, 79, 54), "O", "Off", new BMessage(kPressOff)));
        window->AddChild(disabledButton);
        checkBox = new BCheckBox(BRect(0, 60, 99, 79), "C", "Check me", new BMessage(kToggle));
        window->AddChild(checkBox);
        // "héllo" is 5 characters in 6 bytes. With room for 16, an insertion of 10 bytes would
        // still fit, and the 11 of the refused case, 17 in all, are one too many.
        field =
            new BTextControl(BRect(100, 0, 299, 19), "F", "Name:", "héllo", new BMessage(kEnter));
        field->SetModificationMessage(new BMessage(kModified));
        field->TextView()->SetMaxBytes(16);
        window->AddChild(field);
        disabledField =
            Disabled(new BTextControl(BRect(100, 30, 299, 49), "D", "Off:", "same", nullptr));
        // The same code as the working field's, so a count of no kModified shows that neither
        // field was changed.
        disabledField->SetModificationMessage(new BMessage(kModified));
        window->AddChild(disabledField);

        multipleList = MakeList("Many", B_MULTIPLE_SELECTION_LIST, 0);
        singleList = MakeList("One", B_SINGLE_SELECTION_LIST, 200);

        tabs = ThreeTabs();
        tabs->MoveTo(0, 200);
        window->AddChild(tabs);

        // The marked item is 0 and the disabled one 2, so item 1 is the one a case can newly
        // choose.
        pickMenu = RadioMenu("Pick", {"One", "Two", "Three"}, kPick);
        pickMenu->ItemAt(2)->SetEnabled(false);
        bar = new BMenuBar(BRect(0, 0, 199, 19), "Bar");
        bar->AddItem(pickMenu);
        bar->MoveTo(250, 300);
        window->AddChild(bar);

        // The menu is a target of its own beside its field: choosing an item is a request to the
        // menu, opening it one to the field.
        sizeMenu = RadioMenu("Sizes", {"Small", "Large"}, kSize);
        sizeMenu->SetLabelFromMarked(true);
        sizeField = new BMenuField(BRect(300, 60, 479, 84), "S", "Size:", sizeMenu);
        window->AddChild(sizeField);

        window->Show();
        ASSERT_TRUE(Settle(window));
    }

    void TearDown() override
    {
        // Some cases leave a menu open, so both bars are closed before the window goes down. The
        // lists are emptied because their rows belong to the fixture and not to them.
        window->Lock();
        bar->CloseMenu();
        sizeField->MenuBar()->CloseMenu();
        multipleList->MakeEmpty();
        singleList->MakeEmpty();
        window->Unlock();
        AppFixture::TearDown();
    }

    // A new Target needs a case here; without one the request would go to the null at the end.
    BView* TargetView(Target target) const
    {
        switch (target) {
        case Target::Button:
            return button;
        case Target::DisabledButton:
            return disabledButton;
        case Target::CheckBox:
            return checkBox;
        case Target::Field:
            return field;
        case Target::DisabledField:
            return disabledField;
        case Target::MultipleList:
            return multipleList;
        case Target::SingleList:
            return singleList;
        case Target::Tabs:
            return tabs;
        case Target::PickMenu:
            return pickMenu;
        case Target::SizeField:
            return sizeField;
        case Target::SizeMenu:
            return sizeMenu;
        }
        return nullptr;
    }

    // What read() returns, read with the window locked.
    template <typename Read> auto Locked(Read read)
    {
        // The result is copied out before the lock is released. Read must return a value, and one
        // that stays valid afterwards: a pointer into a view's own data would not be protected any
        // more.
        window->Lock();
        auto result = read();
        window->Unlock();
        return result;
    }
    std::string FieldText()
    {
        // Copied to a string under the lock, as Text() only points at the field's own characters.
        return Locked([&] { return std::string(field->Text()); });
    }
    std::vector<int32> Selection(BListView* list)
    {
        return Locked([&] {
            std::vector<int32> selected;
            // CurrentSelection(i) gives the index of the i-th selected row and something below 0
            // after the last, which ends the loop. For rows 0 and 2 it gives 0, then 2, then
            // stops.
            for (int32 i = 0, index; (index = list->CurrentSelection(i)) >= 0; i++)
                selected.push_back(index);
            return selected;
        });
    }
    // How many of these the window has recorded once it has handled what was queued.
    size_t Arrived(uint32 what)
    {
        // Messages are sent by posting, so without this wait a count could miss one still in the
        // queue, and a count of 0 would prove nothing.
        EXPECT_TRUE(Settle(window));
        return window->recorder.Count(what);
    }

    RequestWindow* window = nullptr;
    BButton* button = nullptr;
    BButton* disabledButton = nullptr;
    BCheckBox* checkBox = nullptr;
    BTextControl* field = nullptr;
    BTextControl* disabledField = nullptr;
    // Holds the rows of both lists, ten in all. They are held by pointer so that the vector can
    // grow without moving rows the first list already points to.
    std::vector<std::unique_ptr<BStringItem>> rows;
    CountingList* multipleList = nullptr;
    CountingList* singleList = nullptr;
    BTabView* tabs = nullptr;
    BMenu* pickMenu = nullptr;
    BMenuBar* bar = nullptr;
    BMenu* sizeMenu = nullptr;
    BMenuField* sizeField = nullptr;

private:
    // Five rows, row 3 disabled; row 0 selected before the selection message is set, and
    // no change counted.
    CountingList* MakeList(const char* name, list_view_type type, float left)
    {
        auto* list = new CountingList(name, type);
        // The lists are 200 pixels wide, so lefts of 0 and 200 set them side by side without
        // overlap.
        list->MoveTo(left, 90);
        for (int32 i = 0; i < 5; i++) {
            rows.push_back(std::make_unique<BStringItem>(("row " + std::to_string(i)).c_str()));
            rows.back()->SetEnabled(i != 3);
            list->AddItem(rows.back().get());
        }
        // This selection itself counts as a change, which is why the counter is put back to 0
        // below, and it comes before the message is set so that no kSelected is sent for it.
        list->Select(0);
        list->SetSelectionMessage(new BMessage(kSelected));
        list->SetInvocationMessage(new BMessage(kInvoked));
        list->changes = 0;
        window->AddChild(list);
        return list;
    }
};

TEST_P(AccessibleRequestTest, DoesWhatTheUserWouldOrRefuses)
{
    const RequestCase& c = GetParam();
    // The lock is released again before the request goes out, as the window's thread needs it to
    // answer.
    if (c.prepare) {
        window->Lock();
        c.prepare(*this);
        window->Unlock();
    }
    // An expectation and not an assertion, so that a wrong answer still lets the check show what
    // the request did to the view.
    EXPECT_EQ(window->Deliver(TargetView(c.target), c.request), c.accepted);
    c.check(*this);
}

using T = AccessibleRequestTest;
// The selection each list starts with, and so what must be found after a refused request.
const std::vector<int32> kRowZero = {0};

// Built at program start, long before any view exists, so the cases capture nothing and get the
// running fixture as their argument. Most accepted cases look at the state and also at how many
// messages came, as a request that did its work twice would look right by state alone.
const RequestCase kRequestCases[] = {
    // Buttons and check boxes.
    {"ButtonClickSendsItsMessage", Target::Button, Request(Kind::Action), true,
     [](T& t) { EXPECT_EQ(t.Arrived(kPress), 1u); }},
    {"DisabledButtonRefusesAndSendsNothing", Target::DisabledButton, Request(Kind::Action), false,
     [](T& t) { EXPECT_EQ(t.Arrived(kPressOff), 0u); }},
    {"ButtonRefusesAnActionItDoesNotHave", Target::Button, Request(Kind::Action, -1, 1), false,
     [](T& t) { EXPECT_EQ(t.Arrived(kPress), 0u); }},
    {"CheckBoxToggleChecksItAndSends", Target::CheckBox, Request(Kind::Action), true,
     [](T& t) {
         EXPECT_EQ(t.Locked([&] { return t.checkBox->Value(); }), B_CONTROL_ON);
         // Asserted, since the next line takes the first message and there must be one.
         ASSERT_EQ(t.Arrived(kToggle), 1u);
         EXPECT_EQ(t.window->recorder.Messages(kToggle)[0].GetInt32("be:value", -1), B_CONTROL_ON);
     }},
    // Text: offsets in characters ("héllo": the é is two bytes).
    {"SetTextReplacesTheTextAsTyping", Target::Field, TextRequest(Kind::SetText, 0, 0, "Grüße"),
     true,
     [](T& t) {
         // Replacing the whole text must count as one edit: one message, not one for the removal
         // and another for the insertion.
         EXPECT_EQ(t.FieldText(), "Grüße");
         EXPECT_EQ(t.Arrived(kModified), 1u);
     }},
    {"InsertTextCountsCharacters", Target::Field, TextRequest(Kind::InsertText, 2, 0, "X"), true,
     [](T& t) {
         // Two characters, h and é, are three bytes. Were the offset taken as bytes, the X would
         // land in the middle of the é.
         EXPECT_EQ(t.FieldText(), "héXllo");
         EXPECT_EQ(t.Arrived(kModified), 1u);
     }},
    {"InsertTextPastTheEndAppends", Target::Field, TextRequest(Kind::InsertText, 99, 0, "!"), true,
     [](T& t) { EXPECT_EQ(t.FieldText(), "héllo!"); }},
    {"DeleteTextTakesCharacters", Target::Field, TextRequest(Kind::DeleteText, 1, 3), true,
     [](T& t) {
         // The end is not included: from 1 to 3 takes the é and the first l, leaving "hlo".
         EXPECT_EQ(t.FieldText(), "hlo");
         EXPECT_EQ(t.Arrived(kModified), 1u);
     }},
    {"DeleteTextRefusesAReversedRange", Target::Field, TextRequest(Kind::DeleteText, 3, 1), false,
     [](T& t) {
         EXPECT_EQ(t.FieldText(), "héllo");
         EXPECT_EQ(t.Arrived(kModified), 0u);
     }},
    {"TextThatIsNoUTF8IsRefused", Target::Field, TextRequest(Kind::InsertText, 0, 0, "a\xff"),
     false,
     [](T& t) {
         // The byte 0xff occurs nowhere in UTF-8. The valid "a" before it must not go in either:
         // the text is taken whole or not at all.
         EXPECT_EQ(t.FieldText(), "héllo");
         EXPECT_EQ(t.Arrived(kModified), 0u);
     }},
    {"TextThatDoesNotFitWholeIsRefusedNotCut", Target::Field,
     TextRequest(Kind::InsertText, 0, 0, std::string(11, 'a')), false,
     [](T& t) { EXPECT_EQ(t.FieldText(), "héllo"); }},
    {"SetCaretPutsTheCaretAtACharacter", Target::Field, TextRequest(Kind::SetCaret, 2, 0), true,
     [](T& t) {
         EXPECT_EQ(NodeOf(t.field).caret, 2);
         int32 start = -1;
         t.window->Lock();
         // Reads the position in bytes from the text view, to compare with the node's 2
         // characters: one byte for h and two for é make 3.
         t.field->TextView()->GetSelection(&start, nullptr);
         t.window->Unlock();
         EXPECT_EQ(start, 3) << "bytes: after \"hé\"";
     }},
    {"ActivateIsEnter", Target::Field, Request(Kind::Action), true,
     [](T& t) { EXPECT_EQ(t.Arrived(kEnter), 1u); }},
    {"FocusGoesToTheField", Target::Field, Request(Kind::Focus), true,
     [](T& t) {
         // The focus is asked of the control but lands in the text view inside it, while the node
         // that shows it is the control's.
         EXPECT_TRUE(t.Locked([&] { return t.field->TextView()->IsFocus(); }));
         EXPECT_EQ(NodeOf(t.field).states & B_ACCESSIBLE_FOCUSED, B_ACCESSIBLE_FOCUSED);
     }},
    {"DisabledFieldRefusesEdits", Target::DisabledField, TextRequest(Kind::SetText, 0, 0, "x"),
     false,
     [](T& t) {
         EXPECT_EQ(t.Locked([&] { return std::string(t.disabledField->Text()); }), "same");
         EXPECT_EQ(t.Arrived(kModified), 0u);
     }},
    // Lists: row 0 is selected at the start, row 3 is disabled.
    {"SelectAddsARowInAMultipleSelectionList", Target::MultipleList, Request(Kind::Select, -1, 2),
     true,
     [](T& t) {
         // The request adds to the selection and leaves row 0 in place, with one change and one
         // message for it.
         EXPECT_EQ(t.Selection(t.multipleList), (std::vector<int32>{0, 2}));
         EXPECT_EQ(t.multipleList->changes, 1);
         EXPECT_EQ(t.Arrived(kSelected), 1u);
     }},
    {"SelectReplacesTheRowInASingleSelectionList", Target::SingleList, Request(Kind::Select, -1, 2),
     true,
     [](T& t) {
         // The same request as in the case before, but here row 0 has to give way.
         EXPECT_EQ(t.Selection(t.singleList), (std::vector<int32>{2}));
         EXPECT_EQ(t.singleList->changes, 1);
     }},
    {"SelectRefusesADisabledRow", Target::MultipleList, Request(Kind::Select, -1, 3), false,
     [](T& t) {
         EXPECT_EQ(t.Selection(t.multipleList), kRowZero);
         EXPECT_EQ(t.multipleList->changes, 0);
     }},
    {"SelectRefusesARowThatIsNotThere", Target::MultipleList, Request(Kind::Select, -1, 5), false,
     [](T& t) { EXPECT_EQ(t.Selection(t.multipleList), kRowZero); }},
    {"DeselectDropsTheRow", Target::MultipleList, Request(Kind::Deselect, -1, 0), true,
     [](T& t) {
         EXPECT_TRUE(t.Selection(t.multipleList).empty());
         EXPECT_EQ(t.multipleList->changes, 1);
     }},
    {"SelectAllSelectsEveryRow", Target::MultipleList, Request(Kind::SelectAll), true,
     [](T& t) {
         // Row 3 is included although it is disabled and a request to select it alone is refused.
         // Five rows make one change.
         EXPECT_EQ(t.Selection(t.multipleList), (std::vector<int32>{0, 1, 2, 3, 4}));
         EXPECT_EQ(t.multipleList->changes, 1);
     }},
    {"SelectAllIsRefusedByASingleSelectionList", Target::SingleList, Request(Kind::SelectAll),
     false, [](T& t) { EXPECT_EQ(t.Selection(t.singleList), kRowZero); }},
    {"ClearSelectionLeavesNoRowSelected", Target::MultipleList, Request(Kind::ClearSelection), true,
     [](T& t) {
         EXPECT_TRUE(t.Selection(t.multipleList).empty());
         EXPECT_EQ(t.multipleList->changes, 1);
         EXPECT_EQ(t.Arrived(kSelected), 1u);
     }},
    {"RowActivateIsADoubleClickOnIt", Target::MultipleList, Request(Kind::Action, 2), true,
     [](T& t) {
         // The row is named by its part, and as with a double click it becomes the only one
         // selected, so row 0 drops out.
         EXPECT_EQ(t.Selection(t.multipleList), (std::vector<int32>{2}));
         ASSERT_EQ(t.Arrived(kInvoked), 1u);
         EXPECT_EQ(t.window->recorder.Messages(kInvoked)[0].GetInt32("index", -1), 2);
     }},
    {"DisabledRowRefusesActivate", Target::MultipleList, Request(Kind::Action, 3), false,
     [](T& t) { EXPECT_EQ(t.Arrived(kInvoked), 0u); }},
    // Tabs: the third is disabled.
    {"SelectingATabShowsItsPage", Target::Tabs, Request(Kind::Select, -1, 1), true,
     [](T& t) {
         EXPECT_EQ(t.Locked([&] { return t.tabs->Selection(); }), 1);
         // The selection number alone would not show that the page changed, so the views are asked
         // as well: the new one shown, the old one hidden.
         EXPECT_FALSE(t.Locked([&] { return t.tabs->ViewForTab(1)->IsHidden(); }));
         EXPECT_TRUE(t.Locked([&] { return t.tabs->ViewForTab(0)->IsHidden(); }));
     }},
    {"SwitchOnATabSelectsIt", Target::Tabs, Request(Kind::Action, 1), true,
     [](T& t) { EXPECT_EQ(t.Locked([&] { return t.tabs->Selection(); }), 1); }},
    {"DisabledTabRefuses", Target::Tabs, Request(Kind::Select, -1, 2), false,
     [](T& t) { EXPECT_EQ(t.Locked([&] { return t.tabs->Selection(); }), 0); }},
    // Menus: "Pick" is a radio menu whose third item is disabled.
    {"ChoosingAMenuItemMarksItAndSends", Target::PickMenu, Request(Kind::Action, 1), true,
     [](T& t) {
         // The mark must move, not just be added: item 0 was marked by RadioMenu.
         EXPECT_TRUE(t.Locked([&] { return t.pickMenu->ItemAt(1)->IsMarked(); }));
         EXPECT_FALSE(t.Locked([&] { return t.pickMenu->ItemAt(0)->IsMarked(); }));
         ASSERT_EQ(t.Arrived(kPick), 1u);
         EXPECT_EQ(t.window->recorder.Messages(kPick)[0].GetInt32("index", -1), 1);
     }},
    {"DisabledMenuItemRefuses", Target::PickMenu, Request(Kind::Action, 2), false,
     [](T& t) { EXPECT_EQ(t.Arrived(kPick), 0u); }},
    {"OpenOpensTheMenuUnderItsTitle", Target::PickMenu, Request(Kind::Action), true,
     [](T& t) { EXPECT_EQ(t.Locked([&] { return t.bar->OpenIndex(); }), 0); }},
    {"ChoosingInAnOpenMenuClosesIt", Target::PickMenu, Request(Kind::Action, 1), true,
     [](T& t) {
         // The menu was opened beforehand by the case's last function; -1 means that none is open
         // any more.
         EXPECT_EQ(t.Locked([&] { return t.bar->OpenIndex(); }), -1);
         EXPECT_EQ(t.Arrived(kPick), 1u);
     },
     [](T& t) { ASSERT_TRUE(t.bar->OpenMenu(0)); }},
    {"MenuFieldChoiceBecomesItsText", Target::SizeMenu, Request(Kind::Action, 1), true,
     [](T& t) {
         // The choice goes to the menu but shows in the field, whose text follows the marked item.
         EXPECT_EQ(NodeOf(t.sizeField).text, "Large");
         EXPECT_EQ(t.Arrived(kSize), 1u);
     }},
    {"MenuFieldOpensItsMenu", Target::SizeField, Request(Kind::Action), true,
     [](T& t) { EXPECT_EQ(t.Locked([&] { return t.sizeField->MenuBar()->OpenIndex(); }), 0); }},
    {"DisabledMenuFieldRefusesItsItems", Target::SizeMenu, Request(Kind::Action, 1), false,
     [](T& t) {
         // The item and its menu are enabled themselves; it is the disabled field around them that
         // makes the request fail and keeps "Small" as the text.
         EXPECT_EQ(t.Arrived(kSize), 0u);
         EXPECT_EQ(NodeOf(t.sizeField).text, "Small");
     },
     [](T& t) { t.sizeField->SetEnabled(false); }},
};

INSTANTIATE_TEST_SUITE_P(Requests, AccessibleRequestTest, ::testing::ValuesIn(kRequestCases),
                         [](const ::testing::TestParamInfo<RequestCase>& info) {
                             // Names the tests by their cases, where googletest would otherwise
                             // just number them.
                             return std::string(info.param.name);
                         });

} // namespace
