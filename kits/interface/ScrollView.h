// A frame around a target view with scroll bars along its right and bottom edges.
//
// The scroll view takes the target as its child and grows around it: its frame is the
// target's frame widened by the border (2 pixels for B_FANCY_BORDER, 1 for
// B_PLAIN_BORDER) on every side, plus B_V_SCROLL_BAR_WIDTH on the right for a vertical
// bar and B_H_SCROLL_BAR_HEIGHT at the bottom for a horizontal one; the target moves
// inside the border. The bars scroll the target; a target that knows its content (a
// BListView) keeps the bars' ranges in step with it. The wheel over the border scrolls
// too. A highlighted fancy border, shown while the target has the focus, is drawn in the
// keyboard navigation colour.
//
// A screen reader is not told of the scroll view itself: it stays BView's plain
// container, which the tree leaves out, and its target and bars take its place beside
// the target's neighbours. The target says all there is to say (a list its rows).
#pragma once

#include "kits/interface/View.h"

class BScrollBar;

class BScrollView : public BView
{
public:
    // target must have no parent yet; it becomes the scroll view's child.
    BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                uint32 flags = 0, bool horizontal = false, bool vertical = false,
                border_style border = B_FANCY_BORDER);
    ~BScrollView() override;

    // The bar of that orientation, null when there is none.
    BScrollBar* ScrollBar(orientation direction) const;
    BView* Target() const { return fTarget; }

    border_style Border() const { return fBorder; }
    status_t SetBorderHighlighted(bool highlighted);
    bool IsBorderHighlighted() const { return fHighlighted; }

    void Draw(BRect updateRect) override;
    void FrameResized(float newWidth, float newHeight) override;
    void MessageReceived(BMessage* message) override;

    // The border's width for a style.
    static float BorderSize(border_style border);

private:
    BView* fTarget;
    BScrollBar* fVertical = nullptr;
    BScrollBar* fHorizontal = nullptr;
    border_style fBorder;
    bool fHighlighted = false;
};
