// The command codes that controls, panels, windows and the application send each other.
#pragma once

#include "kits/support/SupportDefs.h"

namespace Command
{
constexpr uint32 kAddFiles = FourCC("ADDF");          // "Add..." in the "Files" tab
constexpr uint32 kClose = FourCC("CLOS");             // "Exit", menu item and button
constexpr uint32 kDontCloseOnAdd = FourCC("DCOA");    // check box in "Program options"
constexpr uint32 kDontClearOnOpen = FourCC("DCOO");   // check box in "Program options"
constexpr uint32 kEncode = FourCC("ENCD");            // "Encode!"
constexpr uint32 kEncoderOptions = FourCC("ENCO");    // no sender; handed on, ignored
constexpr uint32 kFilesAtOnce = FourCC("FATO");       // "Files at once:" in "Program options"
constexpr uint32 kLocateEncoder = FourCC("LOCG");     // "Browse..." for the encoder
constexpr uint32 kLocationModified = FourCC("LOCM");  // every change of the location text
constexpr uint32 kLocatePanelChosen = FourCC("LOGP"); // "Locate Oggenc" panel's choice
constexpr uint32 kMoveDown = FourCC("MVDN");          // "Move down"
constexpr uint32 kMoveUp = FourCC("MVUP");            // "Move up"
constexpr uint32 kNewList = FourCC("NWLS");           // "New" in the "List" menu
constexpr uint32 kOpenListChosen = FourCC("OLPM");    // "Open list" panel's choice
constexpr uint32 kOpenList = FourCC("OPLS");          // "Open..." in the "List" menu
constexpr uint32 kReadme = FourCC("RDME");            // "Readme" in the "Help" menu
constexpr uint32 kRemoveFiles = FourCC("REMV");       // "Remove"
constexpr uint32 kRegisterMimeNow = FourCC("RMTN");   // "Install MIME type now"
constexpr uint32 kSkipFile = FourCC("SKIP");          // "Skip file" in the progress window
constexpr uint32 kSaveListChosen = FourCC("SLPM");    // "Save list" panel's choice
constexpr uint32 kSelfRegisterMime = FourCC("SRMT");  // check box in "Program options"
constexpr uint32 kStopEncoding = FourCC("STOP");      // "Stop encoding"
constexpr uint32 kSaveList = FourCC("SVLS");          // "Save..." in the "List" menu
constexpr uint32 kUnregisterMimeNow = FourCC("UMTN"); // "Delete MIME type now"
} // namespace Command

// The type of saved list files and the signature the application runs under.
constexpr const char* kListMimeType = "text/x-TarvikOggVorbisFronted-list";
constexpr const char* kAppSignature = "application/x-vnd.TarvikOggVorbisFrontend";
