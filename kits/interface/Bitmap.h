// A picture in memory: rows of pixels in a colour space. Rows are padded to a multiple
// of four bytes. 32-bit pixels are bytes blue, green, red, alpha; B_CMAP8 pixels are
// indexes into the kits' colour map (ColorMap.h), 255 being transparent.
#pragma once

#include <vector>

#include "kits/interface/GraphicsDefs.h"
#include "kits/support/Rect.h"

class BBitmap
{
public:
    // The bounds' edges are included: (0,0)-(31,31) is 32 by 32 pixels. B_BAD_VALUE from
    // InitCheck for an invalid or huge rectangle or an unsupported colour space
    // (B_CMAP8, B_GRAY8, B_RGB32 and B_RGBA32 are supported).
    BBitmap(BRect bounds, color_space space);
    BBitmap(const BBitmap& other);
    BBitmap& operator=(const BBitmap& other);
    ~BBitmap();

    status_t InitCheck() const { return fStatus; }
    bool IsValid() const { return fStatus == B_OK; }

    void* Bits() { return fBits.data(); }
    const void* Bits() const { return fBits.data(); }
    int32 BitsLength() const { return int32(fBits.size()); }
    int32 BytesPerRow() const { return fBytesPerRow; }
    BRect Bounds() const { return fBounds; }
    color_space ColorSpace() const { return fSpace; }
    int32 Width() const { return fWidth; }   // in pixels
    int32 Height() const { return fHeight; } // in pixels

    // Copies length bytes of data in `space` into the bitmap from byte `offset` on, as
    // unpadded rows of the given space (the old icon call). Converts B_CMAP8 and 32-bit
    // data to the bitmap's space; B_BAD_VALUE for anything that would not fit.
    status_t SetBits(const void* data, int32 length, int32 offset, color_space space);
    // As SetBits for data whose rows are bytesPerRow long (or unpadded when it is 0).
    status_t ImportBits(const void* data, int32 length, int32 bytesPerRow, int32 offset,
                        color_space space);

    // The pixel at (x, y) as a colour (transparent for B_CMAP8 index 255); black with
    // alpha 0 outside the bitmap.
    rgb_color ColorAt(int32 x, int32 y) const;

private:
    status_t fStatus = B_NO_INIT;
    BRect fBounds;
    color_space fSpace = B_NO_COLOR_SPACE;
    int32 fWidth = 0;
    int32 fHeight = 0;
    int32 fBytesPerRow = 0;
    std::vector<uint8> fBits;
};
