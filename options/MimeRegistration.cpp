// The list MIME type in the desktop's database: installed with its descriptions, this
// program as its preferred application, the "tvk" extension and the program's own icons;
// deleted on request. An installed type is never changed here, and a file of the
// database that cannot be read is never written or removed: the alert names it.
#include <string>

#include "app/Alerts.h"
#include "app/Commands.h"
#include "app/TFApp.h"
#include "kits/app/Looper.h"
#include "kits/app/Message.h"
#include "kits/app/Messenger.h"
#include "kits/interface/Bitmap.h"
#include "kits/kernel/OS.h"
#include "kits/storage/AppFileInfo.h"
#include "kits/storage/File.h"
#include "kits/storage/MimeDatabaseUpdate.h"
#include "kits/storage/MimeType.h"

namespace
{

constexpr const char* kListDescription = "Tarvik OggVorbis Frontend list";

// The outcome, and the file that was left as it was because it could not be read.
std::string Result(const char* outcome, const BMimeType& type)
{
    std::string text = outcome;
    if (const char* unreadable = type.UnreadableFile())
        text +=
            std::string(" Could not read \u201C") + unreadable + "\u201D; it was left as it is.";
    return text;
}

// The icons of our own executable; the type is installed without them when they cannot
// be read.
void CopyAppIcons(BMimeType& type)
{
    BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
    BBitmap mini(BRect(0, 0, 15, 15), B_CMAP8);
    app_info info;
    if (be_app->GetAppInfo(&info) == B_OK) {
        BFile file(&info.ref, B_READ_ONLY);
        BAppFileInfo appInfo;
        appInfo.SetTo(&file);
        appInfo.GetIcon(&large, B_LARGE_ICON);
        appInfo.GetIcon(&mini, B_MINI_ICON);
    }
    type.SetIcon(&large, B_LARGE_ICON);
    type.SetIcon(&mini, B_MINI_ICON);
}

constexpr uint32 kDatabaseUpdated = FourCC("MTUP");

// Shows an outcome in the window's own thread, as the program's alerts are, once told
// that the database update it waits for has ended; it goes with its alert.
class UpdateAlert : public BHandler
{
public:
    UpdateAlert(const char* name, const std::string& text) : BHandler(name), fText(text) {}

    void MessageReceived(BMessage* message) override
    {
        if (message->what != kDatabaseUpdated) {
            BHandler::MessageReceived(message);
            return;
        }
        Looper()->RemoveHandler(this);
        ShowAlert(Name(), fText.c_str(), B_INFO_ALERT);
        delete this;
    }

private:
    std::string fText;
};

// Told once the database's caches are rebuilt, so that the desktop sees what the alert
// says; meanwhile the window goes on as usual, and a second press waits its turn.
void ShowWhenUpdated(const char* name, const std::string& text)
{
    BLooper* window = BLooper::LooperForThread(find_thread(nullptr));
    if (window == nullptr) {
        ShowAlert(name, text.c_str(), B_INFO_ALERT);
        return;
    }
    auto* alert = new UpdateAlert(name, text); // kept by the window until it is told
    window->AddHandler(alert);
    const BMessenger target(alert, window);
    WhenMimeDatabaseUpdated([target] {
        BMessage updated(kDatabaseUpdated);
        target.SendMessage(&updated);
    });
}

} // namespace

void TFApp::RegisterMIMEType(bool showResult)
{
    BMimeType type(kListMimeType);
    std::string result;
    if (type.IsInstalled()) {
        result = "MIME type was already installed.";
    } else {
        type.SetShortDescription(kListDescription);
        type.SetLongDescription(kListDescription);
        type.SetPreferredApp(kAppSignature, B_OPEN);
        BMessage extensions(0);
        extensions.AddString("extensions", "tvk");
        type.SetFileExtensions(&extensions);
        CopyAppIcons(type);
        // A package file that cannot be read fails the install, and is named.
        const status_t status = type.Install();
        result = Result(status == B_OK                     ? "MIME type successfully installed."
                        : type.UnreadableFile() != nullptr ? "Can't install MIME type."
                                                           : "Error installing MIME type.",
                        type);
    }
    if (showResult)
        ShowWhenUpdated("MimeInstalled", result);
}

void TFApp::UnregisterMIMEType()
{
    BMimeType type(kListMimeType);
    // Delete looks the type up itself: a package file that cannot be read is neither
    // installed nor missing, and is named rather than removed; a type the system's package
    // manager installed is its to remove.
    const status_t status = type.Delete();
    std::string result;
    if (status == B_ENTRY_NOT_FOUND)
        result = "Can't delete MIME type; it was not installed.";
    else if (status == B_NOT_ALLOWED)
        result = "Can't delete MIME type; it was installed for every user of this computer.";
    else
        result = Result(status == B_OK                     ? "MIME type successfully deleted."
                        : type.UnreadableFile() != nullptr ? "Can't delete MIME type."
                                                           : "Error deleting MIME type.",
                        type);
    ShowWhenUpdated("MimeDeleted", result);
}
