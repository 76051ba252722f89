/*
 * Converts a resource table between its byte form and a vector of entries. Parsing walks the bytes
 * once with a bounds-checked cursor and collects entries in a local vector, which reaches the
 * caller only when the whole blob has proved well formed. Flattening checks the entries before it
 * writes, applying the same rules on names and on type and id pairs as parsing does.
 */
#include "kits/storage/ResourceBlob.h"

#include <cstring>
#include <set>
#include <utility>

namespace
{

constexpr char kMagic[4] = {'T', 'V', 'K', 'R'};
// Type, id, name length and data size: the least an entry takes.
constexpr size_t kMinEntrySize = 16;

// A forward cursor over bytes it does not own. fOffset never passes fSize, so Remaining cannot
// wrap, and a read that fails leaves the offset where it was.
class Reader
{
public:
    Reader(const uint8* bytes, size_t size) : fBytes(bytes), fSize(size) {}

    bool Uint32(uint32* value)
    {
        if (Remaining() < 4)
            return false;
        const uint8* p = fBytes + fOffset;
        *value = uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
        fOffset += 4;
        return true;
    }

    bool Bytes(size_t count, const uint8** bytes)
    {
        // Comparing with what remains, instead of adding count to the offset, cannot overflow
        // however large the count is.
        if (Remaining() < count)
            return false;
        *bytes = fBytes + fOffset;
        fOffset += count;
        return true;
    }

    size_t Remaining() const { return fSize - fOffset; }

private:
    const uint8* fBytes;
    size_t fSize;
    size_t fOffset = 0;
};

void PutUint32(std::vector<uint8>* blob, uint32 value)
{
    // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01, the order Reader::Uint32
    // expects.
    for (int shift = 0; shift < 32; shift += 8)
        blob->push_back(uint8(value >> shift));
}

} // namespace

status_t ParseResourceBlob(const uint8* bytes, size_t size, std::vector<ResourceEntry>* entries)
{
    if (entries == nullptr || (bytes == nullptr && size > 0))
        return B_BAD_VALUE;
    entries->clear();
    Reader reader(bytes, size);
    const uint8* magic;
    uint32 version;
    uint32 count;
    // The tests run in the order of the fields, each read moving the cursor to the next. The count
    // is held against the bytes left, so reserve cannot be driven by a false number: with 40 bytes
    // left at most 2 entries are believed.
    if (!reader.Bytes(sizeof(kMagic), &magic) || memcmp(magic, kMagic, sizeof(kMagic)) != 0 ||
        !reader.Uint32(&version) || version != kResourceBlobVersion || !reader.Uint32(&count) ||
        count > reader.Remaining() / kMinEntrySize)
        return B_BAD_DATA;

    std::vector<ResourceEntry> parsed;
    parsed.reserve(count);
    std::set<std::pair<type_code, int32>> seen;
    for (uint32 i = 0; i < count; i++) {
        ResourceEntry entry;
        uint32 id;
        uint32 nameLength;
        uint32 dataSize;
        const uint8* name;
        const uint8* data;
        // The name limit is tested before the name's bytes are taken, and each short read ends the
        // chain before a later field is used.
        if (!reader.Uint32(&entry.type) || !reader.Uint32(&id) || !reader.Uint32(&nameLength) ||
            nameLength > kMaxResourceNameLength || !reader.Bytes(nameLength, &name) ||
            !reader.Uint32(&dataSize) || !reader.Bytes(dataSize, &data))
            return B_BAD_DATA;
        entry.id = int32(id);
        if (memchr(name, '\0', nameLength) != nullptr)
            return B_BAD_DATA;
        // insert reports false in `second` when the pair is already there. Only type and id must
        // be unique; names may repeat.
        if (!seen.insert({entry.type, entry.id}).second)
            return B_BAD_DATA;
        entry.name.assign(reinterpret_cast<const char*>(name), nameLength);
        entry.data.assign(data, data + dataSize);
        parsed.push_back(std::move(entry));
    }
    if (reader.Remaining() != 0)
        return B_BAD_DATA;
    *entries = std::move(parsed);
    return B_OK;
}

status_t FlattenResourceBlob(const std::vector<ResourceEntry>& entries, std::vector<uint8>* blob)
{
    if (blob == nullptr)
        return B_BAD_VALUE;
    std::set<std::pair<type_code, int32>> seen;
    for (const ResourceEntry& entry : entries) {
        // Lengths are written as 32 bits, so larger data is refused rather than cut. All checks
        // come before the blob is assigned, so a refusal leaves the caller's bytes as they were.
        if (entry.name.size() > kMaxResourceNameLength ||
            entry.name.find('\0') != std::string::npos || entry.data.size() > UINT32_MAX ||
            !seen.insert({entry.type, entry.id}).second)
            return B_BAD_VALUE;
    }
    blob->assign(kMagic, kMagic + sizeof(kMagic));
    PutUint32(blob, kResourceBlobVersion);
    PutUint32(blob, uint32(entries.size()));
    for (const ResourceEntry& entry : entries) {
        PutUint32(blob, entry.type);
        // The cast keeps the bits of a negative id, and the parser's cast back restores it: -1
        // travels as ff ff ff ff.
        PutUint32(blob, uint32(entry.id));
        PutUint32(blob, uint32(entry.name.size()));
        blob->insert(blob->end(), entry.name.begin(), entry.name.end());
        PutUint32(blob, uint32(entry.data.size()));
        blob->insert(blob->end(), entry.data.begin(), entry.data.end());
    }
    return B_OK;
}
