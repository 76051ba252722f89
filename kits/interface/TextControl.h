// A label and a one-line text field (its own BTextView child, TextView()), the label
// left of the divider, the field in a sunken frame right of it.
//
// Messages: the modification message goes out at every change of the text, typed,
// pasted or set with SetText; the control's message goes out on Enter and when the
// field loses the focus with its text changed since it got it. Both go to the control's
// target, or to its window. Line breaks inserted into the field become blanks.
//
// Focus: the field, not the control, takes the focus and B_NAVIGABLE; Tab into the field
// selects all its text. Resizing the control keeps the field's right edge in step.
//
// A screen reader sees one Entry named by the label, the field's text and caret in it;
// its edits go to the field as typing, its "activate" is Enter.
#pragma once

#include <memory>

#include "kits/interface/Control.h"

class BTextView;

class BTextControl : public BControl
{
public:
    BTextControl(BRect frame, const char* name, const char* label, const char* text,
                 BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    virtual void SetText(const char* text);
    const char* Text() const;
    BTextView* TextView() const;

    // Takes ownership of message; null stops the modification messages.
    virtual void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const { return fModificationMessage.get(); }

    // The x where the label's area ends and the field begins (view coordinates); moving
    // it lays the field out again across the rest of the control.
    virtual void SetDivider(float position);
    float Divider() const { return fDivider; }
    void SetAlignment(alignment label, alignment text);
    void GetAlignment(alignment* label, alignment* text) const;

    // The current width, and the height of one line of text in its frame.
    void GetPreferredSize(float* width, float* height) override;
    // Takes the preferred size and lays the field out again.
    void ResizeToPreferred() override;

    void SetEnabled(bool enabled) override;
    void MakeFocus(bool focus = true) override; // gives or takes the field's focus
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void AttachedToWindow() override;
    void GetAccessibleNode(AccessibleNode* node) const override;
    bool AccessibleChildViews() const override { return false; }
    bool HandleAccessibleRequest(const AccessibleRequest& request) override;

private:
    class TextInput;

    void LayoutField();
    void FieldColors();

    TextInput* fText = nullptr;
    std::unique_ptr<BMessage> fModificationMessage;
    float fDivider = 0;
    alignment fLabelAlignment = B_ALIGN_LEFT;
};
