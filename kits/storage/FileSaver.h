// Saves a file so that a failed save costs nothing and a successful one changes only the
// file's contents. Every file the kits and the program rewrite is saved here.
//
// The bytes go to a temporary file beside the target, under a short hidden name that
// fits wherever the target's own name fits, and that file takes the target's place once
// every byte is on disk. A file replaced this way keeps its permission bits, its owner
// and group, and its extended attributes. Where the owner, the group or an access list
// cannot be kept, or where the folder lets no new file be made, the existing file is
// written in place instead, as long as it may be written:
// - the bytes are held until Commit, so a save given up or dropped changes nothing;
// - Commit first makes the file room for them, so that a full disk, a quota or the
//   process's file size limit fails the save before any byte changed (where the file
//   system reserves no room ahead, the write finds out, as below);
// - it keeps the old bytes (of a file it may read, up to 64 MiB), so that a write that
//   stops part way puts them back, and the old file is as it was;
// - only where they cannot be put back is the file left holding the new bytes that were
//   written, cut after the last of them, and LeftIncomplete says so.
// Attributes that the caller set through Node() on a file written in place are taken
// back when the save is given up, or fails with the old bytes kept.
//
// A link at the path is followed, through a chain of them, to the file it leads to: that
// file is saved, and the links stay. Only a regular file is ever replaced or written; a
// folder, a FIFO or a device at the path is refused, and nothing here blocks on one.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kits/storage/FileDescriptor.h"
#include "kits/support/SupportDefs.h"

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
    // B_OK. It is the temporary file until the save is committed, or the old file itself
    // when it is written in place.
    BNode* Node() const;

    // Appends all `size` bytes, or returns the error that stopped them (B_DEVICE_FULL,
    // B_IO_ERROR, B_NO_MEMORY, ...); a write that falls short is an error only if the
    // rest fails. In place the bytes are only held here: Commit writes them.
    status_t Write(const void* buffer, size_t size);
    // Makes the bytes written the file's contents: synced to disk, then moved over the
    // target (or, in place, written over the old bytes and the file cut to their length).
    // A failed commit leaves the old file as it was, but for LeftIncomplete.
    status_t Commit();
    // Gives the save up: the temporary file goes, and the target stays as it was; a file
    // to be written in place is untouched, with the attributes it had.
    void Abandon();
    // After a failed Commit in place: true when the file holds only the new bytes that
    // were written before the failure, the old ones being lost. False otherwise.
    bool LeftIncomplete() const { return fIncomplete; }

private:
    class WrittenNode;
    // Names and values, the value missing where it could not be read.
    using Attributes = std::vector<std::pair<std::string, std::optional<std::string>>>;

    status_t Prepare(const char* path);
    status_t StartTemporary(int existing);
    status_t CommitReplacement();
    status_t CommitInPlace();
    void Close();

    status_t fStatus = B_NO_INIT;
    FileDescriptor fFolder;
    std::string fName;
    std::string fTemporary; // empty when writing in place
    std::unique_ptr<WrittenNode> fNode;
    // In place: the bytes held for Commit, whether the old file may be read back, and
    // the attributes it had, to be put back when the save fails.
    std::string fHeld;
    bool fReadable = false;
    Attributes fOldAttributes;
    bool fIncomplete = false;
};

// ---- Whole files, for callers that read a small file, change it and save it whole.

// The file's bytes: B_ENTRY_NOT_FOUND when there is no regular file at `path` (a folder or
// a pipe is none), B_BAD_DATA when it holds more than `limit` bytes, else a read error.
status_t ReadFileWithin(const std::string& path, size_t limit, std::string* contents);
// Saves `contents` as the whole file at `path` with a FileSaver, first making the folders
// that lead to `path` where they are missing.
status_t SaveFile(const std::string& path, const std::string& contents);
// Removes `path` (a link, not the file it leads to); a file that is not there is no error.
status_t RemoveFileIfThere(const std::string& path);
