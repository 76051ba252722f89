/*
 * Holds one owned message and one messenger, and turns a call to Invoke into a stamped copy sent
 * to that messenger. Both SetTarget overloads record in fHasTarget whether a real target was
 * given; Invoke reads the flag at each send, so DefaultTarget is asked at that moment and its
 * answer may differ between calls.
 */
#include "kits/interface/Invoker.h"

#include <chrono>

#include "kits/app/Handler.h"
#include "kits/app/Looper.h"
#include "kits/app/Message.h"

namespace
{

int64 NowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : fMessage(message)
{
    // SetTarget is virtual, but during construction this runs BInvoker's own version, not a
    // subclass's override.
    SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target) : fMessage(message)
{
    SetTarget(target);
}

BInvoker::~BInvoker() = default;

status_t BInvoker::SetMessage(BMessage* message)
{
    // Resetting to the pointer already held would delete the message and keep a dangling pointer.
    if (message != fMessage.get())
        fMessage.reset(message);
    return B_OK;
}

uint32 BInvoker::Command() const
{
    return fMessage ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
    fMessenger = BMessenger();
    fHasTarget = false;
    if (handler == nullptr && looper == nullptr)
        return B_OK;
    status_t status;
    BMessenger messenger(handler, looper, &status);
    if (status != B_OK)
        return B_BAD_VALUE;
    fMessenger = messenger;
    fHasTarget = true;
    return B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
    fMessenger = messenger;
    fHasTarget = messenger != BMessenger();
    return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
    if (!fHasTarget) {
        if (looper != nullptr)
            *looper = nullptr;
        return nullptr;
    }
    return fMessenger.Target(looper);
}

status_t BInvoker::Invoke(BMessage* message)
{
    if (message == nullptr)
        message = fMessage.get();
    if (message == nullptr)
        return B_BAD_VALUE;

    BMessage copy(*message);
    // Adding under an existing name appends a value, so stamps left from an earlier send are
    // removed first.
    copy.RemoveName("when");
    copy.AddInt64("when", NowMicroseconds());
    copy.RemoveName("source");
    copy.AddPointer("source", InvokeSource());

    BMessenger target = fHasTarget ? fMessenger : DefaultTarget();
    return target.SendMessage(&copy);
}
