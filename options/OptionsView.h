// The "Program options" tab: where oggenc lives, the three switches, and the MIME type.
#pragma once

#include "interface/View.h"

class OptionsView : public BView
{
public:
    explicit OptionsView(BRect frame);
    ~OptionsView() override;
};
