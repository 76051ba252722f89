// Pictures compared by their structure rather than pixel by pixel: for a window drawn at
// a scale, shrunk back, against the picture it makes at scale 1, where text rendered at
// another size can never match pixel for pixel and yet every edge should be where it was.
#pragma once

#include <memory>

#include "kits/interface/Bitmap.h"

namespace harness
{

// The picture shrunk by a whole factor, each pixel the mean of factor × factor pixels.
BBitmap ShrunkBy(const BBitmap& picture, int32 factor);
// The mean structural similarity (SSIM) of the two pictures' luminance over windows of
// 8 × 8 pixels, half overlapping, leaving out those that are the same plain colour in
// both: 1 for identical pictures, lower the more their edges and shapes differ; -1 when
// their sizes differ or neither has anything drawn.
double StructuralSimilarity(const BBitmap& a, const BBitmap& b);
// tests/data/<name>.png; null when there is none.
std::unique_ptr<BBitmap> ReadReference(const char* name);

} // namespace harness
