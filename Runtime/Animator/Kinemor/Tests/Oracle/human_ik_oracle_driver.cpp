// Prints seeded random cases of the humanoid IK formulas for the IK oracle: the end twist
// transfer, the segment twist, the limb stretch, the two-bone limb solver, the look-at delta and the
// look-at clamp. Each line is
//   op  inputs...  outputs...
// every float in hexadecimal (exact). An Axes record prints as type, m_PreQ, m_PostQ, the three
// signs, the three minimum and the three maximum limits.
#include "Runtime/Animator/Kinemor/HumanIK.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/Tests/HumanIKTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace
{
using namespace Kinemor;
using HumanIKTestSupport::LimbRig;
using HumanIKTestSupport::StickHuman;

void F(float f) { std::printf(" %a", f); }
void F3(const float4& v)
{
    F(v.x);
    F(v.y);
    F(v.z);
}
void F4(const float4& v)
{
    F3(v);
    F(v.w);
}

void PrintAxes(const Axes& a)
{
    std::printf(" %d", a.m_Type);
    F4(a.m_PreQ);
    F4(a.m_PostQ);
    F3(a.m_Sgn);
    F3(a.m_Limit.m_Min);
    F3(a.m_Limit.m_Max);
}

float U(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

float4 UnitQ(std::mt19937& rng) { return KinemorTestSupport::RandomUnitQuaternion(rng); }

float4 V(std::mt19937& rng, float r) { return float4(U(rng, -r, r), U(rng, -r, r), U(rng, -r, r), 0.0f); }

void RandomAxes(std::mt19937& rng, Axes& a)
{
    const int32_t types[] = {1, 2, 3, 7};
    a.m_Type = types[rng() % 4];
    a.m_PreQ = UnitQ(rng);
    a.m_PostQ = UnitQ(rng);
    for (int i = 0; i < 3; ++i)
    {
        a.m_Sgn[i] = (rng() & 1) ? 1.0f : -1.0f;
        a.m_Limit.m_Min[i] = U(rng, -2.0f, -0.2f);
        a.m_Limit.m_Max[i] = U(rng, 0.2f, 2.0f);
    }
}
} // namespace

int main(int argc, char** argv)
{
    const int cases = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::mt19937 rng(22150);
    StickHuman stick;
    const int32_t lower = stick.Node(kLeftLowerArm), end = stick.Node(kLeftHand), upper = stick.Node(kLeftUpperArm);
    for (int i = 0; i < cases; ++i)
    {
        // End twist: lower arm and hand under an upper arm at the identity in the work pose.
        RandomAxes(rng, stick.AxesOf(kLeftLowerArm));
        RandomAxes(rng, stick.AxesOf(kLeftHand));
        stick.local[lower].q = UnitQ(rng);
        stick.local[end].q = UnitQ(rng);
        std::printf("endtwist");
        PrintAxes(stick.AxesOf(kLeftLowerArm));
        PrintAxes(stick.AxesOf(kLeftHand));
        F4(stick.local[lower].q);
        F4(stick.local[end].q);
        TransferEndTwist(stick.human, stick.local, stick.work, kLeftLowerArm, kLeftHand);
        F4(stick.local[lower].q);
        F4(stick.local[end].q);

        // Segment twist: upper and lower arm, the upper arm within its muscle range (as rigs animate).
        RandomAxes(rng, stick.AxesOf(kLeftUpperArm));
        MusclesToNodeRotation(stick.skeleton, stick.local, V(rng, 1.2f), upper);
        stick.local[lower].q = UnitQ(rng);
        const float w = U(rng, 0.0f, 1.0f);
        std::printf("\nsegment");
        PrintAxes(stick.AxesOf(kLeftUpperArm));
        F4(stick.local[upper].q);
        F4(stick.local[lower].q);
        F(w);
        ScaleSegmentTwist(stick.human, stick.local, stick.work, kLeftUpperArm, kLeftLowerArm, float4(w, w, w, w));
        F4(stick.local[upper].q);
        F4(stick.local[lower].q);

        // Limb: random lengths, top rotation and middle frame, the middle joint within its range.
        LimbRig rig(U(rng, 0.3f, 2.8f), U(rng, 0.3f, 1.5f), U(rng, 0.3f, 1.5f));
        rig.local[LimbRig::kTop].q = UnitQ(rng);
        RandomAxes(rng, rig.skeleton.axes(1));
        MusclesToNodeRotation(rig.skeleton, rig.local, V(rng, 1.0f), LimbRig::kMiddle);
        rig.Globals();
        const float s = U(rng, 0.0f, 0.2f);
        const float reach = rig.local[LimbRig::kMiddle].t.x + rig.local[LimbRig::kEnd].t.x;
        const float4 dir = normalize(V(rng, 1.0f));
        const float d = reach * U(rng, 0.8f, 1.4f);
        const float4 goal(dir.x * d, dir.y * d, dir.z * d, 0.0f);
        std::printf("\nstretch");
        F3(rig.global[1].t);
        F3(rig.global[2].t);
        F3(rig.global[3].t);
        F3(goal);
        F(s);
        F3(rig.local[2].t);
        F3(rig.local[3].t);
        StretchLimb(1, 2, 3, goal, float4(s, s, s, s), rig.local, rig.global);
        F3(rig.local[2].t);
        F3(rig.local[3].t);

        rig.Globals();
        const float4 solveDir = normalize(V(rng, 1.0f));
        const float sd = reach * U(rng, 0.2f, 1.3f);
        const float4 t(solveDir.x * sd, solveDir.y * sd, solveDir.z * sd, 0.0f);
        const float weight = (rng() % 4 == 0) ? 1.0f : U(rng, 0.0f, 1.0f);
        std::printf("\nsolve");
        PrintAxes(rig.skeleton.axes(1));
        F4(rig.local[1].q);
        F3(rig.local[2].t);
        F4(rig.local[2].q);
        F3(rig.local[3].t);
        F3(t);
        F(weight);
        SolveLimbIK(rig.skeleton, 1, 2, 3, t, weight, rig.local, rig.global);
        F4(rig.local[1].q);
        F4(rig.local[2].q);

        // Look-at delta.
        const float4 pivot = V(rng, 1.0f), origin = V(rng, 1.0f), look = UnitQ(rng), target2 = V(rng, 2.0f);
        const float4 axis = (rng() & 1) ? float4(0, 1, 0, 0) : float4(-1, 0, 0, 0);
        const float k = U(rng, 0.0f, 1.0f);
        float4 delta;
        LookAtDeltaRotation(delta, pivot, origin, look, axis, target2, float4(k, k, k, k));
        std::printf("\nlookat");
        F3(pivot);
        F3(origin);
        F4(look);
        F3(axis);
        F3(target2);
        F(k);
        F4(delta);

        // Look-at clamp: a random head transform on the stick human (eyes in front of the head).
        RandomAxes(rng, stick.AxesOf(kHead));
        stick.global[stick.Node(kHead)].t = V(rng, 1.0f);
        stick.global[stick.Node(kHead)].q = UnitQ(rng);
        const float hs = U(rng, 0.8f, 1.2f);
        stick.global[stick.Node(kHead)].s = float4(hs, hs, hs, 1.0f);
        HumanPose pose;
        pose.m_LookAtPosition = V(rng, 2.0f);
        pose.m_LookAtWeight = float4(U(rng, 0.0f, 1.2f), 0, 0, 0);
        const float4 clamped = HumanClampLookAtTarget(stick.human, pose, stick.global);
        const float4 m = mul(add(stick.reference[stick.Node(kLeftEye)].t, stick.reference[stick.Node(kRightEye)].t),
                             float4(0.5f, 0.5f, 0.5f, 0.0f));
        std::printf("\nclamp");
        F3(stick.global[stick.Node(kHead)].t);
        F4(stick.global[stick.Node(kHead)].q);
        F3(stick.global[stick.Node(kHead)].s);
        F3(m);
        F4(stick.AxesOf(kHead).m_PostQ);
        F3(pose.m_LookAtPosition);
        F(pose.m_LookAtWeight.x);
        F3(clamped);
        std::printf("\n");
    }
    return 0;
}
