/*
 * Builds a 256-entry palette and a table from 15-bit colours to its indexes. The palette is
 * searched for each table slot at the first use of system_colors, and the result is kept in a
 * static. index_for_color then needs a single table access.
 */
#include "kits/interface/ColorMap.h"

#include <climits>
#include <memory>

namespace
{

std::unique_ptr<color_map> MakeMap()
{
    auto map = std::make_unique<color_map>();
    for (int i = 0; i < 32; i++) {
        // The + 15 rounds to nearest: step 1 gives 270 / 31 = 8.
        uint8 v = uint8((i * 255 + 15) / 31);
        map->color_list[i] = {v, v, v, 255};
    }
    static const uint8 levels[6] = {0, 51, 102, 153, 204, 255};
    for (int r = 0; r < 6; r++) {
        for (int g = 0; g < 6; g++) {
            for (int b = 0; b < 6; b++)
                map->color_list[32 + r * 36 + g * 6 + b] = {levels[r], levels[g], levels[b], 255};
        }
    }
    for (int i = 248; i < 255; i++) {
        uint8 v = uint8((i - 247) * 32);
        map->color_list[i] = {v, v, v, 255};
    }
    map->color_list[255] = B_TRANSPARENT_COLOR;
    for (int key = 0; key < 32768; key++) {
        int r = ((key >> 10) & 31) * 255 / 31;
        int g = ((key >> 5) & 31) * 255 / 31;
        int b = (key & 31) * 255 / 31;
        int best = 0;
        int bestDistance = INT_MAX;
        for (int i = 0; i < 255; i++) {
            const rgb_color& c = map->color_list[i];
            int dr = r - c.red, dg = g - c.green, db = b - c.blue;
            int distance = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lowest index on a tie, so black maps to 0 and not to
            // 32, which is also black.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        map->index_map[key] = uint8(best);
    }
    return map;
}

} // namespace

const color_map* system_colors()
{
    static const std::unique_ptr<color_map> map = MakeMap();
    return map.get();
}

uint8 index_for_color(rgb_color color)
{
    // Drops the low three bits of each channel: (255, 128, 0) becomes 31, 16, 0 and key 31744 +
    // 512 = 32256.
    int key = ((color.red >> 3) << 10) | ((color.green >> 3) << 5) | (color.blue >> 3);
    return system_colors()->index_map[key];
}
