// The small window on screen during an encode run: the file being encoded, its place in
// the list, and "Skip file" and "Stop encoding", whose messages go to the target window.
// It holds no logic: the run fills its labels, enables its buttons and shows, moves and
// hides it, always with this window locked. Modal to the application while shown; it has
// no close box, so only its buttons and the end of the run take it away.
#pragma once

#include "interface/Window.h"

class BButton;
class BStringView;
class BView;

class ProgressWindow : public BWindow
{
public:
    // Built hidden, both labels "#". The caller starts its loop (Run).
    explicit ProgressWindow(BWindow* target);
    ~ProgressWindow() override;

    BStringView* fileNameView = nullptr;   // "FileName"
    BStringView* fileNumberView = nullptr; // "FileNumber"
    BButton* skipButton = nullptr;         // "SkipFile"
    BButton* stopButton = nullptr;         // "StopEncoding"

private:
    BView* backView = nullptr;
};
