#pragma once

// The root-motion record of one evaluation (how far the root moved since the previous one, where
// the motion stands, where the feet stood, the matched target, the gravity weight) and the four
// operations that mix such records: a gated copy, a weighted blend of several, the override layer
// step and the additive layer step. Each operation touches a group of fields only when its gate is
// open; closed groups keep what the operation found (the blend: its cleared values). Pure
// functions over caller-owned records: any thread, no allocation.

#include "Runtime/Animator/Kinemor/HumanPose.h"
#include "Runtime/Animator/Kinemor/Math/Xform.h"

#include <cstdint>

namespace Kinemor
{
struct alignas(16) RootMotionRecord
{
    xform m_DX;         // motion since the previous evaluation, in the previous motion frame
    xform m_MotionX;    // motion transform at the current clip time
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;  // body root at the previous clip time
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    xform m_TargetX;    // the target-matching target at the target time
    float m_GravityWeight = 0.0f;
};

// The four groups' gates, from the caller's avatar and layer: root delta (m_DX, gravity) when root
// motion is evaluated or a human's mask has the root bit; motion (the three motion transforms)
// with root motion; previous feet with a human mask covering both legs; target with a human mask
// having the root bit.
struct RootMotionGates
{
    bool m_RootDelta = false;
    bool m_Motion = false;
    bool m_PreviousFeet = false;
    bool m_Target = false;

    RootMotionGates(bool hasRootMotion, bool isHuman, const HumanPoseMask& mask);
};

// Identity transforms, gravity weight 0.
void ResetRootMotionRecord(RootMotionRecord& record);
// A rotation's normalisation: one whose squared length is below 1e-12 (inputs that cancel, a
// cleared record) becomes the identity instead of NaN.
float4 NormalizeRootRotation(const float4& q);

void CopyRootMotionRecord(RootMotionRecord& dst, const RootMotionRecord& src, bool hasRootMotion, bool isHuman,
                          const HumanPoseMask& mask);
// out = the blend of count records by their weights: translations are weighted sums (not divided
// by the weight sum), rotations weighted sums aligned to the running sum and pulled toward the
// identity by the weight missing to reach 1, then normalised; scales 1; gravity the weighted mean.
void BlendRootMotionRecords(RootMotionRecord& out, const RootMotionRecord* const* inputs, const float* weights,
                            uint32_t count, bool hasRootMotion, bool isHuman, const HumanPoseMask& mask);
// out moves toward layer by weight (a weight of 1 or more copies it).
void ApplyOverrideMotionLayer(RootMotionRecord& out, const RootMotionRecord& layer, float weight, bool hasRootMotion,
                              bool isHuman, const HumanPoseMask& mask);
// out = out · (layer weighted by weight), transform by transform; gravity weights add.
void ApplyAdditiveMotionLayer(RootMotionRecord& out, const RootMotionRecord& layer, float weight, bool hasRootMotion,
                              bool isHuman, const HumanPoseMask& mask);
} // namespace Kinemor
