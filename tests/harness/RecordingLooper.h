// A looper that records what it is sent, for a test to hand out as a target and wait on:
// every message, or only those whose `what` it was told, the rest handled by BLooper.
// Start makes one and runs it; the pointer it returns quits it when it goes (a looper
// deletes itself when it quits), so that a test that stops early leaves none running.
#pragma once

#include <memory>
#include <vector>

#include "kits/app/Looper.h"
#include "tests/harness/MessageRecorder.h"

namespace harness
{

class RecordingLooper : public BLooper
{
public:
    struct QuitWhenGone {
        void operator()(RecordingLooper* looper) const;
    };
    using Running = std::unique_ptr<RecordingLooper, QuitWhenGone>;

    static Running Start(const char* name, std::vector<uint32> whats = {});

    void MessageReceived(BMessage* message) override;

    MessageRecorder recorder;

private:
    RecordingLooper(const char* name, std::vector<uint32> whats);
};

} // namespace harness
