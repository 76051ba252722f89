#include "options/FileSettings.h"

#include <charconv>
#include <string>

#include "app/TFApp.h"
#include "kits/storage/XdgFolders.h"

namespace
{

constexpr const char* kFormat = "tarvik-settings";
constexpr const char* kLocationKey = "encoder_location";
constexpr const char* kDontCloseOnAddKey = "dont_close_on_add";
constexpr const char* kDontClearOnOpenKey = "dont_clear_on_open";
constexpr const char* kSelfRegisterKey = "self_register_mime_type";
constexpr const char* kPanelFolderKey = "panel_folder";
constexpr const char* kFilesAtOnceKey = "files_at_once";

std::string FilePath()
{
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
    const bool whole = digits && error == std::errc() && end == text.data() + text.size();
    *count = whole && value >= 1 && value <= TFApp::MaxFilesAtOnce() ? value : fallback;
}

const char* SwitchText(bool value)
{
    return value ? "true" : "false";
}

} // namespace

FileSettings::FileSettings() : fFile(FilePath(), kFormat) {}

void FileSettings::Read(SettingValues* values, const SettingValues& defaults) const
{
    if (Path().empty())
        return;
    const Values file = fFile.Read();
    ReadPath(file, kLocationKey, SettingValues::kLocationCapacity, &values->encoderLocation,
             defaults.encoderLocation);
    ReadSwitch(file, kDontCloseOnAddKey, &values->dontCloseOnAdd, defaults.dontCloseOnAdd);
    ReadSwitch(file, kDontClearOnOpenKey, &values->dontClearOnOpen, defaults.dontClearOnOpen);
    ReadSwitch(file, kSelfRegisterKey, &values->selfRegisterMimeType,
               defaults.selfRegisterMimeType);
    ReadCount(file, kFilesAtOnceKey, &values->filesAtOnce, defaults.filesAtOnce);
    ReadPath(file, kPanelFolderKey, SettingValues::kPanelFolderCapacity, &values->panelFolder,
             defaults.panelFolder);
}

bool FileSettings::Write(const SettingValues& now, const SettingValues& stored)
{
    if (Path().empty())
        return false;
    const status_t status = fFile.Update([&](Values* file) {
        // A setting this copy left as it found it keeps whatever another copy stored since.
        auto put = [&](const char* key, bool changed, const std::string& text) {
            if (changed || !file->contains(key))
                (*file)[key] = text;
        };
        put(kLocationKey, now.encoderLocation != stored.encoderLocation, now.encoderLocation);
        put(kDontCloseOnAddKey, now.dontCloseOnAdd != stored.dontCloseOnAdd,
            SwitchText(now.dontCloseOnAdd));
        put(kDontClearOnOpenKey, now.dontClearOnOpen != stored.dontClearOnOpen,
            SwitchText(now.dontClearOnOpen));
        put(kSelfRegisterKey, now.selfRegisterMimeType != stored.selfRegisterMimeType,
            SwitchText(now.selfRegisterMimeType));
        put(kFilesAtOnceKey, now.filesAtOnce != stored.filesAtOnce,
            std::to_string(now.filesAtOnce));
        put(kPanelFolderKey, now.panelFolder != stored.panelFolder, now.panelFolder);
    });
    return status == B_OK;
}
