/*
 * Converts icons between bitmaps, tightly packed palette indices and PNG files. Writing goes from
 * indices through a B_CMAP8 bitmap to RGBA and then to PNG bytes in memory, which SaveFile stores;
 * reading decodes the PNG and maps each pixel back to an index. The packed vector, one byte per
 * pixel, is the form shared by both directions. Callers of the conversions must have matched the
 * bitmap to the size first, which FitsIcon checks.
 */
#include "kits/storage/MimeIcons.h"

#include <cstring>
#include <memory>
#include <png.h>

#include "kits/interface/Bitmap.h"
#include "kits/interface/BitmapPNG.h"
#include "kits/interface/ColorMap.h"
#include "kits/storage/FileSaver.h"
#include "kits/support/Errors.h"

namespace
{

BRect IconFrame(icon_size which)
{
    // The right and bottom edges of a BRect are inclusive, so 16 pixels span 0 to 15.
    return BRect(0, 0, float(which) - 1, float(which) - 1);
}

uint8 IndexForPixel(const uint8* bgra)
{
    // Alpha becomes a yes or no: 127 is transparent, while 128 counts as opaque and its alpha is
    // dropped.
    if (bgra[3] < 128)
        return B_TRANSPARENT_MAGIC_CMAP8;
    rgb_color color = make_color(bgra[2], bgra[1], bgra[0]);
    const color_map* map = system_colors();
    uint8 nearest = index_for_color(color);
    if (map->color_list[nearest] == color)
        return nearest;
    // The inverse map works on 5 bits per channel: a colour of the map itself is looked
    // for before its nearest is taken.
    for (int i = 0; i < 255; i++) {
        if (map->color_list[i] == color)
            return uint8(i);
    }
    return nearest;
}

// The icon as the bytes of a PNG file, RGBA, the transparent index fully transparent.
status_t EncodePNG(const BBitmap& icon, std::string* bytes)
{
    const int32 width = icon.Width();
    const int32 height = icon.Height();
    std::vector<uint8> rgba(size_t(width) * size_t(height) * 4);
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            const rgb_color c = icon.ColorAt(x, y);
            // Rows are packed without padding: at width 16, pixel (3, 2) starts at byte (2 * 16 +
            // 3) * 4 = 140.
            uint8* out = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            out[0] = c.red;
            out[1] = c.green;
            out[2] = c.blue;
            out[3] = c.alpha;
        }
    }
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng stores just the size needed; the second call writes the bytes. A
    // row stride of 0 tells it that the rows are packed.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return B_IO_ERROR;
    bytes->resize(size);
    if (!png_image_write_to_memory(&image, bytes->data(), &size, 0, rgba.data(), 0, nullptr))
        return B_IO_ERROR;
    // The second call sets size to the bytes really written, so any excess is cut off.
    bytes->resize(size);
    return B_OK;
}

} // namespace

bool IsIconSize(icon_size which)
{
    return which == B_MINI_ICON || which == B_LARGE_ICON;
}

bool FitsIcon(const BBitmap* icon, icon_size which)
{
    return icon != nullptr && icon->IsValid() && IsIconSize(which) &&
           icon->Width() == int32(which) && icon->Height() == int32(which);
}

std::vector<uint8> IconPixels(const BBitmap& icon, icon_size which)
{
    BBitmap cmap(IconFrame(which), B_CMAP8);
    cmap.ImportBits(icon.Bits(), icon.BitsLength(), icon.BytesPerRow(), 0, icon.ColorSpace());
    std::vector<uint8> pixels(size_t(which) * size_t(which));
    const auto* bits = static_cast<const uint8*>(cmap.Bits());
    // Bitmap rows may be padded to BytesPerRow, so each row is copied on its own to leave the
    // padding out.
    for (int32 y = 0; y < int32(which); y++)
        memcpy(pixels.data() + size_t(y) * size_t(which),
               bits + size_t(y) * size_t(cmap.BytesPerRow()), size_t(which));
    return pixels;
}

status_t CopyIconPixels(const std::vector<uint8>& pixels, icon_size which, BBitmap* icon)
{
    // The row length passed equals the icon's width because the vector has no padding.
    return icon->ImportBits(pixels.data(), int32(pixels.size()), int32(which), 0, B_CMAP8);
}

status_t WriteIconFile(const std::string& path, const std::vector<uint8>& pixels, icon_size which)
{
    BBitmap icon(IconFrame(which), B_CMAP8);
    status_t status = CopyIconPixels(pixels, which, &icon);
    if (status != B_OK)
        return status;
    // The PNG is completed in memory first, so a failed encoding leaves the file at the path
    // untouched.
    std::string png;
    status = EncodePNG(icon, &png);
    if (status != B_OK)
        return status;
    return SaveFile(path, png);
}

status_t ReadIconFile(const std::string& path, icon_size which, std::vector<uint8>* pixels)
{
    std::unique_ptr<BBitmap> picture;
    status_t status = ReadPNG(path.c_str(), &picture);
    if (status != B_OK)
        return status;
    // Checked before the output is assigned, so a picture of the wrong size leaves the caller's
    // pixels as they were.
    if (picture->Width() != int32(which) || picture->Height() != int32(which))
        return B_BAD_DATA;
    pixels->assign(size_t(which) * size_t(which), 0);
    const auto* bits = static_cast<const uint8*>(picture->Bits());
    for (int32 y = 0; y < int32(which); y++) {
        for (int32 x = 0; x < int32(which); x++)
            (*pixels)[size_t(y) * size_t(which) + size_t(x)] =
                IndexForPixel(bits + size_t(y) * size_t(picture->BytesPerRow()) + size_t(x) * 4);
    }
    return B_OK;
}
