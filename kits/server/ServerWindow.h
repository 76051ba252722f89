// What the display server keeps of each window (private to kits/server and to its test
// access, kits/testing).
#pragma once

#include <SDL.h>
#include <memory>
#include <string>
#include <vector>

#include "kits/server/DisplayServer.h"
#include "kits/support/InputDefs.h"
#include "kits/support/WindowDefs.h"

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct DisplayServer::Window {
    int32 id = 0;
    SDL_Window* sdl = nullptr;
    uint32 sdlID = 0;
    int32 looperToken = -1;
    int32 handlerToken = -1;
    uint32 look = 0;
    uint32 feel = 0;
    uint32 flags = 0;
    Kind kind = Kind::kNormal;
    int32 owner = 0; // the window a dialog or pop-up belongs to, set when it is shown
    bool shown = false;
    uint64 shownOrder = 0;
    BRect frame;
    BPoint pointer;
    uint32 buttons = 0;
    uint32 swallowed = 0; // buttons whose press closed a pop-up: their release goes nowhere
    bool dropping = false;
    bool hasDropPoint = false; // where the next drop lands was said beforehand
    BPoint dropPoint;          // (else the pointer is asked)
    std::vector<std::string> drops;
    uint64 presents = 0;  // frames presented
    SurfacePtr frameCopy; // the last presented frame, which exposed parts are shown from

    bool TakesFocus() const { return kind != Kind::kPopup && (flags & B_AVOID_FOCUS) == 0; }
};
