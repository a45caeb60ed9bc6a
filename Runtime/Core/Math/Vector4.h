// Four-float value record (x, y, z, w), packed; homogeneous points and shader parameters.
#pragma once

struct Vector4f
{
    float x, y, z, w;

    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    bool operator==(const Vector4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vector4f& o) const { return !(*this == o); }
};

static_assert(sizeof(Vector4f) == 16, "Vector4f is four packed floats");
