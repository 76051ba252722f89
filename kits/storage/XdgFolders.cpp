/*
 * Works out the desktop's folders afresh on every call from the environment, the password database
 * and user-dirs.dirs; nothing is cached, so a changed variable takes effect at the next call. The
 * single folders fall back to a path below home_folder(), while the two search lists need no home
 * at all. xdg_user_dir starts from xdg_config_home and decodes the matching lines of its file. An
 * empty string or list stands for "none", and no folder is checked for existence.
 */
#include "kits/storage/XdgFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace
{

// The fallback must begin with a slash, since it is appended as it is: "/home/u" and "/.config"
// give "/home/u/.config".
std::string HomeFolderOr(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    const std::string home = home_folder();
    // Without a home the result stays empty; the fallback alone would name a folder at the root.
    return home.empty() ? home : home + fallback;
}

// A colon-separated list; relative entries are ignored.
std::vector<std::string> FolderList(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    // A variable that is set but empty counts as unset. One holding only relative entries does
    // not: it yields an empty list.
    const std::string list = value != nullptr && value[0] != '\0' ? value : fallback;
    std::vector<std::string> folders;
    // For "/a:/b" the entries start at 0 and 3, and the next start, 6, is past the size of 5 and
    // ends the loop.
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

// A value of user-dirs.dirs made a path: the quotes and shell escapes taken away, "$HOME"
// expanded; empty for any other form.
std::string UserDirValue(const std::string& value)
{
    std::string text;
    if (!value.empty() && value[0] == '"') {
        size_t i = 1;
        for (; i < value.size() && value[i] != '"'; i++) {
            // The byte after a backslash is taken as it stands, so an escaped quote does not end
            // the value.
            if (value[i] == '\\' && i + 1 < value.size())
                i++;
            text += value[i];
        }
        if (i >= value.size())
            return std::string(); // no closing quote
    } else {
        text = value.substr(0, value.find_first_of(" \t\r"));
    }
    // The byte after "$HOME" is checked so that "$HOMEPAGE" is not taken for it; "$HOME/Music"
    // keeps "/Music" from offset 5.
    if (text.rfind("$HOME", 0) == 0 && (text.size() == 5 || text[5] == '/')) {
        const std::string home = home_folder();
        return home.empty() ? home : home + text.substr(5);
    }
    return !text.empty() && text[0] == '/' ? text : std::string();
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
    // getpwuid_r also returns 0 when the user has no entry, leaving the result null, so both are
    // tested.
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

std::string xdg_user_dir(const char* name)
{
    const std::string config = xdg_config_home();
    if (config.empty() || name == nullptr)
        return std::string();
    std::ifstream file(config + "/user-dirs.dirs");
    // The "=" is part of the key, so a longer variable name with the same beginning does not
    // match.
    const std::string key = std::string("XDG_") + name + "_DIR=";
    std::string found;
    for (std::string line; std::getline(file, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        const std::string path = UserDirValue(line.substr(start + key.size()));
        // A later line whose value cannot be used leaves the earlier path standing.
        if (!path.empty())
            found = path;
    }
    return found;
}
