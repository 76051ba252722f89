// An accessibility bridge for tests: keeps every tree and every close the windows tell it
// of, from any thread, for the test to read and to wait on. Once attached the kits own the
// bridge (and delete it when it is detached or the application goes); the record is
// shared, so the test reads it as long as it likes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "kits/interface/AccessibilityBridge.h"
#include "kits/interface/Accessible.h"

namespace harness
{

struct BridgeEvent {
    enum class Kind { kChanged, kClosed };
    Kind kind;
    int32 window;
    std::shared_ptr<const AccessibleWindow> tree; // for kChanged
};

class BridgeRecord
{
public:
    std::vector<BridgeEvent> Events() const
    {
        std::lock_guard guard(fMutex);
        return fEvents;
    }
    // How many events of that kind came for the window.
    size_t Count(BridgeEvent::Kind kind, int32 window) const
    {
        std::lock_guard guard(fMutex);
        size_t count = 0;
        for (const BridgeEvent& event : fEvents)
            count += event.kind == kind && event.window == window ? 1 : 0;
        return count;
    }
    // The window's last published tree; null when it has none or was closed since.
    std::shared_ptr<const AccessibleWindow> Latest(int32 window) const
    {
        std::lock_guard guard(fMutex);
        for (auto event = fEvents.rbegin(); event != fEvents.rend(); ++event) {
            if (event->window == window)
                return event->tree;
        }
        return nullptr;
    }
    bool IsDeleted() const
    {
        std::lock_guard guard(fMutex);
        return fDeleted;
    }

    // True once done() holds for the events so far, asked again as each one comes; false
    // when the deadline passed first. done() is called with the record locked.
    bool WaitUntil(const std::function<bool(const std::vector<BridgeEvent>&)>& done,
                   std::chrono::milliseconds deadline = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, deadline, [&] { return done(fEvents); });
    }
    // Until the window's last published tree satisfies done().
    bool WaitForTree(int32 window, const std::function<bool(const AccessibleWindow&)>& done,
                     std::chrono::milliseconds deadline = std::chrono::seconds(10)) const
    {
        return WaitUntil(
            [&](const std::vector<BridgeEvent>& events) {
                for (auto event = events.rbegin(); event != events.rend(); ++event) {
                    if (event->window == window)
                        return event->tree != nullptr && done(*event->tree);
                }
                return false;
            },
            deadline);
    }

    void Add(BridgeEvent event)
    {
        {
            std::lock_guard guard(fMutex);
            fEvents.push_back(std::move(event));
        }
        fChanged.notify_all();
    }
    void MarkDeleted()
    {
        {
            std::lock_guard guard(fMutex);
            fDeleted = true;
        }
        fChanged.notify_all();
    }

private:
    mutable std::mutex fMutex;
    mutable std::condition_variable fChanged;
    std::vector<BridgeEvent> fEvents;
    bool fDeleted = false;
};

class RecordingBridge : public AccessibilityBridge
{
public:
    explicit RecordingBridge(std::shared_ptr<BridgeRecord> record) : fRecord(std::move(record)) {}
    ~RecordingBridge() override { fRecord->MarkDeleted(); }

    void WindowChanged(std::shared_ptr<const AccessibleWindow> window) override
    {
        const int32 token = window->window;
        fRecord->Add({BridgeEvent::Kind::kChanged, token, std::move(window)});
    }
    void WindowClosed(int32 window) override
    {
        fRecord->Add({BridgeEvent::Kind::kClosed, window, nullptr});
    }

private:
    std::shared_ptr<BridgeRecord> fRecord;
};

} // namespace harness
