// A node opened for reading and writing its data, with the platform's open modes
// (StorageDefs.h).
//
// A running executable cannot be opened for writing on Linux (ETXTBSY), yet the program
// keeps its settings in its own attributes. So when writing is refused for that reason
// alone and the user may write the file, the file opens read-only instead: InitCheck is
// B_OK, data writes fail with B_PERMISSION_DENIED, attribute writes work.
#pragma once

#include <sys/types.h>

#include "kits/storage/Node.h"
#include "kits/storage/StorageDefs.h"

class BFile : public BNode
{
public:
    BFile() = default;
    BFile(const char* path, uint32 openMode);
    BFile(const entry_ref* ref, uint32 openMode);
    BFile(const BEntry* entry, uint32 openMode);
    BFile(BFile&& other) noexcept;
    BFile& operator=(BFile&& other) noexcept;
    ~BFile() override;

    // B_BAD_VALUE for an unknown mode bit, B_IS_A_DIRECTORY for a directory.
    status_t SetTo(const char* path, uint32 openMode);
    status_t SetTo(const entry_ref* ref, uint32 openMode);
    status_t SetTo(const BEntry* entry, uint32 openMode);
    void Unset();

    bool IsReadable() const;
    bool IsWritable() const;

    // Each returns the bytes moved or a negative status.
    ssize_t Read(void* buffer, size_t size);
    ssize_t ReadAt(off_t position, void* buffer, size_t size);
    ssize_t Write(const void* buffer, size_t size);
    ssize_t WriteAt(off_t position, const void* buffer, size_t size);

    // `seekMode` is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position or a status.
    off_t Seek(off_t position, uint32 seekMode);
    off_t Position() const;
    status_t GetSize(off_t* size) const;
    status_t SetSize(off_t size);
    status_t Sync();

private:
    int fAccess = -1; // O_RDONLY, O_WRONLY or O_RDWR as granted; -1 when not open
};
