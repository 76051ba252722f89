// The meeting point of the interface kit and the accessibility bridge, a module loaded
// only when accessibility is wanted. The module speaks to the kits through AccessibilityHost
// alone, and the kits to the module through AccessibilityBridge alone: plain values and
// virtual calls, so the module links nothing of the kits.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kits/interface/Accessible.h"

// The kits' side, for the bridge. Every call may be made from any thread and returns
// without waiting for a busy window beyond a short time.
class AccessibilityHost
{
public:
    virtual ~AccessibilityHost() = default;

    // The program's name for the screen reader's list of applications.
    virtual std::string ApplicationName() const = 0;
    // The trees of the shown windows, as last published.
    virtual std::vector<std::shared_ptr<const AccessibleWindow>> Windows() const = 0;
    // Describes one row of a list (a node of role ListItem, its frame in the window's
    // coordinates), with the window locked for a short while at most; false when the
    // window is busy or gone, or there is no such row.
    virtual bool DescribeRow(int32 window, int32 view, int32 row, AccessibleNode* node) const = 0;
    // Posts the request to the window; never waits. False when the window is gone.
    virtual bool Request(const AccessibleRequest& request) = 0;
};

// The bridge's side, for the kits: told of every change, from the windows' threads. The
// calls only queue what they are given.
class AccessibilityBridge
{
public:
    // Stops the bridge: its thread ends, the screen reader sees the program leave.
    virtual ~AccessibilityBridge() = default;

    virtual void WindowChanged(std::shared_ptr<const AccessibleWindow> window) = 0;
    virtual void WindowClosed(int32 window) = 0;
};

// The module's one entry point: starts the bridge on a thread of its own. Null when it
// cannot (no accessibility bus).
extern "C" {
using accessibility_bridge_start_function = AccessibilityBridge* (*)(AccessibilityHost* host);
}
inline constexpr const char* kAccessibilityBridgeStartSymbol = "tarvik_accessibility_bridge_start";
inline constexpr const char* kAccessibilityModuleName = "tarvik-accessibility.so";
