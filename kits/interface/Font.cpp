/*
 * Describes a font by family, face and size, and measures text with it through the shared
 * GlyphCache. Measurement goes from string to code points to glyphs: PreparedCodepoints decodes
 * the text and has the cache prepare the glyphs as one batch, then the callers add up the
 * advances. The cache is addressed by FileIndex and PixelSize, so fractions of a size and face
 * flags other than bold do not reach it.
 */
#include "kits/interface/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kits/interface/UTF8.h"
#include "kits/server/GlyphCache.h"

namespace
{

const BFont kPlain;
BFont MakeBold()
{
    BFont font;
    font.SetFace(B_BOLD_FACE);
    return font;
}
BFont MakeFixed()
{
    BFont font;
    font.SetFamilyAndStyle("DejaVu Sans Mono", "Book");
    return font;
}
const BFont kBold = MakeBold();
const BFont kFixed = MakeFixed();

// The code points of a UTF-8 string, their missing glyphs rendered together.
std::vector<uint32> PreparedCodepoints(const char* string, int32 length, int32 file, int32 size)
{
    std::vector<uint32> codepoints;
    if (string == nullptr || length <= 0)
        return codepoints;
    // The length is an upper limit: text ends at an earlier NUL, so two ASCII letters with length
    // 10 yield two code points.
    length = int32(strnlen(string, size_t(length)));
    const char* end = string + length;
    for (const char* p = string; p < end;)
        codepoints.push_back(UTF8NextChar(p, end));
    GlyphCache::Default().Prepare(file, size, codepoints);
    return codepoints;
}

} // namespace

const BFont* be_plain_font = &kPlain;
const BFont* be_bold_font = &kBold;
const BFont* be_fixed_font = &kFixed;

BFont::BFont() = default;

BFont::BFont(const BFont* font)
{
    if (font != nullptr)
        *this = *font;
}

status_t BFont::SetFamilyAndStyle(const char* family, const char* style)
{
    // Both names are resolved into locals and stored together at the end, so a good family with an
    // unknown style changes nothing. A null name keeps the current family or face.
    bool mono;
    if (family == nullptr)
        mono = fMono;
    else if (strcmp(family, "DejaVu Sans") == 0)
        mono = false;
    else if (strcmp(family, "DejaVu Sans Mono") == 0)
        mono = true;
    else
        return B_NAME_NOT_FOUND;
    uint16 face = fFace;
    if (style != nullptr) {
        if (strcmp(style, "Book") == 0 || strcmp(style, "Regular") == 0 ||
            strcmp(style, "Roman") == 0)
            face = B_REGULAR_FACE;
        else if (strcmp(style, "Bold") == 0)
            face = B_BOLD_FACE;
        else
            return B_NAME_NOT_FOUND;
    }
    fMono = mono;
    fFace = face;
    return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
    if (family != nullptr)
        strcpy(*family, fMono ? "DejaVu Sans Mono" : "DejaVu Sans");
    if (style != nullptr)
        strcpy(*style, (fFace & B_BOLD_FACE) ? "Bold" : "Book");
}

void BFont::SetFace(uint16 face)
{
    fFace = face;
}

void BFont::SetSize(float size)
{
    // NaN would pass through std::clamp unchanged, as its comparisons are false, and leave
    // PixelSize nothing valid to round.
    if (std::isnan(size))
        return;
    fSize = std::clamp(size, 1.0f, 1000.0f);
}

float BFont::StringWidth(const char* string) const
{
    return string == nullptr ? 0 : StringWidth(string, int32(strlen(string)));
}

float BFont::StringWidth(const char* string, int32 length) const
{
    float width = 0;
    for (uint32 codepoint : PreparedCodepoints(string, length, FileIndex(), PixelSize()))
        width += GlyphCache::Default().GlyphFor(FileIndex(), PixelSize(), codepoint).advance;
    return width;
}

void BFont::GetInkOverhang(const char* string, int32 length, float* left, float* right) const
{
    // Pen positions as the painter places glyphs: the sum of the advances.
    float pen = 0;
    float inkLeft = 0;
    float inkRight = 0;
    for (uint32 codepoint : PreparedCodepoints(string, length, FileIndex(), PixelSize())) {
        const Glyph& glyph = GlyphCache::Default().GlyphFor(FileIndex(), PixelSize(), codepoint);
        // Glyphs of width 0 have no ink but still move the pen. A single glyph with left -1, width
        // 9 and advance 7 has ink from -1 to 8, so both overhangs are 1.
        if (glyph.width > 0) {
            inkLeft = std::min(inkLeft, pen + float(glyph.left));
            inkRight = std::max(inkRight, pen + float(glyph.left + glyph.width));
        }
        pen += glyph.advance;
    }
    if (left != nullptr)
        *left = -inkLeft;
    if (right != nullptr)
        *right = std::max(0.0f, inkRight - pen);
}

void BFont::GetHeight(font_height* height) const
{
    if (height == nullptr)
        return;
    FontMetrics metrics = GlyphCache::Default().Metrics(FileIndex(), PixelSize());
    height->ascent = metrics.ascent;
    height->descent = metrics.descent;
    height->leading = metrics.leading;
}

bool BFont::operator==(const BFont& other) const
{
    return fMono == other.fMono && fFace == other.fFace && fSize == other.fSize;
}

int32 BFont::FileIndex() const
{
    // Mono adds 2 and bold adds 1, so mono bold is 3.
    return (fMono ? 2 : 0) + ((fFace & B_BOLD_FACE) ? 1 : 0);
}

int32 BFont::PixelSize() const
{
    // Halves round up: 12.4 draws at 12 and 12.5 at 13. Fonts of size 12 and 12.4 therefore
    // measure alike although operator== tells them apart.
    return std::max(1, int32(std::lround(fSize)));
}
