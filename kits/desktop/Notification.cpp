/*
 * Stores the texts of a notification and hands them, with the session bus's address, to the
 * process's Notifier as one NotifyCall. Send works out the address anew each time, so a change in
 * the environment counts from the next Send. Without an address it returns before the Notifier is
 * touched.
 */
#include "kits/desktop/Notification.h"

#include <cstdlib>
#include <sys/stat.h>

#include "kits/desktop/Notifier.h"
#include "kits/kernel/BusAddress.h"

namespace
{

// A std::string cannot be built from a null pointer, so null counts as empty and clears the field.
std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// A value inside a D-Bus address: bytes outside the always-allowed set are %-escaped.
std::string EscapedAddressValue(const std::string& value)
{
    static const char kHex[] = "0123456789abcdef";
    std::string result;
    for (unsigned char c : value) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                     c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
        if (plain) {
            result += char(c);
        } else {
            result += '%';
            // High half first: ':' is 0x3a, which gives 3 and 10 and so "%3a". The unsigned loop
            // variable keeps both indexes within 0 to 15 for bytes from 0x80 up.
            result += kHex[c >> 4];
            result += kHex[c & 0x0f];
        }
    }
    return result;
}

// The session bus: DBUS_SESSION_BUS_ADDRESS, else the socket systemd and dbus-broker
// put at $XDG_RUNTIME_DIR/bus; empty when there is neither.
std::string SessionBusAddress()
{
    const char* variable = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (variable != nullptr && variable[0] != '\0')
        return bus_address_without_autolaunch(variable);
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0')
        return "";
    std::string path = std::string(runtime) + "/bus";
    struct stat status;
    // A plain file or folder of that name counts as no bus.
    if (stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return "";
    return "unix:path=" + EscapedAddressValue(path);
}

} // namespace

void BNotification::SetTitle(const char* title)
{
    fTitle = TextOrEmpty(title);
}

void BNotification::SetContent(const char* content)
{
    fContent = TextOrEmpty(content);
}

void BNotification::SetApplicationName(const char* name)
{
    fApplicationName = TextOrEmpty(name);
}

void BNotification::SetIcon(const char* iconName)
{
    fIcon = TextOrEmpty(iconName);
}

status_t BNotification::Send() const
{
    std::string address = SessionBusAddress();
    if (address.empty())
        return B_NO_INIT;
    // The values go by position, in the order of NotifyCall's fields.
    return Notifier::Default().Enqueue(
        NotifyCall{std::move(address), fApplicationName, fIcon, fTitle, fContent});
}

bool wait_for_notifications(bigtime_t timeout)
{
    return Notifier::Default().WaitUntilIdle(timeout);
}
