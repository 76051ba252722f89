// The application's resource table, written out by hand, and a check that an executable
// carries exactly that table.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kits/app/Message.h"
#include "kits/storage/File.h"
#include "kits/storage/Resources.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/TypeConstants.h"

namespace storage_test
{

// The extra 1 takes in the terminating NUL, so an expected string matches only a resource stored
// with its NUL. The text must not be null.
inline std::vector<uint8> CString(const char* text)
{
    return std::vector<uint8>(text, text + strlen(text) + 1);
}

// Appends one version record: each number as four bytes, then a 64-byte short text and a 256-byte
// long one. Five numbers give 20 + 320 = 340 bytes.
inline void PutVersion(std::vector<uint8>* out, std::vector<uint32> numbers, const char* shortInfo,
                       const char* longInfo)
{
    for (uint32 n : numbers) {
        // Least significant byte first, whatever the host's order: 97 becomes 0x61, 0, 0, 0.
        for (int shift = 0; shift < 32; shift += 8)
            out->push_back(uint8(n >> shift));
    }
    // The zero fill pads both texts and ends them, so the short text must stay under 64 bytes and
    // the long one under 256. Nothing here checks that.
    std::vector<uint8> text(64 + 256, 0);
    memcpy(text.data(), shortInfo, strlen(shortInfo));
    memcpy(text.data() + 64, longInfo, strlen(longInfo));
    out->insert(out->end(), text.begin(), text.end());
}

struct Expected {
    type_code type;
    int32 id;
    const char* name;
    std::vector<uint8> bytes; // empty for the icons, checked apart
    // When not 0 this is the length expected; with 0 the length of bytes counts.
    size_t size;              // for the icons and the version records
};

// The application's resource table, written out by hand.
inline std::vector<Expected> ApplicationTable()
{
    // Two records back to back, the second all zeros: 2 * 340 = 680 bytes, the size in the table
    // row.
    std::vector<uint8> versions;
    PutVersion(&versions, {1, 2, 97, 5, 0}, "Tarvik OggVorbis Frontend",
               "Simple GUI frontend for Oggenc, the Ogg Vorbis encoder.");
    PutVersion(&versions, {0, 0, 0, 0, 0}, "", "");
    BMessage types(0);
    types.AddString("types", "text/x-TarvikOggVorbisFronted-list");
    std::vector<uint8> flat = types.Flatten();
    return {
        {B_MIME_STRING_TYPE, 1, "BEOS:APP_SIG",
         CString("application/x-vnd.TarvikOggVorbisFrontend"), 0},
        {B_MIME_STRING_TYPE, 2, "BEOS:TYPE", CString("application/x-vnd.Be-elfexecutable"), 0},
        {B_MESSAGE_TYPE, 1, "BEOS:FILE_TYPES", flat, flat.size()},
        {B_APP_VERSION_TYPE, 1, "BEOS:APP_VERSION", versions, 680},
        {B_APP_FLAGS_TYPE, 1, "BEOS:APP_FLAGS", {1, 0, 0, 0}, 0},
        {B_LARGE_ICON_TYPE, 101, "BEOS:L:STD_ICON", {}, 1024},
        {B_MINI_ICON_TYPE, 101, "BEOS:M:STD_ICON", {}, 256},
    };
}

// A failed ASSERT leaves only this function, so the calling test carries on after it.
inline void ExpectApplicationResources(const char* executable)
{
    BFile file(executable, B_READ_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK) << executable;
    BResources resources;
    ASSERT_EQ(resources.SetTo(&file), B_OK);
    std::vector<Expected> table = ApplicationTable();
    // With every row found below, an equal count means there are no further resources.
    EXPECT_EQ(resources.CountResources(), int32(table.size()));
    for (const Expected& row : table) {
        SCOPED_TRACE(row.name);
        size_t size = 0;
        const void* data = resources.LoadResource(row.type, row.id, &size);
        ASSERT_NE(data, nullptr);
        // The condition groups as (empty or size set): the flags row gives its 4 bytes, an icon
        // row its 1024 or 256.
        ASSERT_EQ(size, row.bytes.empty() || row.size != 0 ? row.size : row.bytes.size());
        // Looking up by name must give the very same memory as looking up by id, not just equal
        // bytes.
        EXPECT_EQ(resources.LoadResource(row.type, row.name, nullptr), data);
        const char* name = nullptr;
        ASSERT_TRUE(resources.GetResourceInfo(row.type, row.id, &name, nullptr));
        EXPECT_STREQ(name, row.name);
        const uint8* bytes = static_cast<const uint8*>(data);
        if (!row.bytes.empty()) {
            EXPECT_EQ(std::vector<uint8>(bytes, bytes + size), row.bytes);
            continue;
        }
        // Icons: colour map indices only (the cube ends at 247, 255 is transparent),
        // transparent corners, some black outline.
        for (size_t i = 0; i < size; i++)
            EXPECT_TRUE(bytes[i] <= 247 || bytes[i] == 255) << "pixel " << i;
        // Icons are square, one byte a pixel: 32 * 32 = 1024, 16 * 16 = 256. So edge - 1 is the
        // top right corner and size - 1 the bottom right.
        size_t edge = row.size == 1024 ? 32 : 16;
        EXPECT_EQ(bytes[size - 1], 255);
        EXPECT_EQ(bytes[edge - 1], 255);
        EXPECT_NE(std::count(bytes, bytes + size, 0), 0);
    }
}

} // namespace storage_test
