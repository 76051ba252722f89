// How many device pixels the desktop wants for each of our logical pixels: one factor for
// every window, worked out once as the display starts. The sources, the first that gives
// a value winning:
//   1. TARVIK_SCALE, the program's own override (a number, "1.5", "2");
//   2. XSETTINGS Gdk/WindowScalingFactor (a whole factor) and Xft/DPI (in 1024ths of a dot
//      per inch, ÷ 96), the desktop's settings daemon;
//   3. Xft.dpi in the root window's RESOURCE_MANAGER, read fresh (÷ 96);
//   4. GDK_SCALE;
//   5. otherwise 1.
// Where XSETTINGS gives both, the larger counts: a desktop at 2x sets the factor 2 and
// Xft/DPI to 192 x 1024, one that scales by a fraction sets the factor 1 and the DPI alone.
// The result is rounded to the nearest quarter and kept within 1 to 4; a value that is not
// a number, not finite or not positive is passed over.
#pragma once

#include <optional>
#include <string>

struct ScaleSources {
    std::optional<std::string> override;        // TARVIK_SCALE
    std::optional<int> xsettingsWindowScaling;  // Gdk/WindowScalingFactor
    std::optional<int> xsettingsDpi;            // Xft/DPI, 1024ths of a dot per inch
    std::optional<std::string> resourceManager; // the root window's RESOURCE_MANAGER text
    std::optional<std::string> gdkScale;        // GDK_SCALE
};

// The factor the sources give, by the rules above.
float ChooseDisplayScale(const ScaleSources& sources);

// The sources as they are now: the environment, and the X display named by DISPLAY on a
// short connection of its own (none without a display).
ScaleSources ReadScaleSources();

// ChooseDisplayScale(ReadScaleSources()), without asking the display when the override
// gives a number.
float DetectDisplayScale();
