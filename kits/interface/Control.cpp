/*
 * Holds a control's label, value and enabled state, and turns mouse input and accessibility
 * requests into Clicked, the subclass hook. The mouse hooks tell fPress whether the pointer is
 * inside the bounds, and Follow acts on the step it returns. State setters return early when
 * nothing changes and otherwise redraw. Invoke is the way out: it sends a copy of the message with
 * the current value added.
 */
#include "kits/interface/Control.h"

#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/Window.h"

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), BInvoker(message, nullptr, nullptr),
      fLabel(label != nullptr ? label : "")
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
}

BControl::~BControl() = default;

void BControl::SetLabel(const char* label)
{
    std::string text = label != nullptr ? label : "";
    if (text == fLabel)
        return;
    fLabel = std::move(text);
    Invalidate();
}

void BControl::SetValue(int32 value)
{
    if (value == fValue)
        return;
    fValue = value;
    Invalidate();
}

void BControl::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    InputEnabledChanged();
    Invalidate();
}

status_t BControl::Invoke(BMessage* message)
{
    if (message == nullptr)
        message = Message();
    if (message == nullptr)
        return B_BAD_VALUE;
    // Working on a copy leaves the caller's or stored message untouched. Removing the name first
    // keeps a message that already carries be:value from ending up with two values.
    BMessage copy(*message);
    copy.RemoveName("be:value");
    copy.AddInt32("be:value", fValue);
    return BInvoker::Invoke(&copy);
}

void BControl::AttachedToWindow()
{
    rgb_color color =
        Parent() != nullptr ? Parent()->ViewColor() : ui_color(B_PANEL_BACKGROUND_COLOR);
    // A transparent parent has no colour to match, so the panel colour stands in.
    if (color == B_TRANSPARENT_COLOR)
        color = ui_color(B_PANEL_BACKGROUND_COLOR);
    SetViewColor(color);
    SetLowColor(color);
}

void BControl::DetachedFromWindow()
{
    // Without this a press begun before detaching could still count after the view is attached
    // again.
    fPress.Cancel();
    BView::DetachedFromWindow();
}

void BControl::MakeFocus(bool focus)
{
    if (focus == IsFocus())
        return;
    BView::MakeFocus(focus);
    Invalidate();
}

void BControl::MouseDown(BPoint where)
{
    Follow(fPress.Down(Bounds().Contains(where)));
}

void BControl::MouseMoved(BPoint where, uint32, const BMessage*)
{
    Follow(fPress.Moved(Bounds().Contains(where)));
}

void BControl::MouseUp(BPoint where)
{
    Follow(fPress.Up(Bounds().Contains(where)));
}

void BControl::Follow(PressTracker::Step step)
{
    // The redraw is requested first and nothing here runs after Clicked, whose override may do
    // arbitrary work; keep that call last.
    if (step.redraw)
        Invalidate();
    if (step.invoke)
        Clicked();
}

BMessenger BControl::DefaultTarget() const
{
    return Window() != nullptr ? BMessenger(Window()) : BMessenger();
}

rgb_color BControl::LabelColor() const
{
    rgb_color text = ui_color(B_CONTROL_TEXT_COLOR);
    if (fEnabled)
        return text;
    return tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DISABLED_LABEL_TINT);
}

void BControl::DrawFocusMark(float left, float right, float y)
{
    if (!IsFocus())
        return;
    PushState();
    SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
    StrokeLine(BPoint(left, y), BPoint(right, y));
    PopState();
}

void BControl::GetAccessibleNode(AccessibleNode* node) const
{
    node->name = fLabel;
    if (fEnabled)
        node->states |= B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_FOCUSABLE;
}

bool BControl::HandleAccessibleRequest(const AccessibleRequest& request)
{
    if (request.part != -1 || !fEnabled)
        return false;
    switch (request.kind) {
    case AccessibleRequest::Kind::Focus:
        MakeFocus(true);
        return IsFocus();
    case AccessibleRequest::Kind::Action: {
        // The node is filled through the virtual call so that the index is checked against the
        // actions the subclass offers.
        AccessibleNode node;
        GetAccessibleNode(&node);
        if (request.index < 0 || size_t(request.index) >= node.actions.size())
            return false;
        Clicked();
        return true;
    }
    default:
        return false;
    }
}
