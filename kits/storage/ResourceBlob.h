// The byte form of an executable's resource table, built by tools/rescompile and linked
// into the ELF section kResourceSection. All integers are little endian:
//
//   "TVKR"  uint32 version (1)  uint32 count
//   count times: uint32 type  int32 id  uint32 name length  name bytes (no NUL)
//                uint32 data size  data bytes
//
// Nothing may follow the last entry.
#pragma once

#include <string>
#include <vector>

#include "kits/support/SupportDefs.h"

constexpr const char* kResourceSection = ".tvk_rsrc";
constexpr uint32 kResourceBlobVersion = 1;
constexpr size_t kMaxResourceNameLength = 255;

struct ResourceEntry {
    type_code type = 0;
    int32 id = 0;
    std::string name;
    std::vector<uint8> data;
};

// B_BAD_DATA for a wrong magic or version, any length that runs past the end, a name
// longer than kMaxResourceNameLength, two entries with one type and id, or trailing
// bytes. On failure `entries` is left empty.
status_t ParseResourceBlob(const uint8* bytes, size_t size, std::vector<ResourceEntry>* entries);

// B_BAD_VALUE for names that are too long or duplicate type and id pairs.
status_t FlattenResourceBlob(const std::vector<ResourceEntry>& entries, std::vector<uint8>* blob);
