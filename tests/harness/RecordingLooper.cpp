/*
 * Offers each message to the recorder first and passes on to BLooper only what it declines; Start
 * runs the looper before handing it out.
 */
#include "tests/harness/RecordingLooper.h"

#include <utility>

namespace harness
{

RecordingLooper::RecordingLooper(const char* name, std::vector<uint32> whats)
    : BLooper(name), recorder(std::move(whats))
{
}

RecordingLooper::Running RecordingLooper::Start(const char* name, std::vector<uint32> whats)
{
    Running looper(new RecordingLooper(name, std::move(whats)));
    looper->Run();
    return looper;
}

void RecordingLooper::QuitWhenGone::operator()(RecordingLooper* looper) const
{
    // Quit needs the lock held and ends with the looper deleting itself, so no Unlock follows.
    if (looper->Lock())
        looper->Quit();
}

void RecordingLooper::MessageReceived(BMessage* message)
{
    if (!recorder.Record(message))
        BLooper::MessageReceived(message);
}

} // namespace harness
