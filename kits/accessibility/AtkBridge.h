// The accessibility bridge: ATK objects for the program's windows, handed to the
// desktop's accessibility bus by atk-bridge, all on a GLib main loop of its own thread.
// The windows' trees arrive from their threads and are queued; the loop applies them in
// order, so nothing here ever waits for a window.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <glib.h>

#include "kits/interface/AccessibilityBridge.h"

class AccessibleModel;

class AtkBridge final : public AccessibilityBridge
{
public:
    // Null when the bridge cannot reach the accessibility bus.
    static std::unique_ptr<AtkBridge> Start(AccessibilityHost* host);
    ~AtkBridge() override;

    void WindowChanged(std::shared_ptr<const AccessibleWindow> window) override;
    void WindowClosed(int32 window) override;

private:
    explicit AtkBridge(AccessibilityHost* host);
    bool Run();
    void Loop();
    static gboolean Deliver(gpointer self);
    void Queue(int32 window, std::shared_ptr<const AccessibleWindow> tree);

    struct Change {
        int32 window;
        std::shared_ptr<const AccessibleWindow> tree; // null: closed
    };

    AccessibilityHost* fHost;
    GMainContext* fContext = nullptr;
    GMainLoop* fLoop = nullptr;
    std::thread fThread;
    std::mutex fLock; // guards fChanges and fDelivery
    std::vector<Change> fChanges;
    GSource* fDelivery = nullptr; // the queued delivery, while one is

    std::unique_ptr<AccessibleModel> fModel; // the loop's thread only
};
