/*
 * Stores pixels in one padded buffer and converts between colour spaces on the way in and out. The
 * constructor settles size, stride and status once; ImportBits and ColorAt check that status
 * before they touch the buffer. SetBits is ImportBits with unpadded rows. Import walks the source
 * by byte position, turns each whole pixel into an rgb_color, then encodes it for the bitmap's
 * space, unless both spaces match and the bytes are copied as they are.
 */
#include "kits/interface/Bitmap.h"

#include <cmath>
#include <cstring>

#include "kits/interface/ColorMap.h"

namespace
{

// Zero marks an unsupported space; the constructor and ImportBits both reject on it.
int32 BytesPerPixel(color_space space)
{
    switch (space) {
    case B_CMAP8:
    case B_GRAY8:
        return 1;
    case B_RGB32:
    case B_RGBA32:
        return 4;
    default:
        return 0;
    }
}

constexpr int32 kMaxSide = 1 << 15;

} // namespace

BBitmap::BBitmap(BRect bounds, color_space space) : fBounds(bounds), fSpace(space)
{
    int32 bytes = BytesPerPixel(space);
    if (bytes == 0 || !bounds.IsValid()) {
        fStatus = B_BAD_VALUE;
        return;
    }
    // Edges are inclusive and fractions round to the nearest pixel: a width of 31 gives
    // floor(32.5) = 32. Doubles keep a huge rectangle from overflowing before the range check
    // below.
    double width = std::floor(double(bounds.Width()) + 1.5);
    double height = std::floor(double(bounds.Height()) + 1.5);
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        fStatus = B_BAD_VALUE;
        return;
    }
    fWidth = int32(width);
    fHeight = int32(height);
    // Rounds up to a multiple of four: 5 one-byte pixels take (5 + 3) & ~3 = 8 bytes.
    fBytesPerRow = (fWidth * bytes + 3) & ~3;
    fBits.assign(size_t(fBytesPerRow) * size_t(fHeight), 0);
    fStatus = B_OK;
}

BBitmap::BBitmap(const BBitmap& other) = default;
BBitmap& BBitmap::operator=(const BBitmap& other) = default;
BBitmap::~BBitmap() = default;

status_t BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
    return ImportBits(data, length, 0, offset, space);
}

status_t BBitmap::ImportBits(const void* data, int32 length, int32 bytesPerRow, int32 offset,
                             color_space space)
{
    if (fStatus != B_OK)
        return fStatus;
    int32 sourceBytes = BytesPerPixel(space);
    if (data == nullptr || length < 0 || offset < 0 || sourceBytes == 0)
        return B_BAD_VALUE;
    int32 sourceRow = bytesPerRow > 0 ? bytesPerRow : fWidth * sourceBytes;
    if (sourceRow < fWidth * sourceBytes && bytesPerRow > 0 && sourceRow < sourceBytes)
        return B_BAD_VALUE;
    // Data is laid out as rows of the source space; `offset` counts bytes of that layout.
    int64 total = int64(sourceRow) * fHeight;
    // All checks come before the first write, so a rejected import leaves the bitmap unchanged.
    // The sum is 64-bit so that a large offset plus length cannot wrap past the test.
    if (int64(offset) + length > total)
        return B_BAD_VALUE;
    const uint8* source = static_cast<const uint8*>(data);
    const color_map* map = system_colors();
    int32 targetBytes = BytesPerPixel(fSpace);
    for (int32 i = 0; i < length;) {
        int64 position = int64(offset) + i;
        int32 y = int32(position / sourceRow);
        int32 column = int32(position % sourceRow);
        int32 x = column / sourceBytes;
        // Skips row padding, a pixel cut off at the end of the data, and bytes before the next
        // pixel boundary. With 4-byte pixels and offset 2, two bytes are skipped and writing
        // starts at x = 1.
        if (x >= fWidth || column % sourceBytes != 0 || i + sourceBytes > length) {
            i++;
            continue;
        }
        const uint8* in = source + i;
        uint8* out = fBits.data() + size_t(y) * size_t(fBytesPerRow) + size_t(x) * targetBytes;
        rgb_color color;
        bool transparent = false;
        if (space == B_CMAP8) {
            color = map->color_list[in[0]];
            transparent = in[0] == B_TRANSPARENT_MAGIC_CMAP8;
        } else if (space == B_GRAY8) {
            color = {in[0], in[0], in[0], 255};
        } else {
            color = {in[2], in[1], in[0], space == B_RGBA32 ? in[3] : uint8(255)};
        }
        if (fSpace == space) {
            memcpy(out, in, size_t(targetBytes));
        } else if (fSpace == B_CMAP8) {
            // An indexed pixel has no partial alpha: below 128 it becomes the transparent index,
            // otherwise the colour's index.
            out[0] = transparent || color.alpha < 128 ? B_TRANSPARENT_MAGIC_CMAP8
                                                      : index_for_color(color);
        } else if (fSpace == B_GRAY8) {
            // The weights add up to 100, so white stays 255 and pure red gives 7650 / 100 = 76.
            // Alpha is ignored.
            out[0] = uint8((color.red * 30 + color.green * 59 + color.blue * 11) / 100);
        } else {
            out[0] = color.blue;
            out[1] = color.green;
            out[2] = color.red;
            out[3] = transparent ? 0 : color.alpha;
            // The magic value replaces all four bytes just written, colour included.
            if (transparent) {
                uint32 magic = B_TRANSPARENT_MAGIC_RGBA32;
                memcpy(out, &magic, 4);
            }
        }
        i += sourceBytes;
    }
    return B_OK;
}

rgb_color BBitmap::ColorAt(int32 x, int32 y) const
{
    if (fStatus != B_OK || x < 0 || y < 0 || x >= fWidth || y >= fHeight)
        return {0, 0, 0, 0};
    const uint8* p = fBits.data() + size_t(y) * size_t(fBytesPerRow);
    switch (fSpace) {
    case B_CMAP8:
        return system_colors()->color_list[p[x]];
    case B_GRAY8:
        return {p[x], p[x], p[x], 255};
    case B_RGB32:
        p += size_t(x) * 4;
        // Stored bytes run blue, green, red, hence the reversed indexes; the fourth byte is
        // ignored and the pixel reported opaque.
        return {p[2], p[1], p[0], 255};
    case B_RGBA32:
        p += size_t(x) * 4;
        return {p[2], p[1], p[0], p[3]};
    default:
        return {0, 0, 0, 0};
    }
}
