#include "options/OptionsView.h"

// The controls come with the program options' work; the tab is there from the start.
OptionsView::OptionsView(BRect frame) : BView(frame, "Program options", B_FOLLOW_NONE, 0)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

OptionsView::~OptionsView() = default;
