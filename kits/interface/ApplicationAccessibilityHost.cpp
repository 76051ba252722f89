/*
 * Serves accessibility queries from two sources: window trees come from the publisher, while a row
 * is described live by its view under the window's lock. Requests travel the other way, as
 * messages posted to the window's looper, so true from Request means the message was posted, not
 * that the action was carried out. The application name has a mutex of its own, so reading it
 * needs no window lock.
 */
#include "kits/interface/ApplicationAccessibilityHost.h"

#include <cerrno>
#include <utility>

#include "kits/app/Looper.h"
#include "kits/interface/AccessibilityPublisher.h"
#include "kits/interface/AccessibleRequestMessage.h"
#include "kits/interface/AccessibleTree.h"
#include "kits/interface/View.h"
#include "kits/interface/Window.h"

ApplicationAccessibilityHost& ApplicationAccessibilityHost::Default()
{
    static ApplicationAccessibilityHost host;
    return host;
}

std::string ApplicationAccessibilityHost::ApplicationName() const
{
    std::lock_guard guard(fNameMutex);
    return fApplicationName.empty() ? program_invocation_short_name : fApplicationName;
}

void ApplicationAccessibilityHost::SetApplicationName(std::string name)
{
    std::lock_guard guard(fNameMutex);
    fApplicationName = std::move(name);
}

std::vector<std::shared_ptr<const AccessibleWindow>> ApplicationAccessibilityHost::Windows() const
{
    return AccessibilityPublisher::Default().Windows();
}

bool ApplicationAccessibilityHost::DescribeRow(int32 window, int32 view, int32 row,
                                               AccessibleNode* node) const
{
    if (node == nullptr || row < 0)
        return false;
    // The token is looked up afresh on each call, so no window pointer is kept; null here ends the
    // call with false.
    BLooper* looper = BLooper::LockLooperForToken(window, kRowLockTimeout);
    if (looper == nullptr)
        return false;
    bool described = false;
    if (auto* owner = dynamic_cast<BWindow*>(looper)) {
        if (const BView* list = AccessibleTree::FindView(*owner, view)) {
            // Filled locally so that the caller's node stays untouched when the view declines the
            // row.
            AccessibleNode made;
            if (list->GetAccessibleRow(row, &made)) {
                made.view = view;
                made.part = row;
                // The view gives the row's frame in its own coordinates; convert it while the lock
                // still holds the view in place.
                made.frame = AccessibleTree::ToWindow(*list, made.frame);
                *node = std::move(made);
                described = true;
            }
        }
    }
    looper->Unlock();
    return described;
}

bool ApplicationAccessibilityHost::Request(const AccessibleRequest& request)
{
    return BLooper::PostToToken(request.window, -1, make_accessible_request_message(request),
                                nullptr) == B_OK;
}
