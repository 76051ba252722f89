// A push button in the classic bevelled panel-grey look.
//
// Mouse: pressing shows the button pushed in while the pointer stays inside; releasing
// inside invokes. Keys: Space or Enter invokes a focused button. The window's default
// button (MakeDefault) is drawn with a heavier frame, and Enter in its window presses
// it whatever has the focus.
#pragma once

#include "kits/interface/Control.h"

class BButton : public BControl
{
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    // Makes the button its window's default button (or stops it being so); remembered
    // until the button is attached.
    virtual void MakeDefault(bool flag);
    // Whether the button is its window's default button (before attaching: whether it
    // will be).
    bool IsDefault() const;

    // Label width and height from the font, with room for the bevel; at least 75 wide.
    // With the plain font a button is 25 pixels high (a height of 24).
    void GetPreferredSize(float* width, float* height) override;

    void Draw(BRect updateRect) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    // A push button with the action "click".
    void GetAccessibleNode(AccessibleNode* node) const override;

protected:
    // Invokes.
    void Clicked() override;

private:
    bool fDefault = false; // asked for by MakeDefault
};
