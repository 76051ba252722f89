/*
 * Runs the application object's life around the loop it inherits from BLooper. Run adopts the
 * calling thread, queues the launch documents and then B_READY_TO_RUN, and dispatches until the
 * loop is told to quit; the registered services hear of creation, start, end and deletion on the
 * way. Windows are listed under fWindowsMutex, and quitting walks them by looper token, because a
 * window may go in its own thread meanwhile. Launch arguments and executable path may be
 * overridden, which has to happen before they are read.
 */
#include "kits/app/Application.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <unistd.h>

#include "kits/app/AppDefs.h"
#include "kits/app/ApplicationService.h"
#include "kits/app/Message.h"
#include "kits/app/Messenger.h"
#include "kits/app/QuitSignals.h"
#include "kits/support/EntryRef.h"

// Set by the first BApplication and cleared by that object's destructor; another one made
// meanwhile reports B_ALREADY_RUNNING and leaves it alone.
BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace
{

// A function static is built on first use, so static objects in other units can register whatever
// the order of initialisation.
std::vector<ApplicationService*>& Services()
{
    static std::vector<ApplicationService*> services;
    return services;
}

// The optional tells "not set" from "set to nothing": an empty list means no documents, while no
// value falls back to the process's own arguments.
std::optional<std::vector<std::string>>& OverriddenArguments()
{
    static std::optional<std::vector<std::string>> arguments;
    return arguments;
}

// The process's arguments after the program name, as the desktop passed them.
std::vector<std::string> ProcessArguments()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    // Each argument ends with a zero byte. For "prog\0a.txt\0" (11 bytes) the rounds cut 0..4 and
    // 5..10, then start is 11 and the loop ends.
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    // The list is empty when the file could not be read, and erasing from an empty vector is
    // undefined.
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    return arguments;
}

// A document the storage kit cannot make an entry of (its folder is missing, its path is
// too long for the platform) still reaches the application, named by its text alone, so
// that the application can tell the user why it cannot be opened.
bool RefByName(const std::string& argument, entry_ref* ref)
{
    if (argument.empty())
        return false;
    std::string path = argument;
    // With the working directory /home/u, "a/b.txt" becomes /home/u/a/b.txt, which gives the name
    // b.txt and the folder /home/u/a.
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) == nullptr)
            return false;
        path = std::string(cwd) + "/" + path;
    }
    // A lone "/" is kept, so the search below finds a slash in every case; the root then has an
    // empty name and is refused.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    if (name.empty())
        return false;
    *ref = entry_ref(0, 0, name.c_str());
    // For "/x.txt" the part before the slash is empty, so the root is named explicitly.
    ref->directoryPath = slash == 0 ? "/" : path.substr(0, slash);
    return true;
}

} // namespace

void register_application_service(ApplicationService* service)
{
    Services().push_back(service);
}

static std::string& OverriddenExecutable()
{
    static std::string path;
    return path;
}

void BApplication::SetExecutablePath(std::string path)
{
    OverriddenExecutable() = std::move(path);
}

void BApplication::SetLaunchArguments(std::vector<std::string> arguments)
{
    OverriddenArguments() = std::move(arguments);
}

BApplication::BApplication(const char* signature) : BApplication(signature, nullptr) {}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper("application"), fSignature(signature != nullptr ? signature : "")
{
    // Failures are recorded for InitCheck, not thrown. A signature as long as the array is refused
    // too, since its terminator would not fit in app_info.
    if (be_app != nullptr)
        fInitStatus = B_ALREADY_RUNNING;
    else if (fSignature.empty() || fSignature.size() >= sizeof(app_info::signature))
        fInitStatus = B_BAD_VALUE;
    if (error != nullptr)
        *error = fInitStatus;
    if (be_app == nullptr) {
        be_app = this;
        be_app_messenger = BMessenger(this);
    }
    for (ApplicationService* service : Services())
        service->ApplicationCreated();
}

// The order matters: windows go first, while the services and be_app they may use still exist, and
// be_app is cleared last.
BApplication::~BApplication()
{
    QuitWindows(false);
    // A window that quit by itself may still be deleting itself, in its own thread, and
    // reads be_app as it goes.
    WaitForLoopersEndingThemselves();
    for (ApplicationService* service : Services())
        service->ApplicationDeleted();
    if (be_app == this) {
        be_app = nullptr;
        be_app_messenger = BMessenger();
    }
}

namespace
{

// The end of the application's loop, which the loss of the display waits for.
struct RunEnd {
    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;
};

// Static, so a service's thread still waiting in the callback keeps a valid mutex and condition
// after Run has returned.
RunEnd& TheRunEnd()
{
    static RunEnd end;
    return end;
}

} // namespace

thread_id BApplication::Run()
{
    AdoptCallingThread();
    // A logout or `kill` quits as the desktop's quit would, for as long as the loop runs;
    // so does the loss of the display, which then waits a moment for the loop to end.
    QuitSignals signals(this);
    RunEnd& end = TheRunEnd();
    for (ApplicationService* service : Services()) {
        // The callback must run in a thread other than the loop's: there it would block the very
        // loop it waits for until the timeout. The predicate also covers a loop that ended before
        // the wait began.
        service->RunStarting([this, &end](std::chrono::milliseconds timeout) {
            PostMessage(B_QUIT_REQUESTED);
            std::unique_lock lock(end.mutex);
            return end.condition.wait_for(lock, timeout, [&] { return end.ended; });
        });
    }
    // Queued ahead of B_READY_TO_RUN, so RefsReceived sees the launch documents while IsLaunching
    // is still true.
    DeliverLaunchDocuments();
    PostMessage(B_READY_TO_RUN);
    Loop();
    {
        // Changed under the mutex, so a waiter that has just tested the flag cannot miss the
        // notification.
        std::lock_guard guard(end.mutex);
        end.ended = true;
    }
    end.condition.notify_all();
    for (ApplicationService* service : Services())
        service->RunEnded();
    LoopEnded();
    return Thread();
}

void BApplication::DeliverLaunchDocuments()
{
    std::vector<std::string> arguments =
        OverriddenArguments() ? *OverriddenArguments() : ProcessArguments();
    BMessage refs(B_REFS_RECEIVED);
    for (const std::string& argument : arguments) {
        entry_ref ref;
        // RefByName is tried when no real entry can be made; an argument that neither can name is
        // left out.
        if (get_ref_for_path(argument.c_str(), &ref) == B_OK || RefByName(argument, &ref))
            refs.AddRef("refs", &ref);
    }
    // Without documents nothing is posted, so RefsReceived is not called with an empty message.
    if (refs.HasData("refs", B_REF_TYPE))
        PostMessage(&refs);
}

void BApplication::Quit()
{
    // With no loop to end, the windows go and the object stays with its owner.
    if (!IsRunning()) {
        QuitWindows(false);
        return;
    }
    if (find_thread(nullptr) == Thread()) {
        QuitWindows(false);
        BLooper::Quit(); // from the loop thread this only ends the loop
        return;
    }
    // From another thread this returns before the loop has ended. BLooper::Quit would delete the
    // object here, though it belongs to Run's caller.
    PostMessage(_QUIT_LOOPER_);
}

bool BApplication::QuitRequested()
{
    // Windows that agreed before another refused are already gone: if A agrees and B refuses, A
    // stays closed and C is not asked.
    return QuitWindows(true);
}

std::vector<BApplication::WindowEntry> BApplication::WindowsSnapshot() const
{
    // A copy lets callers walk the list without the mutex, which a window needs to unregister
    // itself while it quits.
    std::lock_guard guard(fWindowsMutex);
    return fWindows;
}

bool BApplication::QuitWindows(bool askFirst)
{
    // Windows unregister themselves when they go, so each round takes a fresh snapshot
    // and asks the oldest window still there.
    std::vector<BWindow*> asked;
    while (true) {
        std::optional<WindowEntry> next;
        for (const WindowEntry& entry : WindowsSnapshot()) {
            // Windows already asked are skipped even if still listed, so one that is slow to go
            // cannot keep the loop turning. The pointer is compared, not followed, as its window
            // may have gone.
            if (std::find(asked.begin(), asked.end(), entry.window) == asked.end()) {
                next = entry;
                break;
            }
        }
        if (!next)
            return true;
        asked.push_back(next->window);
        BLooper* looper = BLooper::LockLooperForToken(next->token);
        if (looper == nullptr)
            continue; // it went by itself
        if (askFirst && !looper->QuitRequested()) {
            looper->Unlock();
            return false;
        }
        // Quit is called with the looper locked and may delete it, so neither Unlock nor another
        // use of the pointer may follow.
        looper->Quit();
    }
}

void BApplication::RefsReceived(BMessage*) {}

void BApplication::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
    // The cases below concern messages aimed at the application itself; those for its other
    // handlers take the looper's usual way.
    if (handler != this) {
        BLooper::DispatchMessage(message, handler);
        return;
    }
    switch (message->what) {
    case B_READY_TO_RUN:
        ReadyToRun();
        fLaunching = false;
        break;
    case B_REFS_RECEIVED:
        RefsReceived(message);
        break;
    case B_ABOUT_REQUESTED:
        AboutRequested();
        break;
    default:
        BLooper::DispatchMessage(message, handler);
        break;
    }
}

status_t BApplication::GetAppInfo(app_info* info) const
{
    if (info == nullptr)
        return B_BAD_VALUE;
    char path[PATH_MAX];
    if (!OverriddenExecutable().empty()) {
        strncpy(path, OverriddenExecutable().c_str(), sizeof(path) - 1);
        // strncpy writes no terminator when the source fills the space.
        path[sizeof(path) - 1] = '\0';
    } else {
        // readlink adds no terminator, so one byte is held back and set at the returned length.
        ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
        if (length < 0)
            return B_ERROR;
        path[length] = '\0';
    }
    status_t status = get_ref_for_path(path, &info->ref);
    if (status != B_OK)
        return status;
    info->thread = Thread();
    info->team = team_id(getpid());
    info->flags = B_MULTIPLE_LAUNCH;
    strncpy(info->signature, fSignature.c_str(), sizeof(info->signature) - 1);
    info->signature[sizeof(info->signature) - 1] = '\0';
    return B_OK;
}

int32 BApplication::CountWindows() const
{
    std::lock_guard guard(fWindowsMutex);
    return int32(fWindows.size());
}

BWindow* BApplication::WindowAt(int32 index) const
{
    std::lock_guard guard(fWindowsMutex);
    if (index < 0 || size_t(index) >= fWindows.size())
        return nullptr;
    return fWindows[size_t(index)].window;
}

std::vector<int32> BApplication::WindowTokens() const
{
    std::lock_guard guard(fWindowsMutex);
    std::vector<int32> tokens;
    for (const WindowEntry& entry : fWindows)
        tokens.push_back(entry.token);
    return tokens;
}

void BApplication::RegisterWindow(BWindow* window, BLooper* looper)
{
    std::lock_guard guard(fWindowsMutex);
    // The token is stored now, so that QuitWindows can later look the looper up without touching a
    // pointer that may be stale.
    fWindows.push_back(WindowEntry{window, looper, looper->LooperToken()});
}

void BApplication::UnregisterWindow(BWindow* window)
{
    std::lock_guard guard(fWindowsMutex);
    std::erase_if(fWindows, [window](const WindowEntry& entry) { return entry.window == window; });
}
