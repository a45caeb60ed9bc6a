#pragma once

// Colour-space conversions of one channel, in single precision, as materials and property blocks
// apply them to colour properties when the active colour space is linear.

#include <cmath>

inline float GammaToLinearSpace(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

// The exponent is the constant 0.41666, so a round trip through both conversions is close to,
// not exactly, the identity.
inline float LinearToGammaSpace(float c)
{
    if (c <= 0.0f)
        return 0.0f;
    if (c <= 0.0031308f)
        return c * 12.92f;
    if (c > 1.0f)
        return std::pow(c, 0.41666f);
    return 1.055f * std::pow(c, 0.41666f) - 0.055f;
}

// True when the player settings ask for linear colour space (GetActiveColorSpace answers 1).
bool IsActiveColorSpaceLinear();
