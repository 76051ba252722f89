/*
 * Reads a status line into a percent, its text and the remaining time. The bracketed parts are cut
 * out first, then the number is checked strictly. The result is built aside and handed over only
 * on success, so a refused line leaves the caller's progress as it was.
 */
#include "encoding/EncoderProgress.h"

#include <cctype>

namespace
{

std::string_view Trim(std::string_view text)
{
    // The cast matters: isspace is undefined for negative values, which bytes above 127 can have
    // as plain char.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// "45.3" or "45,3": digits, at most one decimal mark, digits. No locale is consulted,
// so the program reads the encoder whatever its own locale is.
bool ParsePercent(std::string_view text, float* value)
{
    if (text.empty())
        return false;
    float whole = 0, fraction = 0, scale = 1;
    bool mark = false, digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (mark) {
                // For "45.3" whole is 45, and the 3 is added as 3 * 0.1.
                scale /= 10;
                fraction += float(c - '0') * scale;
            } else {
                whole = whole * 10 + float(c - '0');
            }
        } else if ((c == '.' || c == ',') && !mark) {
            mark = true;
        } else {
            return false;
        }
    }
    // A lone "." has no digit and is refused, as is "100.5".
    if (!digits || whole + fraction > 100)
        return false;
    *value = whole + fraction;
    return true;
}

} // namespace

bool ParseEncoderProgress(std::string_view line, EncoderProgress* progress)
{
    std::string_view rest = Trim(line);
    if (!rest.starts_with('['))
        return false;
    const size_t close = rest.find("%]");
    if (close == std::string_view::npos)
        return false;
    // In "[ 45.3%]" close is 6, so the five characters " 45.3" are taken.
    const std::string_view number = Trim(rest.substr(1, close - 1));
    EncoderProgress parsed;
    if (!ParsePercent(number, &parsed.percent))
        return false;
    parsed.shown = std::string(number) + "%";
    rest = Trim(rest.substr(close + 2));
    if (rest.starts_with('[')) {
        const size_t end = rest.find(']');
        if (end != std::string_view::npos)
            parsed.remaining = std::string(Trim(rest.substr(1, end - 1)));
    }
    *progress = std::move(parsed);
    return true;
}
