// The list MIME type in the desktop's database: installed with its descriptions, this
// program as its preferred application, the "tvk" extension and the program's own icons;
// deleted on request. An installed type is never changed here, and a file of the
// database that cannot be read is never written or removed: the alert names it.
#include <string>

#include "app/Alerts.h"
#include "app/Commands.h"
#include "app/Message.h"
#include "app/TFApp.h"
#include "interface/Bitmap.h"
#include "storage/AppFileInfo.h"
#include "storage/File.h"
#include "storage/MimeType.h"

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
        ShowAlert("MimeInstalled", result.c_str(), B_INFO_ALERT);
}

void TFApp::UnregisterMIMEType()
{
    BMimeType type(kListMimeType);
    // Delete looks the type up itself: a package file that cannot be read is neither
    // installed nor missing, and is named rather than removed.
    const status_t status = type.Delete();
    std::string result;
    if (status == B_ENTRY_NOT_FOUND)
        result = "Can't delete MIME type; it was not installed.";
    else
        result = Result(status == B_OK                     ? "MIME type successfully deleted."
                        : type.UnreadableFile() != nullptr ? "Can't delete MIME type."
                                                           : "Error deleting MIME type.",
                        type);
    ShowAlert("MimeDeleted", result.c_str(), B_INFO_ALERT);
}
