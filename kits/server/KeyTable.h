// The one table between SDL's codes for keys, modifiers and mouse buttons and the
// platform's (InputDefs.h), read both ways: SDL to the platform as the server translates
// input, the platform to SDL as synthetic input is made.
#pragma once

#include <SDL.h>
#include <span>

#include "kits/support/SupportDefs.h"

class KeyTable
{
public:
    // A key that is not a character: the byte its B_KEY_DOWN carries and, for a
    // function key, its "key" code (0 for the others).
    struct Key {
        SDL_Keycode sdl;
        uint8 byte;
        uint32 functionKey;
    };
    // A modifier key: its bit in SDL's state and the platform's modifiers it holds.
    struct Modifier {
        SDL_Keycode sdl;
        Uint16 state;
        uint32 modifiers;
    };
    struct Button {
        Uint8 sdl;
        Uint32 mask;
        uint32 button;
    };

    static std::span<const Key> Keys();
    static std::span<const Modifier> Modifiers();
    static std::span<const Button> Buttons();

    // From SDL to the platform.
    static const Key* KeyFromSDL(SDL_Keycode key);
    static bool IsModifierKey(SDL_Keycode key);
    static uint32 ModifiersFromSDL(Uint16 state);
    static uint32 ButtonFromSDL(Uint8 button);
    static uint32 ButtonsFromSDL(Uint32 state);

    // From the platform to SDL.
    static SDL_Keycode SDLKeyFor(uint8 byte);
    static SDL_Keycode SDLFunctionKey(uint32 functionKey);
    static const Modifier* ModifierKeyFor(uint32 modifier);
    static Uint16 SDLModifiers(uint32 modifiers);
    static Uint8 SDLButton(uint32 button);
    static Uint32 SDLButtons(uint32 buttons);
};
