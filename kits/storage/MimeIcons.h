// The icons of types: kept in memory as B_CMAP8 pixels through the kits' colour map
// (index 255 transparent), rows unpadded, and in the database as PNG files.
#pragma once

#include <string>
#include <vector>

#include "kits/storage/StorageDefs.h"
#include "kits/support/SupportDefs.h"

class BBitmap;

// Whether `which` is one of the sizes the database keeps.
bool IsIconSize(icon_size which);
// Whether `icon` is a valid bitmap `which` pixels square, of a size the database keeps.
bool FitsIcon(const BBitmap* icon, icon_size which);

// The icon's pixels, converted to B_CMAP8; `icon` must fit `which`.
std::vector<uint8> IconPixels(const BBitmap& icon, icon_size which);
// Puts the pixels into `icon`, which must fit `which`.
status_t CopyIconPixels(const std::vector<uint8>& pixels, icon_size which, BBitmap* icon);

// Saves the PNG at `path` as FileSaver saves (through links, keeping its mode, owner and
// attributes), making its folders as needed.
status_t WriteIconFile(const std::string& path, const std::vector<uint8>& pixels, icon_size which);
// The pixels of the PNG at `path`: the map's own colours exactly, others the nearest,
// pixels less than half opaque transparent. B_ENTRY_NOT_FOUND or B_BAD_DATA when it
// cannot be read; B_BAD_DATA when it is not `which` pixels square.
status_t ReadIconFile(const std::string& path, icon_size which, std::vector<uint8>* pixels);
