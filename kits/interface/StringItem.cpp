/*
 * Paints a list row on its owner view: the background first, if needed, then one line of text. The
 * item itself holds only its string; selection, enabled state and outline level come from
 * BListItem, and the font and plain background from the owner.
 */
#include "kits/interface/StringItem.h"

#include <cmath>

#include "kits/interface/Font.h"
#include "kits/interface/View.h"

namespace
{

constexpr float kTextInset = 4;
constexpr float kOutlineIndent = 10;

} // namespace

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
    : BListItem(outlineLevel, expanded), fText(text != nullptr ? text : "")
{
}

BStringItem::~BStringItem() = default;

void BStringItem::SetText(const char* text)
{
    fText = text != nullptr ? text : "";
}

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete)
{
    rgb_color background = owner->ViewColor();
    if (IsSelected())
        background = ui_color(B_LIST_SELECTED_BACKGROUND_COLOR);
    // An unselected row is filled only when complete is set; otherwise the pixels already there
    // stay as the background.
    if (IsSelected() || complete) {
        owner->SetHighColor(background);
        owner->FillRect(frame);
    }

    rgb_color text =
        ui_color(IsSelected() ? B_LIST_SELECTED_ITEM_TEXT_COLOR : B_LIST_ITEM_TEXT_COLOR);
    if (!IsEnabled())
        text = tint_color(background, B_DISABLED_LABEL_TINT);

    font_height metrics;
    owner->GetFontHeight(&metrics);
    // The line sits in the middle of the row, whatever height the row was given.
    const float lineHeight = std::ceil(metrics.ascent + metrics.descent);
    const float baseline =
        std::floor(frame.top + (frame.Height() + 1 - lineHeight) / 2 + metrics.ascent);
    // An item at outline level 2 starts 4 + 10 * 2 = 24 pixels in.
    const float x = frame.left + kTextInset + kOutlineIndent * float(OutlineLevel());

    owner->SetHighColor(text);
    owner->SetLowColor(background);
    owner->DrawString(fText.c_str(), BPoint(x, baseline));
}
