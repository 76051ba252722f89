// Input for tests: SDL events pushed into the queue that real input takes, so they go
// through the same translation, modality and routing. Points are in the window's
// coordinates (logical pixels; the events carry the device pixels the scale makes of them). Every
// call returns B_BAD_VALUE when the window is not shown. Keys and text given no window go where a
// keyboard's go: to the active window. WaitUntilProcessed returns once the server has posted
// everything injected before it; the window's WaitForIdle then tells when the window has handled
// it.
#pragma once

#include <string>
#include <vector>

#include "kits/support/Point.h"
#include "kits/support/SupportDefs.h"

class BWindow;

class InputInjector
{
public:
    static status_t MouseMove(const BWindow* window, BPoint where, uint32 buttons = 0);
    // `button` is one of B_PRIMARY_MOUSE_BUTTON, B_SECONDARY_MOUSE_BUTTON and
    // B_TERTIARY_MOUSE_BUTTON (B_BAD_VALUE for anything else).
    static status_t MouseDown(const BWindow* window, BPoint where, uint32 button = 1,
                              int32 clicks = 1);
    static status_t MouseUp(const BWindow* window, BPoint where, uint32 button = 1);
    // Move, press, release; with the modifier keys held around it when given.
    static status_t Click(const BWindow* window, BPoint where, uint32 modifiers = 0,
                          int32 clicks = 1);
    static status_t Wheel(const BWindow* window, float dx, float dy);
    // Presses or releases modifier keys (B_SHIFT_KEY, B_COMMAND_KEY, B_OPTION_KEY) so
    // that exactly these are held.
    static status_t SetModifiers(const BWindow* window, uint32 modifiers);
    // One key press and release. key is a key code of InterfaceDefs.h (B_TAB,
    // B_ENTER, B_LEFT_ARROW, ...) or a printable ASCII character, which also types it
    // unless Command or Option is held. The modifiers are held around the key.
    static status_t KeyPress(const BWindow* window, int32 key, uint32 modifiers = 0);
    // One press and release of a function key (B_F1_KEY to B_F12_KEY), the modifiers
    // held around it.
    static status_t FunctionKeyPress(const BWindow* window, uint32 key, uint32 modifiers = 0);
    // Text as an input method delivers it (one B_KEY_DOWN per character).
    static status_t Type(const BWindow* window, const char* utf8);
    // A drop of files from the file manager, with the pointer at `where`.
    static status_t Drop(const BWindow* window, BPoint where,
                         const std::vector<std::string>& paths);
    // The window manager's close box.
    static status_t Close(const BWindow* window);
    // The window loses the keyboard to another program, as a window manager tells it.
    static status_t FocusLost(const BWindow* window);
    // The screen loses the window's pixels and the window is exposed, as when a window
    // that covered it goes (DisplayServerTestAccess::CopyScreen then shows what the user
    // sees).
    static status_t Expose(const BWindow* window);

    static void WaitUntilProcessed();
};
