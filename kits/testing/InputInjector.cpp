/*
 * Turns requests for mouse, key, text, drop and window input into SDL events and queues them
 * through DisplayServerTestAccess. A public method reads the window's server id once, then helpers
 * fill in zeroed events and push them in the order a user would cause them. Calls that hold
 * modifiers wait in HeldNow() for earlier input, press only the keys that differ, act, and then
 * restore the earlier state. B_OK means that the events were queued, not that the window has
 * handled them; WaitUntilProcessed() waits for the server's part.
 */
#include "kits/testing/InputInjector.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

#include "kits/interface/Window.h"
#include "kits/server/DisplayServer.h"
#include "kits/server/KeyTable.h"
#include "kits/support/InputDefs.h"
#include "kits/testing/DisplayServerTestAccess.h"

namespace
{

// The server's id of the window, read once at the start of each call: the window may go
// while the input it is given is handled (an alert ends on the key press), and its id
// then names nothing, which the server refuses.
int32 WindowID(const BWindow* window)
{
    // A null window gives 0, which PushEvent() takes as the active window for keys and text.
    return window != nullptr ? window->ServerWindow() : 0;
}

// The modifiers a key can hold, Command and Control being one (Ctrl).
uint32 Held(uint32 modifiers)
{
    // Drops lock states and other bits that cannot be pressed and released here.
    return modifiers & (B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY);
}

// A key code of InputDefs.h or a printable ASCII character, which is its own SDL
// keycode (letters in lower case).
SDL_Keycode SDLKey(int32 key)
{
    // The key table is asked first, so a code it knows is not mistaken for a character.
    if (key >= 0 && key <= 0xff) {
        if (SDL_Keycode sym = KeyTable::SDLKeyFor(uint8(key)); sym != SDLK_UNKNOWN)
            return sym;
    }
    // 'Q' (81) becomes 'q' (113); the Shift that makes it a capital is added by KeyPress().
    if (key >= 'A' && key <= 'Z')
        return SDL_Keycode(key - 'A' + 'a');
    if (key >= 32 && key < 127)
        return SDL_Keycode(key);
    return SDLK_UNKNOWN;
}

status_t Push(int32 window, SDL_Event& event)
{
    return DisplayServerTestAccess::PushEvent(window, event);
}

status_t PushWindowEvent(int32 window, SDL_WindowEventID what)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = Uint8(what);
    return Push(window, event);
}

status_t PushKey(int32 window, SDL_Keycode key, bool down, uint32 modifiers)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = KeyTable::SDLModifiers(modifiers);
    event.key.timestamp = SDL_GetTicks();
    return Push(window, event);
}

// Presses and releases modifier keys to go from one set of held modifiers to another.
status_t Transition(int32 window, uint32 from, uint32 to)
{
    // Command and Control are one physical key, so either bit sets both. Without this, a state
    // with only one of the bits would not compare equal to one with both.
    auto normalize = [](uint32 bits) {
        bits = Held(bits);
        if (bits & (B_COMMAND_KEY | B_CONTROL_KEY))
            bits |= B_COMMAND_KEY | B_CONTROL_KEY;
        return bits;
    };
    uint32 current = normalize(from);
    uint32 wanted = normalize(to);
    // One entry per key to press, so Command and Control together make one event, not two.
    const uint32 groups[] = {B_SHIFT_KEY, B_COMMAND_KEY | B_CONTROL_KEY, B_OPTION_KEY};
    for (const uint32 bits : groups) {
        bool has = (current & bits) != 0;
        bool wants = (wanted & bits) != 0;
        if (has == wants)
            continue;
        // The event carries the state after the change. Going from nothing to Shift and Command
        // sends Shift down with Shift set, then Ctrl down with Shift, Command and Control set; a
        // release carries the state without its own bit.
        current = wants ? (current | bits) : (current & ~bits);
        status_t status = PushKey(window, KeyTable::ModifierKeyFor(bits)->sdl, wants, current);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

// SDL's events are in device pixels: a point in the window's logical pixels goes to the
// middle of the device pixels of its logical one, as a pointer on it would be.
Sint32 ToDevice(float logical)
{
    const DeviceMapping& mapping = DisplayServer::Default().Mapping();
    // The fraction is dropped first, so 10.7 means logical pixel 10. If its edges map to device
    // pixels 20 and 22, the result is 21.
    const int32 pixel = int32(logical);
    return Sint32(mapping.Edge(pixel) + (mapping.Edge(pixel + 1) - mapping.Edge(pixel)) / 2);
}

status_t PushMove(int32 target, BPoint where, uint32 buttons = 0)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = ToDevice(where.x);
    event.motion.y = ToDevice(where.y);
    event.motion.state = KeyTable::SDLButtons(buttons);
    event.motion.timestamp = SDL_GetTicks();
    return Push(target, event);
}

status_t PushButton(int32 target, BPoint where, uint32 button, bool down, int32 clicks = 1)
{
    const Uint8 sdlButton = KeyTable::SDLButton(button);
    // A button the table does not know is refused before anything is queued.
    if (sdlButton == 0)
        return B_BAD_VALUE;
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = sdlButton;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // SDL keeps the count in one byte, so a press is limited to 1..255: 300 becomes 255 and 0
    // becomes 1. A release always says 1.
    event.button.clicks = Uint8(down ? std::clamp(clicks, 1, 255) : 1);
    event.button.x = ToDevice(where.x);
    event.button.y = ToDevice(where.y);
    event.button.timestamp = SDL_GetTicks();
    return Push(target, event);
}

status_t PushText(int32 target, const char* utf8)
{
    if (utf8 == nullptr)
        return B_BAD_VALUE;
    // SDL's text event holds at most 31 bytes: send whole characters in pieces.
    size_t length = strlen(utf8);
    size_t start = 0;
    while (start < length) {
        // One byte is left for the terminating zero, which SDL_zero() supplies.
        size_t end = std::min(length, start + sizeof(SDL_TextInputEvent::text) - 1);
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to where
        // that character starts. With 30 ASCII letters and one three-byte character, the cut at 31
        // falls inside the character and moves to 30: the pieces are 30 and 3 bytes long.
        while (end < length && end > start && (uint8(utf8[end]) & 0xc0) == 0x80)
            end--;
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        memcpy(event.text.text, utf8 + start, end - start);
        event.text.timestamp = SDL_GetTicks();
        status_t status = Push(target, event);
        if (status != B_OK)
            return status;
        start = end;
    }
    return B_OK;
}

// The modifiers held once everything injected so far has been handled.
uint32 HeldNow()
{
    // Modifiers() reflects handled events only, so reading it without waiting would miss modifier
    // keys that are still queued.
    DisplayServer::Default().WaitUntilEventsProcessed();
    return Held(DisplayServer::Default().Modifiers());
}

} // namespace

status_t InputInjector::MouseMove(const BWindow* window, BPoint where, uint32 buttons)
{
    return PushMove(WindowID(window), where, buttons);
}

status_t InputInjector::MouseDown(const BWindow* window, BPoint where, uint32 button, int32 clicks)
{
    return PushButton(WindowID(window), where, button, true, clicks);
}

status_t InputInjector::MouseUp(const BWindow* window, BPoint where, uint32 button)
{
    return PushButton(WindowID(window), where, button, false);
}

status_t InputInjector::Click(const BWindow* window, BPoint where, uint32 modifiers, int32 clicks)
{
    const int32 target = WindowID(window);
    uint32 before = HeldNow();
    // The pointer moves first, then the modifiers go down, so that the press finds both in place.
    status_t status = PushMove(target, where);
    if (status == B_OK)
        status = Transition(target, before, modifiers);
    if (status == B_OK)
        status = PushButton(target, where, B_PRIMARY_MOUSE_BUTTON, true, clicks);
    if (status == B_OK)
        status = PushButton(target, where, B_PRIMARY_MOUSE_BUTTON, false);
    // Runs after a failure too, so that modifiers do not stay held for later input. Its own status
    // is dropped: the window may be gone by now, and the caller wants the result of the click.
    Transition(target, modifiers, before);
    return status;
}

status_t InputInjector::Wheel(const BWindow* window, float dx, float dy)
{
    const int32 target = WindowID(window);
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEWHEEL;
    // The whole-number fields lose fractions, and the precise ones keep them: a dy of 0.5 gives y
    // 0 and preciseY -0.5. The sign of dy is turned because SDL counts scrolling up as positive,
    // while here positive is down.
    event.wheel.x = Sint32(dx);
    event.wheel.y = Sint32(-dy);
    event.wheel.preciseX = dx;
    event.wheel.preciseY = -dy;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.timestamp = SDL_GetTicks();
    return Push(target, event);
}

status_t InputInjector::SetModifiers(const BWindow* window, uint32 modifiers)
{
    const int32 target = WindowID(window);
    return Transition(target, HeldNow(), modifiers);
}

status_t InputInjector::KeyPress(const BWindow* window, int32 key, uint32 modifiers)
{
    const int32 target = WindowID(window);
    SDL_Keycode sym = SDLKey(key);
    // An unknown key is refused before any modifier is touched.
    if (sym == SDLK_UNKNOWN)
        return B_BAD_VALUE;
    uint32 before = HeldNow();
    uint32 held = Held(modifiers);
    // A capital letter implies Shift: 'A' is sent as the key 'a' with Shift held, and its text
    // stays "A".
    if (key >= 'A' && key <= 'Z')
        held |= B_SHIFT_KEY;
    // PushKey() gets this set directly, without the pairing that Transition() does for itself, so
    // both bits are set here to match.
    if (held & (B_COMMAND_KEY | B_CONTROL_KEY))
        held |= B_COMMAND_KEY | B_CONTROL_KEY;
    status_t status = Transition(target, before, held);
    if (status == B_OK)
        status = PushKey(target, sym, true, held);
    bool printable = key >= 32 && key < 127 && key != B_DELETE;
    // Text goes between press and release, as from a keyboard. With Command or Option held the key
    // is a shortcut and types nothing.
    if (status == B_OK && printable && (held & (B_COMMAND_KEY | B_OPTION_KEY)) == 0) {
        char text[2] = {char(key), 0};
        // Makes 'a' with Shift type "A".
        if ((held & B_SHIFT_KEY) && text[0] >= 'a' && text[0] <= 'z')
            text[0] = char(text[0] - 'a' + 'A');
        status = PushText(target, text);
    }
    if (status == B_OK)
        status = PushKey(target, sym, false, held);
    // The modifiers go back even when a push failed, and `status` still tells about the key
    // itself.
    Transition(target, held, before);
    return status;
}

// Works like KeyPress(), but function keys are numbered apart from key codes and characters, so
// they have their own lookup, and they type no text.
status_t InputInjector::FunctionKeyPress(const BWindow* window, uint32 key, uint32 modifiers)
{
    const int32 target = WindowID(window);
    const SDL_Keycode sym = KeyTable::SDLFunctionKey(key);
    if (sym == SDLK_UNKNOWN)
        return B_BAD_VALUE;
    uint32 before = HeldNow();
    uint32 held = Held(modifiers);
    if (held & (B_COMMAND_KEY | B_CONTROL_KEY))
        held |= B_COMMAND_KEY | B_CONTROL_KEY;
    status_t status = Transition(target, before, held);
    if (status == B_OK)
        status = PushKey(target, sym, true, held);
    if (status == B_OK)
        status = PushKey(target, sym, false, held);
    Transition(target, held, before);
    return status;
}

status_t InputInjector::Type(const BWindow* window, const char* utf8)
{
    return PushText(WindowID(window), utf8);
}

status_t InputInjector::Drop(const BWindow* window, BPoint where,
                             const std::vector<std::string>& paths)
{
    const int32 target = WindowID(window);
    status_t status = PushMove(target, where);
    // The drop point must be set before the drop events are queued, since the server may handle
    // them as soon as they arrive.
    if (status == B_OK)
        status = DisplayServerTestAccess::SetNextDropPoint(target, where);
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_DROPBEGIN;
    if (status == B_OK)
        status = Push(target, event);
    for (const std::string& path : paths) {
        if (status != B_OK)
            break;
        SDL_zero(event);
        event.type = SDL_DROPFILE;
        // Each path needs its own SDL allocation because the event outlives this loop and the
        // vector. Ownership passes with a successful push; after a refused one the copy is still
        // ours and is freed below.
        event.drop.file = SDL_strdup(path.c_str()); // the server frees it, as SDL's own
        status = Push(target, event);
        if (status != B_OK)
            SDL_free(event.drop.file);
    }
    SDL_zero(event);
    event.type = SDL_DROPCOMPLETE;
    if (status == B_OK)
        status = Push(target, event);
    return status;
}

status_t InputInjector::Close(const BWindow* window)
{
    const int32 target = WindowID(window);
    return PushWindowEvent(target, SDL_WINDOWEVENT_CLOSE);
}

status_t InputInjector::FocusLost(const BWindow* window)
{
    const int32 target = WindowID(window);
    return PushWindowEvent(target, SDL_WINDOWEVENT_FOCUS_LOST);
}

status_t InputInjector::Expose(const BWindow* window)
{
    const int32 target = WindowID(window);
    // This does not go through PushEvent(), because the pixels have to be overwritten as well as
    // the expose event queued.
    return DisplayServerTestAccess::LoseScreenPixels(target);
}

void InputInjector::WaitUntilProcessed()
{
    DisplayServer::Default().WaitUntilEventsProcessed();
}
