// PNG files of bitmaps, for tests that compare pictures and for looking at what a window
// shows. Kit-internal.
#pragma once

#include <memory>

#include "kits/support/SupportDefs.h"

class BBitmap;

// Writes a B_RGB32 (opaque), B_RGBA32 or B_CMAP8 bitmap; B_BAD_VALUE for others,
// B_IO_ERROR when the file cannot be written.
status_t WritePNG(const BBitmap& bitmap, const char* path);
// Reads a PNG into a new B_RGBA32 bitmap; B_ENTRY_NOT_FOUND or B_BAD_DATA on failure.
status_t ReadPNG(const char* path, std::unique_ptr<BBitmap>* bitmap);
