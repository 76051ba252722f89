/*
 * Converts between bitmap pixels and PNG files through libpng's simplified png_image interface.
 * Writing gathers colours one by one into a packed RGBA buffer, so the accepted colour spaces
 * share one path, while reading decodes straight into a new bitmap's rows. The caller's pointer is
 * assigned last, so a failed read leaves it as it was.
 */
#include "kits/interface/BitmapPNG.h"

#include <cstring>
#include <png.h>
#include <sys/stat.h>
#include <vector>

#include "kits/interface/Bitmap.h"

status_t WritePNG(const BBitmap& bitmap, const char* path)
{
    if (!bitmap.IsValid() || path == nullptr)
        return B_BAD_VALUE;
    color_space space = bitmap.ColorSpace();
    if (space != B_RGB32 && space != B_RGBA32 && space != B_CMAP8)
        return B_BAD_VALUE;
    int32 width = bitmap.Width();
    int32 height = bitmap.Height();
    std::vector<uint8> rgba(size_t(width) * size_t(height) * 4);
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            rgb_color c = bitmap.ColorAt(x, y);
            uint8* out = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            out[0] = c.red;
            out[1] = c.green;
            out[2] = c.blue;
            // The fourth byte of B_RGB32 is not taken as alpha; writing 255 keeps the picture
            // opaque whatever ColorAt returns there.
            out[3] = space == B_RGB32 ? 255 : c.alpha;
        }
    }
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means packed rows, here width * 4 bytes, matching the offsets used above.
    if (!png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr))
        return B_IO_ERROR;
    return B_OK;
}

status_t ReadPNG(const char* path, std::unique_ptr<BBitmap>* bitmap)
{
    if (path == nullptr || bitmap == nullptr)
        return B_BAD_VALUE;
    struct stat info;
    if (stat(path, &info) != 0)
        return B_ENTRY_NOT_FOUND;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return B_BAD_DATA;
    image.format = PNG_FORMAT_BGRA; // the bytes of B_RGBA32
    // No pixels are allocated yet, so a side of 32769 is refused before it costs memory.
    if (image.width == 0 || image.height == 0 || image.width > 32768 || image.height > 32768) {
        png_image_free(&image);
        return B_BAD_DATA;
    }
    // BRect edges are inclusive: an image 16 pixels wide gets a right edge of 15.
    auto result = std::make_unique<BBitmap>(
        BRect(0, 0, float(image.width) - 1, float(image.height) - 1), B_RGBA32);
    if (!result->IsValid()) {
        png_image_free(&image);
        return B_BAD_DATA;
    }
    if (!png_image_finish_read(&image, nullptr, result->Bits(), result->BytesPerRow(), nullptr)) {
        png_image_free(&image);
        return B_BAD_DATA;
    }
    *bitmap = std::move(result);
    return B_OK;
}
