// A private session bus for the notification tests, and a mock notification service on
// it that records every Notify call. The bus has no service folders, so nothing is ever
// started on demand and the user's own services stay out of reach.
#pragma once

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A dbus-daemon listening at one socket path, ended when this goes.
class PrivateBus
{
public:
    PrivateBus(const std::string& folder, const std::string& socketPath)
    {
        std::string config = folder + "/bus.conf";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path="
            << socketPath
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\"/>\n"
               "    <allow receive_sender=\"*\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";

        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        // The daemon writes its address to this descriptor once it listens.
        const int addressFd = pipeFds[1] == 100 ? 101 : 100;
        std::string configOption = "--config-file=" + config;
        std::string addressOption = "--print-address=" + std::to_string(addressFd);
        const char* argv[] = {"dbus-daemon", configOption.c_str(),  "--nofork", "--nopidfile",
                              "--nosyslog",  addressOption.c_str(), nullptr};
        pid_t parent = getpid();
        fPid = fork();
        if (fPid == 0) {
            // The daemon ends with the test, even when the test crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            dup2(pipeFds[1], addressFd);
            execvp("dbus-daemon", const_cast<char**>(argv));
            _exit(127);
        }
        close(pipeFds[1]);

        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string text;
        while (fPid > 0 && text.find('\n') == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{pipeFds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, int(left.count())) <= 0)
                break;
            char buffer[256];
            ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
            if (got <= 0)
                break;
            text.append(buffer, size_t(got));
        }
        close(pipeFds[0]);
        if (size_t end = text.find('\n'); end != std::string::npos)
            fAddress = text.substr(0, end);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus()
    {
        if (fPid > 0) {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
        }
    }

    // Empty when the daemon did not start.
    const std::string& Address() const { return fAddress; }

private:
    pid_t fPid = -1;
    std::string fAddress;
};

struct ReceivedNotification {
    std::string signature;
    std::string applicationName;
    uint32_t replacesId = 0;
    std::string icon;
    std::string summary;
    std::string body;
    int actions = 0;
    int hints = 0;
    int32_t expireTimeout = 0;
};

// Owns org.freedesktop.Notifications on a bus and answers each Notify with a new id, on
// a thread of its own.
class MockNotificationService
{
public:
    explicit MockNotificationService(const std::string& address)
    {
        DBusError error;
        dbus_error_init(&error);
        fConnection = dbus_connection_open_private(address.c_str(), &error);
        if (fConnection == nullptr || !dbus_bus_register(fConnection, &error) ||
            dbus_bus_request_name(fConnection, "org.freedesktop.Notifications",
                                  DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            dbus_error_free(&error);
            return;
        }
        fWake = eventfd(0, EFD_CLOEXEC);
        fReady = fWake >= 0;
        if (fReady)
            fThread = std::thread([this] { Run(); });
    }
    MockNotificationService(const MockNotificationService&) = delete;
    MockNotificationService& operator=(const MockNotificationService&) = delete;
    ~MockNotificationService()
    {
        if (fThread.joinable()) {
            uint64_t one = 1;
            (void)!write(fWake, &one, sizeof(one));
            fThread.join();
        }
        if (fWake >= 0)
            close(fWake);
        if (fConnection != nullptr) {
            dbus_connection_close(fConnection);
            dbus_connection_unref(fConnection);
        }
    }

    // True when the service owns its name and listens.
    bool IsReady() const { return fReady; }

    // Waits until at least `count` calls have arrived; the calls so far, in order.
    std::vector<ReceivedNotification> WaitForCalls(size_t count)
    {
        std::unique_lock lock(fMutex);
        fChanged.wait_for(lock, std::chrono::seconds(10), [&] { return fCalls.size() >= count; });
        return fCalls;
    }

private:
    void Run()
    {
        int socket = -1;
        dbus_connection_get_unix_fd(fConnection, &socket);
        for (;;) {
            while (DBusMessage* message = dbus_connection_pop_message(fConnection)) {
                if (dbus_message_is_method_call(message, "org.freedesktop.Notifications", "Notify"))
                    Answer(message);
                dbus_message_unref(message);
            }
            pollfd fds[2] = {{socket, POLLIN, 0}, {fWake, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents != 0)
                return;
            if (!dbus_connection_read_write(fConnection, 0))
                return;
        }
    }

    void Answer(DBusMessage* message)
    {
        ReceivedNotification call;
        call.signature = dbus_message_get_signature(message);
        if (call.signature == "susssasa{sv}i") {
            DBusMessageIter argument;
            dbus_message_iter_init(message, &argument);
            call.applicationName = NextString(&argument);
            dbus_message_iter_get_basic(&argument, &call.replacesId);
            dbus_message_iter_next(&argument);
            call.icon = NextString(&argument);
            call.summary = NextString(&argument);
            call.body = NextString(&argument);
            call.actions = NextCount(&argument);
            call.hints = NextCount(&argument);
            dbus_message_iter_get_basic(&argument, &call.expireTimeout);
        }
        uint32_t id;
        {
            std::lock_guard guard(fMutex);
            fCalls.push_back(call);
            id = uint32_t(fCalls.size());
        }
        DBusMessage* reply = dbus_message_new_method_return(message);
        dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
        dbus_connection_send(fConnection, reply, nullptr);
        dbus_connection_flush(fConnection);
        dbus_message_unref(reply);
        fChanged.notify_all();
    }

    static std::string NextString(DBusMessageIter* argument)
    {
        const char* text = nullptr;
        dbus_message_iter_get_basic(argument, &text);
        dbus_message_iter_next(argument);
        return text;
    }

    static int NextCount(DBusMessageIter* argument)
    {
        DBusMessageIter element;
        dbus_message_iter_recurse(argument, &element);
        int count = 0;
        while (dbus_message_iter_get_arg_type(&element) != DBUS_TYPE_INVALID) {
            count++;
            dbus_message_iter_next(&element);
        }
        dbus_message_iter_next(argument);
        return count;
    }

    DBusConnection* fConnection = nullptr;
    int fWake = -1;
    bool fReady = false;
    std::thread fThread;
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<ReceivedNotification> fCalls;
};
