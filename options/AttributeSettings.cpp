#include "options/AttributeSettings.h"

#include <cstring>
#include <string>

#include "app/TFApp.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/TypeConstants.h"

namespace
{

// Text up to its NUL, or the end of the bytes; a longer one is cut to fit.
void ReadLocation(const BFile& file, std::string* location, const std::string& fallback)
{
    char bytes[SettingValues::kLocationCapacity];
    const ssize_t result =
        file.ReadAttr(SettingValues::kLocationName, B_STRING_TYPE, 0, bytes, sizeof(bytes) - 1);
    if (result == B_ENTRY_NOT_FOUND)
        return;
    if (result < 0) {
        *location = fallback;
        return;
    }
    *location = std::string(bytes, strnlen(bytes, size_t(result)));
}

// A switch is one byte; anything but exactly one byte is not a switch and takes the
// default, so the buffer has room to notice a longer value.
void ReadSwitch(const BFile& file, const char* name, bool* value, bool fallback)
{
    uint8 bytes[2] = {};
    const ssize_t result = file.ReadAttr(name, B_BOOL_TYPE, 0, bytes, sizeof(bytes));
    if (result != B_ENTRY_NOT_FOUND)
        *value = result == 1 ? bytes[0] != 0 : fallback;
}

void WriteSwitch(BFile& file, const char* name, bool value, bool* ok)
{
    const uint8 byte = value ? 1 : 0;
    if (file.WriteAttr(name, B_BOOL_TYPE, 0, &byte, 1) < 0)
        *ok = false;
}

void WriteText(BFile& file, const char* name, const std::string& text, bool* ok)
{
    if (file.WriteAttr(name, B_STRING_TYPE, 0, text.c_str(), text.size() + 1) < 0)
        *ok = false;
}

// Text up to its NUL (or the end of the bytes). A path longer than a path can be was
// never one of ours: no folder, as when the value is of another type.
void ReadPanelFolder(const BFile& file, std::string* folder)
{
    std::string bytes(SettingValues::kPanelFolderCapacity + 1, '\0');
    const ssize_t result = file.ReadAttr(SettingValues::kPanelFolderName, B_STRING_TYPE, 0,
                                         bytes.data(), bytes.size());
    if (result == B_ENTRY_NOT_FOUND)
        return;
    if (result < 0 || size_t(result) > SettingValues::kPanelFolderCapacity) {
        folder->clear();
        return;
    }
    bytes.resize(size_t(result));
    *folder = bytes.substr(0, bytes.find('\0'));
}

// Four bytes in the machine's order; anything else, or a count this machine does not
// offer, is one file at a time.
void ReadFilesAtOnce(const BFile& file, int32* count)
{
    int32 stored = 0;
    uint8 bytes[sizeof(stored) + 1] = {};
    const ssize_t result =
        file.ReadAttr(SettingValues::kFilesAtOnceName, B_INT32_TYPE, 0, bytes, sizeof(bytes));
    if (result == B_ENTRY_NOT_FOUND)
        return;
    if (result != ssize_t(sizeof(stored))) {
        *count = 1;
        return;
    }
    memcpy(&stored, bytes, sizeof(stored));
    *count = stored >= 1 && stored <= TFApp::MaxFilesAtOnce() ? stored : 1;
}

} // namespace

// Decided without writing: the executable opens for writing as the save opens it (so the
// user may write it, it is not immutable, not on a read-only mount; a running one opens
// read-only for its attributes once access() agrees), and its file system does not refuse
// user attributes. A trial write at each start would change the file's status time and
// could undo another copy's save; a write that fails at the quit goes to the file instead.
AttributeSettings::AttributeSettings(const entry_ref& executable) : fFile(&executable, B_WRITE_ONLY)
{
    fWritable =
        fFile.InitCheck() == B_OK &&
        fFile.ReadAttr(SettingValues::kLocationName, B_STRING_TYPE, 0, nullptr, 0) != B_UNSUPPORTED;
}

void AttributeSettings::Read(SettingValues* values, const SettingValues& defaults) const
{
    if (!fWritable)
        return;
    ReadLocation(fFile, &values->encoderLocation, defaults.encoderLocation);
    ReadSwitch(fFile, SettingValues::kDontCloseOnAddName, &values->dontCloseOnAdd,
               defaults.dontCloseOnAdd);
    ReadSwitch(fFile, SettingValues::kDontClearOnOpenName, &values->dontClearOnOpen,
               defaults.dontClearOnOpen);
    ReadSwitch(fFile, SettingValues::kSelfRegisterName, &values->selfRegisterMimeType,
               defaults.selfRegisterMimeType);
    ReadFilesAtOnce(fFile, &values->filesAtOnce);
    ReadPanelFolder(fFile, &values->panelFolder);
}

bool AttributeSettings::Write(const SettingValues& now, const SettingValues& stored)
{
    if (!fWritable)
        return false;
    // A setting this copy left as it found it keeps whatever another copy stored since.
    auto wanted = [&](const char* name, bool changed) {
        attr_info info;
        return changed || fFile.GetAttrInfo(name, &info) != B_OK;
    };
    bool ok = true;
    if (wanted(SettingValues::kLocationName, now.encoderLocation != stored.encoderLocation))
        WriteText(fFile, SettingValues::kLocationName, now.encoderLocation, &ok);
    if (wanted(SettingValues::kDontCloseOnAddName, now.dontCloseOnAdd != stored.dontCloseOnAdd))
        WriteSwitch(fFile, SettingValues::kDontCloseOnAddName, now.dontCloseOnAdd, &ok);
    if (wanted(SettingValues::kDontClearOnOpenName, now.dontClearOnOpen != stored.dontClearOnOpen))
        WriteSwitch(fFile, SettingValues::kDontClearOnOpenName, now.dontClearOnOpen, &ok);
    if (wanted(SettingValues::kSelfRegisterName,
               now.selfRegisterMimeType != stored.selfRegisterMimeType))
        WriteSwitch(fFile, SettingValues::kSelfRegisterName, now.selfRegisterMimeType, &ok);
    if (wanted(SettingValues::kFilesAtOnceName, now.filesAtOnce != stored.filesAtOnce) &&
        fFile.WriteAttr(SettingValues::kFilesAtOnceName, B_INT32_TYPE, 0, &now.filesAtOnce,
                        sizeof(now.filesAtOnce)) < 0)
        ok = false;
    if (wanted(SettingValues::kPanelFolderName, now.panelFolder != stored.panelFolder))
        WriteText(fFile, SettingValues::kPanelFolderName, now.panelFolder, &ok);
    return ok;
}
