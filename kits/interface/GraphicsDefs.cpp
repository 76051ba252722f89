/*
 * Supplies the kits' fixed interface colours, the arithmetic that derives lighter and darker
 * shades, and the current modifier keys. ui_color is a plain table with no state; controls take a
 * colour from it and pass it through tint_color for frames, bevels and disabled text. modifiers
 * asks the display server on each call and caches nothing here.
 */
#include "kits/interface/GraphicsDefs.h"

#include <algorithm>

#include "kits/interface/InterfaceDefs.h"
#include "kits/server/DisplayServer.h"

rgb_color ui_color(color_which which)
{
    switch (which) {
    case B_PANEL_BACKGROUND_COLOR:
    case B_MENU_BACKGROUND_COLOR:
    case B_CONTROL_BACKGROUND_COLOR:
        return {216, 216, 216, 255};
    case B_WINDOW_TAB_COLOR:
        return {255, 203, 0, 255};
    case B_WINDOW_INACTIVE_TAB_COLOR:
        return {232, 232, 232, 255};
    case B_KEYBOARD_NAVIGATION_COLOR:
    case B_NAVIGATION_PULSE_COLOR:
        return {0, 0, 229, 255};
    case B_DESKTOP_COLOR:
        return {51, 102, 152, 255};
    case B_MENU_SELECTION_BACKGROUND_COLOR:
    case B_LIST_SELECTED_BACKGROUND_COLOR:
        return {168, 168, 168, 255};
    case B_MENU_SELECTED_BORDER_COLOR:
        return {96, 96, 96, 255};
    case B_DOCUMENT_BACKGROUND_COLOR:
    case B_LIST_BACKGROUND_COLOR:
    case B_SHINE_COLOR:
        return {255, 255, 255, 255};
    case B_CONTROL_HIGHLIGHT_COLOR:
        return {102, 152, 203, 255};
    case B_CONTROL_BORDER_COLOR:
    case B_SHADOW_COLOR:
    case B_MENU_ITEM_TEXT_COLOR:
    case B_MENU_SELECTED_ITEM_TEXT_COLOR:
    case B_PANEL_TEXT_COLOR:
    case B_DOCUMENT_TEXT_COLOR:
    case B_CONTROL_TEXT_COLOR:
    case B_TOOLTIP_TEXT_COLOR:
    case B_WINDOW_TEXT_COLOR:
    case B_LIST_ITEM_TEXT_COLOR:
    case B_LIST_SELECTED_ITEM_TEXT_COLOR:
        return {0, 0, 0, 255};
    case B_WINDOW_INACTIVE_TEXT_COLOR:
        return {80, 80, 80, 255};
    case B_TOOLTIP_BACKGROUND_COLOR:
        return {255, 255, 204, 255};
    case B_SCROLL_BAR_THUMB_COLOR:
        return {216, 216, 216, 255};
    case B_SUCCESS_COLOR:
        return {0, 255, 0, 255};
    case B_FAILURE_COLOR:
        return {255, 0, 0, 255};
    }
    // Values without a case above get the panel grey.
    return {216, 216, 216, 255};
}

rgb_color tint_color(rgb_color color, float tint)
{
    auto channel = [tint](uint8 value) -> uint8 {
        float result;
        // Below 1 the channel moves towards 255, above 1 towards 0, and 1 itself changes nothing.
        // For 216, a tint of 0.5 gives 235.5, stored as 236, and 1.5 gives 108.
        if (tint < 1)
            result = float(value) + (255 - float(value)) * (1 - tint);
        else
            result = float(value) * (2 - tint);
        // Tints below 0 or above 2 can leave the byte range; the clamp must come before the cast,
        // which is undefined for floats a uint8 cannot hold.
        return uint8(std::clamp(result + 0.5f, 0.0f, 255.0f));
    };
    return {channel(color.red), channel(color.green), channel(color.blue), color.alpha};
}

uint32 modifiers()
{
    return DisplayServer::Default().Modifiers();
}
