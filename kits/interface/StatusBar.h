// A bar that shows how far a piece of work has come, with one line of text above it.
//
// The line holds the label and the text (a space apart) at the left, the trailing text
// and the trailing label (a space apart) at the right, in the panel text colour. Below
// it the bar: a sunken frame, filled from the left in the bar colour in proportion to
// CurrentValue() / MaxValue(), the rest light. The bar always sits at the bottom of the
// view and the line just above it, whether or not there is any text.
//
// Values: NaN and negatives count as 0, values above the maximum as the maximum. Texts
// and labels given as null are empty. Setters that change nothing draw nothing; setting
// from code sends no message.
#pragma once

#include <string>

#include "kits/interface/View.h"

class BStatusBar : public BView
{
public:
    BStatusBar(BRect frame, const char* name, const char* label = nullptr,
               const char* trailingLabel = nullptr);
    ~BStatusBar() override;

    // Sets the value and both texts (null clears a text).
    void SetTo(float value, const char* text = nullptr, const char* trailingText = nullptr);
    // Adds delta to the value and sets both texts, as SetTo does.
    void Update(float delta, const char* text = nullptr, const char* trailingText = nullptr);
    // Back to 0 with no texts, and the labels set anew.
    void Reset(const char* label = nullptr, const char* trailingLabel = nullptr);

    // 100 unless set; a maximum that is not above 0 (or not finite) is ignored. Lowering
    // it below the value brings the value down to it.
    void SetMaxValue(float max);
    float MaxValue() const { return fMaxValue; }
    // Always within [0, MaxValue()].
    float CurrentValue() const { return fValue; }

    const char* Label() const { return fLabel.c_str(); }
    const char* TrailingLabel() const { return fTrailingLabel.c_str(); }
    const char* Text() const { return fText.c_str(); }
    const char* TrailingText() const { return fTrailingText.c_str(); }

    // The bar's height in pixels, its frame included: 16 unless set; heights that are not
    // above 0 are ignored.
    void SetBarHeight(float height);
    float BarHeight() const { return fBarHeight; }
    // The fill's colour, a medium blue unless set.
    void SetBarColor(rgb_color color);
    rgb_color BarColor() const { return fBarColor; }

    // Height: a line of the font (as BStringView measures it), a small gap and the bar,
    // the same whatever the texts. Width: the frame's, or more when the texts need it.
    void GetPreferredSize(float* width, float* height) override;

    // Takes the parent's view colour.
    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    // A progress bar named by the two labels, its value from 0 to MaxValue(), its text
    // the two texts, which say how far the work has come in words.
    void GetAccessibleNode(AccessibleNode* node) const override;

private:
    // The left and the right part of the text line.
    std::string LeadingLine() const;
    std::string TrailingLine() const;
    BRect BarFrame() const;
    void DrawBar(BRect frame);

    std::string fLabel;
    std::string fTrailingLabel;
    std::string fText;
    std::string fTrailingText;
    float fValue = 0;
    float fMaxValue = 100;
    float fBarHeight = 16;
    rgb_color fBarColor = {50, 150, 255, 255};
};
