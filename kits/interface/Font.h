// A font: a family (sans or mono), a face (regular or bold) and a size in pixels.
// Metrics are real ones from the font files, found through fontconfig; the defaults are
// pinned (DejaVu Sans, 12) so that what the kits draw is the same on every machine.
#pragma once

#include "kits/support/SupportDefs.h"

struct font_height {
    float ascent = 0;  // baseline to the top of the tallest glyph
    float descent = 0; // baseline to the bottom, positive
    float leading = 0; // space between the lines
};

using font_family = char[64];
using font_style = char[64];

// Face flags.
enum : uint16 {
    B_ITALIC_FACE = 0x0001,
    B_UNDERSCORE_FACE = 0x0002,
    B_NEGATIVE_FACE = 0x0004,
    B_OUTLINED_FACE = 0x0008,
    B_STRIKEOUT_FACE = 0x0010,
    B_BOLD_FACE = 0x0020,
    B_REGULAR_FACE = 0x0040,
};

// Which properties BView::SetFont takes from the font it is given.
enum : uint32 {
    B_FONT_FAMILY_AND_STYLE = 0x00000001,
    B_FONT_SIZE = 0x00000002,
    B_FONT_SHEAR = 0x00000004,
    B_FONT_ROTATION = 0x00000008,
    B_FONT_SPACING = 0x00000010,
    B_FONT_ENCODING = 0x00000020,
    B_FONT_FACE = 0x00000040,
    B_FONT_FLAGS = 0x00000080,
    B_FONT_ALL = 0x000000FF,
};

class BFont
{
public:
    BFont(); // be_plain_font's family, face and size
    BFont(const BFont* font);

    // Families "DejaVu Sans" and "DejaVu Sans Mono"; styles "Book"/"Regular" and "Bold".
    // B_NAME_NOT_FOUND for anything else, leaving the font unchanged.
    status_t SetFamilyAndStyle(const char* family, const char* style);
    void GetFamilyAndStyle(font_family* family, font_style* style) const;

    // B_BOLD_FACE or B_REGULAR_FACE; other flags are kept but draw as regular.
    void SetFace(uint16 face);
    uint16 Face() const { return fFace; }

    // Sizes are clamped to 1..1000; glyphs are drawn at the nearest whole pixel size.
    void SetSize(float size);
    float Size() const { return fSize; }

    bool IsFixed() const { return fMono; }

    // Width of a UTF-8 string: the sum of the glyphs' advances. Invalid bytes count as
    // the replacement character.
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    // Whole pixels; a line of ascent plus descent holds every glyph as it is drawn,
    // descenders and the underscore included.
    void GetHeight(font_height* height) const;

    bool operator==(const BFont& other) const;
    bool operator!=(const BFont& other) const { return !(*this == other); }

    // For the kits: the font file (0 sans, 1 sans bold, 2 mono, 3 mono bold) and the
    // whole pixel size glyphs are drawn at.
    int32 FileIndex() const;
    int32 PixelSize() const;
    // For the kits: how far the glyphs' ink reaches left of the string's start and right
    // of the end of its width (0 where it stays inside), as "_" and "j" do.
    void GetInkOverhang(const char* string, int32 length, float* left, float* right) const;

private:
    bool fMono = false;
    uint16 fFace = B_REGULAR_FACE;
    float fSize = 12;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;
