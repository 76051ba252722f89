// Starts accessibility with the application, when it is wanted, on a thread of its own so
// that the program never waits for it: the program's own variable TARVIK_ACCESSIBILITY
// decides ("1" on, "0" off), else the session bus does (AccessibilityStatus), asked only
// when DBUS_SESSION_BUS_ADDRESS names one. When the bus says off, the thread stays and
// watches it, and starts accessibility once it is turned on.
//
// Starting loads the bridge module (kAccessibilityModuleName) from the executable's folder,
// else from ../lib/tarvik/ beside it, starts its bridge for the kits' host and attaches it
// to the publisher. A module that is missing or fails is told on standard error, and the
// program goes on without it. When the application goes (its windows gone), the thread is
// ended at once and the bridge detached and deleted; the module stays loaded, as the
// types it registered with its libraries cannot be unloaded.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "kits/app/ApplicationService.h"

class AccessibilityStatus;

class AccessibilityStarter : public ApplicationService
{
public:
    // What the environment says, before any bus is asked.
    enum class Choice { kOn, kOff, kAskTheBus };
    // override: TARVIK_ACCESSIBILITY's value; busAddress: DBUS_SESSION_BUS_ADDRESS's (either
    // may be null). Any override but "1" and "0" counts as none.
    static Choice ChoiceFor(const char* override, const char* busAddress);
    // How long the bus has to answer.
    static constexpr std::chrono::milliseconds kBusTimeout{1000};

    // Registers the service; for one static object of the kits.
    AccessibilityStarter();
    ~AccessibilityStarter() override;

    void ApplicationCreated() override;
    void ApplicationDeleted() override;

private:
    void Run(Choice choice, const std::shared_ptr<AccessibilityStatus>& status,
             const std::string& executableFolder);
    // Ends the thread's wait and keeps it from attaching anything.
    void Stop();

    // Shared with the thread, which may outlive a program that ends without deleting its
    // application.
    std::shared_ptr<AccessibilityStatus> fStatus;
    std::atomic<bool> fStopping = false;
    std::thread fThread;
};
