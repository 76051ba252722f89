// A point in a view's or a window's coordinates.
#pragma once

// Holds an x/y pair of floats as a plain value, (0, 0) by default. The + and - operators make new
// points, while Set(), += and -= change the point in place.
class BPoint
{
public:
    constexpr BPoint() = default;
    constexpr BPoint(float x, float y) : x(x), y(y) {}

    void Set(float newX, float newY)
    {
        x = newX;
        y = newY;
    }
    constexpr BPoint operator+(const BPoint& other) const { return {x + other.x, y + other.y}; }
    constexpr BPoint operator-(const BPoint& other) const { return {x - other.x, y - other.y}; }
    BPoint& operator+=(const BPoint& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    BPoint& operator-=(const BPoint& other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    // Compares both floats exactly, with no tolerance: a point moved by rounded steps may not
    // equal its target.
    constexpr bool operator==(const BPoint& other) const = default;

    float x = 0;
    float y = 0;
};

inline constexpr BPoint B_ORIGIN(0, 0);
