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

// Integer rectangle (x, y, width, height): rounded viewports and pixel regions.
struct RectInt
{
    int x, y, width, height;

    RectInt() = default;
    constexpr RectInt(int inX, int inY, int w, int h) : x(inX), y(inY), width(w), height(h) {}

    bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const RectInt& o) const { return !(*this == o); }
};

static_assert(sizeof(RectInt) == 16, "RectInt is four packed 32-bit ints");
