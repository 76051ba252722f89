// A mock notification service on a private bus (private_bus.h) that records every Notify
// call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <dbus/dbus.h>
#include <mutex>
#include <string>
#include <vector>

#include "tests/kits/private_bus.h"

// One Notify call as it came off the bus. Only the signature is filled in when the argument types
// differ from those Answer expects; the other members then keep these defaults.
struct ReceivedNotification {
    std::string signature;
    std::string applicationName;
    uint32_t replacesId = 0;
    std::string icon;
    std::string summary;
    std::string body;
    // Strings in the array, so one action sent as a key and a label counts as 2.
    int actions = 0;
    int hints = 0;
    int32_t expireTimeout = 0;
};

// Owns org.freedesktop.Notifications on a bus and answers each Notify with a new id.
class MockNotificationService
{
public:
    explicit MockNotificationService(const std::string& address)
        : fService(address, "org.freedesktop.Notifications",
                   [this](DBusConnection* connection, DBusMessage* message) {
                       if (dbus_message_is_method_call(message, "org.freedesktop.Notifications",
                                                       "Notify"))
                           Answer(connection, message);
                   })
    {
    }

    // True when the service owns its name and listens.
    bool IsReady() const { return fService.IsReady(); }

    // Waits until at least `count` calls have arrived; the calls so far, in order.
    std::vector<ReceivedNotification> WaitForCalls(size_t count)
    {
        std::unique_lock lock(fMutex);
        // Gives up after 10 seconds and returns what there is, so a caller must check the size
        // before indexing.
        fChanged.wait_for(lock, std::chrono::seconds(10), [&] { return fCalls.size() >= count; });
        return fCalls;
    }

private:
    void Answer(DBusConnection* connection, DBusMessage* message)
    {
        ReceivedNotification call;
        call.signature = dbus_message_get_signature(message);
        // The reads below check no types, so they run only on an exact match. A call with another
        // signature is still recorded and answered.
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
            // One lock covers the append and the id, so ids follow the recorded order: 1 for the
            // first call, 2 for the second. It is released before the reply is sent, so a waiting
            // test is not held up by the bus.
            std::lock_guard guard(fMutex);
            fCalls.push_back(call);
            id = uint32_t(fCalls.size());
        }
        BusService::Reply(connection, message, DBUS_TYPE_UINT32, &id);
        fChanged.notify_all();
    }

    // Reads the string at the iterator and steps past it. libdbus hands out a pointer into the
    // message, so the copy returned here is what outlives it.
    static std::string NextString(DBusMessageIter* argument)
    {
        const char* text = nullptr;
        dbus_message_iter_get_basic(argument, &text);
        dbus_message_iter_next(argument);
        return text;
    }

    // Walks the array with an iterator of its own, then steps the outer one past the whole array.
    // An empty array reports DBUS_TYPE_INVALID at once and gives 0.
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

    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<ReceivedNotification> fCalls;
    // Last: its thread stops before the record it writes to goes.
    BusService fService;
};
