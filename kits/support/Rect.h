// A rectangle whose four edges are included: (0,0)-(9,9) covers ten by ten pixels and
// has Width() 9. A rectangle whose right is left of its left is invalid (empty).
#pragma once

#include <algorithm>

#include "kits/support/Point.h"

// Keeps a rectangle as four float edges and does its geometry on them, with no check or reordering
// when edges are set. InsetBy(), OffsetBy() and OffsetTo() change the rectangle and return it, so
// calls can be chained; the ...Copy() forms do the same to a temporary copy. An invalid rectangle
// is an ordinary value here: & can produce one, and | treats it as nothing.
class BRect
{
public:
    constexpr BRect() = default; // invalid: (0,0)-(-1,-1)
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
    {
    }

    void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    // The cast truncates toward zero: a width of 9.7 gives 9. The number of pixels covered is one
    // more than the width.
    constexpr int IntegerWidth() const { return int(right - left); }
    constexpr int IntegerHeight() const { return int(bottom - top); }
    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    constexpr BPoint LeftTop() const { return {left, top}; }
    constexpr BPoint RightBottom() const { return {right, bottom}; }
    constexpr BPoint LeftBottom() const { return {left, bottom}; }
    constexpr BPoint RightTop() const { return {right, top}; }
    constexpr BPoint Center() const { return {(left + right) / 2, (top + bottom) / 2}; }

    constexpr bool Contains(BPoint p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    // Compares edges only and does not ask whether either rectangle is valid.
    constexpr bool Contains(const BRect& r) const
    {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    // Edges are included, so sharing one is enough: (0,0)-(9,9) intersects (9,0)-(19,9) but not
    // (10,0)-(19,9).
    constexpr bool Intersects(const BRect& r) const
    {
        return IsValid() && r.IsValid() && std::max(left, r.left) <= std::min(right, r.right) &&
               std::max(top, r.top) <= std::min(bottom, r.bottom);
    }

    // Moves each edge, so the width shrinks by twice dx. An inset of 5 turns 0..9 into 5..4, which
    // is invalid; negative values grow the rectangle.
    BRect& InsetBy(float dx, float dy)
    {
        left += dx;
        top += dy;
        right -= dx;
        bottom -= dy;
        return *this;
    }
    BRect& OffsetBy(float dx, float dy)
    {
        left += dx;
        top += dy;
        right += dx;
        bottom += dy;
        return *this;
    }
    BRect& OffsetBy(BPoint p) { return OffsetBy(p.x, p.y); }
    // Moves by the distance from the present corner, which keeps the size.
    BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
    BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
    BRect InsetByCopy(float dx, float dy) const { return BRect(*this).InsetBy(dx, dy); }
    BRect OffsetByCopy(float dx, float dy) const { return BRect(*this).OffsetBy(dx, dy); }
    BRect OffsetToCopy(float x, float y) const { return BRect(*this).OffsetTo(x, y); }
    BRect OffsetToCopy(BPoint p) const { return BRect(*this).OffsetTo(p); }

    // Intersection and union.
    constexpr BRect operator&(const BRect& r) const
    {
        // Rectangles that do not meet give an invalid result: 0..4 and 10..14 give left 10 and
        // right 4. Check IsValid() before using it.
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                std::min(bottom, r.bottom)};
    }
    constexpr BRect operator|(const BRect& r) const
    {
        // An invalid side is skipped so that a union can start from BRect(). Otherwise its zero
        // edges would count, and adding (5,5)-(9,9) would give (0,0)-(9,9).
        if (!IsValid())
            return r;
        if (!r.IsValid())
            return *this;
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                std::max(bottom, r.bottom)};
    }
    constexpr bool operator==(const BRect& other) const = default;

    float left = 0;
    float top = 0;
    float right = -1;
    float bottom = -1;
};
