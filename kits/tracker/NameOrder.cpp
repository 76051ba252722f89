/*
 * Orders and matches file names by a folded form instead of their bytes. FoldName decodes the
 * UTF-8 text one code point at a time and appends what each folds to, which may be nothing, one
 * character or two. CompareFolded then walks two folded names side by side and takes runs of
 * digits as whole numbers. A caller that sorts many names can fold each once and compare the keys;
 * NameGoesBefore folds both names on every call.
 */
#include "kits/tracker/NameOrder.h"

#include "kits/support/SupportDefs.h"

namespace
{

// Bytes that start no valid UTF-8 sequence sort after every character.
constexpr char32_t kStrayByte = 0x110000;

// Both ends of the range belong to it, and every character in it folds to the same letters.
struct Folding {
    char32_t first;
    char32_t last;
    const char* letters;
};

// Latin letters with accents, and ligatures, as the plain letters people read in them;
// capitals and small letters alike. Sorted by code point.
constexpr Folding kLatin[] = {
    {0x00C0, 0x00C5, "a"},  {0x00C6, 0x00C6, "ae"}, {0x00C7, 0x00C7, "c"},  {0x00C8, 0x00CB, "e"},
    {0x00CC, 0x00CF, "i"},  {0x00D0, 0x00D0, "d"},  {0x00D1, 0x00D1, "n"},  {0x00D2, 0x00D6, "o"},
    {0x00D8, 0x00D8, "o"},  {0x00D9, 0x00DC, "u"},  {0x00DD, 0x00DD, "y"},  {0x00DE, 0x00DE, "th"},
    {0x00DF, 0x00DF, "ss"}, {0x00E0, 0x00E5, "a"},  {0x00E6, 0x00E6, "ae"}, {0x00E7, 0x00E7, "c"},
    {0x00E8, 0x00EB, "e"},  {0x00EC, 0x00EF, "i"},  {0x00F0, 0x00F0, "d"},  {0x00F1, 0x00F1, "n"},
    {0x00F2, 0x00F6, "o"},  {0x00F8, 0x00F8, "o"},  {0x00F9, 0x00FC, "u"},  {0x00FD, 0x00FD, "y"},
    {0x00FE, 0x00FE, "th"}, {0x00FF, 0x00FF, "y"},  {0x0100, 0x0105, "a"},  {0x0106, 0x010D, "c"},
    {0x010E, 0x0111, "d"},  {0x0112, 0x011B, "e"},  {0x011C, 0x0123, "g"},  {0x0124, 0x0127, "h"},
    {0x0128, 0x0131, "i"},  {0x0132, 0x0133, "ij"}, {0x0134, 0x0135, "j"},  {0x0136, 0x0138, "k"},
    {0x0139, 0x0142, "l"},  {0x0143, 0x014B, "n"},  {0x014C, 0x0151, "o"},  {0x0152, 0x0153, "oe"},
    {0x0154, 0x0159, "r"},  {0x015A, 0x0161, "s"},  {0x0162, 0x0167, "t"},  {0x0168, 0x0173, "u"},
    {0x0174, 0x0175, "w"},  {0x0176, 0x0178, "y"},  {0x0179, 0x017E, "z"},  {0x017F, 0x017F, "s"},
    {0x01A0, 0x01A1, "o"},  {0x01AF, 0x01B0, "u"},  {0x0218, 0x0219, "s"},  {0x021A, 0x021B, "t"},
};

// Greek capitals and accented letters as plain small letters.
char32_t FoldGreek(char32_t c)
{
    switch (c) {
    case 0x0386:
    case 0x03AC:
        return 0x03B1; // alpha
    case 0x0388:
    case 0x03AD:
        return 0x03B5; // epsilon
    case 0x0389:
    case 0x03AE:
        return 0x03B7; // eta
    case 0x038A:
    case 0x03AA:
    case 0x03AF:
    case 0x03CA:
    case 0x0390:
        return 0x03B9; // iota
    case 0x038C:
    case 0x03CC:
        return 0x03BF; // omicron
    case 0x038E:
    case 0x03AB:
    case 0x03CD:
    case 0x03CB:
    case 0x03B0:
        return 0x03C5; // upsilon
    case 0x038F:
    case 0x03CE:
        return 0x03C9; // omega
    case 0x03C2:
        return 0x03C3; // final sigma
    default:
        break;
    }
    // Small Greek letters lie 0x20 above their capitals, so 0x0391 becomes 0x03B1, the same alpha
    // the accented forms above give.
    return c >= 0x0391 && c <= 0x03A9 ? c + 0x20 : c;
}

char32_t FoldCyrillic(char32_t c)
{
    if (c >= 0x0410 && c <= 0x042F)
        return c + 0x20;
    // This block of capitals lies 0x50 below its small letters: 0x0401 becomes 0x0451.
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    return c;
}

void AppendFolded(char32_t c, std::u32string* out)
{
    if (c >= 0x0300 && c <= 0x036F)
        return; // a combining accent
    if (c >= 'A' && c <= 'Z') {
        *out += c - 'A' + 'a';
        return;
    }
    if (c >= 0x00C0 && c <= 0x021B) {
        for (const Folding& folding : kLatin) {
            // The table is sorted, so no later range can hold the character. 0x00D7, between two
            // ranges, stops here and is kept as it is.
            if (c < folding.first)
                break;
            if (c <= folding.last) {
                for (const char* letter = folding.letters; *letter != '\0'; letter++)
                    *out += char32_t(*letter);
                return;
            }
        }
    }
    *out += FoldCyrillic(FoldGreek(c));
}

// The code point at `i`, with `i` moved past it.
char32_t NextCodePoint(std::string_view text, size_t* i)
{
    // The smallest code point that needs each length, indexed by length. It rejects overlong
    // forms: C0 AF would decode to 0x2F, which is below 0x80.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const uint8 lead = uint8(text[*i]);
    if (lead < 0x80) {
        ++*i;
        return lead;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // Adding the byte keeps different stray bytes apart: 0xFF becomes 0x1100FF.
    const char32_t stray = kStrayByte + lead;
    // Length 0 is a continuation byte with no lead before it. The size test must come before the
    // loop, which reads up to length bytes. Only one byte is passed over on failure, so a valid
    // character right after a bad byte is still found.
    if (length == 0 || lead > 0xF4 || *i + length > text.size()) {
        ++*i;
        return stray;
    }
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For C3 A9 that gives 3, and the loop makes it 0xE9.
    char32_t c = lead & (0x7F >> length);
    for (size_t k = 1; k < length; k++) {
        const uint8 next = uint8(text[*i + k]);
        if ((next & 0xC0) != 0x80) {
            ++*i;
            return stray;
        }
        c = (c << 6) | (next & 0x3F);
    }
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++*i;
        return stray;
    }
    *i += length;
    return c;
}

bool IsDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

size_t SkipWhile(std::u32string_view text, size_t i, bool (*test)(char32_t))
{
    while (i < text.size() && test(text[i]))
        i++;
    return i;
}

} // namespace

std::u32string FoldName(std::string_view name)
{
    std::u32string folded;
    // The byte count is always enough, since a character that folds to two letters takes two bytes
    // itself.
    folded.reserve(name.size());
    for (size_t i = 0; i < name.size();)
        AppendFolded(NextCodePoint(name, &i), &folded);
    return folded;
}

int CompareFolded(std::u32string_view a, std::u32string_view b)
{
    int zeros = 0; // the first difference in leading zeros, for names otherwise equal
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // A digit against a character that is no digit compares by code point, so "2" goes before
        // "a".
        if (!IsDigit(a[i]) || !IsDigit(b[j])) {
            if (a[i] != b[j])
                return a[i] < b[j] ? -1 : 1;
            i++;
            j++;
            continue;
        }
        // Two numbers: the one with more significant digits is larger, else the first
        // digit that differs decides.
        const size_t aStart = SkipWhile(a, i, [](char32_t c) { return c == '0'; });
        const size_t bStart = SkipWhile(b, j, [](char32_t c) { return c == '0'; });
        const size_t aEnd = SkipWhile(a, aStart, IsDigit);
        const size_t bEnd = SkipWhile(b, bStart, IsDigit);
        // Digits are counted and never turned into an integer, so a run of any length cannot
        // overflow. "2" against "10" is one digit against two. A run of zeros alone has no
        // significant digits and equals any other such run.
        if (aEnd - aStart != bEnd - bStart)
            return aEnd - aStart < bEnd - bStart ? -1 : 1;
        for (size_t k = 0; k < aEnd - aStart; k++) {
            if (a[aStart + k] != b[bStart + k])
                return a[aStart + k] < b[bStart + k] ? -1 : 1;
        }
        // Only the first difference is kept, and later text outweighs it: "a01b" goes before "a1c"
        // because of the letters, while "a01" goes after "a1".
        if (zeros == 0 && aStart - i != bStart - j)
            zeros = aStart - i < bStart - j ? -1 : 1;
        i = aEnd;
        j = bEnd;
    }
    // A name that is the start of the other goes first, whatever the leading zeros said: "a01"
    // goes before "a1b".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return zeros;
}

bool NameGoesBefore(std::string_view a, std::string_view b)
{
    // The folded strings are temporaries that live to the end of this statement, long enough for
    // the views CompareFolded takes.
    const int order = CompareFolded(FoldName(a), FoldName(b));
    return order != 0 ? order < 0 : a < b;
}

bool NameStartsWith(std::string_view name, std::string_view typed)
{
    // Digits match one by one here, not by value, so "1" finds "10". Text that folds to nothing
    // matches every name.
    return FoldName(name).starts_with(FoldName(typed));
}
