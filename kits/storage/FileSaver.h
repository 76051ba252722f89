// Saves a file so that a failed save costs nothing and a successful one changes only the
// file's contents.
//
// The bytes go to a temporary file beside the target, under a short hidden name that
// fits wherever the target's own name fits, and that file takes the target's place once
// every byte is on disk. A file replaced this way keeps its permission bits, its owner
// and group, and its extended attributes. Where the owner, the group or an access list
// cannot be kept, or where the folder lets no new file be made, the existing file is
// written in place instead, as long as it may be written.
//
// Only a regular file is ever replaced or written; a folder, a FIFO or a device at the
// path is refused, and nothing here blocks on one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "storage/FileDescriptor.h"
#include "support/SupportDefs.h"

class BNode;

class FileSaver
{
public:
    // Prepares the save at `path`; a link is followed to the file it leads to, which need
    // not exist yet. InitCheck says whether the save can go ahead: B_BAD_VALUE for a null
    // or empty path, B_ENTRY_NOT_FOUND when its folder is missing, B_NAME_TOO_LONG,
    // B_LINK_LIMIT for a loop of links, B_IS_A_DIRECTORY, B_BAD_TYPE for anything else
    // that is no regular file, B_PERMISSION_DENIED or B_BUSY for a file or folder that
    // may not be written, B_READ_ONLY_DEVICE.
    explicit FileSaver(const char* path);
    // A save that was not committed is abandoned.
    ~FileSaver();
    FileSaver(const FileSaver&) = delete;
    FileSaver& operator=(const FileSaver&) = delete;

    status_t InitCheck() const { return fStatus; }
    // True when the existing file is written in place rather than replaced.
    bool WritesInPlace() const { return fTemporary.empty(); }
    // The file being written, for its attributes (BNodeInfo); null unless InitCheck is
    // B_OK. It is the temporary file until the save is committed.
    BNode* Node() const;

    // Appends all `size` bytes, or returns the error that stopped them (B_DEVICE_FULL,
    // B_IO_ERROR, ...); a write that falls short is an error only if the rest fails.
    status_t Write(const void* buffer, size_t size);
    // Makes the bytes written the file's contents: synced to disk, then moved over the
    // target (or, in place, the file cut to their length). A failed commit abandons.
    status_t Commit();
    // Gives the save up: the temporary file goes and the target stays as it was. A file
    // written in place is removed, or emptied when its folder keeps it from being
    // removed, so that no half-written file passes for a whole one.
    void Abandon();

private:
    class WrittenNode;

    status_t Prepare(const char* path);
    status_t StartTemporary(int existing);
    void Close();

    status_t fStatus = B_NO_INIT;
    FileDescriptor fFolder;
    std::string fName;
    std::string fTemporary; // empty when writing in place
    std::unique_ptr<WrittenNode> fNode;
    size_t fWritten = 0;
};
