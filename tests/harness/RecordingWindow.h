// A titled window of fixed size that records the messages whose `what` it was told (what
// its controls and menus send) and handles the rest as any window does. Shown, it
// belongs to the application, which quits it.
#pragma once

#include <vector>

#include "kits/interface/Window.h"
#include "kits/support/Rect.h"
#include "tests/harness/MessageRecorder.h"

namespace harness
{

class RecordingWindow : public BWindow
{
public:
    RecordingWindow(BRect frame, const char* title, std::vector<uint32> whats);

    void MessageReceived(BMessage* message) override;

    MessageRecorder recorder;
};

} // namespace harness
