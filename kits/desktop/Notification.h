// A desktop notification, shown by the session's freedesktop notification service.
//
// Nothing is set up until the first Send: no thread, no bus connection, no allocation.
// The call to the service happens on one thread of the unit, so Send never waits for
// the bus and no window's thread ever does.
#pragma once

#include <string>

#include "kits/support/SupportDefs.h"

class BNotification
{
public:
    BNotification() = default;

    // The summary line. Text is UTF-8; bytes that are not are sent as U+FFFD.
    void SetTitle(const char* title);
    // The body.
    void SetContent(const char* content);
    // The name of the application that notifies; empty unless set.
    void SetApplicationName(const char* name);
    // A freedesktop icon name or the path of an image file; none unless set.
    void SetIcon(const char* iconName);

    // Queues the notification for the service and returns at once. B_OK when queued;
    // B_NO_INIT when the session has no bus (DBUS_SESSION_BUS_ADDRESS unset or empty and
    // no socket at $XDG_RUNTIME_DIR/bus), and then nothing is started; B_WOULD_BLOCK
    // when too many notifications are still waiting for a bus that does not answer.
    // A missing service, a bus that does not answer within about two seconds and an
    // error reply are not reported, and nothing is tried again.
    status_t Send() const;

private:
    std::string fTitle;
    std::string fContent;
    std::string fApplicationName;
    std::string fIcon;
};

// Waits at most `timeout` microseconds until every notification sent so far has been
// delivered or given up. True when none is left; true at once when none was ever sent.
bool wait_for_notifications(bigtime_t timeout);
