// The settings in the user's settings file, $XDG_CONFIG_HOME/tarvik/settings (by default
// ~/.config/tarvik/settings), a text file of the kits' SettingsFile form:
//
//     tarvik-settings 1
//     dont_clear_on_open=false
//     dont_close_on_add=true
//     encoder_location=/usr/bin/oggenc
//     files_at_once=4
//     panel_folder=/home/me/Music
//     self_register_mime_type=true
//
// the switches "true" or "false", the count in decimal digits, the paths as they are
// (with the file's escapes). Names it does not know are kept for whoever wrote them.
#pragma once

#include "kits/storage/SettingsFile.h"
#include "options/SettingValues.h"

class FileSettings
{
public:
    // The user's file; there is none without a home folder.
    FileSettings();

    // The file's path; empty when there is none.
    const std::string& Path() const { return fFile.Path(); }

    // Sets in `values` each setting the file holds; one it holds in a form of no setting
    // (a word for a switch, a count this machine does not offer, a path too long for
    // one or holding a NUL) is the one of `defaults`. Settings it does not hold keep the
    // values they had.
    void Read(SettingValues* values, const SettingValues& defaults) const;
    // Writes, under the file's lock and over what the file holds then, each setting that
    // differs from `stored` (as read, or as written last) or that the file does not
    // hold, so that a setting another copy of the program changed meanwhile keeps that
    // copy's value. False when the file could not be saved.
    bool Write(const SettingValues& now, const SettingValues& stored);

private:
    SettingsFile fFile;
};
