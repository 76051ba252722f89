// A check box with its label on the right. A click (press and release inside) or Space
// while focused toggles the value between B_CONTROL_OFF and B_CONTROL_ON, then invokes.
#pragma once

#include "kits/interface/Control.h"

class BCheckBox : public BControl
{
public:
    BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BCheckBox() override;

    // The box, a gap and the label, from the font.
    void GetPreferredSize(float* width, float* height) override;

    void Draw(BRect updateRect) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    // Checkable, checked while on, with the action "toggle".
    void GetAccessibleNode(AccessibleNode* node) const override;

protected:
    // Toggles.
    void Clicked() override;

private:
    BRect BoxRect() const;
    float Baseline() const;
    void Toggle();
};
