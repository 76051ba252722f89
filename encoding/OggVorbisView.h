// The "Oggenc options" tab: bit rate and extra encoder parameters.
#pragma once

#include "interface/View.h"

class EncoderView : public BView {
public:
    explicit EncoderView(BRect frame);
    ~EncoderView() override;
};
