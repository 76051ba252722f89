/*
 * Offers each message to the recorder first, so that one it takes never reaches BWindow's own
 * handling.
 */
#include "tests/harness/RecordingWindow.h"

#include <utility>

namespace harness
{

RecordingWindow::RecordingWindow(BRect frame, const char* title, std::vector<uint32> whats)
    : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS),
      recorder(std::move(whats))
{
}

void RecordingWindow::MessageReceived(BMessage* message)
{
    if (!recorder.Record(message))
        BWindow::MessageReceived(message);
}

} // namespace harness
