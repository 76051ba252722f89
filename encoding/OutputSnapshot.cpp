/*
 * Records what stands at an output path and later removes the file there only if it has changed.
 * The first look is taken on construction, so the object must be made before the encoder is
 * launched.
 */
#include "encoding/OutputSnapshot.h"

#include <sys/stat.h>

#include "kits/storage/Entry.h"

OutputSnapshot::OutputSnapshot(std::string path) : fPath(std::move(path))
{
    fBefore = Look(fPath);
    fExisted = fBefore.exists;
}

OutputSnapshot::Identity OutputSnapshot::Look(const std::string& path)
{
    Identity identity;
    struct stat st;
    if (path.empty() || BEntry(path.c_str(), false).GetStat(&st) != B_OK)
        return identity;
    identity.exists = true;
    identity.regular = S_ISREG(st.st_mode);
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = static_cast<unsigned long long>(st.st_size);
    // Whole nanoseconds, so two writes within the same second can still differ.
    identity.modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    identity.changed = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    return identity;
}

bool OutputSnapshot::RemoveIfTouched() const
{
    if (fPath.empty())
        return false;
    const Identity now = Look(fPath);
    // Only a regular file is removed; an untouched earlier output stays.
    if (!now.exists || !now.regular || now == fBefore)
        return false;
    BEntry entry(fPath.c_str(), false);
    return entry.Remove() == B_OK;
}
