#pragma once

// Node rotations in muscle space: the local rotation q of a skeleton node and its three muscle
// values (x, y, z; w 0), through the node's Axes record. The frame rotation is
// qa = normalize(conj(m_PreQ) · q · m_PostQ); m_Type picks how qa splits into three angles:
// 1 swing · twist (twist about x first), 2 twist · swing, 3 Euler angles qa = Rz · Ry · Rx, any other
// value the tangent form. Angles (types other than 3: times the sign of each m_Sgn lane) are then
// divided by the lane's limit (m_Min for negative angles, m_Max otherwise; a limit on the wrong side
// of 0 passes the angle through, a limit of 0 gives 0). A node without Axes uses q.xyz / q.w.
//
// Called by the human pose passes on the animator's worker jobs, per node and frame; each call
// touches only its arguments (the skeleton is only read) and allocates nothing. Node indices are
// the caller's guarantee.

#include "Runtime/Animator/Kinemor/Skeleton.h"

namespace Kinemor
{
// Writes the muscle values of the node's local rotation in pose (only read) to out.
void NodeRotationToMuscles(float4& out, const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);

// Replaces the rotation of the node's local transform in pose by the rotation of the muscle values
// (w ignored). Type 3 takes the values as Euler angles in radians, without signs or limits; the other
// types undo the limits and signs and take the tangent of each half angle by a rational
// approximation, the half angle clamped just inside ±π/2 (a value past ±π gives about ±π).
void MusclesToNodeRotation(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node);

// Replaces b by the rotation with the swing of a and the twist of b about the x axis of the node's
// m_PostQ frame; a is only read. A node without Axes leaves b unchanged.
void SwingWithTwistOf(const Skeleton& skeleton, const float4& a, float4& b, int32_t node);

namespace muscle
{
// The steps of the conversions, shared with the tests and benchmarks.

// The twist about x of a rotation: normalize(r.x, 0, 0, r.w); the identity when r.x and r.w are 0.
float4 TwistX(const float4& r);
// The three angles of a frame rotation by axes type (before signs and limits).
float4 FrameAngles(const float4& qa, int32_t type);
// The frame rotation of a type other than 3 from the tangents of its three half angles (signs
// applied).
float4 FrameRotationFromTangents(const float4& tangents, int32_t type);
// tan(angle / 2) by the rational approximation, the half angle clamped to [-1.57079542, 1.57079732].
float HalfAngleTangent(float angle);
// The Euler rotation Rz(z) · Ry(y) · Rx(x).
float4 EulerRotation(const float4& angles);
// From this value of |qa.w·qa.y − qa.x·qa.z| on, type 3 takes its ±π/2 form (Y = ±π/2, Z = 0):
// the float with the bits 0x3effffde.
float EulerSingularityThreshold();
} // namespace muscle
} // namespace Kinemor
