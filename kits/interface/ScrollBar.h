// A scroll bar: arrows at both ends and a thumb in a track, tied to a target view whose
// content it scrolls.
//
// The value runs over the range [min, max]; it is the target's bounds' top (vertical
// bar) or left (horizontal bar). Setting the value, from code or by the user, clamps it
// to the range and, when it changed, calls ValueChanged, which scrolls the target.
// A click on an arrow moves the value by the small step, a click in the track by the
// large step towards the pointer, and the thumb follows the pointer while dragged. The
// mouse wheel over the bar moves it by three small steps a notch. A bar whose range is
// empty (min == max) shows no thumb and takes no clicks.
#pragma once

#include "kits/interface/View.h"

inline constexpr float B_V_SCROLL_BAR_WIDTH = 14;
inline constexpr float B_H_SCROLL_BAR_HEIGHT = 14;

class BScrollBar : public BView
{
public:
    BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
               orientation direction);
    ~BScrollBar() override;

    void SetValue(float value);
    float Value() const { return fValue; }
    // Scrolls the target so that its bounds start at newValue along the bar.
    virtual void ValueChanged(float newValue);

    // A max below min is taken as min. The value is clamped into the new range.
    void SetRange(float min, float max);
    void GetRange(float* min, float* max) const;
    // The share of the content that shows, 0 to 1: the thumb's share of the track.
    void SetProportion(float proportion);
    float Proportion() const { return fProportion; }
    void SetSteps(float smallStep, float largeStep);
    void GetSteps(float* smallStep, float* largeStep) const;

    // The view scrolled; it is not owned and may be null.
    void SetTarget(BView* target) { fTarget = target; }
    BView* Target() const { return fTarget; }
    orientation Orientation() const { return fOrientation; }

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
    void MouseUp(BPoint where) override;
    void MessageReceived(BMessage* message) override;
    void DetachedFromWindow() override;
    // A scroll bar whose value is Value() in the range; enabled while the range is not
    // empty.
    void GetAccessibleNode(AccessibleNode* node) const override;

private:
    enum class Part { None, LessArrow, MoreArrow, LessTrack, MoreTrack, Thumb };

    float Along(BPoint point) const;
    float ArrowLength() const;
    BRect ArrowFrame(bool less) const;
    BRect TrackFrame() const;
    BRect ThumbFrame() const;
    float ThumbLength() const;
    bool IsActive() const { return fMax > fMin; }
    Part PartAt(BPoint point) const;
    void DrawArrow(bool less);

    BView* fTarget;
    orientation fOrientation;
    float fMin;
    float fMax;
    float fValue;
    float fProportion = 0;
    float fSmallStep = 1;
    float fLargeStep = 10;
    Part fPressed = Part::None;
    float fGrab = 0; // where along the thumb the pointer took it
};
