/*
 * Parses desktop entries and PNG headers from whole files that ReadFile loads into memory; one
 * that cannot be read comes as an empty string and gives an empty map or {-1, -1}.
 */
#include "tests/e2e/DesktopFiles.h"

#include <cstdint>
#include <sstream>

#include "tests/e2e/ProgramOnDisplay.h"

namespace e2e
{

namespace fs = std::filesystem;

std::map<std::string, std::string> DesktopEntry(const fs::path& path)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(ReadFile(path));
    bool inGroup = false;
    for (std::string line; std::getline(lines, line);) {
        // Another group's header turns inGroup off, so that group's keys do not overwrite the main
        // one's.
        if (!line.empty() && line[0] == '[')
            inGroup = line == "[Desktop Entry]";
        else if (inGroup && line.find('=') != std::string::npos)
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return keys;
}

std::pair<int, int> PngSize(const fs::path& path)
{
    const std::string bytes = ReadFile(path);
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // The explicit length keeps the NUL bytes, which would otherwise leave this string empty.
    const std::string header("\0\0\0\x0dIHDR", 8);
    const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    // 45 is the signature's 8 bytes, IHDR's 25 and IEND's 12, so word(20) stays in range.
    if (bytes.size() < 45 || bytes.compare(0, 8, signature) != 0 ||
        bytes.compare(8, 8, header) != 0 || bytes.compare(bytes.size() - 12, 12, end) != 0)
        return {-1, -1};
    auto word = [&](size_t at) {
        return int(uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                   uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3])));
    };
    return {word(16), word(20)};
}

} // namespace e2e
