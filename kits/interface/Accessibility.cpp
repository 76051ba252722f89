/*
 * Answers whether accessibility is wanted and passes a caller's own bridge on to the
 * AccessibilityPublisher, using the same ChoiceFor rules as the starter.
 */
#include "kits/interface/Accessibility.h"

#include <cstdlib>

#include "kits/interface/AccessibilityPublisher.h"
#include "kits/interface/AccessibilityStarter.h"
#include "kits/interface/AccessibilityStatus.h"
#include "kits/interface/ApplicationAccessibilityHost.h"

bool is_accessibility_wanted(std::chrono::milliseconds timeout)
{
    const char* busAddress = getenv("DBUS_SESSION_BUS_ADDRESS");
    switch (AccessibilityStarter::ChoiceFor(getenv("TARVIK_ACCESSIBILITY"), busAddress)) {
    case AccessibilityStarter::Choice::kOn:
        return true;
    case AccessibilityStarter::Choice::kOff:
        return false;
    case AccessibilityStarter::Choice::kAskTheBus:
        // Only this case can wait, for up to timeout; the other two are settled by the environment
        // alone.
        return AccessibilityStatus(busAddress).IsEnabled(timeout);
    }
    return false;
}

AccessibilityHost& accessibility_host()
{
    return ApplicationAccessibilityHost::Default();
}

AccessibilityHost& attach_accessibility_bridge(std::unique_ptr<AccessibilityBridge> bridge)
{
    AccessibilityPublisher::Default().Attach(std::move(bridge));
    // The same object as accessibility_host() returns, so a bridge made with that one already has
    // the right host.
    return ApplicationAccessibilityHost::Default();
}

void detach_accessibility_bridge()
{
    AccessibilityPublisher::Default().Detach();
}
