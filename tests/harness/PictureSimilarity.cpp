/*
 * Averages a picture down by a whole factor and scores how alike two pictures are in structure.
 * StructuralSimilarity takes only pictures of equal size, so one drawn at a scale goes through
 * ShrunkBy first. Each picture then becomes an array of luminance, row by row, and the score is
 * the mean over overlapping windows. No state is kept between calls.
 */
#include "tests/harness/PictureSimilarity.h"

#include <cmath>
#include <string>
#include <vector>

#include "kits/interface/BitmapPNG.h"

namespace harness
{

namespace
{

// The weights add up to 1, so values stay within 0 to 255, the range the constants in
// StructuralSimilarity are meant for. Alpha is left out.
std::vector<double> Luminance(const BBitmap& picture)
{
    std::vector<double> values(size_t(picture.Width()) * size_t(picture.Height()));
    for (int32 y = 0; y < picture.Height(); y++) {
        for (int32 x = 0; x < picture.Width(); x++) {
            const rgb_color c = picture.ColorAt(x, y);
            values[size_t(y) * size_t(picture.Width()) + size_t(x)] =
                0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
        }
    }
    return values;
}

} // namespace

BBitmap ShrunkBy(const BBitmap& picture, int32 factor)
{
    // Division drops what doesn't fill a whole block: 101 pixels by a factor of 2 give 50, and the
    // last column is never read. The factor must not be 0.
    const int32 width = picture.Width() / factor;
    const int32 height = picture.Height() / factor;
    // A BRect includes its right and bottom edges, so a width of 50 runs from 0 to 49.
    BBitmap shrunk(BRect(0, 0, float(width - 1), float(height - 1)), B_RGB32);
    auto* bits = static_cast<uint8*>(shrunk.Bits());
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            int32 sum[3] = {};
            for (int32 dy = 0; dy < factor; dy++) {
                for (int32 dx = 0; dx < factor; dx++) {
                    const rgb_color c = picture.ColorAt(x * factor + dx, y * factor + dy);
                    // Summed in the byte order of a B_RGB32 pixel, blue first, so that the loop
                    // below can store sum[i] straight into byte i.
                    sum[0] += c.blue;
                    sum[1] += c.green;
                    sum[2] += c.red;
                }
            }
            uint8* pixel = bits + size_t(y) * size_t(shrunk.BytesPerRow()) + size_t(x) * 4;
            // Half the divisor is added to round to the nearest value: with factor 2, a sum of 7
            // gives (7 + 2) / 4 = 2, where plain division would give 1.
            for (int i = 0; i < 3; i++)
                pixel[i] = uint8((sum[i] + factor * factor / 2) / (factor * factor));
            pixel[3] = 255;
        }
    }
    return shrunk;
}

double StructuralSimilarity(const BBitmap& a, const BBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return -1;
    constexpr int32 kWindow = 8;
    // The usual constants for 8-bit values: (0.01 × 255)² and (0.03 × 255)².
    constexpr double kC1 = 6.5025;
    constexpr double kC2 = 58.5225;
    const std::vector<double> la = Luminance(a);
    const std::vector<double> lb = Luminance(b);
    const int32 width = a.Width();
    double total = 0;
    int32 windows = 0;
    // Windows start every 4 pixels and must fit whole: a width of 22 has them at 0, 4, 8 and 12,
    // leaving the last two columns out. A picture under 8 pixels either way has none, and so
    // scores -1.
    for (int32 top = 0; top + kWindow <= a.Height(); top += kWindow / 2) {
        for (int32 left = 0; left + kWindow <= width; left += kWindow / 2) {
            double meanA = 0, meanB = 0;
            for (int32 y = top; y < top + kWindow; y++) {
                for (int32 x = left; x < left + kWindow; x++) {
                    meanA += la[size_t(y) * size_t(width) + size_t(x)];
                    meanB += lb[size_t(y) * size_t(width) + size_t(x)];
                }
            }
            constexpr double n = kWindow * kWindow;
            meanA /= n;
            meanB /= n;
            double varA = 0, varB = 0, covariance = 0;
            for (int32 y = top; y < top + kWindow; y++) {
                for (int32 x = left; x < left + kWindow; x++) {
                    const double da = la[size_t(y) * size_t(width) + size_t(x)] - meanA;
                    const double db = lb[size_t(y) * size_t(width) + size_t(x)] - meanB;
                    varA += da * da;
                    varB += db * db;
                    covariance += da * db;
                }
            }
            varA /= n - 1;
            varB /= n - 1;
            covariance /= n - 1;
            // Plain background in both says nothing of where things are drawn.
            if (varA < 1 && varB < 1 && std::fabs(meanA - meanB) < 1)
                continue;
            // Identical windows have a covariance equal to their variance, which makes both
            // fractions 1. Two plain windows with means 100 and 110 give 22006.5 / 22106.5, about
            // 0.995. The constants keep the divisor above zero for black or flat windows.
            total += ((2 * meanA * meanB + kC1) * (2 * covariance + kC2)) /
                     ((meanA * meanA + meanB * meanB + kC1) * (varA + varB + kC2));
            windows++;
        }
    }
    return windows > 0 ? total / windows : -1;
}

std::unique_ptr<BBitmap> ReadReference(const char* name)
{
    std::unique_ptr<BBitmap> picture;
    const std::string path = std::string(TVK_TEST_DATA) + "/" + name + ".png";
    if (ReadPNG(path.c_str(), &picture) != B_OK)
        return nullptr;
    return picture;
}

} // namespace harness
