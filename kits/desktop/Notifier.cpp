#include "kits/desktop/Notifier.h"

#include <chrono>
#include <condition_variable>
#include <dbus/dbus.h>
#include <deque>
#include <pthread.h>
#include <sys/socket.h>
#include <system_error>

namespace
{

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

constexpr int kReplyTimeoutMs = 2000;
// What the worker may still take, once its connection is cut, to notice and return.
constexpr auto kFinishGrace = std::chrono::milliseconds(500);
// A bus that does not answer costs one reply timeout per call: a few are enough.
constexpr size_t kQueueLimit = 16;

// The length of the valid UTF-8 character at p, or 0 when the byte there starts none:
// libdbus aborts the process on a string that is not UTF-8, overlong forms, surrogates
// and code points past U+10FFFF included.
size_t ValidCharLength(const uint8* p, size_t available)
{
    uint8 c = p[0];
    if (c < 0x80)
        return 1;
    size_t length;
    uint32 code;
    uint32 smallest;
    if ((c & 0xe0) == 0xc0) {
        length = 2;
        code = c & 0x1f;
        smallest = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
        length = 3;
        code = c & 0x0f;
        smallest = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
        length = 4;
        code = c & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (length > available)
        return 0;
    for (size_t i = 1; i < length; i++) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3f);
    }
    if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

// `text` with each byte that starts no valid character replaced by U+FFFD.
std::string ValidUTF8(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    const uint8* bytes = reinterpret_cast<const uint8*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        size_t length = ValidCharLength(bytes + i, text.size() - i);
        if (length == 0) {
            result += "\xef\xbf\xbd";
            i++;
        } else {
            result.append(text, i, length);
            i += length;
        }
    }
    return result;
}

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageUnref>;

// Notify(app_name s, replaces_id u, app_icon s, summary s, body s, actions as,
// hints a{sv}, expire_timeout i); null when libdbus runs out of memory.
MessagePtr NotifyMessage(const NotifyCall& call)
{
    MessagePtr message(dbus_message_new_method_call(kService, kObjectPath, kInterface, "Notify"));
    if (!message)
        return nullptr;
    std::string texts[] = {ValidUTF8(call.applicationName), ValidUTF8(call.icon),
                           ValidUTF8(call.summary), ValidUTF8(call.body)};
    const char* applicationName = texts[0].c_str();
    const char* icon = texts[1].c_str();
    const char* summary = texts[2].c_str();
    const char* body = texts[3].c_str();
    dbus_uint32_t replacesId = 0;
    dbus_int32_t expireTimeout = -1; // the service's own default

    DBusMessageIter arguments;
    DBusMessageIter actions;
    DBusMessageIter hints;
    dbus_message_iter_init_append(message.get(), &arguments);
    bool appended =
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &applicationName) &&
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &replacesId) &&
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &icon) &&
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &summary) &&
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &body) &&
        dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING,
                                         &actions) &&
        dbus_message_iter_close_container(&arguments, &actions) &&
        dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
        dbus_message_iter_close_container(&arguments, &hints) &&
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &expireTimeout);
    if (!appended)
        return nullptr;
    return message;
}

} // namespace

// Everything the worker touches. The worker holds it too, so a worker that has to be left
// behind at exit never sees freed memory.
struct Notifier::Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<NotifyCall> queue;
    bool busy = false;     // a call has been taken from the queue and is not done
    bool stopping = false; // the process is exiting: drop what is left
    bool finished = false; // the worker has closed its connection and returns
    int socket = -1;       // the open connection's socket, for cutting it at exit

    bool Idle() const { return queue.empty() && !busy; }
};

namespace
{

// The worker's side: one private connection, kept while the bus stays the same.
class BusWorker
{
public:
    explicit BusWorker(std::shared_ptr<Notifier::Shared> shared) : fShared(std::move(shared)) {}
    BusWorker(const BusWorker&) = delete;
    BusWorker& operator=(const BusWorker&) = delete;
    ~BusWorker() { Close(); }

    void Run()
    {
        std::unique_lock lock(fShared->lock);
        for (;;) {
            fShared->changed.wait(lock,
                                  [this] { return fShared->stopping || !fShared->queue.empty(); });
            if (fShared->stopping)
                break;
            NotifyCall call = std::move(fShared->queue.front());
            fShared->queue.pop_front();
            fShared->busy = true;
            lock.unlock();
            Deliver(call);
            lock.lock();
            fShared->busy = false;
            fShared->changed.notify_all();
        }
        fShared->queue.clear();
        lock.unlock();
        Close();
        lock.lock();
        fShared->finished = true;
        fShared->changed.notify_all();
    }

private:
    void Deliver(const NotifyCall& call)
    {
        if (!Connect(call.address))
            return;
        MessagePtr message = NotifyMessage(call);
        if (!message)
            return;
        DBusError error;
        dbus_error_init(&error);
        // An error reply, ServiceUnknown among them, or no reply in time: the notification
        // is given up, never sent again.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(fConnection, message.get(),
                                                                       kReplyTimeoutMs, &error);
        if (reply != nullptr)
            dbus_message_unref(reply);
        dbus_error_free(&error);
    }

    bool Connect(const std::string& address)
    {
        if (fConnection != nullptr && fAddress == address &&
            dbus_connection_get_is_connected(fConnection))
            return true;
        Close();
        DBusError error;
        dbus_error_init(&error);
        fConnection = dbus_connection_open_private(address.c_str(), &error);
        if (fConnection == nullptr) {
            dbus_error_free(&error);
            return false;
        }
        fAddress = address;
        dbus_connection_set_exit_on_disconnect(fConnection, FALSE);
        int socket = -1;
        if (dbus_connection_get_socket(fConnection, &socket)) {
            std::lock_guard guard(fShared->lock);
            fShared->socket = socket;
            if (fShared->stopping)
                shutdown(socket, SHUT_RDWR);
        }
        if (!dbus_bus_register(fConnection, &error)) {
            dbus_error_free(&error);
            Close();
            return false;
        }
        return true;
    }

    void Close()
    {
        if (fConnection == nullptr)
            return;
        {
            std::lock_guard guard(fShared->lock);
            fShared->socket = -1;
        }
        dbus_connection_close(fConnection);
        dbus_connection_unref(fConnection);
        fConnection = nullptr;
        fAddress.clear();
    }

    std::shared_ptr<Notifier::Shared> fShared;
    DBusConnection* fConnection = nullptr;
    std::string fAddress;
};

} // namespace

Notifier& Notifier::Default()
{
    static Notifier notifier;
    return notifier;
}

status_t Notifier::Enqueue(NotifyCall call)
{
    std::shared_ptr<Shared> shared;
    {
        std::lock_guard guard(fStartLock);
        if (!fShared) {
            dbus_threads_init_default();
            auto fresh = std::make_shared<Shared>();
            try {
                fThread = std::thread([fresh] {
                    pthread_setname_np(pthread_self(), "notifier");
                    BusWorker(fresh).Run();
                });
            } catch (const std::system_error& error) {
                return StatusFromErrno(error.code().value());
            }
            fShared = std::move(fresh);
        }
        shared = fShared;
    }
    std::lock_guard guard(shared->lock);
    if (shared->stopping)
        return B_NO_INIT;
    if (shared->queue.size() >= kQueueLimit)
        return B_WOULD_BLOCK;
    shared->queue.push_back(std::move(call));
    shared->changed.notify_all();
    return B_OK;
}

bool Notifier::WaitUntilIdle(bigtime_t timeout)
{
    std::shared_ptr<Shared> shared;
    {
        std::lock_guard guard(fStartLock);
        shared = fShared;
    }
    if (!shared)
        return true;
    std::unique_lock lock(shared->lock);
    return shared->changed.wait_for(lock, std::chrono::microseconds(timeout < 0 ? 0 : timeout),
                                    [&] { return shared->Idle(); });
}

Notifier::~Notifier()
{
    if (!fShared)
        return;
    bool finished;
    {
        std::unique_lock lock(fShared->lock);
        fShared->changed.wait_for(lock, std::chrono::milliseconds(kReplyTimeoutMs),
                                  [this] { return fShared->Idle(); });
        fShared->stopping = true;
        // Cutting the socket ends a call still waiting for a bus that does not answer.
        if (fShared->socket >= 0)
            shutdown(fShared->socket, SHUT_RDWR);
        fShared->changed.notify_all();
        finished =
            fShared->changed.wait_for(lock, kFinishGrace, [this] { return fShared->finished; });
    }
    // A worker still stuck (connecting to a far host) is left to the process's end; it
    // holds the shared state, so it touches nothing freed.
    if (finished)
        fThread.join();
    else
        fThread.detach();
}
