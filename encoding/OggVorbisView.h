// The "Oggenc options" tab: an approximate bit rate and extra encoder parameters, read
// back as the options that go before and after the file on the encoder's command line.
// Nothing of it is stored: every start shows "Default" and an empty text.
#pragma once

#include "kits/interface/View.h"

class BMenu;
class BMenuField;
class BTextControl;

class EncoderView : public BView
{
public:
    explicit EncoderView(BRect frame);
    ~EncoderView() override;

    // Ignores every message ('ENCO' ends here) and passes none on: the view's next
    // handler leads back to the main window, which would hand it here again.
    void MessageReceived(BMessage* message) override;

    // The bit-rate option and the extra text, joined by one blank, either left out when
    // absent: "", "-b 192", "-q 5", "-b 192 -q 5". The text is taken as typed; of the
    // blanks at its end only the one joining blank is dropped. `out` holds 256 bytes;
    // the result is at most 135.
    void OptionsBefore(char* out) const;
    // The options after the file: this panel never has any, so always "".
    void OptionsAfter(char* out) const;

    static constexpr int32 kMaxExtraBytes = 128;

private:
    BMenu* bitrateMenu = nullptr; // owned by the menu field
    BMenuField* bitrateField = nullptr;
    int32 bitrates[6] = {};
    BTextControl* extraParameters = nullptr;
};
