#pragma once

// The axes set-up of one node: turns a bone's fixed default description and its place in the
// avatar's reference pose into the node's muscle frame (its Axes record). Called by the human
// set-up for the body bones and by the hand model for the finger bones while an avatar is built,
// on the building thread; it writes only the node's Axes record.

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

// The rotation whose matrix has the columns e1, e2, e3 (an orthonormal frame), normalised.
float4 QuaternionFromFrame(const float4& e1, const float4& e2, const float4& e3);
} // namespace Kinemor
