/*
 * Builds the list of places from three sources in a fixed order: home, the two user folders, then
 * the bookmark file. Each candidate passes through FolderPath, whose empty result means "leave it
 * out", so a missing folder is dropped without an error. Bookmark lines are first turned from URIs
 * into plain paths. Nothing is kept between calls.
 */
#include "kits/tracker/Places.h"

#include <fstream>

#include "kits/storage/Directory.h"
#include "kits/storage/XdgFolders.h"

namespace
{

// The canonical path of a folder that exists, else empty.
std::string FolderPath(const std::string& path)
{
    if (path.empty())
        return path;
    BDirectory folder(path.c_str());
    return folder.InitCheck() == B_OK ? std::string(folder.Path()) : std::string();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%20" and the like made bytes again; false for a broken escape or a NUL.
bool PercentDecode(const std::string& text, std::string* decoded)
{
    decoded->clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '%') {
            decoded->push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text, so a "%4" at the end is refused. "%2F" gives 2 *
        // 16 + 15 = 47, a "/".
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0))
            return false;
        decoded->push_back(char(high * 16 + low));
        i += 2;
    }
    return true;
}

// The folder of a "file:///path" URI (a host of "localhost" is this machine too); false
// for other schemes and hosts.
bool FileUriPath(const std::string& uri, std::string* path)
{
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return false;
    const size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos)
        return false;
    const std::string host = uri.substr(scheme.size(), slash - scheme.size());
    if (!host.empty() && host != "localhost")
        return false;
    return PercentDecode(uri.substr(slash), path);
}

void AddBookmarks(std::vector<Place>* places)
{
    const std::string config = xdg_config_home();
    if (config.empty())
        return;
    std::ifstream file(config + "/gtk-3.0/bookmarks");
    // A file that can't be opened yields no lines, hence no bookmarks.
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A space within the path is written "%20", so the first bare one ends the URI. Without
        // one, substr takes the whole line.
        const size_t space = line.find(' ');
        std::string path;
        if (!FileUriPath(line.substr(0, space), &path))
            continue;
        path = FolderPath(path);
        if (path.empty())
            continue;
        std::string label = space == std::string::npos ? std::string() : line.substr(space + 1);
        // "/srv/music" is called "music"; for "/" the same cut would leave an empty label.
        if (label.empty())
            label = path == "/" ? path : path.substr(path.rfind('/') + 1);
        places->push_back({label, path});
    }
}

} // namespace

std::vector<Place> read_places()
{
    std::vector<Place> places;
    const std::string home = FolderPath(home_folder());
    if (!home.empty())
        places.push_back({"Home", home});

    std::string desktop = xdg_user_dir("DESKTOP");
    // With no home folder the fallback would become "/Desktop", at the root.
    if (desktop.empty() && !home_folder().empty())
        desktop = home_folder() + "/Desktop";
    const std::pair<const char*, std::string> userFolders[] = {
        {"Desktop", desktop},
        {"Music", xdg_user_dir("MUSIC")},
    };
    for (const auto& [label, given] : userFolders) {
        const std::string path = FolderPath(given);
        // Both sides are canonical, so a differently spelled path to home is still recognised.
        if (!path.empty() && path != home)
            places.push_back({label, path});
    }

    AddBookmarks(&places);
    return places;
}
