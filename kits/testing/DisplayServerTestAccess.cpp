/*
 * Reaches into the display server to read counts and pixels and to queue SDL events as if they
 * were real input. Each method passes a lambda to DisplayServer::Call(), which looks the window up
 * by id there and writes its outcome to locals captured by reference. Those locals are read after
 * Call() returns, so the methods rely on the lambda having finished by then. The methods that
 * queue an event call Wake() afterwards, and only on success.
 */
#include "kits/testing/DisplayServerTestAccess.h"

#include <SDL.h>

#include "kits/interface/Bitmap.h"
#include "kits/server/DisplayServer.h"
#include "kits/server/InputTranslation.h"
#include "kits/server/ServerWindow.h"

uint64 DisplayServerTestAccess::PresentCount(int32 id)
{
    DisplayServer& server = DisplayServer::Default();
    // Stays 0 for an unknown window, which therefore looks like one that has had no frame yet.
    uint64 result = 0;
    server.Call([&] {
        if (DisplayServer::Window* window = server.Find(id))
            result = window->presents;
    });
    return result;
}

status_t DisplayServerTestAccess::PushEvent(int32 id, SDL_Event& event)
{
    DisplayServer& server = DisplayServer::Default();
    status_t status = B_OK;
    server.Call([&] {
        const bool keyboard =
            event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
        // Only key and text events have id 0 replaced by the active window; a mouse event with id
        // 0 is looked up as it is.
        DisplayServer::Window* window = server.Find(id == 0 && keyboard ? server.fActive : id);
        if (window == nullptr || !window->shown) {
            status = B_BAD_VALUE;
            return;
        }
        // The event must carry SDL's own window id, not the server's. Event kinds without such a
        // field give null and stay as they are.
        if (Uint32* sdlID = InputTranslation::WindowIDField(event))
            *sdlID = window->sdlID;
        // SDL_PushEvent() returns 1 when queued, 0 when a filter dropped the event and a negative
        // value on error, so only 1 counts as success.
        if (SDL_PushEvent(&event) != 1)
            status = B_ERROR;
    });
    if (status == B_OK)
        server.Wake();
    return status;
}

status_t DisplayServerTestAccess::LoseScreenPixels(int32 id)
{
    DisplayServer& server = DisplayServer::Default();
    status_t status = B_OK;
    server.Call([&] {
        DisplayServer::Window* window = server.Find(id);
        SDL_Surface* screen =
            window != nullptr && window->shown ? SDL_GetWindowSurface(window->sdl) : nullptr;
        if (screen == nullptr) {
            status = B_BAD_VALUE;
            return;
        }
        // Paints the window's surface magenta and puts that on the screen before the expose event
        // is queued, so pixels that are not redrawn stand out.
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 0, 255));
        SDL_UpdateWindowSurface(window->sdl);
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_EXPOSED;
        event.window.windowID = window->sdlID;
        if (SDL_PushEvent(&event) != 1)
            status = B_ERROR;
    });
    if (status == B_OK)
        server.Wake();
    return status;
}

status_t DisplayServerTestAccess::CopyScreen(int32 id, BBitmap* into)
{
    if (into == nullptr)
        return B_BAD_VALUE;
    DisplayServer& server = DisplayServer::Default();
    status_t status = B_OK;
    server.Call([&] {
        DisplayServer::Window* window = server.Find(id);
        SDL_Surface* screen = window != nullptr ? SDL_GetWindowSurface(window->sdl) : nullptr;
        if (screen == nullptr) {
            status = B_BAD_VALUE;
            return;
        }
        // BRect includes its edges, hence the -1: a 640 by 480 surface needs (0,0)-(639,479).
        // Converting into a local bitmap leaves *into untouched when the conversion fails.
        BBitmap copy(BRect(0, 0, float(screen->w - 1), float(screen->h - 1)), B_RGB32);
        if (SDL_ConvertPixels(screen->w, screen->h, screen->format->format, screen->pixels,
                              screen->pitch, SDL_PIXELFORMAT_XRGB8888, copy.Bits(),
                              copy.BytesPerRow()) != 0) {
            status = B_ERROR;
            return;
        }
        *into = copy;
    });
    return status;
}

status_t DisplayServerTestAccess::SetNextDropPoint(int32 id, BPoint where)
{
    DisplayServer& server = DisplayServer::Default();
    status_t status = B_OK;
    server.Call([&] {
        DisplayServer::Window* window = server.Find(id);
        if (window == nullptr || !window->shown) {
            status = B_BAD_VALUE;
            return;
        }
        // The flag is set along with the point because any point, (0,0) included, may be a real
        // drop place.
        window->hasDropPoint = true;
        window->dropPoint = where;
    });
    return status;
}
