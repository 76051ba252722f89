// The kits' side of the accessibility bridge (AccessibilityHost): the application's name,
// the windows' trees as the publisher last published them, rows described with the
// window locked for a short while at most, and requests posted to the windows, which
// carry them out in their own threads (BWindow) and publish what came of them.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kits/interface/AccessibilityBridge.h"
#include "kits/support/SupportDefs.h"

class ApplicationAccessibilityHost : public AccessibilityHost
{
public:
    // How long DescribeRow waits for a busy window's lock before it gives up.
    static constexpr bigtime_t kRowLockTimeout = 100'000; // microseconds

    static ApplicationAccessibilityHost& Default();

    ApplicationAccessibilityHost(const ApplicationAccessibilityHost&) = delete;
    ApplicationAccessibilityHost& operator=(const ApplicationAccessibilityHost&) = delete;

    // The executable's file name, as the application's list in the screen reader shows
    // it; the process's own name until the application has said (SetApplicationName).
    std::string ApplicationName() const override;
    std::vector<std::shared_ptr<const AccessibleWindow>> Windows() const override;
    bool DescribeRow(int32 window, int32 view, int32 row, AccessibleNode* node) const override;
    bool Request(const AccessibleRequest& request) override;

    void SetApplicationName(std::string name);

private:
    ApplicationAccessibilityHost() = default;

    mutable std::mutex fNameMutex;
    std::string fApplicationName;
};
