// What stood at an encoder's output path before the encoder started, so that what a
// skipped, stopped or failed encoder leaves can be cleared away without ever touching a
// file it did not create or change.
#pragma once

#include <string>

class OutputSnapshot
{
public:
    OutputSnapshot() = default;
    // Looks at the path now (the entry itself; a link is not followed).
    explicit OutputSnapshot(std::string path);

    const std::string& Path() const { return fPath; }
    bool Existed() const { return fExisted; }

    // Removes the file at the path when it is a regular file that was made or changed
    // since the snapshot (a new file, another file put there, other bytes or times).
    // Links, folders and an untouched file are left alone. True when it removed one.
    bool RemoveIfTouched() const;

private:
    struct Identity {
        bool exists = false;
        bool regular = false;
        unsigned long long device = 0, inode = 0, size = 0;
        long long modified = 0, changed = 0; // nanoseconds
        bool operator==(const Identity&) const = default;
    };
    static Identity Look(const std::string& path);

    std::string fPath;
    bool fExisted = false;
    Identity fBefore;
};
