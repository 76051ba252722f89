// How logical pixels, in which the kits keep every coordinate, lie on device pixels at a
// scale factor. Logical pixel x covers the device pixels from Edge(x) to Edge(x + 1) - 1,
// Edge(x) being x × scale rounded: neighbouring pixels share their edges, so rectangles
// that meet in logical pixels meet on whole device pixels with neither a gap nor an
// overlap, and at 1 every pixel is its own.
#pragma once

#include "kits/support/SupportDefs.h"

class DeviceMapping
{
public:
    explicit DeviceMapping(float scale = 1);

    float Scale() const { return fScale; }
    bool IsIdentity() const { return fScale == 1; }

    // The first device pixel of logical pixel x (and the device length of x pixels from
    // the origin).
    int32 Edge(int32 logical) const;
    // The logical pixel whose device pixels hold device pixel x: the inverse of Edge, so
    // that ToLogical(Edge(x)) is x.
    int32 ToLogical(int32 device) const;
    // How thick a line of `penSize` logical pixels is drawn: penSize × scale rounded, at
    // least one device pixel.
    int32 Thickness(int32 penSize) const;
    // A pixel size of text, of a font or of a line drawn at the scale, rounded.
    int32 Size(int32 logical) const;

private:
    float fScale;
};
