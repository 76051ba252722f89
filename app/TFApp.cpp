#include "app/TFApp.h"

#include "app/AppDefs.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/Message.h"

TFApp::TFApp() : BApplication(kAppSignature), encoder_location(new char[kLocationCapacity]()) {}

TFApp::~TFApp() = default;

void TFApp::ReadyToRun()
{
    ReadOptions();
    if (self_register_mime_type)
        RegisterMIMEType(false);
    mainWindow = new MainWindow(launchRefPresent ? &launchRef : nullptr);
    mainWindowToken = mainWindow->LooperToken();
    mainWindowMessenger = BMessenger(mainWindow, mainWindow);
    mainWindow->Show();
}

void TFApp::RefsReceived(BMessage* message)
{
    if (IsLaunching()) {
        entry_ref ref;
        if (message->FindRef("refs", 0, &ref) == B_OK) {
            launchRef = ref;
            launchRefPresent = true;
        }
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
