// A view that the user sets to a value and that invokes its message when he does.
//
// Setting the value, the label or the enabled state from code redraws the control but
// never invokes it; only input does. A disabled control gets no input (IsInputEnabled),
// keeps no focus (disabling the focus view leaves the window with none) and is drawn
// greyed. Without a target of its own, a control's messages go to its window. A focused
// control shows a focus mark in the keyboard navigation colour.
//
// Mouse: a click, pressed and released inside, calls Clicked(). From the press to the
// release the control shows pressed (IsPressed) while the pointer is inside it, and is
// redrawn whenever that changes; see PressTracker. A control that uses the mouse in
// another way overrides the mouse hooks.
//
// A screen reader's "click" or "toggle" (the node's one action) is Clicked(), as the
// mouse's; a disabled control refuses every request.
#pragma once

#include <string>

#include "kits/interface/Invoker.h"
#include "kits/interface/PressTracker.h"
#include "kits/interface/View.h"

enum : int32 {
    B_CONTROL_OFF = 0,
    B_CONTROL_ON = 1,
};

class BControl : public BView, public BInvoker
{
public:
    // Takes ownership of message (which may be null).
    BControl(BRect frame, const char* name, const char* label, BMessage* message,
             uint32 resizingMode, uint32 flags);
    ~BControl() override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }

    virtual void SetValue(int32 value);
    int32 Value() const { return fValue; }

    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    bool IsInputEnabled() const override { return fEnabled; }

    // Adds "be:value" to what BInvoker posts.
    status_t Invoke(BMessage* message = nullptr) override;

    // Takes the parent's view colour (panel grey when there is no parent).
    void AttachedToWindow() override;
    // Forgets a press in progress.
    void DetachedFromWindow() override;
    void MakeFocus(bool focus = true) override;

    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
    void MouseUp(BPoint where) override;

    // Named by the label; enabled and focusable while enabled. Subclasses add the role
    // and the action.
    void GetAccessibleNode(AccessibleNode* node) const override;
    bool HandleAccessibleRequest(const AccessibleRequest& request) override;

protected:
    // What a click does; nothing unless the control says.
    virtual void Clicked() {}
    bool IsPressed() const { return fPress.IsPressed(); }

    BMessenger DefaultTarget() const override;
    const void* InvokeSource() const override { return static_cast<const BView*>(this); }

    // For drawing: the label colour for the current state, and the focus mark, a line
    // under [left, right] at y (view coordinates), drawn only while focused.
    rgb_color LabelColor() const;
    void DrawFocusMark(float left, float right, float y);

private:
    void Follow(PressTracker::Step step);

    std::string fLabel;
    int32 fValue = B_CONTROL_OFF;
    bool fEnabled = true;
    PressTracker fPress;
};
