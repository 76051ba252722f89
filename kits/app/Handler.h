// Something that handles messages: a target inside a looper.
#pragma once

#include <string>

#include "kits/support/SupportDefs.h"

class BLooper;
class BMessage;

class BHandler
{
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();

    // The default passes the message to the next handler, or answers nothing when
    // there is none.
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const { return fLooper; }
    const char* Name() const { return fName.c_str(); }
    void SetName(const char* name);

    BHandler* NextHandler() const { return fNextHandler; }
    void SetNextHandler(BHandler* handler) { fNextHandler = handler; }

    // Identifies the handler across threads; a message aimed at a token whose handler
    // has gone is dropped.
    int32 Token() const { return fToken; }

    // Locks the handler's looper; false when the handler has none.
    bool LockLooper();
    void UnlockLooper();

private:
    friend class BLooper;
    std::string fName;
    BLooper* fLooper = nullptr;
    BHandler* fNextHandler = nullptr;
    int32 fToken;
};
