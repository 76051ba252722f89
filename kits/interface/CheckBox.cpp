/*
 * Draws a check box beside its label and flips its value on a click or Space. Both inputs end in
 * Toggle, which stores the value, causing a redraw through BControl, and then invokes. Draw and
 * GetPreferredSize each add up the box, the gap and the label, so a change to the layout has to be
 * made in both.
 */
#include "kits/interface/CheckBox.h"

#include <algorithm>
#include <cmath>

#include "kits/interface/Accessible.h"

namespace
{

constexpr float kBoxSize = 12; // pixels, edges included
constexpr float kLabelGap = 6;
constexpr float kVerticalPadding = 3;

} // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox() = default;

void BCheckBox::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    font_height metrics;
    font.GetHeight(&metrics);
    const float textHeight = std::ceil(metrics.ascent + metrics.descent);
    if (width != nullptr)
        *width = kBoxSize + kLabelGap + std::ceil(font.StringWidth(Label())) + 1;
    if (height != nullptr)
        *height = std::max(textHeight, kBoxSize) + kVerticalPadding;
}

float BCheckBox::Baseline() const
{
    font_height metrics;
    GetFontHeight(&metrics);
    const BRect bounds = Bounds();
    // Centres the text line and steps down by the ascent: 18 pixel rows with ascent 12 and descent
    // 3 give floor(1.5 + 12) = 13 below the top.
    return std::floor(bounds.top + (bounds.Height() + 1 - metrics.ascent - metrics.descent) / 2 +
                      metrics.ascent);
}

BRect BCheckBox::BoxRect() const
{
    const BRect bounds = Bounds();
    // With 18 pixel rows the box starts at row 3 and, edges being inclusive, ends at row 14.
    const float top = std::floor(bounds.top + (bounds.Height() + 1 - kBoxSize) / 2);
    return BRect(bounds.left, top, bounds.left + kBoxSize - 1, top + kBoxSize - 1);
}

void BCheckBox::Draw(BRect)
{
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const bool enabled = IsEnabled();
    BRect box = BoxRect();

    // A sunken box: dark at the top left, light at the bottom right.
    BeginLineArray(4);
    const rgb_color dark = tint_color(panel, enabled ? B_DARKEN_2_TINT : B_DARKEN_1_TINT);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    AddLine(box.LeftBottom(), box.LeftTop(), dark);
    AddLine(box.LeftTop(), box.RightTop(), dark);
    AddLine(box.RightTop(), box.RightBottom(), light);
    AddLine(box.RightBottom(), box.LeftBottom(), light);
    EndLineArray();
    // Two insets take the 12 pixel box to a 10 pixel frame and then an 8 pixel inside; the mark
    // below is inset once more, to 6.
    box.InsetBy(1, 1);
    SetHighColor(enabled ? tint_color(panel, B_DARKEN_4_TINT) : dark);
    StrokeRect(box);
    box.InsetBy(1, 1);
    rgb_color inside = enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR) : panel;
    if (IsPressed())
        inside = tint_color(panel, B_DARKEN_1_TINT);
    SetHighColor(inside);
    FillRect(box);

    if (Value() == B_CONTROL_ON) {
        BRect mark = box.InsetByCopy(1, 1);
        SetHighColor(enabled ? ui_color(B_CONTROL_TEXT_COLOR) : dark);
        SetPenSize(2);
        StrokeLine(mark.LeftTop(), mark.RightBottom());
        StrokeLine(mark.LeftBottom(), mark.RightTop());
        // The pen size belongs to the view and outlasts this block; left at 2 it would thicken the
        // focus mark.
        SetPenSize(1);
    }

    // BoxRect is asked again because the local box has been inset twice by now.
    const float x = BoxRect().right + 1 + kLabelGap;
    const float y = Baseline();
    SetHighColor(LabelColor());
    DrawString(Label(), BPoint(x, y));
    DrawFocusMark(x, x + StringWidth(Label()) - 1, y + 2);
}

void BCheckBox::Toggle()
{
    // The value must change before Invoke, which copies the current value into the message. Values
    // other than B_CONTROL_ON turn on.
    SetValue(Value() == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON);
    Invoke();
}

void BCheckBox::Clicked()
{
    Toggle();
}

void BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && bytes[0] == B_SPACE) {
        Toggle();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BCheckBox::GetAccessibleNode(AccessibleNode* node) const
{
    BControl::GetAccessibleNode(node);
    node->role = AccessibleRole::CheckBox;
    node->states |= B_ACCESSIBLE_CHECKABLE;
    if (Value() == B_CONTROL_ON)
        node->states |= B_ACCESSIBLE_CHECKED;
    node->actions = {"toggle"};
}
