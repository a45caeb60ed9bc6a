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

// Each byte of the four: c0 + floor((c1 - c0) x w / 256) for a weight w of 0 .. 256, two channels
// per 32-bit word (bytes in memory order r, g, b, a). It equals floor((c0 x (256 - w) + c1 x w) /
// 256), whose terms are never negative, so a falling ramp cannot wrap.
inline uint32_t LerpColorBytes(uint32_t c0, uint32_t c1, uint32_t w)
{
    const uint32_t v = 256u - w;
    const uint32_t rb = (((c0 & 0x00FF00FFu) * v + (c1 & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ga = (((c0 >> 8) & 0x00FF00FFu) * v + ((c1 >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ga;
}

inline uint32_t PackColorBytes(const GradientColorByte& c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

inline GradientColorByte UnpackColorBytes(uint32_t c)
{
    return GradientColorByte{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
}

// A gradient pre-sampled at its distinct key times, for evaluating one gradient for many
// particles: a search over at most 16 times and one multiplication by a stored reciprocal.
// Built by GradientNEW::BuildFastGradient whenever the gradient may have changed.
struct FastGradient
{
    enum { kMaxTimes = 16 };

    uint32_t colors[kMaxTimes];        // packed bytes r, g, b, a of the gradient at times[k]
    uint32_t times[kMaxTimes];         // distinct key times of both kinds, ascending, 0 .. 65535
    uint32_t inverseSpans[kMaxTimes];  // [k >= 1]: 2^24 / (times[k] - times[k - 1]) + 1
    int32_t count;

    // The colour at t (clamped to 0 .. 1, NaN as 0), linear between the two sampled times around
    // it; opaque white with fewer than two times. EvaluatePacked gives the bytes r, g, b, a in
    // one word (r lowest).
    GradientColorByte Evaluate(float t) const { return UnpackColorBytes(EvaluatePacked(t)); }
    uint32_t EvaluatePacked(float t) const
    {
        const float clamped = t > 0.0f ? (t > 1.0f ? 1.0f : t) : 0.0f;
        uint32_t time = uint32_t(clamped * 65535.0f + 0.5f);
        const int n = count < kMaxTimes ? count : int(kMaxTimes);
        if (n < 2)
            return 0xFFFFFFFFu;
        time = time < times[0] ? times[0] : (time > times[n - 1] ? times[n - 1] : time);
        int k = 1;
        while (k < n - 1 && times[k] < time)
            ++k;
        const uint32_t w = ((time - times[k - 1]) * inverseSpans[k]) >> 16;
        return LerpColorBytes(colors[k - 1], colors[k], w);
    }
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

    // The fast form: the key times of both kinds (at most 8 of each) without duplicates, sorted,
    // each with the colour Evaluate gives there, and the reciprocal of every span.
    void BuildFastGradient(FastGradient& out) const;

    // Eight colours, eight colour times, eight alpha times, the two key counts, then alignment.
    // Reading clamps the counts to 8 and upgrades fewer than 2 keys of a kind to 2 copies of slot
    // 0's value at times 0 and 1 (the stored first time is not kept).
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer);
    // The children of the "GradientNEW" node the caller opened.
    void TransferTypeTree(TypeTreeTransfer& transfer);
};

static_assert(sizeof(GradientNEW) == 66, "gradient value is 66 bytes");
