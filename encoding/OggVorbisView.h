// The "Oggenc options" tab: bit rate and extra encoder parameters.
#pragma once

#include "interface/View.h"

class EncoderView : public BView
{
public:
    explicit EncoderView(BRect frame);
    ~EncoderView() override;

    // Ignores every message ('ENCO' ends here) and passes none on: the view's next
    // handler leads back to the main window, which would hand it here again.
    void MessageReceived(BMessage* message) override;
};
