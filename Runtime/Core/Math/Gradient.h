// The colour gradient value: up to 8 colour keys and 8 alpha keys, each with a 16-bit time
// (0 .. 65535 for 0 .. 1). Colour keys use the rgb of their entry, alpha keys the a. 66 bytes,
// copied whole. The key setters keep 2 to 8 keys of each kind, sorted by time; evaluation works
// on the quantised time in integers only. Not synchronised: one owner at a time.
#pragma once

#include "Runtime/Core/Math/Color.h"

#include <cstdint>

class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeTransfer;

struct GradientColorByte
{
    uint8_t r, g, b, a;
};

// The key records the setters take (the script API's layout): a colour whose alpha is ignored, or
// an alpha, each with a time in 0 .. 1.
struct GradientColorKey
{
    ColorRGBA color;
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

struct GradientNEW
{
    enum { kMaxKeys = 8 };

    GradientColorByte m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

    // Two opaque white keys at times 0 and 1 for colour and alpha; the unused slots and times 0.
    GradientNEW()
    {
        for (int i = 0; i < kMaxKeys; ++i)
        {
            const uint8_t v = i < 2 ? 255 : 0;
            m_Keys[i] = GradientColorByte{v, v, v, v};
            m_ColorTimes[i] = 0;
            m_AlphaTimes[i] = 0;
        }
        m_ColorTimes[1] = m_AlphaTimes[1] = 65535;
        m_NumColorKeys = m_NumAlphaKeys = 2;
    }
    ~GradientNEW() = default;

    // The first min(count, 8) keys: channels and times clamped to 0 .. 1 (NaN as 0) and rounded
    // to bytes and 16-bit times, then sorted by time (equal times keep their order). Fewer than 2
    // keys become 2 of the first key's value (the previous slot 0 for none) at times 0 and 1. The
    // colour setter leaves the alpha bytes alone and the alpha setter the colour bytes.
    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    void SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount)
    {
        SetColorKeys(colorKeys, colorCount);
        SetAlphaKeys(alphaKeys, alphaCount);
    }

    // The colour at time t (clamped to 0 .. 1, NaN as 0): linear between the two keys around the
    // time with 8-bit weights, the first or last key's value outside the keys' range.
    GradientColorByte Evaluate(float t) const;

    // Eight colours, eight colour times, eight alpha times, the two key counts, then alignment.
    // Reading clamps the counts to 8 and upgrades fewer than 2 keys to 2 (the last at time 1).
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer);
    // The children of the "GradientNEW" node the caller opened.
    void TransferTypeTree(TypeTreeTransfer& transfer);
};

static_assert(sizeof(GradientNEW) == 66, "gradient value is 66 bytes");
