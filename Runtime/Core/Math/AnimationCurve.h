// Keyframed curves evaluated by cubic Hermite interpolation, for float, Vector3f and quaternion
// values. Each curve caches the polynomial of the segment it last evaluated, so evaluation at
// slowly advancing times costs one cubic per call; evaluation therefore writes the curve, and one
// curve must not be evaluated from two threads at once (distinct curves may be).
// Before the first and after the last key the wrap codes apply: 0 ping-pong, 1 loop, 2 clamp.
// An outSlope or inSlope of +infinity makes a segment stepped (constant at its left key).
#pragma once

#include <limits>
#include <utility>
#include <vector>
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeTransfer;

template<class T> inline T AnimationCurveZero();
template<> inline float AnimationCurveZero<float>() { return 0.0f; }
template<> inline Vector3f AnimationCurveZero<Vector3f>() { return Vector3f(0.0f, 0.0f, 0.0f); }
template<> inline Quaternionf AnimationCurveZero<Quaternionf>() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;   // derivative arriving at the key, value units per time unit
    T outSlope;  // derivative leaving the key

    KeyframeTpl() = default;
    KeyframeTpl(float t, const T& v) : time(t), value(v), inSlope(AnimationCurveZero<T>()), outSlope(AnimationCurveZero<T>()) {}
};

using Keyframe = KeyframeTpl<float>;
static_assert(sizeof(KeyframeTpl<float>) == 16, "float key is time, value, inSlope, outSlope");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40, "Vector3 key layout");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52, "quaternion key layout");

enum AnimationCurveWrapCode
{
    kCurveWrapPingPong = 0,
    kCurveWrapLoop = 1,
    kCurveWrapClamp = 2
};

// One cached segment: value(t) = d + x·(c + x·(b + x·a)) with x = t - time, valid for
// time <= t < timeEnd. index is the segment's left key and the next search's hint.
template<class T>
struct AnimationCurveCache
{
    int index;
    float time;
    float timeEnd;
    T coeff[4];  // a, b, c, d

    AnimationCurveCache() { Invalidate(); }
    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
        timeEnd = std::numeric_limits<float>::infinity();
        for (T& c : coeff)
            c = AnimationCurveZero<T>();
    }
    bool Contains(float t) const { return time <= t && t < timeEnd; }
    T Evaluate(float t) const
    {
        const float x = t - time;
        return coeff[3] + (coeff[2] + (coeff[1] + coeff[0] * x) * x) * x;
    }
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Key;
    typedef AnimationCurveCache<T> Cache;

    // Value at t with the wrap codes applied; 0 for a curve without keys.
    T Evaluate(float t) { return m_Cache.Contains(t) ? m_Cache.Evaluate(t) : EvaluateUncached(t); }
    // Value at t, clamped to the first and last key whatever the wrap codes.
    T EvaluateClamp(float t) { return m_ClampCache.Contains(t) ? m_ClampCache.Evaluate(t) : EvaluateClampUncached(t); }
    // Plain Hermite evaluation at the wrapped time; neither cache is read or written.
    T EvaluateWithoutCache(float t) const;
    // t mapped into [first, last] by the wrap codes (first for a curve without a time range).
    float WrapTime(float t) const;

    // (first key time, last key time); (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const;
    // Inserts in time order and returns the index; -1 (nothing inserted) when a key has that time.
    int AddKey(const Key& key);
    // Erases the keys [first, last).
    void RemoveKeys(int first, int last);
    // Stretches time by s (slopes scale by 1/s).
    void ScaleTime(float s);
    // Replaces keys and wrap codes, as a loader does; codes other than 0-2 are stored as clamp.
    void Assign(const Key* keys, int count, int preInfinityCode, int postInfinityCode);

    // Replaces the key at index; the caller keeps the keys in time order.
    void SetKey(int index, const Key& key);
    // Puts keys given out of order (Assign takes them as they are) in time order, equal times in
    // their given order and NaN times last; a sorted list is only checked.
    void SortKeys();

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[index]; }
    const std::vector<Key>& GetKeys() const { return m_Curve; }

    // Wrap modes in the script numbering: set 2 loop, 4 ping-pong, anything else clamp; read back
    // loop 2, ping-pong 4, clamp 8.
    void SetPreInfinity(int scriptWrapMode);
    void SetPostInfinity(int scriptWrapMode);
    int GetPreInfinity() const;
    int GetPostInfinity() const;
    // The stored wrap codes (0 ping-pong, 1 loop, 2 clamp).
    int GetPreInfinityCode() const { return m_PreInfinity; }
    int GetPostInfinityCode() const { return m_PostInfinity; }

    // Segment whose left key is before t, or -1 when t is not strictly inside the key range.
    int FindIndex(float t) const;
    // As FindIndex, probing three segments around hint first; hint -1 means none.
    int FindIndexWithHint(int hint, float t) const;
    // Segment keys around t (within the key range), probing around cache.index first.
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    // Fills cache with the cubic of the segment lhs-rhs, its window shifted by timeOffset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    void InvalidateCache();

    // For key editors: the value becomes the left key's value, or the slope +inf, when the
    // segment from lhs to rhs is stepped (per component; any component steps a quaternion value).
    static void HandleSteppedValue(const Key& lhs, const Key& rhs, T& value);
    static void HandleSteppedSlope(const Key& lhs, const Key& rhs, T& slope);

    // Serialized form (float curves): "m_Curve" (the key count, then the keys as one raw block of
    // 16 bytes each), "m_PreInfinity", "m_PostInfinity". Reading invalidates the caches; with a
    // pending resource-image request the keys come from the image. The type tree adds the
    // children of the node the caller opened.
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer);
    void TransferTypeTree(TypeTreeTransfer& transfer);

private:
    T EvaluateUncached(float t);
    T EvaluateClampUncached(float t);

    Cache m_Cache;
    Cache m_ClampCache;
    std::vector<Key> m_Curve;
    int m_PreInfinity = kCurveWrapClamp;
    int m_PostInfinity = kCurveWrapClamp;
};

template<> void AnimationCurveTpl<float>::TransferRead(BinaryReadTransfer& transfer);
template<> void AnimationCurveTpl<float>::TransferWrite(BinaryWriteTransfer& transfer);
template<> void AnimationCurveTpl<float>::TransferTypeTree(TypeTreeTransfer& transfer);
// The vector and rotation curves store keys of 10 and 13 floats the same way (type-tree version 2).
template<> void AnimationCurveTpl<Vector3f>::TransferRead(BinaryReadTransfer& transfer);
template<> void AnimationCurveTpl<Vector3f>::TransferWrite(BinaryWriteTransfer& transfer);
template<> void AnimationCurveTpl<Vector3f>::TransferTypeTree(TypeTreeTransfer& transfer);
template<> void AnimationCurveTpl<Quaternionf>::TransferRead(BinaryReadTransfer& transfer);
template<> void AnimationCurveTpl<Quaternionf>::TransferWrite(BinaryWriteTransfer& transfer);
template<> void AnimationCurveTpl<Quaternionf>::TransferTypeTree(TypeTreeTransfer& transfer);

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;
