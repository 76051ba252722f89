// BListView's rows and selection under edits, without a window: a long random run of
// edits checked after every step against a plain model, and the cases the file list
// leans on (removal from the last row down, MoveItem, MakeEmpty).
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kits/interface/ListView.h"
#include "kits/interface/StringItem.h"

namespace
{

// Checks a list's rows, tops, selection and change hook without a window. CountingList counts the
// hook's calls, and Rows owns the items, since the list merely refers to them. Rows is declared
// ahead of the lists in each test, so the items outlive them, and the lists are emptied before the
// end. The random test repeats each edit on a vector of ModelRow and compares the two; the tests
// after it go through single cases with small lists.
class CountingList : public BListView
{
public:
    explicit CountingList(list_view_type type = B_MULTIPLE_SELECTION_LIST)
        : BListView(BRect(0, 0, 199, 99), "List", type)
    {
    }
    void SelectionChanged() override { changes++; }
    int changes = 0;
};

// Rows of varied heights, owned by the test.
class Rows
{
public:
    // The id becomes the text, by which tests recognise a row after it has moved. The raw pointer
    // stays good when the vector grows, as the item itself is on the heap.
    BStringItem* Make(int id)
    {
        auto item = std::make_unique<BStringItem>(std::to_string(id).c_str());
        BStringItem* raw = item.get();
        fOwned.push_back(std::move(item));
        return raw;
    }

private:
    std::vector<std::unique_ptr<BStringItem>> fOwned;
};

std::vector<int32> Selection(const BListView& list)
{
    std::vector<int32> result;
    for (int32 i = 0, index; (index = list.CurrentSelection(i)) >= 0; i++)
        result.push_back(index);
    return result;
}

std::vector<std::string> SelectedTexts(const BListView& list)
{
    std::vector<std::string> result;
    // The cast holds because the rows in these tests all come from Rows::Make.
    for (int32 index : Selection(list))
        result.push_back(static_cast<BStringItem*>(list.ItemAt(index))->Text());
    return result;
}

// In an empty list the row at index i gets the text of i, which the tests below count on. It is
// void because ASSERT_TRUE returns without a value.
void Fill(BListView& list, Rows& rows, int count)
{
    for (int i = 0; i < count; i++)
        ASSERT_TRUE(list.AddItem(rows.Make(i)));
}

} // namespace

// The plain model: the rows in order with their selected flags, and the heights.
struct ModelRow {
    BListItem* item;
    bool selected;
};

TEST(ListViewModel, RandomEditsKeepRowsTopsAndSelectionInStepWithAPlainModel)
{
    Rows rows;
    CountingList list;
    std::vector<ModelRow> model;
    // A fixed seed makes a failing step come up again on the next run. How the distribution maps
    // the numbers is left to the standard library, so another one may give another sequence.
    std::mt19937 random(20261222);
    int nextId = 0;
    // Gives 0 to bound - 1, so bound must be at least 1.
    auto pick = [&](int32 bound) {
        return int32(std::uniform_int_distribution<int32>(0, bound - 1)(random));
    };
    auto selectedItems = [&] {
        std::vector<BListItem*> result;
        for (const ModelRow& row : model) {
            if (row.selected)
                result.push_back(row.item);
        }
        std::sort(result.begin(), result.end()); // a set: reordering is no change
        return result;
    };

    for (int step = 0; step < 6000; step++) {
        const int32 count = int32(model.size());
        // Kept as items, not indexes: a row that merely shifts because another was added or
        // removed above it does not count as a change.
        const std::vector<BListItem*> before = selectedItems();
        const int changesBefore = list.changes;
        // The list grows to some hundreds of rows in the first half, then shrinks.
        const bool grow = count < 20 || (step < 3000 && pick(3) == 0);
        // Below 20 rows nothing but the adding cases 0 to 2 can come up. The other cases therefore
        // have at least 20 rows and may call pick(count) without checking for an empty list.
        const int op = grow ? pick(3) : pick(12);
        switch (op) {
        case 0:
        case 1:
        case 2: { // add, at the end or anywhere; rows get varied heights
            BStringItem* item = rows.Make(nextId++);
            // count itself is a valid place and means the end, hence the bound of count + 1.
            const int32 at = op == 0 ? count : pick(count + 1);
            ASSERT_TRUE(list.AddItem(item, at));
            // The height changes after the row has gone in, so the list has to be told through
            // InvalidateItem, or the tops below it could be out of date. Heights are whole numbers
            // from 10 to 18, which keeps the float sums exact.
            item->SetHeight(float(10 + pick(9)));
            list.InvalidateItem(at);
            model.insert(model.begin() + at, {item, false});
            break;
        }
        case 3: { // remove one
            const int32 at = pick(count);
            ASSERT_EQ(list.RemoveItem(at), model[size_t(at)].item);
            model.erase(model.begin() + at);
            break;
        }
        case 4: { // remove a run
            const int32 at = pick(count);
            const int32 n = 1 + pick(5);
            // A run may reach past the end and is cut there: with 20 rows, removing 5 at 18 takes
            // out 18 and 19 and still succeeds. The std::min does the same for the model.
            ASSERT_TRUE(list.RemoveItems(at, n));
            model.erase(model.begin() + at, model.begin() + std::min(count, at + n));
            break;
        }
        case 5: { // move
            const int32 from = pick(count);
            const int32 to = pick(count);
            ASSERT_TRUE(list.MoveItem(from, to));
            ModelRow moved = model[size_t(from)];
            model.erase(model.begin() + from);
            // The target is the index the row has afterwards, counted with the row already taken
            // out. Moving 2 to 5 leaves it at 5.
            model.insert(model.begin() + to, moved);
            break;
        }
        case 6: { // swap
            const int32 a = pick(count);
            const int32 b = pick(count);
            ASSERT_TRUE(list.SwapItems(a, b));
            // The flag is swapped along with the item, so selection belongs to the row and not to
            // its place.
            std::swap(model[size_t(a)], model[size_t(b)]);
            break;
        }
        case 7: { // select one, alone or added
            const int32 at = pick(count);
            const bool extend = pick(2) == 1;
            list.Select(at, extend);
            if (!extend) {
                for (ModelRow& row : model)
                    row.selected = false;
            }
            model[size_t(at)].selected = true;
            break;
        }
        case 8: { // select a range, alone or added
            int32 from = pick(count);
            int32 to = std::min(count - 1, from + pick(40));
            const bool extend = pick(2) == 1;
            list.Select(from, to, extend);
            for (int32 i = 0; i < count; i++) {
                // Rows inside the range become selected either way; those outside keep their state
                // if extending and lose it if not.
                if (i >= from && i <= to)
                    model[size_t(i)].selected = true;
                else if (!extend)
                    model[size_t(i)].selected = false;
            }
            break;
        }
        case 9: { // deselect one
            const int32 at = pick(count);
            list.Deselect(at);
            model[size_t(at)].selected = false;
            break;
        }
        case 10: { // deselect outside a range
            const int32 from = pick(count);
            const int32 to = std::min(count - 1, from + pick(60));
            // Rows inside the range are left as they are: this takes selection away and does not
            // add any.
            list.DeselectExcept(from, to);
            for (int32 i = 0; i < count; i++) {
                if (i < from || i > to)
                    model[size_t(i)].selected = false;
            }
            break;
        }
        case 11: // now and then everything goes
            // One time in twenty, so that the selection has time to build up. In the other
            // nineteen the step does nothing, and the hook must stay silent.
            if (pick(20) == 0) {
                list.DeselectAll();
                for (ModelRow& row : model)
                    row.selected = false;
            }
            break;
        }

        // The hook fires once exactly when the set of selected rows changed.
        const bool changed = selectedItems() != before;
        // One call however many rows are concerned: taking out a run with three selected rows
        // counts once, while a move, a swap or selecting a selected row again counts not at all.
        ASSERT_EQ(list.changes - changesBefore, changed ? 1 : 0) << "step " << step << " op " << op;

        ASSERT_EQ(list.CountItems(), int32(model.size())) << "step " << step;
        std::vector<int32> expected;
        for (int32 i = 0; i < int32(model.size()); i++) {
            if (model[size_t(i)].selected)
                expected.push_back(i);
        }
        // Only every few steps for the full comparison, so the caches are also queried
        // after runs of edits rather than after each one.
        if (step % 7 == 0 || pick(4) == 0) {
            ASSERT_EQ(Selection(list), expected) << "step " << step << " op " << op;
            float top = 0;
            for (int32 i = 0; i < int32(model.size()); i++) {
                ASSERT_EQ(list.ItemAt(i), model[size_t(i)].item) << "step " << step;
                ASSERT_EQ(list.IsItemSelected(i), model[size_t(i)].selected) << "step " << step;
                const BRect frame = list.ItemFrame(i);
                ASSERT_EQ(frame.top, top) << "row " << i << " step " << step;
                // Frames include their last pixel, so a row 12 high has a frame whose Height() is
                // 11.
                ASSERT_EQ(frame.Height() + 1, model[size_t(i)].item->Height());
                top += model[size_t(i)].item->Height();
            }
            BListItem* const* items = list.Items();
            for (size_t i = 0; i < model.size(); i++)
                ASSERT_EQ(items[i], model[i].item) << "step " << step;
            if (!model.empty()) {
                const int32 probe = pick(int32(model.size()));
                const BRect frame = list.ItemFrame(probe);
                // Probes the row's last pixel, where being off by one would give the row after it.
                ASSERT_EQ(list.IndexOf(BPoint(5, frame.bottom)), probe);
                ASSERT_EQ(list.IndexOf(model[size_t(probe)].item), probe);
            }
            // By now top is the sum of all heights, the first position below the last row. In an
            // empty list it is 0, and that must find nothing either.
            ASSERT_EQ(list.IndexOf(BPoint(5, top)), -1);
        }
    }
    // Rows still in the list belong to the caller: empty it before they go.
    list.MakeEmpty();
}

TEST(ListViewModel, RemovingSelectedRowsFromTheLastDownKeepsTheOthersInOrder)
{
    Rows rows;
    CountingList list;
    Fill(list, rows, 5);
    list.Select(1);
    list.Select(3, true);
    // The two calls to Select have already fired the hook, so the count starts afresh for the
    // removals.
    list.changes = 0;

    std::vector<BListItem*> removed;
    // Removing a row shifts just the rows after it, so going down leaves the indexes still to be
    // visited alone.
    for (int32 i = list.CountItems() - 1; i >= 0; i--) {
        if (list.IsItemSelected(i))
            removed.push_back(list.RemoveItem(i));
    }
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_STREQ(static_cast<BStringItem*>(removed[0])->Text(), "3");
    EXPECT_STREQ(static_cast<BStringItem*>(removed[1])->Text(), "1");
    EXPECT_FALSE(removed[0]->IsSelected()); // a removed row comes back clean
    // The rows go in separate calls and each was selected, so the hook fires for both.
    EXPECT_EQ(list.changes, 2);
    EXPECT_EQ(list.CurrentSelection(0), -1);
    std::vector<std::string> left;
    for (int32 i = 0; i < list.CountItems(); i++)
        left.push_back(static_cast<BStringItem*>(list.ItemAt(i))->Text());
    EXPECT_EQ(left, (std::vector<std::string>{"0", "2", "4"}));
    list.MakeEmpty();
}

TEST(ListViewModel, MoveItemKeepsTheMovedRowSelectedAndDoesNotCallTheHook)
{
    Rows rows;
    CountingList list;
    Fill(list, rows, 4);
    list.Select(2);
    list.changes = 0;
    ASSERT_TRUE(list.MoveItem(2, 1));
    // The order is now 0, 2, 1, 3. The index of the selected row has changed, but the row has not.
    EXPECT_EQ(Selection(list), std::vector<int32>{1});
    EXPECT_EQ(SelectedTexts(list), std::vector<std::string>{"2"});
    ASSERT_TRUE(list.MoveItem(1, 3));
    EXPECT_EQ(Selection(list), std::vector<int32>{3});
    EXPECT_EQ(list.changes, 0);
    // With four rows the last valid target is 3. Unlike AddItem, a move does not accept the count
    // as a place at the end.
    EXPECT_FALSE(list.MoveItem(0, 4));
    EXPECT_FALSE(list.MoveItem(-1, 0));
    list.MakeEmpty();
}

TEST(ListViewModel, MakeEmptyTakesEveryRowOutAndReportsALostSelectionOnce)
{
    Rows rows;
    CountingList list;
    list.MakeEmpty(); // an empty list changes nothing
    EXPECT_EQ(list.changes, 0);
    Fill(list, rows, 3);
    list.MakeEmpty();
    EXPECT_EQ(list.changes, 0); // nothing was selected
    Fill(list, rows, 3);
    BListItem* kept = list.ItemAt(1);
    // Three rows are selected, yet emptying the list reports the loss once.
    list.Select(0, 2);
    list.changes = 0;
    list.MakeEmpty();
    EXPECT_EQ(list.changes, 1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.CurrentSelection(0), -1);
    EXPECT_EQ(list.ItemAt(0), nullptr);
    // The row's own flag is cleared on the way out, so it can go into a list again unselected.
    EXPECT_FALSE(kept->IsSelected());
    // The rows are the caller's: adding one again works.
    EXPECT_TRUE(list.AddItem(kept));
    list.MakeEmpty();
}

TEST(ListViewModel, BadArgumentsChangeNothing)
{
    Rows rows;
    CountingList list;
    Fill(list, rows, 3);
    BListItem* first = list.ItemAt(0);
    // The calls run in order while this array is being filled; the loop after it just looks at the
    // results. The refused rows stay with Rows.
    struct {
        const char* what;
        bool result;
    } const cases[] = {
        {"null row", list.AddItem(nullptr)},
        {"row twice", list.AddItem(first)},
        {"index past the end", list.AddItem(rows.Make(9), 4)},
        {"negative index", list.AddItem(rows.Make(9), -1)},
        {"remove past the end", list.RemoveItem(int32(3)) != nullptr},
        {"remove a stranger", list.RemoveItem(rows.Make(9))},
        {"remove a bad run", list.RemoveItems(5, 1)},
        {"swap out of range", list.SwapItems(0, 3)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.result) << c.what;
    // These calls return nothing, so their effect is judged by the selection and the count below.
    // The range from -1 to 1 is refused as a whole, not cut to 0 and 1.
    list.Select(7);
    list.Select(-1, 1);
    list.Deselect(9);
    EXPECT_EQ(list.CountItems(), 3);
    EXPECT_EQ(list.CurrentSelection(0), -1);
    EXPECT_EQ(list.changes, 0);
    EXPECT_FALSE(list.ItemFrame(3).IsValid());
    list.MakeEmpty();
}

// A row belongs to one list until that list removes it, is emptied or is destroyed, and until then
// another list refuses it.
TEST(ListViewModel, ARowIsInOneListAtATime)
{
    Rows rows;
    BStringItem* row = rows.Make(1);
    BStringItem* other = rows.Make(2);
    CountingList second;
    {
        CountingList first;
        ASSERT_TRUE(first.AddItem(row));
        EXPECT_FALSE(second.AddItem(row));
        // A batch with a row given twice goes in whole or not at all.
        EXPECT_FALSE(second.AddList({other, other}));
        // The first row of the batch would be acceptable, but the second is still in the other
        // list, so neither goes in.
        EXPECT_FALSE(second.AddList({other, row}));
        EXPECT_TRUE(second.IsEmpty());
        EXPECT_TRUE(second.AddList({other}));
        // Given a row, RemoveItem returns a bool; given an index, it returns the row it took out.
        ASSERT_EQ(first.RemoveItem(row), true);
        EXPECT_TRUE(first.AddItem(row));
    } // the list goes, the row stays and is free again
    // Goes in ahead of the row already there, which moves on to index 1.
    EXPECT_TRUE(second.AddItem(row, 0));
    EXPECT_EQ(second.IndexOf(row), 0);
    EXPECT_EQ(second.IndexOf(other), 1);
    second.MakeEmpty();
}

TEST(ListViewModel, ASingleSelectionListHoldsAtMostOneRow)
{
    Rows rows;
    CountingList list(B_SINGLE_SELECTION_LIST);
    Fill(list, rows, 5);
    list.Select(1);
    // Asking to extend has no effect in this kind of list: row 3 replaces row 1.
    list.Select(3, true);
    EXPECT_EQ(Selection(list), std::vector<int32>{3});
    // Of a range, the first row alone is selected.
    list.Select(0, 4);
    EXPECT_EQ(Selection(list), std::vector<int32>{0});

    CountingList multiple;
    Fill(multiple, rows, 5);
    multiple.Select(1, 3);
    // Switching the type cuts an existing selection of 1 to 3 down to its first row.
    multiple.SetListType(B_SINGLE_SELECTION_LIST);
    EXPECT_EQ(Selection(multiple), std::vector<int32>{1});
    list.MakeEmpty();
    multiple.MakeEmpty();
}
