#include "Runtime/Animator/AnimatorClipValues.h"

#include "Runtime/Animator/Kinemor/MuscleClip.h"

#include <algorithm>
#include <cmath>

using namespace Kinemor;

namespace
{
// Curve c and the width - 1 after it exist among the sampled values.
bool Holds(const ClipOutput& sampled, int32_t c, uint32_t width)
{
    return c >= 0 && uint64_t(c) + width <= sampled.m_Count;
}

float4 Read(const float* v, int32_t c, uint32_t width, float w)
{
    return float4(v[c], v[c + 1], v[c + 2], width == 4 ? v[c + 3] : w);
}

void Vectors(uint32_t count, float4* out, const float4* defaults, uint32_t defaultCount, uint8_t* mask,
             const int32_t* bindings, const ClipOutput& sampled, uint32_t width, float w)
{
    const float* v = sampled.m_Values.Get();
    for (uint32_t e = 0; e < count; ++e)
    {
        const int32_t c = bindings ? bindings[e] : -1;
        const bool driven = Holds(sampled, c, width);
        if (driven)
            out[e] = Read(v, c, width, w);
        else if (e < defaultCount)
            out[e] = defaults[e];
        mask[e] = driven ? 1 : 0;
    }
}
} // namespace

void ValuesFromClip(const ValueArray& defaults, const ClipOutput& sampled, const AnimationSetEntry& slot,
                    int32_t integerStride, ValueArray& out, ValueArrayMask& clipMask)
{
    Vectors(std::min(out.m_PositionCount, clipMask.m_PositionCount), out.m_PositionValues.Get(),
                  defaults.m_PositionValues.Get(), defaults.m_PositionCount, clipMask.m_PositionValues.Get(),
                  slot.m_PositionBindings, sampled, 3, 0.0f);
    Vectors(std::min(out.m_QuaternionCount, clipMask.m_QuaternionCount), out.m_QuaternionValues.Get(),
                  defaults.m_QuaternionValues.Get(), defaults.m_QuaternionCount, clipMask.m_QuaternionValues.Get(),
                  slot.m_RotationBindings, sampled, 4, 0.0f);
    Vectors(std::min(out.m_ScaleCount, clipMask.m_ScaleCount), out.m_ScaleValues.Get(),
                  defaults.m_ScaleValues.Get(), defaults.m_ScaleCount, clipMask.m_ScaleValues.Get(),
                  slot.m_ScaleBindings, sampled, 3, 1.0f);

    const float* v = sampled.m_Values.Get();
    const uint32_t floats = std::min(out.m_FloatCount, clipMask.m_FloatCount);
    for (uint32_t e = 0; e < floats; ++e)
    {
        const int32_t c = slot.m_FloatBindings ? slot.m_FloatBindings[e] : -1;
        const bool driven = Holds(sampled, c, 1);
        if (driven)
            out.m_FloatValues.Get()[e] = v[c];
        else if (e < defaults.m_FloatCount)
            out.m_FloatValues.Get()[e] = defaults.m_FloatValues.Get()[e];
        clipMask.m_FloatValues.Get()[e] = driven ? 1 : 0;
    }

    // The table entry a curve selects, checked against the table: a curve value names an index,
    // never an address.
    const uint32_t integers = std::min(out.m_IntCount, clipMask.m_IntCount);
    const uint32_t step = integerStride > 0 ? uint32_t(integerStride) / 4u : 1u;
    for (uint32_t e = 0; e < integers; ++e)
    {
        const int32_t c = slot.m_IntegerBindings ? slot.m_IntegerBindings[e] : -1;
        bool driven = Holds(sampled, c, 1) && slot.m_IntegerTable;
        if (driven)
        {
            const float selector = v[c];
            const double index = std::isfinite(selector) ? std::floor(double(selector)) : -1.0;
            driven = index >= 0.0 && index * double(step) < double(slot.m_IntegerTableCount);
            if (driven)
                out.m_IntValues.Get()[e] = slot.m_IntegerTable[uint64_t(index) * step];
        }
        if (!driven && e < defaults.m_IntCount)
            out.m_IntValues.Get()[e] = defaults.m_IntValues.Get()[e];
        clipMask.m_IntValues.Get()[e] = driven ? 1 : 0;
    }
}

void ValueDeltasFromClip(const ClipMuscleConstant& clip, const AnimationSetEntry& slot, const ValueArrayMask& clipMask,
                         ValueArray& start, ValueArray& stop)
{
    auto delta = [&](int32_t c) { return c >= 0 ? GetValueDelta(clip, uint32_t(c)) : ValueDelta(); };
    auto vectors = [&](uint32_t count, const uint8_t* mask, const int32_t* bindings, float4* a, float4* b,
                       uint32_t width) {
        for (uint32_t e = 0; e < count; ++e)
        {
            if (!mask[e] || !bindings || bindings[e] < 0)
                continue;
            float s[4] = {0.0f, 0.0f, 0.0f, 0.0f}, t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (uint32_t k = 0; k < width; ++k)
            {
                const ValueDelta d = delta(bindings[e] + int32_t(k));
                s[k] = d.m_Start, t[k] = d.m_Stop;
            }
            a[e] = float4(s[0], s[1], s[2], s[3]);
            b[e] = float4(t[0], t[1], t[2], t[3]);
        }
    };
    vectors(std::min({clipMask.m_PositionCount, start.m_PositionCount, stop.m_PositionCount}),
            clipMask.m_PositionValues.Get(), slot.m_PositionBindings, start.m_PositionValues.Get(),
            stop.m_PositionValues.Get(), 3);
    vectors(std::min({clipMask.m_QuaternionCount, start.m_QuaternionCount, stop.m_QuaternionCount}),
            clipMask.m_QuaternionValues.Get(), slot.m_RotationBindings, start.m_QuaternionValues.Get(),
            stop.m_QuaternionValues.Get(), 4);
    vectors(std::min({clipMask.m_ScaleCount, start.m_ScaleCount, stop.m_ScaleCount}), clipMask.m_ScaleValues.Get(),
            slot.m_ScaleBindings, start.m_ScaleValues.Get(), stop.m_ScaleValues.Get(), 3);
    const uint32_t floats = std::min({clipMask.m_FloatCount, start.m_FloatCount, stop.m_FloatCount});
    for (uint32_t e = 0; e < floats; ++e)
        if (clipMask.m_FloatValues.Get()[e] && slot.m_FloatBindings && slot.m_FloatBindings[e] >= 0)
        {
            const ValueDelta d = delta(slot.m_FloatBindings[e]);
            start.m_FloatValues.Get()[e] = d.m_Start;
            stop.m_FloatValues.Get()[e] = d.m_Stop;
        }
}
