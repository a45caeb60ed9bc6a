// Axis-aligned rectangle record (x, y, width, height), packed; viewports and screen regions.
#pragma once

struct Rectf
{
    float x, y, width, height;

    Rectf() = default;
    constexpr Rectf(float inX, float inY, float w, float h) : x(inX), y(inY), width(w), height(h) {}

    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rectf& o) const { return !(*this == o); }
};

static_assert(sizeof(Rectf) == 16, "Rectf is four packed floats");
