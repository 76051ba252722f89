// The application object: one per process, its loop running in the thread that calls
// Run. Paths in the process's argv are delivered as one B_REFS_RECEIVED before
// B_READY_TO_RUN; a path that names no reachable entry (its folder missing, too long
// for the platform) comes as a reference by its text alone, device and folder 0.
#pragma once

#include <string>
#include <vector>

#include "kits/app/Looper.h"
#include "kits/app/Roster.h"

class BWindow;

class BApplication : public BLooper
{
public:
    explicit BApplication(const char* signature);
    BApplication(const char* signature, status_t* error);
    // Quits the windows still open and waits for those still deleting themselves in
    // their own threads, so that none outlives the application.
    ~BApplication() override;

    status_t InitCheck() const { return fInitStatus; }

    // Runs the loop in the calling thread; returns when the application quits. Meanwhile
    // SIGTERM and SIGHUP post B_QUIT_REQUESTED to it (a second one ends the process).
    thread_id Run() override;
    // Ends the loop; Run returns. Windows still open are quit first.
    void Quit() override;
    // The default asks every window to quit, and agrees when all of them did.
    bool QuitRequested() override;

    virtual void ReadyToRun() {}
    virtual void RefsReceived(BMessage* message);
    virtual void AboutRequested() {}
    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;

    // True until ReadyToRun has returned.
    bool IsLaunching() const { return fLaunching; }

    status_t GetAppInfo(app_info* info) const;
    const char* Signature() const { return fSignature.c_str(); }

    // The application's windows, in the order they were made. A window may quit and go
    // at any time: walk them by token (BLooper::LockLooperForToken) to use them safely.
    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;
    std::vector<int32> WindowTokens() const;

    // Launch documents come from the process's argv; tests and embedders set them here
    // instead, before the application object is made.
    static void SetLaunchArguments(std::vector<std::string> arguments);
    // app_info.ref names the running executable; tests point it at a copy instead.
    static void SetExecutablePath(std::string path);

    // For the kits: windows register themselves while they exist. The looper is the
    // window itself, seen as its base, so that this kit need not know BWindow.
    void RegisterWindow(BWindow* window, BLooper* looper);
    void UnregisterWindow(BWindow* window);

private:
    void DeliverLaunchDocuments();

    std::string fSignature;
    status_t fInitStatus = B_OK;
    bool fLaunching = true;
    struct WindowEntry {
        BWindow* window;
        BLooper* looper;
        int32 token;
    };
    std::vector<WindowEntry> WindowsSnapshot() const;
    bool QuitWindows(bool askFirst);

    mutable std::mutex fWindowsMutex;
    std::vector<WindowEntry> fWindows;
};

// The running application object, or null.
extern BApplication* be_app;
// A messenger aimed at be_app.
extern BMessenger be_app_messenger;
