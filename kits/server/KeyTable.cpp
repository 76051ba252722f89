/*
 * Translates key, modifier and mouse button codes between SDL and the platform from three constant
 * tables. Lookups of a single code scan a table from the top and return the first match, so row
 * order decides wherever several rows fit. Translations of a whole state visit every row and
 * combine the bits of those that match. Nothing here changes at run time, so calls need no order
 * and no lock.
 */
#include "kits/server/KeyTable.h"

#include "kits/support/InputDefs.h"

namespace
{

// Return comes before the keypad's Enter: B_ENTER goes back to it.
constexpr KeyTable::Key kKeys[] = {
    {SDLK_RETURN, B_ENTER, 0},
    {SDLK_KP_ENTER, B_ENTER, 0},
    {SDLK_TAB, B_TAB, 0},
    {SDLK_BACKSPACE, B_BACKSPACE, 0},
    {SDLK_ESCAPE, B_ESCAPE, 0},
    {SDLK_DELETE, B_DELETE, 0},
    {SDLK_INSERT, B_INSERT, 0},
    {SDLK_LEFT, B_LEFT_ARROW, 0},
    {SDLK_RIGHT, B_RIGHT_ARROW, 0},
    {SDLK_UP, B_UP_ARROW, 0},
    {SDLK_DOWN, B_DOWN_ARROW, 0},
    {SDLK_HOME, B_HOME, 0},
    {SDLK_END, B_END, 0},
    {SDLK_PAGEUP, B_PAGE_UP, 0},
    {SDLK_PAGEDOWN, B_PAGE_DOWN, 0},
    {SDLK_F1, B_FUNCTION_KEY, B_F1_KEY},
    {SDLK_F2, B_FUNCTION_KEY, B_F2_KEY},
    {SDLK_F3, B_FUNCTION_KEY, B_F3_KEY},
    {SDLK_F4, B_FUNCTION_KEY, B_F4_KEY},
    {SDLK_F5, B_FUNCTION_KEY, B_F5_KEY},
    {SDLK_F6, B_FUNCTION_KEY, B_F6_KEY},
    {SDLK_F7, B_FUNCTION_KEY, B_F7_KEY},
    {SDLK_F8, B_FUNCTION_KEY, B_F8_KEY},
    {SDLK_F9, B_FUNCTION_KEY, B_F9_KEY},
    {SDLK_F10, B_FUNCTION_KEY, B_F10_KEY},
    {SDLK_F11, B_FUNCTION_KEY, B_F11_KEY},
    {SDLK_F12, B_FUNCTION_KEY, B_F12_KEY},
};

// The left key of each pair comes first: a modifier without a side goes back to it.
constexpr KeyTable::Modifier kModifiers[] = {
    {SDLK_LSHIFT, KMOD_LSHIFT, B_SHIFT_KEY | B_LEFT_SHIFT_KEY},
    {SDLK_RSHIFT, KMOD_RSHIFT, B_SHIFT_KEY | B_RIGHT_SHIFT_KEY},
    {SDLK_LCTRL, KMOD_LCTRL,
     B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY},
    {SDLK_RCTRL, KMOD_RCTRL,
     B_COMMAND_KEY | B_CONTROL_KEY | B_RIGHT_COMMAND_KEY | B_RIGHT_CONTROL_KEY},
    {SDLK_LALT, KMOD_LALT, B_OPTION_KEY | B_LEFT_OPTION_KEY},
    {SDLK_RALT, KMOD_RALT, B_OPTION_KEY | B_RIGHT_OPTION_KEY},
    {SDLK_CAPSLOCK, KMOD_CAPS, B_CAPS_LOCK},
    {SDLK_NUMLOCKCLEAR, KMOD_NUM, B_NUM_LOCK},
    {SDLK_LGUI, KMOD_LGUI, 0},
    {SDLK_RGUI, KMOD_RGUI, 0},
    {SDLK_MODE, KMOD_MODE, 0},
};

// SDL numbers a button in its events but uses a bit in its held state, so each row has both: the
// right button is number 3 and mask 4. Buttons without a row, such as the side buttons, translate
// to 0.
constexpr KeyTable::Button kButtons[] = {
    {SDL_BUTTON_LEFT, SDL_BUTTON_LMASK, B_PRIMARY_MOUSE_BUTTON},
    {SDL_BUTTON_RIGHT, SDL_BUTTON_RMASK, B_SECONDARY_MOUSE_BUTTON},
    {SDL_BUTTON_MIDDLE, SDL_BUTTON_MMASK, B_TERTIARY_MOUSE_BUTTON},
};

} // namespace

std::span<const KeyTable::Key> KeyTable::Keys()
{
    // The span views the constant table itself, so it and pointers to its rows stay valid for the
    // whole run.
    return kKeys;
}

std::span<const KeyTable::Modifier> KeyTable::Modifiers()
{
    return kModifiers;
}

std::span<const KeyTable::Button> KeyTable::Buttons()
{
    return kButtons;
}

// --- From SDL to the platform -----------------------------------------------------------

const KeyTable::Key* KeyTable::KeyFromSDL(SDL_Keycode key)
{
    for (const Key& entry : kKeys) {
        if (entry.sdl == key)
            return &entry;
    }
    // Null tells the caller that the key has no row here, as with letters and digits.
    return nullptr;
}

bool KeyTable::IsModifierKey(SDL_Keycode key)
{
    // Rows without platform modifiers count too, so the GUI and mode keys are recognised as
    // modifier keys although they add no bits.
    for (const Modifier& entry : kModifiers) {
        if (entry.sdl == key)
            return true;
    }
    return false;
}

uint32 KeyTable::ModifiersFromSDL(Uint16 state)
{
    uint32 result = 0;
    for (const Modifier& entry : kModifiers) {
        // One SDL bit can bring several modifiers: the left Ctrl key yields Command and Control,
        // each with and without its side.
        if (state & entry.state)
            result |= entry.modifiers;
    }
    return result;
}

uint32 KeyTable::ButtonFromSDL(Uint8 button)
{
    for (const Button& entry : kButtons) {
        if (entry.sdl == button)
            return entry.button;
    }
    return 0;
}

uint32 KeyTable::ButtonsFromSDL(Uint32 state)
{
    uint32 result = 0;
    for (const Button& entry : kButtons) {
        if (state & entry.mask)
            result |= entry.button;
    }
    return result;
}

// --- From the platform to SDL -----------------------------------------------------------

SDL_Keycode KeyTable::SDLKeyFor(uint8 byte)
{
    for (const Key& entry : kKeys) {
        // Function keys share one byte, which cannot tell them apart, so their rows are passed
        // over; SDLFunctionKey finds them by code.
        if (entry.byte == byte && entry.functionKey == 0)
            return entry.sdl;
    }
    return SDLK_UNKNOWN;
}

SDL_Keycode KeyTable::SDLFunctionKey(uint32 functionKey)
{
    for (const Key& entry : kKeys) {
        // Ordinary keys store 0 as their function code; without the test for zero, a request for 0
        // would return the Return key.
        if (functionKey != 0 && entry.functionKey == functionKey)
            return entry.sdl;
    }
    return SDLK_UNKNOWN;
}

const KeyTable::Modifier* KeyTable::ModifierKeyFor(uint32 modifier)
{
    for (const Modifier& entry : kModifiers) {
        // One row must hold all the requested bits, so a mix of Shift and Option finds nothing.
        // Zero would fit the first row, left Shift, and is ruled out.
        if (modifier != 0 && (entry.modifiers & modifier) == modifier)
            return &entry;
    }
    return nullptr;
}

Uint16 KeyTable::SDLModifiers(uint32 modifiers)
{
    // The keys all of whose modifiers are there, sides included; then the key for each
    // modifier left over, which was given without its side.
    Uint16 state = 0;
    // Modifiers already explained by a key. Without it, Shift with its right side would set the
    // right key and then the left one too, for the plain Shift bit.
    uint32 held = 0;
    for (const Modifier& entry : kModifiers) {
        // A row with no modifiers would pass the comparison every time and press the GUI and mode
        // keys in every state.
        if (entry.modifiers != 0 && (modifiers & entry.modifiers) == entry.modifiers) {
            state |= entry.state;
            held |= entry.modifiers;
        }
    }
    // The bit becomes 0 once it is shifted out of the top, which ends the loop after 32 turns. A
    // lone Command bit selects the left Ctrl key, and a bit no row knows is dropped.
    for (uint32 bit = 1; bit != 0; bit <<= 1) {
        if ((modifiers & ~held & bit) == 0)
            continue;
        if (const Modifier* entry = ModifierKeyFor(bit))
            state |= entry->state;
    }
    return state;
}

Uint8 KeyTable::SDLButton(uint32 button)
{
    // Takes exactly one button: a combination equals no row and gives 0, whereas SDLButtons
    // accepts a whole set.
    for (const Button& entry : kButtons) {
        if (entry.button == button)
            return entry.sdl;
    }
    return 0;
}

Uint32 KeyTable::SDLButtons(uint32 buttons)
{
    Uint32 mask = 0;
    for (const Button& entry : kButtons) {
        if (buttons & entry.button)
            mask |= entry.mask;
    }
    return mask;
}
