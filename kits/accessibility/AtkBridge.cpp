/*
 * Runs the ATK side on a thread of its own and carries window changes over to it. Start launches
 * the thread and waits for Run to set up the model and the bus adaptor; Loop then serves the main
 * loop until the destructor quits it, and takes everything down on the same thread. Changes are
 * put into fChanges under fLock, and an idle source has Deliver apply them to the model on the
 * bridge's thread.
 */
#include "kits/accessibility/AtkBridge.h"

#include <atk-bridge.h>
#include <atk/atk.h>

#include <future>

#include "kits/accessibility/AccessibleModel.h"
#include "kits/accessibility/AtkObjectTypes.h"
#include "kits/accessibility/AtkUtilHooks.h"

std::unique_ptr<AtkBridge> AtkBridge::Start(AccessibilityHost* host)
{
    std::unique_ptr<AtkBridge> bridge(new AtkBridge(host));
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    bridge->fThread = std::thread([raw = bridge.get(), &started] {
        bool ok = raw->Run();
        started.set_value(ok);
        if (ok)
            raw->Loop();
    });
    // Once this returns true, Run has set fContext and fLoop, which Queue and the destructor rely
    // on. The host is called from the new thread while this one is blocked, so its answers during
    // the start must not depend on this thread.
    if (!result.get()) {
        bridge->fThread.join();
        bridge->fThread = std::thread();
        return nullptr;
    }
    return bridge;
}

AtkBridge::AtkBridge(AccessibilityHost* host) : fHost(host) {}

AtkBridge::~AtkBridge()
{
    if (!fThread.joinable())
        return;
    // Run made the context the bridge thread's default, which also makes that thread its owner, so
    // the quit is queued for it. It therefore takes effect even if g_main_loop_run has not been
    // reached yet.
    g_main_context_invoke(
        fContext,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        fLoop);
    fThread.join();
}

// On the bridge's thread: the objects, then atk-bridge on the default main context,
// where it keeps its bus connection.
bool AtkBridge::Run()
{
    fContext = g_main_context_default();
    g_main_context_push_thread_default(fContext);
    install_atk_util_hooks();
    AtkObject* application = new_application_object(fHost->ApplicationName().c_str());
    fModel = std::make_unique<AccessibleModel>(fHost, application);
    set_application_model(application, fModel.get());
    // The root must be set before the adaptor starts, as atk-bridge exposes the tree from
    // atk_get_root.
    set_atk_root(application); // its one reference is dropped when the loop ends
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        fModel.reset();
        set_atk_root(nullptr);
        g_object_unref(application);
        g_main_context_pop_thread_default(fContext);
        return false;
    }
    fLoop = g_main_loop_new(fContext, FALSE);
    for (const auto& window : fHost->Windows())
        fModel->Apply(*window);
    return true;
}

void AtkBridge::Loop()
{
    g_main_loop_run(fLoop);
    {
        // A delivery still queued must not run in a later loop on the same context.
        std::lock_guard<std::mutex> lock(fLock);
        fChanges.clear();
        if (fDelivery != nullptr) {
            g_source_destroy(fDelivery);
            g_source_unref(fDelivery);
            fDelivery = nullptr;
        }
    }
    // Windows are cleared while the adaptor still listens, so their removal can be passed on; the
    // application object lets go of the model before the model is freed.
    fModel->Clear();
    atk_bridge_adaptor_cleanup();
    AtkObject* application = atk_get_root();
    set_application_model(application, nullptr);
    set_atk_root(nullptr);
    fModel.reset();
    g_object_unref(application);
    g_main_loop_unref(fLoop);
    g_main_context_pop_thread_default(fContext);
}

void AtkBridge::WindowChanged(std::shared_ptr<const AccessibleWindow> window)
{
    if (window != nullptr) {
        // Read before the move, as the order in which arguments are evaluated is not fixed. A null
        // window is ignored, because a null tree in the queue means closed.
        int32 token = window->window;
        Queue(token, std::move(window));
    }
}

void AtkBridge::WindowClosed(int32 window)
{
    Queue(window, nullptr);
}

// A window's later change replaces its earlier one still waiting; the order among
// windows stays.
void AtkBridge::Queue(int32 window, std::shared_ptr<const AccessibleWindow> tree)
{
    std::lock_guard<std::mutex> lock(fLock);
    bool replaced = false;
    // With A and B waiting, closing A turns its entry into a close ahead of B. If A was never
    // applied, the model ignores that close.
    for (Change& change : fChanges) {
        if (change.window == window) {
            change.tree = std::move(tree);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        fChanges.push_back(Change{window, std::move(tree)});
    // One idle source serves whatever is waiting by the time it runs.
    if (fDelivery != nullptr)
        return;
    fDelivery = g_idle_source_new();
    g_source_set_callback(fDelivery, Deliver, this, nullptr);
    g_source_attach(fDelivery, fContext);
}

gboolean AtkBridge::Deliver(gpointer self)
{
    auto* bridge = static_cast<AtkBridge*>(self);
    std::vector<Change> changes;
    {
        std::lock_guard<std::mutex> lock(bridge->fLock);
        // Taking the changes and clearing fDelivery under one lock means that a later change
        // starts a new delivery and none is left behind. They are applied without the lock, since
        // the model may wait for a window that is itself in Queue.
        changes.swap(bridge->fChanges);
        g_source_unref(bridge->fDelivery);
        bridge->fDelivery = nullptr;
    }
    for (const Change& change : changes) {
        if (change.tree != nullptr)
            bridge->fModel->Apply(*change.tree);
        else
            bridge->fModel->Close(change.window);
    }
    return G_SOURCE_REMOVE;
}

// The caller owns the bridge and ends it by deleting it; null means that it could not start.
extern "C" __attribute__((visibility("default"))) AccessibilityBridge*
tarvik_accessibility_bridge_start(AccessibilityHost* host)
{
    return AtkBridge::Start(host).release();
}
