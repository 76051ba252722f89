/*
 * Finds out at application start whether accessibility is wanted and, if so, loads the bridge
 * module and attaches its bridge to the AccessibilityPublisher. ApplicationCreated reads the
 * environment and makes the choice; asking the bus and loading the module happen in Run on a
 * separate thread, so the application does not wait for them. ApplicationDeleted undoes this in a
 * fixed order: stop, join, then detach the bridge. fStopping and the shared AccessibilityStatus
 * are how the application's side reaches the thread.
 */
#include "kits/interface/AccessibilityStarter.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <string>
#include <system_error>
#include <unistd.h>

#include "kits/app/Application.h"
#include "kits/app/Roster.h"
#include "kits/interface/AccessibilityBridge.h"
#include "kits/interface/AccessibilityPublisher.h"
#include "kits/interface/AccessibilityStatus.h"
#include "kits/interface/ApplicationAccessibilityHost.h"

namespace
{

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The bridge of the module beside the executable (else in ../lib/tarvik/), started for
// the host; null, after saying why, when there is none.
AccessibilityBridge* StartModule(const std::string& executableFolder, AccessibilityHost& host)
{
    const std::string program = host.ApplicationName();
    const std::string beside = executableFolder + "/" + kAccessibilityModuleName;
    const std::string installed = executableFolder + "/../lib/tarvik/" + kAccessibilityModuleName;
    // With the module in neither place this names the installed path, and the check below then
    // fails for it.
    const std::string& path = Exists(beside) ? beside : installed;
    if (!Exists(path)) {
        fprintf(stderr,
                "%s: accessibility is wanted, but %s is neither in %s nor in %s/../lib/tarvik;"
                " going on without it\n",
                program.c_str(), kAccessibilityModuleName, executableFolder.c_str(),
                executableFolder.c_str());
        return nullptr;
    }
    // Never closed: the types the module registers with its libraries cannot be
    // unregistered.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the module's functions during the load, so a missing one is reported here
    // and does not end the program at some later call.
    if (module == nullptr) {
        const char* error = dlerror();
        fprintf(stderr, "%s: cannot load the accessibility module %s (%s); going on without it\n",
                program.c_str(), path.c_str(), error != nullptr ? error : "no reason given");
        return nullptr;
    }
    auto start = reinterpret_cast<accessibility_bridge_start_function>(
        dlsym(module, kAccessibilityBridgeStartSymbol));
    if (start == nullptr) {
        fprintf(stderr, "%s: the accessibility module %s has no %s; going on without it\n",
                program.c_str(), path.c_str(), kAccessibilityBridgeStartSymbol);
        return nullptr;
    }
    // The caller owns the bridge returned here; Run puts it into a unique_ptr at once.
    AccessibilityBridge* bridge = start(&host);
    if (bridge == nullptr)
        fprintf(stderr,
                "%s: the accessibility module %s did not start (no accessibility bus?);"
                " going on without it\n",
                program.c_str(), path.c_str());
    return bridge;
}

} // namespace

AccessibilityStarter::Choice AccessibilityStarter::ChoiceFor(const char* override,
                                                             const char* busAddress)
{
    // Only the exact texts "1" and "0" override: "yes", an empty value or an unset variable all
    // leave the decision to the bus address.
    if (override != nullptr && strcmp(override, "1") == 0)
        return Choice::kOn;
    if (override != nullptr && strcmp(override, "0") == 0)
        return Choice::kOff;
    // No usable address means off without asking, so ApplicationCreated starts no thread for it.
    return accessibility_bus_address(busAddress).empty() ? Choice::kOff : Choice::kAskTheBus;
}

AccessibilityStarter::AccessibilityStarter()
{
    register_application_service(this);
}

AccessibilityStarter::~AccessibilityStarter()
{
    // Only a program that ended without deleting its application gets here with the
    // thread still there; it is left to the process's end.
    if (fThread.joinable()) {
        // Destroying a std::thread that is still joinable would terminate the process, hence the
        // detach after the stop request.
        Stop();
        fThread.detach();
    }
}

void AccessibilityStarter::ApplicationCreated()
{
    // A second application object, refused, changes nothing.
    if (fThread.joinable())
        return;
    std::string executableFolder;
    app_info info;
    if (be_app != nullptr && be_app->GetAppInfo(&info) == B_OK) {
        executableFolder = info.ref.directoryPath;
        ApplicationAccessibilityHost::Default().SetApplicationName(info.ref.name);
    }
    // The environment is read here, never on the thread: setenv elsewhere would race it.
    const char* busAddress = getenv("DBUS_SESSION_BUS_ADDRESS");
    const Choice choice = ChoiceFor(getenv("TARVIK_ACCESSIBILITY"), busAddress);
    if (choice == Choice::kOff)
        return;
    if (choice == Choice::kAskTheBus)
        fStatus = std::make_shared<AccessibilityStatus>(busAddress);
    // Must be cleared before the thread starts: left set by an earlier Stop, it would make Run
    // return without loading anything.
    fStopping = false;
    try {
        // The thread gets its own shared pointer to the status and its own copy of the folder, so
        // it does not read those from members that this side may change.
        fThread = std::thread([this, choice, status = fStatus, executableFolder] {
            Run(choice, status, executableFolder);
        });
    } catch (const std::system_error&) {
        // fThread stays not joinable here, so ApplicationDeleted skips the join and a later
        // ApplicationCreated may try again.
        fStatus.reset(); // no thread to spare: the program goes on without accessibility
    }
}

void AccessibilityStarter::Run(Choice choice, const std::shared_ptr<AccessibilityStatus>& status,
                               const std::string& executableFolder)
{
    pthread_setname_np(pthread_self(), "accessibility");
    // For kOn the status is null, and the short circuit keeps it from being used. Otherwise the
    // bus is asked once, for up to kBusTimeout, and only if that does not say yes does the thread
    // go on to wait for accessibility to be enabled.
    const bool wanted =
        choice == Choice::kOn || (status->IsEnabled(kBusTimeout) || status->WaitUntilEnabled());
    // Checked after the wait, which may have lasted long: once the application is ending, no
    // module should be loaded.
    if (!wanted || fStopping)
        return;
    if (AccessibilityBridge* bridge =
            StartModule(executableFolder, ApplicationAccessibilityHost::Default()))
        AccessibilityPublisher::Default().Attach(std::unique_ptr<AccessibilityBridge>(bridge));
}

void AccessibilityStarter::Stop()
{
    // Set before the cut, so that Run finds the flag raised whatever its wait on the status
    // returns.
    fStopping = true;
    if (fStatus)
        fStatus->Cut();
}

void AccessibilityStarter::ApplicationDeleted()
{
    // The join has to come before Detach. A thread already past its fStopping check may still
    // attach a bridge, and only after the join is it certain that Detach removes that one too.
    Stop();
    if (fThread.joinable())
        fThread.join();
    fStatus.reset();
    AccessibilityPublisher::Default().Detach();
}
