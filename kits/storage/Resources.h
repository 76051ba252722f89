// The resources of an executable: typed data items, each with an id and a name, read
// from the ELF section that tools/rescompile's blob was linked into (ResourceBlob.h).
// Reading only: the table is fixed when the program is built.
#pragma once

#include <sys/types.h>
#include <vector>

#include "kits/storage/ResourceBlob.h"
#include "kits/support/SupportDefs.h"

class BFile;

class BResources
{
public:
    BResources() = default;
    explicit BResources(BFile* file);

    // Reads the whole table from `file` (which must be readable; it is not kept).
    // B_BAD_VALUE for a file that is not open, B_BAD_DATA for a file that is not a
    // well-formed little-endian ELF64 file or whose table is malformed, B_ENTRY_NOT_FOUND
    // when the file has no resource section. On failure the object holds no resources.
    status_t SetTo(BFile* file);
    status_t InitCheck() const { return fStatus; }
    void Unset();

    int32 CountResources() const { return int32(fEntries.size()); }
    bool HasResource(type_code type, int32 id) const;
    bool HasResource(type_code type, const char* name) const;

    // The resource's bytes, owned by this object and valid until SetTo or destruction;
    // null when there is no such resource.
    const void* LoadResource(type_code type, int32 id, size_t* outSize) const;
    const void* LoadResource(type_code type, const char* name, size_t* outSize) const;

    // False when there is no such resource; any out pointer may be null.
    bool GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                         size_t* size) const;
    bool GetResourceInfo(type_code type, int32 id, const char** name, size_t* size) const;
    bool GetResourceInfo(type_code type, const char* name, int32* id, size_t* size) const;

    // Copies `length` bytes from `offset` within the resource: B_BAD_VALUE when that
    // range is not wholly inside it, B_ENTRY_NOT_FOUND without the resource.
    status_t ReadResource(type_code type, int32 id, void* data, off_t offset, size_t length) const;

private:
    const ResourceEntry* Find(type_code type, int32 id) const;
    const ResourceEntry* Find(type_code type, const char* name) const;

    status_t fStatus = B_NO_INIT;
    std::vector<ResourceEntry> fEntries;
};
