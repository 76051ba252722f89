// A row of menu titles at the top of a window. A click on a title pulls its menu down
// under it; another click on the same title, a click anywhere else (which then does
// nothing more), Escape or choosing an item closes it. While a menu is open, moving the
// pointer to another title opens that one instead, and left and right walk across the
// titles. A press on a title, dragged to an item and released there, chooses it as well;
// dragged into the menu and released outside it, closes it.
//
// With resizeToFit, the bar takes the height its titles need when it joins a window,
// and the window's width when it follows both left and right (else its titles' width).
#pragma once

#include <vector>

#include "kits/app/Messenger.h"
#include "kits/interface/Menu.h"

class MenuWindow;
struct MenuRow;

class BMenuBar : public BMenu
{
public:
    BMenuBar(BRect frame, const char* name,
             uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
             menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    // Quits the windows of its menus.
    ~BMenuBar() override;

    // The titles' total width and the height of one title.
    void GetPreferredSize(float* width, float* height) override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
    void MessageReceived(BMessage* message) override;
    // A menu bar whose titles with menus are Menu nodes with the action "open" and
    // whose other titles are items of its own (see BMenu).
    void GetAccessibleNode(AccessibleNode* node) const override;

    // The index of the title whose menu is open, or -1.
    int32 OpenIndex() const { return fOpenIndex; }
    // Opens the menu of a title (closing another one first); false when the title has
    // no menu, is disabled, or the bar is in no window. For the keyboard, highlight
    // starts the menu on its marked item, else on the first that can be chosen.
    bool OpenMenu(int32 index, bool highlight = false);
    void CloseMenu();
    // For the window: a key press that is the shortcut of one of the bar's items invokes
    // it, as choosing it does, unless it is disabled. True when it was a shortcut.
    bool HandleShortcut(char byte, uint32 functionKey, uint32 modifiers);
    // The window an open menu is shown in (locked, for the caller to unlock), or null
    // when no menu is open. For tests and for the kits.
    MenuWindow* LockOpenMenuWindow() const;

protected:
    BRect ItemFrame(int32 index) const override;
    // Draws one title; open is true while its menu is shown.
    virtual void DrawTitle(int32 index, BRect frame, bool open);
    // The least width of the menu window opened from a title.
    virtual float MenuMinWidth(int32 index) const;

    void ItemsChanged() override;

private:
    struct MenuWindowEntry {
        const BMenu* menu;
        int32 looperToken;
    };

    int32 TitleAt(BPoint where) const;
    void Fit();
    void Choose(int32 index);
    void InvokeItem(BMenuItem* item);
    void Track(BPoint where, bool released);
    MenuWindow* LockMenuWindow(const BMenu* menu, bool create);
    void QuitMenuWindows(bool onlyStale);
    static std::vector<MenuRow> RowsFor(const BMenu* menu);

    bool fResizeToFit;
    int32 fOpenIndex = -1;
    const BMenu* fOpenMenu = nullptr;
    int32 fSerial = 0;
    bool fHoldingMouse = false;         // the button of the press that opened the menu is down
    bool fEnteredMenu = false;          // ... and the pointer has been over the menu since
    BRect fMenuFrame;                   // the open menu's window, on the screen
    BMessenger fMenuContent;            // the open menu's content view
    std::vector<BMenuItem*> fOpenItems; // the open menu's items when it opened
    std::vector<MenuWindowEntry> fMenuWindows;
};
