#include "storage/MimeDatabasePaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace
{

std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    struct passwd entry;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/')
        return result->pw_dir;
    return std::string();
}

// The XDG variable when it holds an absolute path (others are to be ignored), else the
// default below the home folder; empty when there is no home folder either.
std::string XdgFolder(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    std::string home = HomeFolder();
    return home.empty() ? home : home + fallback;
}

std::string DataHome()
{
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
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
    return data.empty() ? data : data + "/mime";
}

std::string MimePackagePath(const std::string& type)
{
    std::string data = DataHome();
    return data.empty() ? data : data + "/mime/packages/" + FileName(type) + ".xml";
}

std::string MimeIconPath(const std::string& type, icon_size which)
{
    std::string data = DataHome();
    if (data.empty())
        return data;
    const char* size = which == B_MINI_ICON ? "16x16" : "32x32";
    return data + "/icons/hicolor/" + size + "/mimetypes/" + FileName(type) + ".png";
}

std::string MimeAppsListPath()
{
    std::string config = XdgFolder("XDG_CONFIG_HOME", "/.config");
    return config.empty() ? config : config + "/mimeapps.list";
}
