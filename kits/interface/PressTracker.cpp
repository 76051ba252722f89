/*
 * Follows one press from mouse down to release; Down, Moved and Up change the pressed look through
 * ShowPressed, which reports whether it really changed.
 */
#include "kits/interface/PressTracker.h"

PressTracker::Step PressTracker::ShowPressed(bool pressed)
{
    Step step;
    step.redraw = pressed != fPressed;
    fPressed = pressed;
    return step;
}

PressTracker::Step PressTracker::Down(bool inside)
{
    fTracking = true;
    return ShowPressed(inside);
}

PressTracker::Step PressTracker::Moved(bool inside)
{
    if (!fTracking)
        return {};
    return ShowPressed(inside);
}

PressTracker::Step PressTracker::Up(bool inside)
{
    if (!fTracking)
        return {};
    fTracking = false;
    // The pressed look ends wherever the release happens; only a release inside invokes.
    Step step = ShowPressed(false);
    step.invoke = inside;
    return step;
}

void PressTracker::Cancel()
{
    fTracking = false;
    fPressed = false;
}
