#include "Runtime/Animator/Kinemor/MuscleSpace.h"

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <cmath>
#include <cstring>

namespace Kinemor
{
namespace
{
const float kMuscleHalfPi = 1.57079632679489661923f;
// The half-angle clamp of the backward conversion; both bounds are just inside ±π/2.
const float kHalfAngleMin = -1.57079542f;
const float kHalfAngleMax = 1.57079732f;

inline float MuscleSafeW(float w) { return w == 0.0f ? 1e-6f : w; }

inline float MuscleSignFactor(float sgn) { return sgn < 0.0f ? -1.0f : 1.0f; }

// Angle over its limit lane (forward).
inline float ScaleToLimit(float a, float minimum, float maximum)
{
    if (a < 0.0f)
        return minimum < 0.0f ? a / -minimum : minimum > 0.0f ? a : 0.0f;
    return maximum > 0.0f ? a / maximum : maximum < 0.0f ? a : 0.0f;
}

// Muscle value back to its angle (backward).
inline float ScaleFromLimit(float v, float minimum, float maximum)
{
    if (v < 0.0f)
        return minimum < 0.0f ? v * -minimum : minimum > 0.0f ? v : 0.0f;
    return maximum > 0.0f ? v * maximum : maximum < 0.0f ? v : 0.0f;
}

inline const Axes* AxesOfNode(const Skeleton& skeleton, int32_t node)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    return axesId == -1 ? nullptr : &skeleton.m_AxesArray[axesId];
}
} // namespace

namespace muscle
{
float4 TwistX(const float4& r) { return normalize(float4(r.x, 0.0f, 0.0f, r.w)); }

float EulerSingularityThreshold()
{
    const uint32_t bits = 0x3effffde;
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

float4 FrameAngles(const float4& qa, int32_t type)
{
    if (type == 1 || type == 2)
    {
        const float4 t = TwistX(qa);
        const float4 sw = type == 1 ? qmul(qa, conj(t)) : qmul(conj(t), qa);
        const float sww = MuscleSafeW(sw.w);
        return float4(2.0f * std::atan(t.x / MuscleSafeW(t.w)), 2.0f * std::atan(sw.y / sww), 2.0f * std::atan(sw.z / sww),
                      0.0f);
    }
    if (type == 3)
    {
        const float x = qa.x, y = qa.y, z = qa.z, w = qa.w;
        const float s = w * y - x * z;
        const float threshold = EulerSingularityThreshold();
        if (s >= threshold || s <= -threshold)
        {
            const float ex = std::atan2(2.0f * (w * x - y * z), 1.0f - 2.0f * (x * x + z * z));
            return float4(ex, s >= threshold ? kMuscleHalfPi : -kMuscleHalfPi, 0.0f, 0.0f);
        }
        const float ex = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y));
        const float ey = static_cast<float>(std::asin(2.0 * static_cast<double>(s)));
        const float ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
        return float4(ex, ey, ez, 0.0f);
    }
    const float w = MuscleSafeW(qa.w);
    return float4(2.0f * std::atan(qa.x / w), 2.0f * std::atan(qa.y / w), 2.0f * std::atan(qa.z / w), 0.0f);
}

float HalfAngleTangent(float angle)
{
    float h = angle * 0.5f;
    h = h < kHalfAngleMin ? kHalfAngleMin : h > kHalfAngleMax ? kHalfAngleMax : h;
    const float h2 = h * h;
    return h * (1.0f - 0.0957823023f * h2) / (1.0f - 0.429116189f * h2 + 0.00970993657f * h2 * h2);
}

float4 FrameRotationFromTangents(const float4& t, int32_t type)
{
    if (type == 1)
        return qmul(normalize(float4(0.0f, t.y, t.z, 1.0f)), normalize(float4(t.x, 0.0f, 0.0f, 1.0f)));
    if (type == 2)
        return qmul(normalize(float4(t.x, 0.0f, 0.0f, 1.0f)), normalize(float4(0.0f, t.y, t.z, 1.0f)));
    return normalize(float4(t.x, t.y, t.z, 1.0f));
}

float4 EulerRotation(const float4& angles)
{
    const float4 rx(std::sin(angles.x * 0.5f), 0.0f, 0.0f, std::cos(angles.x * 0.5f));
    const float4 ry(0.0f, std::sin(angles.y * 0.5f), 0.0f, std::cos(angles.y * 0.5f));
    const float4 rz(0.0f, 0.0f, std::sin(angles.z * 0.5f), std::cos(angles.z * 0.5f));
    return qmul(qmul(rz, ry), rx);
}
} // namespace muscle

void NodeRotationToMuscles(float4& out, const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    const float4 q = pose.m_X[node].q;
    const Axes* axes = AxesOfNode(skeleton, node);
    if (!axes)
    {
        const float w = MuscleSafeW(q.w);
        out = float4(q.x / w, q.y / w, q.z / w, 0.0f);
        return;
    }
    const float4 qa = normalize(qmul(qmul(conj(axes->m_PreQ), q), axes->m_PostQ));
    float4 angles = muscle::FrameAngles(qa, axes->m_Type);
    const float4& minimum = axes->m_Limit.m_Min;
    const float4& maximum = axes->m_Limit.m_Max;
    const bool signed_ = axes->m_Type != 3;
    for (int i = 0; i < 3; ++i)
    {
        const float a = signed_ ? angles[i] * MuscleSignFactor(axes->m_Sgn[i]) : angles[i];
        angles[i] = ScaleToLimit(a, minimum[i], maximum[i]);
    }
    angles.w = 0.0f;
    out = angles;
}

void MusclesToNodeRotation(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node)
{
    float4& q = pose.m_X[node].q;
    const Axes* axes = AxesOfNode(skeleton, node);
    if (!axes)
    {
        q = normalize(float4(values.x, values.y, values.z, 1.0f));
        return;
    }
    float4 qa;
    if (axes->m_Type == 3)
        qa = muscle::EulerRotation(values);
    else
    {
        float4 tangents(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 3; ++i)
        {
            const float a = ScaleFromLimit(values[i], axes->m_Limit.m_Min[i], axes->m_Limit.m_Max[i]);
            tangents[i] = muscle::HalfAngleTangent(a) * MuscleSignFactor(axes->m_Sgn[i]);
        }
        qa = muscle::FrameRotationFromTangents(tangents, axes->m_Type);
    }
    q = normalize(qmul(qmul(axes->m_PreQ, qa), conj(axes->m_PostQ)));
}

void SwingWithTwistOf(const Skeleton& skeleton, const float4& a, float4& b, int32_t node)
{
    const Axes* axes = AxesOfNode(skeleton, node);
    if (!axes)
        return;
    const float4& post = axes->m_PostQ;
    const float4 a1 = qmul(a, post);
    const float4 b1 = qmul(b, post);
    const float4 swing = qmul(a1, conj(muscle::TwistX(a1)));
    const float4 twist = muscle::TwistX(qmul(conj(swing), b1));
    b = normalize(qmul(qmul(swing, twist), conj(post)));
}
} // namespace Kinemor
