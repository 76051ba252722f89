/*
 * Shows one line of text, placed afresh in the bounds at each Draw by the alignment and the font's
 * measurements. The setters store a change and invalidate; GetPreferredSize counts the same ink
 * overhangs as Draw, so the two agree on the room a text needs. On attaching, the view takes on
 * its parent's colour, which then serves as the low colour for the text.
 */
#include "kits/interface/StringView.h"

#include <cmath>

#include "kits/interface/Accessible.h"

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags), fText(text != nullptr ? text : "")
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BStringView::~BStringView() = default;

void BStringView::SetText(const char* text)
{
    std::string value = text != nullptr ? text : "";
    if (value == fText)
        return;
    fText = std::move(value);
    Invalidate();
}

void BStringView::SetAlignment(alignment flag)
{
    if (flag == fAlignment)
        return;
    fAlignment = flag;
    Invalidate();
}

void BStringView::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    font_height metrics;
    font.GetHeight(&metrics);
    if (width != nullptr) {
        float left = 0, right = 0;
        font.GetInkOverhang(fText.c_str(), int32(fText.size()), &left, &right);
        *width = std::ceil(left + font.StringWidth(fText.c_str()) + right);
    }
    if (height != nullptr)
        *height = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
}

void BStringView::AttachedToWindow()
{
    // A transparent parent has no colour to pass on, so the view keeps the one it has.
    if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR)
        SetViewColor(Parent()->ViewColor());
}

void BStringView::Draw(BRect)
{
    if (fText.empty())
        return;
    const BRect bounds = Bounds();
    BFont font;
    GetFont(&font);
    const float width = font.StringWidth(fText.c_str());
    // Aligned by the ink, so that a glyph reaching past its advance ("_", "j") is whole.
    float left = 0, right = 0;
    font.GetInkOverhang(fText.c_str(), int32(fText.size()), &left, &right);
    // In a view 100 pixels wide, a text 40 wide with overhangs of 1 and 3 starts at 1 when
    // left-aligned, at 100 - 3 - 40 = 57 when right-aligned and at 1 + (100 - 44) / 2 = 29 when
    // centred.
    float x = bounds.left + left;
    if (fAlignment == B_ALIGN_RIGHT)
        x = bounds.right + 1 - right - width;
    else if (fAlignment == B_ALIGN_CENTER)
        x = bounds.left + left + (bounds.Width() + 1 - left - width - right) / 2;
    font_height metrics;
    GetFontHeight(&metrics);
    const float y =
        bounds.top + (bounds.Height() + 1 - metrics.ascent - metrics.descent) / 2 + metrics.ascent;
    SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
    SetLowColor(ViewColor());
    DrawString(fText.c_str(), BPoint(std::floor(x), std::floor(y)));
}

void BStringView::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::Label;
    node->name = fText;
    node->states |= B_ACCESSIBLE_ENABLED;
    node->hasText = true;
    node->text = fText;
}
