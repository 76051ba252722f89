// Message codes the kits send and understand.
#pragma once

#include "kits/support/SupportDefs.h"

enum : uint32 {
    B_ABOUT_REQUESTED = FourCC("_ABR"),
    B_QUIT_REQUESTED = FourCC("_QRQ"),
    B_READY_TO_RUN = FourCC("_RTR"),
    B_REFS_RECEIVED = FourCC("RREF"),
    B_SIMPLE_DATA = FourCC("DATA"),
    B_SOME_APP_QUIT = FourCC("BRAQ"),
    B_SOME_APP_LAUNCHED = FourCC("BRAS"),
    B_SOME_APP_STATUS_LINE = FourCC("BRSL"),
    B_CANCEL = FourCC("_CNC"),
    B_KEY_DOWN = FourCC("_KYD"),
    B_KEY_UP = FourCC("_KYU"),
    B_MOUSE_DOWN = FourCC("_MDN"),
    B_MOUSE_UP = FourCC("_MUP"),
    B_MOUSE_MOVED = FourCC("_MMV"),
    B_MOUSE_WHEEL_CHANGED = FourCC("_MWC"),
    B_WINDOW_ACTIVATED = FourCC("_ACT"),
    B_WINDOW_MOVED = FourCC("_WMV"),
    B_WINDOW_RESIZED = FourCC("_WRS"),
    B_VIEW_RESIZED = FourCC("_VRS"),
    B_MODIFIERS_CHANGED = FourCC("_MCH"),
    B_PULSE = FourCC("_PUL"),
    B_CUT = FourCC("CCUT"),
    B_COPY = FourCC("COPY"),
    B_PASTE = FourCC("PSTE"),
    B_SELECT_ALL = FourCC("SALL"),
    B_UNDO = FourCC("UNDO"),
    B_NO_REPLY = FourCC("NONE"),
    B_MESSAGE_NOT_UNDERSTOOD = FourCC("_MNU"),
    // Private to the kits: wakes a looper to end its loop.
    _QUIT_LOOPER_ = FourCC("_QUI"),
    // Private to the kits: a window's content must be drawn again.
    _UPDATE_ = FourCC("_UPD"),
};

// Roster watching flags.
enum : uint32 {
    B_REQUEST_LAUNCHED = 0x00000001,
    B_REQUEST_QUIT = 0x00000002,
    B_REQUEST_ACTIVATED = 0x00000004,
    B_REQUEST_STATUS_LINE = 0x00000008,
};

// Application launch flags (the 'APPF' resource).
enum : uint32 {
    B_SINGLE_LAUNCH = 0x0,
    B_MULTIPLE_LAUNCH = 0x1,
    B_EXCLUSIVE_LAUNCH = 0x2,
};
