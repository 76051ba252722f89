// Keeps SDL's own XDND handling from seeing the messages of a drag. As Xlib turns a client
// message from the wire into an event, one of the given types gets the type paired with
// it instead: SDL knows no such message, ignores it and passes it on as SDL_SYSWMEVENT,
// where the drop receiver takes it back. One display at a time, up to eight renames; only
// from the thread that reads the display's events.
#pragma once

#include <X11/Xlib.h>
#include <initializer_list>
#include <utility>

// Renames client messages of the display from now on (replacing what was asked before).
void StartRenamingMessages(Display* display, std::initializer_list<std::pair<Atom, Atom>> renames);
void StopRenamingMessages(Display* display);
