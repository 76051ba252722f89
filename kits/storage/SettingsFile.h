// A small text file of named values that several copies of a program share, such as a
// program's settings in the user's config folder. A person can read it: a first line
// naming the format and its version, then one "name=value" a line, sorted by name:
//
//     tarvik-settings 1
//     encoder_location=/usr/bin/oggenc
//     files_at_once=2
//
// A name is letters, digits, "_", "-" and "."; a value is its own bytes, but for "\\"
// standing for a backslash, "\n" for a line break and "\xHH" for any other control byte
// and for each byte that is not part of UTF-8 text, so that any value (a path with a
// line break in it, say) comes back exactly.
//
// Reading never fails; it takes what it can. A line of another form is passed over: a
// damaged one, one with a raw control byte, the last one when the file ends inside it.
// So are empty lines and lines starting with "#". Of a name given twice the last counts.
// A file without the first line is read all the same; one whose first line names
// another version of the format is read as empty (and a save replaces it), and so is a
// file that is missing, unreadable or larger than 1 MiB.
//
// A save takes an advisory lock (flock on "<file>.lock" beside the file), reads the file
// again under it, lets the caller change those values, and saves them whole through
// FileSaver (a temporary file beside it, synced, then renamed over it). So copies saving
// one after the other each keep what the others saved, and a reader sees the old file
// or the new one, never a mix. A save drops the lines that could not be read. Folders
// missing on the way are made private to the user (0700), as the XDG base folders are.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "kits/support/SupportDefs.h"

class SettingsFile
{
public:
    using Values = std::map<std::string, std::string>;

    // The file at the absolute `path`, whose first line is "<format> 1"; `format` is one
    // word without blanks.
    SettingsFile(std::string path, std::string format);

    const std::string& Path() const { return fPath; }

    // What the file holds now.
    Values Read() const;
    // Under the lock, `change` is handed what the file holds now and makes it what is to
    // be saved. Returns B_OK, or why nothing was saved (B_PERMISSION_DENIED, B_DEVICE_FULL,
    // B_READ_ONLY_DEVICE, ...), the file then being as it was. Where the file system
    // offers no locks the save goes ahead without one.
    status_t Update(const std::function<void(Values*)>& change);

    // The file's text for `values` (names that cannot be written are left out), and the
    // values such a text holds, as Read takes them.
    std::string Compose(const Values& values) const;
    Values Parse(std::string_view text) const;

    // A name as the file can hold it.
    static bool IsName(std::string_view name);

private:
    std::string Header() const;

    std::string fPath;
    std::string fFormat;
};
