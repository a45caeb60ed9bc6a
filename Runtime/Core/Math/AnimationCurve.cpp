#include "Runtime/Core/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace AnimationCurveDetail
{
const float kInfinity = std::numeric_limits<float>::infinity();

// Per-value-type access to the float components; a quaternion steps as a whole.
template<class T> struct ValueTraits;
template<> struct ValueTraits<float>
{
    static const int kCount = 1;
    static const bool kStepsWhole = false;
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
};
template<> struct ValueTraits<Vector3f>
{
    static const int kCount = 3;
    static const bool kStepsWhole = false;
    static float& Get(Vector3f& v, int i) { return v[i]; }
    static float Get(const Vector3f& v, int i) { return v[i]; }
};
template<> struct ValueTraits<Quaternionf>
{
    static const int kCount = 4;
    static const bool kStepsWhole = true;
    static float& Get(Quaternionf& v, int i) { return v[i]; }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
};

template<class T>
bool AnyInfinite(const T& v)
{
    for (int i = 0; i < ValueTraits<T>::kCount; ++i)
        if (ValueTraits<T>::Get(v, i) == kInfinity)
            return true;
    return false;
}

// Whether component i of the segment lhs-rhs is stepped.
template<class T>
bool IsStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int i)
{
    typedef ValueTraits<T> V;
    if (V::kStepsWhole)
        return AnyInfinite(lhs.outSlope) || AnyInfinite(rhs.inSlope);
    return V::Get(lhs.outSlope, i) == kInfinity || V::Get(rhs.inSlope, i) == kInfinity;
}

template<class T>
void SetConstant(AnimationCurveCache<T>& cache, int index, float start, float end, const T& value)
{
    cache.index = index;
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = AnimationCurveZero<T>();
    cache.coeff[3] = value;
}

inline int ToWrapCode(int scriptWrapMode)
{
    if (scriptWrapMode == 2)
        return kCurveWrapLoop;
    if (scriptWrapMode == 4)
        return kCurveWrapPingPong;
    return kCurveWrapClamp;
}

inline int ToScriptWrapMode(int code)
{
    if (code == kCurveWrapLoop)
        return 2;
    if (code == kCurveWrapPingPong)
        return 4;
    return 8;
}

inline int SanitizeWrapCode(int code)
{
    return code == kCurveWrapPingPong || code == kCurveWrapLoop ? code : kCurveWrapClamp;
}

inline float LoopTime(float t, float first, float last)
{
    const float length = last - first;
    if (!(length > 0.0f))
        return first;
    const float x = t - first;
    return first + x - length * std::floor(x / length);
}

inline float PingPongTime(float t, float first, float last)
{
    const float length = last - first;
    if (!(length > 0.0f))
        return first;
    const float x = t - first;
    return first + length - std::fabs(x - 2.0f * length * std::floor(x / (2.0f * length)) - length);
}
}

template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return std::make_pair(AnimationCurveDetail::kInfinity, -AnimationCurveDetail::kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    InvalidateCache();
    auto it = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                               [](const Key& k, float time) { return k.time < time; });
    if (it != m_Curve.end() && it->time == key.time)
        return -1;
    it = m_Curve.insert(it, key);
    return static_cast<int>(it - m_Curve.begin());
}

template<class T>
void AnimationCurveTpl<T>::SetKey(int index, const Key& key)
{
    InvalidateCache();
    m_Curve[index] = key;
}

template<class T>
void AnimationCurveTpl<T>::SortKeys()
{
    // NaN sorts after every time, so the order stays a strict weak one whatever the input.
    auto before = [](const Key& a, const Key& b) { return !std::isnan(a.time) && (std::isnan(b.time) || a.time < b.time); };
    if (!std::is_sorted(m_Curve.begin(), m_Curve.end(), before))
        std::stable_sort(m_Curve.begin(), m_Curve.end(), before);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    const int count = GetKeyCount();
    first = std::max(0, std::min(first, count));
    last = std::max(first, std::min(last, count));
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

template<class T>
void AnimationCurveTpl<T>::ScaleTime(float s)
{
    for (Key& key : m_Curve)
    {
        key.time *= s;
        key.inSlope = key.inSlope / s;
        key.outSlope = key.outSlope / s;
    }
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::Assign(const Key* keys, int count, int preInfinityCode, int postInfinityCode)
{
    m_Curve.assign(keys, keys + std::max(count, 0));
    m_PreInfinity = AnimationCurveDetail::SanitizeWrapCode(preInfinityCode);
    m_PostInfinity = AnimationCurveDetail::SanitizeWrapCode(postInfinityCode);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int scriptWrapMode)
{
    m_PreInfinity = AnimationCurveDetail::ToWrapCode(scriptWrapMode);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int scriptWrapMode)
{
    m_PostInfinity = AnimationCurveDetail::ToWrapCode(scriptWrapMode);
    InvalidateCache();
}

template<class T>
int AnimationCurveTpl<T>::GetPreInfinity() const
{
    return AnimationCurveDetail::ToScriptWrapMode(m_PreInfinity);
}

template<class T>
int AnimationCurveTpl<T>::GetPostInfinity() const
{
    return AnimationCurveDetail::ToScriptWrapMode(m_PostInfinity);
}

template<class T>
int AnimationCurveTpl<T>::FindIndex(float t) const
{
    const int n = GetKeyCount();
    if (n == 0 || t <= m_Curve.front().time || t >= m_Curve.back().time)
        return -1;
    auto it = std::lower_bound(m_Curve.begin(), m_Curve.end(), t, [](const Key& k, float time) { return k.time < time; });
    const int index = static_cast<int>(it - m_Curve.begin()) - 1;
    return std::max(0, std::min(index, n - 2));
}

template<class T>
int AnimationCurveTpl<T>::FindIndexWithHint(int hint, float t) const
{
    const int n = GetKeyCount();
    if (n < 2)
        return -1;
    if (hint >= 0 && hint < n)
    {
        if (t > m_Curve[hint].time && hint + 3 < n)
        {
            for (int k = 0; k < 3; ++k)
                if (t < m_Curve[hint + k + 1].time)
                    return hint + k;
        }
        else if (t <= m_Curve[hint].time && hint - 3 >= 0)
        {
            for (int i = 0; i < 3; ++i)
                if (t > m_Curve[hint - i - 1].time)
                    return hint - i - 1;
        }
    }
    auto it = std::lower_bound(m_Curve.begin(), m_Curve.end(), t, [](const Key& k, float time) { return k.time < time; });
    const int index = static_cast<int>(it - m_Curve.begin()) - 1;
    return std::max(0, std::min(index, n - 2));
}

template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = GetKeyCount();
    const int hint = cache.index;
    if (hint >= 0 && hint < n)
    {
        if (t > m_Curve[hint].time)
        {
            for (int k = 0; k < 3; ++k)
            {
                if (hint + k + 1 < n && t < m_Curve[hint + k + 1].time)
                {
                    lhs = hint + k;
                    rhs = std::min(n - 1, hint + k + 1);
                    return;
                }
            }
        }
        else
        {
            for (int i = hint; i > hint - 3; --i)
            {
                if (i >= 0 && t >= m_Curve[i].time)
                {
                    lhs = i;
                    rhs = std::min(n - 1, i + 1);
                    return;
                }
            }
        }
    }
    auto it = std::upper_bound(m_Curve.begin(), m_Curve.end(), t, [](float time, const Key& k) { return time < k.time; });
    const int u = static_cast<int>(it - m_Curve.begin());
    // u is 0 only for a time before the first key, which callers wrap away; stay in range anyway.
    lhs = std::max(u - 1, 0);
    rhs = std::min(std::max(u, 0), n - 1);
}

template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    typedef AnimationCurveDetail::ValueTraits<T> V;
    const Key& l = m_Curve[lhs];
    const Key& r = m_Curve[rhs];
    cache.index = lhs;
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;

    const float dx = std::max(r.time - l.time, 0.0001f);
    const float dx2 = dx * dx;
    const float dx3 = dx2 * dx;
    for (int i = 0; i < V::kCount; ++i)
    {
        const float value = V::Get(l.value, i);
        float& a = V::Get(cache.coeff[0], i);
        float& b = V::Get(cache.coeff[1], i);
        float& c = V::Get(cache.coeff[2], i);
        V::Get(cache.coeff[3], i) = value;
        if (AnimationCurveDetail::IsStepped(l, r, i))
        {
            a = b = c = 0.0f;
            continue;
        }
        const float outSlope = V::Get(l.outSlope, i);
        const float m1 = outSlope * dx;
        const float m2 = V::Get(r.inSlope, i) * dx;
        const float dy = V::Get(r.value, i) - value;
        a = (m1 + m2 - 2.0f * dy) / dx3;
        b = (3.0f * dy - 2.0f * m1 - m2) / dx2;
        c = outSlope;
    }
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    int mode;
    if (t < first)
        mode = m_PreInfinity;
    else if (t > last)
        mode = m_PostInfinity;
    else
        return t;
    if (mode == kCurveWrapLoop)
        return AnimationCurveDetail::LoopTime(t, first, last);
    if (mode == kCurveWrapPingPong)
        return AnimationCurveDetail::PingPongTime(t, first, last);
    return t < first ? first : last;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    typedef AnimationCurveDetail::ValueTraits<T> V;
    const int n = GetKeyCount();
    if (n == 0)
        return AnimationCurveZero<T>();
    if (n == 1)
        return m_Curve[0].value;

    const float wrapped = WrapTime(t);
    int lhs, rhs;
    FindIndexForSampling(Cache(), wrapped, lhs, rhs);
    const Key& l = m_Curve[lhs];
    const Key& r = m_Curve[rhs];
    const float dx = r.time - l.time;
    float u = 0.0f, scale = 0.0f;
    if (dx != 0.0f)
    {
        u = (wrapped - l.time) / dx;
        scale = dx;
    }
    const float u2 = u * u, u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h01 = -2.0f * u3 + 3.0f * u2;
    const float h11 = u3 - u2;
    T result = l.value;
    for (int i = 0; i < V::kCount; ++i)
    {
        if (AnimationCurveDetail::IsStepped(l, r, i))
            continue;
        const float m1 = V::Get(l.outSlope, i) * scale;
        const float m2 = V::Get(r.inSlope, i) * scale;
        V::Get(result, i) = h00 * V::Get(l.value, i) + h10 * m1 + h01 * V::Get(r.value, i) + h11 * m2;
    }
    return result;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateUncached(float t)
{
    const int n = GetKeyCount();
    if (n == 0)
        return AnimationCurveZero<T>();
    if (n == 1)
        return m_Curve[0].value;

    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    int mode;
    if (t >= last)
        mode = m_PostInfinity;
    else if (t < first)
        mode = m_PreInfinity;
    else
    {
        int lhs, rhs;
        FindIndexForSampling(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
        return m_Cache.Evaluate(t);
    }

    if (mode == kCurveWrapPingPong)
        return EvaluateWithoutCache(t);
    if (mode == kCurveWrapLoop)
    {
        // The segment is cached in unwrapped time, so the following loop iterations hit it too.
        const float wrapped = std::min(std::max(AnimationCurveDetail::LoopTime(t, first, last), first), last);
        int lhs, rhs;
        FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, t - wrapped);
        return m_Cache.Evaluate(t);
    }
    if (t >= last)
        AnimationCurveDetail::SetConstant(m_Cache, n - 1, last, AnimationCurveDetail::kInfinity, m_Curve[n - 1].value);
    else
        AnimationCurveDetail::SetConstant(m_Cache, 0, t - 1000.0f, first, m_Curve[0].value);
    return m_Cache.Evaluate(t);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateClampUncached(float t)
{
    const int n = GetKeyCount();
    if (n == 0)
        return AnimationCurveZero<T>();
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    if (t > last)
        AnimationCurveDetail::SetConstant(m_ClampCache, n - 1, last, AnimationCurveDetail::kInfinity, m_Curve[n - 1].value);
    else if (t < first)
        AnimationCurveDetail::SetConstant(m_ClampCache, 0, t - 1000.0f, first, m_Curve[0].value);
    else
    {
        int lhs, rhs;
        FindIndexForSampling(m_ClampCache, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    }
    return m_ClampCache.Evaluate(t);
}

template<class T>
void AnimationCurveTpl<T>::HandleSteppedValue(const Key& lhs, const Key& rhs, T& value)
{
    typedef AnimationCurveDetail::ValueTraits<T> V;
    for (int i = 0; i < V::kCount; ++i)
        if (AnimationCurveDetail::IsStepped(lhs, rhs, i))
            V::Get(value, i) = V::Get(lhs.value, i);
}

template<class T>
void AnimationCurveTpl<T>::HandleSteppedSlope(const Key& lhs, const Key& rhs, T& slope)
{
    typedef AnimationCurveDetail::ValueTraits<T> V;
    for (int i = 0; i < V::kCount; ++i)
        if (V::Get(lhs.outSlope, i) == AnimationCurveDetail::kInfinity || V::Get(rhs.inSlope, i) == AnimationCurveDetail::kInfinity)
            V::Get(slope, i) = AnimationCurveDetail::kInfinity;
}

template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
