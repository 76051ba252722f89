// The key table between SDL and the platform, walked both ways: every entry comes back
// as it went, but for the few the table says do not, on purpose.
#include <gtest/gtest.h>

#include <set>

#include "kits/server/KeyTable.h"
#include "kits/support/InputDefs.h"

namespace
{

// Sends the rows of the key, modifier and button tables through the lookups in both directions,
// then tries values that have no row. The loops cover whatever the tables hold, while written-out
// lists pin codes that must be present and conversions that do not come back unchanged. One loop
// body serves many rows, so SCOPED_TRACE puts the current one into a failure message. The tests
// share no state and can run in any order.
TEST(KeyTable, ListsEachSDLKeyOnce)
{
    std::set<SDL_Keycode> seen;
    for (const KeyTable::Key& key : KeyTable::Keys())
        EXPECT_TRUE(seen.insert(key.sdl).second) << SDL_GetKeyName(key.sdl);
    // The set carries over from the first loop, so a code listed both as a key and as a modifier
    // fails too.
    for (const KeyTable::Modifier& modifier : KeyTable::Modifiers())
        EXPECT_TRUE(seen.insert(modifier.sdl).second) << SDL_GetKeyName(modifier.sdl);
}

TEST(KeyTable, KeysGoBothWays)
{
    for (const KeyTable::Key& key : KeyTable::Keys()) {
        SCOPED_TRACE(SDL_GetKeyName(key.sdl));
        const KeyTable::Key* found = KeyTable::KeyFromSDL(key.sdl);
        // Compares addresses, not contents: the lookup has to hand out the table's own row. A
        // second row with the same SDL code would be caught here as well.
        ASSERT_EQ(found, &key);
        EXPECT_FALSE(KeyTable::IsModifierKey(key.sdl));
        // Function keys share one byte, so the way back goes through functionKey. For the others
        // functionKey is 0 and the byte alone has to identify the key.
        if (key.functionKey != 0) {
            EXPECT_EQ(key.byte, B_FUNCTION_KEY);
            EXPECT_EQ(KeyTable::SDLFunctionKey(key.functionKey), key.sdl);
            continue;
        }
        EXPECT_NE(key.byte, B_FUNCTION_KEY);
        if (key.sdl == SDLK_KP_ENTER) {
            // The keypad's Enter is B_ENTER, which goes back to Return.
            EXPECT_EQ(key.byte, B_ENTER);
            EXPECT_EQ(KeyTable::SDLKeyFor(key.byte), SDLK_RETURN);
            continue;
        }
        EXPECT_EQ(KeyTable::SDLKeyFor(key.byte), key.sdl);
    }
}

// Starts from the platform's codes instead of the table. A row missing from the table would go
// unnoticed in a walk over the table, but fails here.
TEST(KeyTable, PlatformKeysGoBothWays)
{
    const uint8 bytes[] = {B_ENTER,  B_TAB,        B_BACKSPACE,   B_ESCAPE,   B_DELETE,
                           B_INSERT, B_LEFT_ARROW, B_RIGHT_ARROW, B_UP_ARROW, B_DOWN_ARROW,
                           B_HOME,   B_END,        B_PAGE_UP,     B_PAGE_DOWN};
    for (uint8 byte : bytes) {
        SCOPED_TRACE(int(byte));
        const KeyTable::Key* key = KeyTable::KeyFromSDL(KeyTable::SDLKeyFor(byte));
        // Stops the test before the null pointer would be read below.
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->byte, byte);
        EXPECT_EQ(key->functionKey, 0u);
    }
    // Counts through the codes, which relies on B_F1_KEY to B_F12_KEY being consecutive.
    for (uint32 function = B_F1_KEY; function <= B_F12_KEY; function++) {
        SCOPED_TRACE(function);
        const KeyTable::Key* key = KeyTable::KeyFromSDL(KeyTable::SDLFunctionKey(function));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->byte, B_FUNCTION_KEY);
        EXPECT_EQ(key->functionKey, function);
    }
}

TEST(KeyTable, CharactersAndUnknownCodesAreNotListed)
{
    EXPECT_EQ(KeyTable::KeyFromSDL(SDLK_a), nullptr);
    EXPECT_EQ(KeyTable::KeyFromSDL(SDLK_SPACE), nullptr);
    EXPECT_EQ(KeyTable::KeyFromSDL(SDLK_F13), nullptr);
    EXPECT_EQ(KeyTable::SDLKeyFor('a'), SDLK_UNKNOWN);
    // A function key's byte alone does not say which one.
    EXPECT_EQ(KeyTable::SDLKeyFor(B_FUNCTION_KEY), SDLK_UNKNOWN);
    // 0 is what rows that are not function keys carry, so the lookup must not match one of those.
    EXPECT_EQ(KeyTable::SDLFunctionKey(0), SDLK_UNKNOWN);
    EXPECT_EQ(KeyTable::SDLFunctionKey(B_F12_KEY + 1), SDLK_UNKNOWN);
}

TEST(KeyTable, ModifiersGoBothWays)
{
    // Collects the SDL bits that have a platform modifier. Keys without one are skipped by the
    // continue below, since their bits could not survive the way back.
    Uint16 all = 0;
    for (const KeyTable::Modifier& modifier : KeyTable::Modifiers()) {
        SCOPED_TRACE(SDL_GetKeyName(modifier.sdl));
        EXPECT_TRUE(KeyTable::IsModifierKey(modifier.sdl));
        if (modifier.modifiers == 0) {
            // A modifier key the platform has no modifier for sets nothing.
            EXPECT_EQ(KeyTable::ModifiersFromSDL(modifier.state), 0u);
            continue;
        }
        EXPECT_EQ(KeyTable::ModifiersFromSDL(modifier.state), modifier.modifiers);
        // Here modifiers is the full set for one physical key, side included, so the exact SDL
        // state comes back.
        EXPECT_EQ(KeyTable::SDLModifiers(modifier.modifiers), modifier.state);
        all |= modifier.state;
    }
    // All of them held at once.
    EXPECT_EQ(KeyTable::SDLModifiers(KeyTable::ModifiersFromSDL(all)), all);
    EXPECT_EQ(KeyTable::SDLModifiers(0), 0);
    EXPECT_EQ(KeyTable::ModifiersFromSDL(0), 0u);
}

// The way back is not symmetric: B_SHIFT_KEY becomes KMOD_LSHIFT, and that state reads as
// B_SHIFT_KEY with B_LEFT_SHIFT_KEY. The table therefore spells out the result of the full trip in
// its own column.
TEST(KeyTable, AModifierWithoutItsSideGoesBackToTheLeftKey)
{
    struct Case {
        uint32 modifier;
        SDL_Keycode key;
        Uint16 state;
        uint32 back; // what the platform reads from that state
    };
    const Case cases[] = {
        {B_SHIFT_KEY, SDLK_LSHIFT, KMOD_LSHIFT, B_SHIFT_KEY | B_LEFT_SHIFT_KEY},
        // Ctrl is Command and Control at once, whichever was asked for.
        {B_COMMAND_KEY, SDLK_LCTRL, KMOD_LCTRL,
         B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY},
        {B_CONTROL_KEY, SDLK_LCTRL, KMOD_LCTRL,
         B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY},
        {B_COMMAND_KEY | B_CONTROL_KEY, SDLK_LCTRL, KMOD_LCTRL,
         B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY},
        {B_OPTION_KEY, SDLK_LALT, KMOD_LALT, B_OPTION_KEY | B_LEFT_OPTION_KEY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifier);
        const KeyTable::Modifier* key = KeyTable::ModifierKeyFor(c.modifier);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->sdl, c.key);
        EXPECT_EQ(KeyTable::SDLModifiers(c.modifier), c.state);
        EXPECT_EQ(KeyTable::ModifiersFromSDL(KeyTable::SDLModifiers(c.modifier)), c.back);
    }
    // Modifiers without a side are resolved one by one, so three of them give three left keys.
    EXPECT_EQ(KeyTable::SDLModifiers(B_SHIFT_KEY | B_COMMAND_KEY | B_OPTION_KEY),
              KMOD_LSHIFT | KMOD_LCTRL | KMOD_LALT);
    // The side, when given, is kept.
    EXPECT_EQ(KeyTable::SDLModifiers(B_SHIFT_KEY | B_RIGHT_SHIFT_KEY), KMOD_RSHIFT);
    // The side's bit is enough by itself, without B_OPTION_KEY next to it.
    EXPECT_EQ(KeyTable::SDLModifiers(B_RIGHT_OPTION_KEY), KMOD_RALT);
    // No key holds these.
    EXPECT_EQ(KeyTable::ModifierKeyFor(B_SCROLL_LOCK), nullptr);
    EXPECT_EQ(KeyTable::ModifierKeyFor(B_MENU_KEY), nullptr);
    // An empty mask finds no key; it must not match a row whose modifiers are 0.
    EXPECT_EQ(KeyTable::ModifierKeyFor(0), nullptr);
}

// SDL has a number and a mask for a button, where the platform uses one bit for both. That is why
// button.button is checked against the single and the plural functions alike.
TEST(KeyTable, ButtonsGoBothWays)
{
    Uint32 all = 0;
    for (const KeyTable::Button& button : KeyTable::Buttons()) {
        SCOPED_TRACE(int(button.sdl));
        EXPECT_EQ(KeyTable::ButtonFromSDL(button.sdl), button.button);
        EXPECT_EQ(KeyTable::SDLButton(button.button), button.sdl);
        EXPECT_EQ(KeyTable::ButtonsFromSDL(button.mask), button.button);
        EXPECT_EQ(KeyTable::SDLButtons(button.button), button.mask);
        all |= button.mask;
    }
    EXPECT_EQ(KeyTable::SDLButtons(KeyTable::ButtonsFromSDL(all)), all);
    // The platform has no side buttons; SDLButton takes exactly one button.
    EXPECT_EQ(KeyTable::ButtonFromSDL(SDL_BUTTON_X1), 0u);
    EXPECT_EQ(KeyTable::ButtonsFromSDL(SDL_BUTTON_X1MASK), 0u);
    EXPECT_EQ(KeyTable::SDLButton(0), 0);
    // Two buttons have no single SDL number, so the answer is 0. SDLButtons is the one that takes
    // a combination.
    EXPECT_EQ(KeyTable::SDLButton(B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON), 0);
}

} // namespace
