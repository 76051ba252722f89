#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "kits/app/AppDefs.h"
#include "kits/app/Handler.h"
#include "kits/app/Looper.h"
#include "kits/app/Message.h"
#include "kits/app/Messenger.h"

namespace
{

// Records what it handled, and in which thread.
class RecordingLooper : public BLooper
{
public:
    explicit RecordingLooper(std::vector<uint32>* seen, std::atomic<thread_id>* thread)
        : BLooper("recorder"), fSeen(seen), fThread(thread)
    {
    }
    ~RecordingLooper() override { fSeen->push_back('GONE'); }
    void MessageReceived(BMessage* message) override
    {
        fSeen->push_back(message->what);
        *fThread = find_thread(nullptr);
    }

private:
    std::vector<uint32>* fSeen;
    std::atomic<thread_id>* fThread;
};

TEST(Looper, HandlesMessagesInOrderInItsOwnThread)
{
    std::vector<uint32> seen;
    std::atomic<thread_id> thread{-1};
    auto* looper = new RecordingLooper(&seen, &thread);
    thread_id loopThread = looper->Run();
    ASSERT_GT(loopThread, 0);
    for (uint32 what : {'ONE_', 'TWO_', 'THRE'})
        ASSERT_EQ(looper->PostMessage(what), B_OK);
    ASSERT_TRUE(looper->WaitForIdle());
    EXPECT_EQ(seen, (std::vector<uint32>{'ONE_', 'TWO_', 'THRE'}));
    EXPECT_EQ(thread.load(), loopThread);
    EXPECT_NE(loopThread, find_thread(nullptr));

    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    EXPECT_EQ(seen.back(), uint32('GONE'));
}

TEST(Looper, LockIsRecursiveAndOtherThreadsWaitForIt)
{
    BLooper* looper = new BLooper("lock");
    looper->Run();
    ASSERT_TRUE(looper->Lock());
    ASSERT_TRUE(looper->Lock());
    EXPECT_EQ(looper->CountLocks(), 2);
    EXPECT_TRUE(looper->IsLocked());

    std::atomic<bool> acquired{false};
    auto other = std::async(std::launch::async, [&] {
        EXPECT_EQ(looper->LockWithTimeout(1000), B_TIMED_OUT);
        EXPECT_FALSE(looper->IsLocked());
        looper->Lock(); // waits for both unlocks below
        acquired = true;
        looper->Unlock();
    });
    // The other thread cannot get in while we hold it, however long it tries.
    EXPECT_EQ(std::async(std::launch::async, [&] { return looper->LockWithTimeout(20000); }).get(),
              B_TIMED_OUT);
    looper->Unlock();
    EXPECT_EQ(std::async(std::launch::async, [&] { return looper->LockWithTimeout(20000); }).get(),
              B_TIMED_OUT);
    EXPECT_FALSE(acquired);
    looper->Unlock();
    other.get();
    EXPECT_TRUE(acquired);

    looper->Lock();
    looper->Quit();
}

TEST(Looper, LoopHoldsTheLockWhileHandlingAMessage)
{
    std::promise<void> entered;
    std::promise<void> release;
    class Blocking : public BLooper
    {
    public:
        Blocking(std::promise<void>* entered, std::shared_future<void> release)
            : fEntered(entered), fRelease(release)
        {
        }
        void MessageReceived(BMessage*) override
        {
            fEntered->set_value();
            fRelease.wait();
        }
        std::promise<void>* fEntered;
        std::shared_future<void> fRelease;
    };
    auto* looper = new Blocking(&entered, release.get_future().share());
    looper->Run();
    looper->PostMessage('BLCK');
    entered.get_future().wait();
    EXPECT_EQ(looper->LockWithTimeout(20000), B_TIMED_OUT);
    release.set_value();
    EXPECT_EQ(looper->LockWithTimeout(5'000'000), B_OK);
    looper->Quit();
}

TEST(Looper, MessengerToAGoneLooperOrHandlerFails)
{
    std::vector<uint32> seen;
    std::atomic<thread_id> thread{-1};
    auto* looper = new RecordingLooper(&seen, &thread);
    looper->Run();
    auto* handler = new BHandler("extra");
    looper->Lock();
    looper->AddHandler(handler);
    looper->Unlock();
    BMessenger toLooper(looper);
    BMessenger toHandler(handler);
    EXPECT_TRUE(toLooper.IsValid());
    EXPECT_EQ(toLooper.SendMessage('PING'), B_OK);
    ASSERT_TRUE(looper->WaitForIdle());
    EXPECT_EQ(seen, std::vector<uint32>{'PING'});

    // A message for a handler that has gone is dropped, not handed to someone else.
    looper->Lock();
    delete handler;
    looper->Unlock();
    EXPECT_EQ(toHandler.SendMessage('LOST'), B_OK);
    ASSERT_TRUE(looper->WaitForIdle());
    EXPECT_EQ(seen, std::vector<uint32>{'PING'});

    looper->Lock();
    looper->Quit();
    EXPECT_FALSE(toLooper.IsValid());
    EXPECT_EQ(toLooper.SendMessage('LATE'), B_BAD_HANDLER);
    EXPECT_EQ(BMessenger().SendMessage('NONE'), B_BAD_HANDLER);
}

TEST(Looper, QuitRequestedCanRefuse)
{
    class Stubborn : public BLooper
    {
    public:
        bool QuitRequested() override
        {
            asked++;
            return false;
        }
        std::atomic<int> asked{0};
    };
    auto* looper = new Stubborn;
    looper->Run();
    looper->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(looper->WaitForIdle());
    EXPECT_EQ(looper->asked.load(), 1);
    EXPECT_TRUE(BMessenger(looper).IsValid());
    looper->Lock();
    looper->Quit();
}

// Counts its deletions; two at once would be a double free, one missing a hang.
class CountedLooper : public BLooper
{
public:
    explicit CountedLooper(std::atomic<int>* deleted) : BLooper("counted"), fDeleted(deleted) {}
    ~CountedLooper() override { (*fDeleted)++; }

private:
    std::atomic<int>* fDeleted;
};

TEST(Looper, TwoThreadsQuittingOneLooperAtOnceEndItOnce)
{
    // The application quitting its windows while a window's owner deletes it: each
    // holds the lock in turn and calls Quit; only one may join and delete.
    for (int round = 0; round < 200; round++) {
        std::atomic<int> deleted = 0;
        auto* looper = new CountedLooper(&deleted);
        looper->Run();
        const int32 token = looper->LooperToken();
        auto quitter = [token] {
            if (BLooper* found = BLooper::LockLooperForToken(token))
                found->Quit();
        };
        auto first = std::async(std::launch::async, quitter);
        auto second = std::async(std::launch::async, quitter);
        ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready) << round;
        ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready) << round;
        ASSERT_EQ(deleted, 1) << round;
        ASSERT_FALSE(BLooper::IsTokenValid(token));
    }
}

} // namespace
