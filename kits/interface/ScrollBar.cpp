/*
 * Maps a value in a range onto a thumb between two arrows, and mouse and wheel input back onto the
 * value. Input and range changes move the value through SetValue, which clamps it, redraws the
 * track and calls ValueChanged to scroll the target. The geometry methods work everything out from
 * Bounds on each call, so a resize leaves nothing stale, and drawing and hit testing agree because
 * they share them. fPressed holds the part under the mouse from MouseDown to MouseUp and steers
 * both dragging and the pressed look of the arrows.
 */
#include "kits/interface/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"

namespace
{

constexpr float kMinThumbLength = 12;
constexpr float kWheelSteps = 3;

} // namespace

// A vertical bar keeps to the right edge and stretches in height, a horizontal one keeps to the
// bottom and stretches in width. The value starts at min without a call to ValueChanged, so the
// target is not scrolled here.
BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
                       orientation direction)
    : BView(frame, name,
            direction == B_VERTICAL ? B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM
                                    : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
            B_WILL_DRAW | B_FRAME_EVENTS),
      fTarget(target), fOrientation(direction), fMin(min), fMax(std::max(min, max)), fValue(min)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BScrollBar::~BScrollBar() = default;

// --- Value, range and steps ----------------------------------------------------------------

void BScrollBar::SetValue(float value)
{
    // Clamping comes before the comparison, so a step past an end where the value already rests
    // neither redraws nor scrolls.
    value = std::clamp(value, fMin, fMax);
    if (value == fValue)
        return;
    // Stored before ValueChanged runs, so that a call back into SetValue with the same value stops
    // at the comparison above.
    fValue = value;
    Invalidate(TrackFrame());
    ValueChanged(value);
}

void BScrollBar::ValueChanged(float newValue)
{
    if (fTarget == nullptr)
        return;
    // The other axis keeps the target's current origin, so a vertical and a horizontal bar can
    // share one target.
    BPoint origin = fTarget->Bounds().LeftTop();
    if (fOrientation == B_VERTICAL)
        origin.y = newValue;
    else
        origin.x = newValue;
    fTarget->ScrollTo(origin);
}

void BScrollBar::SetRange(float min, float max)
{
    // A max below min is raised to min, which keeps the bounds in order for std::clamp in
    // SetValue.
    max = std::max(min, max);
    if (min == fMin && max == fMax)
        return;
    const bool wasActive = IsActive();
    fMin = min;
    fMax = max;
    // Arrows change their look when the bar becomes active or idle.
    Invalidate(wasActive != IsActive() ? Bounds() : TrackFrame());
    // Pulls the value into the new range: 250 in 0 to 300 becomes 100 when the range shrinks to 0
    // to 100, and the target scrolls along. A value that still fits changes nothing.
    SetValue(fValue);
}

void BScrollBar::GetRange(float* min, float* max) const
{
    if (min != nullptr)
        *min = fMin;
    if (max != nullptr)
        *max = fMax;
}

void BScrollBar::SetProportion(float proportion)
{
    proportion = std::clamp(proportion, 0.0f, 1.0f);
    if (proportion == fProportion)
        return;
    fProportion = proportion;
    Invalidate(TrackFrame());
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
    fSmallStep = std::max(0.0f, smallStep);
    fLargeStep = std::max(0.0f, largeStep);
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
    if (smallStep != nullptr)
        *smallStep = fSmallStep;
    if (largeStep != nullptr)
        *largeStep = fLargeStep;
}

// --- Geometry ------------------------------------------------------------------------------
// Everything is measured along the bar: y for a vertical bar, x for a horizontal one.

float BScrollBar::Along(BPoint point) const
{
    return fOrientation == B_VERTICAL ? point.y : point.x;
}

float BScrollBar::ArrowLength() const
{
    const BRect bounds = Bounds();
    const float across = (fOrientation == B_VERTICAL ? bounds.Width() : bounds.Height()) + 1;
    const float length = (fOrientation == B_VERTICAL ? bounds.Height() : bounds.Width()) + 1;
    // Arrows are square until the bar gets too short, then they share its length: a bar 15 wide
    // and 130 long has arrows of 15, one only 20 long has arrows of 10 and no track left.
    return std::min(across, std::floor(length / 2));
}

BRect BScrollBar::ArrowFrame(bool less) const
{
    BRect frame = Bounds();
    const float arrow = ArrowLength();
    if (fOrientation == B_VERTICAL) {
        if (less)
            frame.bottom = frame.top + arrow - 1;
        else
            frame.top = frame.bottom - arrow + 1;
    } else {
        if (less)
            frame.right = frame.left + arrow - 1;
        else
            frame.left = frame.right - arrow + 1;
    }
    return frame;
}

// What the two arrows leave over. With no length left the far edge lies one before the near one,
// which ThumbLength sees as length 0.
BRect BScrollBar::TrackFrame() const
{
    BRect frame = Bounds();
    const float arrow = ArrowLength();
    if (fOrientation == B_VERTICAL) {
        frame.top += arrow;
        frame.bottom -= arrow;
    } else {
        frame.left += arrow;
        frame.right -= arrow;
    }
    return frame;
}

float BScrollBar::ThumbLength() const
{
    const BRect track = TrackFrame();
    const float length = (fOrientation == B_VERTICAL ? track.Height() : track.Width()) + 1;
    if (length <= 0)
        return 0;
    // Without a proportion the thumb takes a tenth of the track. On a track of 100, a proportion
    // of 0.25 gives 25; none gives 10, raised to the minimum of 12. The track's length is the last
    // limit, so on a very short track the thumb may be smaller than the minimum.
    const float proportional =
        fProportion > 0 ? std::round(length * fProportion) : std::round(length / 10);
    return std::min(length, std::max(kMinThumbLength, proportional));
}

BRect BScrollBar::ThumbFrame() const
{
    // An idle bar has no thumb; returning here also keeps an empty range away from the division
    // below.
    if (!IsActive())
        return BRect();
    const BRect track = TrackFrame();
    const float thumb = ThumbLength();
    if (thumb <= 0)
        return BRect();
    const float start = fOrientation == B_VERTICAL ? track.top : track.left;
    const float room = (fOrientation == B_VERTICAL ? track.Height() : track.Width()) + 1 - thumb;
    // The thumb's start can move over the track less the thumb itself. With a track of 100
    // starting at 15, a thumb of 25 and the value 100 in 0 to 300, the room is 75, the offset 25,
    // and the thumb covers 40 to 64.
    const float offset = std::floor(room * (fValue - fMin) / (fMax - fMin));
    BRect frame = track;
    if (fOrientation == B_VERTICAL) {
        frame.top = start + offset;
        frame.bottom = frame.top + thumb - 1;
    } else {
        frame.left = start + offset;
        frame.right = frame.left + thumb - 1;
    }
    return frame;
}

BScrollBar::Part BScrollBar::PartAt(BPoint point) const
{
    if (!Bounds().Contains(point) || !IsActive())
        return Part::None;
    if (ArrowFrame(true).Contains(point))
        return Part::LessArrow;
    if (ArrowFrame(false).Contains(point))
        return Part::MoreArrow;
    const BRect thumb = ThumbFrame();
    if (thumb.Contains(point))
        return Part::Thumb;
    // Arrows and thumb are ruled out by now, so the point is on the track and only its side of the
    // thumb matters.
    const float thumbStart = fOrientation == B_VERTICAL ? thumb.top : thumb.left;
    return Along(point) < thumbStart ? Part::LessTrack : Part::MoreTrack;
}

// --- Input ---------------------------------------------------------------------------------

void BScrollBar::MouseDown(BPoint where)
{
    fPressed = PartAt(where);
    switch (fPressed) {
    case Part::None:
        return;
    case Part::LessArrow:
        SetValue(fValue - fSmallStep);
        break;
    case Part::MoreArrow:
        SetValue(fValue + fSmallStep);
        break;
    case Part::LessTrack:
        SetValue(fValue - fLargeStep);
        break;
    case Part::MoreTrack:
        SetValue(fValue + fLargeStep);
        break;
    case Part::Thumb: {
        const BRect thumb = ThumbFrame();
        // Remembers how far into the thumb it was grabbed, so that it doesn't jump to the mouse at
        // the first move.
        fGrab = Along(where) - (fOrientation == B_VERTICAL ? thumb.top : thumb.left);
        break;
    }
    }
    // The whole bar, since SetValue redraws at most the track and the pressed arrow lies outside
    // it.
    Invalidate();
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (fPressed != Part::Thumb)
        return;
    const BRect track = TrackFrame();
    const float start = fOrientation == B_VERTICAL ? track.top : track.left;
    const float room =
        (fOrientation == B_VERTICAL ? track.Height() : track.Width()) + 1 - ThumbLength();
    // A thumb that fills the track can't be dragged, and room is the divisor below.
    if (room <= 0)
        return;
    const float offset = Along(where) - fGrab - start;
    // The inverse of ThumbFrame: grabbed 5 pixels in, with the mouse at 45 and the track starting
    // at 15, the offset is 25; of a room of 75 in 0 to 300 that is 100. Dragging past an end is
    // clamped by SetValue.
    SetValue(fMin + (fMax - fMin) * offset / room);
}

void BScrollBar::MouseUp(BPoint)
{
    if (fPressed == Part::None)
        return;
    fPressed = Part::None;
    Invalidate();
}

void BScrollBar::DetachedFromWindow()
{
    // Ends a drag in progress, so that later moves don't go on changing the value.
    fPressed = Part::None;
}

void BScrollBar::MessageReceived(BMessage* message)
{
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        float dy = 0;
        float dx = 0;
        message->FindFloat("be:wheel_delta_y", &dy);
        message->FindFloat("be:wheel_delta_x", &dx);
        // A horizontal bar prefers sideways movement but falls back to the vertical delta, so a
        // plain wheel scrolls it too. A delta missing from the message counts as 0.
        const float delta = fOrientation == B_HORIZONTAL && dx != 0 ? dx : dy;
        SetValue(fValue + delta * kWheelSteps * fSmallStep);
        return;
    }
    BView::MessageReceived(message);
}

// --- Drawing -------------------------------------------------------------------------------

void BScrollBar::Draw(BRect)
{
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const rgb_color frameColor = tint_color(panel, B_DARKEN_3_TINT);
    const BRect bounds = Bounds();

    SetHighColor(IsActive() ? tint_color(panel, B_DARKEN_1_TINT) : panel);
    FillRect(bounds);
    SetHighColor(frameColor);
    StrokeRect(bounds);

    DrawArrow(true);
    DrawArrow(false);

    // The arrows are drawn before this point because an idle bar still shows them; it has no thumb
    // and ends here.
    const BRect thumb = ThumbFrame();
    if (!thumb.IsValid())
        return;
    // A raised knob, lit from the top left.
    SetHighColor(frameColor);
    StrokeRect(thumb);
    BRect face = thumb.InsetByCopy(1, 1);
    if (!face.IsValid())
        return;
    SetHighColor(panel);
    FillRect(face);
    BeginLineArray(4);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);
    AddLine(face.LeftBottom(), face.LeftTop(), light);
    AddLine(face.LeftTop(), face.RightTop(), light);
    AddLine(face.RightTop(), face.RightBottom(), shadow);
    AddLine(face.RightBottom(), face.LeftBottom(), shadow);
    EndLineArray();
}

void BScrollBar::DrawArrow(bool less)
{
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const BRect box = ArrowFrame(less);
    if (!box.IsValid())
        return;
    const bool pressed = fPressed == (less ? Part::LessArrow : Part::MoreArrow);

    SetHighColor(tint_color(panel, B_DARKEN_3_TINT));
    StrokeRect(box);
    BRect face = box.InsetByCopy(1, 1);
    if (!face.IsValid())
        return;
    SetHighColor(pressed ? tint_color(panel, B_DARKEN_1_TINT) : panel);
    FillRect(face);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);
    BeginLineArray(4);
    // Swapping light and shadow makes the pressed arrow look sunken.
    AddLine(face.LeftBottom(), face.LeftTop(), pressed ? shadow : light);
    AddLine(face.LeftTop(), face.RightTop(), pressed ? shadow : light);
    AddLine(face.RightTop(), face.RightBottom(), pressed ? light : shadow);
    AddLine(face.RightBottom(), face.LeftBottom(), pressed ? light : shadow);
    EndLineArray();

    // A small solid triangle pointing away from the track.
    const float cx = std::floor((box.left + box.right) / 2);
    const float cy = std::floor((box.top + box.bottom) / 2);
    // In a 15 by 15 box at the origin, Width() is 14 and size 3: the upper arrow has its tip at
    // 5.5 and its base at 8.5, centred on 7. The lower limit of 1 keeps a triangle in tiny boxes.
    const float size = std::max(1.0f, std::floor(std::min(box.Width(), box.Height()) / 4));
    SetHighColor(IsActive() ? ui_color(B_CONTROL_TEXT_COLOR)
                            : tint_color(panel, B_DISABLED_LABEL_TINT));
    if (fOrientation == B_VERTICAL) {
        const float tip = less ? cy - size / 2 : cy + size / 2;
        const float base = less ? tip + size : tip - size;
        FillTriangle(BPoint(cx, tip), BPoint(cx - size, base), BPoint(cx + size, base));
    } else {
        const float tip = less ? cx - size / 2 : cx + size / 2;
        const float base = less ? tip + size : tip - size;
        FillTriangle(BPoint(tip, cy), BPoint(base, cy - size), BPoint(base, cy + size));
    }
}

// --- Accessibility -------------------------------------------------------------------------

void BScrollBar::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::ScrollBar;
    // States are added to those already in the node, not put in their place.
    node->states |= fOrientation == B_VERTICAL ? B_ACCESSIBLE_VERTICAL : B_ACCESSIBLE_HORIZONTAL;
    if (IsActive())
        node->states |= B_ACCESSIBLE_ENABLED;
    node->hasValue = true;
    node->value = {fValue, fMin, fMax};
}
