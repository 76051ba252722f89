/*
 * Runs message loops and manages each looper's lock, handlers and end. Posting copies a message
 * into fQueue; the loop takes the whole queue at once, locks the looper and dispatches each
 * envelope to the handler its token names. A registry finds live loopers by token or thread, so
 * other threads can post to one or lock it without trusting an old pointer. A looper that quits in
 * its own thread deletes itself after the loop; one quit from outside is joined and deleted by
 * that thread. Mutexes nest in the order registry, then queue or lock, then idle gate.
 */
#include "kits/app/Looper.h"

#include <algorithm>
#include <map>

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/app/Messenger.h"

namespace
{

// Every live looper, by token and by loop thread, so that messengers and
// LooperForThread never touch a looper that has gone.
struct Registry {
    std::mutex mutex;
    std::map<int32, BLooper*> byToken;
    // Shared ownership lets a thread go on waiting at a gate after its looper has been deleted.
    std::map<int32, std::shared_ptr<void>> gates; // token -> the looper's IdleGate
    std::map<thread_id, BLooper*> byThread;
    int32 nextToken = 1;
    int32 endingThemselves = 0; // quit in their own thread, not yet deleted
    std::condition_variable ended;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

BLooper::BLooper(const char* name) : BHandler(name)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.mutex);
    // Tokens count up and are not handed out again, so an old token cannot reach a newer looper
    // that happens to have the same address.
    fLooperToken = registry.nextToken++;
    registry.byToken[fLooperToken] = this;
    registry.gates[fLooperToken] = fIdle;
    // The looper is its own first handler, which is why fHandlers is searched for messages aimed
    // at it too.
    AddHandler(this);
}

BLooper::~BLooper()
{
    {
        Registry& registry = TheRegistry();
        std::lock_guard guard(registry.mutex);
        // The token goes first, so no new thread can find and pin the looper. Then fDying sends
        // away those waiting for the lock, and the wait below lasts until the threads that had
        // pinned it have let go.
        registry.byToken.erase(fLooperToken);
        registry.gates.erase(fLooperToken);
    }
    {
        std::unique_lock lock(fLockMutex);
        fDying = true;
        fLockCondition.notify_all();
        fPinCondition.wait(lock, [this] { return fPins == 0; });
    }
    {
        std::lock_guard guard(fIdle->mutex);
        fIdle->done = true;
        fIdle->condition.notify_all();
    }
    {
        Registry& registry = TheRegistry();
        std::lock_guard guard(registry.mutex);
        if (fThread >= 0) {
            auto it = registry.byThread.find(fThread);
            // The thread may have been adopted by another looper since, whose entry must stay.
            if (it != registry.byThread.end() && it->second == this)
                registry.byThread.erase(it);
        }
    }
    for (BHandler* handler : fHandlers) {
        // Handlers are not owned: they live on without a looper, and their destructors then have
        // nothing to remove themselves from.
        if (handler != this)
            handler->fLooper = nullptr;
    }
    fHandlers.clear();
    if (fThreadObject.joinable())
        fThreadObject.detach();
    if (fEndsItself) {
        // Last: what is left of the looper is its own memory.
        Registry& registry = TheRegistry();
        std::lock_guard guard(registry.mutex);
        registry.endingThemselves--;
        registry.ended.notify_all();
    }
}

thread_id BLooper::Run()
{
    if (fThreadObject.joinable() || fRunning)
        return B_ALREADY_RUNNING;
    // The new thread publishes its id, then waits until fThreadObject is set: a looper
    // whose first message quits it must not delete itself before that. The handshake
    // lives in a shared block, since Run may return while the thread still touches it.
    struct Start {
        std::mutex mutex;
        std::condition_variable condition;
        thread_id id = -1;
        bool published = false;
        bool go = false;
    };
    auto start = std::make_shared<Start>();
    // Set before the thread exists, so that a Quit from outside does not take the looper for one
    // that never ran.
    fRunning = true;
    fThreadObject = std::thread([this, start] {
        AdoptCallingThread();
        {
            std::unique_lock lock(start->mutex);
            start->id = fThread;
            start->published = true;
            start->condition.notify_all();
            start->condition.wait(lock, [&] { return start->go; });
        }
        ThreadEntry();
    });
    std::unique_lock lock(start->mutex);
    start->condition.wait(lock, [&] { return start->published; });
    start->go = true;
    start->condition.notify_all();
    // The id is read from the shared block because the looper may already have quit and deleted
    // itself once go is set.
    return start->id;
}

// Called in the thread that will run the loop, before Loop: Quit compares fThread with its caller
// to choose how to end.
void BLooper::AdoptCallingThread()
{
    fThread = find_thread(nullptr);
    fRunning = true;
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.mutex);
    registry.byThread[fThread] = this;
}

void BLooper::ThreadEntry()
{
    Loop();
    LoopEnded();
    // Whoever holds the lock finishes with us before we go; a thread quitting us from
    // outside joins and deletes us itself.
    Lock();
    bool joined;
    {
        std::lock_guard guard(fQueueMutex);
        // Set by a Quit from another thread, which then waits in join and does the deleting.
        joined = fJoiner;
    }
    if (joined) {
        Unlock();
        return;
    }
    // A thread cannot join itself, and destroying a std::thread that is still joinable ends the
    // process.
    fThreadObject.detach();
    delete this;
}

void BLooper::Loop()
{
    while (true) {
        std::deque<Envelope> batch;
        {
            std::unique_lock lock(fQueueMutex);
            fQueueCondition.wait(lock, [this] { return !fQueue.empty(); });
            // Taking the whole queue frees its mutex during dispatch, so handlers can post to
            // their own looper; what they post comes in the next batch.
            batch.swap(fQueue);
        }
        size_t count = batch.size();
        Lock();
        for (Envelope& envelope : batch) {
            // A quit drops the rest of the batch, yet the whole batch is counted as completed: if
            // the third of five messages quits, the last two are not dispatched and FinishBatch
            // still adds five.
            if (fQuitting)
                break;
            DispatchEnvelope(envelope);
        }
        if (!fQuitting)
            QueueDrained();
        Unlock();
        FinishBatch(count);
        if (fQuitting)
            break;
    }
    {
        std::lock_guard guard(fQueueMutex);
        // Set under the queue mutex, so a concurrent Enqueue either gets in before and is cleared
        // here, or sees the flag and returns B_BAD_HANDLER.
        fLoopDone = true;
        fRunning = false;
        fQueue.clear();
    }
    std::lock_guard guard(fIdle->mutex);
    fIdle->done = true;
    fIdle->condition.notify_all();
}

void BLooper::FinishBatch(size_t count)
{
    std::lock_guard guard(fIdle->mutex);
    // Counted after the dispatch and QueueDrained, so a thread waiting for idle does not wake
    // before that work is done.
    fIdle->completed += count;
    fIdle->condition.notify_all();
}

// Handles messages inside a handler until done is set. It takes no lock itself: in the loop's
// thread the outer Loop still holds it.
void BLooper::RunNestedLoop(const std::atomic<bool>& done)
{
    fNestedDepth++;
    while (!done) {
        std::deque<Envelope> batch;
        {
            std::unique_lock lock(fQueueMutex);
            // Whoever sets done must call WakeUp afterwards. It takes the queue mutex, so the
            // notification cannot fall between the test of done and the sleep.
            fQueueCondition.wait(lock, [&] { return !fQueue.empty() || done; });
            batch.swap(fQueue);
        }
        size_t count = batch.size();
        for (Envelope& envelope : batch)
            DispatchEnvelope(envelope);
        QueueDrained();
        // The outer batch is not counted until its own dispatch ends, so WaitForIdle cannot
        // succeed while a nested loop runs.
        FinishBatch(count);
    }
    fNestedDepth--;
}

void BLooper::WakeUp()
{
    std::lock_guard guard(fQueueMutex);
    fQueueCondition.notify_all();
}

void BLooper::DispatchEnvelope(Envelope& envelope)
{
    BMessage* message = envelope.message.get();
    // Tested before any handler is looked up, so the loop ends whatever token the message carries.
    if (message->what == _QUIT_LOOPER_) {
        fQuitting = true;
        return;
    }
    // A negative token means that no handler was named when the message was posted.
    BHandler* handler =
        envelope.handlerToken < 0 ? PreferredHandler() : FindHandlerByToken(envelope.handlerToken);
    if (handler == nullptr)
        return; // its handler has gone
    // Saved and restored because a handler may run a nested loop, which dispatches other messages
    // before this one is finished.
    BMessage* previous = fCurrentMessage;
    fCurrentMessage = message;
    DispatchMessage(message, handler);
    fCurrentMessage = previous;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        if (QuitRequested())
            Quit();
        return;
    }
    handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

void BLooper::Quit()
{
    // Whoever deletes the looper holds its lock while it goes, so that no one who finds
    // it meanwhile can lock a half-destroyed looper.
    if (find_thread(nullptr) == fThread) {
        fQuitting = true;
        // A loop of its own deletes the looper when it ends; the loop of BApplication::Run
        // leaves that to Run's caller.
        if (fThreadObject.joinable() && !fEndsItself) {
            // Marks the looper as counted. A second Quit from the loop's thread would otherwise
            // count it twice, and since the destructor subtracts one,
            // WaitForLoopersEndingThemselves would not return.
            fEndsItself = true;
            Registry& registry = TheRegistry();
            std::lock_guard guard(registry.mutex);
            registry.endingThemselves++;
        }
        return;
    }
    bool another, neverRan;
    {
        std::lock_guard guard(fQueueMutex);
        another = fJoiner;
        // Claims the deletion under the mutex ThreadEntry reads it with, so that the loop's thread
        // leaves the looper to this one.
        fJoiner = true;
        neverRan = !fRunning && !fThreadObject.joinable();
    }
    if (another) {
        // Someone else already ends the looper (the application quitting its windows
        // while a window's owner deletes it): that one joins and deletes it, maybe the
        // moment the lock is free, so nothing of ours is touched after.
        UnlockFully();
        return;
    }
    if (neverRan) {
        // Nothing to stop.
        Lock();
        delete this;
        return;
    }
    // The request queues behind earlier messages, which are still dispatched unless one of them
    // ends the loop first.
    PostMessage(_QUIT_LOOPER_);
    // Every level of a recursive lock must go: with one left, the loop's thread could not take the
    // lock and join would not return.
    UnlockFully();
    if (fThreadObject.joinable())
        fThreadObject.join();
    Lock();
    delete this;
}

bool BLooper::QuitRequested()
{
    return true;
}

// Takes the message over; if the loop is done, it is destroyed on return. Before Run messages are
// accepted and wait for the loop to start.
status_t BLooper::Enqueue(std::unique_ptr<BMessage> message, int32 handlerToken)
{
    std::lock_guard guard(fQueueMutex);
    if (fLoopDone)
        return B_BAD_HANDLER;
    fQueue.push_back(Envelope{std::move(message), handlerToken});
    {
        std::lock_guard idleGuard(fIdle->mutex);
        // Raised while the queue mutex is held, so the loop cannot take and complete the message
        // before it has been counted.
        fIdle->posted++;
    }
    fQueueCondition.notify_all();
    return B_OK;
}

status_t BLooper::PostMessage(uint32 what)
{
    BMessage message(what);
    return PostMessage(&message);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    if (handler != nullptr && handler->Looper() != this)
        return B_MISMATCHED_VALUES;
    // The looper gets its own copy, and the caller keeps the message it passed.
    auto copy = std::make_unique<BMessage>(*message);
    if (replyTo != nullptr)
        copy->SetReturnAddress(BMessenger(replyTo));
    return Enqueue(std::move(copy), handler != nullptr ? handler->Token() : -1);
}

status_t BLooper::PostToToken(int32 looperToken, int32 handlerToken, const BMessage& message,
                              const BMessenger* replyTo)
{
    auto copy = std::make_unique<BMessage>(message);
    if (replyTo != nullptr)
        copy->SetReturnAddress(*replyTo);
    Registry& registry = TheRegistry();
    // Held until the message is queued: the destructor needs this mutex for its first step, so the
    // looper cannot go in between. The copy is made beforehand to keep the hold short.
    std::lock_guard guard(registry.mutex);
    auto it = registry.byToken.find(looperToken);
    if (it == registry.byToken.end())
        return B_BAD_HANDLER;
    return it->second->Enqueue(std::move(copy), handlerToken);
}

bool BLooper::IsTokenValid(int32 looperToken)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.mutex);
    return registry.byToken.count(looperToken) != 0;
}

// Returns the looper locked, for the caller to unlock, or null when it has gone, is being deleted
// or stays locked past the timeout.
BLooper* BLooper::LockLooperForToken(int32 looperToken, bigtime_t timeout)
{
    BLooper* looper;
    {
        Registry& registry = TheRegistry();
        std::lock_guard guard(registry.mutex);
        auto it = registry.byToken.find(looperToken);
        if (it == registry.byToken.end())
            return nullptr;
        looper = it->second;
        std::lock_guard pin(looper->fLockMutex);
        // Pinned while the registry is still held, so the destructor either removed the token
        // earlier or will wait for this pin. The registry is then released, as waiting for the
        // lock may take long and would hold up every other lookup.
        looper->fPins++;
    }
    const bool locked =
        timeout == B_INFINITE_TIMEOUT ? looper->Lock() : looper->LockWithTimeout(timeout) == B_OK;
    {
        std::lock_guard pin(looper->fLockMutex);
        looper->fPins--;
        looper->fPinCondition.notify_all();
    }
    return locked ? looper : nullptr;
}

void BLooper::WaitForLoopersEndingThemselves()
{
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    // There is no time limit, so a looper that is ending itself must not call this from its own
    // thread: it would wait for itself.
    registry.ended.wait(lock, [&] { return registry.endingThemselves == 0; });
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.mutex);
    auto it = registry.byThread.find(thread);
    // The pointer comes back neither locked nor pinned; from another thread, LockLooperForToken is
    // the way to hold on to a looper.
    return it == registry.byThread.end() ? nullptr : it->second;
}

void BLooper::AddHandler(BHandler* handler)
{
    if (handler == nullptr || handler->fLooper == this)
        return;
    // A handler belongs to one looper at a time, so adding it here takes it away from its former
    // one.
    if (handler->fLooper != nullptr)
        handler->fLooper->RemoveHandler(handler);
    handler->fLooper = this;
    // Lets messages the handler does not know go on to the looper, unless a next handler was
    // already chosen.
    if (handler != this && handler->NextHandler() == nullptr)
        handler->SetNextHandler(this);
    fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    if (handler == nullptr || handler == this)
        return false;
    auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
    if (it == fHandlers.end())
        return false;
    fHandlers.erase(it);
    handler->fLooper = nullptr;
    // Undoes the link AddHandler made; a next handler chosen by someone else is kept.
    if (handler->NextHandler() == this)
        handler->SetNextHandler(nullptr);
    // Otherwise messages posted without a handler would go to one that has left and may be
    // deleted.
    if (fPreferred == handler)
        fPreferred = nullptr;
    return true;
}

int32 BLooper::CountHandlers() const
{
    return int32(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
    if (index < 0 || size_t(index) >= fHandlers.size())
        return nullptr;
    return fHandlers[size_t(index)];
}

BHandler* BLooper::FindHandlerByToken(int32 token) const
{
    for (BHandler* handler : fHandlers) {
        if (handler->Token() == token)
            return handler;
    }
    // Reached when the handler was removed after the message was posted; DispatchEnvelope then
    // drops the message.
    return nullptr;
}

BHandler* BLooper::PreferredHandler() const
{
    return fPreferred != nullptr ? fPreferred : const_cast<BLooper*>(this);
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
    fPreferred = handler;
}

bool BLooper::Lock()
{
    std::unique_lock lock(fLockMutex);
    std::thread::id self = std::this_thread::get_id();
    // The holder may lock again at once, and each Lock needs its own Unlock: after three of them,
    // the third Unlock frees the looper.
    if (fLockCount > 0 && fOwner == self) {
        fLockCount++;
        return true;
    }
    fLockCondition.wait(lock, [this] { return fLockCount == 0 || fDying; });
    // False means the looper is being deleted, and the caller holds nothing.
    if (fDying)
        return false;
    fOwner = self;
    fLockCount = 1;
    return true;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
    std::unique_lock lock(fLockMutex);
    std::thread::id self = std::this_thread::get_id();
    if (fLockCount > 0 && fOwner == self) {
        fLockCount++;
        return B_OK;
    }
    // The timeout is in microseconds. Running out gives B_TIMED_OUT, while a looper that starts
    // dying during the wait gives B_BAD_VALUE.
    if (!fLockCondition.wait_for(lock, std::chrono::microseconds(timeout),
                                 [this] { return fLockCount == 0 || fDying; }))
        return B_TIMED_OUT;
    if (fDying)
        return B_BAD_VALUE;
    fOwner = self;
    fLockCount = 1;
    return B_OK;
}

void BLooper::Unlock()
{
    std::lock_guard lock(fLockMutex);
    if (fLockCount == 0 || fOwner != std::this_thread::get_id())
        return; // unlocking a lock one does not hold is a caller's mistake; ignore it
    if (--fLockCount == 0) {
        fOwner = std::thread::id();
        // Waking one waiter is enough, as one can take the lock; the destructor wakes them all
        // because each has to leave.
        fLockCondition.notify_one();
    }
}

void BLooper::UnlockFully()
{
    std::lock_guard lock(fLockMutex);
    if (fLockCount == 0 || fOwner != std::this_thread::get_id())
        return;
    fLockCount = 0;
    fOwner = std::thread::id();
    fLockCondition.notify_one();
}

bool BLooper::IsLocked() const
{
    std::lock_guard lock(fLockMutex);
    return fLockCount > 0 && fOwner == std::this_thread::get_id();
}

thread_id BLooper::LockingThread() const
{
    std::lock_guard lock(fLockMutex);
    if (fLockCount == 0)
        return -1;
    // The owner is stored as a std::thread::id, so a thread_id can be given for the calling thread
    // alone; B_ERROR stands for another holder.
    return fOwner == std::this_thread::get_id() ? find_thread(nullptr) : B_ERROR;
}

int32 BLooper::CountLocks() const
{
    std::lock_guard lock(fLockMutex);
    return fLockCount;
}

int32 BLooper::CountQueuedMessages() const
{
    // The batch being dispatched has already left fQueue and is not counted.
    std::lock_guard guard(fQueueMutex);
    return int32(fQueue.size());
}

bool BLooper::IdleGate::Wait(bigtime_t timeout)
{
    // Messages posted while waiting count too: what a handled message caused (a button's
    // message after the click) is part of being idle.
    std::unique_lock lock(mutex);
    // With 3 posted and 2 completed this waits. If handling the third posts a fourth, the counts
    // become 4 and 3 and it waits on, until 4 and 4. An ended loop gives false, even with nothing
    // left to do.
    return condition.wait_for(lock, std::chrono::microseconds(timeout), [&] {
        return completed >= posted || done;
    }) && !done;
}

bool BLooper::WaitForIdle(bigtime_t timeout)
{
    // Not for the loop's own thread: the batch it is dispatching counts as completed only after
    // the handler returns, so the wait would run into its timeout.
    return fIdle->Wait(timeout);
}

bool BLooper::WaitForIdle(int32 looperToken, bigtime_t timeout)
{
    std::shared_ptr<IdleGate> gate;
    {
        Registry& registry = TheRegistry();
        std::lock_guard guard(registry.mutex);
        auto it = registry.gates.find(looperToken);
        if (it == registry.gates.end())
            return false;
        // Keeping the gate, not the looper, lets the registry go before the wait; if the looper is
        // deleted meanwhile, its destructor sets done and the result is false.
        gate = std::static_pointer_cast<IdleGate>(it->second);
    }
    return gate->Wait(timeout);
}
