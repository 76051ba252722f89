/*
 * Names a target by two integer tokens instead of pointers, so that a messenger may outlive the
 * looper and handler it was made from. The constructor takes the tokens once; later calls give the
 * looper's token back to BLooper, which looks the looper up each time. The sends narrow down to
 * the overload with a BMessenger reply, which does the posting.
 */
#include "kits/app/Messenger.h"

#include "kits/app/Handler.h"
#include "kits/app/Looper.h"
#include "kits/app/Message.h"

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
    status_t status = B_OK;
    if (handler != nullptr) {
        const BLooper* owner = handler->Looper();
        // On either error both tokens stay at -1, so the messenger is left invalid even when no
        // `result` was asked for.
        if (owner == nullptr || (looper != nullptr && looper != owner)) {
            status = owner == nullptr ? B_BAD_HANDLER : B_MISMATCHED_VALUES;
        } else {
            fLooperToken = owner->LooperToken();
            fHandlerToken = handler->Token();
        }
    } else if (looper != nullptr) {
        fLooperToken = looper->LooperToken();
    } else {
        status = B_BAD_VALUE;
    }
    if (result != nullptr)
        *result = status;
}

bool BMessenger::IsValid() const
{
    return fLooperToken >= 0 && BLooper::IsTokenValid(fLooperToken);
}

BHandler* BMessenger::Target(BLooper** looper) const
{
    if (looper != nullptr)
        *looper = nullptr;
    BLooper* target = BLooper::LockLooperForToken(fLooperToken);
    if (target == nullptr)
        return nullptr;
    BHandler* handler = fHandlerToken < 0 ? nullptr : target->FindHandlerByToken(fHandlerToken);
    // The lock covers the handler lookup and ends here, so the caller receives both pointers
    // without it.
    target->Unlock();
    if (looper != nullptr)
        *looper = target;
    return handler;
}

// On true the looper is left locked, and the caller has to unlock it.
bool BMessenger::LockTarget() const
{
    return BLooper::LockLooperForToken(fLooperToken) != nullptr;
}

status_t BMessenger::SendMessage(uint32 what, BHandler* replyTo) const
{
    BMessage message(what);
    return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo) const
{
    if (replyTo == nullptr)
        return SendMessage(message, BMessenger());
    return SendMessage(message, BMessenger(replyTo));
}

status_t BMessenger::SendMessage(BMessage* message, BMessenger replyTo) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    if (fLooperToken < 0)
        return B_BAD_HANDLER;
    return BLooper::PostToToken(fLooperToken, fHandlerToken, *message,
                                replyTo.fLooperToken >= 0 ? &replyTo : nullptr);
}

bool BMessenger::operator==(const BMessenger& other) const
{
    return fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken;
}
