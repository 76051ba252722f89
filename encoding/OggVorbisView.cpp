/*
 * Lays out the bit-rate menu above the text field and turns their state into option text. The
 * menu's order is the link between the two halves: the constructor adds the rates in array order,
 * and OptionsBefore gets the rate back from the marked item's position.
 */
#include "encoding/OggVorbisView.h"

#include <cstdio>
#include <cstring>

#include "kits/interface/Menu.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/SeparatorItem.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/TextView.h"

namespace
{

// Menu items before the first bit rate: "Default" and the separator.
constexpr int32 kFirstBitrateItem = 2;

} // namespace

EncoderView::EncoderView(BRect frame) : BView(frame, "Oggenc options", B_FOLLOW_NONE, 0)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

    // The copy takes as many bytes as the member array holds, so this table must have as many
    // entries as that array.
    const int32 table[] = {112, 128, 160, 192, 256, 350};
    std::memcpy(bitrates, table, sizeof(bitrates));

    bitrateMenu = new BMenu("Bitrate", B_ITEMS_IN_COLUMN);
    bitrateMenu->AddItem(new BMenuItem("Default", nullptr));
    bitrateMenu->AddItem(new BSeparatorItem());
    for (int32 bitrate : bitrates) {
        char label[32];
        std::snprintf(label, sizeof(label), "%d kbps", int(bitrate));
        bitrateMenu->AddItem(new BMenuItem(label, nullptr));
    }
    bitrateMenu->ItemAt(0)->SetMarked(true);
    bitrateMenu->SetRadioMode(true);
    bitrateMenu->SetTriggersEnabled(false);
    bitrateMenu->SetLabelFromMarked(true);

    const float right = Bounds().right;
    bitrateField =
        new BMenuField(BRect(0, 0, right, 20), "BitrateField", "Bit rate (approx):", bitrateMenu,
                       B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    bitrateField->ResizeToPreferred();
    bitrateField->SetDivider(117);
    AddChild(bitrateField);

    // Measured after the menu field took its preferred size, so the text field starts 6 below its
    // real bottom edge.
    const float top = bitrateField->Frame().bottom + 6;
    extraParameters =
        new BTextControl(BRect(0, top, right, 1), "ExtraParam", "Extra parameters:", "", nullptr,
                         B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    extraParameters->ResizeToPreferred();
    extraParameters->SetDivider(115);
    // The preferred size may change the width; this sets it to the view's right edge and keeps the
    // preferred height.
    extraParameters->ResizeTo(right, extraParameters->Bounds().Height());
    BTextView* field = extraParameters->TextView();
    field->ResizeTo(right - 124, field->Bounds().Height());
    // OptionsBefore relies on this limit: with longer text snprintf could cut the joining blank,
    // and the last step would then drop a character of the text.
    field->SetMaxBytes(kMaxExtraBytes);
    AddChild(extraParameters);
}

EncoderView::~EncoderView() = default;

void EncoderView::MessageReceived(BMessage*) {}

void EncoderView::OptionsBefore(char* out) const
{
    // 6 for "-b 350", a blank, 128 bytes of text, the joining blank and the NUL.
    constexpr size_t kCapacity = 256;
    out[0] = '\0';
    const BMenuItem* marked = bitrateMenu->FindMarked();
    const int32 index = marked != nullptr ? bitrateMenu->IndexOf(marked) : 0;
    // Item 2 is bitrates[0], so item 5 gives "-b 192 ". "Default", the separator and no marked
    // item give an index below 2 and add no option.
    if (index >= kFirstBitrateItem && index < kFirstBitrateItem + 6)
        std::snprintf(out, kCapacity, "-b %d ", int(bitrates[index - kFirstBitrateItem]));
    const char* text = extraParameters->Text();
    if (text[0] != '\0') {
        const size_t length = std::strlen(out);
        std::snprintf(out + length, kCapacity - length, "%s ", text);
    }
    // Each part was written with a blank after it, so the last byte is a blank to drop: "-b 192 -q
    // 5 " loses one. With neither part there is nothing to cut, and the check avoids writing
    // before the buffer.
    const size_t length = std::strlen(out);
    if (length > 0)
        out[length - 1] = '\0';
}

void EncoderView::OptionsAfter(char* out) const
{
    out[0] = '\0';
}
