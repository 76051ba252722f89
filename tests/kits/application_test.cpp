/*
 * Runs small applications inside the test process and checks what they are told at launch, what
 * they report about themselves, and how their loop and their deletion end. The launch arguments
 * are set through a static call before each application is constructed, so one test's documents do
 * not reach the next. Run blocks its caller until the loop is told to quit, which the applications
 * do from ReadyToRun or the test does from another thread. be_app is shared by the whole process,
 * so only one application exists at a time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <thread>
#include <unistd.h>

#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "kits/app/Message.h"
#include "tests/harness/TempFolder.h"

namespace
{

// Notes what reaches the application and when, relative to ReadyToRun.
class ProbeApp : public BApplication
{
public:
    ProbeApp() : BApplication("application/x-vnd.test-probe") {}
    void RefsReceived(BMessage* message) override
    {
        refsWhileLaunching.push_back(IsLaunching());
        // Starts at 0 so that a GetInfo that fails without writing leaves the loop below with
        // nothing to do.
        int32 count = 0;
        type_code type;
        message->GetInfo("refs", &type, &count);
        for (int32 i = 0; i < count; i++) {
            entry_ref ref;
            if (message->FindRef("refs", i, &ref) == B_OK)
                names.push_back(ref.name);
        }
    }
    void ReadyToRun() override
    {
        readyCalls++;
        launchingInReady = IsLaunching();
        // Without this Run would not return, since nothing else in these tests ends the loop.
        PostMessage(B_QUIT_REQUESTED);
    }
    std::vector<bool> refsWhileLaunching;
    std::vector<std::string> names;
    int readyCalls = 0;
    bool launchingInReady = false;
};

TEST(Application, LaunchDocumentsArriveAsOneMessageBeforeReadyToRun)
{
    harness::TempFolder dir;
    // The space in the second name would show a path being split on its way in.
    BApplication::SetLaunchArguments({dir.MakeFile("a.wav", "x"), dir.MakeFile("b list.tvk", "x")});
    ProbeApp app;
    app.Run();
    // One entry stands for one message: two messages, one per file, would give {true, true}.
    EXPECT_EQ(app.refsWhileLaunching, std::vector<bool>{true});
    EXPECT_EQ(app.names, (std::vector<std::string>{"a.wav", "b list.tvk"}));
    EXPECT_EQ(app.readyCalls, 1);
    EXPECT_TRUE(app.launchingInReady);
    EXPECT_FALSE(app.IsLaunching());
}

TEST(Application, NoDocumentsMeansNoRefsMessage)
{
    BApplication::SetLaunchArguments({});
    ProbeApp app;
    app.Run();
    EXPECT_TRUE(app.names.empty());
    EXPECT_TRUE(app.refsWhileLaunching.empty());
    EXPECT_EQ(app.readyCalls, 1);
}

TEST(Application, AppInfoNamesTheRunningExecutable)
{
    BApplication::SetLaunchArguments({});
    ProbeApp app;
    EXPECT_EQ(be_app, &app);
    app_info info;
    ASSERT_EQ(app.GetAppInfo(&info), B_OK);
    char self[4096];
    // readlink writes no terminator, so one byte is held back and length is at most 4095, a valid
    // index.
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    EXPECT_EQ(info.ref.directoryPath + "/" + info.ref.name, std::string(self));
    EXPECT_STREQ(info.signature, "application/x-vnd.test-probe");
    EXPECT_EQ(info.team, getpid());
}

TEST(Application, QuitFromAnotherThreadEndsRun)
{
    // Waits in its loop after ReadyToRun; notes whether and where it is asked to quit.
    class Idle : public BApplication
    {
    public:
        Idle() : BApplication("application/x-vnd.test-idle") {}
        // A promise takes one value, so a second ReadyToRun would throw; each case makes a new
        // Idle.
        void ReadyToRun() override { ready.set_value(); }
        bool QuitRequested() override
        {
            askedIn.push_back(find_thread(nullptr));
            return BApplication::QuitRequested();
        }
        std::promise<void> ready;
        std::vector<thread_id> askedIn; // the loop thread's while Run runs
    };
    struct Case {
        const char* how;
        void (*quit)(BApplication*);
        bool asks; // QuitRequested is called first
    };
    const Case cases[] = {
        {"a quit request", [](BApplication* app) { app->PostMessage(B_QUIT_REQUESTED); }, true},
        {"Quit()", [](BApplication* app) { app->Quit(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        BApplication::SetLaunchArguments({});
        Idle app;
        std::atomic<thread_id> runner{-1};
        auto run = std::async(std::launch::async, [&] {
            runner = find_thread(nullptr);
            return app.Run();
        });
        // The quit must meet a loop that is already running, so the test waits for ReadyToRun
        // first.
        app.ready.get_future().wait();
        // Nothing else ends the loop: it waits for messages until told.
        EXPECT_EQ(run.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
        EXPECT_TRUE(app.IsRunning());
        c.quit(&app);
        ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "Run did not return";
        EXPECT_EQ(run.get(), runner.load()) << "Run returns the id of its loop thread";
        EXPECT_FALSE(app.IsRunning());
        // The loop thread has finished by now, so the plain vector can be read here: one entry for
        // the posted request, none for Quit().
        EXPECT_EQ(app.askedIn,
                  c.asks ? std::vector<thread_id>{runner.load()} : std::vector<thread_id>{});
        EXPECT_EQ(app.PostMessage('LATE'), B_BAD_HANDLER) << "the loop still takes messages";
    }
}

TEST(Application, GoesOnlyOnceTheLoopersDeletingThemselvesHaveGone)
{
    // A window that quit in its own thread reads be_app while it is deleted: the
    // application's deletion waits for it.
    class SlowToGo : public BLooper
    {
    public:
        SlowToGo(std::promise<void>* going, std::shared_future<void> release)
            : fGoing(going), fRelease(std::move(release))
        {
        }
        ~SlowToGo() override
        {
            // Tells the test that deletion has begun, then holds it there until the test lets go.
            fGoing->set_value();
            fRelease.wait();
        }

    private:
        std::promise<void>* fGoing;
        std::shared_future<void> fRelease;
    };
    BApplication::SetLaunchArguments({});
    auto app = std::make_unique<ProbeApp>();
    std::promise<void> going;
    std::promise<void> release;
    auto* looper = new SlowToGo(&going, release.get_future().share());
    looper->Run();
    ASSERT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
    // Makes sure the looper is inside its destructor before the application's deletion starts.
    going.get_future().wait();

    // Needs its own thread: called here, reset() would wait for a release that comes only further
    // down.
    auto deleting = std::async(std::launch::async, [&] { app.reset(); });
    EXPECT_EQ(deleting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the application went while a looper was still being deleted";
    release.set_value();
    ASSERT_EQ(deleting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(be_app, nullptr);
}

} // namespace
