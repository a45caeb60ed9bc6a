// Linear colour record (r, g, b, a) of four floats, packed.
#pragma once

struct ColorRGBA
{
    float r, g, b, a;

    ColorRGBA() = default;
    constexpr ColorRGBA(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    bool operator==(const ColorRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ColorRGBA& o) const { return !(*this == o); }
};

static_assert(sizeof(ColorRGBA) == 16, "ColorRGBA is four packed floats");
