#include "Runtime/Core/Math/Gradient.h"

#include <algorithm>

namespace GradientDetail
{
// v clamped to 0 .. 1 (NaN as 0), scaled and rounded half up.
inline uint8_t ToByte(float v)
{
    const float clamped = v > 0.0f ? v : 0.0f;
    return uint8_t((clamped > 1.0f ? 255.0f : clamped * 255.0f) + 0.5f);
}

inline uint16_t ToKeyTime(float t)
{
    const float clamped = t > 0.0f ? t : 0.0f;
    return uint16_t((clamped > 1.0f ? 65535.0f : clamped * 65535.0f) + 0.5f);
}

inline uint8_t Lerp8(uint8_t c0, uint8_t c1, uint32_t w)
{
    return uint8_t((uint32_t(c0) * (256u - w) + uint32_t(c1) * w) >> 8);
}

// Index k >= 1 of the first key time at or after the time clamped into the keys' range (0 when
// none is) and the 0 .. 256 weight of key k against key k - 1.
inline int FindSpan(const uint16_t* times, int count, unsigned t16, uint32_t& outWeight)
{
    unsigned t = std::max<unsigned>(t16, times[0]);
    t = std::min<unsigned>(t, times[count - 1]);
    for (int k = 1; k < count; ++k)
    {
        if (times[k] < t)
            continue;
        const unsigned t0 = times[k - 1];
        // Keys read from a file are not sorted: a span that runs backwards counts as empty.
        const unsigned span = times[k] > t0 ? unsigned(times[k]) - t0 : 1u;
        const unsigned offset = t > t0 ? t - t0 : 0u;
        const unsigned f = (offset << 16) / span;
        outWeight = std::min(f >> 8, 256u);
        return k;
    }
    return 0;
}

inline int UsedKeys(uint8_t count)
{
    return std::min(int(count), int(GradientNEW::kMaxKeys));
}
} // namespace GradientDetail

using namespace GradientDetail;

void GradientNEW::SetColorKeys(const GradientColorKey* keys, int count)
{
    const int used = std::max(0, std::min(count, int(kMaxKeys)));
    for (int i = 0; i < used; ++i)
    {
        m_Keys[i].r = ToByte(keys[i].color.r);
        m_Keys[i].g = ToByte(keys[i].color.g);
        m_Keys[i].b = ToByte(keys[i].color.b);
        m_ColorTimes[i] = ToKeyTime(keys[i].time);
    }
    m_NumColorKeys = uint8_t(used);
    // Exchange sort stepping back after each exchange: equal times never swap, so keys given at
    // one time keep their order. The alpha bytes stay in their slots.
    for (int i = 1; i < used;)
    {
        if (i > 0 && m_ColorTimes[i] < m_ColorTimes[i - 1])
        {
            std::swap(m_ColorTimes[i], m_ColorTimes[i - 1]);
            std::swap(m_Keys[i].r, m_Keys[i - 1].r);
            std::swap(m_Keys[i].g, m_Keys[i - 1].g);
            std::swap(m_Keys[i].b, m_Keys[i - 1].b);
            --i;
        }
        else
            ++i;
    }
    if (used < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
}

void GradientNEW::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    const int used = std::max(0, std::min(count, int(kMaxKeys)));
    for (int i = 0; i < used; ++i)
    {
        m_Keys[i].a = ToByte(keys[i].alpha);
        m_AlphaTimes[i] = ToKeyTime(keys[i].time);
    }
    m_NumAlphaKeys = uint8_t(used);
    for (int i = 1; i < used;)
    {
        if (i > 0 && m_AlphaTimes[i] < m_AlphaTimes[i - 1])
        {
            std::swap(m_AlphaTimes[i], m_AlphaTimes[i - 1]);
            std::swap(m_Keys[i].a, m_Keys[i - 1].a);
            --i;
        }
        else
            ++i;
    }
    if (used < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}

GradientColorByte GradientNEW::Evaluate(float t) const
{
    const float clamped = t > 0.0f ? (t > 1.0f ? 1.0f : t) : 0.0f;
    const unsigned t16 = unsigned(clamped * 65535.0f + 0.5f);
    GradientColorByte result{255, 255, 255, 255};
    uint32_t w = 0;
    const int colorCount = UsedKeys(m_NumColorKeys);
    if (colorCount > 0)
    {
        if (const int k = FindSpan(m_ColorTimes, colorCount, t16, w))
        {
            result = UnpackColorBytes(LerpColorBytes(PackColorBytes(m_Keys[k - 1]), PackColorBytes(m_Keys[k]), w));
        }
    }
    const int alphaCount = UsedKeys(m_NumAlphaKeys);
    if (alphaCount > 0)
    {
        if (const int k = FindSpan(m_AlphaTimes, alphaCount, t16, w))
            result.a = Lerp8(m_Keys[k - 1].a, m_Keys[k].a, w);
    }
    return result;
}

void GradientNEW::BuildFastGradient(FastGradient& out) const
{
    const int colorCount = UsedKeys(m_NumColorKeys);
    const int alphaCount = UsedKeys(m_NumAlphaKeys);
    int n = 0;
    for (int i = 0; i < colorCount; ++i)
        out.times[n++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        out.times[n++] = m_AlphaTimes[i];
    // A later duplicate takes the last entry and is examined again.
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n;)
        {
            if (out.times[i] == out.times[j])
                out.times[i] = out.times[--n];
            else
                ++i;
        }
    std::sort(out.times, out.times + n);
    for (int k = 0; k < n; ++k)
        out.colors[k] = PackColorBytes(Evaluate(float(out.times[k]) / 65535.0f));
    out.inverseSpans[0] = 0;
    for (int k = 1; k < n; ++k)
    {
        const uint32_t span = out.times[k] - out.times[k - 1];
        out.inverseSpans[k] = 16777216u / (span ? span : 1u) + 1u;
    }
    out.count = n;
}
