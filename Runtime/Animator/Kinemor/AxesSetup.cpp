#include "Runtime/Animator/Kinemor/AxesSetup.h"

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <cmath>

namespace Kinemor
{
namespace
{
const float kDegreesToRadians = 0.0174532924f;
// The sine of the smallest angle between the bone axis and the reference axis that still gives
// a frame: below it their cross product is rounding noise.
const float kMinimumSine = 1e-5f;

inline float4 XyzOf(const float4& v) { return float4(v.x, v.y, v.z, 0.0f); }

inline bool Finite3(const float4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float4 AxisOfCode(int32_t code)
{
    switch (code)
    {
    case 1: return float4(1.0f, 0.0f, 0.0f, 0.0f);
    case 2: return float4(0.0f, 1.0f, 0.0f, 0.0f);
    case 3: return float4(0.0f, 0.0f, 1.0f, 0.0f);
    case -1: return float4(-1.0f, 0.0f, 0.0f, 0.0f);
    case -2: return float4(0.0f, -1.0f, 0.0f, 0.0f);
    default: return float4(0.0f, 0.0f, -1.0f, 0.0f);
    }
}
} // namespace

bool BuildNodeAxes(Skeleton& skeleton, const SkeletonPose& pose, const HumanAxesDefault& description, int32_t node,
                   int32_t child, bool keepSides, float lengthScale)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId == -1)
        return true;
    const xform& x = pose.m_X[node];
    const bool hasChild = child != -1;
    const float4 offset = hasChild ? XyzOf(sub(pose.m_X[child].t, x.t)) : float4(0.0f, 0.0f, 0.0f, 0.0f);
    const float scaleMagnitude = std::fabs(lengthScale);

    // The bone's frame F: identity when the axis comes from a child there is not.
    float4 frame(0.0f, 0.0f, 0.0f, 1.0f);
    if (description.m_AxisCode != 0 || hasChild)
    {
        const float4 d = description.m_AxisCode == 0 ? mul(offset, float4(lengthScale, lengthScale, lengthScale, 0.0f))
                                                     : AxisOfCode(description.m_AxisCode);
        if (!Finite3(d) || (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f))
            return false;
        const float4 e1 = normalize(d);
        const float4 u = XyzOf(description.m_ReferenceAxis);
        const float4 c = cross(u, e1);
        const float uLength = std::sqrt(dot(u, u));
        if (!Finite3(c) || !(std::sqrt(dot(c, c)) > kMinimumSine * uLength))
            return false;
        const float4 e2 = normalize(c);
        const float4 e3 = cross(e1, e2);
        frame = QuaternionFromFrame(e1, e2, e3);
    }

    Axes& axes = skeleton.m_AxesArray[axesId];
    const float4 radians(kDegreesToRadians, kDegreesToRadians, kDegreesToRadians, 0.0f);
    axes.m_Limit.m_Min = mul(XyzOf(description.m_Min), radians);
    axes.m_Limit.m_Max = mul(XyzOf(description.m_Max), radians);
    const float4 sides = keepSides ? float4(1.0f, 1.0f, 1.0f, 1.0f) : float4(-1.0f, 1.0f, -1.0f, -1.0f);
    axes.m_Sgn = mul(float4(description.m_Sgn.x, description.m_Sgn.y, description.m_Sgn.z, 1.0f), sides);
    axes.m_Type = description.m_Type;
    axes.m_Length = hasChild ? scaleMagnitude * std::sqrt(dot(offset, offset)) : scaleMagnitude;
    axes.m_PostQ = normalize(qmul(conj(x.q), frame));
    float4 o = description.m_RotationOffset;
    if (!keepSides)
        o.w = -o.w;
    axes.m_PreQ = qmul(normalize(o), frame);
    return true;
}
} // namespace Kinemor
