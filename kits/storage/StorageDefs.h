// Open modes and size limits of the storage kit, with the platform's values.
#pragma once

#include "kits/support/NameLengths.h"
#include "kits/support/SupportDefs.h"

constexpr uint32 B_READ_ONLY = 0;
constexpr uint32 B_WRITE_ONLY = 1;
constexpr uint32 B_READ_WRITE = 2;
constexpr uint32 B_FAIL_IF_EXISTS = 0x0100;
constexpr uint32 B_CREATE_FILE = 0x0200;
constexpr uint32 B_ERASE_FILE = 0x0400;
constexpr uint32 B_OPEN_AT_END = 0x0800;

// The two icon sizes of the platform, in pixels along each edge.
enum icon_size {
    B_MINI_ICON = 16,
    B_LARGE_ICON = 32,
};
