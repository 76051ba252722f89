/*
 * Checks that resources compiled into an executable can be read back, raw through BResources and
 * interpreted through BAppFileInfo, and that damaged input gives an error. The probe executable
 * and its compiled blob come in through the TVK_RESOURCE_PROBE and TVK_RESOURCE_BLOB macros.
 * Damage is tested at two levels: copies of the probe with single ELF fields or blob bytes changed
 * go through BResources, while tables built by hand from small byte pieces go straight to
 * ParseResourceBlob. The probe itself is only read; changed versions are written to temporary
 * folders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kits/app/Message.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/ColorMap.h"
#include "kits/storage/AppFileInfo.h"
#include "kits/storage/File.h"
#include "kits/storage/ResourceBlob.h"
#include "kits/storage/Resources.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/TypeConstants.h"
#include "tests/harness/TempFolder.h"
#include "tests/kits/storage_app_resources.h"

namespace
{

using storage_test::ExpectApplicationResources;

// The iterators copy raw bytes, with no whitespace skipped. A file that cannot be opened gives an
// empty vector, not an error.
std::vector<uint8> ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the path held. The stream is a temporary, so the bytes are flushed and the
// file is closed before the function returns.
void WriteWhole(const std::string& path, const std::vector<uint8>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(ResourcesTest, ProbeCarriesTheTableAsCompiled)
{
    ExpectApplicationResources(TVK_RESOURCE_PROBE);

    // The section holds the compiled blob unchanged.
    BFile file(TVK_RESOURCE_PROBE, B_READ_ONLY);
    BResources resources(&file);
    ASSERT_EQ(resources.InitCheck(), B_OK);
    std::vector<ResourceEntry> compiled;
    std::vector<uint8> blob = ReadWhole(TVK_RESOURCE_BLOB);
    ASSERT_EQ(ParseResourceBlob(blob.data(), blob.size(), &compiled), B_OK);
    // The counts must agree before the loop, which uses the same index for both lists and so also
    // requires the same order.
    ASSERT_EQ(resources.CountResources(), int32(compiled.size()));
    for (int32 i = 0; i < resources.CountResources(); i++) {
        type_code type;
        int32 id;
        const char* name;
        size_t size;
        ASSERT_TRUE(resources.GetResourceInfo(i, &type, &id, &name, &size));
        EXPECT_EQ(type, compiled[size_t(i)].type);
        EXPECT_EQ(id, compiled[size_t(i)].id);
        EXPECT_EQ(name, compiled[size_t(i)].name);
        // LoadResource sets size again, so the comparison below uses the length that came with the
        // data.
        const uint8* data = static_cast<const uint8*>(resources.LoadResource(type, id, &size));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::vector<uint8>(data, data + size), compiled[size_t(i)].data);
    }
    // The index one past the last must be refused, even with no place given for the answers.
    EXPECT_FALSE(
        resources.GetResourceInfo(resources.CountResources(), nullptr, nullptr, nullptr, nullptr));
}

TEST(ResourcesTest, ReadResourceChecksItsRange)
{
    BFile file(TVK_RESOURCE_PROBE, B_READ_ONLY);
    BResources resources(&file);
    ASSERT_EQ(resources.InitCheck(), B_OK);
    char buffer[8] = {};
    // "application/" takes 12 characters, so 7 bytes from offset 12 give "x-vnd.T".
    ASSERT_EQ(resources.ReadResource(B_MIME_STRING_TYPE, 1, buffer, 12, 7), B_OK);
    EXPECT_EQ(std::string(buffer, 7), "x-vnd.T");
    // The signature has 41 characters, 42 with a terminating NUL; 3 bytes from offset 40 would end
    // at 43, so the read must be refused whole and not cut short.
    EXPECT_EQ(resources.ReadResource(B_MIME_STRING_TYPE, 1, buffer, 40, 3), B_BAD_VALUE);
    EXPECT_EQ(resources.ReadResource(B_MIME_STRING_TYPE, 1, buffer, -1, 1), B_BAD_VALUE);
    EXPECT_EQ(resources.ReadResource(B_MIME_STRING_TYPE, 9, buffer, 0, 1), B_ENTRY_NOT_FOUND);
    EXPECT_FALSE(resources.HasResource(B_MIME_STRING_TYPE, 9));
    EXPECT_TRUE(resources.HasResource(B_APP_FLAGS_TYPE, "BEOS:APP_FLAGS"));
}

TEST(AppFileInfoTest, ReadsWhatTheExecutableSaysOfItself)
{
    BFile file(TVK_RESOURCE_PROBE, B_READ_ONLY);
    BAppFileInfo info(&file);
    ASSERT_EQ(info.InitCheck(), B_OK);

    char signature[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(info.GetSignature(signature), B_OK);
    EXPECT_STREQ(signature, "application/x-vnd.TarvikOggVorbisFrontend");
    uint32 flags = 0;
    ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
    EXPECT_EQ(flags, 1u);

    BMessage types;
    ASSERT_EQ(info.GetSupportedTypes(&types), B_OK);
    EXPECT_EQ(types.what, 0u);
    EXPECT_EQ(types.CountNames(), 1);
    type_code fieldType;
    int32 count;
    ASSERT_EQ(types.GetInfo("types", &fieldType, &count), B_OK);
    EXPECT_EQ(fieldType, B_STRING_TYPE);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(types.GetString("types", ""), "text/x-TarvikOggVorbisFronted-list");

    version_info version;
    ASSERT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_OK);
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.middle, 2u);
    EXPECT_EQ(version.minor, 97u);
    EXPECT_EQ(version.variety, uint32(B_FINAL_VERSION));
    EXPECT_EQ(version.internal, 0u);
    EXPECT_STREQ(version.short_info, "Tarvik OggVorbis Frontend");
    EXPECT_STREQ(version.long_info, "Simple GUI frontend for Oggenc, the Ogg Vorbis encoder.");
    // The struct still holds version 1.2.97 from the call above, so the zeros and the empty text
    // show that this call overwrites it.
    ASSERT_EQ(info.GetVersionInfo(&version, B_SYSTEM_VERSION_KIND), B_OK);
    EXPECT_EQ(version.major + version.middle + version.minor + version.variety, 0u);
    EXPECT_STREQ(version.long_info, "");

    std::vector<uint8> pixels;
    ASSERT_EQ(info.GetIconData(B_LARGE_ICON, &pixels), B_OK);
    // Icon data has one byte per pixel: 32 * 32 = 1024 for the large icon and 16 * 16 = 256 for
    // the mini one.
    EXPECT_EQ(pixels.size(), 1024u);
    // The mini icon is fetched last because the drawing check below compares against these pixels.
    // The refused size after it must therefore leave the vector as it is.
    ASSERT_EQ(info.GetIconData(B_MINI_ICON, &pixels), B_OK);
    EXPECT_EQ(pixels.size(), 256u);
    EXPECT_EQ(info.GetIconData(icon_size(24), &pixels), B_BAD_VALUE);

    // Drawn into a bitmap: the mini icon's pixels, converted through the colour map.
    BBitmap icon(BRect(0, 0, 15, 15), B_RGBA32);
    // BRect bounds are inclusive, so 0 to 15 makes the 16 by 16 pixels of a mini icon.
    ASSERT_EQ(info.GetIcon(&icon, B_MINI_ICON), B_OK);
    const color_map* map = system_colors();
    for (int32 y = 0; y < 16; y++) {
        for (int32 x = 0; x < 16; x++) {
            // Rows follow each other without padding: x = 3, y = 2 is byte 35.
            uint8 index = pixels[size_t(y * 16 + x)];
            rgb_color color = icon.ColorAt(x, y);
            // This index marks a transparent pixel and has no colour to compare, so only its alpha
            // counts.
            if (index == B_TRANSPARENT_MAGIC_CMAP8) {
                EXPECT_EQ(color.alpha, 0) << x << "," << y;
            } else {
                rgb_color expected = map->color_list[index];
                EXPECT_EQ(color.red, expected.red) << x << "," << y;
                EXPECT_EQ(color.green, expected.green) << x << "," << y;
                EXPECT_EQ(color.blue, expected.blue) << x << "," << y;
            }
        }
    }
    BBitmap wrongSize(BRect(0, 0, 31, 31), B_CMAP8);
    EXPECT_EQ(info.GetIcon(&wrongSize, B_MINI_ICON), B_BAD_VALUE);
    EXPECT_EQ(info.GetIcon(nullptr, B_MINI_ICON), B_BAD_VALUE);
}

TEST(AppFileInfoTest, FileWithoutResourcesAnswersNothing)
{
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    std::string path = dir.MakeFile("plain", "no resources here");
    BFile file(path.c_str(), B_READ_ONLY);
    BAppFileInfo info(&file);
    // A readable file without resources and a BFile that was never opened are told apart: the
    // first leaves the getters at B_NO_INIT, the second gives B_BAD_VALUE from InitCheck.
    EXPECT_NE(info.InitCheck(), B_OK);
    char signature[B_MIME_TYPE_LENGTH];
    uint32 flags;
    EXPECT_EQ(info.GetSignature(signature), B_NO_INIT);
    EXPECT_EQ(info.GetAppFlags(&flags), B_NO_INIT);
    BFile unopened;
    EXPECT_EQ(BAppFileInfo(&unopened).InitCheck(), B_BAD_VALUE);
}

// Where the resource section's header lies, found the way the loader would.
struct SectionPlace {
    size_t header = 0; // offset of its section header
    uint64 offset = 0; // offset of its bytes
    size_t name = 0;   // offset of its name in the file
};

// Reads a little-endian number of `size` bytes, starting from its highest byte: 34 12 gives
// 0x1234. The caller must keep at + size within the vector.
uint64 Get(const std::vector<uint8>& b, size_t at, int size)
{
    uint64 value = 0;
    for (int i = size - 1; i >= 0; i--)
        value = (value << 8) | b[at + size_t(i)];
    return value;
}

// The counterpart of Get for 8-byte fields, lowest byte first. It overwrites in place, so the
// vector keeps its length and all other offsets stay valid.
void Put64(std::vector<uint8>* b, size_t at, uint64 value)
{
    for (int i = 0; i < 8; i++)
        (*b)[at + size_t(i)] = uint8(value >> (8 * i));
}

// Walks the section headers of a little-endian ELF64 file. The file header holds the table's
// offset at 40, the entry size at 58, the entry count at 60 and the index of the section holding
// the names at 62. In a section header the name offset is at 0, the section's file offset at 24
// and its size at 32. The input must be intact, as nothing is checked against its length.
bool FindSection(const std::vector<uint8>& elf, SectionPlace* place)
{
    size_t table = size_t(Get(elf, 40, 8));
    size_t entry = size_t(Get(elf, 58, 2));
    size_t count = size_t(Get(elf, 60, 2));
    size_t names = size_t(Get(elf, 62, 2));
    size_t strings = size_t(Get(elf, table + names * entry + 24, 8));
    for (size_t i = 0; i < count; i++) {
        size_t header = table + i * entry;
        // A header stores its name as an offset into the name section, so the start of that
        // section is added to get a place in the file.
        size_t name = strings + size_t(Get(elf, header, 4));
        if (strcmp(reinterpret_cast<const char*>(elf.data()) + name, kResourceSection) == 0) {
            place->header = header;
            place->offset = Get(elf, header + 24, 8);
            place->name = name;
            return true;
        }
    }
    return false;
}

// Returns B_OK when a failed load still lists resources. The callers expect an error, so that
// leftover makes their checks fail too.
status_t ResourcesStatus(const std::string& path)
{
    BFile file(path.c_str(), B_READ_ONLY);
    BResources resources(&file);
    // Whatever the failure, nothing half-read is offered.
    if (resources.InitCheck() != B_OK && resources.CountResources() != 0)
        return B_OK;
    return resources.InitCheck();
}

TEST(ResourcesTest, DamagedExecutablesGiveAnError)
{
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    const std::vector<uint8> elf = ReadWhole(TVK_RESOURCE_PROBE);
    SectionPlace place;
    ASSERT_TRUE(FindSection(elf, &place));

    struct Case {
        const char* what;
        std::vector<uint8> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // An ELF64 file header has 64 bytes; 40 stop just before the field that locates the section
    // table.
    cases.push_back({"cut inside the header", std::vector<uint8>(elf.begin(), elf.begin() + 40)});
    cases.push_back({"cut before the section table",
                     std::vector<uint8>(elf.begin(), elf.begin() + elf.size() / 2)});
    cases.push_back({"cut by one byte", std::vector<uint8>(elf.begin(), elf.end() - 1)});
    // Each change is made to a fresh copy of the probe, so a case has only its own damage.
    auto patched = [&](auto change) {
        std::vector<uint8> copy = elf;
        change(copy);
        return copy;
    };
    // Byte 1 is the "E" of the ELF magic. In the next two cases, byte 4 is the class, where 1
    // means 32-bit, and byte 5 the byte order, where 2 means big endian.
    cases.push_back({"not an ELF file", patched([](auto& b) { b[1] = 'X'; })});
    cases.push_back({"32-bit class", patched([](auto& b) { b[4] = 1; })});
    cases.push_back({"big endian", patched([](auto& b) { b[5] = 2; })});
    cases.push_back(
        {"section table past the end", patched([&](auto& b) { Put64(&b, 40, elf.size() + 100); })});
    // Copies the section count into the name table index. Valid indexes end at count - 1, so this
    // is the first one out of range.
    cases.push_back({"name table index out of range", patched([](auto& b) {
                         b[62] = b[60];
                         b[63] = b[61];
                     })});
    // Only 8 bytes are left from the new offset, fewer than the 12 that a blob's magic, version
    // and count take.
    cases.push_back({"section bytes past the end",
                     patched([&](auto& b) { Put64(&b, place.header + 24, elf.size() - 8); })});
    cases.push_back({"section size past the end",
                     patched([&](auto& b) { Put64(&b, place.header + 32, uint64(1) << 62); })});
    cases.push_back({"blob with a bad magic", patched([&](auto& b) { b[place.offset] = 'X'; })});
    // The count lies in bytes 8 to 11 of the blob, lowest first. Setting byte 11 to 0x7f makes it
    // at least 0x7f000000, over two billion entries.
    cases.push_back(
        {"blob with a huge count", patched([&](auto& b) { b[place.offset + 11] = 0x7f; })});
    // This case must stay last: the check after the loop takes it with cases.back().
    cases.push_back({"section renamed", patched([&](auto& b) { b[place.name + 1] = 'x'; })});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.Path("damaged");
        WriteWhole(path, c.bytes);
        EXPECT_LT(ResourcesStatus(path), 0);
    }
    WriteWhole(dir.Path("renamed"), cases.back().bytes);
    // The file is a sound executable that merely lacks the section, so the exact error matters
    // here; the loop accepts any negative one.
    EXPECT_EQ(ResourcesStatus(dir.Path("renamed")), B_ENTRY_NOT_FOUND);
}

TEST(ResourcesTest, ExecutableWithTheSectionRemovedHasNoResources)
{
    if (system("command -v objcopy > /dev/null") != 0)
        GTEST_SKIP() << "objcopy is not installed";
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    std::string stripped = dir.Path("stripped");
    // The quotes keep paths with spaces whole when the shell splits the command.
    std::string command = std::string("objcopy --remove-section ") + kResourceSection + " '" +
                          TVK_RESOURCE_PROBE + "' '" + stripped + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    EXPECT_EQ(ResourcesStatus(stripped), B_ENTRY_NOT_FOUND);
}

std::vector<uint8> Blob(std::initializer_list<std::vector<uint8>> parts)
{
    std::vector<uint8> blob;
    for (const std::vector<uint8>& part : parts)
        blob.insert(blob.end(), part.begin(), part.end());
    return blob;
}

// Lowest byte first, as the blob stores its numbers: 500 is 0x1f4 and gives f4 01 00 00.
std::vector<uint8> U32(uint32 value)
{
    return {uint8(value), uint8(value >> 8), uint8(value >> 16), uint8(value >> 24)};
}

TEST(ResourceBlobTest, RoundTripAndMalformedTables)
{
    // The first entry tries the edges, with a negative id, no name and no data; the second has
    // everything filled in.
    std::vector<ResourceEntry> entries = {
        {B_RAW_TYPE, -5, "", {}},
        {B_APP_FLAGS_TYPE, 1, "BEOS:APP_FLAGS", {1, 0, 0, 0}},
    };
    std::vector<uint8> blob;
    ASSERT_EQ(FlattenResourceBlob(entries, &blob), B_OK);
    std::vector<ResourceEntry> parsed;
    ASSERT_EQ(ParseResourceBlob(blob.data(), blob.size(), &parsed), B_OK);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].id, -5);
    EXPECT_EQ(parsed[1].name, "BEOS:APP_FLAGS");
    EXPECT_EQ(parsed[1].data, entries[1].data);

    const std::vector<uint8> magic = {'T', 'V', 'K', 'R'};
    // An entry is type, id, name length, name, data length and data, with no padding or
    // terminating NUL: 4 + 4 + 4 + 2 + 4 + 1 = 19 bytes here.
    const std::vector<uint8> entry =
        Blob({U32(B_RAW_TYPE), U32(1), U32(2), {'a', 'b'}, U32(1), {7}});
    // A table starts with magic, version and count, 12 bytes. In "data past the end" the data
    // would begin at byte 28; 28 + 0xfffffff0 wraps to 12 in 32 bits, which would look in range,
    // so the length has to be checked without such a sum.
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
    } cases[] = {
        {"empty", {}},
        {"bad magic", Blob({{'T', 'V', 'K', 'X'}, U32(1), U32(0)})},
        {"bad version", Blob({magic, U32(2), U32(0)})},
        {"count without entries", Blob({magic, U32(1), U32(1)})},
        {"huge count", Blob({magic, U32(1), U32(0xffffffff), entry})},
        {"name past the end", Blob({magic, U32(1), U32(1), U32(B_RAW_TYPE), U32(1), U32(500)})},
        {"data past the end",
         Blob({magic, U32(1), U32(1), U32(B_RAW_TYPE), U32(1), U32(0), U32(0xfffffff0), {1}})},
        {"NUL in a name",
         Blob({magic, U32(1), U32(1), U32(B_RAW_TYPE), U32(1), U32(2), {'a', 0}, U32(0)})},
        {"same type and id twice", Blob({magic, U32(1), U32(2), entry, entry})},
        {"trailing byte", Blob({magic, U32(1), U32(1), entry, {0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The output starts out filled, so finding it empty afterwards shows that a failed parse
        // clears it.
        parsed = entries;
        EXPECT_EQ(ParseResourceBlob(c.bytes.data(), c.bytes.size(), &parsed), B_BAD_DATA);
        EXPECT_TRUE(parsed.empty());
    }
    // The same pieces put together correctly must parse, which shows that the cases above fail for
    // their damage and not for the way they are built.
    std::vector<uint8> good = Blob({magic, U32(1), U32(1), entry});
    EXPECT_EQ(ParseResourceBlob(good.data(), good.size(), &parsed), B_OK);

    // A second entry with the same type and id is refused when writing too, as B_BAD_VALUE, where
    // the parser says B_BAD_DATA.
    entries.push_back(entries[1]);
    EXPECT_EQ(FlattenResourceBlob(entries, &blob), B_BAD_VALUE);
}

} // namespace
