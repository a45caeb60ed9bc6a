#pragma once

// The axes set-up of one node: turns a bone's fixed default description and its place in the
// avatar's reference pose into the node's muscle frame (its Axes record). Called by the human
// set-up for the body bones and by the hand model for the finger bones while an avatar is built,
// on the building thread; it writes only the node's Axes record.

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"

namespace Kinemor
{
// The default description of one bone's axes (the human body and hand tables hold one per bone).
struct alignas(16) HumanAxesDefault
{
    float4 m_RotationOffset = float4(0.0f, 0.0f, 0.0f, 1.0f); // rotation offset, an unnormalised quaternion
    float4 m_ReferenceAxis = float4(0.0f, 0.0f, 0.0f, 0.0f); // reference axis in the pose's space (w ignored)
    float4 m_Min = float4(0.0f, 0.0f, 0.0f, 0.0f);           // minimum angles, degrees (x, y, z)
    float4 m_Max = float4(0.0f, 0.0f, 0.0f, 0.0f);           // maximum angles, degrees (x, y, z)
    float4 m_Sgn = float4(1.0f, 1.0f, 1.0f, 1.0f);           // sign per axis (x, y, z)
    int32_t m_Type = 1;                                       // copied into Axes::m_Type
    int32_t m_AxisCode = 0; // 0: towards the child; 1, 2, 3: +X, +Y, +Z; -1, -2, -3: -X, -Y, -Z

    HumanAxesDefault() = default;
    constexpr HumanAxesDefault(const float4& rotationOffset, const float4& referenceAxis, const float4& minimum,
                     const float4& maximum, const float4& sgn, int32_t type, int32_t axisCode)
        : m_RotationOffset(rotationOffset), m_ReferenceAxis(referenceAxis), m_Min(minimum), m_Max(maximum),
          m_Sgn(sgn), m_Type(type), m_AxisCode(axisCode)
    {
    }
};

// Fills the Axes record of node from description and the global reference pose: limits in
// radians, signs, type, length and the pre- and post-rotations of the bone's frame. child (or -1)
// gives the bone's direction and length; lengthScale multiplies the offset to it (negative: the
// axis points away from the child) and, by its magnitude, the length. keepSides clear mirrors the
// description for the other side of the body. A node without Axes is left alone (true).
// False, with nothing written, when the frame cannot be formed: the bone axis is zero (the child
// lies on the node) or parallel to the reference axis; the avatar builder reports the bone.
bool BuildNodeAxes(Skeleton& skeleton, const SkeletonPose& pose, const HumanAxesDefault& description, int32_t node,
                   int32_t child, bool keepSides, float lengthScale);

// The rotation whose matrix has the columns e1, e2, e3 (an orthonormal frame), normalised; the four
// cases keep the largest of the quaternion's terms away from cancellation. Inline: the body
// orientation converts a frame for every humanoid every frame.
inline float4 QuaternionFromFrame(const float4& e1, const float4& e2, const float4& e3)
{
    // m_rc: row r of column c.
    const float m00 = e1.x, m10 = e1.y, m20 = e1.z;
    const float m01 = e2.x, m11 = e2.y, m21 = e2.z;
    const float m02 = e3.x, m12 = e3.y, m22 = e3.z;
    float4 q;
    if (m00 >= 0.0f)
    {
        if (m11 + m22 >= 0.0f)
            q = float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22);
        else
            q = float4(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    }
    else
    {
        if (m11 - m22 >= 0.0f)
            q = float4(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20);
        else
            q = float4(m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
    }
    return normalize(q);
}

} // namespace Kinemor
