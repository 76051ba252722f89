// Xlib lives only here: its macros (None, Bool, Status, ...) stay out of the server's own
// files.
#include "kits/server/WindowRole.h"

#include <SDL.h>
#include <SDL_syswm.h>

void SetWindowRole(SDL_Window* window, const std::string& role)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    const Atom property = XInternAtom(display, "WM_WINDOW_ROLE", False);
    XChangeProperty(display, info.info.x11.window, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(role.data()), int(role.size()));
    XFlush(display);
}
