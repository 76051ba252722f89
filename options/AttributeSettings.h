// The settings as typed attributes of the program's own executable, one a setting:
// "encoder_location" and "panel_folder" B_STRING_TYPE text with its NUL, the switches
// "dont_close_on_add", "dont_clear_on_open" and "self_register_mime_type" B_BOOL_TYPE
// one byte, "files_at_once" B_INT32_TYPE four bytes in the machine's order.
#pragma once

#include "kits/storage/File.h"
#include "kits/support/EntryRef.h"
#include "options/SettingValues.h"

class AttributeSettings
{
public:
    // The executable, opened for setting its attributes as a save sets them.
    explicit AttributeSettings(const entry_ref& executable);

    // Whether the user may keep settings here: the executable may be written and its file
    // system keeps user attributes. When false, nothing is read or written here.
    bool Writable() const { return fWritable; }

    // Sets in `values` each setting the executable holds; one held in a form of no
    // setting (another type, another size) is the one of `defaults`. Settings it does not
    // hold keep the values they had.
    void Read(SettingValues* values, const SettingValues& defaults) const;
    // Writes each setting that differs from `stored` (as read, or as written last) or
    // that the executable does not hold, so that a setting another copy of the program
    // changed meanwhile keeps that copy's value. False when a write failed.
    bool Write(const SettingValues& now, const SettingValues& stored);

private:
    BFile fFile;
    bool fWritable = false;
};
