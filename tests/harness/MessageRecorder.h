// Keeps copies of the messages it is handed, from any thread, for the test to read and to
// wait on: every message, or only those whose `what` it was told. The recording looper
// and window keep their messages in one of these.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "kits/app/Message.h"

namespace harness
{

class MessageRecorder
{
public:
    // Records every message, or only those whose `what` is one of `whats`.
    explicit MessageRecorder(std::vector<uint32> whats = {}) : fWhats(std::move(whats)) {}

    // Keeps a copy when the message is one to record; false when it is not, for the
    // caller to handle it as it would otherwise.
    bool Record(const BMessage* message)
    {
        if (!fWhats.empty() &&
            std::find(fWhats.begin(), fWhats.end(), message->what) == fWhats.end())
            return false;
        std::lock_guard guard(fMutex);
        fMessages.push_back(*message);
        fArrived.notify_all();
        return true;
    }

    std::vector<BMessage> Messages() const
    {
        std::lock_guard guard(fMutex);
        return fMessages;
    }
    std::vector<BMessage> Messages(uint32 what) const
    {
        std::vector<BMessage> result;
        for (const BMessage& message : Messages()) {
            if (message.what == what)
                result.push_back(message);
        }
        return result;
    }
    size_t Count(uint32 what) const { return Messages(what).size(); }

    // True once `done` holds for the messages recorded so far, asked again as each one
    // comes; false when the deadline passed first. `done` is called with the recorder
    // locked.
    bool WaitUntil(const std::function<bool(const std::vector<BMessage>& messages)>& done,
                   std::chrono::milliseconds deadline = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(fMutex);
        return fArrived.wait_for(lock, deadline, [&] { return done(fMessages); });
    }
    // Until at least `count` messages have been recorded, or `count` of `what`.
    bool WaitForCount(size_t count,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) const
    {
        return WaitUntil(
            [&](const std::vector<BMessage>& messages) { return messages.size() >= count; },
            deadline);
    }
    bool WaitForCount(uint32 what, size_t count,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) const
    {
        return WaitUntil(
            [&](const std::vector<BMessage>& messages) {
                return size_t(std::count_if(messages.begin(), messages.end(),
                                            [&](const BMessage& m) { return m.what == what; })) >=
                       count;
            },
            deadline);
    }

private:
    const std::vector<uint32> fWhats;
    mutable std::mutex fMutex;
    mutable std::condition_variable fArrived;
    std::vector<BMessage> fMessages;
};

} // namespace harness
