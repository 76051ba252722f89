#include "encoding/OggVorbisView.h"

// The options themselves come with the encoder's work; the tab is there from the start.
EncoderView::EncoderView(BRect frame) : BView(frame, "Oggenc options", B_FOLLOW_NONE, 0)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

EncoderView::~EncoderView() = default;

void EncoderView::MessageReceived(BMessage*) {}
