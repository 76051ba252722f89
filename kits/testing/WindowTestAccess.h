// What tests and benchmarks ask of a window beyond what the kits do: its pixels.
#pragma once

#include "kits/support/SupportDefs.h"

class BBitmap;
class BWindow;

class WindowTestAccess
{
public:
    // Copies the window's pixels (B_RGB32, in device pixels: Bounds() × the display
    // server's scale) into *target, after drawing what is marked. Locks the window.
    // B_BAD_VALUE for a null window or target.
    static status_t CopyBuffer(BWindow* window, BBitmap* target);
};
