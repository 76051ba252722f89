/*
 * Turns the settings into named text entries of one file and back. Reading takes a single snapshot
 * of the file and hands it to a small reader for each kind of value: a missing entry leaves the
 * caller's value, a well-formed one replaces it and a malformed one gives the default. Writing
 * goes through one Update call whose callback touches just the entries that changed or are
 * missing. With an empty path, both leave the file object alone.
 */
#include "options/FileSettings.h"

#include <charconv>
#include <string>

#include "app/TFApp.h"
#include "kits/storage/XdgFolders.h"

namespace
{

constexpr const char* kFormat = "tarvik-settings";

std::string FilePath()
{
    // An empty folder stays an empty path, which Read and Write test for; appending to it would
    // name /tarvik/settings at the root.
    const std::string config = xdg_config_home();
    return config.empty() ? config : config + "/tarvik/settings";
}

using Values = SettingsFile::Values;

// Each reader leaves the value as it was when the file does not hold the setting.
void ReadPath(const Values& file, const char* key, size_t capacity, std::string* path,
              const std::string& fallback)
{
    const auto found = file.find(key);
    if (found == file.end())
        return;
    const std::string& text = found->second;
    // The size must stay below the capacity to leave room for the NUL: at 1024, a text of 1023
    // bytes fits and one of 1024 gives the fallback. TFApp::ReadOptions copies the location with
    // strcpy, which checks no length and stops at a NUL.
    const bool fits = text.size() < capacity && text.find('\0') == std::string::npos;
    *path = fits ? text : fallback;
}

void ReadSwitch(const Values& file, const char* key, bool* value, bool fallback)
{
    const auto found = file.find(key);
    if (found == file.end())
        return;
    if (found->second == "true")
        *value = true;
    else if (found->second == "false")
        *value = false;
    else
        *value = fallback;
}

void ReadCount(const Values& file, const char* key, int32* count, int32 fallback)
{
    const auto found = file.find(key);
    if (found == file.end())
        return;
    const std::string& text = found->second;
    int32 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool digits = !text.empty() && text[0] >= '0' && text[0] <= '9';
    // from_chars stops at the first character it cannot use, so "4x" yields 4 with `end` short of
    // the text's end, and the fallback is taken. A number too large for int32 sets `error`
    // instead.
    const bool whole = digits && error == std::errc() && end == text.data() + text.size();
    *count = whole && value >= 1 && value <= TFApp::MaxFilesAtOnce() ? value : fallback;
}

const char* SwitchText(bool value)
{
    // ReadSwitch accepts exactly these two words, so both must change together.
    return value ? "true" : "false";
}

} // namespace

FileSettings::FileSettings() : fFile(FilePath(), kFormat) {}

void FileSettings::Read(SettingValues* values, const SettingValues& defaults) const
{
    if (Path().empty())
        return;
    const Values file = fFile.Read();
    ReadPath(file, SettingValues::kLocationName, SettingValues::kLocationCapacity,
             &values->encoderLocation, defaults.encoderLocation);
    ReadSwitch(file, SettingValues::kDontCloseOnAddName, &values->dontCloseOnAdd,
               defaults.dontCloseOnAdd);
    ReadSwitch(file, SettingValues::kDontClearOnOpenName, &values->dontClearOnOpen,
               defaults.dontClearOnOpen);
    ReadSwitch(file, SettingValues::kSelfRegisterName, &values->selfRegisterMimeType,
               defaults.selfRegisterMimeType);
    ReadCount(file, SettingValues::kFilesAtOnceName, &values->filesAtOnce, defaults.filesAtOnce);
    ReadPath(file, SettingValues::kPanelFolderName, SettingValues::kPanelFolderCapacity,
             &values->panelFolder, defaults.panelFolder);
}

bool FileSettings::Write(const SettingValues& now, const SettingValues& stored)
{
    if (Path().empty())
        return false;
    const status_t status = fFile.Update([&](Values* file) {
        // A setting this copy left as it found it keeps whatever another copy stored since.
        auto put = [&](const char* key, bool changed, const std::string& text) {
            // If `stored` and `now` both say 2 files while another copy has saved 4, the 4 stays;
            // if `now` says 3, the 3 replaces it.
            if (changed || !file->contains(key))
                (*file)[key] = text;
        };
        put(SettingValues::kLocationName, now.encoderLocation != stored.encoderLocation,
            now.encoderLocation);
        put(SettingValues::kDontCloseOnAddName, now.dontCloseOnAdd != stored.dontCloseOnAdd,
            SwitchText(now.dontCloseOnAdd));
        put(SettingValues::kDontClearOnOpenName, now.dontClearOnOpen != stored.dontClearOnOpen,
            SwitchText(now.dontClearOnOpen));
        put(SettingValues::kSelfRegisterName,
            now.selfRegisterMimeType != stored.selfRegisterMimeType,
            SwitchText(now.selfRegisterMimeType));
        put(SettingValues::kFilesAtOnceName, now.filesAtOnce != stored.filesAtOnce,
            std::to_string(now.filesAtOnce));
        put(SettingValues::kPanelFolderName, now.panelFolder != stored.panelFolder,
            now.panelFolder);
    });
    return status == B_OK;
}
