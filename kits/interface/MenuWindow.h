// The borderless window an open menu is shown in (kit-internal, no guarantee to code
// outside the kits): a pop-up for the display server, which never gives it the keyboard
// focus but sends it the keys while it is shown. A bar keeps one for each of its menus,
// hidden while the menu is closed, and quits it when the bar leaves its window.
//
// It shows a copy of the menu's rows made by the bar when the menu opens and never
// touches the menu itself: it tells the bar what happened by messages. The bar locks it
// to open and close it; it never locks the bar's window, so the two cannot deadlock.
//
//   event in the menu window                what it does
//   pointer over a row that can be chosen   highlights it (else nothing is highlighted)
//   button released over such a row         hides, kMenuDone with the row's index
//   up / down                               highlight to the previous / next row, around
//   Enter or Space                          hides, kMenuDone with the highlighted row
//   Escape                                  hides, kMenuDone with -1
//   left / right                            kMenuMoveAcross to the bar (the bar decides)
//   a press elsewhere, or the application   hides, kMenuDone with -1 (the server's
//   losing the focus                        _POPUP_DISMISSED_)
//
// While the bar holds the mouse (the button is still down from the press that opened
// the menu), it forwards the pointer to the menu as kMenuTrackMouse. Once the pointer
// has been over the menu, the release is forwarded too: over a row it chooses, outside
// the menu window it closes the menu without choosing. A release before that was a
// click, and the menu stays open.
#pragma once

#include <string>
#include <vector>

#include "kits/app/Messenger.h"
#include "kits/interface/Window.h"

struct MenuRow {
    std::string label;
    std::string shortcut; // shown at the right, "Ctrl+N"; empty for none
    bool enabled = true;
    bool marked = false;
    bool separator = false;
    bool submenu = false; // shown with an arrow; cascading menus do not open

    bool CanBeChosen() const { return enabled && !separator && !submenu; }
};

enum : uint32 {
    // To the bar: "serial" int32, "index" int32 (the chosen row, or -1 for none).
    kMenuDone = FourCC("mnDN"),
    // To the bar: "serial" int32, "direction" int32 (-1 left, 1 right).
    kMenuMoveAcross = FourCC("mnMV"),
    // To the menu's content: "screen_where" BPoint, "released" bool.
    kMenuTrackMouse = FourCC("mnTR"),
};

class MenuWindow : public BWindow
{
public:
    // A hidden window; its messages go to owner.
    MenuWindow(const char* title, BMessenger owner);
    ~MenuWindow() override;

    // Called with the window locked. Shows rows with the window's left-top at the screen
    // point `where`, at least minWidth wide. Messages to the owner carry serial, by which
    // the bar tells one opening from the next. highlight is the row highlighted at the
    // start, or -1.
    void Open(BPoint where, std::vector<MenuRow> rows, float minWidth, int32 serial,
              int32 highlight);
    // Hides the window without telling the owner.
    void Close();

    // Where kMenuTrackMouse goes.
    BMessenger ContentMessenger() const;
    // The frame of a row in window coordinates, for tests; invalid when out of range.
    BRect RowFrame(int32 index) const;
    // The row highlighted now, or -1.
    int32 Highlight() const;

    // The size of the window for these rows (Width() and Height() as in a BRect).
    static BRect FrameFor(const std::vector<MenuRow>& rows, float minWidth);

    void MessageReceived(BMessage* message) override;
    // An open menu, read as a menu of items (not as a window of its own).
    void GetAccessibleNode(AccessibleNode* node) const override;

private:
    class Content;
    friend class Content;

    void Done(int32 index);
    void MoveAcross(int32 direction);

    Content* fContent;
    BMessenger fOwner;
    int32 fSerial = 0;
    bool fDone = true;
};
