// Accessibility for the application's windows: whether it is wanted, and the bridge that
// shows them to screen readers (AccessibilityBridge.h). The kits start the bridge module
// themselves when the application is made (AccessibilityStarter.h); these calls are for
// code that brings a bridge of its own, such as a test or a bridge linked in.
#pragma once

#include <chrono>
#include <memory>

#include "kits/interface/AccessibilityBridge.h"

// Whether accessibility is wanted, by the environment as it is now: TARVIK_ACCESSIBILITY
// "1" says on and "0" off; otherwise the session bus named by DBUS_SESSION_BUS_ADDRESS
// (never autolaunched) decides, asked for up to timeout; off when there is none.
bool is_accessibility_wanted(std::chrono::milliseconds timeout);

// The kits' side, for a bridge to be made with.
AccessibilityHost& accessibility_host();
// Attaches the bridge in place of any attached before, which is deleted; every shown
// window publishes its tree to it soon. Returns the host.
AccessibilityHost& attach_accessibility_bridge(std::unique_ptr<AccessibilityBridge> bridge);
// Detaches the bridge and deletes it. The application's end does so too.
void detach_accessibility_bridge();
