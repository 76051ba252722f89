// The application object: holds the settings and the launch documents, builds and shows
// the main window when launching is over, and hands the main window what reaches the
// application on its behalf.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kits/app/Application.h"
#include "kits/app/Messenger.h"
#include "kits/support/EntryRef.h"
#include "options/SettingValues.h"

class MainWindow;

class TFApp : public BApplication
{
public:
    TFApp();
    ~TFApp() override;

    void MessageReceived(BMessage* message) override;
    void ReadyToRun() override;
    void RefsReceived(BMessage* message) override;
    void AboutRequested() override;

    // Settings live on the executable's own attributes where the user may write them,
    // else in the user's settings file (options/Settings.cpp decides). Reading never
    // fails, a value that cannot be read takes its default. Writing stores only what this
    // copy of the program changed since it read them (and what the store is missing), so
    // that two copies running at once do not undo each other's changes.
    void ReadOptions();
    void WriteOptions();

    // The list MIME type in the desktop's database; `report` shows the outcome.
    void RegisterMIMEType(bool report);
    void UnregisterMIMEType();

    static constexpr size_t kLocationCapacity = SettingValues::kLocationCapacity;

private:
    friend class TFAppTestAccess; // the tests and benchmarks read what they check through it

    // The main window locked, or null when it has gone: it deletes itself when it quits,
    // and notices and panels may still reach the application afterwards.
    MainWindow* LockMainWindow() const;

    SettingValues storedSettings; // the settings as read, or as written last

    std::vector<entry_ref> launchRefs;
    MainWindow* mainWindow = nullptr; // deletes itself when it quits
    int32 mainWindowToken = -1;
    BMessenger mainWindowMessenger; // the window itself, not its focus view

public:
    // The settings, shared with the main window's handlers under its lock.
    std::unique_ptr<char[]> encoder_location; // 1024 bytes, always NUL-terminated
    bool dont_close_on_add = false;
    bool dont_clear_on_open = false;
    bool self_register_mime_type = true;
    // The folder the file panels open in, the one of the user's last choice in any of
    // them; empty, or no longer a folder: where they start on their own.
    std::string panel_folder;
    int32 files_at_once = 1; // 1 to MaxFilesAtOnce()

    // How many encoders may run at once on this machine: one per processor, at most 32.
    static int32 MaxFilesAtOnce();
};

// The running TFApp.
inline TFApp* tf_app()
{
    return static_cast<TFApp*>(be_app);
}
