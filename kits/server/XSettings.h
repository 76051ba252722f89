// The settings a desktop's settings daemon publishes on X (the _XSETTINGS_SETTINGS
// property of the owner of the selection _XSETTINGS_S<screen>), as far as the display's
// scale needs them.
#pragma once

#include <cstddef>
#include <optional>

#include "kits/support/SupportDefs.h"

struct XSettingsValues {
    std::optional<int32> windowScalingFactor; // Gdk/WindowScalingFactor
    std::optional<int32> dpi;                 // Xft/DPI, 1024ths of a dot per inch
};

// The integer settings Gdk/WindowScalingFactor and Xft/DPI of a _XSETTINGS_SETTINGS
// property, the others passed over; a setting given twice counts as it is given last.
// The byte order byte may be the X protocol's ('l', 'B') or Xlib's (LSBFirst, MSBFirst).
// Every length in the data is checked against what is there: data that is damaged
// anywhere (an unknown byte order, too short a header, a name, value or count that runs
// past the end, a setting of an unknown type) gives nothing at all, since what it says
// before the damage cannot be trusted either. Bytes after the last setting are ignored.
std::optional<XSettingsValues> ParseXSettings(const uint8* data, size_t length);
