// Constants of the file panels, with the platform's values.
#pragma once

#include "kits/support/SupportDefs.h"

enum file_panel_mode {
    B_OPEN_PANEL,
    B_SAVE_PANEL,
};

enum file_panel_button {
    B_CANCEL_BUTTON,
    B_DEFAULT_BUTTON,
};

// The kinds of entries an open panel lets the user choose; 0 means B_FILE_NODE.
enum : uint32 {
    B_FILE_NODE = 0x01,
    B_SYMLINK_NODE = 0x02,
    B_DIRECTORY_NODE = 0x04,
    B_ANY_NODE = 0x07,
};

// What a save panel sends when it was given no message of its own.
constexpr uint32 B_SAVE_REQUESTED = FourCC("SAVE");
