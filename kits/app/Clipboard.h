// A clipboard shared by the threads of the process. Its data is a message whose fields
// are MIME types ("text/plain" holds text). Data() may be read and changed only between
// Lock and Unlock; Commit publishes the changes made since Clear.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kits/support/SupportDefs.h"

class BMessage;

class BClipboard
{
public:
    explicit BClipboard(const char* name);
    ~BClipboard();

    BClipboard(const BClipboard&) = delete;
    BClipboard& operator=(const BClipboard&) = delete;

    const char* Name() const { return fName.c_str(); }

    // Recursive, as the platform's locks are.
    bool Lock();
    void Unlock();
    bool IsLocked() const;

    // Empties the working copy (nothing is published until Commit).
    status_t Clear();
    // Publishes the working copy; B_ERROR without the lock.
    status_t Commit();
    // Throws away the changes since the last Commit.
    status_t Revert();
    // The working copy; null without the lock.
    BMessage* Data() const;
    // Counts Commits, so a reader can tell the clipboard changed.
    uint32 SystemCount() const;

private:
    std::string fName;
    std::recursive_mutex fMutex;
    std::atomic<std::thread::id> fOwner;
    int32 fLockCount = 0;                 // touched by the owner only
    std::unique_ptr<BMessage> fData;      // the working copy
    std::unique_ptr<BMessage> fPublished; // what Commit published
    std::atomic<uint32> fCount = 0;
};

// The clipboard text views cut, copy and paste with.
extern BClipboard* be_clipboard;
