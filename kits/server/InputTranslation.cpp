// Sections: the window of an event; windows; the pointer; keys and text; drops.
#include "kits/server/InputTranslation.h"

#include <algorithm>
#include <chrono>

#include "kits/app/AppDefs.h"
#include "kits/server/KeyTable.h"
#include "kits/support/EntryRef.h"
#include "kits/support/InputDefs.h"

namespace
{

// Microseconds on the steady clock, which never runs backwards when the system time is set. The
// values order and space events, but they are not a date.
int64 Now()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Splits UTF-8 text into its characters; a broken byte stands alone.
std::vector<std::string> SplitCharacters(const char* text)
{
    // The text must end in a zero byte and must not be null, since the loop reads until that zero.
    std::vector<std::string> result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        int length = 1;
        // The lead byte's high bits promise the length: 0xC3 begins two bytes, 0xE2 three and 0xF0
        // four. Everything else, a stray continuation byte included, counts as one.
        if ((*p & 0xe0) == 0xc0)
            length = 2;
        else if ((*p & 0xf0) == 0xe0)
            length = 3;
        else if ((*p & 0xf8) == 0xf0)
            length = 4;
        int valid = 1;
        // The terminating zero is no continuation byte, so a sequence cut off by the end of the
        // text stops here and nothing past the end is read.
        while (valid < length && (p[valid] & 0xc0) == 0x80)
            valid++;
        // After a broken sequence only its lead byte is consumed, so the bytes behind it are
        // looked at afresh: E2 82 41 gives E2, 82 and 41 as three pieces, and the A survives.
        if (valid < length)
            length = 1;
        result.emplace_back(reinterpret_cast<const char*>(p), size_t(length));
        p += length;
    }
    return result;
}

// The fields that button, move and exit messages share. The screen position is the sum of both
// points: where (10, 20) with origin (100, 50) gives (110, 70).
BMessage Pointer(uint32 what, BPoint where, BPoint origin, uint32 buttons, uint32 modifiers)
{
    BMessage message(what);
    message.AddInt64("when", Now());
    message.AddPoint("where", where);
    message.AddPoint("screen_where", where + origin);
    message.AddInt32("buttons", int32(buttons));
    message.AddInt32("modifiers", int32(modifiers));
    return message;
}

} // namespace

// --- The window of an event -------------------------------------------------------------

const Uint32* InputTranslation::WindowIDField(const SDL_Event& event)
{
    // The cast selects the other overload, which only takes an address and writes nothing, so one
    // switch serves both.
    return WindowIDField(const_cast<SDL_Event&>(event));
}

Uint32* InputTranslation::WindowIDField(SDL_Event& event)
{
    // The ID sits in a different member of SDL's event union for each type, so the type must be
    // checked before the field is touched. The pointer leads into the caller's event and lasts no
    // longer than it; through the non-const overload the caller can also set the ID.
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return &event.window.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return &event.button.windowID;
    case SDL_MOUSEMOTION:
        return &event.motion.windowID;
    case SDL_MOUSEWHEEL:
        return &event.wheel.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return &event.key.windowID;
    case SDL_TEXTINPUT:
        return &event.text.windowID;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        return &event.drop.windowID;
    default:
        return nullptr;
    }
}

// --- Windows ----------------------------------------------------------------------------

BMessage InputTranslation::QuitRequested()
{
    return BMessage(B_QUIT_REQUESTED);
}

BMessage InputTranslation::WindowMoved(BPoint where)
{
    BMessage message(B_WINDOW_MOVED);
    message.AddInt64("when", Now());
    message.AddPoint("where", where);
    return message;
}

BMessage InputTranslation::WindowResized(int width, int height)
{
    BMessage message(B_WINDOW_RESIZED);
    message.AddInt64("when", Now());
    // The size goes out as the distance from the first pixel to the last: 640 by 480 pixels become
    // 639 and 479.
    message.AddInt32("width", width - 1);
    message.AddInt32("height", height - 1);
    return message;
}

// --- The pointer ------------------------------------------------------------------------

BMessage InputTranslation::MouseButton(const SDL_MouseButtonEvent& event, BPoint where,
                                       BPoint origin, uint32 buttons, uint32 modifiers)
{
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    BMessage message = Pointer(down ? B_MOUSE_DOWN : B_MOUSE_UP, where, origin, buttons, modifiers);
    // Only a press carries a click count. It is at least 1, so an event that leaves SDL's count at
    // 0 still reads as a single click.
    if (down)
        message.AddInt32("clicks", std::max(1, int32(event.clicks)));
    return message;
}

BMessage InputTranslation::MouseMoved(BPoint where, BPoint origin, uint32 buttons, uint32 modifiers)
{
    return Pointer(B_MOUSE_MOVED, where, origin, buttons, modifiers);
}

BMessage InputTranslation::MouseExited(BPoint where, BPoint origin, uint32 buttons,
                                       uint32 modifiers)
{
    BMessage message = Pointer(B_MOUSE_MOVED, where, origin, buttons, modifiers);
    // An exit is an ordinary move message with this flag added; a receiver tells the two apart by
    // the flag alone.
    message.AddBool("be:exited", true);
    return message;
}

BMessage InputTranslation::Wheel(const SDL_MouseWheelEvent& event, BPoint where, uint32 modifiers)
{
    float dx = event.preciseX;
    // SDL counts scrolling away from the user as positive, while the message counts it as
    // negative. A preciseY of 1 gives -1 here, and a flipped wheel turns it back to 1.
    float dy = -event.preciseY;
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
    }
    BMessage message(B_MOUSE_WHEEL_CHANGED);
    message.AddInt64("when", Now());
    message.AddFloat("be:wheel_delta_x", dx);
    message.AddFloat("be:wheel_delta_y", dy);
    message.AddPoint("where", where);
    message.AddInt32("modifiers", int32(modifiers));
    return message;
}

// --- Keys and text ----------------------------------------------------------------------

bool InputTranslation::Key(const SDL_KeyboardEvent& event, BMessage* message)
{
    const bool down = event.type == SDL_KEYDOWN;
    const SDL_Keycode key = event.keysym.sym;
    const uint32 modifiers = KeyTable::ModifiersFromSDL(event.keysym.mod);
    // Modifier keys are dealt with first, for press and release alike, so none of them ever
    // becomes a B_KEY_DOWN or B_KEY_UP.
    if (KeyTable::IsModifierKey(key)) {
        *message = BMessage(B_MODIFIERS_CHANGED);
        message->AddInt64("when", Now());
        message->AddInt32("modifiers", int32(modifiers));
        // The state before this key: the same with this key's own bit flipped.
        message->AddInt32("be:old_modifiers", int32(modifiers));
        return true;
    }
    std::string bytes;
    int32 rawChar = 0;
    int32 code = int32(event.keysym.scancode);
    // Table keys come before the character ranges and need no modifier. A function key replaces
    // the scancode with its own code, because the byte is the same for all of them.
    if (const KeyTable::Key* special = KeyTable::KeyFromSDL(key)) {
        bytes.assign(1, char(special->byte));
        rawChar = special->byte;
        if (special->functionKey != 0)
            code = int32(special->functionKey);
    } else if (key >= 32 && key < 127 && (modifiers & (B_COMMAND_KEY | B_OPTION_KEY))) {
        // Shortcuts: typed text comes as SDL_TEXTINPUT, except with Ctrl or Alt held.
        char c = char(key);
        // Taken before Shift is applied: Ctrl+Shift+S has the raw character s and the bytes S.
        // Shift changes letters only, so Ctrl+Shift+1 keeps 1.
        rawChar = c;
        if ((modifiers & B_SHIFT_KEY) && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        bytes.assign(1, c);
    } else if (!down && key >= 32 && key < 127) {
        // SDL reports typed text only when it is entered, so the release has to come from the key
        // event. It names the key without Shift: an A that was typed is released as a.
        bytes.assign(1, char(key));
        rawChar = int32(key);
    } else {
        // The caller's message is left untouched on this path.
        return false;
    }
    *message = BMessage(down ? B_KEY_DOWN : B_KEY_UP);
    message->AddInt64("when", Now());
    message->AddString("bytes", bytes.c_str());
    message->AddInt8("byte", int8(bytes[0]));
    message->AddInt32("key", code);
    message->AddInt32("raw_char", rawChar);
    message->AddInt32("modifiers", int32(modifiers));
    if (event.repeat)
        message->AddInt32("be:repeat", 1);
    return true;
}

std::vector<BMessage> InputTranslation::Text(const char* utf8, uint32 modifiers)
{
    std::vector<BMessage> messages;
    for (const std::string& character : SplitCharacters(utf8)) {
        // The reference is used only until the next turn, when the vector may grow and move its
        // messages.
        BMessage& message = messages.emplace_back(B_KEY_DOWN);
        message.AddInt64("when", Now());
        message.AddString("bytes", character.c_str());
        message.AddInt8("byte", int8(character[0]));
        message.AddInt32("key", 0);
        unsigned char first = static_cast<unsigned char>(character[0]);
        // Only ASCII has a raw character, with capitals folded to small letters: A gives 97, while
        // é gives 0 and is found whole in the bytes.
        int32 raw = first < 128 ? first : 0;
        if (raw >= 'A' && raw <= 'Z')
            raw = raw - 'A' + 'a';
        message.AddInt32("raw_char", raw);
        message.AddInt32("modifiers", int32(modifiers));
    }
    return messages;
}

// --- Drops ------------------------------------------------------------------------------

bool InputTranslation::Drop(const std::vector<std::string>& paths, BPoint where, BPoint origin,
                            int32 token, BMessage* message)
{
    *message = BMessage(B_SIMPLE_DATA);
    for (const std::string& path : paths) {
        // The entry itself, not what a link points to: the receiver decides.
        entry_ref ref;
        // A path that cannot be resolved is skipped, so the drop succeeds with the entries that
        // remain.
        if (get_ref_for_path(path.c_str(), &ref) == B_OK)
            message->AddRef("refs", &ref);
    }
    // By now the caller's message has already been replaced, even though the drop is refused.
    if (!message->HasData("refs"))
        return false;
    message->AddInt64("when", Now());
    message->AddPoint("where", where);
    message->AddPoint("_drop_point_", where + origin);
    // A token of zero or less means there is none, and the field is left out.
    if (token > 0)
        message->AddInt32("be:drop_token", token);
    message->SetDropped(true);
    return true;
}
