/*
 * Joins the XDG base folders with fixed subfolders and a file name made from the type, and hands
 * an empty user base on as an empty path.
 */
#include "kits/storage/MimeDatabasePaths.h"

#include "kits/storage/XdgFolders.h"

namespace
{

std::string DataHome()
{
    return xdg_data_home();
}

// Types hold one '/', which file names cannot.
std::string FileName(const std::string& type)
{
    std::string name = type;
    for (char& c : name) {
        if (c == '/')
            c = '-';
    }
    return name;
}

} // namespace

std::string MimeDatabaseFolder()
{
    std::string data = DataHome();
    // An empty base must not be joined, or the result would be /mime at the root of the file
    // system.
    return data.empty() ? data : data + "/mime";
}

std::string MimePackagePath(const std::string& type)
{
    std::string data = DataHome();
    return data.empty() ? data : data + "/mime/packages/" + FileName(type) + ".xml";
}

std::vector<std::string> SystemMimePackagePaths(const std::string& type)
{
    std::vector<std::string> paths;
    // Nothing here checks that a package exists, so a path may name a file that is not there.
    for (const std::string& folder : xdg_data_dirs())
        paths.push_back(folder + "/mime/packages/" + FileName(type) + ".xml");
    return paths;
}

std::string MimeIconPath(const std::string& type, icon_size which)
{
    std::string data = DataHome();
    if (data.empty())
        return data;
    // Any size but B_MINI_ICON selects the 32x32 folder.
    const char* size = which == B_MINI_ICON ? "16x16" : "32x32";
    return data + "/icons/hicolor/" + size + "/mimetypes/" + FileName(type) + ".png";
}

std::string MimeAppsListPath()
{
    std::string config = xdg_config_home();
    return config.empty() ? config : config + "/mimeapps.list";
}
