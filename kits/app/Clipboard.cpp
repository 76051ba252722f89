/*
 * Shares a message between threads through a working copy and a published one, under a recursive
 * lock. The outermost Lock refreshes the working copy, the holder changes it, and Commit publishes
 * it. Changes not committed are lost at the next outermost Lock.
 */
#include "kits/app/Clipboard.h"

#include "kits/app/Message.h"

namespace
{

BClipboard gSystemClipboard("system");

} // namespace

BClipboard* be_clipboard = &gSystemClipboard;

BClipboard::BClipboard(const char* name)
    : fName(name != nullptr ? name : ""), fData(std::make_unique<BMessage>()),
      fPublished(std::make_unique<BMessage>())
{
}

BClipboard::~BClipboard() = default;

bool BClipboard::Lock()
{
    fMutex.lock();
    if (fLockCount++ == 0) {
        fOwner = std::this_thread::get_id();
        // Each locker starts from what was published last.
        *fData = *fPublished;
    }
    return true;
}

void BClipboard::Unlock()
{
    if (!IsLocked())
        return;
    // The owner is cleared before the mutex is released; done afterwards, it could wipe out the
    // next locker's id.
    if (--fLockCount == 0)
        fOwner = std::thread::id();
    fMutex.unlock();
}

bool BClipboard::IsLocked() const
{
    return fOwner.load() == std::this_thread::get_id();
}

status_t BClipboard::Clear()
{
    if (!IsLocked())
        return B_ERROR;
    fData->MakeEmpty();
    return B_OK;
}

status_t BClipboard::Commit()
{
    if (!IsLocked())
        return B_ERROR;
    *fPublished = *fData;
    fCount++;
    return B_OK;
}

status_t BClipboard::Revert()
{
    if (!IsLocked())
        return B_ERROR;
    *fData = *fPublished;
    return B_OK;
}

BMessage* BClipboard::Data() const
{
    return IsLocked() ? fData.get() : nullptr;
}

uint32 BClipboard::SystemCount() const
{
    return fCount;
}
