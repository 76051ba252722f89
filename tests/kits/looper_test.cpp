#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <thread>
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

// What a looper saw, written by its thread and read by the test's: each entry with whether
// it came in a nested loop and whether the loop thread held the lock then.
class Journal
{
public:
    struct Entry {
        uint32 what;
        bool nested;
        bool locked;
        thread_id thread;
        bool operator==(const Entry&) const = default;
    };
    void Add(const BLooper* looper, uint32 what)
    {
        std::lock_guard guard(fMutex);
        fEntries.push_back(
            {what, looper->IsInNestedLoop(), looper->IsLocked(), find_thread(nullptr)});
        fAdded.notify_all();
    }
    // The entries once there are at least `count` of them, or as they are after ten seconds.
    std::vector<Entry> WaitFor(size_t count)
    {
        std::unique_lock lock(fMutex);
        fAdded.wait_for(lock, std::chrono::seconds(10), [&] { return fEntries.size() >= count; });
        return fEntries;
    }
    std::vector<uint32> Whats()
    {
        std::lock_guard guard(fMutex);
        std::vector<uint32> whats;
        for (const Entry& entry : fEntries)
            whats.push_back(entry.what);
        return whats;
    }

private:
    std::mutex fMutex;
    std::condition_variable fAdded;
    std::vector<Entry> fEntries;
};

constexpr uint32 kHold = 'HOLD';      // waits until the test releases it
constexpr uint32 kQuitNow = 'QNOW';   // calls Quit from the loop thread
constexpr uint32 kAfterQuit = 'AFTQ'; // the rest of the handler that called Quit
constexpr uint32 kLoopEnded = 'LEND';
constexpr uint32 kDeleted = 'GONE';

// Records its messages, holds its loop on kHold, quits itself on kQuitNow.
class JournalLooper : public BLooper
{
public:
    JournalLooper(Journal* journal, std::shared_future<void> release)
        : BLooper("journal"), fJournal(journal), fRelease(std::move(release))
    {
    }
    ~JournalLooper() override { fJournal->Add(this, kDeleted); }
    void MessageReceived(BMessage* message) override
    {
        fJournal->Add(this, message->what);
        if (message->what == kHold) {
            fRelease.wait();
        } else if (message->what == kQuitNow) {
            Quit();
            fJournal->Add(this, kAfterQuit);
        }
    }

protected:
    void LoopEnded() override { fJournal->Add(this, kLoopEnded); }

private:
    Journal* fJournal;
    std::shared_future<void> fRelease;
};

// Waits, with a deadline, until every looper that quit itself is deleted: the wait the
// application makes as it goes.
bool LoopersEndingThemselvesGone()
{
    struct Ending : BLooper {
        static void Wait() { WaitForLoopersEndingThemselves(); }
    };
    auto gone = std::async(std::launch::async, &Ending::Wait);
    return gone.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST(Looper, QuitInMessageReceivedEndsTheLoopAfterThatMessageAndTheLooperGoesInItsThread)
{
    Journal journal;
    std::promise<void> release;
    auto* looper = new JournalLooper(&journal, release.get_future().share());
    const thread_id loopThread = looper->Run();
    const int32 token = looper->LooperToken();
    const BMessenger messenger(looper);
    // Both wait behind the held message, so they are taken together: the one after the
    // quit is never handled.
    ASSERT_EQ(looper->PostMessage(kHold), B_OK);
    ASSERT_EQ(looper->PostMessage(kQuitNow), B_OK);
    ASSERT_EQ(looper->PostMessage('LATE'), B_OK);
    release.set_value();

    const std::vector<Journal::Entry> seen = journal.WaitFor(5);
    EXPECT_EQ(journal.Whats(),
              (std::vector<uint32>{kHold, kQuitNow, kAfterQuit, kLoopEnded, kDeleted}));
    for (const Journal::Entry& entry : seen)
        EXPECT_EQ(entry.thread, loopThread) << "entry " << entry.what;
    ASSERT_TRUE(LoopersEndingThemselvesGone());
    EXPECT_FALSE(BLooper::IsTokenValid(token));
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage('POST'), B_BAD_HANDLER);
    EXPECT_EQ(BLooper::LockLooperForToken(token), nullptr);
    EXPECT_FALSE(BLooper::WaitForIdle(token, 1'000'000));
    EXPECT_EQ(journal.Whats().size(), 5u) << "something was handled after the quit";
}

TEST(Looper, LookersByTokenMeetALooperDeletingItselfSafely)
{
    // A locker, an idle waiter and a poster come by token while the looper, holding its
    // lock, is about to quit itself: each must get a live looper or a plain "gone",
    // never one being deleted, and none may wait for ever.
    for (int round = 0; round < 50; round++) {
        SCOPED_TRACE(round);
        Journal journal;
        std::promise<void> release;
        auto* looper = new JournalLooper(&journal, release.get_future().share());
        looper->Run();
        const int32 token = looper->LooperToken();
        ASSERT_EQ(looper->PostMessage(kHold), B_OK);
        ASSERT_EQ(looper->PostMessage(kQuitNow), B_OK);
        journal.WaitFor(1); // the loop holds the lock from here until it goes

        std::latch started(4); // the three and this thread
        auto locker = std::async(std::launch::async, [&] {
            started.arrive_and_wait();
            BLooper* locked = BLooper::LockLooperForToken(token);
            if (locked == nullptr)
                return true;
            // Whoever holds the lock finishes with the looper before it goes.
            const bool whole = locked->IsLocked() && journal.Whats().back() != kDeleted;
            locked->Unlock();
            return whole;
        });
        auto waiter = std::async(std::launch::async, [&] {
            started.arrive_and_wait();
            BLooper::WaitForIdle(token, 60'000'000);
        });
        auto poster = std::async(std::launch::async, [&] {
            started.arrive_and_wait();
            const status_t status = BLooper::PostToToken(token, -1, BMessage('LATE'), nullptr);
            return status == B_OK || status == B_BAD_HANDLER;
        });
        started.arrive_and_wait();
        release.set_value();

        ASSERT_EQ(locker.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "an idle waiter outlived the looper";
        ASSERT_EQ(poster.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(locker.get()) << "locked a looper that was being deleted";
        EXPECT_TRUE(poster.get());
        journal.WaitFor(5);
        EXPECT_EQ(journal.Whats(),
                  (std::vector<uint32>{kHold, kQuitNow, kAfterQuit, kLoopEnded, kDeleted}));
        ASSERT_TRUE(LoopersEndingThemselvesGone());
        EXPECT_FALSE(BLooper::IsTokenValid(token));
    }
}

TEST(Looper, MessagesFromManyThreadsArriveOnceEachInTheOrderEachThreadSentThem)
{
    constexpr int32 kPosters = 8;
    constexpr int32 kEach = 300;
    class Collector : public BLooper
    {
    public:
        void MessageReceived(BMessage* message) override
        {
            arrived.emplace_back(message->GetInt32("poster", -1), message->GetInt32("seq", -1));
        }
        std::vector<std::pair<int32, int32>> arrived; // the loop thread's until idle
    };
    auto* looper = new Collector;
    looper->Run();
    const BMessenger messenger(looper);
    std::latch started(kPosters);
    std::vector<std::thread> posters;
    for (int32 poster = 0; poster < kPosters; poster++) {
        posters.emplace_back([&, poster] {
            started.arrive_and_wait();
            for (int32 seq = 0; seq < kEach; seq++) {
                BMessage message('NUMB');
                message.AddInt32("poster", poster);
                message.AddInt32("seq", seq);
                // Straight into the queue and through a messenger, by turns.
                const status_t status =
                    seq % 2 == 0 ? looper->PostMessage(&message) : messenger.SendMessage(&message);
                ASSERT_EQ(status, B_OK);
            }
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(looper->WaitForIdle());

    std::map<int32, std::vector<int32>> byPoster;
    for (const auto& [poster, seq] : looper->arrived)
        byPoster[poster].push_back(seq);
    EXPECT_EQ(looper->arrived.size(), size_t(kPosters * kEach));
    std::vector<int32> inOrder(kEach);
    for (int32 seq = 0; seq < kEach; seq++)
        inOrder[size_t(seq)] = seq;
    ASSERT_EQ(byPoster.size(), size_t(kPosters));
    for (const auto& [poster, seqs] : byPoster)
        EXPECT_EQ(seqs, inOrder) << "poster " << poster;
    looper->Lock();
    looper->Quit();
}

TEST(Looper, ANestedLoopHandlesWhatComesWithTheLockHeldUntilDone)
{
    constexpr uint32 kNest = 'NEST';    // runs a nested loop
    constexpr uint32 kBack = 'BACK';    // the nested loop has returned
    constexpr uint32 kEndIt = 'ENDN';   // sets done from inside the nested loop
    constexpr uint32 kInside = 'INSD';  // posted while nested
    constexpr uint32 kOutside = 'OUTS'; // posted once the nested loop is over
    class Nesting : public BLooper
    {
    public:
        explicit Nesting(Journal* journal) : fJournal(journal) {}
        void MessageReceived(BMessage* message) override
        {
            fJournal->Add(this, message->what);
            if (message->what == kNest) {
                RunNestedLoop(done);
                fJournal->Add(this, kBack);
            } else if (message->what == kEndIt) {
                done = true;
            }
        }
        std::atomic<bool> done = false;

    private:
        Journal* fJournal;
    };
    struct Case {
        const char* how;
        bool fromInside; // ended by a message of the nested loop, else by another thread
    };
    for (const Case& c : {Case{"done from another thread, then WakeUp", false},
                          Case{"done by a message handled in the nested loop", true}}) {
        SCOPED_TRACE(c.how);
        Journal journal;
        auto* looper = new Nesting(&journal);
        const thread_id loopThread = looper->Run();
        ASSERT_EQ(looper->PostMessage(kNest), B_OK);
        journal.WaitFor(1);
        ASSERT_EQ(looper->PostMessage(kInside), B_OK);
        journal.WaitFor(2);
        // The loop thread keeps its lock while it waits in the nested loop.
        EXPECT_EQ(looper->LockWithTimeout(20'000), B_TIMED_OUT);
        if (c.fromInside) {
            ASSERT_EQ(looper->PostMessage(kEndIt), B_OK);
        } else {
            looper->done = true;
            looper->WakeUp();
        }
        const size_t back = c.fromInside ? 4 : 3;
        journal.WaitFor(back);
        ASSERT_EQ(looper->PostMessage(kOutside), B_OK);
        const std::vector<Journal::Entry> seen = journal.WaitFor(back + 1);

        std::vector<Journal::Entry> expected = {{kNest, false, true, loopThread},
                                                {kInside, true, true, loopThread}};
        if (c.fromInside)
            expected.push_back({kEndIt, true, true, loopThread});
        expected.push_back({kBack, false, true, loopThread});
        expected.push_back({kOutside, false, true, loopThread});
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(looper->WaitForIdle());
        looper->Lock();
        looper->Quit();
    }
}

} // namespace
