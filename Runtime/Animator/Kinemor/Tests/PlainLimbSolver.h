#pragma once

// A plain two-bone limb solver over the core's Vector3f and Quaternionf: the law-of-cosines bend at
// the middle joint, the shortest-arc aim of the top node and the two weight blends, written out
// once without the animator's four-lane maths, skeleton passes or muscle space. The tests hold the
// animator's solver to it; the benchmarks time it as the reference. Unit scales; a limb that is not
// straight (the plain solver has no fallback axis).

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cmath>

namespace PlainLimbSolver
{
struct Limb
{
    Quaternionf parent = Quaternionf::identity; // global rotation of the top node's parent
    Vector3f topPosition = Vector3f::zero;      // global position of the top node
    Quaternionf top = Quaternionf::identity;    // local rotations
    Quaternionf middle = Quaternionf::identity;
    // The middle node's rotation the blend starts from: the animated one when the caller pre-shaped
    // middle before the solve, else middle itself.
    const Quaternionf* middleAnimated = nullptr;
    Vector3f middleOffset = Vector3f::zero; // local translations of middle and end
    Vector3f endOffset = Vector3f::zero;
};

inline Vector3f EndPosition(const Limb& limb)
{
    const Quaternionf topGlobal = limb.parent * limb.top;
    const Vector3f b = limb.topPosition + RotateVectorByQuat(topGlobal, limb.middleOffset);
    return b + RotateVectorByQuat(topGlobal * limb.middle, limb.endOffset);
}

inline float ClampUnit(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

inline void Solve(Limb& limb, const Vector3f& goal, float weight)
{
    const Quaternionf top0 = limb.top, middle0 = limb.middleAnimated ? *limb.middleAnimated : limb.middle;
    const Quaternionf topGlobal = limb.parent * limb.top;
    Quaternionf middleGlobal = topGlobal * limb.middle;
    const Vector3f a = limb.topPosition;
    const Vector3f b = a + RotateVectorByQuat(topGlobal, limb.middleOffset);
    const Vector3f c = b + RotateVectorByQuat(middleGlobal, limb.endOffset);

    // Bend.
    const float la = Magnitude(b - a), lb = Magnitude(c - b), lc = Magnitude(c - a), lg = Magnitude(goal - a);
    const float beta0 = std::acos(ClampUnit((la * la + lb * lb - lc * lc) / (2.0f * la * lb)));
    const float betaT = std::acos(ClampUnit((la * la + lb * lb - lg * lg) / (2.0f * la * lb)));
    const float h = (beta0 - betaT) * 0.5f;
    const Vector3f n = Normalize(Cross(b - a, c - b));
    const float sh = std::sin(h);
    middleGlobal = Normalize(Quaternionf(n.x * sh, n.y * sh, n.z * sh, std::cos(h)) * middleGlobal);
    Quaternionf solved = Normalize(Conjugate(topGlobal) * middleGlobal);
    if (Dot(solved, middle0) < 0.0f)
        solved = -solved;
    limb.middle = Normalize(middle0 + (solved - middle0) * weight);

    // Aim.
    const Vector3f end = b + RotateVectorByQuat(topGlobal * limb.middle, limb.endOffset);
    const Vector3f u = end - a, v = goal - a;
    const Vector3f axis = Cross(u, v);
    const Quaternionf aim = Normalize(Quaternionf(axis.x, axis.y, axis.z, Dot(u, v) + Magnitude(u) * Magnitude(v)));
    const Quaternionf aimed = Normalize(Conjugate(limb.parent) * Normalize(aim * topGlobal));
    const Quaternionf animated = Dot(aimed, top0) < 0.0f ? -top0 : top0;
    const float k = std::pow(1.0f - weight, 4.0f);
    limb.top = Normalize(aimed + (animated - aimed) * k);
}
} // namespace PlainLimbSolver
