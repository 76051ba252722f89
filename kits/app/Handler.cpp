/*
 * Numbers handlers from an atomic counter, so threads can create them at once, and passes
 * unhandled messages along the next-handler chain.
 */
#include "kits/app/Handler.h"

#include <atomic>

#include "kits/app/Looper.h"

namespace
{
std::atomic<int32> gNextHandlerToken{1};
}

BHandler::BHandler(const char* name)
    : fName(name != nullptr ? name : ""), fToken(gNextHandlerToken++)
{
}

BHandler::~BHandler()
{
    // A looper is its own handler, and its BLooper part is already destroyed when this runs.
    if (fLooper != nullptr && fLooper != this)
        fLooper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message)
{
    if (fNextHandler != nullptr && fNextHandler != this)
        fNextHandler->MessageReceived(message);
}

void BHandler::SetName(const char* name)
{
    fName = name != nullptr ? name : "";
}

bool BHandler::LockLooper()
{
    return fLooper != nullptr && fLooper->Lock();
}

void BHandler::UnlockLooper()
{
    if (fLooper != nullptr)
        fLooper->Unlock();
}
