/*
 * Lays out and draws a list of menu rows and turns pointer, key and accessibility events into one
 * answer for the owner. Open() measures the rows, sizes the window and hands the rows to the
 * content view, which keeps their tops and the highlight. Events there end in Done(), which hides
 * the window and sends the answer; fDone lets one opening answer at most once, whichever of a
 * click, a key or a dismissal comes first. FrameFor() and SetRows() both add up RowHeight(), so
 * the window's height and the row positions agree.
 */
#include "kits/interface/MenuWindow.h"

#include <algorithm>
#include <cmath>

#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/Font.h"
#include "kits/interface/View.h"
#include "kits/server/ServerProtocol.h"

namespace
{

constexpr float kInset = 2; // the frame line and the bevel inside it
constexpr float kRowPadding = 2;
constexpr float kMarkArea = 20;
constexpr float kRightPadding = 14;
constexpr float kArrowArea = 12;
constexpr float kShortcutGap = 20; // between the widest label and the widest shortcut
constexpr float kSeparatorHeight = 8;

font_height PlainHeight()
{
    // Measuring uses be_plain_font because FrameFor() is static and has no view to ask. DrawRow()
    // uses the view's own font, so a different font there has to be matched here or the text no
    // longer fits its row.
    font_height height;
    be_plain_font->GetHeight(&height);
    return height;
}

float RowHeight(const MenuRow& row)
{
    if (row.separator)
        return kSeparatorHeight;
    // Rounding up keeps the row tops on whole pixels: an ascent of 9.5 and a descent of 2.8 make
    // 13, and with the padding a row of 17.
    font_height height = PlainHeight();
    return std::ceil(height.ascent + height.descent) + 2 * kRowPadding;
}

} // namespace

// --- The content view -------------------------------------------------------------------

class MenuWindow::Content : public BView
{
public:
    Content(BRect frame, MenuWindow* window)
        : BView(frame, "MenuContent", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fMenuWindow(window)
    {
        SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
    }

    void SetRows(std::vector<MenuRow> rows, int32 highlight)
    {
        // The tops are running sums from the inset: a 17-pixel row, a separator and another row
        // start at 2, 19 and 27. fRows and fTops must stay the same length, as RowFrame() uses one
        // index for both.
        fRows = std::move(rows);
        fTops.clear();
        float top = kInset;
        for (const MenuRow& row : fRows) {
            fTops.push_back(top);
            top += RowHeight(row);
        }
        fArrows =
            std::any_of(fRows.begin(), fRows.end(), [](const MenuRow& row) { return row.submenu; });
        fHighlight = -1;
        // A start row that is out of range or cannot be chosen becomes -1. fHighlight is thus
        // either -1 or a row that can be chosen, and KeyDown() relies on that when it passes it to
        // Done() unchecked.
        if (highlight >= 0 && highlight < int32(fRows.size()) &&
            fRows[size_t(highlight)].CanBeChosen())
            fHighlight = highlight;
        Invalidate();
    }

    BRect RowFrame(int32 index) const
    {
        if (index < 0 || index >= int32(fRows.size()))
            return BRect();
        const MenuRow& row = fRows[size_t(index)];
        float top = fTops[size_t(index)];
        // BRect edges are inclusive, hence the -1: a 17-pixel row at 2 ends at 18 and the next
        // begins at 19.
        return BRect(kInset, top, Bounds().right - kInset, top + RowHeight(row) - 1);
    }
    int32 Highlight() const { return fHighlight; }

    void Draw(BRect) override;
    void MouseMoved(BPoint where, uint32, const BMessage*) override { Hover(where); }
    void MouseUp(BPoint where) override { Release(where); }
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MessageReceived(BMessage* message) override;
    void GetAccessibleNode(AccessibleNode* node) const override;
    bool HandleAccessibleRequest(const AccessibleRequest& request) override;

private:
    int32 ChoosableRowAt(BPoint where) const
    {
        for (int32 i = 0; i < int32(fRows.size()); i++) {
            if (RowFrame(i).Contains(where))
                return fRows[size_t(i)].CanBeChosen() ? i : -1;
        }
        return -1;
    }
    void Hover(BPoint where) { SetHighlight(ChoosableRowAt(where)); }
    void Release(BPoint where);
    void SetHighlight(int32 index);
    void Step(int32 direction);
    void DrawRow(int32 index);

    MenuWindow* fMenuWindow;
    std::vector<MenuRow> fRows;
    std::vector<float> fTops;
    bool fArrows = false; // some row has a submenu's arrow
    int32 fHighlight = -1;
};

// The open menu's rows, the highlighted one focused: a screen reader follows the
// highlight as the arrows move it.
void MenuWindow::Content::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::Panel;
    for (int32 i = 0; i < int32(fRows.size()); i++) {
        const MenuRow& row = fRows[size_t(i)];
        AccessibleNode item;
        // The part is the row's index, which HandleAccessibleRequest() reads back. Separators are
        // listed too, so that the numbers stay in step with fRows.
        item.part = i;
        item.role = row.separator
                        ? AccessibleRole::Separator
                        : (row.marked ? AccessibleRole::CheckMenuItem : AccessibleRole::MenuItem);
        item.name = row.label;
        item.description = row.shortcut;
        const BRect frame = RowFrame(i);
        item.frame = {frame.left, frame.top, frame.right, frame.bottom};
        if (row.marked)
            item.states |= B_ACCESSIBLE_CHECKABLE | B_ACCESSIBLE_CHECKED;
        if (row.CanBeChosen()) {
            item.states |= B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_SELECTABLE | B_ACCESSIBLE_FOCUSABLE;
            item.actions = {"click"};
        }
        if (i == fHighlight)
            item.states |= B_ACCESSIBLE_SELECTED | B_ACCESSIBLE_FOCUSED;
        node->children.push_back(std::move(item));
    }
}

bool MenuWindow::Content::HandleAccessibleRequest(const AccessibleRequest& request)
{
    // Action 0 is "click", the one action a row offers. The range tests must stand before the row
    // lookup.
    if (request.kind != AccessibleRequest::Kind::Action || request.index != 0 || request.part < 0 ||
        request.part >= int32(fRows.size()) || !fRows[size_t(request.part)].CanBeChosen())
        return false;
    fMenuWindow->Done(request.part);
    return true;
}

void MenuWindow::Content::Draw(BRect)
{
    const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    const BRect bounds = Bounds();
    SetHighColor(tint_color(background, B_DARKEN_4_TINT));
    StrokeRect(bounds);
    const BRect inner = bounds.InsetByCopy(1, 1);
    BeginLineArray(4);
    const rgb_color light = tint_color(background, B_LIGHTEN_MAX_TINT);
    const rgb_color shadow = tint_color(background, B_DARKEN_1_TINT);
    AddLine(inner.LeftBottom(), inner.LeftTop(), light);
    AddLine(inner.LeftTop(), inner.RightTop(), light);
    AddLine(inner.RightTop(), inner.RightBottom(), shadow);
    AddLine(inner.RightBottom(), inner.LeftBottom(), shadow);
    EndLineArray();
    for (int32 i = 0; i < int32(fRows.size()); i++)
        DrawRow(i);
}

void MenuWindow::Content::DrawRow(int32 index)
{
    const MenuRow& row = fRows[size_t(index)];
    const BRect frame = RowFrame(index);
    const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    if (row.separator) {
        // Height() is one less than the pixel count. A separator from 19 to 26 gets its dark line
        // at 22 and its light one at 23, with three pixels free on either side.
        const float y = std::floor(frame.top + frame.Height() / 2);
        SetHighColor(tint_color(background, B_DARKEN_2_TINT));
        StrokeLine(BPoint(frame.left + 2, y), BPoint(frame.right - 2, y));
        SetHighColor(tint_color(background, B_LIGHTEN_MAX_TINT));
        StrokeLine(BPoint(frame.left + 2, y + 1), BPoint(frame.right - 2, y + 1));
        return;
    }
    const bool highlighted = index == fHighlight;
    const rgb_color fill = highlighted ? ui_color(B_MENU_SELECTION_BACKGROUND_COLOR) : background;
    SetHighColor(fill);
    FillRect(frame);
    rgb_color text =
        ui_color(highlighted ? B_MENU_SELECTED_ITEM_TEXT_COLOR : B_MENU_ITEM_TEXT_COLOR);
    if (!row.enabled)
        text = tint_color(background, B_DISABLED_LABEL_TINT);
    SetHighColor(text);
    SetLowColor(fill);

    const float middle = std::floor(frame.top + frame.Height() / 2);
    if (row.marked) {
        const float x = frame.left + 5;
        SetPenSize(2);
        StrokeLine(BPoint(x, middle), BPoint(x + 3, middle + 3));
        StrokeLine(BPoint(x + 3, middle + 3), BPoint(x + 9, middle - 4));
        // Back to a one-pixel pen, or the separators drawn after this row and the frame of the
        // next Draw() would come out thick.
        SetPenSize(1);
    }
    if (row.submenu) {
        const float x = frame.right - kArrowArea + 2;
        FillTriangle(BPoint(x, middle - 4), BPoint(x, middle + 4), BPoint(x + 4, middle));
    }
    font_height height;
    GetFontHeight(&height);
    // Centres ascent plus descent in the row. For a 17-pixel row at 2 with ascent 9.5 and descent
    // 2.8, 2 + 2.35 + 9.5 is 13.85, and the baseline is 13.
    const float baseline = std::floor(
        frame.top + (frame.Height() + 1 - height.ascent - height.descent) / 2 + height.ascent);
    DrawString(row.label.c_str(), BPoint(frame.left + kMarkArea, baseline));
    if (!row.shortcut.empty()) {
        // One row with an arrow moves the shortcuts of all rows left, so that they still end in
        // one column. FrameFor() reserves the same room.
        const float right = frame.right + 1 - kRightPadding - (fArrows ? kArrowArea : 0);
        const float width = std::ceil(StringWidth(row.shortcut.c_str()));
        DrawString(row.shortcut.c_str(), BPoint(right - width, baseline));
    }
}

void MenuWindow::Content::Release(BPoint where)
{
    // A release over a separator, a disabled row or the frame does nothing and the menu stays
    // open; one outside the view closes it without a choice.
    int32 index = ChoosableRowAt(where);
    if (index >= 0)
        fMenuWindow->Done(index);
    else if (!Bounds().Contains(where))
        fMenuWindow->Done(-1);
}

void MenuWindow::Content::SetHighlight(int32 index)
{
    if (index == fHighlight)
        return;
    if (fHighlight >= 0)
        Invalidate(RowFrame(fHighlight));
    fHighlight = index;
    if (fHighlight >= 0)
        Invalidate(RowFrame(fHighlight));
}

void MenuWindow::Content::Step(int32 direction)
{
    const int32 count = int32(fRows.size());
    if (count == 0)
        return;
    int32 index = fHighlight;
    // With no highlight the walk starts just outside the list, so that down reaches row 0 first
    // and up the last row.
    if (index < 0)
        index = direction > 0 ? -1 : count;
    for (int32 tries = 0; tries < count; tries++) {
        // The second + count is needed because % keeps the sign: going up from row 0 of 5 gives
        // -1, then 4. At most count tries are made, so a menu with nothing to choose ends the loop
        // with its highlight unchanged.
        index = ((index + direction) % count + count) % count;
        if (fRows[size_t(index)].CanBeChosen()) {
            SetHighlight(index);
            return;
        }
    }
}

void MenuWindow::Content::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes < 1)
        return;
    switch (bytes[0]) {
    case B_UP_ARROW:
        Step(-1);
        break;
    case B_DOWN_ARROW:
        Step(1);
        break;
    case B_LEFT_ARROW:
        fMenuWindow->MoveAcross(-1);
        break;
    case B_RIGHT_ARROW:
        fMenuWindow->MoveAcross(1);
        break;
    case B_ENTER:
    case B_SPACE:
        if (fHighlight >= 0)
            fMenuWindow->Done(fHighlight);
        break;
    case B_ESCAPE:
        fMenuWindow->Done(-1);
        break;
    default:
        break;
    }
}

void MenuWindow::Content::MessageReceived(BMessage* message)
{
    if (message->what != kMenuTrackMouse) {
        BView::MessageReceived(message);
        return;
    }
    BPoint screen;
    if (message->FindPoint("screen_where", &screen) != B_OK)
        return;
    // The sender's view coordinates mean nothing in this window, so the point travels in screen
    // coordinates and is converted here.
    BPoint where = ConvertFromScreen(screen);
    if (message->GetBool("released", false))
        Release(where);
    else
        Hover(where);
}

// --- The window -------------------------------------------------------------------------

MenuWindow::MenuWindow(const char* title, BMessenger owner)
    : BWindow(BRect(0, 0, 9, 9), title, B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
                  B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK | B_AVOID_FOCUS),
      fOwner(owner)
{
    fContent = new Content(Bounds(), this);
    AddChild(fContent);
    // Keys sent to the window go to its focus view, so without this the content's KeyDown() would
    // not be called.
    fContent->MakeFocus(true);
}

MenuWindow::~MenuWindow() = default;

void MenuWindow::Open(BPoint where, std::vector<MenuRow> rows, float minWidth, int32 serial,
                      int32 highlight)
{
    // Measure before the rows are moved into the content below; afterwards the vector can no
    // longer be relied on. Size, place and rows are set before Show(), so the window does not
    // appear with an earlier menu in it.
    const BRect frame = FrameFor(rows, minWidth);
    fSerial = serial;
    fDone = false;
    ResizeTo(frame.Width(), frame.Height());
    MoveTo(where);
    fContent->SetRows(std::move(rows), highlight);
    if (IsHidden())
        Show();
}

void MenuWindow::Close()
{
    // Marks the opening as answered, so that a dismissal still waiting in the queue is not
    // reported after the owner has closed the menu.
    fDone = true;
    if (!IsHidden())
        Hide();
}

BMessenger MenuWindow::ContentMessenger() const
{
    return BMessenger(fContent);
}

BRect MenuWindow::RowFrame(int32 index) const
{
    return fContent->RowFrame(index);
}

int32 MenuWindow::Highlight() const
{
    return fContent->Highlight();
}

BRect MenuWindow::FrameFor(const std::vector<MenuRow>& rows, float minWidth)
{
    float labels = 0;
    float shortcuts = 0;
    float height = 2 * kInset;
    bool submenus = false;
    for (const MenuRow& row : rows) {
        labels = std::max(labels, be_plain_font->StringWidth(row.label.c_str()));
        if (!row.shortcut.empty())
            shortcuts =
                std::max(shortcuts, std::ceil(be_plain_font->StringWidth(row.shortcut.c_str())));
        height += RowHeight(row);
        submenus = submenus || row.submenu;
    }
    // The terms follow DrawRow() from left to right. A widest label of 60.4 and a shortcut of 40
    // without arrows give 4 + 20 + 61 + 14 + 20 + 40 = 159, so the frame's right is 158.
    float width = 2 * kInset + kMarkArea + std::ceil(labels) + kRightPadding +
                  (submenus ? kArrowArea : 0) + (shortcuts > 0 ? kShortcutGap + shortcuts : 0);
    width = std::max(width, std::ceil(minWidth));
    return BRect(0, 0, width - 1, height - 1);
}

void MenuWindow::MessageReceived(BMessage* message)
{
    if (message->what == _POPUP_DISMISSED_) {
        Done(-1);
        return;
    }
    BWindow::MessageReceived(message);
}

void MenuWindow::Done(int32 index)
{
    if (fDone)
        return;
    // Close() sets fDone and hides the window before the message goes out, so the owner hears of
    // the choice when the menu is already closed.
    Close();
    BMessage message(kMenuDone);
    message.AddInt32("serial", fSerial);
    message.AddInt32("index", index);
    fOwner.SendMessage(&message);
}

void MenuWindow::MoveAcross(int32 direction)
{
    // The menu stays open here; closing it or opening a neighbour is left to the owner.
    BMessage message(kMenuMoveAcross);
    message.AddInt32("serial", fSerial);
    message.AddInt32("direction", direction);
    fOwner.SendMessage(&message);
}

void MenuWindow::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::Menu;
    node->name = Title();
}
