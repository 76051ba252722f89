// A stand-in for the accessibility module, built under the module's name: it starts a
// bridge that writes what the kits tell it to a log the test reads. Like the module, it
// knows the kits only through AccessibilityBridge.h.
#include <memory>
#include <string>

#include "kits/interface/AccessibilityBridge.h"
#include "tests/programs/accessibility_stand_in.h"

namespace
{

StandInLog& Log()
{
    static StandInLog log;
    return log;
}

class StandInBridge : public AccessibilityBridge
{
public:
    explicit StandInBridge(AccessibilityHost* host) : fHost(host) {}
    ~StandInBridge() override { Log().Add("stopped"); }

    // The host is asked back at once, as a bridge may: the kits hold none of their locks.
    void WindowChanged(std::shared_ptr<const AccessibleWindow> window) override
    {
        Log().Add("changed " + window->root.name + " of " +
                  std::to_string(fHost->Windows().size()));
    }
    void WindowClosed(int32 /*window*/) override { Log().Add("closed"); }

private:
    AccessibilityHost* fHost;
};

} // namespace

extern "C" __attribute__((visibility("default"))) AccessibilityBridge*
tarvik_accessibility_bridge_start(AccessibilityHost* host)
{
    Log().Add("started for " + host->ApplicationName());
    return new StandInBridge(host);
}

extern "C" __attribute__((visibility("default"))) StandInLog* tvk_stand_in_log()
{
    return &Log();
}
