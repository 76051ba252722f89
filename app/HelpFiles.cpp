#include "app/HelpFiles.h"

#include "kits/app/Application.h"
#include "kits/app/Roster.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"

namespace
{

// The folder holding the executable; unset when the application cannot tell where it
// runs from.
BEntry ExecutableFolderEntry()
{
    BEntry folder;
    app_info info;
    if (be_app != nullptr && be_app->GetAppInfo(&info) == B_OK)
        BEntry(&info.ref).GetParent(&folder);
    return folder;
}

std::string PathOf(const BEntry& entry)
{
    BPath path;
    return entry.InitCheck() == B_OK && entry.GetPath(&path) == B_OK ? std::string(path.Path())
                                                                     : std::string();
}

std::string Inside(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash: without this case "/" and "readme" would give "//readme".
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

bool IsFile(const std::string& path)
{
    return BEntry(path.c_str(), true).IsFile();
}

} // namespace

std::string HelpFilePath(const char* name)
{
    const BEntry folder = ExecutableFolderEntry();
    const std::string beside = PathOf(folder);
    // Stops here because Inside would turn an empty folder into "/readme", a path at the root.
    if (beside.empty())
        return beside;
    const std::string besideFile = Inside(beside, name);
    BEntry above;
    if (IsFile(besideFile) || folder.GetParent(&above) != B_OK)
        return besideFile;
    const std::string share = PathOf(above);
    const std::string shared = Inside(share, std::string("share/tarvik/") + name);
    return !share.empty() && IsFile(shared) ? shared : besideFile;
}

std::string FileUrl(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // As unsigned char, bytes from 0x80 up stay positive and c >> 4 stays within kHex: 0xE9 gives
    // "%E9", a blank "%20".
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
