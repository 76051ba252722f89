/*
 * Feeds program output to OutputLines and checks what it keeps: a tail of message lines and the
 * latest status, the text a program redraws after a carriage return. One table of streams serves
 * two tests. The first feeds the chunks as listed and checks each report; the second cuts the same
 * bytes at every position and expects the same end result. A third test feeds megabytes without a
 * line break to check that memory use stays bounded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kits/kernel/OutputLines.h"

namespace
{

// One table row. chunks and reports run in parallel and must have the same length; tail and status
// are compared after Finish.
struct Stream {
    const char* name;
    // As a program writes it; the status is looked at after each chunk.
    std::vector<std::string> chunks;
    // What each chunk reports as the new status; empty for no report.
    std::vector<std::string> reports;
    std::string tail;   // after the end of the stream
    std::string status; // after the end of the stream
};

std::string Repeated(const std::string& text, size_t times)
{
    std::string result;
    for (size_t i = 0; i < times; i++)
        result += text;
    return result;
}

std::string NumberedLines(int count)
{
    std::string lines;
    for (int i = 0; i < count; i++) {
        char line[32];
        snprintf(line, sizeof(line), "message line %05d\n", i); // 19 bytes
        lines += line;
    }
    return lines;
}

const std::string kEncoderHeader = "Opening with wav module: WAV file reader\n"
                                   "Encoding \"a.wav\" to \n"
                                   "         \"a.ogg\" \n"
                                   "at quality 3.00\n";
// Each meter starts with a return and has no newline. Its report is the text without the return
// but with the tab, hence substr(1) in the table.
const std::string kEncoderMeters[] = {
    "\r\t[  4.9%] [ 0m00s remaining] | ",
    "\r\t[  9.5%] [ 0m00s remaining] / ",
    "\r\t[ 97.8%] [ 0m00s remaining] | ",
};
// The first newline ends the last meter, which adds no message line. The second is an empty line
// of its own and stays in the tail.
const std::string kEncoderFooter = "\n\nDone encoding file \"a.ogg\"\n\n\tFile length:  0m 20.0s\n";

// "é" is two bytes: a cut 4095 bytes from the end falls inside one.
const std::string kAccents = Repeated("\xc3\xa9", 3000);

const std::vector<Stream>& Streams()
{
    // The limit of 4096 bytes includes the newline of a message line. The 5000-byte line thus
    // keeps 4094 "a", the "b" and the newline. With two-byte characters, 4095 bytes are left
    // beside the newline; that would split one, so 2047 characters (4094 bytes) stay. A status has
    // no newline and keeps 2048 characters, exactly 4096 bytes. Of the 300 numbered lines, 215 fit
    // and the first 85 are dropped.
    static const std::vector<Stream> streams = {
        {"encoder, good file",
         {kEncoderHeader, kEncoderMeters[0], kEncoderMeters[1], kEncoderMeters[2], kEncoderFooter},
         {"", kEncoderMeters[0].substr(1), kEncoderMeters[1].substr(1), kEncoderMeters[2].substr(1),
          ""},
         kEncoderHeader + "\nDone encoding file \"a.ogg\"\n\n\tFile length:  0m 20.0s\n",
         kEncoderMeters[2].substr(1)},
        {"encoder, text file",
         {"ERROR: Input file \"t.txt\" is not a supported format\n"},
         {""},
         "ERROR: Input file \"t.txt\" is not a supported format\n",
         ""},
        // A meter cut in the middle of a status is seen as far as it has come.
        {"meter cut in a status",
         {"\r\t[ 12", ".5%]", "\r"},
         {"\t[ 12", "\t[ 12.5%]", ""},
         "",
         "\t[ 12.5%]"},
        {"CRLF lines", {"one\r\ntwo\r", "\nthree\r\n"}, {"", ""}, "one\ntwo\nthree\n", ""},
        // Whether "10%\r" is CRLF is told by the next byte only.
        {"meter writing status then return",
         {"10%\r", "20%\r", "30%\r", "\nsaved\n"},
         {"", "20%", "30%", ""},
         "saved\n",
         "30%"},
        {"status ended by a newline is no message",
         {"first\n\rworking\nlast\n"},
         {"working"},
         "first\nlast\n",
         "working"},
        {"empty statuses are ignored", {"\rbusy\r\r\r"}, {"busy"}, "", "busy"},
        {"unfinished line at the end", {"partial"}, {""}, "partial\n", ""},
        {"lone return at the end", {"almost\r"}, {""}, "", "almost"},
        {"older lines dropped first",
         {NumberedLines(300)},
         {""},
         // 215 lines of 19 bytes are 4085 bytes; one more would pass 4096.
         NumberedLines(300).substr(19 * 85),
         ""},
        {"a 5000-byte line keeps its end",
         {"short\n" + std::string(4999, 'a') + "b\n"},
         {""},
         std::string(4094, 'a') + "b\n",
         ""},
        {"cut at a character boundary",
         {kAccents + "\n"},
         {""},
         Repeated("\xc3\xa9", 2047) + "\n",
         ""},
        {"a long status keeps its end",
         {"\r" + kAccents},
         {Repeated("\xc3\xa9", 2048)},
         "",
         Repeated("\xc3\xa9", 2048)},
    };
    return streams;
}

std::string Joined(const Stream& stream)
{
    std::string bytes;
    for (const std::string& chunk : stream.chunks)
        bytes += chunk;
    return bytes;
}

TEST(OutputLinesTest, StreamsGiveTheirMessageLinesAndStatusReports)
{
    for (const Stream& stream : Streams()) {
        // The loop indexes reports by chunk, so a row with lists of different lengths must stop
        // here.
        ASSERT_EQ(stream.chunks.size(), stream.reports.size()) << stream.name;
        OutputLines lines;
        // The last status announced by Feed. Finish must return true exactly when the final status
        // differs from it: "almost\r" reports nothing while fed, as a newline could still follow,
        // and Finish then settles it as a status.
        std::string reported;
        for (size_t i = 0; i < stream.chunks.size(); i++) {
            const bool changed = lines.Feed(stream.chunks[i]);
            EXPECT_EQ(changed ? lines.Status() : std::string(), stream.reports[i])
                << stream.name << ", chunk " << i;
            if (changed)
                reported = lines.Status();
        }
        const bool changed = lines.Finish();
        EXPECT_EQ(changed, lines.Status() != reported) << stream.name;
        EXPECT_EQ(lines.Tail(), stream.tail) << stream.name;
        EXPECT_EQ(lines.Status(), stream.status) << stream.name;
        EXPECT_LE(lines.Tail().size(), OutputLines::kLimit) << stream.name;
    }
}

TEST(OutputLinesTest, WhereTheStreamIsCutChangesNothing)
{
    for (const Stream& stream : Streams()) {
        const std::string bytes = Joined(stream);
        // Every cut into two, and (in the last round) one byte at a time.
        for (size_t cut = 0; cut <= bytes.size() + 1; cut++) {
            OutputLines lines;
            // Cuts at 0 and at the full size pass an empty chunk, which must change nothing. The
            // extra round at size + 1 is the one that goes byte by byte.
            if (cut <= bytes.size()) {
                lines.Feed(bytes.substr(0, cut));
                lines.Feed(bytes.substr(cut));
            } else {
                for (char byte : bytes)
                    lines.Feed(std::string(1, byte));
            }
            lines.Finish();
            // Reports are left out, as they depend on the cuts. ASSERT stops at the first bad cut;
            // a stream of 6000 bytes could otherwise fail thousands of times.
            ASSERT_EQ(lines.Tail(), stream.tail) << stream.name << ", cut at " << cut;
            ASSERT_EQ(lines.Status(), stream.status) << stream.name << ", cut at " << cut;
        }
    }
}

TEST(OutputLinesTest, MegabytesWithoutALineBreakKeepAFewKilobytes)
{
    // The "y" marks the end of each chunk, so the comparison below shows that the last bytes were
    // kept, not just any run of "x".
    const std::string chunk = std::string(64 * 1024 - 1, 'x') + "y";
    const struct {
        const char* start;
        const char* name;
    } cases[] = {{"", "message"}, {"\r", "status"}};
    // The leading return makes the same endless text a status instead of a message line.
    for (const auto& item : cases) {
        OutputLines lines;
        lines.Feed(item.start);
        for (int i = 0; i < 64; i++) { // 4 MB
            lines.Feed(chunk);
            // The bound is the size of one chunk and is checked after each one, so growth shows up
            // long before the 4 MB are through.
            ASSERT_LT(lines.HeldBytes(), 64u * 1024) << item.name << ", chunk " << i;
        }
        lines.Finish();
        const std::string end = chunk.substr(chunk.size() - OutputLines::kLimit);
        if (item.start[0] == '\r') {
            EXPECT_EQ(lines.Status(), end);
            EXPECT_EQ(lines.Tail(), "");
        } else {
            // The newline added by Finish counts towards kLimit, so the message gives up its first
            // byte; the status above keeps all kLimit bytes.
            EXPECT_EQ(lines.Tail(), end.substr(1) + "\n");
            EXPECT_EQ(lines.Status(), "");
        }
    }
}

} // namespace
