#include "kits/kernel/OutputLines.h"

#include <cstdint>

namespace
{

// The last `limit` bytes of `text`, from the first byte that starts a UTF-8 character.
std::string_view LastBytes(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    text.remove_prefix(text.size() - limit);
    // The continuation bytes (10xxxxxx) of a character cut in two go too; there are at
    // most three.
    for (int i = 0; i < 3 && !text.empty() && (uint8_t(text.front()) & 0xC0) == 0x80; i++)
        text.remove_prefix(1);
    return text;
}

} // namespace

bool OutputLines::Feed(std::string_view bytes)
{
    size_t at = 0;
    if (fReturnPending && !bytes.empty()) {
        fReturnPending = false;
        const bool crlf = bytes.front() == '\n';
        EndSegment(!crlf);
        if (crlf)
            at = 1;
    }
    while (at < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            Append(bytes.substr(at));
            break;
        }
        Append(bytes.substr(at, end - at));
        if (bytes[end] == '\n') {
            EndSegment(false);
            at = end + 1;
        } else if (end + 1 == bytes.size()) {
            // Whether a "\n" follows is told by the next bytes.
            fReturnPending = true;
            at = end + 1;
        } else if (bytes[end + 1] == '\n') {
            EndSegment(false);
            at = end + 2;
        } else {
            EndSegment(true);
            at = end + 1;
        }
    }
    return UpdateStatus();
}

bool OutputLines::Finish()
{
    if (fReturnPending) {
        fReturnPending = false;
        EndSegment(true);
    } else if (!fSegment.empty()) {
        EndSegment(false);
    }
    return UpdateStatus();
}

std::string OutputLines::Tail() const
{
    return fTail.substr(TailStart());
}

size_t OutputLines::HeldBytes() const
{
    return sizeof(*this) + fSegment.capacity() + fTail.capacity() + fLastStatus.capacity() +
           fStatus.capacity();
}

void OutputLines::Append(std::string_view bytes)
{
    // Kept between kLimit and twice that, so that trimming costs nothing per byte.
    if (bytes.size() >= kLimit) {
        fSegment.assign(bytes.substr(bytes.size() - kLimit));
        return;
    }
    fSegment.append(bytes);
    if (fSegment.size() > 2 * kLimit)
        fSegment.erase(0, fSegment.size() - kLimit);
}

void OutputLines::EndSegment(bool byLoneReturn)
{
    if (fAfterReturn || byLoneReturn) {
        if (!fSegment.empty())
            fLastStatus.assign(LastBytes(fSegment, kLimit));
    } else {
        AddLine(fSegment);
    }
    fSegment.clear();
    fAfterReturn = byLoneReturn;
}

void OutputLines::AddLine(std::string_view line)
{
    fTail.append(LastBytes(line, kLimit - 1));
    fTail.push_back('\n');
    if (fTail.size() > 2 * kLimit)
        fTail.erase(0, TailStart());
}

// Where the tail's last whole lines that fit in kLimit begin. No line is longer than
// kLimit with its "\n", so one always fits.
size_t OutputLines::TailStart() const
{
    if (fTail.size() <= kLimit)
        return 0;
    const size_t cut = fTail.size() - kLimit;
    if (fTail[cut - 1] == '\n')
        return cut;
    return fTail.find('\n', cut) + 1;
}

bool OutputLines::UpdateStatus()
{
    std::string_view current = fLastStatus;
    if (fAfterReturn && !fSegment.empty())
        current = LastBytes(fSegment, kLimit);
    if (current == fStatus)
        return false;
    fStatus.assign(current);
    return true;
}
