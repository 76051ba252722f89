// Something that sends a message when it is used: a button, a menu item, a list.
//
// The invoker owns its model message. Invoke posts a copy of it with "when" (int64,
// microseconds) and "source" (pointer to the object invoked) added, to the target set
// with SetTarget, or, when none was set, to DefaultTarget() (for controls: their window).
#pragma once

#include <memory>

#include "kits/app/Messenger.h"
#include "kits/support/SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BInvoker
{
public:
    BInvoker();
    // Takes ownership of message (which may be null).
    BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
    BInvoker(BMessage* message, BMessenger target);
    virtual ~BInvoker();

    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // Takes ownership of message and deletes the previous one; null clears it.
    virtual status_t SetMessage(BMessage* message);
    BMessage* Message() const { return fMessage.get(); }
    // The message's what, or 0 when there is none.
    uint32 Command() const;

    // A handler that belongs to a looper, or a looper alone (its preferred handler gets
    // the messages). Both null clears the target. B_BAD_VALUE (target cleared) for a
    // handler in no looper, or in a looper other than the one given.
    virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
    virtual status_t SetTarget(BMessenger messenger);
    bool IsTargetLocal() const { return true; }
    // The handler set as target (null for a looper's preferred handler, when none was
    // set, or when it has gone); *looper gets its looper.
    BHandler* Target(BLooper** looper = nullptr) const;
    BMessenger Messenger() const { return fMessenger; }

    // Posts a copy of message, or of Message() when it is null. B_BAD_VALUE when there
    // is no message at all, B_BAD_HANDLER when there is nowhere to send it.
    virtual status_t Invoke(BMessage* message = nullptr);

protected:
    // Where messages go when no target was set; invalid by default.
    virtual BMessenger DefaultTarget() const { return BMessenger(); }
    // The pointer put in "source".
    virtual const void* InvokeSource() const { return this; }

private:
    std::unique_ptr<BMessage> fMessage;
    BMessenger fMessenger;
    bool fHasTarget = false;
};
