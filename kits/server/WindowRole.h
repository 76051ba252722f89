// The window's role for the X window manager and for tools: the ICCCM's WM_WINDOW_ROLE,
// a STRING property that names a window whatever its title says. Server thread only.
#pragma once

#include <string>

struct SDL_Window;

// Sets (or replaces) the role; does nothing on drivers other than X11.
void SetWindowRole(SDL_Window* window, const std::string& role);
