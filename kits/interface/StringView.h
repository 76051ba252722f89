// A line of text that the user cannot change, drawn in the panel text colour, centred
// vertically and aligned left, right or centre. Text longer than the view is cut off at
// its edge.
#pragma once

#include <string>

#include "kits/interface/View.h"

class BStringView : public BView
{
public:
    BStringView(BRect frame, const char* name, const char* text,
                uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    ~BStringView() override;

    void SetText(const char* text);
    const char* Text() const { return fText.c_str(); }
    void SetAlignment(alignment flag);
    alignment Alignment() const { return fAlignment; }

    // The text's width, with the ink of glyphs that reach past it, and the font's height.
    void GetPreferredSize(float* width, float* height) override;

    // Takes the parent's view colour.
    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    // A label named by its text.
    void GetAccessibleNode(AccessibleNode* node) const override;

private:
    std::string fText;
    alignment fAlignment = B_ALIGN_LEFT;
};
