// Constants of the interface kit with the platform's values: resizing modes, view and
// window flags, window types, looks and feels, key codes, modifiers, mouse buttons.
#pragma once

#include "kits/support/SupportDefs.h"

// Resizing modes. Each edge of a view has four bits saying what it stays at a fixed
// distance from when the parent resizes: the top edge in bits 12-15, the left edge in
// bits 8-11, the bottom edge in bits 4-7, the right edge in bits 0-3; the values name the
// parent's edge (1 top, 2 left, 3 bottom, 4 right, 5 centre). B_FOLLOW_NONE behaves as
// B_FOLLOW_LEFT | B_FOLLOW_TOP.
constexpr uint32 _ResizingRule(uint32 top, uint32 left, uint32 bottom, uint32 right)
{
    return (top << 12) | (left << 8) | (bottom << 4) | right;
}
enum : uint32 {
    _VIEW_TOP_ = 1,
    _VIEW_LEFT_ = 2,
    _VIEW_BOTTOM_ = 3,
    _VIEW_RIGHT_ = 4,
    _VIEW_CENTER_ = 5,
};
enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT = _ResizingRule(0, _VIEW_LEFT_, 0, _VIEW_LEFT_),         // 0x0202
    B_FOLLOW_RIGHT = _ResizingRule(0, _VIEW_RIGHT_, 0, _VIEW_RIGHT_),      // 0x0404
    B_FOLLOW_LEFT_RIGHT = _ResizingRule(0, _VIEW_LEFT_, 0, _VIEW_RIGHT_),  // 0x0204
    B_FOLLOW_H_CENTER = _ResizingRule(0, _VIEW_CENTER_, 0, _VIEW_CENTER_), // 0x0505
    B_FOLLOW_TOP = _ResizingRule(_VIEW_TOP_, 0, _VIEW_TOP_, 0),            // 0x1010
    B_FOLLOW_BOTTOM = _ResizingRule(_VIEW_BOTTOM_, 0, _VIEW_BOTTOM_, 0),   // 0x3030
    B_FOLLOW_TOP_BOTTOM = _ResizingRule(_VIEW_TOP_, 0, _VIEW_BOTTOM_, 0),  // 0x1030
    B_FOLLOW_V_CENTER = _ResizingRule(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0), // 0x5050
    B_FOLLOW_ALL_SIDES = B_FOLLOW_TOP_BOTTOM | B_FOLLOW_LEFT_RIGHT,        // 0x1234
    B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum : uint32 {
    B_FULL_UPDATE_ON_RESIZE = 0x80000000u, // the whole view is redrawn when it resizes
    B_WILL_DRAW = 0x20000000u,             // Draw is called; without it only the view colour
    B_PULSE_NEEDED = 0x10000000u,
    B_NAVIGABLE_JUMP = 0x08000000u,
    B_FRAME_EVENTS = 0x04000000u, // FrameMoved and FrameResized are called
    B_NAVIGABLE = 0x02000000u,    // Tab can give the view the focus
    B_SUBPIXEL_PRECISE = 0x01000000u,
    B_DRAW_ON_CHILDREN = 0x00800000u,
    B_INPUT_METHOD_AWARE = 0x00400000u,
};

// Event masks for BView::SetEventMask and SetMouseEventMask.
enum : uint32 {
    B_POINTER_EVENTS = 0x00000001,
    B_KEYBOARD_EVENTS = 0x00000002,
};
enum : uint32 {
    B_LOCK_WINDOW_FOCUS = 0x00000001,
    B_SUSPEND_VIEW_FOCUS = 0x00000002,
    B_NO_POINTER_HISTORY = 0x00000004,
};

// The transit argument of MouseMoved.
enum : uint32 {
    B_ENTERED_VIEW = 0,
    B_INSIDE_VIEW = 1,
    B_EXITED_VIEW = 2,
    B_OUTSIDE_VIEW = 3,
};

enum window_type : uint32 {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

enum window_look : uint32 {
    B_BORDERED_WINDOW_LOOK = 20,
    B_NO_BORDER_WINDOW_LOOK = 19,
    B_TITLED_WINDOW_LOOK = 1,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel : uint32 {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_SUBSET_WINDOW_FEEL = 2,
    B_MODAL_APP_WINDOW_FEEL = 1, // while shown, the application's other windows take no input
    B_MODAL_ALL_WINDOW_FEEL = 3,
    B_FLOATING_SUBSET_WINDOW_FEEL = 5,
    B_FLOATING_APP_WINDOW_FEEL = 4,
    B_FLOATING_ALL_WINDOW_FEEL = 6,
};

// Window flags.
enum : uint32 {
    B_NOT_MOVABLE = 0x00000001,
    B_NOT_RESIZABLE = 0x00000002,
    B_NOT_H_RESIZABLE = 0x00000004,
    B_NOT_V_RESIZABLE = 0x00000008,
    B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
    B_NOT_CLOSABLE = 0x00000020,
    B_NOT_ZOOMABLE = 0x00000040,
    B_AVOID_FRONT = 0x00000080,
    B_NO_WORKSPACE_ACTIVATION = 0x00000100,
    B_OUTLINE_RESIZE = 0x00001000,
    B_AVOID_FOCUS = 0x00002000,
    B_NOT_MINIMIZABLE = 0x00004000,
    B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
    B_ASYNCHRONOUS_CONTROLS = 0x00080000,
    B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

// Workspaces.
enum : uint32 {
    B_CURRENT_WORKSPACE = 0,
    B_ALL_WORKSPACES = 0xffffffffu,
};

// Key codes: the first byte of a B_KEY_DOWN's "bytes" for keys that are not characters.
enum : uint8 {
    B_BACKSPACE = 0x08,
    B_RETURN = 0x0a,
    B_ENTER = 0x0a,
    B_SPACE = 0x20,
    B_TAB = 0x09,
    B_ESCAPE = 0x1b,
    B_SUBSTITUTE = 0x1a,
    B_LEFT_ARROW = 0x1c,
    B_RIGHT_ARROW = 0x1d,
    B_UP_ARROW = 0x1e,
    B_DOWN_ARROW = 0x1f,
    B_INSERT = 0x05,
    B_DELETE = 0x7f,
    B_HOME = 0x01,
    B_END = 0x04,
    B_PAGE_UP = 0x0b,
    B_PAGE_DOWN = 0x0c,
    B_FUNCTION_KEY = 0x10,
};

// Function keys: the "key" of a B_KEY_DOWN whose byte is B_FUNCTION_KEY.
enum : uint32 {
    B_F1_KEY = 0x02,
    B_F2_KEY = 0x03,
    B_F3_KEY = 0x04,
    B_F4_KEY = 0x05,
    B_F5_KEY = 0x06,
    B_F6_KEY = 0x07,
    B_F7_KEY = 0x08,
    B_F8_KEY = 0x09,
    B_F9_KEY = 0x0a,
    B_F10_KEY = 0x0b,
    B_F11_KEY = 0x0c,
    B_F12_KEY = 0x0d,
};

// Modifier keys, as in the "modifiers" field of input messages. The Linux Ctrl key is
// the platform's Command key: it sets B_COMMAND_KEY and B_CONTROL_KEY together. Alt sets
// B_OPTION_KEY.
enum : uint32 {
    B_SHIFT_KEY = 0x00000001,
    B_COMMAND_KEY = 0x00000002,
    B_CONTROL_KEY = 0x00000004,
    B_CAPS_LOCK = 0x00000008,
    B_SCROLL_LOCK = 0x00000010,
    B_NUM_LOCK = 0x00000020,
    B_OPTION_KEY = 0x00000040,
    B_MENU_KEY = 0x00000080,
    B_LEFT_SHIFT_KEY = 0x00000100,
    B_RIGHT_SHIFT_KEY = 0x00000200,
    B_LEFT_COMMAND_KEY = 0x00000400,
    B_RIGHT_COMMAND_KEY = 0x00000800,
    B_LEFT_CONTROL_KEY = 0x00001000,
    B_RIGHT_CONTROL_KEY = 0x00002000,
    B_LEFT_OPTION_KEY = 0x00004000,
    B_RIGHT_OPTION_KEY = 0x00008000,
};

// Mouse buttons, as in the "buttons" field of mouse messages.
enum : uint32 {
    B_PRIMARY_MOUSE_BUTTON = 0x01,
    B_SECONDARY_MOUSE_BUTTON = 0x02,
    B_TERTIARY_MOUSE_BUTTON = 0x04,
};

enum alignment : uint32 {
    B_ALIGN_LEFT = 0,
    B_ALIGN_RIGHT = 1,
    B_ALIGN_CENTER = 2,
};

enum vertical_alignment : uint32 {
    B_ALIGN_TOP = 0x10,
    B_ALIGN_MIDDLE = 0x20,
    B_ALIGN_BOTTOM = 0x30,
};

enum orientation : uint32 {
    B_HORIZONTAL = 0,
    B_VERTICAL = 1,
};

enum border_style : uint32 {
    B_PLAIN_BORDER = 0,
    B_FANCY_BORDER = 1,
    B_NO_BORDER = 2,
};

// How alert and tab widths are chosen.
enum button_width : uint32 {
    B_WIDTH_AS_USUAL = 0,
    B_WIDTH_FROM_WIDEST = 1,
    B_WIDTH_FROM_LABEL = 2,
};

enum alert_type : uint32 {
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT = 1,
    B_IDEA_ALERT = 2,
    B_WARNING_ALERT = 3,
    B_STOP_ALERT = 4,
};

// The modifier keys held right now.
uint32 modifiers();
