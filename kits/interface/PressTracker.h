// What the mouse does to a control that acts on a click (a button, a check box), from
// the press to the release, apart from how the control looks:
//
//   event          afterwards: tracking  shown pressed     the release invokes
//   Down(inside)               yes       inside
//   Moved(inside)              (same)    inside, while tracking
//   Up(true)                   no        no                once tracking
//   Up(false)                  no        no                never
//
// Moves and releases without a press of the control's own change nothing. Each call
// says whether the pressed look changed, so that the control redraws only then.
#pragma once

class PressTracker
{
public:
    struct Step {
        bool redraw = false; // IsPressed() changed
        bool invoke = false; // the release completes a click
    };

    Step Down(bool inside);
    Step Moved(bool inside);
    Step Up(bool inside);
    // Forgets a press in progress without invoking: the control left its window.
    void Cancel();

    bool IsTracking() const { return fTracking; }
    bool IsPressed() const { return fPressed; }

private:
    Step ShowPressed(bool pressed);

    bool fTracking = false; // the mouse went down on the control and is still down
    bool fPressed = false;
};
