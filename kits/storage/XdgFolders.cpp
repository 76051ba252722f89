#include "storage/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace
{

std::string HomeFolderOr(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    const std::string home = home_folder();
    return home.empty() ? home : home + fallback;
}

// A colon-separated list; relative entries are ignored.
std::vector<std::string> FolderList(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    const std::string list = value != nullptr && value[0] != '\0' ? value : fallback;
    std::vector<std::string> folders;
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = list.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

} // namespace

std::string home_folder()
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

std::string xdg_data_home()
{
    return HomeFolderOr("XDG_DATA_HOME", "/.local/share");
}

std::string xdg_config_home()
{
    return HomeFolderOr("XDG_CONFIG_HOME", "/.config");
}

std::vector<std::string> xdg_data_dirs()
{
    return FolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> xdg_config_dirs()
{
    return FolderList("XDG_CONFIG_DIRS", "/etc/xdg");
}
