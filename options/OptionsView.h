// The "Program options" tab: where oggenc lives (typed, or chosen in the "Locate Oggenc"
// panel), the three switches, buttons that install or delete the list MIME type now, and
// how many files are encoded at once.
// The view handles no message itself: its controls post to the main window, whose
// handlers change the settings in memory. Built after the settings were read, it starts
// from them.
#pragma once

#include <memory>

#include "kits/interface/View.h"

class BButton;
class BCheckBox;
class BFilePanel;
class BMenuField;
class BTextControl;

class OptionsView : public BView
{
public:
    explicit OptionsView(BRect frame);
    ~OptionsView() override;

    // Reached by the main window's handlers.
    BButton* browseButton = nullptr;
    BTextControl* locationField = nullptr; // "EncoderLocation", at most 1023 bytes
    std::unique_ptr<BFilePanel> locatePanel;
    BCheckBox* dontCloseOnAddBox = nullptr;
    BCheckBox* dontClearOnOpenBox = nullptr;
    BCheckBox* selfRegisterBox = nullptr;
    BMenuField* filesAtOnceField = nullptr; // "FilesAtOnce": 1 to one per processor

    static constexpr int32 kMaxLocationBytes = 1023;
};
