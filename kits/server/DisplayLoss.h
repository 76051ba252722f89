// When the X server goes away (the session ends, the display is killed), Xlib ends the
// process from its I/O error handler, in whichever thread met the loss. The handler set
// here first lets the program end as it would at a quit: `whenLost` runs (the display
// server stops waiting for the display, the application asks its windows to quit and so
// writes its settings), then the process exits.
#pragma once

#include <functional>

// For the X11 video driver, once SDL has opened the display. `whenLost` returns true
// when the program ended in good order; the exit status is 0 then, else 1.
void install_display_loss_handler(std::function<bool()> whenLost);
