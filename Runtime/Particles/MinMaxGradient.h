#pragma once

// MinMaxGradient: the colour of the particle modules, a constant, a gradient over [0, 1] or a
// random blend of two colours or two gradients. The blends weigh the two sides per channel by an
// 8-bit factor (0 gives the min side exactly, 255 comes within one step of the max side). Plain
// value, no locks.

#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Textures/ColorRGBA32Transfer.h"
#include "Runtime/Textures/Image.h"

#include <cstdint>

enum MinMaxGradientMode
{
    GradientModeColor = 0,
    GradientModeGradient = 1,
    GradientModeTwoColors = 2,
    GradientModeTwoGradients = 3
};

inline uint32_t PackColor(ColorRGBA32 c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24; }
inline ColorRGBA32 UnpackColor(uint32_t c) { return ColorRGBA32{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)}; }
inline ColorRGBA32 GradientColorToRGBA32(GradientColorByte c) { return ColorRGBA32{c.r, c.g, c.b, c.a}; }

// a + floor((b - a) x factor / 256) per channel.
inline ColorRGBA32 BlendColors(ColorRGBA32 a, ColorRGBA32 b, uint8_t factor)
{
    return UnpackColor(LerpColorBytes(PackColor(a), PackColor(b), factor));
}

class MinMaxGradient
{
public:
    MinMaxGradient() : minColor{255, 255, 255, 255}, maxColor{255, 255, 255, 255}, minMaxState(GradientModeColor) {}

    ColorRGBA32 Evaluate(float time, uint8_t random) const
    {
        switch (minMaxState)
        {
            case GradientModeGradient:
                return GradientColorToRGBA32(maxGradient.Evaluate(time));
            case GradientModeTwoColors:
                return BlendColors(minColor, maxColor, random);
            case GradientModeTwoGradients:
                return BlendColors(GradientColorToRGBA32(minGradient.Evaluate(time)), GradientColorToRGBA32(maxGradient.Evaluate(time)), random);
            default:
                return maxColor;
        }
    }

    // The fast forms of the max gradient and, in GradientModeTwoGradients, of the min gradient.
    void PrepareFastGradients(FastGradient& max, FastGradient& min) const
    {
        maxGradient.BuildFastGradient(max);
        if (minMaxState == GradientModeTwoGradients)
            minGradient.BuildFastGradient(min);
    }
    // Both fast forms at time, blended by the random byte (the min side at 0).
    static ColorRGBA32 EvaluateFastTwoGradients(const FastGradient& max, const FastGradient& min, float time, uint8_t random)
    {
        return BlendColors(GradientColorToRGBA32(min.Evaluate(time)), GradientColorToRGBA32(max.Evaluate(time)), random);
    }

    // "maxGradient", "minGradient", "minColor", "maxColor", "minMaxState" (SInt16), alignment.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        TransferColorRGBA32(transfer, minColor, "minColor", 0);
        TransferColorRGBA32(transfer, maxColor, "maxColor", 0);
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
    static const char* GetTypeString() { return "MinMaxGradient"; }

    GradientNEW maxGradient;
    GradientNEW minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    int16_t minMaxState;
};
