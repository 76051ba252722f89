/*
 * Turns the outcome of encoders into short texts for the user. FailureReason yields a reason
 * already cut to length, and EncodeErrorsText puts the reasons it is given into its lines without
 * cutting them again. RunSummary works from counts and the time alone. No state is kept between
 * calls.
 */
#include "encoding/RunReport.h"

#include <cstdio>
#include <string_view>

namespace
{

constexpr size_t kShownFailures = 10;
// A reason is one line of the alert; an encoder may write kilobytes in one.
constexpr size_t kReasonBytes = 240;

std::string LeafName(const std::string& path)
{
    // A path ending in a slash is returned whole, as its leaf would be empty.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

// Cut at a character boundary, never inside a UTF-8 sequence.
std::string Shortened(std::string text)
{
    if (text.size() <= kReasonBytes)
        return text;
    size_t cut = kReasonBytes;
    // Looks at the first byte to be dropped: for a three-byte character at 239 to 241, byte 240 is
    // a continuation, so the cut moves to 239 and the whole character goes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        cut--;
    text.resize(cut);
    return text + "\xE2\x80\xA6";
}

std::string Format(const char* format, int a, int b = 0, int c = 0)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), format, a, b, c);
    return buffer;
}

std::string Duration(double seconds)
{
    // Rounds to the nearest second: 71.6 becomes 72, shown as "1:12"; 3725 is shown as "1:02:05".
    const long total = seconds < 0 ? 0 : long(seconds + 0.5);
    char buffer[32];
    if (total >= 3600)
        std::snprintf(buffer, sizeof(buffer), "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(buffer, sizeof(buffer), "%ld:%02ld", total / 60, total % 60);
    return buffer;
}

} // namespace

std::string FailureReason(const std::string& lastLines, int exitStatus, int signal)
{
    std::string_view rest = lastLines;
    std::string_view found;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A later match replaces an earlier one, so the last such line wins; case matters.
        if (line.find("ERROR") != std::string_view::npos)
            found = line;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    while (!found.empty() && (found.back() == ' ' || found.back() == '\t' || found.back() == '\r'))
        found.remove_suffix(1);
    // The encoder's own words win even when a signal ended it.
    if (!found.empty())
        return Shortened(std::string(found));
    if (signal > 0)
        return Format("ended by signal %d", signal);
    return Format("exit status %d", exitStatus);
}

std::string EncodeErrorsText(const std::vector<FailedFile>& failed, int total)
{
    std::string text = Format("%d of %d files could not be encoded:", int(failed.size()), total);
    for (size_t i = 0; i < failed.size() && i < kShownFailures; i++)
        text += "\n" + LeafName(failed[i].path) + ": " + failed[i].reason;
    // The literal is split because "a" is a hex digit and would be read as part of the \xA6
    // escape.
    if (failed.size() > kShownFailures)
        text += "\n" + Format("\xE2\x80\xA6"
                              "and %d more.",
                              int(failed.size() - kShownFailures));
    return text;
}

std::string RunSummary(int encoded, int failed, int total, double seconds)
{
    if (failed > 0)
        return Format("%d of %d files encoded, %d failed", encoded, total, failed);
    // Files skipped or never started end here; the time is told only when all were encoded.
    if (encoded < total)
        return Format("%d of %d files encoded", encoded, total);
    return Format(encoded == 1 ? "%d file encoded in " : "%d files encoded in ", encoded) +
           Duration(seconds);
}
