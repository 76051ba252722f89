// A list view in a scroll view, driven by injected input as a person would: clicks with
// and without modifiers, arrow keys, double click, the wheel, the scroll bar, a drop of
// files, and a picture of a scrolled list.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/ListView.h"
#include "kits/interface/ScrollBar.h"
#include "kits/interface/ScrollView.h"
#include "kits/interface/StringItem.h"
#include "kits/interface/Window.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/TempFolder.h"

namespace
{

// Puts a list into a shown window, injects mouse, key, wheel and drop events, and reads the
// outcome back from the list and its scroll bar. Build comes first in a test, because the helpers
// use the window and list it creates. The click and key helpers call Settle after injecting, and
// tests that inject directly do so before checking the result. ProbeList counts selection changes
// and keeps the messages that tests want to inspect. Helpers that touch the views hold the
// window's lock while they do.
constexpr uint32 kInvoked = 'INVK';

class ProbeList : public BListView
{
public:
    ProbeList(BRect frame, list_view_type type)
        : BListView(frame, "Probe", type, B_FOLLOW_ALL_SIDES,
                    B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS)
    {
    }
    // The list does not delete its rows, so this one does. Going from the last row down keeps the
    // remaining indexes valid while rows are taken out.
    ~ProbeList() override
    {
        for (int32 i = CountItems() - 1; i >= 0; i--)
            delete RemoveItem(i);
    }
    void SelectionChanged() override { changes++; }
    // Keeps a copy of drops and invocations, so they can be read after the dispatch has ended.
    // These two kinds do not reach BListView; the rest must, or the list would lose its own
    // handling.
    void MessageReceived(BMessage* message) override
    {
        if (message->what == B_SIMPLE_DATA || message->what == kInvoked)
            received.push_back(*message);
        else
            BListView::MessageReceived(message);
    }

    // Runs on for the life of the list, so tests compare it with a value taken before the action.
    int changes = 0;
    std::vector<BMessage> received;
};

class ListViewInputTest : public AppFixture
{
protected:
    // A window of 200 by 161 pixels with a list of `rows` rows in a scroll view that
    // fills it, as the file list sits in its tab.
    void Build(int rows, list_view_type type = B_MULTIPLE_SELECTION_LIST)
    {
        // A BRect includes its last pixel: 100 to 299 is 200 pixels wide, 100 to 260 is 161 high.
        window = new BWindow(BRect(100, 100, 299, 260), "Lists", B_TITLED_WINDOW, B_NOT_RESIZABLE);
        // The scroll view grows outward from this frame. Two pixels on the left, top and bottom
        // and sixteen on the right, for bar and border, make it 0, 0, 199, 160, which is the whole
        // window.
        list = new ProbeList(BRect(2, 2, 183, 158), type);
        for (int i = 0; i < rows; i++)
            list->AddItem(new BStringItem(("Row " + std::to_string(i)).c_str()));
        scroll = new BScrollView("Scroll", list, B_FOLLOW_ALL_SIDES, B_WILL_DRAW, false, true,
                                 B_FANCY_BORDER);
        window->AddChild(scroll);
        window->Show();
        ASSERT_TRUE(Settle(window));
    }

    // The middle of a row, in the window's coordinates.
    BPoint RowPoint(int32 index)
    {
        window->Lock();
        const BRect frame = list->ItemFrame(index);
        // Goes by way of the screen, so the position of the list in the scroll view and its scroll
        // offset are both accounted for.
        BPoint point = window->ConvertFromScreen(list->ConvertToScreen(frame.Center()));
        window->Unlock();
        // Cuts the centre down to whole pixels, because a row's middle may fall on a half.
        return BPoint(float(int(point.x)), float(int(point.y)));
    }

    // clicks is the count the event carries: a double click is sent as one call with 1 and a
    // second with 2.
    void ClickRow(int32 index, uint32 modifiers = 0, int32 clicks = 1)
    {
        ASSERT_EQ(InputInjector::Click(window, RowPoint(index), modifiers, clicks), B_OK);
        ASSERT_TRUE(Settle(window));
    }

    void Press(int32 key, uint32 modifiers = 0)
    {
        // ASSERT macros return without a value, so helpers that use them have to be void.
        ASSERT_EQ(InputInjector::KeyPress(window, key, modifiers), B_OK);
        ASSERT_TRUE(Settle(window));
    }

    std::vector<int32> Selection()
    {
        window->Lock();
        std::vector<int32> result;
        // CurrentSelection takes a position among the selected rows, not a row index, and answers
        // with a negative number past the last one, which ends the loop.
        for (int32 i = 0, index; (index = list->CurrentSelection(i)) >= 0; i++)
            result.push_back(index);
        window->Unlock();
        return result;
    }

    float ListTop()
    {
        window->Lock();
        // The top of the bounds is the scroll offset: 0 when the list shows its first row in full.
        const float top = list->Bounds().top;
        window->Unlock();
        return top;
    }

    // Needs at least one row. The rows are built alike, so the first one's height stands for them
    // all, and expectations are multiples of it instead of fixed pixel counts.
    float RowHeight()
    {
        window->Lock();
        const float height = list->ItemAt(0)->Height();
        window->Unlock();
        return height;
    }

    // Null until Build runs. A second Build replaces all three pointers.
    BWindow* window = nullptr;
    ProbeList* list = nullptr;
    BScrollView* scroll = nullptr;
};

} // namespace

TEST_F(ListViewInputTest, ClicksWithShiftAndCommandSelectTheRowsExpected)
{
    Build(9); // leaves room below the last row
    // Each step works on the selection the one before it left, so the order matters. Command on 4
    // takes it out of 2 to 5, Command on 8 adds 8 and makes it the anchor, and Shift on 6 then
    // selects 6 to 8 and drops the rest.
    struct {
        int32 row;
        uint32 modifiers;
        std::vector<int32> expected;
        int changes; // SelectionChanged calls for this click
    } const steps[] = {
        {2, 0, {2}, 1},
        {5, B_SHIFT_KEY, {2, 3, 4, 5}, 1},
        {4, B_COMMAND_KEY, {2, 3, 5}, 1},
        {8, B_COMMAND_KEY, {2, 3, 5, 8}, 1},
        {6, B_SHIFT_KEY, {6, 7, 8}, 1}, // the range runs from the row last toggled
        {1, 0, {1}, 1},
        {1, 0, {1}, 0}, // the same row again changes nothing
        {1, B_COMMAND_KEY, {}, 1},
        {3, B_CONTROL_KEY, {3}, 1},
    };
    for (const auto& step : steps) {
        const int before = list->changes;
        ClickRow(step.row, step.modifiers);
        EXPECT_EQ(Selection(), step.expected) << "click on " << step.row;
        EXPECT_EQ(list->changes - before, step.changes) << "click on " << step.row;
    }

    // A click below the last row deselects everything.
    window->Lock();
    const BRect lastRow = window->ConvertFromScreen(list->ConvertToScreen(list->ItemFrame(8)));
    const BRect shown = window->ConvertFromScreen(list->ConvertToScreen(list->Bounds()));
    window->Unlock();
    // Without free space under the last row the click below would hit a row and prove nothing.
    ASSERT_LT(lastRow.bottom, shown.bottom);
    // The bottom edge is still part of the list, since rectangles include their last pixel.
    ASSERT_EQ(InputInjector::Click(window, BPoint(50, shown.bottom)), B_OK);
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(Selection(), std::vector<int32>{});
}

TEST_F(ListViewInputTest, ASingleSelectionListIgnoresShiftAndTogglesWithCommand)
{
    Build(6, B_SINGLE_SELECTION_LIST);
    ClickRow(1);
    // Shift counts as a plain click here: row 4 replaces row 1 instead of selecting 1 to 4.
    ClickRow(4, B_SHIFT_KEY);
    EXPECT_EQ(Selection(), std::vector<int32>{4});
    // Command on an unselected row replaces the selection; on the selected row, as in the next
    // click, it clears it.
    ClickRow(2, B_COMMAND_KEY);
    EXPECT_EQ(Selection(), std::vector<int32>{2});
    ClickRow(2, B_COMMAND_KEY);
    EXPECT_EQ(Selection(), std::vector<int32>{});
}

TEST_F(ListViewInputTest, ArrowKeysMoveAndExtendTheSelectionAndScrollItIntoView)
{
    Build(40);
    ClickRow(1); // also gives the list the focus
    window->Lock();
    EXPECT_TRUE(list->IsFocus());
    EXPECT_TRUE(scroll->IsBorderHighlighted());
    window->Unlock();

    // One run in which each step starts where the last ended. Shift moves one end while row 2
    // stays put, so Up shrinks 2 to 4 into 2 to 3. Plain Up then counts from the moving end, row
    // 3, and gives 2.
    struct {
        int32 key;
        uint32 modifiers;
        std::vector<int32> expected;
    } const steps[] = {
        {B_DOWN_ARROW, 0, {2}},
        {B_DOWN_ARROW, B_SHIFT_KEY, {2, 3}},
        {B_DOWN_ARROW, B_SHIFT_KEY, {2, 3, 4}},
        {B_UP_ARROW, B_SHIFT_KEY, {2, 3}},
        {B_UP_ARROW, 0, {2}},
        {B_UP_ARROW, 0, {1}},
        {B_UP_ARROW, 0, {0}},
        {B_UP_ARROW, 0, {0}}, // stays on the first row
        {B_END, 0, {39}},
        {B_HOME, B_SHIFT_KEY, {}}, // checked below: the whole list
    };
    for (const auto& step : steps) {
        Press(step.key, step.modifiers);
        // Forty indexes are not worth writing out, so this last step is checked by its size after
        // the loop.
        if (step.key == B_HOME)
            break;
        EXPECT_EQ(Selection(), step.expected) << "key " << step.key;
        if (step.key == B_END) {
            // The last row is now in view: the list scrolled to its bottom, the bar too.
            window->Lock();
            const BRect bounds = list->Bounds();
            const BRect last = list->ItemFrame(39);
            const float value = scroll->ScrollBar(B_VERTICAL)->Value();
            window->Unlock();
            EXPECT_TRUE(bounds.Contains(last));
            // The list scrolls no further than it must: the last row ends exactly at the lower
            // edge of the view.
            EXPECT_EQ(bounds.bottom, last.bottom);
            EXPECT_EQ(value, bounds.top);
        }
    }
    // Shift and Home extend from row 39 back to row 0, both included, and bring the top into view
    // again.
    EXPECT_EQ(Selection().size(), 40u);
    EXPECT_EQ(ListTop(), 0);

    // Without Shift the forty selected rows give way to a single one, counted from row 0, where
    // Home had left off.
    Press(B_PAGE_DOWN);
    const std::vector<int32> page = Selection();
    ASSERT_EQ(page.size(), 1u);
    // The exact row depends on the row height, so this asks for a lower bound and the next check
    // for visibility.
    EXPECT_GT(page[0], 5); // a screenful of rows on
    window->Lock();
    EXPECT_TRUE(list->Bounds().Contains(list->ItemFrame(page[0])));
    window->Unlock();
}

TEST_F(ListViewInputTest, CommandASelectsEveryRowOnlyWhereSeveralMayBeSelected)
{
    struct {
        list_view_type type;
        size_t selected; // rows selected after Command-A
        int changes;     // SelectionChanged calls for it
    } const cases[] = {
        {B_MULTIPLE_SELECTION_LIST, 40, 1},
        {B_SINGLE_SELECTION_LIST, 1, 0},
    };
    // Every case gets a window of its own, closed at the end of the pass before Build makes the
    // next.
    for (const auto& c : cases) {
        Build(40, c.type);
        ClickRow(2);
        const int before = list->changes;
        Press('a', B_COMMAND_KEY);
        EXPECT_EQ(Selection().size(), c.selected) << c.type;
        // In a single selection list row 2 simply stays selected, so the hook must not fire.
        EXPECT_EQ(list->changes - before, c.changes) << c.type;
        EXPECT_EQ(ListTop(), 0) << c.type;
        // The arrow keys go on from the row they were at.
        Press(B_DOWN_ARROW);
        // Row 2 was clicked, and selecting all did not move the current row, so Down leads to 3 in
        // both kinds of list.
        EXPECT_EQ(Selection(), std::vector<int32>{3}) << c.type;
        // Quit has to be called with the window locked and takes the window away with it, so no
        // Unlock follows. The fixture's pointers are stale until the next Build.
        window->Lock();
        window->Quit();
    }
}

TEST_F(ListViewInputTest, ADoubleClickInvokesWithTheSelectedRow)
{
    Build(5);
    window->Lock();
    list->SetInvocationMessage(new BMessage(kInvoked));
    // The list is its own target, which brings the invocation to ProbeList::MessageReceived, where
    // it is stored.
    list->SetTarget(list);
    window->Unlock();
    ClickRow(3, 0, 1);
    ClickRow(3, 0, 2);
    // The invocation is a message of its own and may arrive later than the click, so this polls
    // for it, taking the lock anew at each try.
    ASSERT_TRUE(harness::WaitFor([&] {
        window->Lock();
        const bool got = !list->received.empty();
        window->Unlock();
        return got;
    }));
    window->Lock();
    // Exactly one: the first click selects but must not invoke.
    ASSERT_EQ(list->received.size(), 1u);
    EXPECT_EQ(list->received[0].GetInt32("index", -1), 3);
    window->Unlock();
    EXPECT_EQ(Selection(), std::vector<int32>{3});
}

TEST_F(ListViewInputTest, ADropOfThreeFilesReachesMessageReceivedWithTheRefsInOrder)
{
    Build(3);
    harness::TempFolder folder;
    std::vector<std::string> paths;
    // The names are out of alphabetical order and one holds a space, so sorting them or splitting
    // at spaces would show.
    for (const char* name : {"c.wav", "a b.wav", "b.flac"})
        paths.push_back(folder.MakeFile(name));
    ASSERT_EQ(InputInjector::Drop(window, RowPoint(1), paths), B_OK);
    ASSERT_TRUE(Settle(window));

    window->Lock();
    ASSERT_EQ(list->received.size(), 1u);
    // Copied under the lock, so the checks below can do without it.
    const BMessage drop = list->received[0];
    window->Unlock();
    EXPECT_EQ(drop.what, uint32(B_SIMPLE_DATA));
    std::vector<std::string> names;
    entry_ref ref;
    // Reads until FindRef fails, so a ref too many would show up just as a missing one.
    for (int32 i = 0; drop.FindRef("refs", i, &ref) == B_OK; i++)
        names.push_back(ref.name);
    EXPECT_EQ(names, (std::vector<std::string>{"c.wav", "a b.wav", "b.flac"}));
}

TEST_F(ListViewInputTest, TheWheelScrollsThreeRowsANotchWithinTheContent)
{
    Build(40);
    const float row = RowHeight();
    window->Lock();
    // The largest possible offset is the content's height less the visible height. Height() is one
    // less than the number of pixels, hence the 1.
    const float bottom = 40 * row - (list->Bounds().Height() + 1);
    window->Unlock();
    // Puts the pointer over the list before any wheel event is sent.
    ASSERT_EQ(InputInjector::MouseMove(window, RowPoint(2)), B_OK);

    // The offsets add up from notch to notch: 1 gives 3 rows, 2 more give 9, back 1 gives 6. Back
    // 5 would be 9 rows above the start and stops at 0; 100 stops at the bottom.
    struct {
        float delta;
        float top;
    } const notches[] = {
        {1, 3 * row}, {2, 9 * row}, {-1, 6 * row}, {-5, 0}, {100, bottom},
    };
    for (const auto& notch : notches) {
        ASSERT_EQ(InputInjector::Wheel(window, 0, notch.delta), B_OK);
        ASSERT_TRUE(Settle(window));
        EXPECT_EQ(ListTop(), notch.top) << "delta " << notch.delta;
        window->Lock();
        EXPECT_EQ(scroll->ScrollBar(B_VERTICAL)->Value(), notch.top);
        window->Unlock();
    }
}

TEST_F(ListViewInputTest, TheScrollBarFollowsTheRowsAndScrollsTheList)
{
    Build(40);
    const float row = RowHeight();
    window->Lock();
    BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Target(), list);
    EXPECT_EQ(scroll->ScrollBar(B_HORIZONTAL), nullptr);
    // The frame grows around the list by the border and the bar.
    EXPECT_EQ(scroll->Frame(), BRect(0, 0, 199, 160));
    EXPECT_EQ(list->Frame(), BRect(2, 2, 183, 158));
    EXPECT_EQ(bar->Frame(), BRect(184, 1, 198, 159));
    const float visible = list->Bounds().Height() + 1;
    float min = -1;
    float max = -1;
    bar->GetRange(&min, &max);
    EXPECT_EQ(min, 0);
    // The range ends at the largest top offset, not at the content's height, so at its maximum the
    // last row sits at the lower edge.
    EXPECT_EQ(max, 40 * row - visible);
    EXPECT_FLOAT_EQ(bar->Proportion(), visible / (40 * row));
    // The bar's frame is in the scroll view's coordinates. As the scroll view starts at 0, 0 in
    // the window, the same numbers serve as window points for the clicks below.
    const BRect barFrame = bar->Frame();
    window->Unlock();

    // The lower arrow moves one row, a click in the track below the thumb one page.
    const BPoint downArrow(barFrame.left + 7, barFrame.bottom - 4);
    ASSERT_EQ(InputInjector::Click(window, downArrow), B_OK);
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(ListTop(), row);
    ASSERT_EQ(InputInjector::Click(window, BPoint(barFrame.left + 7, barFrame.bottom - 20)), B_OK);
    ASSERT_TRUE(Settle(window));
    // A page is the visible height less one row, so one row of the old view stays in sight. With
    // the row already scrolled, the top comes to exactly the visible height.
    EXPECT_EQ(ListTop(), row + (visible - row));

    // Back at the top the thumb starts right under the upper arrow; dragged far below
    // the window (the bar holds the mouse), it takes the list to its last row.
    window->Lock();
    bar->SetValue(0);
    window->Unlock();
    EXPECT_EQ(ListTop(), 0);
    // Below the upper arrow and one pixel more, then four pixels into the thumb.
    const BPoint onThumb(barFrame.left + 7, barFrame.top + B_V_SCROLL_BAR_WIDTH + 1 + 4);
    ASSERT_EQ(InputInjector::MouseDown(window, onThumb), B_OK);
    ASSERT_EQ(InputInjector::MouseMove(window, BPoint(onThumb.x, 90), 1), B_OK);
    ASSERT_TRUE(Settle(window));
    // Where the thumb stands halfway depends on its length, so the test asks just for a place
    // strictly between the two ends.
    const float halfway = ListTop();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 40 * row - visible);
    // The window is 161 pixels high, so 400 is far outside, and the offset has to stop at the end
    // of the range.
    ASSERT_EQ(InputInjector::MouseMove(window, BPoint(onThumb.x, 400), 1), B_OK);
    ASSERT_EQ(InputInjector::MouseUp(window, BPoint(onThumb.x, 400)), B_OK);
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(ListTop(), 40 * row - visible);

    // Removing rows shrinks the range, and the list follows the bar back.
    window->Lock();
    // Leaves rows 0 to 4. RemoveItem hands each row back, and it is deleted here.
    for (int32 i = list->CountItems() - 1; i >= 5; i--)
        delete list->RemoveItem(i);
    bar->GetRange(&min, &max);
    // Five rows fit into the view, so the range ends at 0 and not at a negative number.
    EXPECT_EQ(max, 0);
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(list->Bounds().top, 0);
    window->Unlock();
}

TEST_F(ListViewInputTest, AScrolledListWithASelectionLooksAsRecorded)
{
    Build(40);
    window->Lock();
    list->Select(20);
    // The last argument adds to the selection, so 20, 22 and 23 are selected with a plain row 21
    // between them.
    list->Select(22, 23, true);
    // Five pixels past a row's edge, so the picture also shows a row cut off at the top.
    list->ScrollTo(0, 18 * list->ItemAt(0)->Height() + 5);
    window->Unlock();
    ASSERT_TRUE(Settle(window));
    // The comparison returns text that is empty on a match, so a mismatch prints what it returned.
    EXPECT_EQ(harness::CompareWithReference(window, "listview_scrolled"), "");
}
