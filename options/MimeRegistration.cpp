// The list MIME type in the desktop's database: installed with its descriptions, this
// program as its preferred application, the "tvk" extension and the program's own icons;
// deleted on request. An installed type is never changed here.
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
    const char* result;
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
        result = type.Install() == B_OK ? "MIME type successfully installed."
                                        : "Error installing MIME type.";
    }
    if (showResult)
        ShowAlert("MimeInstalled", result, B_INFO_ALERT);
}

void TFApp::UnregisterMIMEType()
{
    BMimeType type(kListMimeType);
    const char* result;
    if (type.IsInstalled())
        result =
            type.Delete() == B_OK ? "MIME type successfully deleted." : "Error deleting MIME type.";
    else
        result = "Can't delete MIME type; it was not installed.";
    ShowAlert("MimeDeleted", result, B_INFO_ALERT);
}
