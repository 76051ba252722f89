// Sections: layout; drawing; opening and closing; input; accessibility.
#include "kits/interface/MenuBar.h"

#include <algorithm>
#include <cmath>

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/MenuWindow.h"
#include "kits/interface/SeparatorItem.h"
#include "kits/interface/Window.h"

namespace
{

// Padding is added on both sides of a label, so a label 40 wide makes a title 56 wide; as the
// first title it covers x 2 to 57.
constexpr float kTitlePadding = 8;
constexpr float kFirstTitle = 2;
constexpr float kVerticalPadding = 2;

// The resizing mode holds one edge in each group of four bits. Bits 8 to 11 say what the left edge
// follows and bits 0 to 3 what the right edge follows; both must follow their own side of the
// parent for the bar to stretch.
bool FollowsLeftAndRight(uint32 mode)
{
    return ((mode >> 8) & 0xf) == _VIEW_LEFT_ && (mode & 0xf) == _VIEW_RIGHT_;
}

} // namespace

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout),
      fResizeToFit(resizeToFit)
{
}

BMenuBar::~BMenuBar()
{
    // After a normal detach the list is already empty and this does nothing; it matters for a bar
    // destroyed while it still has menu windows.
    QuitMenuWindows(false);
}

// --- Layout -----------------------------------------------------------------------------

void BMenuBar::GetPreferredSize(float* width, float* height)
{
    if (width != nullptr) {
        float right = kFirstTitle - 1;
        // An empty bar keeps right at 1 and gets width 3. With one title ending at x 57 the width
        // is 59, which leaves two pixels free after it.
        if (CountItems() > 0)
            right = ItemFrame(CountItems() - 1).right;
        *width = right + kFirstTitle;
    }
    if (height != nullptr) {
        font_height metrics;
        GetFontHeight(&metrics);
        // Height() semantics: one less than the pixel count.
        *height = std::ceil(metrics.ascent + metrics.descent) + 2 * kVerticalPadding + 1;
    }
}

BRect BMenuBar::ItemFrame(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return BRect();
    // Positions are not stored: each call adds up the label widths of the titles before this one,
    // so a changed label moves all later titles at once. An index out of range gives an invalid
    // rectangle.
    float left = kFirstTitle;
    for (int32 i = 0; i < index; i++)
        left += std::ceil(StringWidth(ItemAt(i)->Label())) + 2 * kTitlePadding;
    const float width = std::ceil(StringWidth(ItemAt(index)->Label())) + 2 * kTitlePadding;
    const BRect bounds = Bounds();
    // Edges are inclusive, hence the minus one: the next title starts on the very next pixel. One
    // pixel at top and bottom is left for the bevel lines that Draw puts there.
    return BRect(left, bounds.top + 1, left + width - 1, bounds.bottom - 1);
}

float BMenuBar::MenuMinWidth(int32) const
{
    return 0;
}

int32 BMenuBar::TitleAt(BPoint where) const
{
    if (!Bounds().Contains(where))
        return -1;
    // Past the bounds check x alone decides, so a press on the bevel line just above or below a
    // title still hits that title.
    for (int32 i = 0; i < CountItems(); i++) {
        BRect frame = ItemFrame(i);
        if (where.x >= frame.left && where.x <= frame.right)
            return i;
    }
    return -1;
}

void BMenuBar::Fit()
{
    if (!fResizeToFit || Window() == nullptr)
        return;
    float width = Frame().Width();
    float height = Frame().Height();
    GetPreferredSize(&width, &height);
    // A stretched bar ignores its titles' width. Frame and the parent's bounds share one
    // coordinate system, so a parent whose right edge is 299 and a bar at left 0 give width 299,
    // which is 300 pixels.
    if (FollowsLeftAndRight(ResizingMode())) {
        BRect parent = Parent() != nullptr ? Parent()->Bounds() : Window()->Bounds();
        width = parent.right - Frame().left;
    }
    ResizeTo(width, height);
}

void BMenuBar::ItemsChanged()
{
    // Adding a title before the open one shifts it: with title 1 open and a new title at 0, the
    // search below finds the same menu at 2. If its title was removed the index becomes -1, and
    // CloseMenu still works because it tests fOpenMenu.
    if (fOpenIndex >= 0 && SubmenuAt(fOpenIndex) != fOpenMenu) {
        // Titles moved while a menu was open.
        fOpenIndex = IndexOf(fOpenMenu);
        if (fOpenIndex < 0)
            CloseMenu();
    }
    // Runs after the close above, so a menu that lost its title is closed through its window
    // before that window quits.
    QuitMenuWindows(true);
    Fit();
    Invalidate();
}

void BMenuBar::AttachedToWindow()
{
    BMenu::AttachedToWindow();
    Fit();
}

void BMenuBar::DetachedFromWindow()
{
    // The open menu has to be closed first, while its window can still be found in the list that
    // the next call empties.
    CloseMenu();
    QuitMenuWindows(false);
    BMenu::DetachedFromWindow();
}

// --- Drawing ----------------------------------------------------------------------------

void BMenuBar::Draw(BRect)
{
    const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    const rgb_color light = tint_color(background, B_LIGHTEN_MAX_TINT);
    const rgb_color shadow = tint_color(background, B_DARKEN_2_TINT);
    const BRect bounds = Bounds();
    BeginLineArray(4);
    AddLine(bounds.LeftBottom(), bounds.LeftTop(), light);
    AddLine(bounds.LeftTop(), bounds.RightTop(), light);
    AddLine(bounds.RightTop(), bounds.RightBottom(), shadow);
    AddLine(bounds.RightBottom(), bounds.LeftBottom(), shadow);
    EndLineArray();
    for (int32 i = 0; i < CountItems(); i++)
        DrawTitle(i, ItemFrame(i), i == fOpenIndex);
}

void BMenuBar::DrawTitle(int32 index, BRect frame, bool open)
{
    BMenuItem* item = ItemAt(index);
    const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    const rgb_color fill = open ? ui_color(B_MENU_SELECTION_BACKGROUND_COLOR) : background;
    SetHighColor(fill);
    FillRect(frame);
    rgb_color text = ui_color(open ? B_MENU_SELECTED_ITEM_TEXT_COLOR : B_MENU_ITEM_TEXT_COLOR);
    // The disabled colour replaces the text colour picked above.
    if (!item->IsEnabled())
        text = tint_color(background, B_DISABLED_LABEL_TINT);
    SetHighColor(text);
    SetLowColor(fill);
    font_height metrics;
    GetFontHeight(&metrics);
    // Centres the text by its ascent and descent. With Height() 17 (18 pixels), ascent 11 and
    // descent 3, the baseline lies 2 + 11 = 13 below the top.
    const float baseline = std::floor(
        frame.top + (frame.Height() + 1 - metrics.ascent - metrics.descent) / 2 + metrics.ascent);
    DrawString(item->Label(), BPoint(frame.left + kTitlePadding, baseline));
}

// --- Opening and closing ----------------------------------------------------------------

std::vector<MenuRow> BMenuBar::RowsFor(const BMenu* menu)
{
    // Separators and disabled items get rows too, so row i stands for item i and an index sent
    // back by the menu window fits fOpenItems directly.
    std::vector<MenuRow> rows;
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BMenuItem* item = menu->ItemAt(i);
        MenuRow row;
        row.label = item->Label();
        row.shortcut = item->ShortcutLabel();
        row.enabled = item->IsEnabled();
        row.marked = item->IsMarked();
        row.separator = dynamic_cast<BSeparatorItem*>(item) != nullptr;
        row.submenu = item->Submenu() != nullptr;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Finds the window kept for a menu, or makes one when create is true. A window is returned locked
// and the caller must unlock it. Null means none exists and none was asked for, or that the bar is
// in no window.
MenuWindow* BMenuBar::LockMenuWindow(const BMenu* menu, bool create)
{
    auto it = std::find_if(fMenuWindows.begin(), fMenuWindows.end(),
                           [menu](const MenuWindowEntry& entry) { return entry.menu == menu; });
    if (it != fMenuWindows.end()) {
        // The list keeps a token instead of a window pointer, because the window may have gone in
        // the meantime; a failed lock tells that without touching it.
        if (BLooper* looper = BLooper::LockLooperForToken(it->looperToken))
            return static_cast<MenuWindow*>(looper);
        // The application quit it on its way out.
        fMenuWindows.erase(it);
    }
    if (!create || Window() == nullptr)
        return nullptr;
    auto* window = new MenuWindow(menu->Name(), BMessenger(this));
    // Locked here so that a new window is handed out in the same state as one found in the list.
    window->Lock();
    fMenuWindows.push_back({menu, window->LooperToken()});
    return window;
}

void BMenuBar::QuitMenuWindows(bool onlyStale)
{
    // Entries worth keeping are gathered apart and swapped in at the end, so the list being walked
    // does not change. With onlyStale false nothing is kept and the menu pointers are not looked
    // at.
    std::vector<MenuWindowEntry> keep;
    for (const MenuWindowEntry& entry : fMenuWindows) {
        if (onlyStale && IndexOf(entry.menu) >= 0) {
            keep.push_back(entry);
            continue;
        }
        // Quit from another thread joins the window's thread, which never waits for ours.
        if (BLooper* looper = BLooper::LockLooperForToken(entry.looperToken))
            looper->Quit();
    }
    fMenuWindows.swap(keep);
}

MenuWindow* BMenuBar::LockOpenMenuWindow() const
{
    if (fOpenIndex < 0)
        return nullptr;
    // The cast is needed because the lookup may drop the entry of a window that is gone.
    return const_cast<BMenuBar*>(this)->LockMenuWindow(fOpenMenu, false);
}

bool BMenuBar::OpenMenu(int32 index, bool highlight)
{
    BWindow* window = Window();
    BMenuItem* item = ItemAt(index);
    // These checks come before CloseMenu, so a refused title leaves the menu that is open now as
    // it is. MouseMoved relies on this when the pointer crosses a disabled title.
    if (window == nullptr || item == nullptr || item->Submenu() == nullptr || !item->IsEnabled())
        return false;
    CloseMenu();

    BMenu* menu = item->Submenu();
    std::vector<MenuRow> rows = RowsFor(menu);
    // -1 opens the menu with no row highlighted. For the keyboard, rows of a disabled item, a
    // separator and an enabled item, none of them marked, give 2.
    int32 start = -1;
    if (highlight) {
        auto marked = std::find_if(rows.begin(), rows.end(), [](const MenuRow& row) {
            return row.marked && row.CanBeChosen();
        });
        if (marked == rows.end())
            marked = std::find_if(rows.begin(), rows.end(),
                                  [](const MenuRow& row) { return row.CanBeChosen(); });
        if (marked != rows.end())
            start = int32(marked - rows.begin());
    }
    MenuWindow* menuWindow = LockMenuWindow(menu, true);
    if (menuWindow == nullptr)
        return false;
    const BRect title = ItemFrame(index);
    const BPoint where = ConvertToScreen(BPoint(title.left, Bounds().bottom + 1));
    // Each opening gets its own number, which the window sends back with its messages. If a menu
    // was open at serial 4, closing it made 5 and this makes 6, so late messages numbered 4 no
    // longer match.
    fSerial++;
    // Remembers the items in row order, so that Choose can find the chosen one even if the menu
    // changes while open.
    fOpenItems.clear();
    for (int32 i = 0; i < menu->CountItems(); i++)
        fOpenItems.push_back(menu->ItemAt(i));
    fMenuContent = menuWindow->ContentMessenger();
    fOpenIndex = index;
    fOpenMenu = menu;
    BMessage* current = window->CurrentMessage();
    // True when this call happens while a mouse press is being handled. Opened by keyboard or by a
    // message from the menu window it stays false, and a later button release chooses nothing.
    fHoldingMouse = current != nullptr && current->what == B_MOUSE_DOWN;
    fEnteredMenu = false;
    menuWindow->Open(where, std::move(rows), MenuMinWidth(index), fSerial, start);
    // Read while the window is still locked and after Open has been given its position; MouseMoved
    // compares the pointer with this copy and needs no lock.
    fMenuFrame = menuWindow->Frame();
    menuWindow->Unlock();
    Invalidate(ItemFrame(index));
    return true;
}

void BMenuBar::CloseMenu()
{
    // Tests the menu, not the index, since ItemsChanged may have set fOpenIndex to -1 with the
    // menu still showing.
    if (fOpenMenu == nullptr)
        return;
    // The entry stays in fMenuWindows, so the next opening of this menu looks for the same window
    // first.
    if (MenuWindow* menuWindow = LockMenuWindow(fOpenMenu, false)) {
        menuWindow->Close();
        menuWindow->Unlock();
    }
    if (fOpenIndex >= 0)
        Invalidate(ItemFrame(fOpenIndex));
    fOpenIndex = -1;
    fOpenMenu = nullptr;
    fHoldingMouse = false;
    fSerial++; // whatever the closed menu still sends is stale
    fMenuContent = BMessenger();
    fOpenItems.clear();
}

void BMenuBar::Choose(int32 index)
{
    // Menu and item are looked up before CloseMenu, which clears the index and the list. Index -1
    // finds no item, so the menu just closes.
    BMenu* menu = SubmenuAt(fOpenIndex);
    if (menu != fOpenMenu)
        menu = nullptr;
    BMenuItem* item =
        index >= 0 && index < int32(fOpenItems.size()) ? fOpenItems[size_t(index)] : nullptr;
    // An item is matched by pointer, not position: if row 2 is chosen after item 0 was removed,
    // the item now at 1 is still the one invoked.
    CloseMenu();
    // The menu may have changed while it was open: only an item still in it counts.
    if (menu == nullptr || item == nullptr || menu->IndexOf(item) < 0 || !item->IsEnabled())
        return;
    InvokeItem(item);
}

void BMenuBar::InvokeItem(BMenuItem* item)
{
    // Marked before Invoke, so the mark is already set when the item's message goes out.
    if (item->Menu() != nullptr && item->Menu()->IsRadioMode())
        item->SetMarked(true);
    item->Invoke();
}

bool BMenuBar::HandleShortcut(char byte, uint32 functionKey, uint32 modifiers)
{
    BMenuItem* item = FindShortcut(byte, functionKey, modifiers);
    if (item == nullptr)
        return false;
    // The shortcut of a disabled item still returns true: the key counts as used although nothing
    // is invoked.
    if (item->IsEnabled() && IsEnabled())
        InvokeItem(item);
    return true;
}

// --- Input ------------------------------------------------------------------------------

void BMenuBar::MouseDown(BPoint where)
{
    // While a menu is open the display server keeps the presses outside it and closes
    // it; one that arrives here while the menu is going only closes it.
    const int32 index = TitleAt(where);
    if (fOpenIndex >= 0) {
        CloseMenu();
        return;
    }
    if (index >= 0)
        OpenMenu(index);
}

void BMenuBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (fOpenIndex < 0)
        return;
    const int32 index = TitleAt(where);
    if (index >= 0 && index != fOpenIndex) {
        // OpenMenu clears the flag, as the current message is no longer a press. It is put back so
        // that a drag begun on one title can end in another title's menu.
        const bool holding = fHoldingMouse;
        if (OpenMenu(index))
            fHoldingMouse = holding;
        return;
    }
    if (fHoldingMouse) {
        // Once set it stays set until another menu opens, so leaving the menu again and releasing
        // outside is no longer taken for a click.
        fEnteredMenu = fEnteredMenu || fMenuFrame.Contains(ConvertToScreen(where));
        Track(where, false);
    }
}

void BMenuBar::MouseUp(BPoint where)
{
    if (!fHoldingMouse || fOpenIndex < 0)
        return;
    fHoldingMouse = false;
    // Released before the pointer went over the menu: a click, and the menu stays open.
    if (!fEnteredMenu)
        return;
    Track(where, true);
}

void BMenuBar::Track(BPoint where, bool released)
{
    // Sent in screen coordinates, because the receiver sits in another window with its own origin.
    BMessage track(kMenuTrackMouse);
    track.AddPoint("screen_where", ConvertToScreen(where));
    track.AddBool("released", released);
    fMenuContent.SendMessage(&track);
}

void BMenuBar::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMenuDone:
        // A message from a menu closed earlier carries an old serial and is dropped. One without
        // an index counts as -1 and closes without choosing.
        if (fOpenIndex >= 0 && message->GetInt32("serial", -1) == fSerial)
            Choose(message->GetInt32("index", -1));
        return;
    case kMenuMoveAcross: {
        if (fOpenIndex < 0 || message->GetInt32("serial", -1) != fSerial)
            return;
        const int32 direction = message->GetInt32("direction", 1) < 0 ? -1 : 1;
        const int32 count = CountItems();
        // Stops one short of a full round, so the open title is not tried again and a bar with one
        // title does nothing.
        for (int32 step = 1; step < count; step++) {
            // Adding count keeps the remainder from being negative: with 4 titles, title 0 open
            // and direction -1, the first try is title 3.
            const int32 next = ((fOpenIndex + direction * step) % count + count) % count;
            BMenuItem* item = ItemAt(next);
            if (item->Submenu() != nullptr && item->IsEnabled()) {
                OpenMenu(next, true);
                return;
            }
        }
        return;
    }
    default:
        BMenu::MessageReceived(message);
        return;
    }
}

// --- Accessibility ----------------------------------------------------------------------

void BMenuBar::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::MenuBar;
    if (IsEnabled())
        node->states |= B_ACCESSIBLE_ENABLED;
    for (int32 i = 0; i < CountItems(); i++) {
        AccessibleNode item;
        GetAccessibleItem(i, &item);
        if (ItemAt(i)->Submenu() != nullptr)
            item.actions = {"open"};
        node->children.push_back(std::move(item));
    }
}
