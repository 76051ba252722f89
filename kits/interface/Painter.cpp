// Sections: clipping; pixels and spans; rectangles, lines, ellipses, triangles; text;
// bitmaps.
#include "kits/interface/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kits/interface/Bitmap.h"
#include "kits/interface/ColorMap.h"
#include "kits/interface/UTF8.h"
#include "kits/server/GlyphCache.h"

namespace
{

inline uint8 Mix(uint8 below, uint8 above, uint32 alpha)
{
    // Adding 127 rounds to the nearest value instead of down. Alpha 0 gives back below and 255
    // gives above exactly; black under white at 128 gives 128.
    return uint8((uint32(below) * (255 - alpha) + uint32(above) * alpha + 127) / 255);
}

inline uint32 BlendPixel(uint32 below, rgb_color above, uint32 alpha)
{
    uint8 r = Mix(uint8(below >> 16), above.red, alpha);
    uint8 g = Mix(uint8(below >> 8), above.green, alpha);
    uint8 b = Mix(uint8(below), above.blue, alpha);
    // The result is opaque whatever the pixel held before. The alpha argument alone sets the mix;
    // above.alpha is not looked at, so callers pass it in when they want it.
    return 0xff000000u | (uint32(r) << 16) | (uint32(g) << 8) | b;
}

inline rgb_color Unpack(uint32 pixel)
{
    return rgb_color{uint8(pixel >> 16), uint8(pixel >> 8), uint8(pixel), 255};
}

inline bool PatternBit(const pattern& p, int32 x, int32 y)
{
    // A pattern is an 8 by 8 tile with the highest bit at the left: x = 10 tests bit 5 of its row.
    // Span() and Plot() pass device coordinates, so the tile is anchored to the target, and
    // neighbouring shapes join without a seam.
    return (p.data[y & 7] >> (7 - (x & 7))) & 1;
}

inline bool IsSolidHigh(const Paint& paint)
{
    return paint.fill == B_SOLID_HIGH;
}

// The pixel a colour makes over `below` in a drawing mode. isHigh tells whether the
// pattern chose the high colour.
inline bool Apply(uint32& pixel, const Paint& paint, bool isHigh)
{
    // In the over, erase, invert and alpha modes a low pattern bit leaves the pixel as it was, and
    // the function returns false. The other modes paint the low colour there.
    const rgb_color& color = isHigh ? paint.high : paint.low;
    switch (paint.mode) {
    case B_OP_COPY:
        pixel = Painter::Pack(color);
        return true;
    case B_OP_OVER:
        if (!isHigh)
            return false;
        pixel = Painter::Pack(paint.high);
        return true;
    case B_OP_ERASE:
        if (!isHigh)
            return false;
        pixel = Painter::Pack(paint.low);
        return true;
    case B_OP_INVERT:
        if (!isHigh)
            return false;
        // Flips the 24 colour bits and keeps the pixel opaque. A second pass restores the colour,
        // so a shape drawn in this mode must touch a pixel once.
        pixel = 0xff000000u | (~pixel & 0x00ffffffu);
        return true;
    case B_OP_ALPHA:
        if (!isHigh)
            return false;
        pixel = BlendPixel(pixel, paint.high, paint.high.alpha);
        return true;
    case B_OP_BLEND:
        pixel = BlendPixel(pixel, color, 128);
        return true;
    case B_OP_ADD:
    case B_OP_SUBTRACT:
    case B_OP_MIN:
    case B_OP_MAX: {
        rgb_color below = Unpack(pixel);
        auto op = [&](uint8 a, uint8 b) -> uint8 {
            switch (paint.mode) {
            case B_OP_ADD:
                return uint8(std::min(255, int(a) + int(b)));
            case B_OP_SUBTRACT:
                return uint8(std::max(0, int(a) - int(b)));
            case B_OP_MIN:
                return std::min(a, b);
            default:
                return std::max(a, b);
            }
        };
        pixel = Painter::Pack(
            {op(below.red, color.red), op(below.green, color.green), op(below.blue, color.blue)});
        return true;
    }
    default:
        pixel = Painter::Pack(color);
        return true;
    }
}

} // namespace

IntRect IntRect::operator&(const IntRect& other) const
{
    // Rectangles that do not meet give a left beyond the right or a top below the bottom, so the
    // result has to be tested with IsEmpty() before use.
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
}

// --- Clipping ---------------------------------------------------------------------------

Painter::Painter(BBitmap* target, DeviceMapping mapping)
    : fMapping(mapping), fBits(static_cast<uint8*>(target->Bits())),
      fBytesPerRow(target->BytesPerRow()), fWidth(target->Width()), fHeight(target->Height())
{
    // Until SetClip() is called the whole target is the clip. The drawing methods rely on these
    // rectangles lying inside the bitmap: they cut their pixels to them and make no other bounds
    // check.
    fClip.push_back({0, 0, fWidth - 1, fHeight - 1});
}

IntRect Painter::TargetBounds() const
{
    return {0, 0, fMapping.ToLogical(fWidth) - 1, fMapping.ToLogical(fHeight) - 1};
}

IntRect Painter::ToDevice(const IntRect& rect) const
{
    // The right and bottom edges are where the next logical pixel starts, less one. Rectangles
    // that touch in logical pixels therefore touch in device pixels, with no gap or overlap. At a
    // scale of 2, logical 3 to 5 becomes device 6 to 11.
    return {fMapping.Edge(rect.left), fMapping.Edge(rect.top), fMapping.Edge(rect.right + 1) - 1,
            fMapping.Edge(rect.bottom + 1) - 1};
}

void Painter::SetClip(const std::vector<IntRect>& clip)
{
    // The rectangles come in logical pixels and must not overlap, since drawing repeats for each
    // one and a shared pixel would be blended or inverted twice. An empty list, or one wholly
    // outside the target, means that nothing is drawn.
    fClip.clear();
    const IntRect bounds{0, 0, fWidth - 1, fHeight - 1};
    for (const IntRect& rect : clip) {
        IntRect clipped = ToDevice(rect) & bounds;
        if (!clipped.IsEmpty())
            fClip.push_back(clipped);
    }
}

bool Painter::InClip(int32 x, int32 y) const
{
    for (const IntRect& rect : fClip) {
        if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom)
            return true;
    }
    return false;
}

// --- Pixels and spans (device pixels) ---------------------------------------------------

uint32* Painter::Row(int32 y) const
{
    // Steps by the bitmap's bytes per row, which may be more than four times its width. y is not
    // checked; callers clip it first.
    return reinterpret_cast<uint32*>(fBits + size_t(y) * size_t(fBytesPerRow));
}

void Painter::Span(int32 y, int32 x0, int32 x1, const Paint& paint)
{
    // The ends may come in either order. An x1 left of x0 is thus not an empty span but one given
    // backwards, and it is drawn.
    if (x0 > x1)
        std::swap(x0, x1);
    for (const IntRect& clip : fClip) {
        if (y < clip.top || y > clip.bottom)
            continue;
        int32 left = std::max(x0, clip.left);
        int32 right = std::min(x1, clip.right);
        if (left > right)
            continue;
        uint32* row = Row(y);
        // A solid copy depends neither on the pattern nor on the pixels below, so it can be filled
        // in one go. Other paints have to go pixel by pixel through Apply().
        if (IsSolidHigh(paint) && paint.mode == B_OP_COPY) {
            std::fill(row + left, row + right + 1, Pack(paint.high));
            continue;
        }
        for (int32 x = left; x <= right; x++)
            Apply(row[x], paint, PatternBit(paint.fill, x, y));
    }
}

void Painter::Plot(int32 x, int32 y, const Paint& paint)
{
    if (InClip(x, y))
        Apply(Row(y)[x], paint, PatternBit(paint.fill, x, y));
}

void Painter::Square(int32 x, int32 y, const Paint& paint, int32 size)
{
    for (int32 dy = 0; dy < size; dy++)
        Span(y + dy, x, x + size - 1, paint);
}

int32 Painter::SquareStart(int32 x, int32 thickness) const
{
    const int32 cell = fMapping.Edge(x + 1) - fMapping.Edge(x);
    // Centres a square of the given thickness on the device cell of logical pixel x. At a scale of
    // 2 a 6-pixel square for x = 5 starts at 10 + (2 - 6) / 2 = 8 and covers 8 to 13, which is
    // logical 4 to 6.
    return fMapping.Edge(x) + (cell - thickness) / 2;
}

void Painter::FillDevice(const IntRect& rect, const Paint& paint)
{
    for (int32 y = rect.top; y <= rect.bottom; y++)
        Span(y, rect.left, rect.right, paint);
}

// --- Rectangles, lines, ellipses, triangles ---------------------------------------------

void Painter::FillRect(const IntRect& rect, const Paint& paint)
{
    FillDevice(ToDevice(rect), paint);
}

void Painter::StrokeRect(const IntRect& logical, const Paint& paint, int32 penSize)
{
    if (logical.IsEmpty())
        return;
    const IntRect rect = ToDevice(logical);
    const int32 pen = fMapping.Thickness(penSize);
    // When the two sides would meet or overlap, nothing is left inside and the outline is the full
    // rectangle. Four pixels across with a pen of 2 is such a case.
    if (rect.right - rect.left + 1 <= 2 * pen || rect.bottom - rect.top + 1 <= 2 * pen) {
        FillDevice(rect, paint);
        return;
    }
    // The top and bottom strips take the corners and the side strips stop short of them, so no
    // pixel is painted twice. Otherwise the corners would flip back in invert mode and come out
    // stronger in alpha mode.
    FillDevice({rect.left, rect.top, rect.right, rect.top + pen - 1}, paint);
    FillDevice({rect.left, rect.bottom - pen + 1, rect.right, rect.bottom}, paint);
    FillDevice({rect.left, rect.top + pen, rect.left + pen - 1, rect.bottom - pen}, paint);
    FillDevice({rect.right - pen + 1, rect.top + pen, rect.right, rect.bottom - pen}, paint);
}

void Painter::InvertRect(const IntRect& rect)
{
    Paint paint;
    paint.mode = B_OP_INVERT;
    // Inverting uses no colour, just the pattern, which is left at Paint's default here.
    FillRect(rect, paint);
}

// Along its axis a line covers the device pixels of its logical ones, widened by the pen
// as a square pen of penSize logical pixels would reach; across, it is as thick as the
// scaled pen. So a 1-pixel line meets its neighbours on device pixel edges at any scale.
void Painter::StrokeLineAlongAxis(int32 x0, int32 y0, int32 x1, int32 y1, const Paint& paint,
                                  int32 penSize)
{
    // A pen size of 0 counts as 1. An even pen cannot be centred, and the extra pixel goes after
    // the line: a pen of 4 reaches 1 before and 2 after.
    const int32 pen = std::max(1, penSize);
    const int32 before = (pen - 1) / 2;
    const int32 after = pen - 1 - before;
    const int32 thickness = fMapping.Thickness(penSize);
    // A single point also takes this branch and becomes one dot of the pen's size. The ends may
    // come in either order, as min and max sort them.
    if (y0 == y1) {
        const int32 top = SquareStart(y0, thickness);
        FillDevice({fMapping.Edge(std::min(x0, x1) - before), top,
                    fMapping.Edge(std::max(x0, x1) + after + 1) - 1, top + thickness - 1},
                   paint);
    } else {
        const int32 left = SquareStart(x0, thickness);
        FillDevice({left, fMapping.Edge(std::min(y0, y1) - before), left + thickness - 1,
                    fMapping.Edge(std::max(y0, y1) + after + 1) - 1},
                   paint);
    }
}

void Painter::StrokeLine(int32 x0, int32 y0, int32 x1, int32 y1, const Paint& paint, int32 penSize)
{
    if (x0 == x1 || y0 == y1) {
        StrokeLineAlongAxis(x0, y0, x1, y1, paint, penSize);
        return;
    }
    // Bresenham between the squares' device positions, both end points included.
    const int32 size = fMapping.Thickness(penSize);
    x0 = SquareStart(x0, size);
    y0 = SquareStart(y0, size);
    x1 = SquareStart(x1, size);
    y1 = SquareStart(y1, size);
    // dy is kept negative so that one error term serves both axes. From (0,0) to (4,2) it starts
    // at 4 - 2 = 2, and the points drawn are (0,0), (1,1), (2,1), (3,2) and (4,2).
    int32 dx = std::abs(x1 - x0);
    int32 dy = -std::abs(y1 - y0);
    int32 sx = x0 < x1 ? 1 : -1;
    int32 sy = y0 < y1 ? 1 : -1;
    int32 error = dx + dy;
    while (true) {
        Square(x0, y0, paint, size);
        if (x0 == x1 && y0 == y1)
            break;
        // Both tests must use the value from before either step. That lets one round move in x and
        // y together, which makes the diagonal steps.
        int32 twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void Painter::FillEllipse(const IntRect& logical, const Paint& paint)
{
    if (logical.IsEmpty())
        return;
    const IntRect bounds = ToDevice(logical);
    // The centre is in pixel indices, but the radii below are half the pixel count. Bounds from 0
    // to 9 give a centre of 4.5 and a radius of 5, so that the curve runs along the outer edges of
    // the border pixels.
    float cx = (float(bounds.left) + float(bounds.right)) / 2;
    float cy = (float(bounds.top) + float(bounds.bottom)) / 2;
    float rx = float(bounds.right - bounds.left + 1) / 2;
    float ry = float(bounds.bottom - bounds.top + 1) / 2;
    for (int32 y = bounds.top; y <= bounds.bottom; y++) {
        // t is the row's distance from the centre as a fraction of the radius. For a 10 by 10
        // circle row 0 has t = -0.9 and a half width of 2.18, and the span runs from 3 to 6. The
        // max keeps a rounding error from reaching the square root as a negative number.
        float t = (float(y) - cy) / ry;
        float half = rx * std::sqrt(std::max(0.0f, 1 - t * t));
        int32 left = int32(std::ceil(cx - half + 0.01f));
        int32 right = int32(std::floor(cx + half - 0.01f));
        Span(y, std::max(left, bounds.left), std::min(right, bounds.right), paint);
    }
}

void Painter::StrokeEllipse(const IntRect& logical, const Paint& paint)
{
    if (logical.IsEmpty())
        return;
    const IntRect bounds = ToDevice(logical);
    const int32 thickness = fMapping.Thickness(1);
    if (thickness > 1) {
        StrokeEllipseRing(bounds, paint, thickness);
        return;
    }
    float cx = (float(bounds.left) + float(bounds.right)) / 2;
    float cy = (float(bounds.top) + float(bounds.bottom)) / 2;
    // Here the radii are half the distance between the border pixels, without the +1 of
    // FillEllipse(), because the points themselves must land on the bounds: 4.5 ± 4.5 gives 0 and
    // 9.
    float rx = float(bounds.right - bounds.left) / 2;
    float ry = float(bounds.bottom - bounds.top) / 2;
    // Enough steps that neighbouring points touch.
    int32 steps = std::max(8, int32(4 * (rx + ry)));
    // No point computed below has these values, so the first one is plotted.
    int32 lastX = INT32_MIN, lastY = INT32_MIN;
    for (int32 i = 0; i <= steps; i++) {
        double angle = 2 * M_PI * double(i) / double(steps);
        int32 x = int32(std::lround(cx + rx * float(std::cos(angle))));
        int32 y = int32(std::lround(cy + ry * float(std::sin(angle))));
        // Neighbouring steps often round to the same pixel, and plotting it again at once would
        // blend or invert it twice.
        if (x != lastX || y != lastY)
            Plot(x, y, paint);
        lastX = x;
        lastY = y;
    }
}

// A thick outline: on each row, what lies inside the outer ellipse and not inside the
// one `thickness` pixels within it, every pixel painted once.
void Painter::StrokeEllipseRing(const IntRect& bounds, const Paint& paint, int32 thickness)
{
    auto halfWidth = [](float cy, float rx, float ry, int32 y) {
        float t = (float(y) - cy) / ry;
        // -1 says that the row misses the ellipse, and touching it at a single point counts as a
        // miss. A half width of 0 or more is a real one.
        return t <= -1 || t >= 1 ? -1.0f : rx * std::sqrt(1 - t * t);
    };
    const float cx = (float(bounds.left) + float(bounds.right)) / 2;
    const float cy = (float(bounds.top) + float(bounds.bottom)) / 2;
    const float rx = float(bounds.right - bounds.left + 1) / 2;
    const float ry = float(bounds.bottom - bounds.top + 1) / 2;
    const float innerRx = rx - float(thickness);
    const float innerRy = ry - float(thickness);
    for (int32 y = bounds.top; y <= bounds.bottom; y++) {
        const float outer = halfWidth(cy, rx, ry, y);
        if (outer < 0)
            continue;
        int32 left = std::max(bounds.left, int32(std::ceil(cx - outer + 0.01f)));
        int32 right = std::min(bounds.right, int32(std::floor(cx + outer - 0.01f)));
        // When the outline is thick enough to use up a radius there is no hole, and the rows are
        // filled from side to side.
        const float inner = innerRx > 0 && innerRy > 0 ? halfWidth(cy, innerRx, innerRy, y) : -1.0f;
        if (inner < 0) {
            Span(y, left, right, paint);
            continue;
        }
        // For bounds 0 to 9 and a thickness of 2, row 4 has a hole from 2 to 7, and the spans are
        // 0 to 1 and 8 to 9.
        const int32 innerLeft = int32(std::ceil(cx - inner + 0.01f));
        const int32 innerRight = int32(std::floor(cx + inner - 0.01f));
        // The max and min keep at least the border pixel on either side where the hole comes as
        // close as the outer edge. They also keep the ends in order, since Span() would draw a
        // reversed pair.
        Span(y, left, std::max(left, innerLeft - 1), paint);
        Span(y, std::min(right, innerRight + 1), right, paint);
    }
}

void Painter::FillTriangle(const float logicalX[3], const float logicalY[3], const Paint& paint)
{
    // Pixel centres to pixel centres: logical x's centre lies at (x + 0.5) × scale in
    // device pixels, whose own centres are at whole numbers plus one half.
    const float scale = fMapping.Scale();
    float x[3], y[3];
    for (int i = 0; i < 3; i++) {
        // At a scale of 2, logical 3 becomes 6.5, the middle between device pixels 6 and 7 that it
        // covers.
        x[i] = (logicalX[i] + 0.5f) * scale - 0.5f;
        y[i] = (logicalY[i] + 0.5f) * scale - 0.5f;
    }
    float top = std::min({y[0], y[1], y[2]});
    float bottom = std::max({y[0], y[1], y[2]});
    // Takes the rows whose centres lie between the top and bottom corners. The small tolerance
    // keeps a row that a corner lies on exactly from being lost to rounding.
    for (int32 row = int32(std::ceil(top - 0.001f)); row <= int32(std::floor(bottom + 0.001f));
         row++) {
        float yc = float(row);
        // Left starts beyond right, so a row that no edge crosses stays empty and is skipped at
        // the end.
        float left = 1e9f, right = -1e9f;
        for (int i = 0; i < 3; i++) {
            int j = (i + 1) % 3;
            float y0 = y[i], y1 = y[j];
            if ((yc < std::min(y0, y1) - 0.001f) || (yc > std::max(y0, y1) + 0.001f))
                continue;
            // A level edge would divide by almost zero below. Both of its ends belong to the row
            // instead.
            if (std::fabs(y1 - y0) < 0.001f) {
                left = std::min({left, x[i], x[j]});
                right = std::max({right, x[i], x[j]});
                continue;
            }
            // Where the edge crosses the row. For corners (0,0), (0,8) and (4,4), row 2 meets the
            // first edge at 0 and the last at 4 + (2 - 4) * (0 - 4) / (0 - 4) = 2, so the span is
            // 0 to 2.
            float xc = x[i] + (yc - y0) * (x[j] - x[i]) / (y1 - y0);
            left = std::min(left, xc);
            right = std::max(right, xc);
        }
        if (left <= right)
            Span(row, int32(std::lround(left)), int32(std::lround(right)), paint);
    }
}

// --- Text -------------------------------------------------------------------------------

// The pen moves by the logical glyphs' advances, as BFont::StringWidth measures, so that
// text at any scale lies where layouts, carets and selections expect it; the glyphs drawn
// there are rendered at the scaled size, each on a whole device pixel.
float Painter::DrawString(const char* string, int32 length, float x, int32 y, int32 fontFile,
                          int32 pixelSize, const Paint& paint)
{
    if (string == nullptr || length <= 0)
        return 0;
    GlyphCache& cache = GlyphCache::Default();
    std::vector<uint32> codepoints;
    codepoints.reserve(size_t(length));
    const char* end = string + length;
    for (const char* p = string; p < end;)
        codepoints.push_back(UTF8NextChar(p, end));
    const int32 deviceSize = std::max(1, fMapping.Size(pixelSize));
    // The logical size is needed for the advances even when the glyphs are drawn at another size,
    // so both are prepared.
    cache.Prepare(fontFile, pixelSize, codepoints);
    if (deviceSize != pixelSize)
        cache.Prepare(fontFile, deviceSize, codepoints);
    const float scale = fMapping.Scale();
    const int32 baseline = fMapping.Edge(y);
    float pen = x;
    // The colour's alpha counts in alpha mode alone; 255 leaves the glyph's coverage unchanged in
    // the others.
    uint32 alphaScale = paint.mode == B_OP_ALPHA ? paint.high.alpha : 255;
    for (uint32 codepoint : codepoints) {
        const Glyph& glyph = cache.GlyphFor(fontFile, deviceSize, codepoint);
        // The pen itself stays fractional and just the drawing position is rounded, so rounding
        // errors do not add up along the string. A pen at 10.4 with a scale of 1.5 is 15.6 and
        // draws at 16.
        int32 originX = int32(std::floor(pen * scale + 0.5f)) + glyph.left;
        int32 originY = baseline + glyph.top;
        IntRect area{originX, originY, originX + glyph.width - 1, originY + glyph.height - 1};
        for (const IntRect& clip : fClip) {
            IntRect part = area & clip;
            if (part.IsEmpty())
                continue;
            for (int32 py = part.top; py <= part.bottom; py++) {
                uint32* row = Row(py);
                // Coverage is indexed from the glyph's own corner, not from the clipped part, so a
                // glyph cut by the clip shows the right piece of itself.
                const uint8* coverage =
                    glyph.coverage.data() + size_t(py - originY) * size_t(glyph.width);
                for (int32 px = part.left; px <= part.right; px++) {
                    uint32 alpha = coverage[px - originX];
                    if (alpha == 0)
                        continue;
                    // Coverage and colour alpha multiply: 128 with 128 gives 64.
                    alpha = alpha * alphaScale / 255;
                    // Inverting has no halfway state, so pixels covered by half or more flip and
                    // the fainter edge pixels stay as they are.
                    if (paint.mode == B_OP_INVERT) {
                        if (alpha > 127)
                            row[px] = 0xff000000u | (~row[px] & 0x00ffffffu);
                        continue;
                    }
                    // Modes other than invert end here alike: the high colour is blended by
                    // coverage, and neither the pattern nor the low colour is used.
                    row[px] = BlendPixel(row[px], paint.high, alpha);
                }
            }
        }
        pen += deviceSize == pixelSize ? glyph.advance
                                       : cache.GlyphFor(fontFile, pixelSize, codepoint).advance;
    }
    // The distance is in logical pixels and includes glyphs that the clip hid, so a caller can go
    // on from it.
    return pen - x;
}

// --- Bitmaps ----------------------------------------------------------------------------

void Painter::DrawBitmap(const BBitmap& source, const IntRect& from, const IntRect& logicalTo,
                         drawing_mode mode)
{
    if (!source.IsValid() || from.IsEmpty() || logicalTo.IsEmpty())
        return;
    const IntRect to = ToDevice(logicalTo);
    IntRect sourceBounds{0, 0, source.Width() - 1, source.Height() - 1};
    // A source area reaching outside the bitmap draws nothing at all. The loops below read the
    // source without further checks and depend on this test.
    if ((from & sourceBounds) != from)
        return;
    const uint8* bits = static_cast<const uint8*>(source.Bits());
    int32 sourceRow = source.BytesPerRow();
    int32 fromWidth = from.right - from.left + 1;
    int32 fromHeight = from.bottom - from.top + 1;
    int32 toWidth = to.right - to.left + 1;
    int32 toHeight = to.bottom - to.top + 1;
    const color_map* map = system_colors();
    bool blends = mode == B_OP_OVER || mode == B_OP_ALPHA;
    for (const IntRect& clip : fClip) {
        IntRect part = to & clip;
        if (part.IsEmpty())
            continue;
        for (int32 y = part.top; y <= part.bottom; y++) {
            // Picks the source row by proportion, without smoothing: 4 rows shown over 8 give 0,
            // 0, 1, 1 up to 3. The offset counts from the full destination, not the clipped part,
            // so clipping does not shift the picture. The product is taken in 64 bits so that
            // large sizes do not overflow.
            int32 sy = from.top + int32(int64(y - to.top) * fromHeight / toHeight);
            const uint8* line = bits + size_t(sy) * size_t(sourceRow);
            uint32* row = Row(y);
            for (int32 x = part.left; x <= part.right; x++) {
                int32 sx = from.left + int32(int64(x - to.left) * fromWidth / toWidth);
                switch (source.ColorSpace()) {
                case B_CMAP8: {
                    uint8 index = line[sx];
                    // The transparent index is skipped in any drawing mode, while the 32-bit
                    // formats below skip their transparent value in the over and alpha modes
                    // alone.
                    if (index == B_TRANSPARENT_MAGIC_CMAP8)
                        break;
                    row[x] = Pack(map->color_list[index]);
                    break;
                }
                case B_GRAY8: {
                    uint8 v = line[sx];
                    row[x] = Pack({v, v, v, 255});
                    break;
                }
                case B_RGB32: {
                    uint32 pixel;
                    memcpy(&pixel, line + size_t(sx) * 4, 4);
                    if (blends && pixel == B_TRANSPARENT_MAGIC_RGBA32)
                        break;
                    // The top byte of this format is not used as alpha and is set to opaque.
                    row[x] = 0xff000000u | pixel;
                    break;
                }
                case B_RGBA32: {
                    uint32 pixel;
                    memcpy(&pixel, line + size_t(sx) * 4, 4);
                    if (!blends) {
                        row[x] = 0xff000000u | pixel;
                        break;
                    }
                    if (pixel == B_TRANSPARENT_MAGIC_RGBA32)
                        break;
                    // The source's own alpha sets the mix, in over mode as in alpha mode.
                    row[x] = BlendPixel(row[x], Unpack(pixel), pixel >> 24);
                    break;
                }
                // A bitmap in another colour space leaves the target unchanged.
                default:
                    break;
                }
            }
        }
    }
}
