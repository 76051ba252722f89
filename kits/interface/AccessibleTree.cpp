/*
 * Turns a window's views into a tree of plain nodes, and finds a view again from the token in such
 * a node. Build fills the root from the window, then walks the child views depth first, carrying
 * each parent's offset down so that frames come out in window coordinates. Each view describes
 * itself and its parts; the walk adds token, frame and on-screen states. FindView skips hidden
 * views as the walk does, but also looks into submenus.
 */
#include "kits/interface/AccessibleTree.h"

#include <utility>
#include <vector>

#include "kits/interface/Menu.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/View.h"
#include "kits/interface/Window.h"
#include "kits/server/DisplayServer.h"

namespace
{

constexpr uint32 kOnScreen = B_ACCESSIBLE_SHOWING | B_ACCESSIBLE_VISIBLE;

AccessibleFrame ToFrame(const BRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Edges are included, so equal edges still make a frame: {5, 5, 5, 5} is one, the default {0, 0,
// -1, -1} is none.
bool HasFrame(const AccessibleFrame& frame)
{
    return frame.right >= frame.left && frame.bottom >= frame.top;
}

AccessibleFrame Offset(const AccessibleFrame& frame, BPoint by)
{
    if (!HasFrame(frame))
        return frame;
    return {frame.left + by.x, frame.top + by.y, frame.right + by.x, frame.bottom + by.y};
}

// Where a view's own coordinates lie in the window's.
BPoint OffsetInWindow(const BView& view)
{
    const BWindow* window = view.Window();
    const BPoint onScreen = view.ConvertToScreen(BPoint(0, 0));
    return window != nullptr ? window->ConvertFromScreen(onScreen) : onScreen;
}

// The parts a view gave, and theirs, placed in the window.
void PlaceParts(std::vector<AccessibleNode>& parts, int32 viewToken, BPoint offset)
{
    for (AccessibleNode& part : parts) {
        if (part.view == 0)
            part.view = viewToken;
        part.frame = Offset(part.frame, offset);
        if (HasFrame(part.frame))
            part.states |= kOnScreen;
        // Nested parts take the same offset, not a sum: at every depth their frames are in the
        // view's own coordinates.
        PlaceParts(part.children, viewToken, offset);
    }
}

void AppendView(const BView& view, BPoint parentOffset, std::vector<AccessibleNode>* siblings)
{
    if (view.IsHidden())
        return;
    const BPoint offset = parentOffset + view.ConvertToParent(BPoint(0, 0));
    AccessibleNode node;
    view.GetAccessibleNode(&node);
    if (node.id.empty())
        node.id = view.Name();
    // Has to come before the child views are added: their frames are in the window's coordinates
    // already and would be moved twice.
    PlaceParts(node.children, view.Token(), offset);
    node.view = view.Token();
    node.part = -1;
    // With a parent offset of (10, 40) and (5, 8) from ConvertToParent, offset is (15, 48); bounds
    // from 0 to 99 across then become 15 to 114.
    node.frame = ToFrame(view.Bounds().OffsetByCopy(offset.x, offset.y));
    node.states |= kOnScreen;
    if ((node.states & B_ACCESSIBLE_FOCUSABLE) && view.IsFocus())
        node.states |= B_ACCESSIBLE_FOCUSED;
    if (view.AccessibleChildViews()) {
        for (int32 i = 0; i < view.CountChildren(); i++)
            AppendView(*view.ChildAt(i), offset, &node.children);
    }
    // An unnamed panel gives way to its children, which need no moving, as their frames are not
    // relative to it.
    if (node.role == AccessibleRole::Panel && node.name.empty()) {
        for (AccessibleNode& child : node.children)
            siblings->push_back(std::move(child));
        return;
    }
    siblings->push_back(std::move(node));
}

// Goes down through the items, at any depth, so a submenu is found without being among the menu's
// child views.
BView* FindInMenu(const BMenu& menu, int32 token)
{
    for (int32 i = 0; i < menu.CountItems(); i++) {
        const BMenu* submenu = menu.SubmenuAt(i);
        if (submenu == nullptr)
            continue;
        if (submenu->Token() == token)
            return const_cast<BMenu*>(submenu);
        if (BView* found = FindInMenu(*submenu, token))
            return found;
    }
    return nullptr;
}

BView* FindInView(BView& view, int32 token)
{
    if (view.IsHidden())
        return nullptr;
    if (view.Token() == token)
        return &view;
    if (const auto* menu = dynamic_cast<const BMenu*>(&view)) {
        if (BView* found = FindInMenu(*menu, token))
            return found;
    }
    for (int32 i = 0; i < view.CountChildren(); i++) {
        if (BView* found = FindInView(*view.ChildAt(i), token))
            return found;
    }
    return nullptr;
}

} // namespace

AccessibleWindow AccessibleTree::Build(const BWindow& window)
{
    AccessibleWindow result;
    result.window = window.LooperToken();
    result.screenLeft = window.Frame().left;
    result.screenTop = window.Frame().top;
    result.scale = DisplayServer::Default().Scale();

    AccessibleNode& root = result.root;
    window.GetAccessibleNode(&root);
    root.view = window.Token();
    root.part = -1;
    root.frame = ToFrame(window.Bounds());
    if (!window.IsHidden())
        root.states |= kOnScreen;
    if (window.IsActive())
        root.states |= B_ACCESSIBLE_ACTIVE;
    if (window.CountChildren() > 0) {
        // The window's top view, which holds them all, is the window itself here.
        const BPoint topOffset = OffsetInWindow(*window.ChildAt(0)->Parent());
        for (int32 i = 0; i < window.CountChildren(); i++)
            AppendView(*window.ChildAt(i), topOffset, &root.children);
    }
    return result;
}

// Null is an ordinary result even for a token from a published tree: the view may have gone or
// been hidden since.
BView* AccessibleTree::FindView(const BWindow& window, int32 token)
{
    for (int32 i = 0; i < window.CountChildren(); i++) {
        if (BView* found = FindInView(*window.ChildAt(i), token))
            return found;
    }
    return nullptr;
}

AccessibleFrame AccessibleTree::ToWindow(const BView& view, const AccessibleFrame& frame)
{
    return Offset(frame, OffsetInWindow(view));
}
