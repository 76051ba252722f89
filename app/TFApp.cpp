#include "app/TFApp.h"

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/Alert.h"

TFApp::TFApp() : BApplication(kAppSignature), encoder_location(new char[kLocationCapacity]())
{
    // Alerts are known by their names inside; people see the program's name on them.
    BAlert::SetDefaultTitle("Tarvik OggVorbis Frontend");
}

TFApp::~TFApp() = default;

void TFApp::ReadyToRun()
{
    ReadOptions();
    mainWindow = new MainWindow(launchRefs);
    mainWindowToken = mainWindow->LooperToken();
    mainWindowMessenger = BMessenger(mainWindow, mainWindow);
    mainWindow->Show();
    // Once the window is on its way: the silent install never holds it back, and the
    // database update it asks for runs on its own.
    if (self_register_mime_type)
        RegisterMIMEType(false);
}

void TFApp::RefsReceived(BMessage* message)
{
    if (IsLaunching()) {
        // The main window handles them all once it is built; each message adds its own.
        entry_ref ref;
        for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
            launchRefs.push_back(ref);
        return;
    }
    if (MainWindow* window = LockMainWindow()) {
        window->RefsReceived(message);
        window->Unlock();
    }
}

MainWindow* TFApp::LockMainWindow() const
{
    if (mainWindowToken < 0)
        return nullptr;
    return static_cast<MainWindow*>(BLooper::LockLooperForToken(mainWindowToken));
}

void TFApp::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case B_SOME_APP_QUIT:
    case B_SOME_APP_STATUS_LINE:
        // The encode run lives in the main window's thread; it judges the notice there.
        mainWindowMessenger.SendMessage(message);
        break;
    case Command::kEncoderOptions:
    case Command::kLocatePanelChosen:
    case Command::kOpenListChosen:
    case Command::kSaveListChosen:
        // Replies of panels that have no target of their own.
        if (MainWindow* window = LockMainWindow()) {
            window->MessageReceived(message);
            window->Unlock();
        }
        break;
    default:
        BApplication::MessageReceived(message);
        break;
    }
}
