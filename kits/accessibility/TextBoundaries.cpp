/*
 * Measures and cuts UTF-8 text by characters, as ATK's offsets count characters while std::string
 * counts bytes. Each function first splits the text into characters, then works on indices into
 * that list, so its cost grows with the whole text. Ranges include their start and exclude their
 * end.
 */
#include "kits/accessibility/TextBoundaries.h"

#include <algorithm>
#include <vector>

namespace
{

// The text split into characters (their UTF-8 bytes), continuation bytes kept with the
// lead byte before them.
std::vector<std::string> Characters(const std::string& text)
{
    std::vector<std::string> characters;
    for (unsigned char byte : text) {
        // Continuation bytes have the form 10xxxxxx. "é" is C3 A9: A9 masked with C0 gives 80, so
        // it joins C3. A stray one at the very start has no lead byte and becomes a character of
        // its own.
        if ((byte & 0xC0) == 0x80 && !characters.empty())
            characters.back() += char(byte);
        else
            characters.emplace_back(1, char(byte));
    }
    return characters;
}

bool IsSpace(const std::string& character)
{
    return character == " " || character == "\t" || character == "\n" || character == "\r";
}

} // namespace

int utf8_length(const std::string& text)
{
    return int(Characters(text).size());
}

std::string utf8_slice(const std::string& text, int start, int end)
{
    std::vector<std::string> characters = Characters(text);
    int count = int(characters.size());
    start = std::clamp(start, 0, count);
    // A negative end means the end of the text. Clamping from start upward makes an end before the
    // start give an empty slice.
    end = end < 0 ? count : std::clamp(end, start, count);
    std::string slice;
    for (int i = start; i < end; ++i)
        slice += characters[size_t(i)];
    return slice;
}

TextRange text_piece_at(const std::string& text, int offset, TextPiece piece)
{
    std::vector<std::string> characters = Characters(text);
    int count = int(characters.size());
    if (count == 0)
        return {};
    // An offset at the end, where a caret can stand, counts as the last character.
    offset = std::clamp(offset, 0, count - 1);
    auto at = [&](int i) -> const std::string& { return characters[size_t(i)]; };
    switch (piece) {
    case TextPiece::Character:
        return {offset, offset + 1};
    // A word takes the spaces after it. In "one two" offset 3, the space, steps back into "one"
    // and gives 0 to 4; offset 5 gives 4 to 7.
    case TextPiece::Word: {
        int start = offset;
        while (start > 0 && IsSpace(at(start)))
            --start;
        while (start > 0 && !IsSpace(at(start - 1)))
            --start;
        int end = offset;
        while (end < count && !IsSpace(at(end)))
            ++end;
        while (end < count && IsSpace(at(end)))
            ++end;
        return {start, end};
    }
    // A line keeps its newline: in "ab\ncd" offset 2 gives 0 to 3, and offset 4 gives 3 to 5.
    case TextPiece::Line: {
        int start = offset;
        while (start > 0 && at(start - 1) != "\n")
            --start;
        int end = offset;
        while (end < count && at(end) != "\n")
            ++end;
        if (end < count)
            ++end;
        return {start, end};
    }
    }
    return {};
}
