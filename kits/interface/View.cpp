// Sections: life and the tree; attachment; geometry; hiding, focus and the mouse;
// colours and fonts; drawing; invalidation.
#include "kits/interface/View.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/Painter.h"
#include "kits/interface/Window.h"
#include "kits/server/DisplayServer.h"

namespace
{

// Halves round up, towards larger coordinates, on both sides of zero: 2.5 gives 3 and -2.5 gives
// -2. Truncation would bend the grid at zero, where a scrolled view's content often lies.
int32 Px(float value)
{
    return int32(std::floor(value + 0.5f));
}

// The offset is added before rounding, so each edge lands on the pixel nearest its final place.
// Both edges are inclusive: (10,10)-(19,19) still covers ten by ten pixels.
IntRect ToPixels(const BRect& rect, BPoint offset)
{
    return {Px(rect.left + offset.x), Px(rect.top + offset.y), Px(rect.right + offset.x),
            Px(rect.bottom + offset.y)};
}

// GetMouse passes in the window's current message unchecked and relies on the null test here
// before it reads the message's fields.
bool IsMouseMessage(const BMessage* message)
{
    return message != nullptr && (message->what == B_MOUSE_DOWN || message->what == B_MOUSE_UP ||
                                  message->what == B_MOUSE_MOVED);
}

} // namespace

// --- Life and the tree ------------------------------------------------------------------

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), fFrame(frame), fResizingMode(resizingMode), fFlags(flags)
{
}

// The derived part of the object is already destroyed here, so if the removal below detaches this
// view, its own hooks run as BView's empty ones. Its children still get their overrides.
BView::~BView()
{
    // Deleting an attached view is a caller's mistake; take it out of the tree first.
    if (fParent != nullptr)
        fParent->RemoveChild(this);
    // The list is emptied before the first delete, so nothing a child's destructor does can
    // disturb this loop.
    std::vector<BView*> children;
    children.swap(fChildren);
    for (BView* child : children) {
        // With the parent link cleared, the child's destructor skips its own RemoveChild call on
        // this half-destroyed view.
        child->fParent = nullptr;
        child->SetNextHandler(nullptr);
        delete child;
    }
}

void BView::AddChild(BView* child, BView* before)
{
    if (child == nullptr || child->fParent != nullptr || child == this)
        return;
    // A null `before`, or one that is not a child here, is not found, so the new child goes to the
    // end of the list.
    auto position = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(position, child);
    child->fParent = this;
    child->SetNextHandler(this);
    // The order matters: the whole subtree gets its window first, so the hooks can use Window().
    // AttachedToWindow then runs through the subtree before the first AllAttached from this pass,
    // and the area is marked last, with the frame the hooks may have changed.
    if (fWindow != nullptr) {
        child->SetWindow(fWindow);
        child->CallAttached();
        child->CallAllAttached();
        child->InvalidateFrameInParent(child->fFrame);
    }
}

bool BView::RemoveChild(BView* child)
{
    auto it = std::find(fChildren.begin(), fChildren.end(), child);
    if (child == nullptr || it == fChildren.end())
        return false;
    // The child is taken apart while it still has its parent and window: marking its area needs
    // both, and the detach hooks may still use Window(). The window is told to let go of the child
    // before the pointer to it is cleared.
    if (fWindow != nullptr) {
        child->InvalidateFrameInParent(child->fFrame);
        child->CallDetached();
        child->CallAllDetached();
        fWindow->ViewDetached(child);
        child->SetWindow(nullptr);
    }
    // The hooks may have added or removed children, which invalidates the earlier iterator, so the
    // child is looked up again.
    it = std::find(fChildren.begin(), fChildren.end(), child);
    if (it != fChildren.end())
        fChildren.erase(it);
    child->fParent = nullptr;
    child->SetNextHandler(nullptr);
    return true;
}

bool BView::RemoveSelf()
{
    return fParent != nullptr && fParent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const
{
    if (index < 0 || size_t(index) >= fChildren.size())
        return nullptr;
    return fChildren[size_t(index)];
}

// Siblings are found by a linear search of the parent's list, so stepping through many children
// this way costs a search per step; ChildAt does not.
BView* BView::NextSibling() const
{
    if (fParent == nullptr)
        return nullptr;
    auto& siblings = fParent->fChildren;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
}

BView* BView::PreviousSibling() const
{
    if (fParent == nullptr)
        return nullptr;
    auto& siblings = fParent->fChildren;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() || it == siblings.begin() ? nullptr : *(it - 1);
}

// A view's own name wins over its descendants', and a child's whole subtree is searched before the
// next child. With duplicate names the first in that order is returned.
BView* BView::FindView(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    if (strcmp(Name(), name) == 0)
        return const_cast<BView*>(this);
    for (BView* child : fChildren) {
        if (BView* found = child->FindView(name))
            return found;
    }
    return nullptr;
}

// --- Attachment -------------------------------------------------------------------------

void BView::SetWindow(BWindow* window)
{
    // Works from the parent down: each view registers with the window as a handler, or leaves it,
    // before its children do.
    if (window != nullptr) {
        fWindow = window;
        window->AddHandler(this);
    } else if (fWindow != nullptr) {
        fWindow->RemoveHandler(this);
        fWindow = nullptr;
        // Links the view to its parent again whatever RemoveHandler did to the chain, so a removed
        // subtree keeps its inner links. RemoveChild then cuts the link of the topmost view only.
        SetNextHandler(fParent);
    }
    for (BView* child : fChildren)
        child->SetWindow(window);
}

void BView::CallAttached()
{
    if (!fAttached) {
        // Set before the hook, so a view that removes itself inside AttachedToWindow still gets
        // DetachedFromWindow, which CallDetached gives only when this flag is set.
        fAttached = true;
        AttachedToWindow();
    }
    // Children added by the hook are attached already; the flag keeps them from a
    // second call.
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->CallAttached();
}

// Children come first, so a view's AllAttached finds its descendants already set up. The loop uses
// an index and rereads the size because a hook may add children and make the vector reallocate.
void BView::CallAllAttached()
{
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->CallAllAttached();
    AllAttached();
}

// The view's own hook runs before its children's, the same order as on attaching. The flag limits
// DetachedFromWindow to views that had AttachedToWindow, and clearing it lets a later AddChild
// call that hook again.
void BView::CallDetached()
{
    if (fAttached) {
        DetachedFromWindow();
        fAttached = false;
    }
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->CallDetached();
}

void BView::CallAllDetached()
{
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->CallAllDetached();
    AllDetached();
}

// --- Geometry ---------------------------------------------------------------------------

BRect BView::Bounds() const
{
    // The size comes from the frame and the position from the scrolling origin. A frame
    // (10,10)-(19,19) scrolled to (0,50) has the bounds (0,50)-(9,59).
    return BRect(fOrigin.x, fOrigin.y, fOrigin.x + fFrame.Width(), fOrigin.y + fFrame.Height());
}

void BView::MoveTo(BPoint where)
{
    if (where == fFrame.LeftTop())
        return;
    BRect old = fFrame;
    fFrame.OffsetTo(where);
    // Both places are marked: the old one so that the parent and siblings repaint what was
    // uncovered, the new one so that the view appears there.
    if (fWindow != nullptr) {
        InvalidateFrameInParent(old);
        InvalidateFrameInParent(fFrame);
    }
    if (fFlags & B_FRAME_EVENTS)
        FrameMoved(where);
}

void BView::MoveBy(float dx, float dy)
{
    MoveTo(fFrame.LeftTop() + BPoint(dx, dy));
}

// Width and height are right minus left and bottom minus top, one less than the pixels covered:
// ResizeTo(9, 9) makes a view of ten by ten pixels.
void BView::ResizeTo(float width, float height)
{
    ResizeBy(width - fFrame.Width(), height - fFrame.Height());
}

void BView::ResizeBy(float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    BRect old = fFrame;
    fFrame.right += dx;
    fFrame.bottom += dy;
    // The children are laid out before this view's FrameResized, so that hook sees them in their
    // new places and may adjust them. Each child's resize passes on to its own children in the
    // same way.
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->ApplyParentResize(dx, dy);
    // The union of both frames covers the strip uncovered by shrinking as well as the one gained
    // by growing.
    if (fWindow != nullptr)
        InvalidateFrameInParent(old | fFrame);
    if (fFlags & B_FRAME_EVENTS)
        FrameResized(fFrame.Width(), fFrame.Height());
}

// How far each edge of a child moves when its parent grows by (dx, dy), by the rule in
// its four bits of the resizing mode.
void BView::ApplyParentResize(float dx, float dy)
{
    uint32 mode = fResizingMode == B_FOLLOW_NONE ? (B_FOLLOW_LEFT | B_FOLLOW_TOP) : fResizingMode;
    // An edge takes the full change, half of it or none. Halves are floored to keep whole pixels:
    // a change of 5 moves a centred edge by 2, and -5 moves it by -3.
    auto horizontal = [dx](uint32 rule) {
        return rule == _VIEW_RIGHT_ ? dx : rule == _VIEW_CENTER_ ? std::floor(dx / 2) : 0.0f;
    };
    auto vertical = [dy](uint32 rule) {
        return rule == _VIEW_BOTTOM_ ? dy : rule == _VIEW_CENTER_ ? std::floor(dy / 2) : 0.0f;
    };
    // The mode holds one rule per edge in four-bit groups, from the high end: top, left, bottom,
    // right.
    float top = vertical((mode >> 12) & 0xf);
    float left = horizontal((mode >> 8) & 0xf);
    float bottom = vertical((mode >> 4) & 0xf);
    float right = horizontal(mode & 0xf);
    // Moving shifts both edges, so only the difference is left for resizing. With dx = 10, a child
    // whose left edge stays and whose right edge follows grows by 10; one whose two edges both
    // follow the right moves by 10 and keeps its width.
    if (left != 0 || top != 0)
        MoveBy(left, top);
    if (right - left != 0 || bottom - top != 0)
        ResizeBy(right - left, bottom - top);
}

void BView::ScrollTo(BPoint where)
{
    if (where == fOrigin)
        return;
    // The children's frames stay as they are; they shift on screen because OffsetInWindow
    // subtracts this origin at every level.
    fOrigin = where;
    Invalidate();
}

void BView::ScrollBy(float dx, float dy)
{
    ScrollTo(fOrigin + BPoint(dx, dy));
}

void BView::GetPreferredSize(float* width, float* height)
{
    if (width != nullptr)
        *width = fFrame.Width();
    if (height != nullptr)
        *height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
    // Both values start at the current size, so an override of GetPreferredSize that sets only one
    // of them leaves the other dimension unchanged.
    float width = fFrame.Width();
    float height = fFrame.Height();
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

// With the frame's left-top at (10,10) and the origin at (0,50), the point (5,60) becomes (15,20).
// ConvertFromParent is the exact reverse.
BPoint BView::ConvertToParent(BPoint point) const
{
    return point - fOrigin + fFrame.LeftTop();
}

BRect BView::ConvertToParent(BRect rect) const
{
    BPoint offset = fFrame.LeftTop() - fOrigin;
    return rect.OffsetByCopy(offset.x, offset.y);
}

BPoint BView::ConvertFromParent(BPoint point) const
{
    return point - fFrame.LeftTop() + fOrigin;
}

BRect BView::ConvertFromParent(BRect rect) const
{
    BPoint offset = fOrigin - fFrame.LeftTop();
    return rect.OffsetByCopy(offset.x, offset.y);
}

BPoint BView::OffsetInWindow() const
{
    BPoint offset;
    for (const BView* view = this; view != nullptr; view = view->fParent)
        offset += view->fFrame.LeftTop() - view->fOrigin;
    return offset;
}

BRect BView::VisibleRectInWindow() const
{
    // One walk up the parents: each ancestor's bounds, in window coordinates, clip the
    // view; every invalidation asks this, so it must not be quadratic in the depth.
    BPoint offset = OffsetInWindow();
    BRect visible = Bounds().OffsetByCopy(offset.x, offset.y);
    const BView* child = this;
    for (const BView* view = fParent; view != nullptr; view = view->fParent) {
        // Takes the child's own share out of the offset, which leaves the offset of the parent now
        // being clipped against. The result may be an invalid rectangle when nothing is visible,
        // so callers must test it.
        offset -= child->fFrame.LeftTop() - child->fOrigin;
        visible = visible & view->Bounds().OffsetByCopy(offset.x, offset.y);
        child = view;
    }
    if (fWindow != nullptr)
        visible = visible & fWindow->Bounds();
    return visible;
}

// Without a window the result is in the coordinate system that holds the topmost ancestor's frame.
BPoint BView::ConvertToScreen(BPoint point) const
{
    BPoint inWindow = point + OffsetInWindow();
    return fWindow != nullptr ? fWindow->ConvertToScreen(inWindow) : inWindow;
}

BRect BView::ConvertToScreen(BRect rect) const
{
    // Only the corner is converted, since the mapping is a plain shift that keeps the size.
    BPoint leftTop = ConvertToScreen(rect.LeftTop());
    return rect.OffsetToCopy(leftTop);
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
    BPoint inWindow = fWindow != nullptr ? fWindow->ConvertFromScreen(point) : point;
    return inWindow - OffsetInWindow();
}

BRect BView::ConvertFromScreen(BRect rect) const
{
    BPoint leftTop = ConvertFromScreen(rect.LeftTop());
    return rect.OffsetToCopy(leftTop);
}

void BView::SetFlags(uint32 flags)
{
    if (flags == fFlags)
        return;
    // Of the flags, only B_WILL_DRAW changes what is on screen, so other changes cause no redraw.
    bool drawing = (flags & B_WILL_DRAW) != (fFlags & B_WILL_DRAW);
    fFlags = flags;
    if (drawing)
        Invalidate();
}

// --- Hiding, focus and the mouse --------------------------------------------------------

void BView::Hide()
{
    // Only the first of nested calls acts. The area is marked through the parent because this
    // view's own Invalidate does nothing once the count is above zero.
    if (fHideCount++ == 0 && fWindow != nullptr) {
        InvalidateFrameInParent(fFrame);
        fWindow->ViewDetached(this); // loses the focus and the mouse, as a removed view
    }
}

void BView::Show()
{
    // A Show without a Hide is ignored, so the count cannot go negative and swallow a later Hide.
    if (fHideCount == 0)
        return;
    if (--fHideCount == 0 && fWindow != nullptr)
        Invalidate();
}

bool BView::IsHidden() const
{
    for (const BView* view = this; view != nullptr; view = view->fParent) {
        if (view->fHideCount > 0)
            return true;
    }
    return false;
}

void BView::MakeFocus(bool focus)
{
    if (fWindow == nullptr || focus == IsFocus())
        return;
    // A view that takes no input takes no keys either.
    if (focus && !IsInputEnabled())
        return;
    if (focus) {
        // The old view gives up the focus through its virtual MakeFocus, so an override can react.
        // The window has no focus view for a moment before this one is set.
        BView* old = fWindow->CurrentFocus();
        if (old != nullptr)
            old->MakeFocus(false);
        fWindow->SetFocusView(this);
    } else {
        fWindow->SetFocusView(nullptr);
    }
}

bool BView::IsFocus() const
{
    return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

// The caller must change its state first, because the new answer of IsInputEnabled() is read here.
void BView::InputEnabledChanged()
{
    // To no other view: the next key must not land on a control the user did not choose.
    if (!IsInputEnabled() && IsFocus())
        MakeFocus(false);
}

void BView::KeyDown(const char* bytes, int32 numBytes)
{
    if (fWindow == nullptr || numBytes < 1 || bytes[0] != B_TAB)
        return;
    // With no current message the modifiers stay 0, so Tab moves forwards.
    int32 modifiers = 0;
    if (BMessage* message = fWindow->CurrentMessage())
        modifiers = message->GetInt32("modifiers", 0);
    fWindow->NavigateFocus((modifiers & B_SHIFT_KEY) == 0);
}

void BView::Draw(BRect) {}

void BView::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

status_t BView::SetEventMask(uint32 mask, uint32)
{
    fEventMask = mask;
    return B_OK;
}

// Takes the mouse from whichever view held it. Without a window or without B_POINTER_EVENTS in the
// mask it changes nothing; the options are ignored.
status_t BView::SetMouseEventMask(uint32 mask, uint32)
{
    if (fWindow == nullptr || (mask & B_POINTER_EVENTS) == 0)
        return B_BAD_VALUE;
    if (fWindow->fLastButtons == 0)
        return B_ERROR; // only while a button is down
    fWindow->fMouseView = this;
    return B_OK;
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
    BPoint where;
    uint32 held = 0;
    if (fWindow != nullptr) {
        BMessage* message = fWindow->CurrentMessage();
        // The message comes first so that a handler sees the pointer as it was at the event, not
        // where it has moved since. All three sources give window coordinates, converted to the
        // view's at the end.
        if (IsMouseMessage(message) && message->FindPoint("where", &where) == B_OK) {
            held = uint32(message->GetInt32("buttons", 0));
        } else if (fWindow->ServerWindow() != 0) {
            DisplayServer::Default().GetMouse(fWindow->ServerWindow(), &where, &held);
        } else {
            where = fWindow->fLastWhere;
            held = fWindow->fLastButtons;
        }
    }
    if (location != nullptr)
        *location = where - OffsetInWindow();
    if (buttons != nullptr)
        *buttons = held;
}

// --- Colours and fonts ------------------------------------------------------------------

void BView::SetViewColor(rgb_color color)
{
    if (color == fViewColor)
        return;
    fViewColor = color;
    Invalidate();
}

void BView::SetFont(const BFont* font, uint32 mask)
{
    if (font == nullptr)
        return;
    // The full mask copies the whole font object; a partial mask changes only the named attributes
    // and keeps the rest of the current font.
    if ((mask & B_FONT_ALL) == B_FONT_ALL) {
        fState.font = *font;
        return;
    }
    if (mask & B_FONT_FAMILY_AND_STYLE) {
        font_family family;
        font_style style;
        font->GetFamilyAndStyle(&family, &style);
        fState.font.SetFamilyAndStyle(family, style);
    }
    if (mask & B_FONT_SIZE)
        fState.font.SetSize(font->Size());
    if (mask & B_FONT_FACE)
        fState.font.SetFace(font->Face());
}

void BView::GetFont(BFont* font) const
{
    if (font != nullptr)
        *font = fState.font;
}

void BView::SetFontSize(float size)
{
    fState.font.SetSize(size);
}

float BView::StringWidth(const char* string) const
{
    return fState.font.StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const
{
    return fState.font.StringWidth(string, length);
}

void BView::GetFontHeight(font_height* height) const
{
    fState.font.GetHeight(height);
}

void BView::PushState()
{
    fStateStack.push_back(fState);
}

void BView::PopState()
{
    // An unmatched PopState leaves the current state alone. The view colour and the scrolling
    // origin are not part of the saved state.
    if (fStateStack.empty())
        return;
    fState = fStateStack.back();
    fStateStack.pop_back();
}

// --- Drawing ----------------------------------------------------------------------------

Painter* BView::BeginPaint()
{
    if (fWindow == nullptr || IsHidden())
        return nullptr;
    return fWindow->PainterFor(this);
}

// Pen size and font are not carried in the Paint; the calls that need them pass them to the
// painter separately.
Paint BView::MakePaint(const pattern& p) const
{
    Paint paint;
    paint.high = fState.high;
    paint.low = fState.low;
    paint.fill = p;
    paint.mode = fState.mode;
    return paint;
}

void BView::FillRect(BRect rect, const pattern& p)
{
    if (Painter* painter = BeginPaint())
        painter->FillRect(ToPixels(rect, OffsetInWindow()), MakePaint(p));
}

void BView::StrokeRect(BRect rect, const pattern& p)
{
    if (Painter* painter = BeginPaint())
        painter->StrokeRect(ToPixels(rect, OffsetInWindow()), MakePaint(p),
                            int32(std::lround(fState.penSize)));
}

void BView::InvertRect(BRect rect)
{
    if (Painter* painter = BeginPaint())
        painter->InvertRect(ToPixels(rect, OffsetInWindow()));
}

void BView::StrokeLine(BPoint start, BPoint end, const pattern& p)
{
    // The pen moves even when nothing can be painted, so a chain of StrokeLine(end) calls keeps
    // its shape whether or not the view is visible.
    fState.pen = end;
    Painter* painter = BeginPaint();
    if (painter == nullptr)
        return;
    BPoint offset = OffsetInWindow();
    painter->StrokeLine(Px(start.x + offset.x), Px(start.y + offset.y), Px(end.x + offset.x),
                        Px(end.y + offset.y), MakePaint(p), int32(std::lround(fState.penSize)));
}

void BView::StrokeLine(BPoint end, const pattern& p)
{
    // The pen is passed by value, so the start point survives when the other overload overwrites
    // the pen.
    StrokeLine(fState.pen, end, p);
}

void BView::FillEllipse(BRect rect, const pattern& p)
{
    if (Painter* painter = BeginPaint())
        painter->FillEllipse(ToPixels(rect, OffsetInWindow()), MakePaint(p));
}

void BView::StrokeEllipse(BRect rect, const pattern& p)
{
    if (Painter* painter = BeginPaint())
        painter->StrokeEllipse(ToPixels(rect, OffsetInWindow()), MakePaint(p));
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p)
{
    Painter* painter = BeginPaint();
    if (painter == nullptr)
        return;
    BPoint offset = OffsetInWindow();
    // The corners go to the painter as unrounded floats, unlike the rectangles and lines.
    float x[3] = {a.x + offset.x, b.x + offset.x, c.x + offset.x};
    float y[3] = {a.y + offset.y, b.y + offset.y, c.y + offset.y};
    painter->FillTriangle(x, y, MakePaint(p));
}

void BView::StrokeTriangle(BPoint a, BPoint b, BPoint c, const pattern& p)
{
    StrokeLine(a, b, p);
    StrokeLine(b, c, p);
    StrokeLine(c, a, p);
}

void BView::BeginLineArray(int32 count)
{
    fLineArray.clear();
    // The count is only a hint for reserving memory. One outside this range is ignored, and
    // AddLine still takes any number of lines.
    if (count > 0 && count < 100000)
        fLineArray.reserve(size_t(count));
    fInLineArray = true;
}

void BView::AddLine(BPoint start, BPoint end, rgb_color color)
{
    if (fInLineArray)
        fLineArray.push_back({start, end, color});
}

void BView::EndLineArray()
{
    fInLineArray = false;
    std::vector<PendingLine> lines;
    lines.swap(fLineArray);
    rgb_color high = fState.high;
    for (const PendingLine& line : lines) {
        // StrokeLine's default pattern draws in the high colour, so each line's colour is put
        // there in turn and the caller's is restored afterwards. The pen is left at the end of the
        // last line.
        fState.high = line.color;
        StrokeLine(line.start, line.end);
    }
    fState.high = high;
}

void BView::DrawString(const char* string, BPoint where)
{
    if (string != nullptr)
        DrawString(string, int32(strlen(string)), where);
}

void BView::DrawString(const char* string)
{
    DrawString(string, fState.pen);
}

void BView::DrawString(const char* string, int32 length, BPoint where)
{
    if (string == nullptr || length <= 0)
        return;
    // A length beyond the terminating NUL is cut back to it, so the text ends at whichever comes
    // first.
    length = int32(strnlen(string, size_t(length)));
    float advance;
    if (Painter* painter = BeginPaint()) {
        BPoint offset = OffsetInWindow();
        advance = painter->DrawString(string, length, where.x + offset.x, Px(where.y + offset.y),
                                      fState.font.FileIndex(), fState.font.PixelSize(),
                                      MakePaint(B_SOLID_HIGH));
    } else {
        // When nothing can be painted the font's own measure stands in for the painter's advance,
        // so the pen still moves past the text.
        advance = fState.font.StringWidth(string, length);
    }
    fState.pen = where + BPoint(advance, 0);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
    if (bitmap == nullptr)
        return;
    BRect bounds = bitmap->Bounds();
    DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect dest)
{
    if (bitmap != nullptr)
        DrawBitmap(bitmap, bitmap->Bounds(), dest);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest)
{
    if (bitmap == nullptr || !bitmap->IsValid())
        return;
    Painter* painter = BeginPaint();
    if (painter == nullptr)
        return;
    // The source rectangle is in the bitmap's bounds; the painter wants pixel indexes.
    BPoint origin = bitmap->Bounds().LeftTop();
    // Shifting by the bitmap's left-top turns its coordinates into indexes from 0: with bounds
    // starting at (5,5), the source (5,5)-(14,14) becomes (0,0)-(9,9). The intersection keeps the
    // indexes inside the bitmap's pixels.
    IntRect from = ToPixels(source, BPoint(-origin.x, -origin.y)) &
                   IntRect{0, 0, bitmap->Width() - 1, bitmap->Height() - 1};
    painter->DrawBitmap(*bitmap, from, ToPixels(dest, OffsetInWindow()), fState.mode);
}

// --- Invalidation -----------------------------------------------------------------------

void BView::Invalidate()
{
    Invalidate(Bounds());
}

void BView::Invalidate(BRect rect)
{
    if (fWindow == nullptr || IsHidden() || !rect.IsValid())
        return;
    BPoint offset = OffsetInWindow();
    // Clipping to the visible part means a rectangle scrolled out of sight or covered by an
    // ancestor's edge marks nothing.
    BRect inWindow = rect.OffsetByCopy(offset.x, offset.y) & VisibleRectInWindow();
    if (inWindow.IsValid())
        fWindow->InvalidateRect(inWindow);
}

// The frame is in the parent's coordinates and may be an old place outside the view's present
// bounds, so the parent marks it. A view without a parent has its frame in window coordinates
// already.
void BView::InvalidateFrameInParent(BRect frame)
{
    if (fWindow == nullptr)
        return;
    if (fParent != nullptr)
        fParent->Invalidate(frame);
    else
        fWindow->InvalidateRect(frame);
}

void BView::GetAccessibleNode(AccessibleNode* node) const
{
    // Only the role is written, so the node must not be null and its other fields keep what the
    // caller put there.
    node->role = AccessibleRole::Panel;
}

bool BView::HandleAccessibleRequest(const AccessibleRequest& /*request*/)
{
    return false;
}
