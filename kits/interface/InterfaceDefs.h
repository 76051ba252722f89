// Constants of the interface kit with the platform's values: resizing modes, view flags,
// event masks, alignments, borders and alert types; the window and input constants that
// the display server shares come from the floor below the kits.
#pragma once

#include "kits/support/InputDefs.h"
#include "kits/support/SupportDefs.h"
#include "kits/support/WindowDefs.h"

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
