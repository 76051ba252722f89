/*
 * Keeps the last tree each window published and tells the attached bridge only of differences. A
 * drained window builds its tree, compares it with the stored one, stores the new one and then
 * calls the bridge. One mutex guards the bridge pointer and the map, while the atomic flag is just
 * a quick way out for windows when no bridge is attached. Bridge calls and the publisher's own
 * release of a bridge happen after the mutex is let go.
 */
#include "kits/interface/AccessibilityPublisher.h"

#include <utility>

#include "kits/app/Application.h"
#include "kits/app/Message.h"
#include "kits/interface/AccessibleTree.h"
#include "kits/interface/Window.h"

AccessibilityPublisher& AccessibilityPublisher::Default()
{
    static AccessibilityPublisher publisher;
    return publisher;
}

void AccessibilityPublisher::Attach(std::unique_ptr<AccessibilityBridge> bridge)
{
    if (!bridge) {
        Detach();
        return;
    }
    std::shared_ptr<AccessibilityBridge> previous;
    {
        std::lock_guard guard(fMutex);
        previous = std::exchange(fBridge, std::move(bridge));
        // If the old trees stayed, an unchanged window would compare equal in WindowDrained and
        // the new bridge would never be told of it.
        fPublished.clear();
        fAttached.store(true, std::memory_order_relaxed);
    }
    // The bridge goes outside the lock: its thread may be asking for Windows() meanwhile.
    previous.reset();
    // Windows publish from their own threads, never walked from here: each is woken.
    if (be_app != nullptr) {
        const BMessage wake(_ACCESSIBILITY_WAKE_);
        for (int32 token : be_app->WindowTokens())
            BLooper::PostToToken(token, -1, wake, nullptr);
    }
}

void AccessibilityPublisher::Detach()
{
    std::shared_ptr<AccessibilityBridge> previous;
    {
        std::lock_guard guard(fMutex);
        previous = std::move(fBridge);
        fPublished.clear();
        fAttached.store(false, std::memory_order_relaxed);
    }
    previous.reset();
}

std::vector<std::shared_ptr<const AccessibleWindow>> AccessibilityPublisher::Windows() const
{
    // Only pointers are copied under the lock; the caller can read the constant trees afterwards
    // while windows go on publishing.
    std::lock_guard guard(fMutex);
    std::vector<std::shared_ptr<const AccessibleWindow>> windows;
    windows.reserve(fPublished.size());
    for (const auto& [token, window] : fPublished)
        windows.push_back(window);
    return windows;
}

void AccessibilityPublisher::WindowShown(const BWindow& window)
{
    if (IsAttached())
        BLooper::PostToToken(window.LooperToken(), -1, BMessage(_ACCESSIBILITY_WAKE_), nullptr);
}

void AccessibilityPublisher::WindowDrained(const BWindow& window)
{
    if (!IsAttached() || window.IsHidden())
        return;
    auto tree = std::make_shared<const AccessibleWindow>(AccessibleTree::Build(window));
    const int32 token = tree->window;
    std::shared_ptr<const AccessibleWindow> last;
    {
        std::lock_guard guard(fMutex);
        if (auto found = fPublished.find(token); found != fPublished.end())
            last = found->second;
    }
    // Only this window's own thread publishes it, so what it published last cannot
    // change meanwhile; the comparison needs no lock.
    if (last != nullptr && *last == *tree)
        return;
    std::shared_ptr<AccessibilityBridge> bridge;
    {
        std::lock_guard guard(fMutex);
        // The bridge may have been detached while the tree was being built, so the pointer under
        // the lock decides, not the earlier flag.
        if (!fBridge)
            return;
        fPublished[token] = tree;
        // This copy keeps the bridge alive through the call below, even if Detach runs meanwhile.
        bridge = fBridge;
    }
    bridge->WindowChanged(std::move(tree));
}

void AccessibilityPublisher::WindowGone(int32 windowToken)
{
    if (!IsAttached())
        return;
    std::shared_ptr<AccessibilityBridge> bridge;
    {
        std::lock_guard guard(fMutex);
        // A window that hides and then ends may come here twice: the second erase finds nothing
        // and returns 0, so the bridge hears of one closing.
        if (!fBridge || fPublished.erase(windowToken) == 0)
            return;
        bridge = fBridge;
    }
    bridge->WindowClosed(windowToken);
}
