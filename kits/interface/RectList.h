// A short list of rectangles that together cover every rectangle included. A rectangle
// that one of the list already covers adds nothing; past kMaxRects the list becomes one
// rectangle, the union of them all, so that a burst of small ones stays cheap.
//
// With MergeNearby the list also drops the rectangles a new one covers, and merges the
// new one into the first whose union with it is at most a quarter larger than the two
// (overlapping and adjacent ones are), once: the union is not folded again. That is for
// areas to be drawn, where each rectangle costs a pass over the views. KeepApart keeps
// each rectangle as given, for areas that are only copied.
#pragma once

#include <cstddef>
#include <vector>

#include "kits/support/Rect.h"

class RectList
{
public:
    enum class Folding { KeepApart, MergeNearby };
    static constexpr size_t kMaxRects = 16;

    explicit RectList(Folding folding) : fFolding(folding) {}

    // Returns false, changing nothing, when rect is invalid or inside one of the list.
    bool Include(BRect rect);

    bool IsEmpty() const { return fRects.empty(); }
    const std::vector<BRect>& Rects() const { return fRects; }
    void Clear() { fRects.clear(); }
    // Hands the rectangles over, leaving the list empty.
    std::vector<BRect> Take();

private:
    bool MergeIntoNearby(BRect rect);

    Folding fFolding;
    std::vector<BRect> fRects;
};
