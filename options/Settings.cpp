// Where the settings live, decided here alone: in typed attributes of the program's own
// executable wherever the user may write them (a per-user install, a build folder), else
// in the user's settings file (a program installed by a package, in /usr/bin, say).
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "app/TFApp.h"
#include "kits/storage/FindExecutable.h"
#include "options/AttributeSettings.h"
#include "options/FileSettings.h"

namespace
{

constexpr int32 kMostFilesAtOnce = 32;
constexpr const char* kFallbackLocation = "/usr/bin/oggenc";

// Where Linux keeps the encoder: the first oggenc on PATH, else Debian's place for it.
std::string DefaultLocation()
{
    std::string found = find_executable("oggenc");
    if (found.empty() || found.size() >= TFApp::kLocationCapacity)
        return kFallbackLocation;
    return found;
}

} // namespace

int32 TFApp::MaxFilesAtOnce()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp<int32>(int32(processors), 1, kMostFilesAtOnce);
}

// Setting by setting: the executable's attribute where the executable may hold the
// settings and holds that one, else the settings file's line, else the default. A copy
// of the program that moves to where it may keep its attributes so starts from the
// settings it had, and keeps them there from its first quit on.
void TFApp::ReadOptions()
{
    SettingValues defaults;
    defaults.encoderLocation = DefaultLocation();
    SettingValues values = defaults;
    FileSettings().Read(&values, defaults);
    app_info info;
    if (GetAppInfo(&info) == B_OK)
        AttributeSettings(info.ref).Read(&values, defaults);

    strcpy(encoder_location.get(), values.encoderLocation.c_str());
    dont_close_on_add = values.dontCloseOnAdd;
    dont_clear_on_open = values.dontClearOnOpen;
    self_register_mime_type = values.selfRegisterMimeType;
    files_at_once = values.filesAtOnce;
    panel_folder = values.panelFolder;
    storedSettings = values;
}

void TFApp::WriteOptions()
{
    const SettingValues now = {encoder_location.get(),  dont_close_on_add, dont_clear_on_open,
                               self_register_mime_type, files_at_once,     panel_folder};
    app_info info;
    bool saved = false;
    if (GetAppInfo(&info) == B_OK)
        saved = AttributeSettings(info.ref).Write(now, storedSettings);
    if (!saved)
        FileSettings().Write(now, storedSettings);
    storedSettings = now;
}
