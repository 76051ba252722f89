// What a program writes to a stream such as its standard error, split into message lines
// and status lines. No system calls: the caller feeds it what it reads.
//
// Programs that draw a progress meter write "\r" and then the new status, each status
// ended only by the next "\r" (or by a "\n" after the last one). Line ends are "\n",
// "\r\n" (one end: CRLF lines are message lines) and a lone "\r". A segment of the stream
// between two line ends is:
//
//   following a lone "\r"                        a status, even when a "\n" ends it
//   ended by a lone "\r" (and not following one)  a status (a meter that writes "status\r")
//   ended by "\n" or "\r\n" otherwise             a message line
//   unfinished at the end of the stream           a message line, unless it is a status
//
// Empty status segments are ignored. Memory stays within a few times kLimit, whatever the
// program writes: a line or status longer than kLimit keeps only its end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class OutputLines
{
public:
    // The most bytes kept of the message lines in all, and of a status.
    static constexpr size_t kLimit = 4096;

    // Feeds the next bytes of the stream, cut anywhere. True when Status() has changed.
    bool Feed(std::string_view bytes);
    // The stream has ended (nothing is fed after): an unfinished segment counts now. True
    // when Status() has changed.
    bool Finish();

    // The latest non-empty status, counting one still unfinished at the end of what was
    // fed (a meter is seen as soon as it is written); empty before the first.
    const std::string& Status() const { return fStatus; }
    // The last message lines, each ended by "\n", at most kLimit bytes in all: older whole
    // lines go first; a single longer line keeps its last bytes, cut where a UTF-8
    // character starts.
    std::string Tail() const;

    // The memory held, for checking that it stays bounded.
    size_t HeldBytes() const;

private:
    void Append(std::string_view bytes);
    void EndSegment(bool byLoneReturn);
    void AddLine(std::string_view line);
    size_t TailStart() const;
    bool UpdateStatus();

    // The segment being read, of which only the last kLimit bytes count.
    std::string fSegment;
    // The segment follows a lone "\r": it is a status.
    bool fAfterReturn = false;
    // The last byte fed was a "\r" that ends fSegment; a "\n" next would make it CRLF.
    bool fReturnPending = false;
    // Message lines; the last kLimit bytes of whole lines are the tail.
    std::string fTail;
    std::string fLastStatus; // of the finished segments
    std::string fStatus;     // as last reported
};
