// Keeps copies of the messages it is handed, from any thread, for the test to read.
#pragma once

#include <mutex>
#include <vector>

#include "kits/app/Message.h"

namespace harness
{

class MessageRecorder
{
public:
    void Record(const BMessage* message)
    {
        std::lock_guard guard(fMutex);
        fMessages.push_back(*message);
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

private:
    mutable std::mutex fMutex;
    std::vector<BMessage> fMessages;
};

} // namespace harness
