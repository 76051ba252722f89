// What the X display named by DISPLAY says about the desktop's scale, read on a short
// connection of its own that is closed before the call returns. X errors on that
// connection (a settings owner that goes while it is read) only leave a value out; errors
// on other connections go to the handler that was there before.
#pragma once

#include <optional>
#include <string>

#include "kits/server/XSettings.h"

struct XScaleProperties {
    // The settings of the owner of _XSETTINGS_S<default screen>, when there is one and
    // its _XSETTINGS_SETTINGS property is whole and well formed.
    std::optional<XSettingsValues> xsettings;
    // The default screen's root window's RESOURCE_MANAGER text, exactly as the property
    // holds it now.
    std::optional<std::string> resourceManager;
};

// Nothing at all when no display can be opened.
XScaleProperties ReadXScaleProperties();
