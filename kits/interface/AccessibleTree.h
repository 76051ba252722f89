// The walker: what a screen reader is told of a window, made from its views (see
// Accessible.h), and the way back from a node's token to the view it names. Every call
// needs the window locked by the calling thread.
//
// The tree is the window's node (BWindow::GetAccessibleNode) with its shown views below
// it, depth first in tree order. For each view the walker fills in what the view cannot
// know of itself:
//   - view: the view's token; its parts get it too unless they name one of their own
//     (a menu bar's titles name their menus);
//   - frame: the view's bounds in window coordinates; parts come in the view's own
//     coordinates and are moved to the window's (a part without a frame keeps none);
//   - SHOWING and VISIBLE on the view and on each part that has a frame (the items of a
//     closed menu have none: they are not on screen);
//   - FOCUSED when the view is the focus view and said it is FOCUSABLE.
// Child views follow the parts unless the view speaks for them (AccessibleChildViews).
// Hidden views are left out with everything below them; a Panel without a name is left
// out too, its children taking its place.
#pragma once

#include "kits/interface/Accessible.h"
#include "kits/support/SupportDefs.h"

class BView;
class BWindow;

class AccessibleTree
{
public:
    // The window's tree, as it is now. Its token, place on the screen and the display's
    // scale come with it.
    static AccessibleWindow Build(const BWindow& window);

    // The shown view named by token: a view of the window's tree, or a menu hanging from
    // one of its menu bars or menu fields, closed menus and submenus included (they are
    // views that are in no window while closed). Null when none is.
    static BView* FindView(const BWindow& window, int32 token);

    // A frame of the view's coordinates in its window's; a frame that is no frame stays
    // as it is.
    static AccessibleFrame ToWindow(const BView& view, const AccessibleFrame& frame);
};
