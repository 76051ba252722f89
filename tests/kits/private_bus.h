// A private session bus for the tests that speak D-Bus, and services on it: each owns a
// well-known name and answers on a thread of its own. The bus has no service folders, so
// nothing is ever started on demand and the user's own services stay out of reach.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <dbus/dbus.h>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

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

// A connection to a bus that owns one name and hands every message it is sent to a
// handler, on a thread of its own, until it goes. Work for the connection from other
// threads (a signal to send) is run on that thread too.
class BusService
{
public:
    using Handler = std::function<void(DBusConnection* connection, DBusMessage* message)>;

    BusService(const std::string& address, const char* name, Handler handler)
        : fName(name), fHandler(std::move(handler))
    {
        DBusError error;
        dbus_error_init(&error);
        fConnection = dbus_connection_open_private(address.c_str(), &error);
        if (fConnection == nullptr || !dbus_bus_register(fConnection, &error) ||
            dbus_bus_request_name(fConnection, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            dbus_error_free(&error);
            return;
        }
        fWake = eventfd(0, EFD_CLOEXEC);
        fReady = fWake >= 0;
        if (fReady)
            fThread = std::thread([this] { Run(); });
    }
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;
    ~BusService()
    {
        if (fThread.joinable()) {
            {
                std::lock_guard guard(fMutex);
                fStopping = true;
            }
            Wake();
            fThread.join();
        }
        if (fWake >= 0)
            close(fWake);
        // Given back before the connection goes, so that a service made next can take it.
        if (fReady)
            dbus_bus_release_name(fConnection, fName.c_str(), nullptr);
        if (fConnection != nullptr) {
            dbus_connection_close(fConnection);
            dbus_connection_unref(fConnection);
        }
    }

    // True when the service owns its name and listens.
    bool IsReady() const { return fReady; }

    // Runs work with the connection on the service's thread, soon.
    void Post(std::function<void(DBusConnection*)> work)
    {
        {
            std::lock_guard guard(fMutex);
            fWork.push_back(std::move(work));
        }
        Wake();
    }

    // Answers a method call with one value of a basic type.
    static void Reply(DBusConnection* connection, DBusMessage* call, int type, const void* value)
    {
        DBusMessage* reply = dbus_message_new_method_return(call);
        dbus_message_append_args(reply, type, value, DBUS_TYPE_INVALID);
        dbus_connection_send(connection, reply, nullptr);
        dbus_connection_flush(connection);
        dbus_message_unref(reply);
    }

private:
    void Wake()
    {
        uint64_t one = 1;
        (void)!write(fWake, &one, sizeof(one));
    }

    void Run()
    {
        int socket = -1;
        dbus_connection_get_unix_fd(fConnection, &socket);
        for (;;) {
            std::deque<std::function<void(DBusConnection*)>> work;
            {
                std::lock_guard guard(fMutex);
                if (fStopping)
                    return;
                work.swap(fWork);
            }
            for (auto& job : work)
                job(fConnection);
            dbus_connection_flush(fConnection);
            while (DBusMessage* message = dbus_connection_pop_message(fConnection)) {
                fHandler(fConnection, message);
                dbus_message_unref(message);
            }
            pollfd fds[2] = {{socket, POLLIN, 0}, {fWake, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents != 0) {
                uint64_t count;
                (void)!read(fWake, &count, sizeof(count));
            }
            if (!dbus_connection_read_write(fConnection, 0))
                return;
        }
    }

    std::string fName;
    Handler fHandler;
    DBusConnection* fConnection = nullptr;
    int fWake = -1;
    bool fReady = false;
    std::mutex fMutex;
    std::deque<std::function<void(DBusConnection*)>> fWork;
    bool fStopping = false;
    std::thread fThread;
};
