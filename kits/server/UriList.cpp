/*
 * Turns the text of a dropped URI list into paths. LocalPathsOfUriList cuts the list into lines
 * and hands each trimmed one to LocalPath, which checks scheme and host, then decodes the escapes.
 * A line it refuses is left out without ending the walk. Until a path is built, the pieces are
 * views into the caller's text.
 */
#include "kits/server/UriList.h"

#include <optional>

namespace
{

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

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    // The list is split at the LF, so the CR of a CR LF pair is still on the line and goes here.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The path a file: URI names on this machine.
std::optional<std::string> LocalPath(std::string_view uri, std::string_view hostName)
{
    constexpr std::string_view kScheme = "file:";
    if (uri.size() < kScheme.size() || !SameIgnoringCase(uri.substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    std::string_view rest = uri.substr(kScheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        // With an empty hostName, only an empty host or "localhost" passes.
        if (!host.empty() && !SameIgnoringCase(host, "localhost") &&
            (hostName.empty() || !SameIgnoringCase(host, hostName)))
            return std::nullopt;
        // The slash stays, as the path's root: "//localhost/p" leaves "/p".
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/'))
        return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); i++) {
        // A '%' that starts no escape is taken as it is, as file managers' names may hold one.
        if (rest[i] == '%' && i + 2 < rest.size()) {
            const int high = HexValue(rest[i + 1]);
            const int low = HexValue(rest[i + 2]);
            if (high >= 0 && low >= 0) {
                const char byte = char(high * 16 + low);
                if (byte == '\0')
                    return std::nullopt;
                path += byte;
                // With the loop's own step this passes the whole escape, so decoded bytes are not
                // decoded again: "%2541" gives "%41".
                i += 2;
                continue;
            }
        }
        path += rest[i];
    }
    return path;
}

} // namespace

std::vector<std::string> LocalPathsOfUriList(std::string_view list, std::string_view hostName)
{
    std::vector<std::string> paths;
    while (!list.empty()) {
        // The length 2 is needed: without it the view would stop before the NUL.
        const size_t end = list.find_first_of(std::string_view("\n\0", 2));
        const std::string_view line = Trimmed(list.substr(0, end));
        // On a last line without an end, npos + 1 would wrap to 0 and the loop would never finish.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (std::optional<std::string> path = LocalPath(line, hostName))
            paths.push_back(std::move(*path));
    }
    return paths;
}
