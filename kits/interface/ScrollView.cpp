/*
 * Wraps a target view in a border and optional scroll bars, laid out once in the constructor.
 * FrameAround sizes the view before the base class is built; the body then moves the target inside
 * the border, adopts it and puts the bars in the room left over. After that this code only paints
 * the border, repaints it when the highlight or the size changes, and hands wheel messages to a
 * bar.
 */
#include "kits/interface/ScrollView.h"

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/ScrollBar.h"

namespace
{

// Runs in the base class's initializer, so it reads the target's frame before the target is moved.
// A target at (0, 0, 99, 49) with a fancy border and a vertical bar gives (-2, -2, 115, 51).
BRect FrameAround(const BView* target, bool horizontal, bool vertical, border_style border)
{
    BRect frame = target != nullptr ? target->Frame() : BRect(0, 0, 0, 0);
    const float size = BScrollView::BorderSize(border);
    frame.InsetBy(-size, -size);
    if (vertical)
        frame.right += B_V_SCROLL_BAR_WIDTH;
    if (horizontal)
        frame.bottom += B_H_SCROLL_BAR_HEIGHT;
    return frame;
}

} // namespace

float BScrollView::BorderSize(border_style border)
{
    switch (border) {
    case B_FANCY_BORDER:
        return 2;
    case B_PLAIN_BORDER:
        return 1;
    default:
        return 0;
    }
}

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
                         bool horizontal, bool vertical, border_style border)
    : BView(FrameAround(target, horizontal, vertical, border), name, resizingMode,
            flags | B_WILL_DRAW | B_FRAME_EVENTS),
      fTarget(target), fBorder(border)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    const float size = BorderSize(border);
    if (target != nullptr) {
        target->MoveTo(size, size);
        AddChild(target);
        // If AddChild did not adopt the target, fTarget goes null before the bars are made, so
        // they get no target either.
        if (target->Parent() != this)
            fTarget = nullptr; // it had a parent already
    }

    // The bars cover the inner line of the border; its outer line stays around them.
    const BRect bounds = Bounds();
    const BRect inside = BRect(bounds).InsetBy(size, size);
    // 1 for a fancy border, 0 otherwise. A target of 100 by 50 pixels with a fancy border and only
    // a vertical bar has bounds (0, 0, 117, 53), and its bar gets (102, 1, 116, 52).
    const float edge = size > 0 ? size - 1 : 0;
    const float targetRight = inside.right - (vertical ? B_V_SCROLL_BAR_WIDTH : 0);
    const float targetBottom = inside.bottom - (horizontal ? B_H_SCROLL_BAR_HEIGHT : 0);
    if (vertical) {
        // With both bars, each ends on the first line of the other, so they share one pixel and
        // leave the corner beyond it free.
        BRect frame(targetRight + 1, edge, bounds.right - edge,
                    horizontal ? targetBottom + 1 : bounds.bottom - edge);
        fVertical = new BScrollBar(frame, "_VSB_", fTarget, 0, 0, B_VERTICAL);
        AddChild(fVertical);
    }
    if (horizontal) {
        BRect frame(edge, targetBottom + 1, vertical ? targetRight + 1 : bounds.right - edge,
                    bounds.bottom - edge);
        fHorizontal = new BScrollBar(frame, "_HSB_", fTarget, 0, 0, B_HORIZONTAL);
        AddChild(fHorizontal);
    }
}

BScrollView::~BScrollView() = default;

BScrollBar* BScrollView::ScrollBar(orientation direction) const
{
    return direction == B_VERTICAL ? fVertical : fHorizontal;
}

status_t BScrollView::SetBorderHighlighted(bool highlighted)
{
    // Refused for the other styles even when switching off, since Draw looks at fHighlighted only
    // for a fancy border.
    if (fBorder != B_FANCY_BORDER)
        return B_ERROR;
    if (highlighted == fHighlighted)
        return B_OK;
    fHighlighted = highlighted;
    Invalidate();
    return B_OK;
}

void BScrollView::Draw(BRect)
{
    if (fBorder == B_NO_BORDER)
        return;
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    BRect rect = Bounds();
    if (fBorder == B_PLAIN_BORDER) {
        SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
        StrokeRect(rect);
        return;
    }
    // Sunken: shadow above and left, light below and right, a darker line inside.
    const rgb_color shadow = tint_color(panel, B_DARKEN_1_TINT);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    BeginLineArray(4);
    AddLine(rect.LeftBottom(), rect.LeftTop(), shadow);
    AddLine(rect.LeftTop(), rect.RightTop(), shadow);
    AddLine(rect.RightTop(), rect.RightBottom(), light);
    AddLine(rect.RightBottom(), rect.LeftBottom(), light);
    EndLineArray();
    rect.InsetBy(1, 1);
    // Only the inner ring changes colour; the outer one stays sunken.
    if (fHighlighted) {
        SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
        StrokeRect(rect);
        return;
    }
    const rgb_color dark = tint_color(panel, B_DARKEN_4_TINT);
    BeginLineArray(4);
    AddLine(rect.LeftBottom(), rect.LeftTop(), dark);
    AddLine(rect.LeftTop(), rect.RightTop(), dark);
    AddLine(rect.RightTop(), rect.RightBottom(), panel);
    AddLine(rect.RightBottom(), rect.LeftBottom(), panel);
    EndLineArray();
}

void BScrollView::FrameResized(float, float)
{
    // The border's lines move with the edges.
    Invalidate();
}

void BScrollView::MessageReceived(BMessage* message)
{
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        // The vertical bar wins when there are two. Without a bar the base class gets the message.
        BScrollBar* bar = fVertical != nullptr ? fVertical : fHorizontal;
        if (bar != nullptr) {
            bar->MessageReceived(message);
            return;
        }
    }
    BView::MessageReceived(message);
}
