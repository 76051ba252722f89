// What tests and benchmarks ask of the display server beyond what the kits do: counts,
// events queued as if SDL had read them, the screen's pixels. Windows are named by the
// server's ids (BWindow::ServerWindow()).
#pragma once

#include "kits/support/Point.h"
#include "kits/support/SupportDefs.h"

class BBitmap;
union SDL_Event;

class DisplayServerTestAccess
{
public:
    // How many frames have been presented to the window.
    static uint64 PresentCount(int32 window);
    // Queues an event as if SDL had read it, its window set to `window`; B_BAD_VALUE for
    // an unknown or hidden window. Window 0 sends keys and text where a keyboard's go:
    // to the active window.
    static status_t PushEvent(int32 window, SDL_Event& event);
    // The screen loses the window's pixels (they show a colour no window draws) and the
    // window is exposed, as when a window above it goes.
    static status_t LoseScreenPixels(int32 window);
    // What the screen shows of the window, as B_RGB32.
    static status_t CopyScreen(int32 window, BBitmap* into);
    // Where the next drop on the window lands (a real drop asks where the pointer is).
    static status_t SetNextDropPoint(int32 window, BPoint where);
};
