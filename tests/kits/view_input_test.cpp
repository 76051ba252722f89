// Input injected through the display server reaching views as a person's would: the
// view under the pointer, mouse capture, keys to the focus view, Tab order, the close
// box, modal windows and file drops.
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/View.h"
#include "kits/interface/Window.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/TempFolder.h"

namespace
{

// Sends mouse, key, close and drop input through InputInjector and compares what the views and
// windows recorded. The fixture shows one window with two views side by side, and Settle must come
// between injecting and checking, because the window handles input in its own thread. Points are
// injected in window coordinates, while the mouse events arrive in those of the view. Where a test
// changes views or answers while the window is running, the window's lock keeps its thread out.
struct Event {
    Event(std::string w, BPoint p = {}, uint32 t = 0, std::string b = {})
        : what(std::move(w)), where(p), transit(t), bytes(std::move(b))
    {
    }
    std::string what;
    BPoint where;
    uint32 transit = 0;
    std::string bytes;
    // Compares all four fields, so a press or a key must also have a transit of 0 to equal an
    // expected event.
    bool operator==(const Event&) const = default;
};

// Lets the test library print events readably when vectors differ. It has to be in the namespace
// of Event to be found.
std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << e.what << "(" << e.where.x << "," << e.where.y << ") t" << e.transit << " '"
               << e.bytes << "'";
}

// Records input in order of arrival, so one comparison covers both the events and their sequence.
class InputView : public BView
{
public:
    InputView(BRect frame, const char* name, uint32 flags = B_WILL_DRAW)
        : BView(frame, name, B_FOLLOW_NONE, flags)
    {
    }
    void MouseDown(BPoint where) override { events.push_back({"down", where}); }
    void MouseUp(BPoint where) override { events.push_back({"up", where}); }
    void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
    {
        events.push_back({"moved", where, transit});
    }
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        events.push_back({"key", {}, 0, std::string(bytes, size_t(numBytes))});
        // The key is passed on after it is recorded, so that the base class's own handling still
        // takes place.
        BView::KeyDown(bytes, numBytes);
    }
    void MessageReceived(BMessage* message) override
    {
        // A file drop arrives as this message. It is copied, because the tests read it after its
        // handling is over.
        if (message->what == B_SIMPLE_DATA)
            dropped.push_back(*message);
        else
            BView::MessageReceived(message);
    }
    bool IsInputEnabled() const override { return enabled; }

    // Leaves out the moves, since an injected click also brings the pointer into the view. A plain
    // click therefore gives two events, down and up.
    std::vector<Event> Clicks() const
    {
        std::vector<Event> result;
        for (const Event& e : events) {
            if (e.what != "moved")
                result.push_back(e);
        }
        return result;
    }

    std::vector<Event> events;
    std::vector<BMessage> dropped;
    bool enabled = true;
};

// Counts the close requests, answers them as the test wishes and can report its own destruction.
class CountingWindow : public BWindow
{
public:
    CountingWindow(BRect frame, const char* title, window_feel feel = B_NORMAL_WINDOW_FEEL)
        : BWindow(frame, title, B_TITLED_WINDOW_LOOK, feel, B_NOT_RESIZABLE)
    {
    }
    ~CountingWindow() override
    {
        // The pointer is null unless a test waits for the end of the window. The promise belongs
        // to that test and must live until this has run.
        if (gone != nullptr)
            gone->set_value();
    }
    bool QuitRequested() override
    {
        asked++;
        return agree;
    }
    // Shared with the window's thread, as are the two fields below.
    int asked = 0;
    bool agree = true;
    std::promise<void>* gone = nullptr;
};

class ViewInputTest : public AppFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the first window is made.
        AppFixture::SetUp();
        window = new CountingWindow(BRect(100, 100, 299, 199), "Input");
        // The views leave a gap from 60 to 99. A point in the window minus a view's left-top is
        // the point that view sees, so 120, 20 is 20, 10 in the right view.
        left = new InputView(BRect(10, 10, 59, 59), "Left");
        right = new InputView(BRect(100, 10, 149, 59), "Right");
        window->AddChild(left);
        window->AddChild(right);
        window->Show();
        ASSERT_TRUE(Settle(window));
    }

    CountingWindow* window = nullptr;
    InputView* left = nullptr;
    InputView* right = nullptr;
};

} // namespace

TEST_F(ViewInputTest, ClickReachesTheViewUnderThePointerInItsCoordinates)
{
    ASSERT_EQ(InputInjector::Click(window, BPoint(20, 25)), B_OK);
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(left->Clicks(),
              (std::vector<Event>{{"down", BPoint(10, 15)}, {"up", BPoint(10, 15)}}));
    EXPECT_TRUE(right->events.empty());
    // ASSERT, because front() on an empty vector is undefined.
    ASSERT_FALSE(left->events.empty());
    EXPECT_EQ(left->events.front(), (Event{"moved", BPoint(10, 15), B_ENTERED_VIEW}));
}

TEST_F(ViewInputTest, ThePressedViewHoldsTheMouseUntilRelease)
{
    ASSERT_EQ(InputInjector::MouseMove(window, BPoint(20, 20)), B_OK);
    ASSERT_EQ(InputInjector::MouseDown(window, BPoint(20, 20)), B_OK);
    // This point is over the right view, but the left one was pressed and gets the move as 110,
    // 10, outside its own bounds. Leaving is reported once as exited, and further moves as
    // outside.
    ASSERT_EQ(InputInjector::MouseMove(window, BPoint(120, 20), B_PRIMARY_MOUSE_BUTTON), B_OK);
    ASSERT_EQ(InputInjector::MouseMove(window, BPoint(130, 30), B_PRIMARY_MOUSE_BUTTON), B_OK);
    ASSERT_EQ(InputInjector::MouseUp(window, BPoint(130, 30)), B_OK);
    // After the release the pointer is still over the right view, so this move enters it at 31,
    // 20, and the left view must hear nothing more.
    ASSERT_EQ(InputInjector::MouseMove(window, BPoint(131, 30)), B_OK);
    ASSERT_TRUE(Settle(window));

    std::vector<Event> expected = {
        {"moved", BPoint(10, 10), B_ENTERED_VIEW},
        {"down", BPoint(10, 10)},
        {"moved", BPoint(110, 10), B_EXITED_VIEW},
        {"moved", BPoint(120, 20), B_OUTSIDE_VIEW},
        {"up", BPoint(120, 20)},
    };
    EXPECT_EQ(left->events, expected);
    // After the release the view under the pointer gets the moves again.
    EXPECT_EQ(right->events, (std::vector<Event>{{"moved", BPoint(31, 20), B_ENTERED_VIEW}}));
}

TEST_F(ViewInputTest, AViewThatTakesNoInputGetsNoMouseOrKeys)
{
    window->Lock();
    left->enabled = false;
    // The view asks for the focus although it takes no input. Otherwise the typed key would miss
    // it merely for lack of focus.
    left->MakeFocus(true);
    window->Unlock();
    ASSERT_EQ(InputInjector::Click(window, BPoint(20, 20)), B_OK);
    ASSERT_EQ(InputInjector::Type(window, "x"), B_OK);
    ASSERT_TRUE(Settle(window));
    EXPECT_TRUE(left->events.empty());
}

TEST_F(ViewInputTest, KeysAndTypedTextGoToTheFocusView)
{
    window->Lock();
    right->MakeFocus(true);
    EXPECT_EQ(window->CurrentFocus(), right);
    window->Unlock();
    // The second character is two bytes long in UTF-8. It must arrive as one KeyDown with both
    // bytes, not as two.
    ASSERT_EQ(InputInjector::Type(window, "h\xc3\xa9"), B_OK);
    ASSERT_EQ(InputInjector::KeyPress(window, B_LEFT_ARROW), B_OK);
    ASSERT_EQ(InputInjector::KeyPress(window, 'q'), B_OK);
    ASSERT_EQ(InputInjector::KeyPress(window, B_ENTER), B_OK);
    ASSERT_TRUE(Settle(window));

    std::vector<Event> expected = {
        {"key", {}, 0, "h"},
        {"key", {}, 0, "\xc3\xa9"},
        {"key", {}, 0, std::string(1, char(B_LEFT_ARROW))},
        {"key", {}, 0, "q"},
        {"key", {}, 0, std::string(1, char(B_ENTER))},
    };
    EXPECT_EQ(right->events, expected);
    EXPECT_TRUE(left->events.empty());
}

TEST_F(ViewInputTest, CommandKeysCarryTheirModifiers)
{
    // KeyDown gets only the bytes, so this view takes the modifiers from the message the window is
    // handling. That works only inside the handler.
    struct Probe : public InputView {
        using InputView::InputView;
        void KeyDown(const char* bytes, int32 numBytes) override
        {
            modifiers.push_back(Window()->CurrentMessage()->GetInt32("modifiers", 0));
            InputView::KeyDown(bytes, numBytes);
        }
        std::vector<int32> modifiers;
    };
    window->Lock();
    auto* probe = new Probe(BRect(160, 10, 190, 40), "Probe");
    window->AddChild(probe);
    probe->MakeFocus(true);
    window->Unlock();
    ASSERT_EQ(InputInjector::KeyPress(window, 'c', B_COMMAND_KEY), B_OK);
    ASSERT_EQ(InputInjector::KeyPress(window, 'v'), B_OK);
    ASSERT_TRUE(Settle(window));
    // ASSERT guards the indexing below. Each KeyDown adds one entry to both vectors, so this check
    // covers the modifiers too.
    ASSERT_EQ(probe->events.size(), 2u);
    EXPECT_EQ(probe->events[0].bytes, "c");
    EXPECT_TRUE(probe->modifiers[0] & B_COMMAND_KEY);
    EXPECT_EQ(probe->events[1].bytes, "v");
    EXPECT_FALSE(probe->modifiers[1] & B_COMMAND_KEY);
}

TEST_F(ViewInputTest, TabMovesTheFocusInTreeOrderAndShiftTabBack)
{
    window->Lock();
    auto* box = new InputView(BRect(10, 70, 190, 95), "Box", 0);
    auto* first = new InputView(BRect(0, 0, 9, 9), "First", B_NAVIGABLE);
    auto* hidden = new InputView(BRect(20, 0, 29, 9), "Hidden", B_NAVIGABLE);
    // Only this view and the first are stops inside the box. The others are passed over for three
    // separate reasons: one is hidden, one is not navigable and one takes no input.
    auto* second = new InputView(BRect(40, 0, 49, 9), "Second", B_NAVIGABLE);
    auto* plain = new InputView(BRect(60, 0, 69, 9), "Plain", 0);
    auto* off = new InputView(BRect(80, 0, 89, 9), "Off", B_NAVIGABLE);
    box->AddChild(first);
    box->AddChild(hidden);
    box->AddChild(second);
    box->AddChild(plain);
    box->AddChild(off);
    hidden->Hide();
    off->enabled = false;
    left->SetFlags(B_NAVIGABLE);
    window->AddChild(box, right); // between the two top views in tree order
    right->SetFlags(B_NAVIGABLE);
    window->Unlock();

    std::vector<std::string> order;
    // There are four stops, so the fifth press shows that the focus wraps round to the left view.
    // Settling after each press lets the focus be read step by step.
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(InputInjector::KeyPress(window, B_TAB), B_OK);
        ASSERT_TRUE(Settle(window));
        window->Lock();
        // Without a focus view an empty name is noted, which then shows up in the comparison
        // instead of a crash.
        order.push_back(window->CurrentFocus() ? window->CurrentFocus()->Name() : "");
        window->Unlock();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Left", "First", "Second", "Right", "Left"}));

    // The focus is on the first stop, so going back must wrap to the last one.
    ASSERT_EQ(InputInjector::KeyPress(window, B_TAB, B_SHIFT_KEY), B_OK);
    ASSERT_TRUE(Settle(window));
    window->Lock();
    EXPECT_STREQ(window->CurrentFocus()->Name(), "Right");
    window->Unlock();
}

TEST_F(ViewInputTest, CloseBoxAsksQuitRequested)
{
    window->agree = false;
    ASSERT_EQ(InputInjector::Close(window), B_OK);
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(window->asked, 1);
    // A refused request leaves the window open and still counted.
    EXPECT_EQ(be_app->CountWindows(), 1);

    std::promise<void> gone;
    std::future<void> deleted = gone.get_future();
    // Both fields are set under one lock, so the window cannot see the new answer without the
    // promise.
    window->Lock();
    window->agree = true;
    window->gone = &gone;
    window->Unlock();
    ASSERT_EQ(InputInjector::Close(window), B_OK);
    // The window deletes itself in its own thread.
    ASSERT_EQ(deleted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(be_app->CountWindows(), 0);
}

TEST_F(ViewInputTest, ModalWindowTakesTheInputOfTheOtherWindows)
{
    auto* modal = new CountingWindow(BRect(150, 150, 249, 219), "Modal", B_MODAL_APP_WINDOW_FEEL);
    auto* inside = new InputView(BRect(0, 0, 99, 69), "Inside");
    modal->AddChild(inside);
    modal->Show();
    ASSERT_TRUE(Settle(modal));

    // The desktop's close request is no input: it still asks the window, which decides.
    window->Lock();
    // The window has to refuse, because it is needed again once the modal one is hidden.
    window->agree = false;
    window->Unlock();
    ASSERT_EQ(InputInjector::Click(window, BPoint(20, 20)), B_OK);
    ASSERT_EQ(InputInjector::Close(window), B_OK);
    ASSERT_EQ(InputInjector::Click(modal, BPoint(5, 5)), B_OK);
    // Each window handles its own messages, so both must settle before their records are compared.
    ASSERT_TRUE(Settle(window));
    ASSERT_TRUE(Settle(modal));
    EXPECT_TRUE(left->events.empty());
    EXPECT_EQ(inside->Clicks().size(), 2u);
    window->Lock();
    EXPECT_EQ(window->asked, 1);
    // From here on a close request is accepted again.
    window->agree = true;
    window->Unlock();

    modal->Hide();
    ASSERT_EQ(InputInjector::Click(window, BPoint(20, 20)), B_OK);
    ASSERT_TRUE(Settle(window));
    // Two events are the down and up of this click alone. The one made while the modal window was
    // open was dropped, not held back for later.
    EXPECT_EQ(left->Clicks().size(), 2u);
}

TEST_F(ViewInputTest, ADropOfThreeFilesArrivesAsOneMessageWithTheRefsInOrder)
{
    harness::TempFolder folder;
    std::vector<std::string> paths;
    // The names are out of alphabetical order and one has a blank, so sorting the files or
    // splitting a name would be noticed.
    for (const char* name : {"b.wav", "a.wav", "c d.wav"})
        paths.push_back(folder.MakeFile(name));
    ASSERT_EQ(InputInjector::Drop(window, BPoint(120, 30), paths), B_OK);
    ASSERT_TRUE(Settle(window));

    EXPECT_TRUE(left->dropped.empty());
    ASSERT_EQ(right->dropped.size(), 1u);
    const BMessage& drop = right->dropped[0];
    EXPECT_TRUE(drop.WasDropped());
    BPoint where;
    ASSERT_EQ(drop.FindPoint("where", &where), B_OK);
    // The message carries the point in window coordinates, unlike the mouse events. In the right
    // view's own it would be 20, 20.
    EXPECT_EQ(where, BPoint(120, 30));
    std::vector<std::string> names;
    entry_ref ref;
    // FindRef fails for the index after the last ref, which ends the loop. The comparison of names
    // then checks how many there were.
    for (int32 i = 0; drop.FindRef("refs", i, &ref) == B_OK; i++) {
        names.push_back(ref.name);
        EXPECT_EQ(ref.directoryPath, folder.Path().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b.wav", "a.wav", "c d.wav"}));
}
