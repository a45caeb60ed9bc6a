// HumanoidLayerDump: the humanoid layer pass's results over many clip layouts, clip options, leaf and
// layer configurations and frames, written byte for byte to a file (and a digest to stdout), so that
// a reorganisation of the pass can be compared against the tree before it with cmp:
//   HumanoidLayerDump before.bin   (old tree)   HumanoidLayerDump after.bin   (new tree)   cmp ...
// Each record is the output values, the motion record, the pose and body pose, the feet speeds, the
// pivot and its weight and the predicted avatar transform after one layer pass (the feet's turning
// speeds where the feet stabiliser reads them).

#include "Runtime/Animator/Benchmarks/AnimatorBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/HumanClip.h"
#include "Runtime/Animator/Kinemor/HumanPose.h"
#include "Runtime/Animator/Tests/LayerTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace Kinemor;
using namespace LayerTestSupport;

const int kSlots = int(kClipMuscleIndexCount);

bool RotationW(int k)
{
    return k == 6 || k == 13 || (k >= 14 && k < 42 && (k - 14) % 7 == 6);
}

LinearCurve SlotCurve(int slot, int clip, uint32_t id, float nanSlope = 0.0f)
{
    const bool w = RotationW(slot);
    const float start = w ? 1.0f : (slot == 8 ? 0.9f : 0.013f * float(slot % 9) - 0.04f);
    const float slope = w ? -0.03f * float(clip + 1) : 0.021f * float(clip + 1) - 0.004f * float(slot % 5);
    return LinearCurve{MakeBinding(95, 0, 0x4E000000u + id, 8), {start}, {nanSlope != 0.0f ? nanSlope : slope}, slot};
}

// The clip layouts: which slots are bound and in which curve order.
std::vector<LinearCurve> LayoutCurves(int layout, int clip)
{
    std::vector<LinearCurve> curves;
    switch (layout)
    {
        case 0: // every slot, in slot order (the content builder's layout)
            for (int k = 0; k < kSlots; ++k)
                curves.push_back(SlotCurve(k, clip, uint32_t(k)));
            break;
        case 1: // no motion curves; a plain value first, then the pose slots in order
            curves.push_back(FloatValueCurve(kGravityWeight, 0.4f, 0.1f * float(clip + 1)));
            for (int k = 7; k < kSlots; ++k)
                curves.push_back(SlotCurve(k, clip, uint32_t(k)));
            break;
        case 2: // every slot, the muscles in reverse order, some slots unbound
            for (int k = 0; k < 42; ++k)
                if (k != 30 && k != 31)
                    curves.push_back(SlotCurve(k, clip, uint32_t(k)));
            for (int k = kSlots - 1; k >= 42; --k)
                if (k % 11 != 3)
                    curves.push_back(SlotCurve(k, clip, uint32_t(k)));
            break;
        case 3: // motion, root and the feet only, one curve not finite
            for (int k = 0; k < 28; ++k)
                curves.push_back(SlotCurve(k, clip, uint32_t(k), k == 17 && clip == 1 ? NAN : 0.0f));
            break;
        default: // the pose slots in order, motion curves after them
            for (int k = 7; k < kSlots; ++k)
                curves.push_back(SlotCurve(k, clip, uint32_t(k)));
            for (int k = 0; k < 7; ++k)
                curves.push_back(SlotCurve(k, clip, uint32_t(k)));
            break;
    }
    return curves;
}
const int kLayouts = 5;

xform X(float tx, float ty, float tz, float qy)
{
    xform x;
    x.t = float4(tx, ty, tz, 0.0f);
    const float n = 1.0f / std::sqrt(1.0f + qy * qy);
    x.q = float4(0.0f, qy * n, 0.0f, n);
    return x;
}

// The clip constants the content builder computes, made up but fixed.
void SetClipConstants(ClipMuscleConstant& c, int clip)
{
    const float s = float(clip + 1);
    c.m_StartX = X(0.01f * s, 0.9f, 0.02f, 0.05f * s);
    c.m_LeftFootStartX = X(-0.1f, -0.86f, 0.01f, 0.02f);
    c.m_RightFootStartX = X(0.1f, -0.83f, -0.01f, -0.03f);
    c.m_MotionStartX = X(0.0f, 0.0f, 0.0f, 0.01f);
    c.m_MotionStopX = X(0.3f * s, 0.0f, 1.2f, 0.2f);
    c.m_DeltaPose.m_RootX = X(0.02f, 0.1f, -0.05f, 0.04f * s);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        c.m_DeltaPose.m_GoalArray[g].m_X = X(0.01f * float(g), -0.02f, 0.03f, 0.01f * float(g + 1));
    for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
        c.m_DeltaPose.m_DoFArray[m] = 0.001f * float(m % 13);
}

void SetClipOptions(ClipMuscleConstant& c, uint32_t config, int clip)
{
    c.m_LoopTime = (config & 1) != 0;
    c.m_LoopBlend = (config & 2) != 0;
    c.m_HeightFromFeet = (config & 4) != 0;
    c.m_KeepOriginalPositionY = (config & 8) != 0;
    c.m_KeepOriginalOrientation = (config & 16) != 0;
    c.m_OrientationOffsetY = (config & 16) ? 30.0f : 0.0f;
    c.m_LoopBlendPositionY = (config & 32) != 0;
    c.m_LoopBlendPositionXZ = (config & 32) != 0 && clip == 0;
    c.m_LoopBlendOrientation = (config & 32) != 0 && clip == 1;
    c.m_Mirror = (config & 64) != 0 && clip == 1;
    c.m_Level = (config & 8) ? 0.05f : 0.0f;
    c.m_CycleOffset = clip == 1 ? 0.1f : 0.0f;
}
const uint32_t kConfigs = 1u << 13;

struct Dump
{
    FILE* file = nullptr;
    uint64_t size = 0, digest = 1469598103934665603ull; // FNV-1a
    void Put(const void* p, size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t k = 0; k < n; ++k)
            digest = (digest ^ b[k]) * 1099511628211ull;
        size += n;
        if (file && std::fwrite(p, 1, n, file) != n)
        {
            std::fprintf(stderr, "the dump cannot be written\n");
            std::exit(1);
        }
    }
    void X(const xform& x) { Put(&x, 12 * sizeof(float)); }
    void F4(const float4& v) { Put(&v, sizeof(float4)); }
    void Pose(const HumanPose& p)
    {
        X(p.m_RootX);
        F4(p.m_LookAtPosition);
        F4(p.m_LookAtWeight);
        for (const HumanGoal& g : p.m_GoalArray)
        {
            X(g.m_X);
            Put(&g.m_WeightT, sizeof(float));
            Put(&g.m_WeightR, sizeof(float));
        }
        for (const HandPose* h : {&p.m_LeftHandPose, &p.m_RightHandPose})
        {
            X(h->m_GrabX);
            Put(h->m_DoFArray, sizeof(h->m_DoFArray));
        }
        Put(p.m_DoFArray, sizeof(p.m_DoFArray));
    }
    void Motion(const RootMotionRecord& r)
    {
        for (const xform* x : {&r.m_DX, &r.m_MotionX, &r.m_MotionStartX, &r.m_MotionStopX, &r.m_PrevRootX,
                               &r.m_PrevLeftFootX, &r.m_PrevRightFootX, &r.m_TargetX})
            X(*x);
        Put(&r.m_GravityWeight, sizeof(float));
    }
    void Values(const ValueArray& v)
    {
        Put(v.m_FloatValues.Get(), v.m_FloatCount * sizeof(float));
        Put(v.m_PositionValues.Get(), v.m_PositionCount * sizeof(float4));
        Put(v.m_QuaternionValues.Get(), v.m_QuaternionCount * sizeof(float4));
        Put(v.m_ScaleValues.Get(), v.m_ScaleCount * sizeof(float4));
    }
};

// Layer 0 plays clip 0, or clips 0 and 1, or (in a transition) both states; layer 1 plays clip 1.
void DumpLayout(int layout, Dump& dump)
{
    const std::vector<LinearCurve> a = LayoutCurves(layout, 0), b = LayoutCurves(layout, 1);
    const LinearClip walk("Walk", a), run("Run", b);
    SetClipConstants(walk.Muscle(), 0);
    SetClipConstants(run.Muscle(), 1);
    memory::KinemorAllocator allocator(kMemAnimation);
    LayerScene scene(RuntimeAvatar::kHuman, {&walk, &run}, allocator, {"Hips", "Spine"}, true);
    if (!scene.ok)
    {
        std::fprintf(stderr, "layout %d: the scene was not bound\n", layout);
        std::exit(1);
    }
    for (uint32_t config = 0; config < kConfigs; ++config)
    {
        SetClipOptions(walk.Muscle(), config, 0);
        SetClipOptions(run.Muscle(), config, 1);
        const bool reverse = (config & 128) != 0, twoLeaves = (config & 256) != 0;
        const bool secondLayer = (config & 512) != 0, target = (config & 1024) != 0;
        const bool additive = (config & 2048) != 0, transition = (config & 4096) != 0;
        scene.Layer(1).m_LayerBlendingMode = additive ? 1 : 0;
        HumanPoseMask mask;
        FullHumanPoseMask(mask);
        if (additive && (config & 1))
            mask.Set(kHumanPoseMaskRootBit, false), mask.Set(20, false), mask.Set(kHumanPoseMaskLeftHandBit, false);
        scene.Layer(1).m_BodyMask = mask;
        // Layer 0: the full body mask (a built base layer's), a partial one or none.
        HumanPoseMask base;
        switch ((config ^ (config >> 5)) % 3)
        {
            case 0: FullHumanPoseMask(base); break;
            case 1:
                FullHumanPoseMask(base);
                base.Set(kHumanPoseMaskRightHandBit, false);
                base.Set(kHumanPoseMaskFirstGoalBit + 3, false);
                base.Set(kHumanPoseMaskFirstMuscleBit + 40, false);
                break;
            default: break;
        }
        scene.Layer(0).m_BodyMask = base;

        memory::ChainedAllocator block(1 << 16);
        std::unique_ptr<AnimatorRecords> r = scene.NewRecords(block);
        if (!r)
        {
            std::fprintf(stderr, "layout %d: records refused\n", layout);
            std::exit(1);
        }
        r->memory->m_AvatarX = X(1.0f, 0.0f, -2.0f, 0.3f);
        r->input->m_TargetIndex = target ? int32_t(2 + config % 3) : -1;
        r->input->m_TargetNormalizedTime = target ? 0.4f + 0.3f * float(config % 5) : 1.0f;
        r->input->m_FeetPivotWeight = 0.5f + 0.1f * float(config % 4);
        // The feet's turning speeds are read by the feet stabiliser only, and made only for it.
        r->input->m_StabilizeFeet = (((config >> 3) ^ (config >> 7)) & 1u) != 0;

        MachinePlay& play = Play();
        play = MachinePlay();
        if (twoLeaves)
            play.current.leaves[0] = {LeafPlay{0, 0.35f, reverse}, LeafPlay{1, 0.65f, false}};
        else
            play.current.leaves[0] = {LeafPlay{0, 1.0f, reverse}};
        play.current.leaves[1] = {LeafPlay{1, 1.0f, false}};
        if (transition)
        {
            play.next.leaves[0] = {LeafPlay{1, 1.0f, !reverse}};
            play.next.leaves[1] = {LeafPlay{0, 1.0f, false}};
            play.inTransition = true;
            play.blend = 0.3f;
        }
        const float start = 0.03f * float(config % 31);
        for (int frame = 0; frame < 6; ++frame)
        {
            // Steps of several sizes, one over the loop point and one standing still.
            static const float kSteps[6] = {0.02f, 0.05f, 0.0f, 0.6f, 0.017f, 0.25f};
            play.current.previous = frame == 0 ? start : play.current.time;
            play.current.time = play.current.previous + kSteps[frame];
            play.next.previous = play.current.previous * 0.5f;
            play.next.time = play.current.time * 0.5f;
            r->input->m_DeltaTime = frame == 2 ? 0.0f : 0.02f * float(frame + 1);
            r->memory->m_ControllerMemory.Get()->m_LayerWeights.Get()[1] = secondLayer ? 0.6f : 0.0f;
            scene.Frame(*r);
            dump.Values(*r->output->m_DynamicValues);
            dump.Motion(*r->output->m_Motion);
            dump.Pose(*r->output->m_HumanPose);
            dump.Pose(*r->output->m_BodyHumanPose);
            const float4& speeds = r->scratch->m_FeetSpeeds;
            dump.F4(r->input->m_StabilizeFeet ? speeds : float4(speeds.x, 0.0f, speeds.z, 0.0f));
            dump.F4(r->memory->m_Pivot);
            dump.Put(&r->memory->m_PivotWeight, sizeof(float));
            dump.X(r->scratch->m_NextAvatarX);
            r->memory->m_AvatarX = r->scratch->m_NextAvatarX;
            r->memory->m_FirstEval = false;
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    StartAnimatorObjectModel();
    Dump dump;
    if (argc > 1 && !(dump.file = std::fopen(argv[1], "wb")))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    for (int layout = 0; layout < kLayouts; ++layout)
        DumpLayout(layout, dump);
    if (dump.file)
        std::fclose(dump.file);
    std::printf("%llu bytes, digest %016llx\n", static_cast<unsigned long long>(dump.size),
                static_cast<unsigned long long>(dump.digest));
    return 0;
}
