// A column of rows (BListItem) that the user selects with the mouse and the keyboard.
//
// Rows: the list holds pointers and frees none of them; a row removed from the list, by
// RemoveItem, RemoveItems or MakeEmpty, belongs to the caller again, and so do the rows
// still in the list when it is deleted. Indexes count from 0.
//
// Selection: SelectionChanged() is called after every change of the selection, whether
// the user made it or a call did (Select, Deselect, removing a selected row, MakeEmpty
// of a list with a selection, ...), once per call; calls that change nothing do not call
// it. A selection message, when set, is sent at the same moments.
//
// Input: a click selects the row under the pointer alone; Shift-click selects the rows
// from the anchor (the row last clicked alone or toggled) to the one clicked; a click
// with Command or Control held toggles one row; a double click invokes the invocation
// message. Up and down arrows, Home, End, Page up and Page down move the selection
// (Shift extends it from the anchor) and scroll it into view; Enter invokes; Command-A
// selects every row of a multiple-selection list. A single-selection list ignores Shift
// and turns Command-click into select-or-deselect.
//
// Scrolling: a list that is the target of a BScrollView keeps the scroll bars' ranges
// in step with its rows, and the bar's value with its own scrolling; the mouse wheel
// over the list scrolls it. Only the rows that meet the part to draw are drawn.
//
// Cost with many rows: ItemAt, CountItems, IsItemSelected and CurrentSelection(i) take
// constant time (the sorted selection is cached); a run of edits near one another (such
// as removing rows from the last one down) costs about one pass over the rows in all,
// not one per edit; finding the row at a point is a binary search over the row tops.
//
// Screen readers: the list says how many rows it has, which are selected, and a stamp
// that changes whenever rows are added, removed, moved or redrawn by InvalidateItem; a
// row is described only when asked (GetAccessibleRow), named by its AccessibleText.
// Their requests select as clicks do (Select adds to the selection of a multiple-selection
// list), and a row's "activate" is a double click on it; each change of the selection
// is followed by SelectionChanged and the selection message, as for the user's.
#pragma once

#include <memory>
#include <vector>

#include "kits/interface/Invoker.h"
#include "kits/interface/View.h"

class BListItem;
class BScrollBar;

enum list_view_type : uint32 {
    B_SINGLE_SELECTION_LIST = 0,
    B_MULTIPLE_SELECTION_LIST = 1,
};

class BListView : public BView, public BInvoker
{
public:
    BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    // Frees no rows.
    ~BListView() override;

    // --- Rows ---------------------------------------------------------------------------
    // Appends, or inserts before index (0..CountItems()). False for a null row, a row
    // already in a list or an index out of range. A new row starts deselected.
    virtual bool AddItem(BListItem* item);
    virtual bool AddItem(BListItem* item, int32 index);
    // Inserts the rows in order before index (at the end when index is -1); all or none.
    virtual bool AddList(const std::vector<BListItem*>& items, int32 index = -1);
    // Takes the row out and returns it (null for a bad index); the caller frees it.
    virtual BListItem* RemoveItem(int32 index);
    virtual bool RemoveItem(BListItem* item);
    // Removes count rows from index on (as many as there are); false for a bad index.
    virtual bool RemoveItems(int32 index, int32 count);
    // The row at from ends at index to, keeping its selection; the rows between shift
    // by one. False for a bad index.
    virtual bool MoveItem(int32 from, int32 to);
    virtual bool SwapItems(int32 a, int32 b);
    // Takes every row out, freeing none.
    virtual void MakeEmpty();

    BListItem* ItemAt(int32 index) const; // null out of range
    BListItem* FirstItem() const { return ItemAt(0); }
    BListItem* LastItem() const { return ItemAt(CountItems() - 1); }
    int32 CountItems() const;
    bool IsEmpty() const { return CountItems() == 0; }
    bool HasItem(const BListItem* item) const { return IndexOf(item) >= 0; }
    // -1 when the row is not in the list (a linear search).
    int32 IndexOf(const BListItem* item) const;
    // The row under a point of the view, -1 when none.
    int32 IndexOf(BPoint point) const;
    // The rows in order, CountItems() of them; valid until the next change.
    BListItem* const* Items() const;

    // The row's rectangle in the view (the view's width, the row's height); invalid for
    // a bad index.
    BRect ItemFrame(int32 index) const;
    // Redraws one row; call it after changing a row's content or height.
    void InvalidateItem(int32 index);

    // --- Selection ----------------------------------------------------------------------
    list_view_type ListType() const { return fListType; }
    // Going to single selection keeps only the first selected row.
    void SetListType(list_view_type type);

    // Selects index; without extend (and always in a single-selection list) every other
    // row is deselected. Bad indexes are ignored.
    void Select(int32 index, bool extend = false);
    // Selects from..to (a single-selection list selects from alone).
    void Select(int32 from, int32 to, bool extend = false);
    void Deselect(int32 index);
    void DeselectAll();
    // Deselects every row outside from..to.
    void DeselectExcept(int32 from, int32 to);
    bool IsItemSelected(int32 index) const;
    // The index of the i-th selected row in index order, -1 when there are not that many.
    int32 CurrentSelection(int32 i = 0) const;

    virtual void SelectionChanged() {}

    // Scrolls so that the first selected row is in view.
    void ScrollToSelection();
    // Scrolls as little as needed for the row to be in view.
    void ScrollToItem(int32 index);

    // The selection message is sent when the selection changes; the invocation message
    // (BInvoker's) on a double click and on Enter. Both go to the target, by default the
    // window, with "index" (int32) for every selected row.
    void SetSelectionMessage(BMessage* message);
    BMessage* SelectionMessage() const { return fSelectionMessage.get(); }
    uint32 SelectionCommand() const;
    void SetInvocationMessage(BMessage* message) { SetMessage(message); }
    BMessage* InvocationMessage() const { return Message(); }
    uint32 InvocationCommand() const { return Command(); }
    status_t Invoke(BMessage* message = nullptr) override;

    // --- BView --------------------------------------------------------------------------
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    // Handles the mouse wheel; a subclass overrides it for drops (B_SIMPLE_DATA) and
    // passes what it does not handle here.
    void MessageReceived(BMessage* message) override;
    void AttachedToWindow() override;
    void FrameResized(float newWidth, float newHeight) override;
    void ScrollTo(BPoint where) override;
    using BView::ScrollTo;
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
    void MakeFocus(bool focus = true) override;
    // The widest row and the height of all rows.
    void GetPreferredSize(float* width, float* height) override;
    void GetAccessibleNode(AccessibleNode* node) const override;
    bool GetAccessibleRow(int32 row, AccessibleNode* node) const override;
    bool HandleAccessibleRequest(const AccessibleRequest& request) override;

protected:
    BMessenger DefaultTarget() const override;
    const void* InvokeSource() const override { return static_cast<const BView*>(this); }

private:
    class Rows;
    class Selection;
    class Tops;

    bool InsertRows(const BListItem* const* items, int32 count, int32 index);
    void RowsRemoved(int32 index, int32 count, bool selectionChanged);
    void RowsChanged(int32 from);
    void Notify();
    bool SelectRange(int32 from, int32 to, bool extend);
    void SelectFromInput(int32 index, uint32 modifiers);
    void SelectAllFromInput();
    void MoveCaret(int32 index, bool extend);
    int32 RowsPerPage() const;
    void InvalidateFrom(int32 index);
    float TotalHeight() const;
    void UpdateScrollBars();
    BScrollBar* ScrollBarFor(orientation direction) const;

    list_view_type fListType;
    std::unique_ptr<Rows> fRows;
    std::unique_ptr<Selection> fSelection;
    std::unique_ptr<Tops> fTops;
    std::unique_ptr<BMessage> fSelectionMessage;
    int32 fAnchor = -1;   // where Shift-click and Shift-arrow ranges start
    int32 fCaret = -1;    // the row the arrow keys move from
    uint32 fRowStamp = 0; // moves on with every change of the rows a screen reader may know
};
