// Hands the windows' trees to the accessibility bridge, when one is attached: each shown
// window publishes its tree (AccessibleTree) after it has drained its queue, when the tree
// differs from the one it published last, and a window that hides or ends is closed once.
// Keeps the last published tree of each window for the bridge to ask for (Windows()).
//
// Without a bridge, a drained window costs one relaxed atomic load: no tree is built.
//
// Threads: the window calls come from the window's own thread, or from a thread holding
// its lock (Hide); Attach, Detach and Windows from any thread. The bridge is called with
// no lock of the publisher's held, so it may call the host back at once.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kits/interface/AccessibilityBridge.h"
#include "kits/interface/Accessible.h"

class BWindow;

class AccessibilityPublisher
{
public:
    static AccessibilityPublisher& Default();

    AccessibilityPublisher(const AccessibilityPublisher&) = delete;
    AccessibilityPublisher& operator=(const AccessibilityPublisher&) = delete;

    // --- For the bridge's owner -------------------------------------------------------
    // Replaces the attached bridge (the one before is detached and deleted) and wakes
    // every window of the application, so that each shown one publishes soon.
    void Attach(std::unique_ptr<AccessibilityBridge> bridge);
    // Takes the bridge off and deletes it; a bridge still being told of a change by a
    // window goes when that call returns. Forgets every published tree.
    void Detach();
    bool IsAttached() const { return fAttached.load(std::memory_order_relaxed); }

    // --- For the host -----------------------------------------------------------------
    std::vector<std::shared_ptr<const AccessibleWindow>> Windows() const;

    // --- For BWindow ------------------------------------------------------------------
    // The window has shown: it is woken to publish, whatever else it has to do.
    void WindowShown(const BWindow& window);
    // The window has drained its queue (and drawn): publishes its tree if it changed.
    void WindowDrained(const BWindow& window);
    // The window has hidden or its loop has ended: closes it, if it was published.
    void WindowGone(int32 windowToken);

private:
    AccessibilityPublisher() = default;

    std::atomic<bool> fAttached = false;
    mutable std::mutex fMutex;
    std::shared_ptr<AccessibilityBridge> fBridge;
    std::map<int32, std::shared_ptr<const AccessibleWindow>> fPublished; // by window token
};

// Kit-private: wakes a window up so that it publishes its tree, once a bridge has been
// attached.
enum : uint32 { _ACCESSIBILITY_WAKE_ = FourCC("_AXW") };
