/*
 * Include drops what is already covered, folds the rest through MergeIntoNearby if the list
 * merges, and collapses a list grown too long.
 */
#include "kits/interface/RectList.h"

#include <algorithm>
#include <utility>

namespace
{

float Area(const BRect& rect)
{
    // Edges are included, hence the + 1: {0, 0, 9, 9} has area 100.
    return rect.IsValid() ? (rect.Width() + 1) * (rect.Height() + 1) : 0;
}

} // namespace

bool RectList::Include(BRect rect)
{
    if (!rect.IsValid())
        return false;
    for (const BRect& pending : fRects) {
        if (pending.Contains(rect))
            return false;
    }
    if (fFolding != Folding::MergeNearby || !MergeIntoNearby(rect))
        fRects.push_back(rect);
    if (fRects.size() > kMaxRects) {
        BRect all;
        for (const BRect& pending : fRects)
            all = all | pending;
        fRects.assign(1, all);
    }
    return true;
}

bool RectList::MergeIntoNearby(BRect rect)
{
    std::erase_if(fRects, [&](const BRect& pending) { return rect.Contains(pending); });
    for (BRect& pending : fRects) {
        const BRect both = pending | rect;
        // Two touching 10 by 10 squares merge (200 against 250); ten pixels apart they don't
        // (300).
        if (Area(both) <= (Area(pending) + Area(rect)) * 1.25f) {
            pending = both;
            return true;
        }
    }
    return false;
}

std::vector<BRect> RectList::Take()
{
    return std::exchange(fRects, {});
}
