// The kits' software painter (internal, no guarantee to code outside the kits): draws
// into a B_RGB32 bitmap in whole pixel coordinates, clipped to a list of rectangles.
// Edges are included, as in BRect: {0, 0, 9, 9} is ten by ten pixels.
//
// Coordinates are logical pixels; the target is in device pixels, the mapping's scale
// times as many (DeviceMapping.h). Everything is drawn at the scale, not magnified:
// rectangles cover the device pixels of their logical ones, lines and frames are
// penSize × scale device pixels thick, text is rendered at its pixel size × scale with
// the glyphs where the logical advances put them, bitmaps fill their rectangle's device
// pixels. At scale 1 logical and device pixels are one.
#pragma once

#include <vector>

#include "kits/interface/GraphicsDefs.h"
#include "kits/server/DeviceMapping.h"

class BBitmap;

struct IntRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = -1;
    int32 bottom = -1;

    bool IsEmpty() const { return left > right || top > bottom; }
    IntRect operator&(const IntRect& other) const;
    bool operator==(const IntRect& other) const = default;
};

// What a primitive paints with: pattern bits choose the high or the low colour; the
// mode says how a colour meets the pixel below.
struct Paint {
    rgb_color high = {0, 0, 0, 255};
    rgb_color low = {255, 255, 255, 255};
    pattern fill = B_SOLID_HIGH;
    drawing_mode mode = B_OP_COPY;
};

class Painter
{
public:
    explicit Painter(BBitmap* target, DeviceMapping mapping = DeviceMapping());

    const DeviceMapping& Mapping() const { return fMapping; }
    // The target's bounds, in logical pixels.
    IntRect TargetBounds() const;
    // The device pixels of a logical rectangle.
    IntRect ToDevice(const IntRect& rect) const;
    // Drawing is limited to these rectangles (logical, clipped to the target).
    void SetClip(const std::vector<IntRect>& clip);
    // In device pixels; empty when nothing can be drawn.
    const std::vector<IntRect>& Clip() const { return fClip; }

    void FillRect(const IntRect& rect, const Paint& paint);
    void StrokeRect(const IntRect& rect, const Paint& paint, int32 penSize);
    void InvertRect(const IntRect& rect);
    void StrokeLine(int32 x0, int32 y0, int32 x1, int32 y1, const Paint& paint, int32 penSize);
    void FillEllipse(const IntRect& bounds, const Paint& paint);
    void StrokeEllipse(const IntRect& bounds, const Paint& paint);
    // Points in pixel coordinates (pixel centres at whole numbers).
    void FillTriangle(const float x[3], const float y[3], const Paint& paint);
    // Draws UTF-8 text with its baseline at the top of row y, the pen starting at x;
    // returns the advance (logical, as BFont::StringWidth measures). Glyphs come from the
    // glyph cache; their coverage blends the high colour.
    float DrawString(const char* string, int32 length, float x, int32 y, int32 fontFile,
                     int32 pixelSize, const Paint& paint);
    // Copies source's part `from` (its own pixel coordinates) into `to` (logical), scaling
    // by the nearest pixel. B_CMAP8 index 255 and, in B_OP_OVER and B_OP_ALPHA, alpha decide
    // what shows through.
    void DrawBitmap(const BBitmap& source, const IntRect& from, const IntRect& to,
                    drawing_mode mode);

    static uint32 Pack(rgb_color color)
    {
        return 0xff000000u | (uint32(color.red) << 16) | (uint32(color.green) << 8) |
               uint32(color.blue);
    }

private:
    uint32* Row(int32 y) const;
    void Span(int32 y, int32 x0, int32 x1, const Paint& paint);
    void Plot(int32 x, int32 y, const Paint& paint);
    // A square of `size` device pixels, its left-top at (x, y).
    void Square(int32 x, int32 y, const Paint& paint, int32 size);
    // Where a line's square of `thickness` device pixels starts on logical pixel x: in
    // the middle of the device pixels that hold x.
    int32 SquareStart(int32 x, int32 thickness) const;
    void FillDevice(const IntRect& rect, const Paint& paint);
    void StrokeLineAlongAxis(int32 x0, int32 y0, int32 x1, int32 y1, const Paint& paint,
                             int32 penSize);
    void StrokeEllipseRing(const IntRect& device, const Paint& paint, int32 thickness);
    bool InClip(int32 x, int32 y) const;

    DeviceMapping fMapping;
    uint8* fBits;
    int32 fBytesPerRow;
    int32 fWidth;
    int32 fHeight;
    std::vector<IntRect> fClip;
};
