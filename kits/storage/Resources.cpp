/*
 * Loads the resource table of an ELF64 file into memory and answers lookups from that copy. SetTo
 * reads the ELF header, the section headers and the section name table, finds the resource section
 * by name and passes its bytes to ParseResourceBlob. Offsets and sizes taken from the file are
 * checked against the file size and fixed limits before memory is sized by them. Lookups by id or
 * name go through Find, and the pointers they hand out lead into fEntries, so they end when the
 * table is cleared or replaced.
 */
#include "kits/storage/Resources.h"

#include <cstring>

#include "kits/storage/File.h"

namespace
{

// Bounds of what is read from the file at all, so a damaged header cannot make us
// allocate without limit.
constexpr uint64 kMaxSectionHeaders = 1 << 20;
constexpr uint64 kMaxStringTable = 16 << 20; // also bounds the section header table
constexpr uint64 kMaxBlob = 64 << 20;

constexpr size_t kElfHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;
constexpr uint16 kSectionIndexEscape = 0xffff; // SHN_XINDEX
constexpr uint32 kNoBitsSection = 8;           // SHT_NOBITS

uint16 Get16(const uint8* p)
{
    return uint16(p[0] | (p[1] << 8));
}

uint32 Get32(const uint8* p)
{
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

uint64 Get64(const uint8* p)
{
    return uint64(Get32(p)) | (uint64(Get32(p + 4)) << 32);
}

// The fields of an ELF64 section header that are used here, already decoded to host integers.
struct Section {
    uint32 name;
    uint32 type;
    uint64 offset;
    uint64 size;
    uint32 link;
};

Section DecodeSection(const uint8* p)
{
    // Bytes 8 to 23 hold the flags and the address, which are not needed to find a section's bytes
    // in the file.
    return Section{Get32(p), Get32(p + 4), Get64(p + 24), Get64(p + 32), Get32(p + 40)};
}

// True when [offset, offset + size) lies inside a file of `fileSize` bytes.
bool Inside(uint64 offset, uint64 size, uint64 fileSize)
{
    // The first test keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. In a file of 100 bytes, offset 90 with size 20 fails because 20 exceeds 10, while
    // offset 100 with size 0 passes.
    return offset <= fileSize && size <= fileSize - offset;
}

status_t ReadExactly(BFile* file, uint64 offset, size_t size, std::vector<uint8>* bytes)
{
    // The full size is allocated before anything is read, so callers must bound it first.
    bytes->resize(size);
    size_t done = 0;
    while (done < size) {
        // One read may return fewer bytes than asked for, so the loop goes on from where the last
        // one stopped.
        ssize_t got = file->ReadAt(off_t(offset + done), bytes->data() + done, size - done);
        if (got < 0)
            return status_t(got);
        if (got == 0)
            return B_BAD_DATA; // the file ended early
        done += size_t(got);
    }
    return B_OK;
}

// Finds the resource section of an ELF64 little-endian file and reads its bytes.
status_t ReadResourceSection(BFile* file, std::vector<uint8>* blob)
{
    off_t signedSize;
    status_t status = file->GetSize(&signedSize);
    if (status != B_OK)
        return status;
    uint64 fileSize = uint64(signedSize);

    std::vector<uint8> header;
    if (fileSize < kElfHeaderSize)
        return B_BAD_DATA;
    status = ReadExactly(file, 0, kElfHeaderSize, &header);
    if (status != B_OK)
        return status;
    const uint8* h = header.data();
    // The literal is split because "E" is a hex digit and would be taken into the \x7f escape.
    if (memcmp(h,
               "\x7f"
               "ELF",
               4) != 0 ||
        h[4] != 2 /* 64-bit */ || h[5] != 1 /* LE */ || h[6] != 1)
        return B_BAD_DATA;
    // These are the ELF64 header's section table offset, entry size, entry count and the index of
    // the section that holds the names.
    uint64 tableOffset = Get64(h + 40);
    uint16 entrySize = Get16(h + 58);
    uint64 count = Get16(h + 60);
    uint32 namesIndex = Get16(h + 62);
    // An offset of 0 means there is no section table. Entries larger than 64 bytes are accepted:
    // entrySize is the stride, and only the known leading part is decoded.
    if (tableOffset == 0 || entrySize < kSectionHeaderSize)
        return B_BAD_DATA;

    // Section 0 holds the real count and string table index when they do not fit the header.
    if (!Inside(tableOffset, entrySize, fileSize))
        return B_BAD_DATA;
    std::vector<uint8> first;
    status = ReadExactly(file, tableOffset, kSectionHeaderSize, &first);
    if (status != B_OK)
        return status;
    Section zero = DecodeSection(first.data());
    // A header count of 0 sends the reader to section 0's size field, and the escape index to its
    // link field.
    if (count == 0)
        count = zero.size;
    if (namesIndex == kSectionIndexEscape)
        namesIndex = zero.link;
    // The limit on count comes before the multiplication, so the product cannot overflow. With
    // 64-byte entries the 16 MiB table limit is the tighter one and allows 262144 sections. The
    // division makes sure that the whole table lies in the file, and namesIndex below count keeps
    // the later lookup inside it.
    if (count == 0 || count > kMaxSectionHeaders || namesIndex >= count ||
        count > (fileSize - tableOffset) / entrySize || count * entrySize > kMaxStringTable)
        return B_BAD_DATA;

    std::vector<uint8> table;
    status = ReadExactly(file, tableOffset, size_t(count * entrySize), &table);
    if (status != B_OK)
        return status;
    Section names = DecodeSection(table.data() + size_t(namesIndex) * entrySize);
    // A NOBITS section takes up no space in the file, so its offset and size do not describe bytes
    // that could be read.
    if (names.type == kNoBitsSection || names.size > kMaxStringTable ||
        !Inside(names.offset, names.size, fileSize))
        return B_BAD_DATA;
    std::vector<uint8> strings;
    status = ReadExactly(file, names.offset, size_t(names.size), &strings);
    if (status != B_OK)
        return status;

    const size_t wantedLength = strlen(kResourceSection);
    // Entry 0 is the reserved null section and never a candidate.
    for (uint64 i = 1; i < count; i++) {
        Section section = DecodeSection(table.data() + size_t(i) * entrySize);
        // A name offset outside the string table makes the whole file malformed, even if the
        // section is not the one wanted.
        if (section.name >= strings.size())
            return B_BAD_DATA;
        const char* name = reinterpret_cast<const char*>(strings.data()) + section.name;
        size_t room = strings.size() - section.name;
        // The string table need not end in a NUL, so the scan stops at its end. Equal length is
        // required first, so memcmp stays within the table and a longer name that merely begins
        // with the wanted one does not match.
        if (strnlen(name, room) != wantedLength || memcmp(name, kResourceSection, wantedLength))
            continue;
        if (section.type == kNoBitsSection || section.size > kMaxBlob ||
            !Inside(section.offset, section.size, fileSize))
            return B_BAD_DATA;
        // The first section with the name decides; later ones are not looked at.
        return ReadExactly(file, section.offset, size_t(section.size), blob);
    }
    return B_ENTRY_NOT_FOUND;
}

} // namespace

BResources::BResources(BFile* file)
{
    SetTo(file);
}

status_t BResources::SetTo(BFile* file)
{
    // The old table goes before the new file is checked, so even a failed call invalidates
    // pointers handed out earlier.
    Unset();
    if (file == nullptr || file->InitCheck() != B_OK || !file->IsReadable())
        return fStatus = B_BAD_VALUE;
    std::vector<uint8> blob;
    status_t status = ReadResourceSection(file, &blob);
    // The parser copies names and data into the entries, so the raw blob may go when this function
    // returns.
    if (status == B_OK)
        status = ParseResourceBlob(blob.data(), blob.size(), &fEntries);
    if (status != B_OK)
        fEntries.clear();
    return fStatus = status;
}

void BResources::Unset()
{
    fEntries.clear();
    fStatus = B_NO_INIT;
}

const ResourceEntry* BResources::Find(type_code type, int32 id) const
{
    // The parser refuses duplicate type and id pairs, so the first match is the only one.
    for (const ResourceEntry& entry : fEntries) {
        if (entry.type == type && entry.id == id)
            return &entry;
    }
    return nullptr;
}

const ResourceEntry* BResources::Find(type_code type, const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // Names may repeat within a type; the first in table order wins, and the others can be reached
    // by id or index.
    for (const ResourceEntry& entry : fEntries) {
        if (entry.type == type && entry.name == name)
            return &entry;
    }
    return nullptr;
}

bool BResources::HasResource(type_code type, int32 id) const
{
    return Find(type, id) != nullptr;
}

bool BResources::HasResource(type_code type, const char* name) const
{
    return Find(type, name) != nullptr;
}

namespace
{

const void* Load(const ResourceEntry* entry, size_t* outSize)
{
    // `outSize` is left untouched when there is no such resource, so callers must test the pointer
    // first.
    if (entry == nullptr)
        return nullptr;
    if (outSize != nullptr)
        *outSize = entry->data.size();
    // A resource of no bytes still is one: hand out a valid pointer.
    static const uint8 kEmpty = 0;
    return entry->data.empty() ? &kEmpty : entry->data.data();
}

} // namespace

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize) const
{
    return Load(Find(type, id), outSize);
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize) const
{
    return Load(Find(type, name), outSize);
}

bool BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                                 size_t* size) const
{
    // The index follows table order, so counting up from 0 until this returns false visits each
    // resource once.
    if (index < 0 || size_t(index) >= fEntries.size())
        return false;
    const ResourceEntry& entry = fEntries[size_t(index)];
    if (type != nullptr)
        *type = entry.type;
    if (id != nullptr)
        *id = entry.id;
    // The name points into the entry and lives only as long as the table does.
    if (name != nullptr)
        *name = entry.name.c_str();
    if (size != nullptr)
        *size = entry.data.size();
    return true;
}

bool BResources::GetResourceInfo(type_code type, int32 id, const char** name, size_t* size) const
{
    const ResourceEntry* entry = Find(type, id);
    if (entry == nullptr)
        return false;
    if (name != nullptr)
        *name = entry->name.c_str();
    if (size != nullptr)
        *size = entry->data.size();
    return true;
}

bool BResources::GetResourceInfo(type_code type, const char* name, int32* id, size_t* size) const
{
    const ResourceEntry* entry = Find(type, name);
    if (entry == nullptr)
        return false;
    // Where several resources share the name, the id tells which one was found.
    if (id != nullptr)
        *id = entry->id;
    if (size != nullptr)
        *size = entry->data.size();
    return true;
}

status_t BResources::ReadResource(type_code type, int32 id, void* data, off_t offset,
                                  size_t length) const
{
    const ResourceEntry* entry = Find(type, id);
    if (entry == nullptr)
        return B_ENTRY_NOT_FOUND;
    // The sign is tested before the cast, and the offset against the size before the subtraction,
    // so neither can wrap. Of 10 bytes, offset 8 allows a length of 2 but not 3, and offset 10
    // allows only 0.
    if (offset < 0 || uint64(offset) > entry->data.size() ||
        length > entry->data.size() - size_t(offset) || (data == nullptr && length > 0))
        return B_BAD_VALUE;
    // A length of 0 may come with a null `data`, which memcpy must not be given.
    if (length > 0)
        memcpy(data, entry->data.data() + offset, length);
    return B_OK;
}
