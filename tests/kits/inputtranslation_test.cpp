// What message a key or typed text makes, read from the key table: no window and no
// video needed.
#include <gtest/gtest.h>

#include <string>

#include "kits/app/AppDefs.h"
#include "kits/server/InputTranslation.h"
#include "kits/support/InputDefs.h"

namespace
{

// Feeds hand-made SDL key events and typed text to the translation and checks the messages that
// come out. KeyEvent fills an event, and InputTranslation::Key tells by its result whether it made
// a message of it. A plain character's press is refused there, and InputTranslation::Text gives
// the key-down for typed characters instead. SDL modifier bits go in, and the B_ masks are
// expected in the message.
SDL_KeyboardEvent KeyEvent(bool down, SDL_Keycode key, SDL_Scancode scancode,
                           Uint16 mod = KMOD_NONE, bool repeat = false)
{
    SDL_KeyboardEvent event;
    // Zeroing first gives the fields not set below, such as the timestamp and window, a defined
    // value.
    SDL_zero(event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.repeat = repeat ? 1 : 0;
    event.keysym.sym = key;
    event.keysym.scancode = scancode;
    event.keysym.mod = mod;
    return event;
}

struct KeyCase {
    const char* what;
    SDL_KeyboardEvent event;
    uint32 message;
    // The text expected in "bytes"; it must not be empty, as its first byte is also compared with
    // "byte".
    std::string bytes;
    // The SDL scancode in most rows, but B_F5_KEY in the F5 row, where "bytes" holds the same
    // "\x10" whichever function key it is meant for.
    int32 key;
    int32 rawChar;
    uint32 modifiers;
};

TEST(InputTranslation, KeysMakeKeyMessagesWithTheTablesCodes)
{
    // One left Ctrl is expected to set four bits: command and control, each with its left-hand
    // variant.
    const uint32 ctrl = B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY;
    // In the shortcut row Shift alters "bytes" to "S" while the raw character stays 's'. The
    // release of Q makes a message even though a plain character's press does not.
    const KeyCase cases[] = {
        {"Return", KeyEvent(true, SDLK_RETURN, SDL_SCANCODE_RETURN), B_KEY_DOWN, "\n",
         SDL_SCANCODE_RETURN, B_ENTER, 0},
        {"the keypad's Enter", KeyEvent(true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), B_KEY_DOWN,
         "\n", SDL_SCANCODE_KP_ENTER, B_ENTER, 0},
        {"an arrow's release", KeyEvent(false, SDLK_LEFT, SDL_SCANCODE_LEFT), B_KEY_UP, "\x1c",
         SDL_SCANCODE_LEFT, B_LEFT_ARROW, 0},
        {"F5: the function key in \"key\"", KeyEvent(true, SDLK_F5, SDL_SCANCODE_F5), B_KEY_DOWN,
         "\x10", int32(B_F5_KEY), B_FUNCTION_KEY, 0},
        {"a shortcut: Ctrl and Shift with a letter",
         KeyEvent(true, SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL | KMOD_LSHIFT), B_KEY_DOWN, "S",
         SDL_SCANCODE_S, 's', ctrl | B_SHIFT_KEY | B_LEFT_SHIFT_KEY},
        {"a character's release", KeyEvent(false, SDLK_q, SDL_SCANCODE_Q), B_KEY_UP, "q",
         SDL_SCANCODE_Q, 'q', 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        BMessage message;
        ASSERT_TRUE(InputTranslation::Key(c.event, &message));
        EXPECT_EQ(message.what, c.message);
        EXPECT_EQ(std::string(message.GetString("bytes", "")), c.bytes);
        int8 byte = 0;
        EXPECT_EQ(message.FindInt8("byte", &byte), B_OK);
        EXPECT_EQ(byte, int8(c.bytes[0]));
        // No row expects -1, so a missing field fails here instead of passing as a real value.
        EXPECT_EQ(message.GetInt32("key", -1), c.key);
        EXPECT_EQ(message.GetInt32("raw_char", -1), c.rawChar);
        // A missing field becomes 0xffffffff after the cast, so it can't pass for the 0 that most
        // rows expect.
        EXPECT_EQ(uint32(message.GetInt32("modifiers", -1)), c.modifiers);
        // A first press must leave the field out altogether, not set it to 0.
        EXPECT_FALSE(message.HasData("be:repeat"));
        int64 when = 0;
        EXPECT_EQ(message.FindInt64("when", &when), B_OK);
    }
}

TEST(InputTranslation, ACharacterPressedWithoutCommandOrOptionComesAsText)
{
    BMessage message;
    EXPECT_FALSE(InputTranslation::Key(KeyEvent(true, SDLK_a, SDL_SCANCODE_A), &message));
    EXPECT_FALSE(
        InputTranslation::Key(KeyEvent(true, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT), &message));
    // Keys the platform has no code for make nothing.
    EXPECT_FALSE(InputTranslation::Key(KeyEvent(true, SDLK_F13, SDL_SCANCODE_F13), &message));
}

TEST(InputTranslation, AModifierKeyChangesTheModifiers)
{
    BMessage message;
    ASSERT_TRUE(
        InputTranslation::Key(KeyEvent(true, SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT), &message));
    EXPECT_EQ(message.what, uint32(B_MODIFIERS_CHANGED));
    EXPECT_EQ(uint32(message.GetInt32("modifiers", 0)), B_OPTION_KEY | B_RIGHT_OPTION_KEY);
    EXPECT_TRUE(message.HasData("be:old_modifiers"));
    // The same message is used again, so the 0 expected below also shows that the Option bits from
    // the first call are gone. The left GUI key still makes a message, though it adds no modifier
    // bit.
    ASSERT_TRUE(
        InputTranslation::Key(KeyEvent(true, SDLK_LGUI, SDL_SCANCODE_LGUI, KMOD_LGUI), &message));
    EXPECT_EQ(message.what, uint32(B_MODIFIERS_CHANGED));
    EXPECT_EQ(message.GetInt32("modifiers", -1), 0);
}

TEST(InputTranslation, AHeldKeyRepeats)
{
    BMessage message;
    ASSERT_TRUE(InputTranslation::Key(KeyEvent(true, SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, true),
                                      &message));
    EXPECT_EQ(message.GetInt32("be:repeat", 0), 1);
}

TEST(InputTranslation, TextMakesOneKeyDownPerCharacter)
{
    // Five bytes make four messages: 'a', 'B', the two-byte UTF-8 character C3 A9, and FF, which
    // is never valid in UTF-8 but still comes through by itself.
    const std::vector<BMessage> messages =
        InputTranslation::Text("aB\xc3\xa9\xff", B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
    // Stopping on a wrong count keeps the loop from indexing past the end of "expected".
    ASSERT_EQ(messages.size(), 4u);
    const struct {
        const char* bytes;
        // The raw character is the unshifted one, so "B" gives 'b'; the two entries outside ASCII
        // give 0.
        int32 rawChar;
    } expected[] = {{"a", 'a'}, {"B", 'b'}, {"\xc3\xa9", 0}, {"\xff", 0}};
    for (size_t i = 0; i < messages.size(); i++) {
        SCOPED_TRACE(i);
        const BMessage& message = messages[i];
        EXPECT_EQ(message.what, uint32(B_KEY_DOWN));
        EXPECT_STREQ(message.GetString("bytes", ""), expected[i].bytes);
        // Text carries no key code, so 0 must be stored; the default of -1 tells that from a
        // missing field.
        EXPECT_EQ(message.GetInt32("key", -1), 0);
        EXPECT_EQ(message.GetInt32("raw_char", -1), expected[i].rawChar);
        EXPECT_EQ(uint32(message.GetInt32("modifiers", 0)), B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
    }
}

} // namespace
