// SDL's events as the platform's messages (ServerProtocol.h says what each carries). The
// display server chooses the window an event goes to and keeps what it knows of it (the
// pointer, the buttons held, the modifiers); these make the message it posts there, and
// know nothing of windows. Each message's "when" is the time it is made.
#pragma once

#include <SDL.h>
#include <string>
#include <vector>

#include "kits/app/Message.h"
#include "kits/support/Point.h"
#include "kits/support/SupportDefs.h"

class InputTranslation
{
public:
    // The field that names the SDL window of an event the server takes (window events,
    // the mouse, keys, text, drops); null for the others.
    static const Uint32* WindowIDField(const SDL_Event& event);
    static Uint32* WindowIDField(SDL_Event& event);

    // A window's news. `width` and `height` are in pixels.
    static BMessage QuitRequested();
    static BMessage WindowMoved(BPoint where);
    static BMessage WindowResized(int width, int height);

    // The pointer, at `where` in a window whose content's left-top is `origin` on the
    // screen; `buttons` as held after the event.
    static BMessage MouseButton(const SDL_MouseButtonEvent& event, BPoint where, BPoint origin,
                                uint32 buttons, uint32 modifiers);
    static BMessage MouseMoved(BPoint where, BPoint origin, uint32 buttons, uint32 modifiers);
    static BMessage MouseExited(BPoint where, BPoint origin, uint32 buttons, uint32 modifiers);
    static BMessage Wheel(const SDL_MouseWheelEvent& event, BPoint where, uint32 modifiers);

    // A key's press or release, or a modifier key's B_MODIFIERS_CHANGED; false when the
    // key makes no message (a character typed without Command or Option comes as text).
    static bool Key(const SDL_KeyboardEvent& event, BMessage* message);
    // One B_KEY_DOWN per character of typed text.
    static std::vector<BMessage> Text(const char* utf8, uint32 modifiers);

    // A drop of files at `where`; false when no path names an entry.
    static bool Drop(const std::vector<std::string>& paths, BPoint where, BPoint origin,
                     int32 token, BMessage* message);
};
