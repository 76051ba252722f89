/*
 * Draws a bevelled push button and turns clicks and keys into Invoke. Mouse tracking lives in
 * BControl, which calls Clicked after a completed click and supplies the pressed state that Draw
 * reads; keys skip that tracking and invoke directly. The default role is held in two places:
 * fDefault remembers the request while there is no window, and once attached the window's
 * DefaultButton decides. Attaching hands the request over, and detaching withdraws it.
 */
#include "kits/interface/Button.h"

#include <algorithm>
#include <cmath>

#include "kits/interface/Accessible.h"
#include "kits/interface/Window.h"

namespace
{

constexpr float kMinimumWidth = 75;
constexpr float kHorizontalPadding = 20;
// The frame, the bevel and a little room around the text line: with the plain font a
// button is 25 pixels high, the height of the system's rows of buttons.
constexpr float kVerticalPadding = 9;

} // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
}

BButton::~BButton() = default;

void BButton::MakeDefault(bool flag)
{
    fDefault = flag;
    if (BWindow* window = Window()) {
        // The window redraws the buttons that gain and lose the part.
        if (flag)
            window->SetDefaultButton(this);
        else if (window->DefaultButton() == this)
            window->SetDefaultButton(nullptr);
    }
}

bool BButton::IsDefault() const
{
    // Once attached, fDefault alone is not enough: another button may have become the default
    // while this flag is still true.
    return Window() != nullptr ? Window()->DefaultButton() == this : fDefault;
}

void BButton::AttachedToWindow()
{
    BControl::AttachedToWindow();
    if (fDefault)
        Window()->SetDefaultButton(this);
}

void BButton::DetachedFromWindow()
{
    // Done before the base class's part, so that the window does not keep pointing at a button
    // that has left it. This method leaves fDefault as it is, so attaching again can ask for the
    // role again.
    if (Window() != nullptr && Window()->DefaultButton() == this)
        Window()->SetDefaultButton(nullptr);
    BControl::DetachedFromWindow();
}

void BButton::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    font_height metrics;
    font.GetHeight(&metrics);
    // Either pointer may be null. A label 40.3 wide gives 41 + 20 = 61 and is raised to 75; one 80
    // wide gives 100.
    if (width != nullptr)
        *width = std::max(kMinimumWidth, std::ceil(font.StringWidth(Label())) + kHorizontalPadding);
    if (height != nullptr)
        *height = std::ceil(metrics.ascent + metrics.descent) + kVerticalPadding;
}

void BButton::Draw(BRect)
{
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const bool enabled = IsEnabled();
    const bool isDefault = IsDefault();
    const rgb_color frameColor =
        enabled ? tint_color(panel, isDefault ? B_DARKEN_MAX_TINT : B_DARKEN_4_TINT)
                : tint_color(panel, B_DARKEN_2_TINT);
    const bool pressed = IsPressed();
    const rgb_color face = pressed ? tint_color(panel, B_DARKEN_1_TINT)
                                   : tint_color(panel, enabled ? B_LIGHTEN_1_TINT : B_NO_TINT);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const rgb_color shadow = tint_color(panel, enabled ? B_DARKEN_2_TINT : B_DARKEN_1_TINT);

    // The rectangle shrinks inwards: one frame line, or two for the default button, then the face.
    // The bevel goes over the face's outer pixels, so filling after it would erase it.
    BRect rect = Bounds();
    SetHighColor(frameColor);
    StrokeRect(rect);
    rect.InsetBy(1, 1);
    if (isDefault) {
        StrokeRect(rect);
        rect.InsetBy(1, 1);
    }
    SetHighColor(face);
    FillRect(rect);

    // The bevel: lit from the top left, reversed while pushed in.
    const rgb_color topLeft = pressed ? shadow : light;
    const rgb_color bottomRight = pressed ? light : shadow;
    BeginLineArray(4);
    AddLine(rect.LeftBottom(), rect.LeftTop(), topLeft);
    AddLine(rect.LeftTop(), rect.RightTop(), topLeft);
    AddLine(rect.RightTop(), rect.RightBottom(), bottomRight);
    AddLine(rect.RightBottom(), rect.LeftBottom(), bottomRight);
    EndLineArray();

    font_height metrics;
    GetFontHeight(&metrics);
    const float labelWidth = StringWidth(Label());
    const BRect bounds = Bounds();
    // Width() is right minus left, so + 1 gives the pixel count: 75 pixels and a label of 40 put x
    // at floor(17.5) = 17 from the left.
    const float x = std::floor(bounds.left + (bounds.Width() + 1 - labelWidth) / 2);
    const float y = std::floor(
        bounds.top + (bounds.Height() + 1 - metrics.ascent - metrics.descent) / 2 + metrics.ascent);
    const float shift = pressed ? 1 : 0;
    SetHighColor(LabelColor());
    SetLowColor(face);
    DrawString(Label(), BPoint(x + shift, y + shift));
    // Under the lowest descender, so that it never crosses the label.
    const float markY = y + shift + std::ceil(metrics.descent);
    DrawFocusMark(x + shift, x + shift + labelWidth - 1, markY);
}

void BButton::Clicked()
{
    Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
        Invoke();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BButton::GetAccessibleNode(AccessibleNode* node) const
{
    BControl::GetAccessibleNode(node);
    node->role = AccessibleRole::PushButton;
    node->actions = {"click"};
}
