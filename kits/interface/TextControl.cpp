/*
 * Pairs a label and a sunken frame, both painted by the control, with a child text view that does
 * the editing. The field calls back into the control: a text change sends the modification
 * message, while Enter, or losing the focus with different text, sends the control's own.
 * fInitialText holds the text last accounted for, and comparing against it keeps one edit from
 * being sent twice. LayoutField places the field from the divider and the bounds, and Draw takes
 * the frame's position from the field, so the layout must be right before painting.
 */
#include "kits/interface/TextControl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/TextView.h"
#include "kits/interface/Window.h"

namespace
{

constexpr float kFrameWidth = 2;  // the sunken frame around the field
constexpr float kLabelGap = 6;    // between the label and the default divider
constexpr float kFieldInsetX = 2; // text rectangle inside the field
constexpr float kFieldInsetY = 1;

} // namespace

// The field: a one-line text view that reports its changes to the control.
class BTextControl::TextInput : public BTextView
{
public:
    TextInput(BTextControl* control, BRect frame, uint32 flags)
        : BTextView(frame, "_input_",
                    BRect(kFieldInsetX, kFieldInsetY, frame.Width() - kFieldInsetX,
                          frame.Height() - kFieldInsetY),
                    B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, flags),
          fControl(control)
    {
        SetWordWrap(false);
    }

    // Editing follows the control's enabled state directly, so there is no second flag to keep in
    // step.
    bool IsInputEnabled() const override { return fControl->IsEnabled(); }

    void KeyDown(const char* bytes, int32 numBytes) override
    {
        if (numBytes == 1 && bytes[0] == B_ENTER) {
            Enter();
            return;
        }
        BTextView::KeyDown(bytes, numBytes);
    }

    void Enter()
    {
        fControl->Invoke();
        // Counts the text as sent: after changing "10" to "12" and pressing Enter, leaving the
        // field finds "12" unchanged and sends nothing more.
        fInitialText = Text();
        SelectAll();
    }

    void MakeFocus(bool focus) override
    {
        if (focus == IsFocus())
            return;
        BTextView::MakeFocus(focus);
        if (focus) {
            fInitialText = Text();
            // A key press being handled means the focus came by keyboard, so the whole text is
            // selected; after a click the selection is left alone.
            BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
            if (current != nullptr && current->what == B_KEY_DOWN)
                SelectAll();
        } else if (fInitialText != Text()) {
            // Compares contents, so an edit that was typed and then undone by hand sends nothing.
            fInitialText = Text();
            fControl->Invoke();
        }
        fControl->Invalidate(); // the focus mark is the control's frame
    }

    void SetInitialText() { fInitialText = Text(); }

protected:
    void TextChanged() override
    {
        // Without a modification message nothing goes out, which also keeps the constructor's
        // first SetText silent.
        if (BMessage* message = fControl->ModificationMessage())
            fControl->Invoke(message);
    }

    void FilterInsertedText(std::string* text) override
    {
        // Replaces one character by one, so the length stays the same and a "\r\n" pair becomes
        // two blanks.
        std::replace(text->begin(), text->end(), '\n', ' ');
        std::replace(text->begin(), text->end(), '\r', ' ');
    }

private:
    BTextControl* fControl;
    std::string fInitialText;
};

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
                           BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags & ~B_NAVIGABLE)
{
    BFont font;
    // An empty label leaves the divider at 0 and the field takes the full width; a label 40.2 wide
    // puts it at 41 + 6 = 47.
    GetFont(&font);
    if (Label()[0] != '\0')
        fDivider = std::ceil(font.StringWidth(Label())) + kLabelGap;

    font_height metrics;
    font.GetHeight(&metrics);
    const float lineHeight = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
    // The width is provisional, as LayoutField sets the real one. The height already counts: a
    // line of 15 gives a bottom of 16, thus 17 pixel rows, and a text rectangle of rows 1 to 15
    // inside them.
    const BRect field(0, 0, 100, lineHeight + 2 * kFieldInsetY - 1);
    // B_NAVIGABLE is taken from the control and handed to the field, so keyboard navigation stops
    // once, at the field.
    fText = new TextInput(this, field, B_WILL_DRAW | (flags & B_NAVIGABLE));
    fText->SetText(text);
    AddChild(fText);
    LayoutField();
    FieldColors();
}

// The field is a child view and goes with the view tree; only the modification message is owned
// directly.
BTextControl::~BTextControl() = default;

void BTextControl::SetText(const char* text)
{
    fText->SetText(text);
    // Text set by the program is not the user's edit, so leaving the field afterwards must not
    // send the control's message for it. Without the focus this can wait, since gaining it takes a
    // fresh copy.
    if (fText->IsFocus())
        fText->SetInitialText();
}

BTextView* BTextControl::TextView() const
{
    return fText;
}

const char* BTextControl::Text() const
{
    return fText->Text();
}

void BTextControl::SetModificationMessage(BMessage* message)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the message and keep the
    // dead pointer.
    if (message != fModificationMessage.get())
        fModificationMessage.reset(message);
}

void BTextControl::SetDivider(float position)
{
    fDivider = std::max(position, 0.0f);
    LayoutField();
    Invalidate();
}

void BTextControl::SetAlignment(alignment label, alignment text)
{
    fLabelAlignment = label;
    fText->SetAlignment(text);
    Invalidate();
}

void BTextControl::GetAlignment(alignment* label, alignment* text) const
{
    if (label != nullptr)
        *label = fLabelAlignment;
    if (text != nullptr)
        *text = fText->Alignment();
}

void BTextControl::LayoutField()
{
    const BRect bounds = Bounds();
    const float fieldHeight = fText->LineHeight() + 2 * kFieldInsetY; // pixels
    // Centres the field by pixel rows: bounds 0 to 22 and a field 17 high give (23 - 17) / 2 = 3.
    // The lower limit leaves room for the upper frame when the control is too short.
    const float top =
        std::max(kFrameWidth, std::floor(bounds.top + (bounds.Height() + 1 - fieldHeight) / 2));
    const float left = bounds.left + fDivider + kFrameWidth;
    // A divider beyond the right edge gives a field of width 0 rather than a negative one.
    const float right = std::max(left, bounds.right - kFrameWidth);
    fText->MoveTo(left, top);
    fText->ResizeTo(right - left, fieldHeight - 1);
}

void BTextControl::FieldColors()
{
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const rgb_color background =
        IsEnabled() ? ui_color(B_DOCUMENT_BACKGROUND_COLOR) : tint_color(panel, B_LIGHTEN_1_TINT);
    const rgb_color text =
        IsEnabled() ? ui_color(B_DOCUMENT_TEXT_COLOR) : tint_color(panel, B_DISABLED_LABEL_TINT);
    fText->SetViewColor(background);
    fText->SetLowColor(background);
    // The null font and zero mode leave the font as it is and change only the colour.
    fText->SetFontAndColor(nullptr, 0, &text);
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
    if (width != nullptr)
        *width = Bounds().Width();
    // A line of 15 gives 15 + 2 + 4 - 1 = 20, or 21 pixel rows, in which LayoutField puts the
    // field at 2, exactly inside its frame.
    if (height != nullptr)
        *height = fText->LineHeight() + 2 * kFieldInsetY + 2 * kFrameWidth - 1;
}

void BTextControl::ResizeToPreferred()
{
    BControl::ResizeToPreferred();
    // The field follows the top edge, so a new height alone would not centre it again.
    LayoutField();
}

void BTextControl::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled())
        return;
    // Done before the state changes, so that an edit still pending is sent by the field's
    // MakeFocus while the control is enabled.
    if (!enabled && fText->IsFocus())
        fText->MakeFocus(false);
    BControl::SetEnabled(enabled);
    // Reads IsEnabled, so it has to follow the base class call.
    FieldColors();
}

void BTextControl::MakeFocus(bool focus)
{
    fText->MakeFocus(focus);
}

void BTextControl::AttachedToWindow()
{
    BControl::AttachedToWindow();
    FieldColors();
}

void BTextControl::MouseDown(BPoint)
{
    // Reached by clicks on the label or the frame, which thus lead into the field.
    fText->MakeFocus(true);
}

void BTextControl::Draw(BRect)
{
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const BRect field = fText->Frame();

    font_height metrics;
    GetFontHeight(&metrics);
    // Repeats the field's own top inset, so label and text share a baseline.
    const float baseline = field.top + kFieldInsetY + std::ceil(metrics.ascent);
    const float labelWidth = StringWidth(Label());
    float x = Bounds().left;
    if (fLabelAlignment == B_ALIGN_RIGHT)
        x += fDivider - kLabelGap - labelWidth;
    else if (fLabelAlignment == B_ALIGN_CENTER)
        x += std::floor((fDivider - kLabelGap - labelWidth) / 2);
    SetHighColor(LabelColor());
    // A label wider than its area starts at the left edge instead of outside it: divider 20 and
    // width 40 would give 20 - 6 - 40 = -26 when right-aligned.
    DrawString(Label(), BPoint(std::max(x, Bounds().left), baseline));

    // The sunken frame, its inner ring in the navigation colour while the field has the
    // focus.
    BRect outer = field.InsetByCopy(-kFrameWidth, -kFrameWidth);
    BRect inner = field.InsetByCopy(-1, -1);
    const bool enabled = IsEnabled();
    const rgb_color shadow = tint_color(panel, enabled ? B_DARKEN_1_TINT : B_NO_TINT);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const rgb_color dark = tint_color(panel, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT);
    BeginLineArray(8);
    AddLine(outer.LeftBottom(), outer.LeftTop(), shadow);
    AddLine(outer.LeftTop(), outer.RightTop(), shadow);
    AddLine(outer.RightTop(), outer.RightBottom(), light);
    AddLine(outer.RightBottom(), outer.LeftBottom(), light);
    if (fText->IsFocus()) {
        const rgb_color mark = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
        AddLine(inner.LeftBottom(), inner.LeftTop(), mark);
        AddLine(inner.LeftTop(), inner.RightTop(), mark);
        AddLine(inner.RightTop(), inner.RightBottom(), mark);
        AddLine(inner.RightBottom(), inner.LeftBottom(), mark);
    } else {
        AddLine(inner.LeftBottom(), inner.LeftTop(), dark);
        AddLine(inner.LeftTop(), inner.RightTop(), dark);
        AddLine(inner.RightTop(), inner.RightBottom(), panel);
        AddLine(inner.RightBottom(), inner.LeftBottom(), panel);
    }
    EndLineArray();
}

void BTextControl::GetAccessibleNode(AccessibleNode* node) const
{
    // The field fills in its text and caret first; the lines below then replace what must describe
    // the control as a whole.
    fText->GetAccessibleNode(node);
    node->role = AccessibleRole::Entry;
    node->name = Label();
    node->states = (node->states & ~B_ACCESSIBLE_MULTI_LINE) | B_ACCESSIBLE_SINGLE_LINE;
    // The walker asks the control, which never has the focus itself.
    if (fText->IsFocus())
        node->states |= B_ACCESSIBLE_FOCUSED;
    node->actions = {"activate"};
}

bool BTextControl::HandleAccessibleRequest(const AccessibleRequest& request)
{
    // Requests other than actions concern the text and go to the field; the one action, index 0,
    // is "activate".
    if (request.kind != AccessibleRequest::Kind::Action)
        return fText->HandleAccessibleRequest(request);
    if (request.part != -1 || request.index != 0 || !IsEnabled())
        return false;
    fText->Enter();
    return true;
}
