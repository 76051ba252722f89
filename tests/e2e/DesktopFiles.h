// What the desktop reads of the files an install writes: desktop entries and icons.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace e2e
{

// The keys of a desktop entry's main group.
std::map<std::string, std::string> DesktopEntry(const std::filesystem::path& path);

// The width and height in a whole PNG file's header: its signature, the IHDR chunk first
// and the IEND chunk last. -1 when it is no such file.
std::pair<int, int> PngSize(const std::filesystem::path& path);

} // namespace e2e
