// The settings live in typed attributes of the application's own executable.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "app/TFApp.h"
#include "kits/storage/File.h"
#include "kits/storage/FindExecutable.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/TypeConstants.h"

namespace
{

constexpr const char* kLocationAttr = "encoder_location";
constexpr const char* kDontCloseOnAddAttr = "dont_close_on_add";
constexpr const char* kDontClearOnOpenAttr = "dont_clear_on_open";
constexpr const char* kSelfRegisterAttr = "self_register_mime_type";
constexpr const char* kPanelFolderAttr = "panel_folder";
constexpr size_t kPanelFolderCapacity = 4096; // a path, its NUL included
constexpr const char* kFilesAtOnceAttr = "files_at_once";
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

// A switch is one byte; anything but exactly one byte is not a switch and takes the
// default, so the buffer has room to notice a longer value.
bool ReadSwitch(BFile& file, const char* name, bool fallback)
{
    uint8 bytes[2] = {};
    ssize_t result = file.ReadAttr(name, B_BOOL_TYPE, 0, bytes, sizeof(bytes));
    if (result != 1)
        return fallback;
    return bytes[0] != 0;
}

void WriteSwitch(BFile& file, const char* name, bool value)
{
    uint8 byte = value ? 1 : 0;
    file.WriteAttr(name, B_BOOL_TYPE, 0, &byte, 1);
}

// Text up to its NUL (or the end of the bytes). A path longer than a path can be was
// never one of ours: no folder, as when the attribute is missing.
std::string ReadPanelFolder(BFile& file)
{
    std::string bytes(kPanelFolderCapacity + 1, '\0');
    ssize_t result = file.ReadAttr(kPanelFolderAttr, B_STRING_TYPE, 0, bytes.data(), bytes.size());
    if (result < 0 || size_t(result) > kPanelFolderCapacity)
        return std::string();
    bytes.resize(size_t(result));
    return bytes.substr(0, bytes.find('\0'));
}

// Four bytes in the machine's order; anything else, or a count this machine does not
// offer, is one file at a time.
int32 ReadFilesAtOnce(BFile& file)
{
    int32 count = 0;
    uint8 bytes[sizeof(count) + 1] = {};
    ssize_t result = file.ReadAttr(kFilesAtOnceAttr, B_INT32_TYPE, 0, bytes, sizeof(bytes));
    if (result != ssize_t(sizeof(count)))
        return 1;
    memcpy(&count, bytes, sizeof(count));
    return count >= 1 && count <= TFApp::MaxFilesAtOnce() ? count : 1;
}

} // namespace

int32 TFApp::MaxFilesAtOnce()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp<int32>(int32(processors), 1, kMostFilesAtOnce);
}

void TFApp::ReadOptions()
{
    app_info info;
    BFile file;
    if (GetAppInfo(&info) == B_OK)
        file.SetTo(&info.ref, B_READ_ONLY);

    char* location = encoder_location.get();
    ssize_t result = file.ReadAttr(kLocationAttr, B_STRING_TYPE, 0, location, kLocationCapacity);
    if (result < 0) {
        strcpy(location, DefaultLocation().c_str());
    } else if (size_t(result) >= kLocationCapacity) {
        location[kLocationCapacity - 1] = '\0';
    } else {
        location[result] = '\0';
    }

    dont_close_on_add = ReadSwitch(file, kDontCloseOnAddAttr, false);
    dont_clear_on_open = ReadSwitch(file, kDontClearOnOpenAttr, false);
    self_register_mime_type = ReadSwitch(file, kSelfRegisterAttr, true);
    files_at_once = ReadFilesAtOnce(file);
    panel_folder = storedPanelFolder = ReadPanelFolder(file);
    storedSettings = {location, dont_close_on_add, dont_clear_on_open, self_register_mime_type,
                      files_at_once};
}

void TFApp::WriteOptions()
{
    app_info info;
    if (GetAppInfo(&info) != B_OK)
        return;
    BFile file(&info.ref, B_WRITE_ONLY);
    if (file.InitCheck() != B_OK)
        return;

    // A setting this copy left as it found it keeps whatever another copy stored since.
    auto wanted = [&](const char* name, bool changed) {
        attr_info info;
        return changed || file.GetAttrInfo(name, &info) != B_OK;
    };
    StoredSettings& stored = storedSettings;
    const char* location = encoder_location.get();
    if (wanted(kLocationAttr, stored.encoderLocation != location))
        file.WriteAttr(kLocationAttr, B_STRING_TYPE, 0, location, strlen(location) + 1);
    if (wanted(kDontCloseOnAddAttr, stored.dontCloseOnAdd != dont_close_on_add))
        WriteSwitch(file, kDontCloseOnAddAttr, dont_close_on_add);
    if (wanted(kDontClearOnOpenAttr, stored.dontClearOnOpen != dont_clear_on_open))
        WriteSwitch(file, kDontClearOnOpenAttr, dont_clear_on_open);
    if (wanted(kSelfRegisterAttr, stored.selfRegisterMimeType != self_register_mime_type))
        WriteSwitch(file, kSelfRegisterAttr, self_register_mime_type);
    if (wanted(kFilesAtOnceAttr, stored.filesAtOnce != files_at_once))
        file.WriteAttr(kFilesAtOnceAttr, B_INT32_TYPE, 0, &files_at_once, sizeof(files_at_once));
    if (wanted(kPanelFolderAttr, storedPanelFolder != panel_folder))
        file.WriteAttr(kPanelFolderAttr, B_STRING_TYPE, 0, panel_folder.c_str(),
                       panel_folder.size() + 1);
    storedPanelFolder = panel_folder;
    stored = {location, dont_close_on_add, dont_clear_on_open, self_register_mime_type,
              files_at_once};
}
