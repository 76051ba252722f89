#include "app/HelpFiles.h"

#include "kits/app/Application.h"
#include "kits/app/Roster.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"

std::string ExecutableFolder()
{
    app_info info;
    if (be_app == nullptr || be_app->GetAppInfo(&info) != B_OK)
        return std::string();
    BEntry executable(&info.ref);
    BEntry folder;
    BPath path;
    if (executable.GetParent(&folder) != B_OK || folder.GetPath(&path) != B_OK)
        return std::string();
    return path.Path();
}

std::string FileUrl(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0x0F];
        }
    }
    return url;
}
