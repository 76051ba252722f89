// A message loop with a queue and a thread of its own, guarded by a recursive lock.
//
// The loop thread holds the lock while it handles one message, so another thread that
// calls Lock() waits until the loop is between messages. The queue is swapped out under
// its own mutex and dispatched after releasing it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kits/app/Handler.h"
#include "kits/kernel/OS.h"

class BMessage;
class BMessenger;

constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

class BLooper : public BHandler
{
public:
    explicit BLooper(const char* name = nullptr);
    ~BLooper() override;

    // Starts the loop in a new thread. The looper is left unlocked. Returns the thread id.
    virtual thread_id Run();

    // Ends the loop and deletes the looper. From the loop thread: after the current
    // message. From another thread, which must hold the lock: the loop ends, the thread
    // is joined, then the looper is deleted.
    virtual void Quit();

    // Asked before the looper quits on B_QUIT_REQUESTED; the default agrees.
    virtual bool QuitRequested();

    // Queues a message for a handler of this looper (the preferred handler when none is
    // given). The looper copies the message.
    status_t PostMessage(uint32 what);
    status_t PostMessage(BMessage* message, BHandler* handler = nullptr,
                         BHandler* replyTo = nullptr);

    // Hands a message to its handler; the default calls MessageReceived, and for
    // B_QUIT_REQUESTED calls QuitRequested and then Quit when it agreed.
    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    void MessageReceived(BMessage* message) override;

    // The message being handled right now, or null.
    BMessage* CurrentMessage() const { return fCurrentMessage; }

    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;
    BHandler* FindHandlerByToken(int32 token) const;

    // The handler that gets messages posted without a target; the looper itself when
    // none was set.
    virtual BHandler* PreferredHandler() const;
    void SetPreferredHandler(BHandler* handler);

    // Recursive lock: the owning thread may lock again; each Lock needs its Unlock.
    bool Lock();
    void Unlock();
    bool IsLocked() const; // held by the calling thread
    status_t LockWithTimeout(bigtime_t timeout);
    thread_id LockingThread() const;
    int32 CountLocks() const;

    thread_id Thread() const { return fThread; }
    bool IsRunning() const { return fRunning; }
    int32 CountQueuedMessages() const;

    // Blocks until the queue is empty and the last message taken has been handled: every
    // message queued before this call, and what they queued meanwhile. Must not be
    // called from the loop thread or with the lock held. False when the loop ended or
    // the timeout passed first.
    bool WaitForIdle(bigtime_t timeout = 10'000'000);
    // The same for a looper named by its token, safe even when that looper may be
    // deleting itself meanwhile; false when it has gone.
    static bool WaitForIdle(int32 looperToken, bigtime_t timeout);

    // The looper of the calling thread, or null.
    static BLooper* LooperForThread(thread_id thread);

    // Identifies a looper across threads; messengers use it to detect a looper that has
    // gone. Posting through a token whose looper is gone fails with B_BAD_HANDLER.
    int32 LooperToken() const { return fLooperToken; }
    static status_t PostToToken(int32 looperToken, int32 handlerToken, const BMessage& message,
                                const BMessenger* replyTo);
    static bool IsTokenValid(int32 looperToken);
    // Locks the looper named by the token and returns it, or null when it has gone or
    // goes while we wait for its lock. Safe against a looper deleting itself meanwhile.
    // A timeout (microseconds) other than B_INFINITE_TIMEOUT gives up after that long.
    static BLooper* LockLooperForToken(int32 looperToken, bigtime_t timeout = B_INFINITE_TIMEOUT);

protected:
    // Runs the loop in the calling thread until Quit; used by BApplication::Run.
    void Loop();
    // Called in the loop thread each time the queue has been drained; windows draw here.
    virtual void QueueDrained() {}
    // Called once in the loop thread when the loop is over, before deletion.
    virtual void LoopEnded() {}
    // Makes the calling thread the loop thread (for loops run in place).
    void AdoptCallingThread();
    // Blocks until every looper that quit from its own thread has been deleted, so that
    // none outlives the application, which waits here as it goes.
    static void WaitForLoopersEndingThemselves();

public:
    // Handles queued messages until `done` is true; for nested loops (modal waits) run
    // by the loop thread itself, which holds the lock. Whoever sets `done` from another
    // thread calls WakeUp afterwards.
    void RunNestedLoop(const std::atomic<bool>& done);
    void WakeUp();
    // True while the loop thread waits in RunNestedLoop (an alert of its own is up).
    bool IsInNestedLoop() const { return fNestedDepth > 0; }

private:
    // Counts of messages posted and handled, shared with waiters so that a looper may go
    // while someone waits for it.
    struct IdleGate {
        std::mutex mutex;
        std::condition_variable condition;
        uint64 posted = 0;
        uint64 completed = 0;
        bool done = false;
        bool Wait(bigtime_t timeout);
    };
    struct Envelope {
        std::unique_ptr<BMessage> message;
        int32 handlerToken; // -1: preferred handler
    };
    status_t Enqueue(std::unique_ptr<BMessage> message, int32 handlerToken);
    void DispatchEnvelope(Envelope& envelope);
    // Gives up every level of the lock the calling thread holds, in one step.
    void UnlockFully();
    void ThreadEntry();
    void FinishBatch(size_t count);

    std::vector<BHandler*> fHandlers;
    BHandler* fPreferred = nullptr;
    BMessage* fCurrentMessage = nullptr;

    mutable std::mutex fQueueMutex;
    std::condition_variable fQueueCondition;
    std::deque<Envelope> fQueue;
    std::shared_ptr<IdleGate> fIdle = std::make_shared<IdleGate>();

    mutable std::mutex fLockMutex;
    std::condition_variable fLockCondition;
    std::thread::id fOwner;
    int32 fLockCount = 0;
    // While a looper is being deleted, waiting lockers give up; those that found it
    // through its token keep it alive (pinned) until they have.
    bool fDying = false;
    int32 fPins = 0;
    std::condition_variable fPinCondition;

    std::thread fThreadObject;
    thread_id fThread = -1;
    std::atomic<bool> fRunning = false;
    bool fQuitting = false;
    int32 fNestedDepth = 0; // touched by the loop thread only
    bool fLoopDone = false; // guarded by fQueueMutex
    bool fJoiner = false;   // another thread quits us and will delete us; fQueueMutex
    int32 fLooperToken;
    // Quit from its own loop: counted among the loopers deleting themselves until gone.
    bool fEndsItself = false;
};
