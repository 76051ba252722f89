// Sends messages to a handler in a looper, from any thread. A messenger whose looper
// or handler has gone is invalid and its sends fail with B_BAD_HANDLER.
#pragma once

#include "kits/support/SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BMessenger
{
public:
    BMessenger() = default;
    // Aims at the handler (in its looper) or, when handler is null, at the looper's
    // preferred handler. B_BAD_VALUE in *result when neither gives a looper.
    explicit BMessenger(const BHandler* handler, const BLooper* looper = nullptr,
                        status_t* result = nullptr);

    bool IsValid() const;
    bool IsTargetLocal() const { return true; }
    // The target handler and its looper, or null when gone.
    BHandler* Target(BLooper** looper) const;
    bool LockTarget() const;

    status_t SendMessage(uint32 what, BHandler* replyTo = nullptr) const;
    status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr) const;
    status_t SendMessage(BMessage* message, BMessenger replyTo) const;

    bool operator==(const BMessenger& other) const;
    bool operator!=(const BMessenger& other) const { return !(*this == other); }

private:
    int32 fLooperToken = -1;
    int32 fHandlerToken = -1; // -1: the looper's preferred handler
};
