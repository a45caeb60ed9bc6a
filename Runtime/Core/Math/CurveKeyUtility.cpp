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

namespace
{
template<class Curve, class T>
int AddKeySmoothTangentsOf(Curve& curve, float time, const T& value)
{
    const int index = curve.AddKey(typename Curve::Key(time, value));
    if (index < 0)
        return -1;
    if (index > 0)
        RecalculateSplineSlope(curve, index - 1, 0.0f);
    RecalculateSplineSlope(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        RecalculateSplineSlope(curve, index + 1, 0.0f);
    return index;
}
} // namespace

int AddKeySmoothTangents(AnimationCurveVec3& curve, float time, const Vector3f& value)
{
    return AddKeySmoothTangentsOf(curve, time, value);
}

int AddKeySmoothTangents(AnimationCurveQuat& curve, float time, const Quaternionf& value)
{
    return AddKeySmoothTangentsOf(curve, time, value);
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


// ---------------------------------------------------------------------- forms for every key type

namespace
{
const float kRangeEpsilon = 0.001f;
const float kMergeEpsilon = 0.000002f;

template<class T> struct Components;
template<> struct Components<float>
{
    static const int kCount = 1;
    static float& Get(float& v, int) { return v; }
};
template<> struct Components<Vector3f>
{
    static const int kCount = 3;
    static float& Get(Vector3f& v, int i) { return v[i]; }
};
template<> struct Components<Quaternionf>
{
    static const int kCount = 4;
    static float& Get(Quaternionf& v, int i) { return v[i]; }
};

template<class T>
float Component(const T& v, int i)
{
    return Components<T>::Get(const_cast<T&>(v), i);
}

// Per component, (b - a) over the segment's time, 0 for a segment of 0.00001 or shorter.
template<class T>
T SegmentSlope(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b)
{
    T slope = AnimationCurveZero<T>();
    const float dt = b.time - a.time;
    for (int i = 0; i < Components<T>::kCount; ++i)
    {
        const float dv = Component(b.value, i) - Component(a.value, i);
        Components<T>::Get(slope, i) = std::fabs(dt) <= kFlatSegment ? 0.0f : dv / dt;
    }
    return slope;
}

template<class T>
T Blend(const T& outgoing, const T& incoming, float weight)
{
    T slope = AnimationCurveZero<T>();
    for (int i = 0; i < Components<T>::kCount; ++i)
        Components<T>::Get(slope, i) =
            (1.0f - weight) * 0.5f * Component(outgoing, i) + (1.0f + weight) * 0.5f * Component(incoming, i);
    return slope;
}

template<class T>
void SetBothSlopes(AnimationCurveTpl<T>& curve, int index, const T& slope)
{
    KeyframeTpl<T> key = curve.GetKey(index);
    key.inSlope = slope;
    key.outSlope = slope;
    curve.SetKey(index, key);
}

template<class T>
void RecalculateSlope(AnimationCurveTpl<T>& curve, int index, float weight)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    T slope;
    if (index == 0)
        slope = SegmentSlope(curve.GetKey(0), curve.GetKey(1));
    else if (index == count - 1)
        slope = SegmentSlope(curve.GetKey(index - 1), curve.GetKey(index));
    else
        slope = Blend(SegmentSlope(curve.GetKey(index), curve.GetKey(index + 1)),
                      SegmentSlope(curve.GetKey(index - 1), curve.GetKey(index)), weight);
    SetBothSlopes(curve, index, slope);
}

template<class T>
void RecalculateLoopSlope(AnimationCurveTpl<T>& curve, int index, float weight)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    const KeyframeTpl<T>& key = curve.GetKey(index);
    const KeyframeTpl<T>& previous = curve.GetKey(index == 0 ? std::max(count - 2, 0) : index - 1);
    const KeyframeTpl<T>& next = curve.GetKey(index == count - 1 ? std::min(1, count - 1) : index + 1);
    SetBothSlopes(curve, index, Blend(SegmentSlope(key, next), SegmentSlope(previous, key), weight));
}

template<class T>
int ClosestKey(const AnimationCurveTpl<T>& curve, float time)
{
    const std::vector<KeyframeTpl<T>>& keys = curve.GetKeys();
    const int count = int(keys.size());
    if (count == 0)
        return -1;
    auto it = std::lower_bound(keys.begin(), keys.end(), time, [](const KeyframeTpl<T>& k, float t) { return k.time < t; });
    const int bound = int(it - keys.begin());
    if (bound >= count)
        return count - 1;
    if (bound == 0)
        return 0;
    return time - keys[bound - 1].time <= keys[bound].time - time ? bound - 1 : bound;
}

// The segment whose left key is at or before time, within [0, count - 2]; the curve has 2 keys or more.
template<class T>
int SegmentAt(const std::vector<KeyframeTpl<T>>& keys, float time)
{
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const KeyframeTpl<T>& k) { return t < k.time; });
    const int u = int(it - keys.begin()) - 1;
    return std::min(std::max(u, 0), int(keys.size()) - 2);
}

// A key at time carrying the curve's value and slope in the segment lhs-(lhs + 1); stepped
// components keep the left value and an infinite slope. Outside the segment, the nearer key's value
// with zero slopes.
template<class T>
KeyframeTpl<T> KeyInSegment(const AnimationCurveTpl<T>& curve, int lhs, float time)
{
    const KeyframeTpl<T>& l = curve.GetKey(lhs);
    const KeyframeTpl<T>& r = curve.GetKey(lhs + 1);
    const float u = (time - l.time) / (r.time - l.time);
    if (!(u >= -0.00001f && u <= 1.00001f))
        return KeyframeTpl<T>(time, std::fabs(time - l.time) <= std::fabs(time - r.time) ? l.value : r.value);
    AnimationCurveCache<T> cache;
    curve.CalculateCacheData(cache, lhs, lhs + 1, 0.0f);
    const float x = time - cache.time;
    KeyframeTpl<T> key(time, cache.Evaluate(time));
    T slope = cache.coeff[2] + (cache.coeff[1] * 2.0f + cache.coeff[0] * (3.0f * x)) * x;
    AnimationCurveTpl<T>::HandleSteppedSlope(l, r, slope);
    key.inSlope = slope;
    key.outSlope = slope;
    return key;
}

template<class T>
bool ExtractRange(const AnimationCurveTpl<T>& source, float start, float stop, AnimationCurveTpl<T>& destination)
{
    const std::vector<KeyframeTpl<T>>& keys = source.GetKeys();
    if (keys.size() < 2)
        return false;
    const float first = keys.front().time;
    const float last = keys.back().time;
    const float a = std::min(std::max(start, first), last);
    const float b = std::min(std::max(stop, first), last);
    if (!(std::fabs(a - b) >= kRangeEpsilon))
        return false;

    int ia = ClosestKey(source, a);
    int ib = ClosestKey(source, b);
    std::vector<KeyframeTpl<T>> out;
    out.reserve(size_t(std::max(ib - ia, 0)) + 2);
    if (std::fabs(keys[ia].time - a) < kRangeEpsilon)
        out.push_back(keys[ia++]);
    else
    {
        out.push_back(KeyInSegment(source, SegmentAt(keys, a), a));
        if (a > keys[ia].time)
            ++ia;
    }
    KeyframeTpl<T> lastKey;
    if (std::fabs(keys[ib].time - b) < kRangeEpsilon)
        lastKey = keys[ib];
    else
    {
        lastKey = KeyInSegment(source, SegmentAt(keys, b), b);
        if (b > keys[ib].time)
            ++ib;
    }
    for (int i = ia; i < ib; ++i)
        out.push_back(keys[i]);
    out.push_back(lastKey);
    for (KeyframeTpl<T>& key : out)
        key.time -= start;
    destination.Assign(out.data(), int(out.size()), destination.GetPreInfinityCode(), destination.GetPostInfinityCode());
    return true;
}

float QuaternionDot(const Quaternionf& a, const Quaternionf& b) { return Dot(a, b); }

template<class T>
void AddLoop(AnimationCurveTpl<T>& curve, float length, float sampleRate)
{
    if (!(std::isfinite(sampleRate) && sampleRate > 0.0f) || curve.GetKeyCount() == 0)
        return;
    const KeyframeTpl<T> firstKey = curve.GetKey(0);
    KeyframeTpl<T> loop(length + 1.0f / sampleRate, firstKey.value);
    loop.inSlope = firstKey.outSlope;
    loop.outSlope = firstKey.outSlope;
    if (curve.AddKey(loop) < 0)
        return;
    RecalculateLoopSlope(curve, 0, 0.0f);
    RecalculateLoopSlope(curve, curve.GetKeyCount() - 1, 0.0f);
}

template<class T>
void CombineIntoComponent(const AnimationCurve& curve, int component, AnimationCurveTpl<T>& destination)
{
    if (component < 0 || component >= Components<T>::kCount)
        return;
    if (component == 0)
    {
        const std::vector<KeyframeTpl<T>>& keys = destination.GetKeys();
        destination.Assign(keys.data(), int(keys.size()), curve.GetPreInfinityCode(), curve.GetPostInfinityCode());
    }
    // A destination without keys starts from zero keys at the float curve's times, so the first
    // component assigned to a new transform curve is not lost.
    if (destination.GetKeyCount() == 0)
        for (const Keyframe& floatKey : curve.GetKeys())
            destination.AddKey(KeyframeTpl<T>(floatKey.time, AnimationCurveZero<T>()));
    if (destination.GetKeyCount() == 0)
        return;

    for (const Keyframe& floatKey : curve.GetKeys())
    {
        if (destination.GetKeyCount() < 2)
        {
            KeyframeTpl<T> copy = destination.GetKey(0);
            copy.time = floatKey.time;
            destination.AddKey(copy);
            continue;
        }
        const std::vector<KeyframeTpl<T>>& keys = destination.GetKeys();
        const int lhs = SegmentAt(keys, floatKey.time);
        if (std::fabs(keys[lhs].time - floatKey.time) <= kMergeEpsilon || std::fabs(keys[lhs + 1].time - floatKey.time) <= kMergeEpsilon)
            continue;
        destination.AddKey(KeyInSegment(destination, lhs, floatKey.time));
    }

    const std::vector<Keyframe>& floatKeys = curve.GetKeys();
    for (int i = 0; i < destination.GetKeyCount(); ++i)
    {
        KeyframeTpl<T> key = destination.GetKey(i);
        Keyframe source(key.time, 0.0f);
        if (floatKeys.size() == 1)
            source.value = floatKeys[0].value;
        else if (floatKeys.size() >= 2)
        {
            const int lhs = SegmentAt(floatKeys, key.time);
            if (std::fabs(floatKeys[lhs].time - key.time) <= kMergeEpsilon)
                source = floatKeys[lhs];
            else if (std::fabs(floatKeys[lhs + 1].time - key.time) <= kMergeEpsilon)
                source = floatKeys[lhs + 1];
            else
                source = KeyInSegment(curve, lhs, key.time);
        }
        Components<T>::Get(key.value, component) = source.value;
        Components<T>::Get(key.inSlope, component) = source.inSlope;
        Components<T>::Get(key.outSlope, component) = source.outSlope;
        destination.SetKey(i, key);
    }
    destination.InvalidateCache();
}
}

int FindClosestKeyIndex(const AnimationCurve& curve, float time) { return ClosestKey(curve, time); }
int FindClosestKeyIndex(const AnimationCurveVec3& curve, float time) { return ClosestKey(curve, time); }
int FindClosestKeyIndex(const AnimationCurveQuat& curve, float time) { return ClosestKey(curve, time); }

void RecalculateSplineSlope(AnimationCurveVec3& curve, int index, float weight) { RecalculateSlope(curve, index, weight); }
void RecalculateSplineSlope(AnimationCurveQuat& curve, int index, float weight) { RecalculateSlope(curve, index, weight); }

void RecalculateSplineSlopeLoop(AnimationCurve& curve, int index, float weight) { RecalculateLoopSlope(curve, index, weight); }
void RecalculateSplineSlopeLoop(AnimationCurveVec3& curve, int index, float weight) { RecalculateLoopSlope(curve, index, weight); }
void RecalculateSplineSlopeLoop(AnimationCurveQuat& curve, int index, float weight) { RecalculateLoopSlope(curve, index, weight); }

void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    Quaternionf reference = curve.GetKey(count - 1).value;
    for (int i = 0; i < count; ++i)
    {
        AnimationCurveQuat::Key key = curve.GetKey(i);
        if (QuaternionDot(reference, key.value) < 0.0f)
            key.value = -key.value;
        reference = key.value;
        curve.SetKey(i, key);
    }
    for (int i = 0; i < count; ++i)
        RecalculateSlope(curve, i, 0.0f);
}

bool ExtractCurveRange(const AnimationCurve& source, float start, float stop, AnimationCurve& destination) { return ExtractRange(source, start, stop, destination); }
bool ExtractCurveRange(const AnimationCurveVec3& source, float start, float stop, AnimationCurveVec3& destination) { return ExtractRange(source, start, stop, destination); }
bool ExtractCurveRange(const AnimationCurveQuat& source, float start, float stop, AnimationCurveQuat& destination) { return ExtractRange(source, start, stop, destination); }

void AddLoopFrame(AnimationCurve& curve, float length, float sampleRate) { AddLoop(curve, length, sampleRate); }
void AddLoopFrame(AnimationCurveVec3& curve, float length, float sampleRate) { AddLoop(curve, length, sampleRate); }

void AddLoopFrame(AnimationCurveQuat& curve, float length, float sampleRate)
{
    const int before = curve.GetKeyCount();
    AddLoop(curve, length, sampleRate);
    const int count = curve.GetKeyCount();
    if (count == before || count < 2)
        return;
    AnimationCurveQuat::Key last = curve.GetKey(count - 1);
    if (QuaternionDot(curve.GetKey(count - 2).value, last.value) < 0.0f)
    {
        last.value = -last.value;
        curve.SetKey(count - 1, last);
    }
    RecalculateLoopSlope(curve, count - 1, 0.0f);
}

void CombineFloatCurveIntoVector3Curve(const AnimationCurve& curve, int component, AnimationCurveVec3& destination) { CombineIntoComponent(curve, component, destination); }
void CombineFloatCurveIntoQuaternionCurve(const AnimationCurve& curve, int component, AnimationCurveQuat& destination) { CombineIntoComponent(curve, component, destination); }

uint32_t HashNameAndRecord(std::map<uint32_t, std::string>& table, const char* name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    {
        crc ^= *p;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    const uint32_t hash = ~crc;
    table.emplace(hash, name);
    return hash;
}
