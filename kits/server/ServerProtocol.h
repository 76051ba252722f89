// What the display server posts to a window's loop, in one place. Every input message
// carries "when" (int64, microseconds) and the fields below; coordinates are in the
// window's content area unless named "screen_".
#pragma once

#include "kits/app/AppDefs.h"

// B_MOUSE_DOWN, B_MOUSE_UP, B_MOUSE_MOVED:
//   "where" BPoint, "screen_where" BPoint, "buttons" int32 (held after the event),
//   "modifiers" int32; B_MOUSE_DOWN also "clicks" int32 (2 for a double click).
//   B_MOUSE_MOVED with "be:exited" bool true: the pointer left the window.
// B_MOUSE_WHEEL_CHANGED: "be:wheel_delta_x", "be:wheel_delta_y" float (positive: right,
//   down), "where", "modifiers".
// B_KEY_DOWN, B_KEY_UP: "bytes" string (UTF-8 of one character, or the key code of
//   InterfaceDefs.h for keys that are not characters), "byte" int8 (its first byte),
//   "key" int32 (the SDL scancode, 0 for typed text; for function keys B_F1_KEY to
//   B_F12_KEY), "raw_char" int32 (the character
//   without modifiers), "modifiers" int32, "be:repeat" int32 for key repeats.
// B_MODIFIERS_CHANGED: "modifiers", "be:old_modifiers" int32.
// B_SIMPLE_DATA (a drop of files): "refs" entry_ref, one per file in order; "where"
//   BPoint; "_drop_point_" BPoint on the screen. Posted with WasDropped() true. A drop
//   from another program also has "be:drop_token" int32: the window answers it with
//   DisplayServer::DropTaken once a view took the files or none did, and the drag
//   source hears which.
// B_QUIT_REQUESTED: the close box (never for B_NOT_CLOSABLE windows).
// B_WINDOW_ACTIVATED: "active" bool: the window gained or lost the keyboard focus (the
//   server's rule of DisplayServer.h decides, not the window manager alone).
// B_WINDOW_MOVED: "where" BPoint, the content's new left-top on the screen, when the
//   user or the window manager moved the window.
// B_WINDOW_RESIZED: "width", "height" int32, the content's new size minus one (as
//   BRect::Width()), when the user or the window manager resized it.
// _POPUP_DISMISSED_: to a shown pop-up: a press elsewhere, or the application's losing
//   the focus, closed it; the pop-up hides itself.
//
// Exposed parts of a window are repainted by the server from the window's last frame;
// the window is not told.

enum : uint32 {
    _POPUP_DISMISSED_ = FourCC("_PDM"),
};
