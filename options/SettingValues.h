// The program's settings as plain values, apart from the application object that uses
// them: what a store holds, what was read, what is to be written.
#pragma once

#include <cstddef>
#include <string>

#include "kits/support/SupportDefs.h"

struct SettingValues {
    // Room for each path, its NUL included.
    static constexpr size_t kLocationCapacity = 1024;
    static constexpr size_t kPanelFolderCapacity = 4096;

    std::string encoderLocation; // shorter than kLocationCapacity
    bool dontCloseOnAdd = false;
    bool dontClearOnOpen = false;
    bool selfRegisterMimeType = true;
    int32 filesAtOnce = 1;   // 1 to TFApp::MaxFilesAtOnce()
    std::string panelFolder; // shorter than kPanelFolderCapacity; empty: none

    bool operator==(const SettingValues&) const = default;

    // The settings' names, the same in every store: the executable's attributes and the
    // settings file.
    static constexpr const char* kLocationName = "encoder_location";
    static constexpr const char* kDontCloseOnAddName = "dont_close_on_add";
    static constexpr const char* kDontClearOnOpenName = "dont_clear_on_open";
    static constexpr const char* kSelfRegisterName = "self_register_mime_type";
    static constexpr const char* kPanelFolderName = "panel_folder";
    static constexpr const char* kFilesAtOnceName = "files_at_once";
};
