// Drops from other programs on X11 (XDND), taken over from SDL: SDL reads the dropped data
// in one piece, so a big drop, which comes in pieces (ICCCM's INCR), brings nothing, and
// it tells every source that its drop succeeded, whatever became of it.
//
// The receiver answers the XDND messages for the server's windows itself:
//   enter, position  it accepts a drag that offers text/uri-list over a window only while
//                    the server says the window may take a drop (no modal window holds
//                    it), asking again at every position;
//   drop             refused at once when the window may not take it; else it fetches
//                    the URI list whole, in one piece or in many, and hands the local
//                    paths to the server, which posts them to the window;
//   finished         told the source only when the window says one of its views took the
//                    files (Finish), or at once as not accepted when nothing was posted.
// SDL is kept from answering as well: the messages reach it renamed (XdndMessageHook.h)
// and come back as SDL_SYSWMEVENT, which the server hands to HandleEvent.
//
// Server thread only. Without X11 (the dummy driver) it does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kits/support/Point.h"
#include "kits/support/SupportDefs.h"

struct SDL_Window;
union SDL_Event;

class XdndReceiver
{
public:
    // What the receiver asks of the display server; windows by SDL's window id.
    struct Host {
        // Whether the window may take a drop now.
        std::function<bool(uint32 window)> accepts;
        // Posts a drop of these paths at this point of the screen to the window, marked
        // with the token the window answers with; false when nothing was posted.
        std::function<bool(uint32 window, const std::vector<std::string>& paths, BPoint screen,
                           int32 token)>
            deliver;
    };

    explicit XdndReceiver(Host host);
    ~XdndReceiver();
    XdndReceiver(const XdndReceiver&) = delete;
    XdndReceiver& operator=(const XdndReceiver&) = delete;

    // Takes drops for the window from now on; nothing unless it is an X11 window.
    void Adopt(SDL_Window* window);
    // Before the window goes: a drop still under way for it is not accepted.
    void Forget(SDL_Window* window);
    // SDL_SYSWMEVENT; other events are ignored.
    void HandleEvent(const SDL_Event& event);
    // The window's answer for the drop posted with this token.
    void Finish(int32 token, bool taken);

private:
    struct X11;
    Host fHost;
    std::unique_ptr<X11> fX;
};
