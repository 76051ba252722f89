// rescompile: turns a resource description (resources/app.rdef) into the blob that is
// linked into the executable (storage/ResourceBlob.h).
//
//   resource 'TYPE' <id> "<name>"      one resource; its content is what the items give,
//       cstring "text"                 the text and a NUL
//       uint32 <n>                     four bytes, little endian
//       version <major> <middle> <minor> <variety> <internal> "short" "long"
//                                      one 340-byte version record
//       message <what>                 a flattened message with these fields:
//           string "field" "value"
//       end
//       icon <width> <height> "file"   pixels drawn as text in an icon file
//   end
//
// Icon files (named relative to the description) map characters to colour indices,
// then draw one character per pixel:
//
//   palette
//       . transparent | K grey <0..31> | r cube <red> <green> <blue> (levels 0..5) | x index <n>
//   end
//   pixels
//       <height rows of width characters>
//   end
//
// '#' starts a comment, except inside quotes and pixel rows.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kits/app/Message.h"
#include "kits/storage/ResourceBlob.h"

namespace
{

// Compiles the description in one pass: main reads it into lines, Parser splits them into tokens
// and then walks them by recursive descent, and the resulting entries are flattened into one blob
// and written out. Tokenize serves both the description and the palette part of icon files, so
// quoting, escapes and comments work alike in the two. A syntax or value error is thrown as a
// CompileError from wherever it is found and caught in main, which prints it and exits with 1. The
// output is touched only after the whole input has parsed and flattened, so a bad description
// leaves an earlier blob as it was.
struct Token {
    std::string text;
    // Keeps "12" apart from 12: Number refuses a quoted token and Text refuses a bare one, though
    // both carry the same characters.
    bool quoted = false;
};

struct Line {
    // Counted from 1 in the source file. Blank and comment lines are not stored, so a line's index
    // in fLines can't stand in for it.
    int number = 0;
    std::vector<Token> tokens;
};

// Carries the finished message, for example "app.rdef:12: unknown item "x"". It doesn't derive
// from std::exception, so a handler has to name this type.
class CompileError
{
public:
    CompileError(std::string file, int line, std::string message)
        : text(file + ":" + std::to_string(line) + ": " + message)
    {
    }
    std::string text;
};

// Gives nullopt when the file can't be opened; an empty file gives an empty vector instead. A last
// line without a newline still counts.
std::optional<std::vector<std::string>> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Tokenize splits at spaces and tabs only, so the '\r' of a CRLF ending would otherwise
        // stick to the last word and turn "end" into an unknown item.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Splits one line into bare and quoted tokens. The line cstring "a\"b" # note gives two: the bare
// cstring and the quoted a"b. A line holding only blanks or a comment gives none, which callers
// take as a line to skip.
std::vector<Token> Tokenize(const std::string& file, int number, const std::string& text)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            i++;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token token;
            token.quoted = true;
            i++;
            while (true) {
                // A string has to close on its own line, since only this one line is in view. The
                // same check after a backslash below keeps text[i++] inside the text.
                if (i >= text.size())
                    throw CompileError(file, number, "unterminated string");
                char d = text[i++];
                if (d == '"')
                    break;
                if (d == '\\') {
                    if (i >= text.size())
                        throw CompileError(file, number, "unterminated string");
                    char e = text[i++];
                    switch (e) {
                    case 'n':
                        token.text += '\n';
                        break;
                    case 't':
                        token.text += '\t';
                        break;
                    case '"':
                    case '\\':
                        token.text += e;
                        break;
                    default:
                        throw CompileError(file, number, std::string("unknown escape \\") + e);
                    }
                } else {
                    token.text += d;
                }
            }
            // Pushed even when empty, so "" counts as a value and the token counts checked by
            // Expect stay right.
            tokens.push_back(std::move(token));
        } else {
            // A bare token runs to the next space or tab; a quote or '#' further inside it is an
            // ordinary character.
            Token token;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t')
                token.text += text[i++];
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

// Holds the token lines of one description and a cursor over them. Each Parse function starts with
// its head line already taken and, if it reads a block, consumes lines up to and including the
// matching "end".
class Parser
{
public:
    Parser(std::string file, std::string directory)
        : fFile(std::move(file)), fDirectory(std::move(directory))
    {
    }

    std::vector<ResourceEntry> Parse(const std::vector<std::string>& lines)
    {
        for (size_t i = 0; i < lines.size(); i++) {
            // All lines are tokenized before any is parsed. From then on fLines doesn't grow, so
            // the references NextLine hands out stay valid, and each stored line has at least one
            // token, which makes tokens[0] good without a check.
            Line line{int(i + 1), Tokenize(fFile, int(i + 1), lines[i])};
            if (!line.tokens.empty())
                fLines.push_back(std::move(line));
        }
        std::vector<ResourceEntry> entries;
        while (fNext < fLines.size())
            entries.push_back(ParseResource());
        return entries;
    }

private:
    [[noreturn]] void Fail(const Line& line, const std::string& message) const
    {
        throw CompileError(fFile, line.number, message);
    }

    const Line& NextLine()
    {
        // Parse starts a resource only while a line is left, so running out here means a block is
        // still open. The error points at the last line that held tokens.
        if (fNext >= fLines.size())
            throw CompileError(fFile, fLines.empty() ? 0 : fLines.back().number, "missing \"end\"");
        return fLines[fNext++];
    }

    // The count includes the keyword itself: Expect(line, 8) for a version line reports "takes 7
    // values". Callers run it before they index tokens past the first.
    void Expect(const Line& line, size_t count) const
    {
        if (line.tokens.size() != count)
            Fail(line,
                 "\"" + line.tokens[0].text + "\" takes " + std::to_string(count - 1) + " values");
    }

    // Returns a value within low..high, both included, so callers can narrow it to int32 or uint32
    // without loss.
    int64 Number(const Line& line, const Token& token, int64 low, int64 high) const
    {
        if (token.quoted || token.text.empty())
            Fail(line, "a number was expected");
        errno = 0;
        char* end = nullptr;
        // Base 0 takes the C prefixes: 0x10 is 16 and 010 is 8. Overflow shows in errno, which is
        // why it is cleared first, and trailing characters show in end: 12x stops at the x and is
        // refused.
        long long value = strtoll(token.text.c_str(), &end, 0);
        if (errno != 0 || *end != '\0' || value < low || value > high)
            Fail(line, "bad number \"" + token.text + "\"");
        return value;
    }

    std::string Text(const Line& line, const Token& token) const
    {
        if (!token.quoted)
            Fail(line, "a quoted text was expected");
        return token.text;
    }

    type_code TypeCode(const Line& line, const Token& token) const
    {
        const std::string& t = token.text;
        if (token.quoted || t.size() != 6 || t.front() != '\'' || t.back() != '\'')
            Fail(line, "a type code such as 'MIMS' was expected");
        // The first character lands in the top byte: 'MIMS' becomes 0x4D494D53. The uint8 casts
        // keep a character above 127 from sign-extending over the other bytes.
        return (uint32(uint8(t[1])) << 24) | (uint32(uint8(t[2])) << 16) |
               (uint32(uint8(t[3])) << 8) | uint32(uint8(t[4]));
    }

    ResourceEntry ParseResource()
    {
        const Line& head = NextLine();
        if (head.tokens[0].text != "resource" || head.tokens[0].quoted)
            Fail(head, "\"resource\" was expected");
        Expect(head, 4);
        ResourceEntry entry;
        entry.type = TypeCode(head, head.tokens[1]);
        entry.id = int32(Number(head, head.tokens[2], INT32_MIN, INT32_MAX));
        entry.name = Text(head, head.tokens[3]);
        if (entry.name.size() > kMaxResourceNameLength)
            Fail(head, "resource name too long");
        // Items append to the same data in the order written, with no padding or separator. A
        // cstring "ab" followed by uint32 1 gives the bytes 61 62 00 01 00 00 00.
        while (true) {
            const Line& line = NextLine();
            const std::string& keyword = line.tokens[0].text;
            if (keyword == "end") {
                Expect(line, 1);
                return entry;
            }
            if (keyword == "cstring") {
                Expect(line, 2);
                std::string text = Text(line, line.tokens[1]);
                // The stored text ends at its NUL, so one inside it would cut the string short for
                // a reader that looks for the end. No escape produces a NUL, but a raw byte in the
                // source can.
                if (text.find('\0') != std::string::npos)
                    Fail(line, "text holds a NUL");
                entry.data.insert(entry.data.end(), text.begin(), text.end());
                entry.data.push_back(0);
            } else if (keyword == "uint32") {
                Expect(line, 2);
                PutUint32(&entry.data, uint32(Number(line, line.tokens[1], 0, UINT32_MAX)));
            } else if (keyword == "version") {
                ParseVersion(line, &entry.data);
            } else if (keyword == "message") {
                ParseMessage(line, &entry.data);
            } else if (keyword == "icon") {
                ParseIcon(line, &entry.data);
            } else {
                Fail(line, "unknown item \"" + keyword + "\"");
            }
        }
    }

    // Shifting by value rather than copying memory fixes the order whatever the host: 0x01020304
    // is stored as 04 03 02 01.
    static void PutUint32(std::vector<uint8>* data, uint32 value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            data->push_back(uint8(value >> shift));
    }

    // Writes exactly field bytes, the text and then zeros. With a field of 64, a text of 63 bytes
    // fits with one zero after it and a text of 64 is refused.
    void PutText(const Line& line, const std::string& text, size_t field,
                 std::vector<uint8>* data) const
    {
        // The field keeps a terminating NUL, so the text must be shorter than it.
        if (text.size() >= field)
            Fail(line, "text longer than " + std::to_string(field - 1) + " bytes");
        data->insert(data->end(), text.begin(), text.end());
        data->insert(data->end(), field - text.size(), 0);
    }

    // Five numbers of 4 bytes, then text fields of 64 and 256, make 20 + 64 + 256 = 340 bytes. The
    // order of the calls is the layout of the record.
    void ParseVersion(const Line& line, std::vector<uint8>* data) const
    {
        Expect(line, 8);
        for (size_t i = 1; i <= 5; i++)
            PutUint32(data, uint32(Number(line, line.tokens[i], 0, UINT32_MAX)));
        PutText(line, Text(line, line.tokens[6]), 64, data);
        PutText(line, Text(line, line.tokens[7]), 256, data);
    }

    uint32 WhatCode(const Line& line, const Token& token) const
    {
        // Six characters starting with a quote mark go to TypeCode, which still checks the closing
        // one; anything else has to be a number from 0 to UINT32_MAX.
        if (!token.quoted && token.text.size() == 6 && token.text.front() == '\'')
            return TypeCode(line, token);
        return uint32(Number(line, token, 0, UINT32_MAX));
    }

    // Builds a real BMessage and stores its flattened form, so the bytes come from the kit's own
    // Flatten. It reads up to its own "end"; the resource's "end" is left for ParseResource.
    void ParseMessage(const Line& head, std::vector<uint8>* data)
    {
        Expect(head, 2);
        BMessage message(WhatCode(head, head.tokens[1]));
        while (true) {
            const Line& line = NextLine();
            const std::string& keyword = line.tokens[0].text;
            if (keyword == "end") {
                Expect(line, 1);
                break;
            }
            if (keyword != "string")
                Fail(line, "only \"string\" fields are known in a message");
            Expect(line, 3);
            std::string name = Text(line, line.tokens[1]);
            std::string value = Text(line, line.tokens[2]);
            if (message.AddString(name.c_str(), value) != B_OK)
                Fail(line, "cannot add the field \"" + name + "\"");
        }
        std::vector<uint8> flat = message.Flatten();
        if (flat.empty())
            Fail(head, "the message could not be flattened");
        data->insert(data->end(), flat.begin(), flat.end());
    }

    // Adds width * height bytes, one colour index per pixel, row by row from the top. The size
    // itself is not stored in the data. An unreadable icon file is reported at the description's
    // line, while errors inside it carry the icon file's path and line.
    void ParseIcon(const Line& line, std::vector<uint8>* data) const
    {
        Expect(line, 4);
        int width = int(Number(line, line.tokens[1], 1, 256));
        int height = int(Number(line, line.tokens[2], 1, 256));
        std::string name = Text(line, line.tokens[3]);
        std::string path = name.front() == '/' ? name : fDirectory + "/" + name;
        std::optional<std::vector<std::string>> lines = ReadLines(path);
        if (!lines)
            Fail(line, "cannot read \"" + path + "\"");
        std::vector<uint8> pixels = IconPixels(path, *lines, width, height);
        data->insert(data->end(), pixels.begin(), pixels.end());
    }

    static std::vector<uint8> IconPixels(const std::string& file,
                                         const std::vector<std::string>& lines, int width,
                                         int height)
    {
        // kNone is the state between blocks. Pixels are looked up as they are read, so a character
        // must be in the palette before the row that uses it; the palette may come in several
        // blocks, and a later line for the same character replaces the earlier one.
        enum class Section { kNone, kPalette, kPixels } section = Section::kNone;
        std::map<char, uint8> palette;
        std::vector<uint8> pixels;
        int rows = 0;
        bool done = false;
        for (size_t i = 0; i < lines.size(); i++) {
            int number = int(i + 1);
            std::string text = lines[i];
            size_t first = text.find_first_not_of(" \t");
            size_t last = text.find_last_not_of(" \t");
            // Outer blanks are dropped, so rows may be indented and the width counts only what
            // remains.
            text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
            // Rows are taken before Tokenize sees them, so '#' and quotes can be pixels. A blank
            // line among the rows has width 0 and fails, as width is at least 1.
            if (section == Section::kPixels && text != "end") {
                if (int(text.size()) != width)
                    throw CompileError(file, number,
                                       "row is not " + std::to_string(width) + " pixels wide");
                if (++rows > height)
                    throw CompileError(file, number,
                                       "more than " + std::to_string(height) + " rows");
                for (char c : text) {
                    auto found = palette.find(c);
                    if (found == palette.end())
                        throw CompileError(file, number,
                                           std::string("'") + c + "' is not in the palette");
                    pixels.push_back(found->second);
                }
                continue;
            }
            std::vector<Token> tokens = Tokenize(file, number, text);
            if (tokens.empty())
                continue;
            const std::string& word = tokens[0].text;
            // Checked after the empty-token test, so blank lines and comments may still follow the
            // pixel block but nothing else may.
            if (done)
                throw CompileError(file, number, "text after the pixels");
            if (section == Section::kNone) {
                if (word == "palette")
                    section = Section::kPalette;
                else if (word == "pixels")
                    section = Section::kPixels;
                else
                    throw CompileError(file, number, "\"palette\" or \"pixels\" expected");
            } else if (section == Section::kPalette && word == "end") {
                // Back between blocks, where another palette or the pixels may follow.
                section = Section::kNone;
            } else if (section == Section::kPixels) {
                // Only "end" gets here, since other lines of this section were handled as rows
                // above.
                section = Section::kNone;
                done = true;
            } else {
                // The two-token minimum is what lets ColourIndex read tokens[1]. The character is
                // a single byte, and a quoted one is refused.
                if (word.size() != 1 || tokens[0].quoted || tokens.size() < 2)
                    throw CompileError(file, number, "palette lines are: <character> <colour>");
                palette[word[0]] = ColourIndex(file, number, tokens);
            }
        }
        // Catches what the loop can't see: no pixel block, one that never closes, or too few rows.
        // Too many rows were refused on the spot.
        if (!done || rows != height)
            throw CompileError(file, int(lines.size()),
                               "icon needs " + std::to_string(height) +
                                   " rows of pixels and an \"end\"");
        return pixels;
    }

    // The kits' 8-bit colour map: 0..31 greys, 32 + 36r + 6g + b the colour cube, 255
    // transparent.
    static uint8 ColourIndex(const std::string& file, int number, const std::vector<Token>& tokens)
    {
        // Reads decimal only, unlike Number. Overflow needs no errno check, because strtol then
        // returns the largest or smallest long, which fails the range test.
        auto level = [&](size_t i, int high) {
            char* end = nullptr;
            long value = strtol(tokens[i].text.c_str(), &end, 10);
            if (tokens[i].text.empty() || *end != '\0' || value < 0 || value > high)
                throw CompileError(file, number, "bad colour value \"" + tokens[i].text + "\"");
            return int(value);
        };
        const std::string& kind = tokens[1].text;
        if (kind == "transparent" && tokens.size() == 2)
            return 255;
        if (kind == "grey" && tokens.size() == 3)
            return uint8(level(2, 31));
        // cube 1 2 3 gives 32 + 36 + 12 + 3 = 83, and the highest, cube 5 5 5, gives 247, so the
        // sum fits a uint8. The token count is tested first, so level never indexes past the end.
        if (kind == "cube" && tokens.size() == 5)
            return uint8(32 + level(2, 5) * 36 + level(3, 5) * 6 + level(4, 5));
        if (kind == "index" && tokens.size() == 3)
            return uint8(level(2, 255));
        throw CompileError(file, number,
                           "colours are: transparent, grey <n>, cube <r> <g> <b>, index <n>");
    }

    std::string fFile;
    std::string fDirectory;
    std::vector<Line> fLines;
    // The cursor shared by the nested Parse functions; NextLine alone moves it, and only forward.
    size_t fNext = 0;
};

bool WriteFile(const std::string& path, const std::vector<uint8>& bytes)
{
    // Written beside the target and renamed, so a failed run leaves no half blob.
    std::string temporary = path + ".tmp";
    FILE* out = fopen(temporary.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, as buffered bytes may fail to reach the disk only then.
    ok = fclose(out) == 0 && ok;
    if (ok)
        ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        remove(temporary.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <description.rdef> <output.rsrc>\n", argv[0]);
        return 2;
    }
    std::string input = argv[1];
    // Icon names resolve against this folder, not the working directory: resources/app.rdef gives
    // "resources", a plain app.rdef gives ".", and /app.rdef leaves an empty string that becomes
    // "/".
    size_t slash = input.rfind('/');
    std::string directory = slash == std::string::npos ? "." : input.substr(0, slash);
    if (directory.empty())
        directory = "/";

    std::optional<std::vector<std::string>> lines = ReadLines(input);
    if (!lines) {
        fprintf(stderr, "%s: cannot read: %s\n", input.c_str(), strerror(errno));
        return 1;
    }
    std::vector<uint8> blob;
    try {
        Parser parser(input, directory);
        std::vector<ResourceEntry> entries = parser.Parse(*lines);
        if (FlattenResourceBlob(entries, &blob) != B_OK) {
            fprintf(stderr, "%s: two resources share a type and id\n", input.c_str());
            return 1;
        }
    } catch (const CompileError& error) {
        fprintf(stderr, "%s\n", error.text.c_str());
        return 1;
    }
    if (!WriteFile(argv[2], blob)) {
        fprintf(stderr, "%s: cannot write: %s\n", argv[2], strerror(errno));
        return 1;
    }
    return 0;
}
