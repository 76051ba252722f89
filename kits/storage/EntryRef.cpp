/*
 * Builds and compares references by directory device, directory inode and name; directoryPath
 * takes no part in equality.
 */
#include "kits/storage/EntryRef.h"

entry_ref::entry_ref(dev_t device, ino_t directory, const char* name)
    : device(device), directory(directory)
{
    set_name(name);
}

status_t entry_ref::set_name(const char* name)
{
    // A null name becomes an empty one, since std::string cannot be assigned from null.
    if (name == nullptr)
        this->name.clear();
    else
        this->name = name;
    return B_OK;
}

bool entry_ref::operator==(const entry_ref& other) const
{
    return device == other.device && directory == other.directory && name == other.name;
}
