// What the windows tell an accessibility bridge: the tree the walker makes of a window's
// views, published only when it changed and closed when the window hides or ends, nothing
// built without a bridge; rows described on demand and requests carried out in the
// window's thread, refused while another window is modal.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "kits/app/Message.h"
#include "kits/interface/Accessibility.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/View.h"
#include "kits/interface/Window.h"
#include "kits/kernel/OS.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RecordingBridge.h"

namespace
{

using harness::BridgeEvent;
using harness::BridgeRecord;

constexpr uint32 kTouch = FourCC("TUCH");  // handled, changes nothing
constexpr uint32 kRename = FourCC("RNAM"); // "view": the view's token, "name": its new name
constexpr uint32 kHold = FourCC("HOLD");   // keeps the window's thread until released

// A gate one thread waits at until another opens it.
class Gate
{
public:
    // The flag is set under the lock but the waiter is woken after it is released, so the woken
    // thread need not wait for the mutex again. Nothing closes the gate once open, so a gate
    // serves a single use.
    void Open()
    {
        {
            std::lock_guard guard(fMutex);
            fOpen = true;
        }
        fChanged.notify_all();
    }
    // Testing fOpen as the predicate lets a gate opened before the wait pass at once and ignores
    // spurious wakeups. The result is false if 20 seconds go by unopened, so a stuck test fails
    // instead of hanging.
    bool Wait()
    {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, std::chrono::seconds(20), [this] { return fOpen; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fOpen = false;
};

// A copy of one request with two facts about the moment it was handled, which could not be found
// out afterwards from the test's thread.
struct HandledRequest {
    AccessibleRequest request;
    bool inWindowThread;
    bool windowLocked;
};

// Keeps the requests a view or menu was handed, with the thread they came in.
class RequestLog
{
public:
    // Must be called from inside the request handler: find_thread(nullptr) names the calling
    // thread, and both facts are sampled there and then. A view in no window, such as a closed
    // menu, is logged with both facts false.
    void Add(const BView& view, const AccessibleRequest& request)
    {
        BWindow* window = view.Window();
        std::lock_guard guard(fMutex);
        fHandled.push_back({request, window != nullptr && find_thread(nullptr) == window->Thread(),
                            window != nullptr && window->IsLocked()});
    }
    // Returns a copy made under the lock, so the test's thread can look through it while the
    // window's thread goes on adding.
    std::vector<HandledRequest> Handled() const
    {
        std::lock_guard guard(fMutex);
        return fHandled;
    }

private:
    mutable std::mutex fMutex;
    std::vector<HandledRequest> fHandled;
};

// A view that says what it is told to, counts how often it was asked, lists rows on
// demand and keeps the requests it is handed.
class SpeakingView : public BView
{
public:
    // Inside the initialiser, says(std::move(says)) moves the parameter into the member of the
    // same name.
    SpeakingView(BRect frame, const char* name, AccessibleNode says, uint32 flags = 0)
        : BView(frame, name, B_FOLLOW_NONE, flags), says(std::move(says))
    {
    }

    // Counts the call before answering, which is how the tests tell whether a walk of the tree has
    // reached this view at all.
    void GetAccessibleNode(AccessibleNode* node) const override
    {
        asked++;
        *node = says;
    }
    bool AccessibleChildViews() const override { return childViews; }
    // Only the upper bound is tested here, against the rowCount the view itself announces. The
    // refusal of row -1 that a test expects therefore has to come from the host before this is
    // called. Neither view nor part is filled in, so those too are the host's to supply.
    bool GetAccessibleRow(int32 row, AccessibleNode* node) const override
    {
        if (row >= says.rowCount)
            return false;
        node->role = AccessibleRole::ListItem;
        node->name = "Row " + std::to_string(row);
        // Rows are 10 high and 100 wide in the view's own coordinates, edges inclusive: row 2 is
        // 0,20-99,29.
        node->frame = {0, float(row * 10), 99, float(row * 10 + 9)};
        return true;
    }
    bool HandleAccessibleRequest(const AccessibleRequest& request) override
    {
        requests.Add(*this, request);
        return true;
    }

    AccessibleNode says; // changed in the window's thread only
    bool childViews = true;
    // Mutable because the const query counts itself, and atomic because the window's thread adds
    // to it while the test's thread reads it.
    mutable std::atomic<int> asked = 0;
    RequestLog requests;
};

class RecordingMenu : public BMenu
{
public:
    explicit RecordingMenu(const char* name) : BMenu(name) {}
    bool HandleAccessibleRequest(const AccessibleRequest& request) override
    {
        requests.Add(*this, request);
        return true;
    }
    RequestLog requests;
};

// A window the tests steer by message, so that what its views say is changed in the window's own
// thread and never under a walk of the tree.
class TreeWindow : public BWindow
{
public:
    // The edges are inclusive, so the default frame 100,100-399,299 is 300 by 200 and appears in
    // the tree as 0,0-299,199.
    TreeWindow(const char* title, BRect frame = BRect(100, 100, 399, 299),
               window_type type = B_TITLED_WINDOW)
        : BWindow(frame, title, type, B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kTouch:
            break;
        case kRename: {
            int32 token = message->GetInt32("view", 0);
            // The view is looked up by token among those the test listed, so a token that matches
            // none of them changes nothing.
            for (SpeakingView* view : speakers) {
                if (view->Token() == token)
                    view->says.name = message->GetString("name", "");
            }
            break;
        }
        case kHold:
            // The order matters: opening holding first tells the test that this thread is now
            // inside the handler, and only then does it block until the test opens release. As the
            // gates stay open, a window can be held just once.
            holding.Open();
            release.Wait();
            break;
        default:
            BWindow::MessageReceived(message);
        }
    }

    // Views the window may rename; set before it shows.
    std::vector<SpeakingView*> speakers;
    Gate holding;
    Gate release;
};

AccessibleNode Says(AccessibleRole role, const char* name, uint32 states = 0)
{
    AccessibleNode node;
    node.role = role;
    node.name = name;
    node.states = states;
    return node;
}

// Indexed by the enum's value, so the names must stand in the order of AccessibleRole; a role
// added there needs its name at the same place here.
const char* RoleName(AccessibleRole role)
{
    static const char* const kNames[] = {
        "Panel",     "Frame",     "Dialog",    "Alert",     "MenuBar",     "Menu",
        "MenuItem",  "CheckMenu", "RadioMenu", "Separator", "PushButton",  "CheckBox",
        "Entry",     "Text",      "Label",     "List",      "ListItem",    "ScrollPane",
        "ScrollBar", "TabList",   "Tab",       "ComboBox",  "ProgressBar",
    };
    return kNames[size_t(role)];
}

// Names come out in the order of this table, which the expected outlines rely on. Each brings its
// own leading space, so a node without states adds nothing to its line. A bit that is not listed
// here is left out of the text.
std::string StateNames(uint32 states)
{
    static const std::pair<uint32, const char*> kNames[] = {
        {B_ACCESSIBLE_ENABLED, "enabled"}, {B_ACCESSIBLE_FOCUSABLE, "focusable"},
        {B_ACCESSIBLE_FOCUSED, "focused"}, {B_ACCESSIBLE_CHECKABLE, "checkable"},
        {B_ACCESSIBLE_SHOWING, "showing"}, {B_ACCESSIBLE_VISIBLE, "visible"},
        {B_ACCESSIBLE_ACTIVE, "active"},   {B_ACCESSIBLE_MODAL, "modal"},
    };
    std::string text;
    for (const auto& [bit, name] : kNames) {
        if (states & bit)
            text += std::string(" ") + name;
    }
    return text;
}

// One line a node, indented by depth: role, name, frame, the view it names (by the
// view's name, from views) and its part, its states.
void Outline(const AccessibleNode& node, const std::map<int32, std::string>& views, int depth,
             std::ostringstream& out)
{
    out << std::string(size_t(depth) * 2, ' ') << RoleName(node.role) << " \"" << node.name
        << "\" ";
    // Edges are inclusive, so a frame one unit wide has right equal to left and still counts. Only
    // a right edge before the left one means that there is no frame.
    if (node.frame.right >= node.frame.left)
        out << node.frame.left << "," << node.frame.top << "-" << node.frame.right << ","
            << node.frame.bottom;
    else
        out << "no-frame";
    // A token missing from the map is printed as a number, which lets a test name a view that does
    // not exist, such as 4242.
    auto view = views.find(node.view);
    out << " @" << (view != views.end() ? view->second : std::to_string(node.view)) << "/"
        << node.part << StateNames(node.states) << "\n";
    for (const AccessibleNode& child : node.children)
        Outline(child, views, depth + 1, out);
}

std::string Outline(const AccessibleNode& root, const std::map<int32, std::string>& views)
{
    std::ostringstream out;
    Outline(root, views, 0, out);
    return out.str();
}

bool IsActive(const AccessibleWindow& tree)
{
    return (tree.root.states & B_ACCESSIBLE_ACTIVE) != 0;
}

class AccessibilityTreeTest : public AppFixture
{
protected:
    // Attaches a recording bridge; its record, with the host it speaks to.
    std::shared_ptr<BridgeRecord> Attach()
    {
        // The record is shared because the bridge itself is handed over to the host; the test
        // keeps this end to read what the bridge was told. fHost stays null until this has run, so
        // tests without a bridge take accessibility_host() instead.
        auto record = std::make_shared<BridgeRecord>();
        fHost = &attach_accessibility_bridge(std::make_unique<harness::RecordingBridge>(record));
        return record;
    }

    // Shows the window and waits until it is active and has handled all it was sent.
    static void ShowAndSettle(BWindow* window)
    {
        window->Show();
        ASSERT_TRUE(harness::WaitFor([&] { return harness::IsActive(window); }));
        ASSERT_TRUE(Settle(window));
    }

    static void Post(BWindow* window, BMessage message)
    {
        ASSERT_EQ(window->PostMessage(&message), B_OK);
    }

    AccessibilityHost* fHost = nullptr;
};

TEST_F(AccessibilityTreeTest, TreeHoldsTheShownViewsInWindowCoordinates)
{
    auto* window = new TreeWindow("Tree");
    std::map<int32, std::string> names;
    // Adds the view to its parent, or to the window when the parent is null, and notes its name by
    // token so that the outline can print names in place of numbers.
    auto add = [&](BView* parent, BView* view) {
        if (parent != nullptr)
            parent->AddChild(view);
        else
            window->AddChild(view);
        names[view->Token()] = view->Name();
        return view;
    };
    // An unnamed panel gives its place to its children.
    BView* panel = add(nullptr, new SpeakingView(BRect(10, 10, 209, 109), "panel",
                                                 Says(AccessibleRole::Panel, "")));
    // Its frame is relative to the panel at 10,10, so 5,5-54,24 must come out as 15,15-64,34 even
    // though the panel itself is dropped from the tree.
    BView* button = add(panel, new SpeakingView(BRect(5, 5, 54, 24), "button",
                                                Says(AccessibleRole::PushButton, "OK",
                                                     B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_FOCUSABLE),
                                                B_NAVIGABLE));
    add(panel,
        new SpeakingView(BRect(5, 30, 104, 44), "label", Says(AccessibleRole::Label, "Name:")));
    // A named panel stays; it is scrolled, which moves its child on the screen.
    BView* group = add(nullptr, new SpeakingView(BRect(10, 120, 209, 189), "group",
                                                 Says(AccessibleRole::Panel, "Encoder")));
    add(group, new SpeakingView(BRect(5, 25, 54, 44), "check",
                                Says(AccessibleRole::CheckBox, "Fast",
                                     B_ACCESSIBLE_FOCUSABLE | B_ACCESSIBLE_CHECKABLE)));
    // Scrolling by 20 takes 20 off the child's vertical place: its top is 120 + 25 - 20 = 125, its
    // left 10 + 5 = 15, giving 15,125-64,144. The group's own frame does not move.
    group->ScrollTo(0, 20);
    // Hidden: left out with what it holds.
    BView* hidden = add(nullptr, new SpeakingView(BRect(220, 10, 289, 59), "hidden",
                                                  Says(AccessibleRole::PushButton, "Gone")));
    add(hidden, new SpeakingView(BRect(2, 2, 21, 11), "inside",
                                 Says(AccessibleRole::PushButton, "Inside")));
    hidden->Hide();
    // Parts in the view's coordinates, one without a frame and one naming a view of its
    // own; the child view is the view's to speak for.
    AccessibleNode entry = Says(AccessibleRole::Entry, "Title");
    entry.children = {Says(AccessibleRole::Label, "Title:"), Says(AccessibleRole::ScrollBar, ""),
                      Says(AccessibleRole::MenuItem, "")};
    // The expected part frames are shifted by the view's corner at 220,70: part 0 becomes
    // 220,70-249,79 and part 2 becomes 221,71-222,72. Part 1 is given no frame, and the outline
    // then expects neither a frame nor the showing and visible states for it.
    entry.children[0].part = 0;
    entry.children[0].frame = {0, 0, 29, 9};
    entry.children[1].part = 1;
    entry.children[2].part = 2;
    entry.children[2].view = 4242;
    entry.children[2].frame = {1, 1, 2, 2};
    auto* speaker = static_cast<SpeakingView*>(
        add(nullptr, new SpeakingView(BRect(220, 70, 289, 119), "speaker", entry)));
    // With this false the walker must not descend into the child views, so "Spoken" is absent from
    // the expected outline although it is attached and visible.
    speaker->childViews = false;
    add(speaker, new SpeakingView(BRect(2, 2, 21, 11), "spoken",
                                  Says(AccessibleRole::PushButton, "Spoken")));
    // A plain view says it is an unnamed panel by default.
    BView* bare = add(nullptr, new BView(BRect(220, 130, 289, 189), "bare", B_FOLLOW_NONE, 0));
    // The bare panel is unnamed and gives way to its child, which lands directly under the window
    // at 220 + 2, 130 + 2, that is 222,132.
    add(bare, new SpeakingView(BRect(2, 2, 21, 11), "deep", Says(AccessibleRole::Label, "Deep")));
    // The root node carries the window's Token(), while the tree as a whole is known by its
    // LooperToken(); the two are used for different things throughout these tests.
    names[window->Token()] = "window";
    // The button never says it is focused itself. The "focused" in the expected outline, like
    // "showing" and "visible", has to be added by the walker.
    button->MakeFocus(true);

    auto record = Attach();
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle(window));
    const int32 token = window->LooperToken();
    // A tree published before the window became active would lack the "active" that the outline
    // expects, so the wait is for a tree with that state and not just for the first one.
    ASSERT_TRUE(record->WaitForTree(token, IsActive));
    std::shared_ptr<const AccessibleWindow> tree = record->Latest(token);

    EXPECT_EQ(tree->window, token);
    EXPECT_EQ(tree->screenLeft, 100);
    EXPECT_EQ(tree->screenTop, 100);
    EXPECT_EQ(tree->scale, 1);
    EXPECT_EQ(
        Outline(tree->root, names),
        "Frame \"Tree\" 0,0-299,199 @window/-1 showing visible active\n"
        "  PushButton \"OK\" 15,15-64,34 @button/-1 enabled focusable focused showing visible\n"
        "  Label \"Name:\" 15,40-114,54 @label/-1 showing visible\n"
        "  Panel \"Encoder\" 10,120-209,189 @group/-1 showing visible\n"
        "    CheckBox \"Fast\" 15,125-64,144 @check/-1 focusable checkable showing visible\n"
        "  Entry \"Title\" 220,70-289,119 @speaker/-1 showing visible\n"
        "    Label \"Title:\" 220,70-249,79 @speaker/0 showing visible\n"
        "    ScrollBar \"\" no-frame @speaker/1\n"
        "    MenuItem \"\" 221,71-222,72 @4242/2 showing visible\n"
        "  Label \"Deep\" 222,132-241,141 @deep/-1 showing visible\n");
}

TEST_F(AccessibilityTreeTest, OnlyChangesArePublished)
{
    auto* window = new TreeWindow("Changes");
    auto* button =
        new SpeakingView(BRect(10, 10, 89, 29), "button", Says(AccessibleRole::PushButton, "OK"));
    window->AddChild(button);
    window->speakers.push_back(button);
    auto record = Attach();
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle(window));
    const int32 token = window->LooperToken();
    ASSERT_TRUE(record->WaitForTree(token, IsActive));
    // The baseline is taken once the window has settled, so that the trees published while it was
    // being shown do not count as changes below.
    const size_t published = record->Count(BridgeEvent::Kind::kChanged, token);
    const int askedBefore = button->asked;

    for (int i = 0; i < 3; i++)
        Post(window, BMessage(kTouch));
    ASSERT_TRUE(window->WaitForIdle());
    // The three messages may be drained as one batch or several, so only a rise in the count can
    // be expected, not a number. The unchanged publish count beside it shows that the tree was
    // walked, compared and held back.
    EXPECT_GT(button->asked, askedBefore) << "each drained batch looks at the tree";
    EXPECT_EQ(record->Count(BridgeEvent::Kind::kChanged, token), published);

    BMessage rename(kRename);
    rename.AddInt32("view", button->Token());
    rename.AddString("name", "Cancel");
    Post(window, rename);
    ASSERT_TRUE(record->WaitForTree(token, [](const AccessibleWindow& tree) {
        return !tree.root.children.empty() && tree.root.children[0].name == "Cancel";
    }));
    // The new name has already arrived; waiting for idle as well gives a surplus publication the
    // chance to show up before the count is checked to be exactly one more.
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(record->Count(BridgeEvent::Kind::kChanged, token), published + 1);

    std::vector<std::shared_ptr<const AccessibleWindow>> shown = fHost->Windows();
    ASSERT_EQ(shown.size(), 1u);
    // Compared by value: the host's own list must hold the same tree that the bridge was last
    // given.
    EXPECT_EQ(*shown[0], *record->Latest(token));
}

TEST_F(AccessibilityTreeTest, HidingOrEndingClosesTheWindowOnce)
{
    auto* window = new TreeWindow("Closing");
    auto record = Attach();
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle(window));
    const int32 token = window->LooperToken();
    ASSERT_TRUE(record->WaitForTree(token, IsActive));

    window->Hide();
    window->Hide(); // nested: still hidden once
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(record->Count(BridgeEvent::Kind::kClosed, token), 1u);
    EXPECT_EQ(record->Latest(token), nullptr);
    EXPECT_TRUE(fHost->Windows().empty());

    window->Show();
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(record->Latest(token), nullptr) << "shown once of two hides: still hidden";
    window->Show();
    // Closing cleared the latest tree, so whatever tree is there now was published after the
    // second Show, and accepting any will do.
    ASSERT_TRUE(record->WaitForTree(token, [](const AccessibleWindow&) { return true; }));
    EXPECT_EQ(fHost->Windows().size(), 1u);

    // The window must be locked to quit it, and its pointer is not used afterwards; the token read
    // earlier stands for it from here on.
    ASSERT_TRUE(window->Lock());
    window->Quit();
    // The last event so far was a tree, so a kClosed at the end can only come from the quitting.
    // With the one from hiding that makes two.
    ASSERT_TRUE(record->WaitUntil([&](const std::vector<BridgeEvent>& events) {
        return !events.empty() && events.back().kind == BridgeEvent::Kind::kClosed;
    }));
    EXPECT_EQ(record->Count(BridgeEvent::Kind::kClosed, token), 2u);
    EXPECT_TRUE(fHost->Windows().empty());
}

TEST_F(AccessibilityTreeTest, NothingIsBuiltUntilABridgeIsAttached)
{
    auto* first = new TreeWindow("First");
    auto* firstView =
        new SpeakingView(BRect(10, 10, 89, 29), "view", Says(AccessibleRole::Label, "1"));
    first->AddChild(firstView);
    auto* second = new TreeWindow("Second", BRect(450, 100, 649, 199));
    auto* hidden = new TreeWindow("Hidden", BRect(100, 350, 299, 449));
    auto* hiddenView =
        new SpeakingView(BRect(10, 10, 89, 29), "view", Says(AccessibleRole::Label, "3"));
    hidden->AddChild(hiddenView);
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle(first));
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle(second));
    hidden->Show();
    hidden->Hide();
    for (int i = 0; i < 3; i++)
        Post(first, BMessage(kTouch));
    ASSERT_TRUE(first->WaitForIdle());
    ASSERT_TRUE(hidden->WaitForIdle());
    // Zero calls prove that no walk took place, though the window was shown, became active and
    // handled messages.
    EXPECT_EQ(firstView->asked, 0);
    EXPECT_EQ(hiddenView->asked, 0);

    // Attached later, the bridge hears of every shown window without any input.
    auto record = Attach();
    EXPECT_TRUE(record->WaitForTree(first->LooperToken(), [](const AccessibleWindow& tree) {
        return tree.root.name == "First";
    }));
    EXPECT_TRUE(record->WaitForTree(second->LooperToken(), [](const AccessibleWindow& tree) {
        return tree.root.name == "Second";
    }));
    // Without this wait the checks below could pass merely because the hidden window had not yet
    // reacted to the bridge.
    ASSERT_TRUE(hidden->WaitForIdle());
    EXPECT_EQ(record->Latest(hidden->LooperToken()), nullptr);
    EXPECT_EQ(hiddenView->asked, 0);
}

TEST_F(AccessibilityTreeTest, RowsAreDescribedUnlessTheWindowIsBusy)
{
    auto* window = new TreeWindow("Rows");
    AccessibleNode list = Says(AccessibleRole::List, "Files");
    list.rowCount = 5;
    auto* listView = new SpeakingView(BRect(20, 30, 139, 129), "list", list);
    window->AddChild(listView);
    auto* other = new TreeWindow("Other", BRect(450, 100, 649, 199));
    AccessibilityHost& host = accessibility_host();
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle(window));
    const int32 token = window->LooperToken();
    // Kept aside because the view goes with its window, and the last check still needs a token to
    // ask with.
    const int32 listToken = listView->Token();

    AccessibleNode row;
    ASSERT_TRUE(host.DescribeRow(token, listView->Token(), 2, &row));
    EXPECT_EQ(row.role, AccessibleRole::ListItem);
    EXPECT_EQ(row.name, "Row 2");
    EXPECT_EQ(row.view, listView->Token());
    EXPECT_EQ(row.part, 2);
    // Row 2 is 0,20-99,29 in the list, and the list's corner is at 20,30, so the host must return
    // 20,50-119,59 in window coordinates.
    EXPECT_EQ(row.frame, (AccessibleFrame{20, 50, 119, 59}));

    AccessibleNode none;
    // With five rows the last is 4, so 5 is the first one past the end.
    EXPECT_FALSE(host.DescribeRow(token, listView->Token(), 5, &none));
    EXPECT_FALSE(host.DescribeRow(token, listView->Token(), -1, &none));
    EXPECT_FALSE(host.DescribeRow(token, window->Token(), 0, &none)) << "the window is no view";
    EXPECT_FALSE(host.DescribeRow(other->LooperToken(), listView->Token(), 0, &none));

    Post(window, BMessage(kHold));
    // Only now is the window's thread known to be inside its handler; asking sooner might still
    // find it free and get an answer.
    ASSERT_TRUE(window->holding.Wait());
    // This same thread opens release just afterwards, so the host has to give up on a busy window
    // rather than wait for it to finish.
    EXPECT_FALSE(host.DescribeRow(token, listView->Token(), 2, &none));
    window->release.Open();
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_TRUE(host.DescribeRow(token, listView->Token(), 2, &none));

    ASSERT_TRUE(window->Lock());
    window->Quit();
    EXPECT_FALSE(host.DescribeRow(token, listToken, 2, &none)) << "the window has gone";
}

TEST_F(AccessibilityTreeTest, RequestsReachTheirViewOrMenuInTheWindowThread)
{
    auto* window = new TreeWindow("Requests");
    auto* button =
        new SpeakingView(BRect(10, 30, 89, 49), "button", Says(AccessibleRole::PushButton, "OK"));
    window->AddChild(button);
    auto* bar = new BMenuBar(BRect(0, 0, 299, 19), "bar");
    auto* file = new RecordingMenu("File");
    auto* recent = new RecordingMenu("Recent");
    file->AddItem(recent);
    bar->AddItem(file);
    window->AddChild(bar);
    auto* other = new TreeWindow("Other", BRect(450, 100, 649, 199));
    AccessibilityHost& host = accessibility_host();
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle(window));
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle(other));

    AccessibleRequest request;
    request.kind = AccessibleRequest::Kind::InsertText;
    request.window = window->LooperToken();
    request.view = button->Token();
    // The numbers differ from one another so that swapped fields would show, and the text holds a
    // zero byte with an explicit length of 3, so that a copy made as a C string would be cut to
    // "a".
    request.index = 3;
    request.start = 1;
    request.end = 4;
    request.text = std::string("a\0b", 3);
    ASSERT_TRUE(host.Request(request));
    AccessibleRequest toMenu;
    toMenu.kind = AccessibleRequest::Kind::Action;
    toMenu.window = window->LooperToken();
    toMenu.part = 0;
    for (RecordingMenu* menu : {file, recent}) {
        toMenu.view = menu->Token(); // closed: in no window
        ASSERT_TRUE(host.Request(toMenu));
    }
    toMenu.view = 999'999; // no such view: nothing happens
    // True only means that the window took the request. It is carried out later in the window's
    // thread, which is why an unknown view is no failure here and why the logs are read only after
    // the window is idle.
    ASSERT_TRUE(host.Request(toMenu));
    ASSERT_TRUE(window->WaitForIdle());

    std::vector<HandledRequest> handled = button->requests.Handled();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_TRUE(handled[0].inWindowThread);
    EXPECT_TRUE(handled[0].windowLocked);
    const AccessibleRequest& got = handled[0].request;
    EXPECT_EQ(got.kind, request.kind);
    EXPECT_EQ(got.window, request.window);
    EXPECT_EQ(got.view, request.view);
    EXPECT_EQ(got.part, request.part);
    EXPECT_EQ(got.index, 3);
    EXPECT_EQ(got.start, 1);
    EXPECT_EQ(got.end, 4);
    EXPECT_EQ(got.text, request.text);
    for (RecordingMenu* menu : {file, recent}) {
        SCOPED_TRACE(menu->Name());
        ASSERT_EQ(menu->requests.Handled().size(), 1u);
        EXPECT_TRUE(menu->requests.Handled()[0].request.view == menu->Token());
    }

    // Focus on the window itself gives it the keyboard.
    AccessibleRequest focus;
    focus.kind = AccessibleRequest::Kind::Focus;
    focus.window = window->LooperToken();
    focus.view = window->Token();
    // The other window was shown last and takes the activity. Waiting until this one has lost it
    // keeps the final check from passing before the request has done anything.
    ASSERT_TRUE(harness::WaitFor([&] { return !harness::IsActive(window); }));
    ASSERT_TRUE(host.Request(focus));
    EXPECT_TRUE(harness::WaitFor([&] { return harness::IsActive(window); }));

    ASSERT_TRUE(window->Lock());
    window->Quit();
    EXPECT_FALSE(host.Request(request)) << "the window has gone";
}

TEST_F(AccessibilityTreeTest, RequestsAreRefusedWhileAnotherWindowIsModal)
{
    auto* window = new TreeWindow("Main");
    auto* button =
        new SpeakingView(BRect(10, 10, 89, 29), "button", Says(AccessibleRole::PushButton, "OK"));
    window->AddChild(button);
    auto* modal = new TreeWindow("Modal", BRect(150, 150, 349, 249), B_MODAL_WINDOW);
    auto* modalButton = new SpeakingView(BRect(10, 10, 89, 29), "button",
                                         Says(AccessibleRole::PushButton, "Close"));
    modal->AddChild(modalButton);
    AccessibilityHost& host = accessibility_host();
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle(window));
    ASSERT_NO_FATAL_FAILURE(ShowAndSettle(modal));

    // Sends a request of the default kind and waits for the target to be idle. A refusal because
    // of a modal window is not reported by Request, which must return true here either way; it
    // shows only in the view's log.
    auto press = [&](BWindow* target, BView* view) {
        AccessibleRequest request;
        request.window = target->LooperToken();
        request.view = view->Token();
        ASSERT_TRUE(host.Request(request));
        ASSERT_TRUE(target->WaitForIdle());
    };
    press(window, button);
    press(modal, modalButton);
    EXPECT_EQ(button->requests.Handled().size(), 0u);
    EXPECT_EQ(modalButton->requests.Handled().size(), 1u);

    modal->Hide();
    press(window, button);
    // One and not two: the press refused earlier was dropped, not kept until the modal window had
    // gone.
    EXPECT_EQ(button->requests.Handled().size(), 1u);
}

} // namespace
