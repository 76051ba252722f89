/*
 * Asks the session bus whether accessibility is on, or waits until it is turned on, over a private
 * libdbus connection driven by its own poll loop. Either question connects on first use, sends its
 * messages without waiting, then runs Pump, which hands what arrives to Take. Take matches answers
 * to the serials Ask noted and sets fEnabled, the flag both questions look at; a signal may make
 * it call Ask again. One thread does all this, while another may call Cut, whose eventfd is polled
 * beside the bus.
 */
#include "kits/interface/AccessibilityStatus.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dbus/dbus.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

#include "kits/kernel/BusAddress.h"

namespace
{

constexpr const char* kLauncher = "org.a11y.Bus";
constexpr const char* kLauncherPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kStatusProperties[] = {"IsEnabled", "ScreenReaderEnabled"};
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageUnref>;

MessagePtr BusCall(const char* member, const char* argument)
{
    MessagePtr message(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                    DBUS_INTERFACE_DBUS, member));
    if (message && argument != nullptr &&
        !dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID))
        return nullptr;
    return message;
}

bool IsStatusProperty(const char* name)
{
    return std::any_of(std::begin(kStatusProperties), std::end(kStatusProperties),
                       [name](const char* property) { return strcmp(name, property) == 0; });
}

// A variant holding a boolean: its value; false for anything else.
bool VariantIsTrue(DBusMessageIter* variant)
{
    if (dbus_message_iter_get_arg_type(variant) != DBUS_TYPE_VARIANT)
        return false;
    DBusMessageIter value;
    dbus_message_iter_recurse(variant, &value);
    if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN)
        return false;
    // libdbus writes a boolean as 32 bits, so a plain bool would be overrun.
    dbus_bool_t flag = FALSE;
    dbus_message_iter_get_basic(&value, &flag);
    return flag;
}

// PropertiesChanged (s interface, a{sv} changed, as invalidated) of org.a11y.Status: whether
// a status property is now true, and whether one was invalidated (to be asked again).
void ReadStatusChange(DBusMessage* message, bool* turnedOn, bool* invalidated)
{
    // Both results are only set to true here, never cleared: the caller gives them their start
    // values. With IsEnabled false and ScreenReaderEnabled true in one signal, turnedOn ends true
    // whatever their order.
    DBusMessageIter argument;
    const char* interface = nullptr;
    if (!dbus_message_iter_init(message, &argument) ||
        dbus_message_iter_get_arg_type(&argument) != DBUS_TYPE_STRING)
        return;
    dbus_message_iter_get_basic(&argument, &interface);
    if (strcmp(interface, kStatusInterface) != 0 || !dbus_message_iter_next(&argument) ||
        dbus_message_iter_get_arg_type(&argument) != DBUS_TYPE_ARRAY)
        return;
    DBusMessageIter changed;
    dbus_message_iter_recurse(&argument, &changed);
    while (dbus_message_iter_get_arg_type(&changed) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&changed, &entry);
        const char* name = nullptr;
        if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&entry, &name);
            if (IsStatusProperty(name) && dbus_message_iter_next(&entry) && VariantIsTrue(&entry))
                *turnedOn = true;
        }
        dbus_message_iter_next(&changed);
    }
    if (!dbus_message_iter_next(&argument) ||
        dbus_message_iter_get_arg_type(&argument) != DBUS_TYPE_ARRAY)
        return;
    DBusMessageIter names;
    dbus_message_iter_recurse(&argument, &names);
    while (dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING) {
        const char* name = nullptr;
        dbus_message_iter_get_basic(&names, &name);
        if (IsStatusProperty(name))
            *invalidated = true;
        dbus_message_iter_next(&names);
    }
}

// NameOwnerChanged (s name, s old, s new) telling that the launcher has started.
bool LauncherStarted(DBusMessage* message)
{
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    DBusError error;
    dbus_error_init(&error);
    const bool read =
        dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                              DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID);
    dbus_error_free(&error);
    // An empty new owner means the name was given up: old "" and new ":1.7" is a start, old ":1.7"
    // and new "" an end. The strings are looked at only after a successful read.
    return read && strcmp(name, kLauncher) == 0 && newOwner[0] != '\0';
}

} // namespace

std::string accessibility_bus_address(const char* variable)
{
    // The question must never start anything.
    return bus_address_without_autolaunch(variable != nullptr ? variable : "");
}

// Autolaunch entries are taken out here, so Connect sees none whatever the caller passes. The
// eventfd starts at 0, which is not readable.
AccessibilityStatus::AccessibilityStatus(std::string address)
    : fAddress(accessibility_bus_address(address.c_str())), fCut(eventfd(0, EFD_CLOEXEC))
{
}

AccessibilityStatus::~AccessibilityStatus()
{
    // A private connection has to be closed before its last reference goes. This may call
    // RemoveWatch on this object, so it is done while fWatches still exists.
    if (fConnection != nullptr) {
        dbus_connection_close(fConnection);
        dbus_connection_unref(fConnection);
    }
    if (fCut >= 0)
        close(fCut);
}

void AccessibilityStatus::Cut()
{
    // An eventfd takes a count of eight bytes. Nothing reads it back, so the descriptor stays
    // readable and later polls in Pump return at once. fCut is set only in the constructor, so
    // another thread can use it.
    const uint64 one = 1;
    if (fCut >= 0)
        (void)!write(fCut, &one, sizeof(one));
}

bool AccessibilityStatus::Connect()
{
    // Opened once and not again: after the bus is lost, this and later questions fail.
    if (fConnection != nullptr)
        return dbus_connection_get_is_connected(fConnection);
    if (fAddress.empty() || fCut < 0)
        return false;
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    fConnection = dbus_connection_open_private(fAddress.c_str(), &error);
    dbus_error_free(&error);
    if (fConnection == nullptr)
        return false;
    // Otherwise libdbus may end the whole program when the bus goes away.
    dbus_connection_set_exit_on_disconnect(fConnection, FALSE);
    if (!dbus_connection_set_watch_functions(fConnection, AddWatch, RemoveWatch, nullptr, this,
                                             nullptr))
        return false;
    // The bus takes Hello first; the questions follow it at once, without waiting for
    // its answer, so that everything is answered within one timeout.
    MessagePtr hello = BusCall("Hello", nullptr);
    return hello && Send(hello.get(), nullptr);
}

// Only queues the message: true does not mean it has left. What the socket has not taken goes out
// when Pump handles the writable watch.
bool AccessibilityStatus::Send(DBusMessage* message, uint32* serial)
{
    dbus_uint32_t sent = 0;
    if (!dbus_connection_send(fConnection, message, &sent))
        return false;
    if (serial != nullptr)
        *serial = sent;
    return true;
}

// Adds to fQuestions without clearing it, so questions still open from an earlier round stay open.
// A property whose message cannot be made or queued is not waited for.
void AccessibilityStatus::Ask()
{
    for (const char* property : kStatusProperties) {
        MessagePtr get(
            dbus_message_new_method_call(kLauncher, kLauncherPath, kPropertiesInterface, "Get"));
        if (!get || !dbus_message_append_args(get.get(), DBUS_TYPE_STRING, &kStatusInterface,
                                              DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID))
            continue;
        // A launcher that is not running is not started for the question.
        dbus_message_set_auto_start(get.get(), FALSE);
        uint32 serial = 0;
        if (Send(get.get(), &serial))
            fQuestions.push_back(serial);
    }
}

void AccessibilityStatus::Take(DBusMessage* message)
{
    switch (dbus_message_get_type(message)) {
    case DBUS_MESSAGE_TYPE_METHOD_RETURN:
    case DBUS_MESSAGE_TYPE_ERROR: {
        // Answers are matched by serial, in whatever order they come. Those to Hello and AddMatch
        // were never noted and are dropped here.
        auto question =
            std::find(fQuestions.begin(), fQuestions.end(), dbus_message_get_reply_serial(message));
        if (question == fQuestions.end())
            return;
        fQuestions.erase(question);
        // An error (no launcher, no such property) counts as off.
        DBusMessageIter value;
        if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            dbus_message_iter_init(message, &value) && VariantIsTrue(&value))
            fEnabled = true;
        return;
    }
    case DBUS_MESSAGE_TYPE_SIGNAL:
        if (dbus_message_is_signal(message, kPropertiesInterface, "PropertiesChanged")) {
            bool invalidated = false;
            ReadStatusChange(message, &fEnabled, &invalidated);
            // An invalidated property comes without its value, so it has to be asked for, unless
            // accessibility is already known to be on.
            if (invalidated && !fEnabled)
                Ask();
        } else if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged") &&
                   LauncherStarted(message)) {
            // A launcher may start with a property already true, which no change signal would
            // tell.
            Ask();
        }
        return;
    default:
        return;
    }
}

unsigned int AccessibilityStatus::AddWatch(DBusWatch* watch, void* status)
{
    static_cast<AccessibilityStatus*>(status)->fWatches.push_back(watch);
    return TRUE;
}

// libdbus may free the watch after this, so no pointer to it may stay in fWatches.
void AccessibilityStatus::RemoveWatch(DBusWatch* watch, void* status)
{
    std::erase(static_cast<AccessibilityStatus*>(status)->fWatches, watch);
}

// The connection's own watches say what it waits for, the handshake included: polling
// for anything else would wake at once, again and again, or never.
template <typename Done>
bool AccessibilityStatus::Pump(std::chrono::steady_clock::time_point deadline, Done done)
{
    using namespace std::chrono;
    for (;;) {
        // Messages are taken before the tests below, so an answer that arrived just before the bus
        // was lost still counts.
        while (DBusMessage* message = dbus_connection_pop_message(fConnection)) {
            Take(message);
            dbus_message_unref(message);
        }
        if (done())
            return true;
        if (!dbus_connection_get_is_connected(fConnection))
            return false;
        int wait = -1;
        if (deadline != steady_clock::time_point()) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0)
                return false;
            // The cast drops part of a millisecond, so one is added to keep poll from waking
            // early: 249.6 ms left gives 249, then 250. Beyond 60 seconds poll returns sooner and
            // the loop comes round again.
            wait = int(std::min<milliseconds::rep>(left.count() + 1, 60'000));
        }
        std::vector<pollfd> fds{{fCut, POLLIN, 0}};
        std::vector<DBusWatch*> watched;
        // Collected anew each round, since libdbus enables and disables watches as it goes and was
        // given no callback to tell of it.
        for (DBusWatch* watch : fWatches) {
            if (!dbus_watch_get_enabled(watch))
                continue;
            const unsigned int flags = dbus_watch_get_flags(watch);
            short events = 0;
            if (flags & DBUS_WATCH_READABLE)
                events |= POLLIN;
            if (flags & DBUS_WATCH_WRITABLE)
                events |= POLLOUT;
            fds.push_back({dbus_watch_get_unix_fd(watch), events, 0});
            watched.push_back(watch);
        }
        if (poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR)
            return false;
        if (fds[0].revents != 0)
            return false;
        // fds[0] is the eventfd, so watched[i] belongs to fds[i + 1]; disabled watches are in
        // neither list.
        for (size_t i = 0; i < watched.size(); i++) {
            const short revents = fds[i + 1].revents;
            unsigned int flags = 0;
            if (revents & POLLIN)
                flags |= DBUS_WATCH_READABLE;
            if (revents & POLLOUT)
                flags |= DBUS_WATCH_WRITABLE;
            if (revents & POLLHUP)
                flags |= DBUS_WATCH_HANGUP;
            if (revents & POLLERR)
                flags |= DBUS_WATCH_ERROR;
            // Handling one watch may remove another: only those still there are handled.
            if (flags != 0 &&
                std::find(fWatches.begin(), fWatches.end(), watched[i]) != fWatches.end())
                dbus_watch_handle(watched[i], flags);
        }
    }
}

bool AccessibilityStatus::IsEnabled(std::chrono::milliseconds timeout)
{
    if (!Connect())
        return false;
    fEnabled = false;
    Ask();
    // Ends at the first true, without waiting for the other property, or when no question is open.
    // Pump's own result is not used, since it is also true when every answer was off.
    Pump(std::chrono::steady_clock::now() + timeout,
         [this] { return fEnabled || fQuestions.empty(); });
    return fEnabled;
}

bool AccessibilityStatus::WaitUntilEnabled()
{
    if (!Connect())
        return false;
    // The first rule tells of a launcher that starts later, the second of a running one whose
    // properties change. The answers to AddMatch are not waited for: the bus takes a connection's
    // messages in order, so the rules go in before the questions.
    const char* rules[] = {
        "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
        "member='NameOwnerChanged',arg0='org.a11y.Bus'",
        "type='signal',sender='org.a11y.Bus',interface='org.freedesktop.DBus.Properties',"
        "member='PropertiesChanged',path='/org/a11y/bus',arg0='org.a11y.Status'",
    };
    for (const char* rule : rules) {
        MessagePtr match = BusCall("AddMatch", rule);
        if (!match || !Send(match.get(), nullptr))
            return false;
    }
    // Asked again once the rules are in: a change just before them is not missed.
    fEnabled = false;
    Ask();
    // Unlike in IsEnabled, running out of questions is no end here: the answers may all be off and
    // a later signal set fEnabled.
    return Pump(std::chrono::steady_clock::time_point(), [this] { return fEnabled; });
}
