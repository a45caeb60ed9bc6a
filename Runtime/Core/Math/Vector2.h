// Two-float value record (x, y), packed; used for texture coordinates and screen positions.
#pragma once

struct Vector2f
{
    float x, y;

    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    Vector2f operator+(const Vector2f& o) const { return Vector2f(x + o.x, y + o.y); }
    Vector2f operator-(const Vector2f& o) const { return Vector2f(x - o.x, y - o.y); }
    Vector2f operator*(float s) const { return Vector2f(x * s, y * s); }
    bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2f& o) const { return !(*this == o); }
};

static_assert(sizeof(Vector2f) == 8, "Vector2f is two packed floats");
