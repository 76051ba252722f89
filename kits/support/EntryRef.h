// A reference to a directory entry: device, directory inode and leaf name, as the
// platform names a file. The directory's path is kept so the reference can be turned
// back into a path without a lookup by inode, which Linux has no call for.
#pragma once

#include <string>
#include <sys/types.h>

#include "kits/support/SupportDefs.h"

struct entry_ref {
    entry_ref() = default;
    entry_ref(dev_t device, ino_t directory, const char* name);

    // Sets the leaf name; a null name leaves the reference without one.
    status_t set_name(const char* name);

    bool operator==(const entry_ref& other) const;
    bool operator!=(const entry_ref& other) const { return !(*this == other); }

    dev_t device = 0;
    ino_t directory = 0;
    std::string name;          // leaf name; empty for an empty reference
    std::string directoryPath; // absolute path of the directory holding the entry
};

// Resolves a path, absolute or from the working folder, into the entry it names: the
// canonical path of its folder, the folder's device and inode, and the leaf as given
// ("." for the root itself). With traverse, a link at the leaf is followed to what it
// names. The entry need not exist; its folder must.
status_t get_ref_for_path(const char* path, entry_ref* ref, bool traverse = false);
