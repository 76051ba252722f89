/*
 * Checks what BNotification::Send puts on the bus, how it finds the bus and what happens when
 * nobody answers. The fixture steers Send through two environment variables, XDG_RUNTIME_DIR and
 * DBUS_SESSION_BUS_ADDRESS. Where delivery is expected, a test starts a private bus, then the mock
 * service on it, then sends and compares the recorded calls. The bus has to come first, because
 * the service connects to its address. Other cases point Send at no bus, at a bus without the
 * service or at a socket that stays silent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "kits/desktop/Notification.h"
#include "tests/harness/TempFolder.h"
#include "tests/kits/notification_bus.h"

namespace
{

constexpr bigtime_t kWait = 10'000'000; // microseconds; a hang guard, not a measure

// Linux lists each thread of the process as one entry in this folder, so a process with only its
// main thread gives 1.
size_t ThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        count++;
    return count;
}

// A null appName or icon leaves its setter uncalled, which lets a test see the default. The title
// and content are set in either case.
void Send(const char* appName, const char* icon, const char* title, const char* content)
{
    BNotification notification;
    if (appName != nullptr)
        notification.SetApplicationName(appName);
    if (icon != nullptr)
        notification.SetIcon(icon);
    notification.SetTitle(title);
    notification.SetContent(content);
    // B_OK does not mean delivered: MissingServiceIsGivenUpAndNotRetried gets it with no service
    // on the bus. A failure here returns from this helper only, not from the calling test.
    ASSERT_EQ(notification.Send(), B_OK);
}

// Every test gets a folder of its own as $XDG_RUNTIME_DIR and starts without a bus
// address, so the user's own bus is never reached.
class NotificationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.IsValid());
        fRuntime = fFolder + "/runtime";
        std::filesystem::create_directory(fRuntime);
        setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
        // TearDown does not restore the environment, so this also clears an address left by an
        // earlier test in the same process.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void TearDown() override
    {
        // The service is a client of the bus, so it goes first, while the bus still runs.
        fService.reset();
        fBus.reset();
    }

    // A private bus listening at `socketPath`; its address, or empty.
    std::string StartBus(const std::string& socketPath)
    {
        fBus = std::make_unique<PrivateBus>(fFolder, socketPath);
        return fBus->Address();
    }

    // A private bus named by DBUS_SESSION_BUS_ADDRESS.
    void StartSessionBus()
    {
        // The socket lies outside the runtime folder, so Send can find this bus only through the
        // variable set below.
        std::string address = StartBus(fFolder + "/session-bus");
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    // Needs a started bus, since fBus is dereferenced unchecked. Fatal gtest assertions work only
    // in functions returning void, so this one uses EXPECT_TRUE and the tests repeat the check
    // with ASSERT_TRUE.
    MockNotificationService& StartService()
    {
        fService = std::make_unique<MockNotificationService>(fBus->Address());
        EXPECT_TRUE(fService->IsReady());
        return *fService;
    }

    // Declared first: fFolder is initialised from it, and it is destroyed after the bus and the
    // service that use the folder.
    harness::TempFolder fTemp;
    const std::string fFolder = fTemp.Path().string();
    std::string fRuntime;
    std::unique_ptr<PrivateBus> fBus;
    std::unique_ptr<MockNotificationService> fService;
};

TEST_F(NotificationTest, ArrivesWithItsTextsInOrder)
{
    ASSERT_NO_FATAL_FAILURE(StartSessionBus());
    MockNotificationService& service = StartService();
    ASSERT_TRUE(service.IsReady());

    Send("Encoder", "audio-x-generic", "Encoding done", "3 files encoded");
    Send(nullptr, nullptr, "Second", "with the defaults");
    std::vector<ReceivedNotification> calls = service.WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    // The mock records a call before it replies, so having both calls does not yet mean that the
    // sender has its answers.
    EXPECT_TRUE(wait_for_notifications(kWait));

    for (const ReceivedNotification& call : calls) {
        EXPECT_EQ(call.signature, "susssasa{sv}i");
        EXPECT_EQ(call.replacesId, 0u);
        EXPECT_EQ(call.actions, 0);
        EXPECT_EQ(call.hints, 0);
        // In the notification protocol -1 leaves the expiry time to the service.
        EXPECT_EQ(call.expireTimeout, -1);
    }
    EXPECT_EQ(calls[0].applicationName, "Encoder");
    EXPECT_EQ(calls[0].icon, "audio-x-generic");
    EXPECT_EQ(calls[0].summary, "Encoding done");
    EXPECT_EQ(calls[0].body, "3 files encoded");
    EXPECT_EQ(calls[1].applicationName, "");
    EXPECT_EQ(calls[1].icon, "");
    EXPECT_EQ(calls[1].summary, "Second");
    EXPECT_EQ(calls[1].body, "with the defaults");
}

TEST_F(NotificationTest, InvalidUTF8ArrivesReplaced)
{
    // Each byte that starts no valid character becomes one U+FFFD.
    struct Case {
        const char* text;
        const char* sent;
    };
    // Replacement goes byte by byte, not by sequence: the cut "\xe2\x99" gives two U+FFFD, the
    // surrogate "\xed\xa0\x80" three. Some literals are split because a hex escape takes in every
    // hex digit that follows: "\xffb" would be one escape, not the byte ff and a "b".
    const Case cases[] = {
        {"plain", "plain"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x99\xab \xf0\x9d\x84\x9e",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x99\xab \xf0\x9d\x84\x9e"},
        {"a\xff"
         "b",
         "a\xef\xbf\xbd"
         "b"},
        {"lone \x80 continuation", "lone \xef\xbf\xbd continuation"},
        {"cut \xe2\x99", "cut \xef\xbf\xbd\xef\xbf\xbd"},
        {"overlong \xc0\xaf", "overlong \xef\xbf\xbd\xef\xbf\xbd"},
        {"overlong \xe0\x80\xaf", "overlong \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate \xed\xa0\x80", "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"beyond \xf4\x90\x80\x80", "beyond \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"latin-1 caf\xe9!", "latin-1 caf\xef\xbf\xbd!"},
    };
    ASSERT_NO_FATAL_FAILURE(StartSessionBus());
    MockNotificationService& service = StartService();
    ASSERT_TRUE(service.IsReady());

    // The same text goes into all four fields, so each of them is shown to be converted.
    for (const Case& c : cases)
        Send(c.text, c.text, c.text, c.text);
    std::vector<ReceivedNotification> calls = service.WaitForCalls(std::size(cases));
    ASSERT_EQ(calls.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].sent);
        EXPECT_EQ(calls[i].applicationName, cases[i].sent);
        EXPECT_EQ(calls[i].icon, cases[i].sent);
        EXPECT_EQ(calls[i].summary, cases[i].sent);
        EXPECT_EQ(calls[i].body, cases[i].sent);
    }
}

// SetUp has unset the address, so the socket named "bus" in $XDG_RUNTIME_DIR is the only way to
// this bus.
TEST_F(NotificationTest, UsesTheRuntimeBusSocketWithoutAnAddress)
{
    ASSERT_FALSE(StartBus(fRuntime + "/bus").empty()) << "dbus-daemon did not start";
    MockNotificationService& service = StartService();
    ASSERT_TRUE(service.IsReady());

    Send("Encoder", nullptr, "Found the bus", "through the runtime folder");
    std::vector<ReceivedNotification> calls = service.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary, "Found the bus");
}

TEST_F(NotificationTest, FailsAtOnceWithoutABusAndStartsNothing)
{
    enum RuntimeBus { kNone, kRegularFile, kFolder };
    struct Case {
        const char* address; // null: unset
        RuntimeBus runtimeBus;
    };
    // An empty address has to act like an unset one. In libdbus an autolaunch address may start a
    // new bus, so it must be refused too, including when it appears twice in a list.
    const Case cases[] = {
        {nullptr, kNone},        {"", kNone},
        {nullptr, kRegularFile}, {nullptr, kFolder},
        {"autolaunch:", kNone},  {"autolaunch:scope=*user;autolaunch:", kNone},
    };
    // Taken before the first Send, so a thread started by any of the cases shows up in the
    // comparison after the loop.
    size_t threads = ThreadCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.address ? c.address : "(unset)") << " " << int(c.runtimeBus));
        std::string busPath = fRuntime + "/bus";
        std::error_code ignored;
        // The round before may have left a file or a folder here; remove_all takes either, and
        // finding nothing is fine too.
        std::filesystem::remove_all(busPath, ignored);
        if (c.runtimeBus == kRegularFile)
            std::ofstream(busPath) << "not a socket";
        else if (c.runtimeBus == kFolder)
            std::filesystem::create_directory(busPath);
        if (c.address != nullptr)
            setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");

        BNotification notification;
        notification.SetTitle("Nowhere to go");
        EXPECT_EQ(notification.Send(), B_NO_INIT);
    }
    EXPECT_EQ(ThreadCount(), threads);
    // With nothing sent, even a zero timeout must succeed. The threads are counted again because
    // the wait must not start one either.
    EXPECT_TRUE(wait_for_notifications(0));
    EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(NotificationTest, MissingServiceIsGivenUpAndNotRetried)
{
    ASSERT_NO_FATAL_FAILURE(StartSessionBus());

    Send("Encoder", nullptr, "Nobody listens", "");
    // The failed call has to be settled before the service starts; otherwise it could still reach
    // the service and be taken for a retry.
    EXPECT_TRUE(wait_for_notifications(kWait));

    MockNotificationService& service = StartService();
    ASSERT_TRUE(service.IsReady());
    Send("Encoder", nullptr, "Somebody listens", "");
    EXPECT_TRUE(wait_for_notifications(kWait));
    std::vector<ReceivedNotification> calls = service.WaitForCalls(1);
    // WaitForCalls(1) returns everything recorded, so a resent first notification would make this
    // 2 or show the wrong summary.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary, "Somebody listens");
}

// A bus that takes the connection and never answers must not hold up the process's exit:
// a child sends and exits while its call still waits.
TEST_F(NotificationTest, ExitDoesNotWaitForASilentBus)
{
    std::string socketPath = fFolder + "/silent";
    // Nothing ever calls accept. The kernel completes the connection from the listen backlog, so
    // the child connects and then waits for an answer that does not come.
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, to leave room for the terminating null: copy() writes none, but the zeroed
    // address supplies it.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    std::string busAddress = "unix:path=" + socketPath;
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);

    // The child must start without a notifier, which only a process of its own gives.
    if (ThreadCount() != 1)
        GTEST_SKIP() << "needs a process without other threads";
    // fork copies only the calling thread, so a notifier thread running in the parent would be
    // missing in the child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BNotification notification;
        notification.SetTitle("Into the void");
        // exit, not _exit, so that exit handlers and static destructors run; they are where a wait
        // for the bus could hang.
        exit(notification.Send() == B_OK ? 0 : 1);
    }
    // A pidfd becomes readable when the process ends, which gives poll a timeout that waitpid
    // lacks.
    int pidfd = int(syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(pidfd, 0);
    pollfd ended{pidfd, POLLIN, 0};
    // poll counts in milliseconds: 10'000'000 / 1000 = 10000, or 10 seconds.
    int ready = poll(&ended, 1, int(kWait / 1000));
    // Without this, waitpid below would block for as long as the child hangs.
    if (ready != 1)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pidfd);
    close(listener);
    // Checked only after the child is reaped and the descriptors are closed, since a failed
    // assertion returns at once.
    ASSERT_EQ(ready, 1) << "the child did not exit";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
