// The kits' 8-bit colour map (B_CMAP8): indexes 0-31 are greys from black to white,
// 32-247 a 6x6x6 colour cube (32 + r*36 + g*6 + b over the levels 0, 51, 102, 153, 204,
// 255), 248-254 further greys, and 255 is transparent.
#pragma once

#include "kits/interface/GraphicsDefs.h"

struct color_map {
    rgb_color color_list[256];
    // For each colour of 5 bits per channel (red in the high bits), the nearest index.
    uint8 index_map[32768];
};

const color_map* system_colors();

// The nearest index of the map for a colour (never the transparent 255).
uint8 index_for_color(rgb_color color);
