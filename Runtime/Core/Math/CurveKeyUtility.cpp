#include "Runtime/Core/Math/CurveKeyUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kFlatSegment = 0.00001f;

// The slope of the segment from a to b, 0 for a segment too short to have one.
float GuardedSlope(const Keyframe& a, const Keyframe& b)
{
    const float dt = b.time - a.time;
    return std::fabs(dt) <= kFlatSegment ? 0.0f : (b.value - a.value) / dt;
}
}

int KeyframeLowerBound(const std::vector<Keyframe>& keys, float time)
{
    auto it = std::lower_bound(keys.begin(), keys.end(), time, [](const Keyframe& k, float t) { return k.time < t; });
    return int(it - keys.begin());
}

void RecalculateSplineSlope(AnimationCurve& curve, int index, float weight)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    Keyframe key = curve.GetKey(index);
    float slope;
    if (index == 0)
    {
        const Keyframe& next = curve.GetKey(1);
        slope = (next.value - key.value) / (next.time - key.time);
    }
    else if (index == count - 1)
    {
        const Keyframe& previous = curve.GetKey(index - 1);
        slope = (key.value - previous.value) / (key.time - previous.time);
    }
    else
    {
        const float outgoing = GuardedSlope(key, curve.GetKey(index + 1));
        const float incoming = GuardedSlope(curve.GetKey(index - 1), key);
        slope = (1.0f - weight) * 0.5f * outgoing + (1.0f + weight) * 0.5f * incoming;
    }
    key.inSlope = slope;
    key.outSlope = slope;
    curve.SetKey(index, key);
}

int AddKeySmoothTangents(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(Keyframe(time, value));
    if (index < 0)
        return -1;
    if (index > 0)
        RecalculateSplineSlope(curve, index - 1, 0.0f);
    RecalculateSplineSlope(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        RecalculateSplineSlope(curve, index + 1, 0.0f);
    return index;
}

int MoveCurveKey(AnimationCurve& curve, int index, const Keyframe& key)
{
    const float oldTime = curve.GetKey(index).time;
    curve.RemoveKeys(index, index + 1);

    Keyframe moved = key;
    const std::vector<Keyframe>& keys = curve.GetKeys();
    const int count = int(keys.size());
    if (count > 0)
    {
        const int place = KeyframeLowerBound(keys, moved.time);
        const int probes[] = {place - 1, place, place + 1, count - 1};
        for (int probe : probes)
            if (probe >= 0 && probe < count && std::fabs(keys[probe].time - moved.time) <= kFlatSegment)
            {
                moved.time = oldTime;
                break;
            }
    }
    return curve.AddKey(moved);
}

