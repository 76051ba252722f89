// The unit's one thread that hands notifications to the session bus, one call at a time,
// on a private connection of its own. Made at the first notification; at exit it waits at
// most about one reply timeout for what is left and then cuts the connection.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kits/support/SupportDefs.h"

struct NotifyCall {
    std::string address; // the session bus, as a D-Bus address
    std::string applicationName;
    std::string icon;
    std::string summary;
    std::string body;
};

class Notifier
{
public:
    // The process's notifier. Getting it costs nothing; its thread starts with the first
    // Enqueue.
    static Notifier& Default();

    // B_OK when `call` was queued; B_WOULD_BLOCK when the queue is full.
    status_t Enqueue(NotifyCall call);
    // True once every call queued so far has been made or given up, within `timeout`
    // microseconds.
    bool WaitUntilIdle(bigtime_t timeout);

    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    // The queue and flags the worker thread shares; defined with the worker.
    struct Shared;

private:
    Notifier() = default;

    std::mutex fStartLock;
    std::shared_ptr<Shared> fShared;
    std::thread fThread;
};
