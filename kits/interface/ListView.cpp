// Contents:
//   Rows       the row pointers, with a gap at the last edit
//   Tops       the rows' tops, kept for a prefix of the rows
//   Selection  the sorted indexes of the selected rows
//   BListView  rows, selection, input, drawing, scrolling, accessibility

#include "kits/interface/ListView.h"

#include <algorithm>
#include <cmath>

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/Font.h"
#include "kits/interface/ListItem.h"
#include "kits/interface/ScrollBar.h"
#include "kits/interface/ScrollView.h"
#include "kits/interface/Window.h"

namespace
{

// A wheel notch scrolls this many rows.
constexpr float kWheelRows = 3;
// The step of an empty list's scroll bar and wheel.
constexpr float kDefaultRowHeight = 16;

} // namespace

// --- Rows ----------------------------------------------------------------------------------

// The row pointers in a buffer with a gap where the last edit was. An edit moves the gap
// there first, so a run of edits near one another (removing rows from the last one down,
// adding at the end) moves each pointer about once in all, not once per edit.
class BListView::Rows
{
public:
    int32 Count() const { return int32(fBuffer.size() - GapLength()); }

    // Slots before the gap map straight to rows; later ones are shifted by the gap's length. With
    // 3 rows in 64 slots and the gap at 1..61, row 0 is slot 0, row 1 is slot 62 and row 2 is slot
    // 63. The index is not checked here: callers keep it below Count().
    BListItem* At(int32 index) const
    {
        const size_t i = size_t(index);
        return i < fGapStart ? fBuffer[i] : fBuffer[i + GapLength()];
    }

    void Set(int32 index, BListItem* item)
    {
        const size_t i = size_t(index);
        (i < fGapStart ? fBuffer[i] : fBuffer[i + GapLength()]) = item;
    }

    // Space is made before the gap is moved, so the gap that arrives at index already has room for
    // all count pointers. Each one then fills the gap from its front, which leaves the gap just
    // behind the new rows, ready for the next append there.
    void Insert(int32 index, const BListItem* const* items, int32 count)
    {
        Reserve(size_t(count));
        MoveGap(size_t(index));
        for (int32 i = 0; i < count; i++)
            fBuffer[fGapStart++] = const_cast<BListItem*>(items[i]);
    }

    // Nothing is copied out: once the gap starts at index, widening it over the next count slots
    // removes those rows. The old pointers stay in the slots, so no reader may look inside the
    // gap.
    void Erase(int32 index, int32 count)
    {
        MoveGap(size_t(index));
        fGapEnd += size_t(count);
    }

    void Clear()
    {
        fBuffer.clear();
        fGapStart = fGapEnd = 0;
    }

    // A linear search in two parts, stepping over the gap because its slots may still hold
    // pointers to rows already erased. A hit behind the gap has the gap's length taken off to turn
    // a slot number into a row index.
    int32 Find(const BListItem* item) const
    {
        auto front = std::find(fBuffer.begin(), fBuffer.begin() + long(fGapStart), item);
        if (front != fBuffer.begin() + long(fGapStart))
            return int32(front - fBuffer.begin());
        auto back = std::find(fBuffer.begin() + long(fGapEnd), fBuffer.end(), item);
        if (back != fBuffer.end())
            return int32(back - fBuffer.begin() - long(GapLength()));
        return -1;
    }

    // The rows as one array: the gap goes to the end.
    BListItem* const* Data()
    {
        // With the gap behind the last row, slots 0 to Count()-1 are the rows in order. The
        // pointer holds until the next edit, which may shift the rows or replace the buffer.
        MoveGap(size_t(Count()));
        return fBuffer.data();
    }

private:
    size_t GapLength() const { return fGapEnd - fGapStart; }

    // Carries the rows between the gap and position across to the gap's other side; the gap's
    // length stays the same. With the gap at 10..19 and position 4, the pointers in slots 4..9 go
    // to 14..19 and the gap becomes 4..13.
    void MoveGap(size_t position)
    {
        if (position < fGapStart) {
            const size_t moved = fGapStart - position;
            // The pointers move to higher slots and the two ranges may overlap, so they are copied
            // from the last one down; the other branch moves to lower slots and copies from the
            // first one up.
            std::move_backward(fBuffer.begin() + long(position), fBuffer.begin() + long(fGapStart),
                               fBuffer.begin() + long(fGapEnd));
            fGapStart -= moved;
            fGapEnd -= moved;
        } else if (position > fGapStart) {
            const size_t moved = position - fGapStart;
            std::move(fBuffer.begin() + long(fGapEnd), fBuffer.begin() + long(fGapEnd + moved),
                      fBuffer.begin() + long(fGapStart));
            fGapStart += moved;
            fGapEnd += moved;
        }
    }

    void Reserve(size_t count)
    {
        if (GapLength() >= count)
            return;
        const size_t used = size_t(Count());
        // Doubling keeps the cost of repeated appends low, and used + count covers one large
        // insertion. A full buffer of 64 that needs one more slot grows to 128.
        const size_t capacity = std::max({size_t(64), fBuffer.size() * 2, used + count});
        const size_t tail = fBuffer.size() - fGapEnd;
        std::vector<BListItem*> grown(capacity, nullptr);
        std::copy(fBuffer.begin(), fBuffer.begin() + long(fGapStart), grown.begin());
        std::copy(fBuffer.begin() + long(fGapEnd), fBuffer.end(), grown.end() - long(tail));
        fBuffer.swap(grown);
        // The front part kept its slots, so fGapStart still holds; the tail now sits at the very
        // end of the larger buffer, and all the new space lies in the gap between them.
        fGapEnd = capacity - tail;
    }

    std::vector<BListItem*> fBuffer;
    size_t fGapStart = 0;
    size_t fGapEnd = 0;
};

// --- Tops ----------------------------------------------------------------------------------

// fTop[k] is the top of row k for every k below fTop.size(); fTop[Count()] would be the
// bottom of the last row plus one. An edit at row i keeps the tops up to and including
// i (the row now at i starts where the old one did) and queries extend the prefix only
// as far as they look, so a run of edits costs one pass at the next query. The total
// height is kept apart, by additions, for the scroll bar.
class BListView::Tops
{
public:
    // Leaves fTotal alone: a caller that changes the height of the list reports the difference
    // through AddHeight. A prefix that is already shorter than the cut is left as it is.
    void Cut(int32 index)
    {
        if (index < 0)
            index = 0;
        if (fTop.size() > size_t(index) + 1)
            fTop.resize(size_t(index) + 1);
    }

    void Clear()
    {
        fTop.clear();
        fTotal = 0;
    }

    void AddHeight(double height) { fTotal += height; }
    double Total() const { return fTotal; }

    // index may be Count(): the bottom of the last row plus one.
    double Top(const Rows& rows, int32 index)
    {
        // Row index's top is entry number index, so the prefix needs index + 1 entries. An index
        // above Count() would make Extend read rows that do not exist.
        Extend(rows, size_t(index) + 1);
        return fTop[size_t(index)];
    }

    // The row that holds y, or -1.
    int32 RowAt(const Rows& rows, double y)
    {
        const size_t count = size_t(rows.Count());
        if (count == 0 || y < 0)
            return -1;
        // Puts in the top of row 0, so that fTop.back() below has an entry to read.
        Extend(rows, 1);
        // Adds one top at a time until one lies beyond y or the rows run out, so a click near the
        // start of a long list does not measure the rest. With rows 18 high and y = 40, it stops
        // at the tops 0, 18, 36, 54.
        while (fTop.size() <= count && fTop.back() <= y)
            Extend(rows, fTop.size() + 1);
        // The first top greater than y belongs to the row after the wanted one: for y = 40 that is
        // 54, entry 3, so the answer is row 2. Below the last row every top is at most y, the
        // result equals count, and -1 is returned. A row of zero height is passed over in favour
        // of the next one.
        auto above = std::upper_bound(fTop.begin(), fTop.end(), y);
        const size_t row = size_t(above - fTop.begin()) - 1;
        return row < count ? int32(row) : -1;
    }

    // Recomputes everything, for when heights may have changed behind the list's back.
    void Rebuild(const Rows& rows)
    {
        fTop.clear();
        Extend(rows, size_t(rows.Count()) + 1);
    }

private:
    // Grows the prefix to size entries by adding up row heights; it does not shrink it. Heights
    // are read once and then remembered, so a row whose height changes needs a Cut at its index
    // before its bottom is asked for again.
    void Extend(const Rows& rows, size_t size)
    {
        if (fTop.empty())
            fTop.push_back(0);
        while (fTop.size() < size) {
            const size_t row = fTop.size() - 1;
            fTop.push_back(fTop.back() + rows.At(int32(row))->Height());
        }
        // A complete pass is exact: take it over the sum of additions.
        if (fTop.size() == size_t(rows.Count()) + 1)
            fTotal = fTop.back();
    }

    // Sums are kept in double because a float counts single pixels only up to 16777216, about
    // 932000 rows of 18 pixels.
    std::vector<double> fTop;
    double fTotal = 0;
};

// --- Selection -----------------------------------------------------------------------------

// The indexes of the selected rows in order. The rows' own flags are the truth; this
// cache follows the edits while that costs less than rebuilding it (the work spent on
// it since the last rebuild stays under the number of rows), and otherwise is dropped
// and rebuilt by the next query. CurrentSelection(i) is then one array access.
class BListView::Selection
{
public:
    // The reference points into the cache and holds only until the selection or the rows change.
    // After the cache was dropped, this call reads the flag of every row once and starts a new
    // work budget.
    const std::vector<int32>& Get(const Rows& rows)
    {
        if (!fValid) {
            fIndexes.clear();
            for (int32 i = 0, count = rows.Count(); i < count; i++) {
                if (rows.At(i)->IsSelected())
                    fIndexes.push_back(i);
            }
            fValid = true;
            fWork = 0;
        }
        return fIndexes;
    }

    void Reset() { Assign({}); }

    // The selection is now exactly these rows, in order.
    void Assign(std::vector<int32> indexes)
    {
        fIndexes = std::move(indexes);
        fValid = true;
        fWork = 0;
    }
    // The selection is now exactly the rows from..to.
    void Assign(int32 from, int32 to)
    {
        // Needs from <= to; for 3..5 it makes three entries, 3, 4 and 5. Whatever the cache held
        // before, valid or not, is replaced.
        fIndexes.resize(size_t(to - from + 1));
        for (int32 i = from; i <= to; i++)
            fIndexes[size_t(i - from)] = i;
        fValid = true;
        fWork = 0;
    }

    // Rows from..to have become selected, in addition to any there were.
    void AddedRange(int32 from, int32 to, int32 rowCount)
    {
        // A dropped cache needs no upkeep, because the next Get reads the flags. This is why
        // callers must have the rows' own flags right as well as reporting the change here.
        if (!fValid)
            return;
        // Indexes already inside the range are taken out and the whole run is put in, so none
        // appears twice. With 2, 5, 9 selected and 4..6 added, the 5 is erased and 4, 5, 6 go in,
        // giving 2, 4, 5, 6, 9. The work charged is the entries behind the range, here one.
        auto first = std::lower_bound(fIndexes.begin(), fIndexes.end(), from);
        auto last = std::upper_bound(first, fIndexes.end(), to);
        if (!Spend(size_t(fIndexes.end() - last), rowCount))
            return;
        const size_t at = size_t(first - fIndexes.begin());
        fIndexes.erase(first, last);
        fIndexes.insert(fIndexes.begin() + long(at), size_t(to - from + 1), 0);
        for (int32 i = from; i <= to; i++)
            fIndexes[at + size_t(i - from)] = i;
    }

    // Row index is no longer selected.
    void Dropped(int32 index, int32 rowCount)
    {
        if (!fValid)
            return;
        auto at = std::lower_bound(fIndexes.begin(), fIndexes.end(), index);
        // Spend has to be the last test: when it refuses, it empties the vector, and the iterator
        // must not be used after that. An index that is not in the cache costs nothing.
        if (at != fIndexes.end() && *at == index && Spend(size_t(fIndexes.end() - at), rowCount))
            fIndexes.erase(at);
    }

    // Rows index..index+count-1 are gone (deselected first); the rest move up.
    void RowsRemoved(int32 index, int32 count, int32 rowCount)
    {
        if (!fValid)
            return;
        auto at = std::lower_bound(fIndexes.begin(), fIndexes.end(), index);
        // Since the removed rows were dropped from the cache beforehand, every entry from here on
        // lies behind them and can simply be lowered. With rows 1 and 7 selected, removing rows 3
        // and 4 turns 7 into 5. Had a removed row still been listed, it would now name the wrong
        // row.
        if (!Spend(size_t(fIndexes.end() - at), rowCount))
            return;
        for (auto it = at; it != fIndexes.end(); ++it)
            *it -= count;
    }

    // count rows were inserted before index.
    void RowsInserted(int32 index, int32 count, int32 rowCount)
    {
        if (!fValid)
            return;
        auto at = std::lower_bound(fIndexes.begin(), fIndexes.end(), index);
        // An entry equal to index belongs to the row that was pushed down, so it moves too: with 1
        // and 4 selected, two rows inserted before 4 give 1 and 6. The new rows themselves are not
        // listed, as they join deselected.
        if (!Spend(size_t(fIndexes.end() - at), rowCount))
            return;
        for (auto it = at; it != fIndexes.end(); ++it)
            *it += count;
    }

    // Rows from..to were reordered: their part is read again from the flags.
    void Reordered(const Rows& rows, int32 from, int32 to)
    {
        if (!fValid)
            return;
        auto first = std::lower_bound(fIndexes.begin(), fIndexes.end(), from);
        auto last = std::upper_bound(first, fIndexes.end(), to);
        if (!Spend(size_t(fIndexes.end() - first), rows.Count()))
            return;
        // The position is kept as a number because the erase invalidates iterators. The rows must
        // already stand in their new order here, since the flags are read by index. As a
        // reordering keeps the number of selected rows in the range, the entries behind it keep
        // their values.
        const size_t at = size_t(first - fIndexes.begin());
        fIndexes.erase(first, last);
        std::vector<int32> part;
        for (int32 i = from; i <= to; i++) {
            if (rows.At(i)->IsSelected())
                part.push_back(i);
        }
        fIndexes.insert(fIndexes.begin() + long(at), part.begin(), part.end());
    }

private:
    // Charges work against a budget of the row count plus 64, renewed whenever the cache is
    // rebuilt or assigned. For 100 rows, the edit that brings the sum to 165 drops the cache.
    // After a false result the vector is empty and the caller must leave at once without using its
    // iterators.
    bool Spend(size_t work, int32 rowCount)
    {
        fWork += work;
        if (fWork <= size_t(rowCount) + 64)
            return true;
        fValid = false;
        fIndexes.clear();
        return false;
    }

    std::vector<int32> fIndexes;
    // An empty list has an empty selection, so the cache starts out valid.
    bool fValid = true;
    size_t fWork = 0;
};

// --- BListView: rows -----------------------------------------------------------------------

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), fListType(type), fRows(std::make_unique<Rows>()),
      fSelection(std::make_unique<Selection>()), fTops(std::make_unique<Tops>())
{
    SetViewColor(ui_color(B_LIST_BACKGROUND_COLOR));
    // Rows that paint with the low colour then match the background the view is filled with.
    SetLowColor(ViewColor());
}

BListView::~BListView()
{
    // The rows outlive the list; they may join another.
    for (int32 i = 0, count = CountItems(); i < count; i++)
        fRows->At(i)->fList = nullptr;
}

bool BListView::AddItem(BListItem* item)
{
    return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 index)
{
    const BListItem* const items[] = {item};
    return InsertRows(items, 1, index);
}

bool BListView::AddList(const std::vector<BListItem*>& items, int32 index)
{
    // The value -1 stands for the end only in this method; AddItem with -1 is refused by the range
    // check in InsertRows.
    if (index == -1)
        index = CountItems();
    return InsertRows(items.data(), int32(items.size()), index);
}

// The common path of the add methods, all or nothing: a bad index, a null row or a row that is
// already in a list leaves the list unchanged. Otherwise the rows are claimed, measured and put
// in, and then the selection, tops, anchor and caret are brought into line before anything is
// redrawn.
bool BListView::InsertRows(const BListItem* const* items, int32 count, int32 index)
{
    if (index < 0 || index > CountItems())
        return false;
    // Marked as they are checked, so that a row given twice is caught too.
    for (int32 i = 0; i < count; i++) {
        BListItem* item = const_cast<BListItem*>(items[i]);
        if (item == nullptr || item->fList != nullptr) {
            // Releases just the rows claimed in this call. For A, B, A the third entry finds A
            // already claimed, so A and B are let go and the list stays as it was. The row that
            // caused the refusal is not touched at its own position, as it may belong to another
            // list.
            for (int32 j = 0; j < i; j++)
                const_cast<BListItem*>(items[j])->fList = nullptr;
            return false;
        }
        item->fList = this;
    }
    if (count == 0)
        return true;

    BFont font;
    GetFont(&font);
    for (int32 i = 0; i < count; i++) {
        BListItem* item = const_cast<BListItem*>(items[i]);
        // A row may come with its selected flag still set; clearing it keeps the flags in step
        // with the cache, which treats new rows as unselected. Update has to run before the height
        // is added, because it sets the height. At that moment the row is not yet in fRows, so
        // IndexOf does not find it.
        item->Deselect();
        item->Update(this, &font);
        fTops->AddHeight(item->Height());
    }
    // The rows go in first, so that CountItems() below already includes them when it serves as the
    // selection's work budget.
    fRows->Insert(index, items, count);
    fSelection->RowsInserted(index, count, CountItems());
    fTops->Cut(index);
    // A row at or behind index has moved down, and the anchor follows it. An unset anchor of -1
    // stays unset, because index is at least 0.
    if (fAnchor >= index)
        fAnchor += count;
    if (fCaret >= index)
        fCaret += count;
    RowsChanged(index);
    return true;
}

BListItem* BListView::RemoveItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    BListItem* item = fRows->At(index);
    const bool wasSelected = item->IsSelected();
    if (wasSelected) {
        // The flag is cleared before the cache is told: if the cache is dropped on the way, the
        // rebuild must not find this row selected. Both come before RowsRemoved, which lowers
        // every remaining index from here on.
        item->Deselect();
        fSelection->Dropped(index, CountItems());
    }
    RowsRemoved(index, 1, wasSelected);
    return item;
}

bool BListView::RemoveItem(BListItem* item)
{
    const int32 index = IndexOf(item);
    return index >= 0 && RemoveItem(index) != nullptr;
}

bool BListView::RemoveItems(int32 index, int32 count)
{
    if (index < 0 || index >= CountItems() || count < 0)
        return false;
    // A count that reaches past the end is cut short: in a list of 10, asking for 5 rows from row
    // 8 removes two.
    count = std::min(count, CountItems() - index);
    bool anySelected = false;
    // Going from the last row up keeps the upkeep small. If every row is selected and all are
    // removed, each one is then the last entry of the cache and costs one step; from the front,
    // each would shift all the entries behind it.
    for (int32 i = index + count - 1; i >= index; i--) {
        BListItem* item = fRows->At(i);
        if (item->IsSelected()) {
            item->Deselect();
            fSelection->Dropped(i, CountItems());
            anySelected = true;
        }
    }
    RowsRemoved(index, count, anySelected);
    return true;
}

// Finishes a removal whose rows have already been deselected and dropped from the selection cache.
// The rows are released, not deleted, and can then join another list.
void BListView::RowsRemoved(int32 index, int32 count, bool selectionChanged)
{
    for (int32 i = 0; i < count; i++) {
        BListItem* item = fRows->At(index + i);
        item->fList = nullptr;
        fTops->AddHeight(-item->Height());
    }
    fRows->Erase(index, count);
    fSelection->RowsRemoved(index, count, CountItems());
    fTops->Cut(index);
    // Clearing sets the running total to exactly zero, without any rounding left over from the
    // additions and subtractions.
    if (CountItems() == 0)
        fTops->Clear();

    // Anchor and caret stay on the row that took the removed rows' place.
    auto follow = [&](int32& row) {
        // Removing rows 3 to 5 of ten takes a caret on 8 to 5 and one on 4 to 3. Removing rows 7
        // to 9 takes a caret on 8 to row 6, the new last row. When the list becomes empty the
        // result is -1, the unset value.
        if (row >= index + count)
            row -= count;
        else if (row >= index)
            row = std::min(index, CountItems() - 1);
    };
    follow(fAnchor);
    follow(fCaret);

    // Listeners hear of the change last, when rows, indexes and tops agree again, since
    // SelectionChanged may well ask the list about them.
    RowsChanged(index);
    if (selectionChanged)
        Notify();
}

// Here to is the row's index after the move: in A B C D E, moving 1 to 3 gives A C D B E. The same
// rows stay selected, so no selection change is announced, although their indexes may differ.
bool BListView::MoveItem(int32 from, int32 to)
{
    const int32 count = CountItems();
    if (from < 0 || from >= count || to < 0 || to >= count)
        return false;
    if (from == to)
        return true;
    BListItem* item = fRows->At(from);
    fRows->Erase(from, 1);
    const BListItem* const items[] = {item};
    fRows->Insert(to, items, 1);
    // RowsChanged is not called here, since the total height and so the scroll bars stay the same;
    // the stamp has to be raised by hand.
    fRowStamp++;

    const int32 low = std::min(from, to);
    const int32 high = std::max(from, to);
    fSelection->Reordered(*fRows, low, high);
    fTops->Cut(low);
    // Moving 1 to 3 takes index 1 to 3, 2 to 1 and 3 to 2; indexes outside the range stay.
    auto follow = [&](int32& row) {
        if (row == from)
            row = to;
        else if (row >= low && row <= high)
            row += from < to ? -1 : 1;
    };
    follow(fAnchor);
    follow(fCaret);
    // The rows below the range keep their places; only the range is drawn again.
    Invalidate(ItemFrame(low) | ItemFrame(high));
    return true;
}

bool BListView::SwapItems(int32 a, int32 b)
{
    const int32 count = CountItems();
    if (a < 0 || a >= count || b < 0 || b >= count)
        return false;
    if (a == b)
        return true;
    BListItem* first = fRows->At(a);
    fRows->Set(a, fRows->At(b));
    fRows->Set(b, first);
    fRowStamp++;
    const int32 low = std::min(a, b);
    const int32 high = std::max(a, b);
    fSelection->Reordered(*fRows, low, high);
    // If the two rows differ in height, the tops of all rows between them shift, so the prefix is
    // cut at the lower one. The sum of heights is unchanged, and rows behind the higher one stay
    // in place.
    fTops->Cut(low);
    auto follow = [&](int32& row) {
        if (row == a)
            row = b;
        else if (row == b)
            row = a;
    };
    follow(fAnchor);
    follow(fCaret);
    Invalidate(ItemFrame(low) | ItemFrame(high));
    return true;
}

void BListView::MakeEmpty()
{
    // Asked before the flags are cleared, because afterwards it could no longer be told whether
    // listeners need a call. The rows are deselected and released but not deleted.
    const bool hadSelection = CurrentSelection(0) >= 0;
    for (int32 i = 0, count = CountItems(); i < count; i++) {
        fRows->At(i)->Deselect();
        fRows->At(i)->fList = nullptr;
    }
    fRows->Clear();
    fSelection->Reset();
    fTops->Clear();
    fAnchor = fCaret = -1;
    RowsChanged(0);
    if (hadSelection)
        Notify();
}

BListItem* BListView::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return fRows->At(index);
}

int32 BListView::CountItems() const
{
    return fRows->Count();
}

int32 BListView::IndexOf(const BListItem* item) const
{
    return item != nullptr ? fRows->Find(item) : -1;
}

// Just the y coordinate counts, so a point beside the rows still finds one. The point is in the
// list's own coordinates, where row 0 starts at 0 however far the view is scrolled.
int32 BListView::IndexOf(BPoint point) const
{
    return fTops->RowAt(*fRows, point.y);
}

BListItem* const* BListView::Items() const
{
    return fRows->Data();
}

BRect BListView::ItemFrame(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return BRect();
    const BRect bounds = Bounds();
    const float top = float(fTops->Top(*fRows, index));
    // Rectangles include their last pixel, hence the -1: a row of height 18 at 36 covers 36 to 53,
    // and the next one starts at 54. For an index outside the list, the empty rectangle returned
    // above fails the IsValid test in ScrollToItem.
    return BRect(bounds.left, top, bounds.right, top + fRows->At(index)->Height() - 1);
}

void BListView::InvalidateItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return;
    fRowStamp++; // its text may have changed
    // The row may have a new height: everything below it may move.
    const double oldBottom = fTops->Top(*fRows, index + 1);
    // The cut keeps this row's top but drops its bottom, so the next query adds up the height the
    // row has now.
    fTops->Cut(index);
    const double newBottom = fTops->Top(*fRows, index + 1);
    if (newBottom != oldBottom) {
        fTops->AddHeight(newBottom - oldBottom);
        RowsChanged(index);
    } else {
        Invalidate(ItemFrame(index));
    }
}

// The common end of changes to the rows or their heights. It expects rows, tops and total height
// to be up to date, as both the redraw and the scroll bars are worked out from them.
void BListView::RowsChanged(int32 from)
{
    fRowStamp++;
    InvalidateFrom(from);
    UpdateScrollBars();
}

void BListView::InvalidateFrom(int32 index)
{
    // Without a window there is nothing to repaint, and the tops need not be measured yet. An
    // index equal to CountItems(), as after removing the last row, repaints from the end of the
    // rows down, where the old row still shows.
    if (Window() == nullptr)
        return;
    BRect rect = Bounds();
    // Rows wholly below the view need not be looked at: nothing of theirs shows.
    const float top = float(fTops->Top(*fRows, std::min(index, CountItems())));
    if (top > rect.bottom)
        return;
    rect.top = std::max(rect.top, top);
    Invalidate(rect);
}

// --- BListView: selection ------------------------------------------------------------------

void BListView::SetListType(list_view_type type)
{
    if (type == fListType)
        return;
    fListType = type;
    // Changing to single selection keeps the topmost selected row: from 2, 5 and 7, row 2 stays.
    // DeselectExcept tells the listeners if rows were dropped.
    const int32 first = CurrentSelection(0);
    if (type == B_SINGLE_SELECTION_LIST && first >= 0)
        DeselectExcept(first, first);
}

void BListView::Select(int32 index, bool extend)
{
    Select(index, index, extend);
}

void BListView::Select(int32 from, int32 to, bool extend)
{
    if (SelectRange(from, to, extend))
        Notify();
}

// Returns whether the selection changed and leaves the call to Notify to its caller. A range that
// is not wholly inside the list is refused before anything is touched. The anchor ends on the
// lower row and the caret on the higher one, so the input methods save and restore their own.
bool BListView::SelectRange(int32 from, int32 to, bool extend)
{
    const int32 count = CountItems();
    if (from > to)
        std::swap(from, to);
    if (from < 0 || to >= count)
        return false;
    // The ends were put in order above, so a single selection list takes the lower row of a range:
    // Select(5, 3) selects row 3.
    if (fListType == B_SINGLE_SELECTION_LIST) {
        to = from;
        extend = false;
    }

    bool changed = false;
    if (!extend) {
        // Through the cache: a cost of the selection's size, not the list's.
        BRect dropped;
        // Deselecting changes the rows' flags but not the cache, so the vector being walked stays
        // intact; Assign replaces it further down.
        for (int32 index : fSelection->Get(*fRows)) {
            if (index < from || index > to) {
                fRows->At(index)->Deselect();
                dropped = dropped | ItemFrame(index);
            }
        }
        if (dropped.IsValid()) {
            Invalidate(dropped);
            changed = true;
        }
    }
    bool added = false;
    for (int32 i = from; i <= to; i++) {
        BListItem* item = fRows->At(i);
        if (!item->IsSelected()) {
            item->Select();
            added = true;
        }
    }
    if (added) {
        Invalidate(ItemFrame(from) | ItemFrame(to));
        changed = true;
    }
    // The flags are set by now. Without extend the range is the whole selection, so the cache is
    // written outright, even if it had been dropped; with extend the range is merged in, and if
    // every row was already selected there is nothing to record.
    if (!extend)
        fSelection->Assign(from, to);
    else if (added)
        fSelection->AddedRange(from, to, count);

    fAnchor = from;
    fCaret = to;
    return changed;
}

// A row that is not selected, or an index outside the list, causes no redraw and no notification.
// Anchor and caret stay where they are.
void BListView::Deselect(int32 index)
{
    BListItem* item = ItemAt(index);
    if (item == nullptr || !item->IsSelected())
        return;
    item->Deselect();
    fSelection->Dropped(index, CountItems());
    Invalidate(ItemFrame(index));
    Notify();
}

void BListView::DeselectAll()
{
    const std::vector<int32>& selected = fSelection->Get(*fRows);
    if (selected.empty())
        return;
    // The indexes are in order, so the first and last give one rectangle over the whole selection.
    // It is worked out before Reset, because selected refers to the cache itself and is empty
    // after that.
    const BRect span = ItemFrame(selected.front()) | ItemFrame(selected.back());
    for (int32 index : selected)
        fRows->At(index)->Deselect();
    fSelection->Reset();
    Invalidate(span);
    Notify();
}

void BListView::DeselectExcept(int32 from, int32 to)
{
    if (from > to)
        std::swap(from, to);
    // Filled in the order of the cache, so it stays sorted, as the binary searches in Selection
    // need.
    std::vector<int32> kept;
    BRect dropped;
    for (int32 index : fSelection->Get(*fRows)) {
        if (index >= from && index <= to) {
            kept.push_back(index);
        } else {
            fRows->At(index)->Deselect();
            dropped = dropped | ItemFrame(index);
        }
    }
    if (!dropped.IsValid())
        return;
    fSelection->Assign(std::move(kept));
    Invalidate(dropped);
    Notify();
}

bool BListView::IsItemSelected(int32 index) const
{
    BListItem* item = ItemAt(index);
    return item != nullptr && item->IsSelected();
}

// Here i counts through the selected rows, not the list: with rows 2 and 5 selected, 0 gives 2, 1
// gives 5 and 2 gives -1, which ends a loop such as the one in Invoke. The first call after the
// cache was dropped scans all the rows.
int32 BListView::CurrentSelection(int32 i) const
{
    const std::vector<int32>& selected = fSelection->Get(*fRows);
    if (i < 0 || size_t(i) >= selected.size())
        return -1;
    return selected[size_t(i)];
}

void BListView::Notify()
{
    // The hook runs before the message is sent. The message goes through the list's Invoke, so it
    // carries the selected indexes as well.
    SelectionChanged();
    if (fSelectionMessage)
        Invoke(fSelectionMessage.get());
}

void BListView::SetSelectionMessage(BMessage* message)
{
    // Setting the same message again must not delete it.
    if (message != fSelectionMessage.get())
        fSelectionMessage.reset(message);
}

uint32 BListView::SelectionCommand() const
{
    return fSelectionMessage ? fSelectionMessage->what : 0;
}

status_t BListView::Invoke(BMessage* message)
{
    // The fallback is made here as well as in BInvoker, because the indexes have to be added to
    // whichever message is sent; the base class then gets a copy that is not null.
    if (message == nullptr)
        message = Message();
    if (message == nullptr)
        return B_BAD_VALUE;
    BMessage copy(*message);
    // One "index" value is added for each selected row, in ascending order, so old values have to
    // go first. With rows 2 and 5 selected the message holds 2 and 5; with nothing selected it has
    // no "index" at all. Working on a copy keeps the stored message free of them.
    copy.RemoveName("index");
    for (int32 i = 0, index; (index = CurrentSelection(i)) >= 0; i++)
        copy.AddInt32("index", index);
    return BInvoker::Invoke(&copy);
}

BMessenger BListView::DefaultTarget() const
{
    return Window() != nullptr ? BMessenger(Window()) : BMessenger();
}

// --- BListView: scrolling ------------------------------------------------------------------

void BListView::ScrollToSelection()
{
    // With nothing selected the index is -1, its frame is not valid, and ScrollToItem does
    // nothing.
    ScrollToItem(CurrentSelection(0));
}

void BListView::ScrollToItem(int32 index)
{
    const BRect frame = ItemFrame(index);
    if (!frame.IsValid())
        return;
    const BRect bounds = Bounds();
    // Scrolls no further than needed: a row above the view goes to its top edge, one below to its
    // bottom edge. In a view showing 0 to 99, a row ending at 161 scrolls to 61 + 1 = 62, so that
    // 62 to 161 show. A row already in full view causes no scrolling.
    if (frame.top < bounds.top)
        ScrollTo(bounds.left, frame.top);
    else if (frame.bottom > bounds.bottom)
        ScrollTo(bounds.left, std::max(0.0f, frame.bottom - bounds.Height()));
}

void BListView::ScrollTo(BPoint where)
{
    // Clamped to the bars' ranges first, so that the bars and the list agree.
    float min = 0;
    float max = 0;
    // A direction that has no bar is not limited here, which is why the wheel code clamps its own
    // position.
    if (BScrollBar* bar = ScrollBarFor(B_VERTICAL)) {
        bar->GetRange(&min, &max);
        where.y = std::clamp(where.y, min, max);
    }
    if (BScrollBar* bar = ScrollBarFor(B_HORIZONTAL)) {
        bar->GetRange(&min, &max);
        where.x = std::clamp(where.x, min, max);
    }
    BView::ScrollTo(where);
    if (BScrollBar* bar = ScrollBarFor(B_VERTICAL))
        bar->SetValue(where.y);
    if (BScrollBar* bar = ScrollBarFor(B_HORIZONTAL))
        bar->SetValue(where.x);
}

float BListView::TotalHeight() const
{
    return float(fTops->Total());
}

BScrollBar* BListView::ScrollBarFor(orientation direction) const
{
    // The list has bars only when its parent is a scroll view that has this list as its target;
    // otherwise callers get null and skip the bar.
    auto* scrollView = dynamic_cast<BScrollView*>(Parent());
    if (scrollView == nullptr || scrollView->Target() != this)
        return nullptr;
    return scrollView->ScrollBar(direction);
}

void BListView::UpdateScrollBars()
{
    const BRect bounds = Bounds();
    if (BScrollBar* bar = ScrollBarFor(B_VERTICAL)) {
        // Height() is the bottom minus the top, so one is added to count pixels. With 20 rows of
        // 18 in a view of 100 pixels, the total is 360, the steps are 18 and 82, the proportion is
        // about 0.28 and the range is 0 to 260.
        const float visible = bounds.Height() + 1;
        const float total = TotalHeight();
        const float step = IsEmpty() ? kDefaultRowHeight : fRows->At(0)->Height();
        bar->SetSteps(step, std::max(step, visible - step));
        bar->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1.0f);
        bar->SetRange(0, std::max(0.0f, total - visible));
    }
    if (BScrollBar* bar = ScrollBarFor(B_HORIZONTAL)) {
        // Rows are as wide as the list: nothing to scroll sideways.
        bar->SetProportion(1.0f);
        bar->SetRange(0, 0);
    }
}

// --- BListView: input ----------------------------------------------------------------------

void BListView::MouseDown(BPoint where)
{
    MakeFocus(true);
    BMessage* message = Window()->CurrentMessage();
    const uint32 modifiers = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : 0;
    // A missing count is treated as a single click. A second click invokes the list only if the
    // row is selected by then; if the first click toggled it off, the second one toggles it on
    // again.
    const int32 clicks = message != nullptr ? message->GetInt32("clicks", 1) : 1;
    const int32 index = IndexOf(where);

    if (index < 0) {
        // A plain click on the empty space clears the selection, but with a modifier held it is
        // kept, so a missed click does not undo a selection being built up.
        if ((modifiers & (B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY)) == 0)
            DeselectAll();
        return;
    }
    if (!fRows->At(index)->IsEnabled())
        return;
    // The second click of a double click lands on the row the first one selected.
    if (clicks >= 2 && IsItemSelected(index)) {
        Invoke();
        return;
    }
    SelectFromInput(index, modifiers);
}

void BListView::SelectFromInput(int32 index, uint32 modifiers)
{
    const bool toggle = (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0;
    const bool range = (modifiers & B_SHIFT_KEY) != 0 && fListType == B_MULTIPLE_SELECTION_LIST;

    if (range && fAnchor >= 0) {
        // SelectRange puts the anchor on the lower end of the range, so the real one is saved and
        // put back. With the anchor on 5, a shift-click on 2 selects 2 to 5, and a later one on 8
        // selects 5 to 8.
        const int32 anchor = fAnchor;
        // Shift-click replaces the selection by the range; with Command as well it adds.
        if (SelectRange(std::min(anchor, index), std::max(anchor, index), toggle))
            Notify();
        fAnchor = anchor;
        fCaret = index;
        return;
    }
    if (toggle) {
        if (IsItemSelected(index)) {
            Deselect(index);
        } else {
            Select(index, fListType == B_MULTIPLE_SELECTION_LIST);
        }
        // Set here for both cases, because Deselect does not move the anchor or the caret. A later
        // shift-click then starts from this row even if it was just toggled off.
        fAnchor = fCaret = index;
        return;
    }
    Select(index);
}

void BListView::KeyDown(const char* bytes, int32 numBytes)
{
    // Sending an empty list's keys to the base class lets the rest of the method, and MoveCaret,
    // count on at least one row.
    if (numBytes != 1 || IsEmpty()) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    BMessage* message = Window()->CurrentMessage();
    const uint32 modifiers = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : 0;
    const bool extend = (modifiers & B_SHIFT_KEY) != 0;
    const int32 last = CountItems() - 1;
    const int32 caret = fCaret;

    switch (bytes[0]) {
    case B_UP_ARROW:
        // Without a caret, either arrow starts at row 0. Going past either end is allowed here,
        // because MoveCaret clamps the index.
        MoveCaret(caret < 0 ? 0 : caret - 1, extend);
        break;
    case B_DOWN_ARROW:
        MoveCaret(caret < 0 ? 0 : caret + 1, extend);
        break;
    case B_HOME:
        MoveCaret(0, extend);
        break;
    case B_END:
        MoveCaret(last, extend);
        break;
    case B_PAGE_UP:
        MoveCaret(std::max(caret, 0) - RowsPerPage(), extend);
        break;
    case B_PAGE_DOWN:
        MoveCaret(std::max(caret, 0) + RowsPerPage(), extend);
        break;
    case B_ENTER:
        if (CurrentSelection(0) >= 0)
            Invoke();
        break;
    case 'a':
    case 'A':
        if ((modifiers & B_COMMAND_KEY) != 0 && fListType == B_MULTIPLE_SELECTION_LIST)
            SelectAllFromInput();
        else
            BView::KeyDown(bytes, numBytes);
        break;
    default:
        BView::KeyDown(bytes, numBytes);
        break;
    }
}

void BListView::SelectAllFromInput()
{
    // The arrow keys go on from where they were; nothing scrolls.
    const int32 anchor = fAnchor;
    const int32 caret = fCaret;
    // On an empty list the range 0 to -1 is swapped to start at -1, which SelectRange refuses, so
    // nothing happens.
    if (SelectRange(0, CountItems() - 1, false))
        Notify();
    fAnchor = anchor;
    fCaret = caret;
}

void BListView::MoveCaret(int32 index, bool extend)
{
    // The list must have a row: with none, the upper limit would be below the lower one, which
    // std::clamp does not allow.
    index = std::clamp(index, int32(0), CountItems() - 1);
    if (extend && fListType == B_MULTIPLE_SELECTION_LIST && fAnchor >= 0) {
        const int32 anchor = fAnchor;
        // The range replaces the selection, so going back shrinks it: with the anchor on 3 and the
        // caret on 5, Shift and the up arrow leave 3 to 4 selected and drop row 5.
        if (SelectRange(std::min(anchor, index), std::max(anchor, index), false))
            Notify();
        fAnchor = anchor;
        fCaret = index;
    } else {
        Select(index);
    }
    ScrollToItem(index);
}

int32 BListView::RowsPerPage() const
{
    // Takes the first row's height for all rows, and at least 1, so that a row of zero height does
    // not cause a division by zero.
    const float row = IsEmpty() ? kDefaultRowHeight : std::max(1.0f, fRows->At(0)->Height());
    // One row less than fits, so a page step keeps a row in common with the last page: 100 pixels
    // with rows of 18 fit 5, giving 4. It is at least 1, so the keys still move in a very low
    // view.
    return std::max(int32(1), int32((Bounds().Height() + 1) / row) - 1);
}

void BListView::MessageReceived(BMessage* message)
{
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        // Stays 0 when the message has no such field, and the list then keeps its place. Otherwise
        // a delta of 1 with rows of 18 moves the view by 54 pixels, limited to the range from the
        // first row to the last full view.
        float delta = 0;
        message->FindFloat("be:wheel_delta_y", &delta);
        const float row = IsEmpty() ? kDefaultRowHeight : fRows->At(0)->Height();
        const BRect bounds = Bounds();
        const float bottom = std::max(0.0f, TotalHeight() - (bounds.Height() + 1));
        const float y = std::clamp(bounds.top + delta * kWheelRows * row, 0.0f, bottom);
        ScrollTo(bounds.left, y);
        return;
    }
    BView::MessageReceived(message);
}

void BListView::MakeFocus(bool focus)
{
    if (focus == IsFocus())
        return;
    BView::MakeFocus(focus);
    auto* scrollView = dynamic_cast<BScrollView*>(Parent());
    if (scrollView != nullptr && scrollView->Target() == this)
        scrollView->SetBorderHighlighted(focus);
}

// --- BListView: the view -------------------------------------------------------------------

void BListView::AttachedToWindow()
{
    // Rows may have been added before the list had a scroll view as its parent, when there were no
    // bars to set.
    UpdateScrollBars();
}

void BListView::FrameResized(float, float)
{
    UpdateScrollBars();
}

void BListView::SetFont(const BFont* font, uint32 mask)
{
    BView::SetFont(font, mask);
    BFont current;
    // The font is read back because the mask may have let through only part of the one given. All
    // rows are then measured again before the tops are rebuilt from their new heights.
    GetFont(&current);
    for (int32 i = 0, count = CountItems(); i < count; i++)
        fRows->At(i)->Update(this, &current);
    fTops->Rebuild(*fRows);
    RowsChanged(0);
}

void BListView::GetPreferredSize(float* width, float* height)
{
    if (width != nullptr) {
        float widest = 0;
        for (int32 i = 0, count = CountItems(); i < count; i++)
            widest = std::max(widest, fRows->At(i)->Width());
        *width = widest > 0 ? widest : Bounds().Width();
    }
    // One less than the total, in line with how rectangles measure height: 20 rows of 18 give 359.
    if (height != nullptr)
        *height = IsEmpty() ? Bounds().Height() : TotalHeight() - 1;
}

void BListView::Draw(BRect updateRect)
{
    const int32 count = CountItems();
    // An update that starts above the list begins with row 0. The result is -1 for an empty list
    // or an update wholly below the last row, and there is then nothing to draw.
    int32 first = fTops->RowAt(*fRows, std::max(0.0f, updateRect.top));
    if (first < 0)
        return;
    // One saved state serves all the rows: what a row does to colours or the font reaches the next
    // row drawn, and the list's own state comes back at the end. A row should therefore set what
    // it needs.
    PushState();
    const BRect bounds = Bounds();
    for (int32 i = first; i < count; i++) {
        const float top = float(fTops->Top(*fRows, i));
        // Rows follow one another downwards, so the first one below the update ends the drawing,
        // and the tops behind it need not be worked out.
        if (top > updateRect.bottom)
            break;
        BListItem* item = fRows->At(i);
        const BRect frame(bounds.left, top, bounds.right, top + item->Height() - 1);
        item->DrawItem(this, frame, false);
    }
    PopState();
}

// --- BListView: accessibility --------------------------------------------------------------

void BListView::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::List;
    node->states |=
        B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_FOCUSABLE | B_ACCESSIBLE_MANAGES_DESCENDANTS;
    if (fListType == B_MULTIPLE_SELECTION_LIST)
        node->states |= B_ACCESSIBLE_MULTISELECTABLE;
    node->rowCount = CountItems();
    node->selectedRows = fSelection->Get(*fRows);
    // The stamp goes up when rows are added, removed, moved or invalidated, but not when just the
    // selection changes.
    node->rowStamp = fRowStamp;
}

bool BListView::GetAccessibleRow(int32 row, AccessibleNode* node) const
{
    const BListItem* item = ItemAt(row);
    if (item == nullptr)
        return false;
    // A row is not a view of its own: the list's token and the row's index together name it, so
    // the same part may mean another row after an edit.
    node->view = Token();
    node->part = row;
    node->role = AccessibleRole::ListItem;
    node->name = item->AccessibleText();
    node->states |= B_ACCESSIBLE_VISIBLE | B_ACCESSIBLE_FOCUSABLE;
    if (item->IsEnabled())
        node->states |= B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_SELECTABLE;
    if (item->IsSelected())
        node->states |= B_ACCESSIBLE_SELECTED;
    // At most one row gets this state, the one with the caret, and only while the list itself has
    // the focus.
    if (row == fCaret && IsFocus())
        node->states |= B_ACCESSIBLE_FOCUSED;
    const BRect frame = ItemFrame(row);
    if (frame.Intersects(Bounds()))
        node->states |= B_ACCESSIBLE_SHOWING; // not scrolled out of sight
    node->frame = {frame.left, frame.top, frame.right, frame.bottom};
    node->actions = {"activate"};
    return true;
}

// A part of -1 addresses the list and any other value a row. The result says whether the request
// was accepted; an index outside the list is refused because ItemAt gives null for it.
bool BListView::HandleAccessibleRequest(const AccessibleRequest& request)
{
    using Kind = AccessibleRequest::Kind;
    if (request.part != -1) {
        // A row's one action, a double click: the row alone selected, then invoked.
        const BListItem* item = ItemAt(request.part);
        if (request.kind != Kind::Action || request.index != 0 || item == nullptr ||
            !item->IsEnabled())
            return false;
        // This replaces the selection, so the message sent by Invoke carries just this row's
        // index.
        Select(request.part);
        Invoke();
        return true;
    }
    switch (request.kind) {
    case Kind::Focus:
        MakeFocus(true);
        // Reports whether the list really has the focus afterwards, not merely that it was asked
        // for.
        return IsFocus();
    case Kind::Select: {
        const BListItem* item = ItemAt(request.index);
        if (item == nullptr || !item->IsEnabled())
            return false;
        // Adds to the selection where the list allows several rows, and replaces it otherwise.
        Select(request.index, fListType == B_MULTIPLE_SELECTION_LIST);
        ScrollToItem(request.index);
        return true;
    }
    case Kind::Deselect:
        // Disabled rows are accepted here, unlike for Select, and so is a row that is not
        // selected, for which Deselect does nothing.
        if (ItemAt(request.index) == nullptr)
            return false;
        Deselect(request.index);
        return true;
    case Kind::SelectAll:
        if (fListType != B_MULTIPLE_SELECTION_LIST)
            return false;
        SelectAllFromInput();
        return true;
    case Kind::ClearSelection:
        DeselectAll();
        return true;
    default:
        return false;
    }
}
