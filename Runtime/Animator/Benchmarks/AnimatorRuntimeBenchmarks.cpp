// The animator runtime's hot steps, each against a plain reference run in the same process:
//  - BM_ControllerEvaluate: the controller pass of 1,000 animators of a one-layer controller (Idle
//    and Walk, a transition each way on a float threshold), against a plain state machine over
//    1,000 records doing the same condition test, normalised-time advance and transition progress
//    with a switch (bound 3);
//  - BM_SetBindingsCreate: the set bindings of 20 clips of 60 bindings, against a std::map merge of
//    the same bindings in the same order plus the per-clip index lists (bound 3);
//  - BM_RootMotionBlend: the blend of 8 root-motion records, against a plain scalar loop doing the
//    same weighted sums and normalisations (bound 1.5).
// Run with --benchmark_filter='ControllerEvaluate|SetBindings|RootMotion'.

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Animator/Benchmarks/AnimatorBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/RootMotion.h"
#include "Runtime/Animator/Tests/RuntimeTestSupport.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Kinemor;

// ------------------------------------------------------------------------------ controller pass

const float kThreshold = 0.5f;
const float kTransitionDuration = 0.25f;
const float kDeltaTime = 1.0f / 60.0f;
const int kAnimators = 1000;

// Idle → Walk when Speed > 0.5, Walk → Idle when Speed < 0.5, 0.25 s each; one clip per state.
class IdleWalkController
{
public:
    IdleWalkController() : m_Allocator(4096)
    {
        const uint32_t types[] = {kFloatType};
        ValueArrayConstant* values = CreateValueArrayConstant(types, 1, m_Allocator);
        values->m_ValueArray.Get()[0].m_ID = ComputeCRC32("Speed");
        ValueArray* defaults = CreateValueArray(*values, m_Allocator);
        StateConstant* states[2];
        for (uint32_t s = 0; s < 2; ++s)
        {
            TransitionConstant* transition[1] = {Transition(1 - s, s == 0 ? kConditionGreater : kConditionLess)};
            BlendTreeConstant* tree[1] = {CreateBlendTreeConstant(s, m_Allocator)};
            states[s] = CreateStateConstant(transition, 1, 1.0f, false, false, 0.0f, tree, 1, 100 + s, 200 + s, 0, true,
                                            m_Allocator);
        }
        StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 0, nullptr, 0, 1, m_Allocator);
        LayerConstant* layer = CreateLayerConstant(0, 0, m_Allocator);
        layer->m_DefaultWeight = 1.0f;
        constant = CreateControllerConstant(1, &layer, 1, &machine, values, defaults, m_Allocator);
    }

    TransitionConstant* Transition(uint32_t destination, uint32_t mode)
    {
        TransitionConstant* t = memory::New<TransitionConstant>(m_Allocator);
        ConditionConstant* c = memory::New<ConditionConstant>(m_Allocator);
        c->m_ConditionMode = mode;
        c->m_EventID = ComputeCRC32("Speed");
        c->m_EventThreshold = kThreshold;
        OffsetPtr<ConditionConstant>* conditions = memory::NewArray<OffsetPtr<ConditionConstant>>(m_Allocator, 1);
        conditions[0].Set(c);
        t->m_ConditionConstantCount = 1;
        t->m_ConditionConstantArray.Set(conditions);
        t->m_DestinationState = destination;
        t->m_TransitionDuration = kTransitionDuration;
        return t;
    }

    ControllerConstant* constant = nullptr;

private:
    memory::ChainedAllocator m_Allocator;
};

// The reference: the same update written directly. As in the controller, a transition advances
// on the frame it starts, and the machine takes no new transition while one runs.
struct PlainMachine
{
    int current = 0;
    int next = 0;
    float time = 0.0f;
    float nextTime = 0.0f;
    float transition = 0.0f;
    bool inTransition = false;
};

void PlainUpdate(PlainMachine& m, float speed, float dt)
{
    m.time += dt;
    if (m.inTransition)
        m.nextTime += dt;
    else
    {
        bool go = false;
        switch (m.current)
        {
            case 0: go = speed > kThreshold; break;
            case 1: go = speed < kThreshold; break;
            default: break;
        }
        if (!go)
            return;
        m.next = 1 - m.current;
        m.nextTime = 0.0f;
        m.transition = 0.0f;
        m.inTransition = true;
    }
    m.transition += dt / kTransitionDuration;
    if (m.transition >= 1.0f)
    {
        m.current = m.next;
        m.time = m.nextTime;
        m.inTransition = false;
        m.transition = 0.0f;
    }
}

// The first animator whose machine differs from its plain twin (state, transition and its
// progress), or -1.
int FirstDifferentMachine(const std::vector<std::unique_ptr<AnimatorRecords>>& animators,
                          const std::vector<PlainMachine>& plain)
{
    for (size_t i = 0; i < animators.size(); ++i)
    {
        const StateMachineMemory& m = *animators[i]->controllerMemory->m_StateMachineMemory.Get()[0].Get();
        const PlainMachine& p = plain[i];
        if (m.m_CurrentStateIndex != uint32_t(p.current) || m.m_InTransition != p.inTransition ||
            (p.inTransition && m.m_NextStateIndex != uint32_t(p.next)) || m.m_TransitionTime != p.transition)
            return int(i);
    }
    return -1;
}

// Speed flips every 40 frames, offset per animator.
float SpeedAt(int animator, int frame)
{
    return ((frame + animator) / 40) % 2 ? 1.0f : 0.0f;
}

void BM_ControllerEvaluate(benchmark::State& state)
{
    IdleWalkController controller;
    memory::KinemorAllocator allocator(kMemAnimation);
    RuntimeAvatarSource avatar(RuntimeAvatar::kNone);
    AnimationSet* set = CreateAnimationSet(*controller.constant, allocator);
    ValueArrayConstant* dynamic = CreateValueArrayConstantOfType(kFloatType, 0, allocator);
    // Each animator's records bump-allocated in a chained allocator of 8 KB blocks of its own, so one
    // animator's records lie together. The component differs: it takes its evaluation records one
    // by one from the engine heap (under the animation label) and chains only its sampling records.
    std::vector<std::unique_ptr<memory::ChainedAllocator>> blocks;
    std::vector<std::unique_ptr<AnimatorRecords>> animators;
    for (int i = 0; i < kAnimators; ++i)
    {
        blocks.emplace_back(new memory::ChainedAllocator(8192));
        animators.emplace_back(new AnimatorRecords(*avatar.constant, *controller.constant, *set, *dynamic, *blocks.back()));
    }
    const auto release = [&] {
        animators.clear();
        DestroyValueArrayConstant(dynamic, allocator);
        DestroyAnimationSet(set, allocator);
    };
    for (const std::unique_ptr<AnimatorRecords>& r : animators)
        if (!r->ok)
        {
            state.SkipWithError("an animator's records could not be made");
            release();
            return;
        }
    std::vector<PlainMachine> plain(kAnimators);
    int frame = 0, plainFrame = 0;
    RunAgainstReference(
        state,
        [&] {
            for (int i = 0; i < kAnimators; ++i)
            {
                AnimatorRecords& r = *animators[size_t(i)];
                r.controllerMemory->m_Values.Get()->m_FloatValues.Get()[0] = SpeedAt(i, frame);
                r.input->m_DeltaTime = kDeltaTime;
                EvaluateController(avatar.constant, *r.input, r.output, *r.memory, *r.scratch, controller.constant);
            }
            ++frame;
        },
        [&] {
            for (int i = 0; i < kAnimators; ++i)
                PlainUpdate(plain[size_t(i)], SpeedAt(i, plainFrame), kDeltaTime);
            benchmark::DoNotOptimize(plain.data());
            ++plainFrame;
        });
    if (frame == 0 || frame != plainFrame)
        state.SkipWithError("the controller and the reference ran no frames or different frames");
    else if (const int different = FirstDifferentMachine(animators, plain); different >= 0)
        state.SkipWithError(("animator " + std::to_string(different) + "'s state machine differs from the reference's")
                                .c_str());
    release();
}
BENCHMARK(BM_ControllerEvaluate)->UseManualTime();

// ------------------------------------------------------------------------------ set bindings

const int kClips = 20;
const int kBindingsPerClip = 60;

// The merge order of the set bindings, written plainly.
struct PlainOrder
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const
    {
        const bool at = a.classID == 4, bt = b.classID == 4;
        if (at != bt)
            return at;
        if (at)
            return a.attribute != b.attribute ? a.attribute < b.attribute : a.path < b.path;
        if (a.classID != b.classID)
            return a.classID < b.classID;
        if (a.isPPtrCurve != b.isPPtrCurve)
            return a.isPPtrCurve < b.isPPtrCurve;
        if (a.customType != b.customType)
            return a.customType < b.customType;
        if (a.path != b.path)
            return a.path < b.path;
        if (a.script.GetInstanceID() != b.script.GetInstanceID())
            return a.script.GetInstanceID() < b.script.GetInstanceID();
        return a.attribute < b.attribute;
    }
};

void BM_SetBindingsCreate(benchmark::State& state)
{
    StartAnimatorObjectModel();
    // Clip c: 20 transforms (paths shared by neighbouring clips) and 40 floats.
    std::vector<std::unique_ptr<ScopedObject<AnimationClip>>> clips;
    std::vector<PPtr<AnimationClip>> references;
    std::vector<std::vector<GenericBinding>> lists;
    for (int c = 0; c < kClips; ++c)
    {
        std::vector<GenericBinding> bindings;
        uint32_t curves = 0;
        for (int b = 0; b < kBindingsPerClip; ++b)
        {
            GenericBinding binding;
            if (b < 20)
            {
                binding.classID = 4;
                binding.path = 1000 + uint32_t((b + c) % 30);
                binding.attribute = 1 + uint32_t(b % 3);
                curves += binding.attribute == 2 ? 4 : 3;
            }
            else
            {
                binding.classID = b % 2 ? 23 : 114;
                binding.path = uint32_t(b % 7);
                binding.attribute = 5000 + uint32_t((b + 3 * c) % 80);
                curves += 1;
            }
            bindings.push_back(binding);
        }
        clips.emplace_back(new ScopedObject<AnimationClip>());
        AnimationClip& clip = **clips.back();
        ClipMuscleConstant* muscle = clip.EnsureMuscleClip();
        clip.SetMuscleClipSize(uint32_t(sizeof(ClipMuscleConstant)));
        Clip* data = memory::New<Clip>(clip.GetClipAllocator());
        data->m_StreamedClip.curveCount = curves;
        muscle->m_Clip.Set(data);
        clip.GetBindingConstant().genericBindings = bindings;
        references.push_back(PPtr<AnimationClip>(&clip));
        lists.push_back(bindings);
    }
    std::vector<TreeNode> nodes(1, TreeNode{kBlend1d, {}, kNone});
    for (uint32_t c = 0; c < uint32_t(kClips); ++c)
    {
        nodes[0].children.push_back(c + 1);
        nodes.push_back(TreeNode{kBlend1d, {}, c});
    }
    HandController controller({nodes}, {{0, 0, 1.0f, false}});
    memory::KinemorAllocator allocator(kMemAnimation);
    RunAgainstReference(
        state,
        // Both sides answer the number of distinct bindings over the clips.
        [&] {
            AnimationSetBindings* bindings = AnimationSetBindings::Create(controller.constant, references, allocator);
            benchmark::DoNotOptimize(bindings);
            const size_t distinct = bindings ? size_t(bindings->m_FloatBindingCount) + bindings->m_IntegerBindingCount +
                                                   bindings->m_TransformBindingCount
                                             : 0;
            AnimationSetBindings::Destroy(bindings, allocator);
            return distinct;
        },
        [&] {
            std::map<GenericBinding, int, PlainOrder> merged;
            for (const std::vector<GenericBinding>& list : lists)
                for (const GenericBinding& binding : list)
                    merged.emplace(binding, 0);
            int index = 0;
            for (auto& entry : merged)
                entry.second = index++;
            std::vector<std::vector<int32_t>> maps(lists.size(), std::vector<int32_t>(merged.size(), -1));
            for (size_t c = 0; c < lists.size(); ++c)
            {
                int32_t n = 0;
                for (const GenericBinding& binding : lists[c])
                {
                    maps[c][size_t(merged.find(binding)->second)] = n;
                    n += binding.classID == 4 ? (binding.attribute == 2 ? 4 : 3) : 1;
                }
            }
            benchmark::DoNotOptimize(maps.data());
            return merged.size();
        });
}
BENCHMARK(BM_SetBindingsCreate)->UseManualTime();

// ------------------------------------------------------------------------------ root motion

const int kRecords = 8;

struct PlainXform
{
    float t[4], q[4];
};

void BM_RootMotionBlend(benchmark::State& state)
{
    std::vector<RootMotionRecord> records(kRecords);
    const RootMotionRecord* inputs[kRecords];
    float weights[kRecords];
    std::vector<PlainXform> plain(size_t(kRecords) * 8);
    for (int i = 0; i < kRecords; ++i)
    {
        RootMotionRecord& r = records[size_t(i)];
        xform* fields[] = {&r.m_DX, &r.m_MotionX, &r.m_MotionStartX, &r.m_MotionStopX,
                           &r.m_PrevRootX, &r.m_PrevLeftFootX, &r.m_PrevRightFootX, &r.m_TargetX};
        for (int f = 0; f < 8; ++f)
        {
            const float a = 0.1f * float(i + f);
            fields[f]->t = float4(a, 1.0f - a, 0.5f * a, 0.0f);
            const float n = std::sqrt(a * a + 0.25f + 1.0f);
            fields[f]->q = float4(a / n, 0.5f / n, 0.0f, 1.0f / n);
            PlainXform& p = plain[size_t(i * 8 + f)];
            for (int l = 0; l < 4; ++l)
            {
                p.t[l] = fields[f]->t[l];
                p.q[l] = fields[f]->q[l];
            }
        }
        r.m_GravityWeight = 0.1f * float(i);
        inputs[i] = &r;
        weights[i] = 1.0f / kRecords;
    }
    HumanPoseMask mask;
    FullHumanPoseMask(mask);
    RootMotionRecord out;
    PlainXform plainOut[8];
    float plainGravity = 0.0f;
    const int kRepeats = 100;
    RunAgainstReference(
        state,
        [&] {
            for (int k = 0; k < kRepeats; ++k)
            {
                BlendRootMotionRecords(out, inputs, weights, kRecords, true, true, mask);
                benchmark::DoNotOptimize(&out);
            }
        },
        [&] {
            for (int k = 0; k < kRepeats; ++k)
            {
                float sum = 0.0f, gravity = 0.0f;
                for (int f = 0; f < 8; ++f)
                    plainOut[f] = PlainXform{{0, 0, 0, 0}, {0, 0, 0, 0}};
                for (int i = 0; i < kRecords; ++i)
                {
                    const float w = weights[i];
                    sum += w;
                    gravity += w * records[size_t(i)].m_GravityWeight;
                    for (int f = 0; f < 8; ++f)
                    {
                        const PlainXform& p = plain[size_t(i * 8 + f)];
                        PlainXform& o = plainOut[f];
                        const float d = o.q[0] * p.q[0] + o.q[1] * p.q[1] + o.q[2] * p.q[2] + o.q[3] * p.q[3];
                        const float s = d < 0.0f ? -w : w;
                        for (int l = 0; l < 4; ++l)
                        {
                            o.t[l] += w * p.t[l];
                            o.q[l] += s * p.q[l];
                        }
                    }
                }
                const float missing = std::fmin(std::fmax(1.0f - sum, 0.0f), 1.0f);
                for (int f = 0; f < 8; ++f)
                {
                    PlainXform& o = plainOut[f];
                    o.q[3] += missing;
                    const float r =
                        1.0f / std::sqrt(o.q[0] * o.q[0] + o.q[1] * o.q[1] + o.q[2] * o.q[2] + o.q[3] * o.q[3]);
                    for (int l = 0; l < 4; ++l)
                        o.q[l] *= r;
                }
                plainGravity = sum > 0.0f ? gravity / sum : 0.0f;
                benchmark::DoNotOptimize(plainOut);
                benchmark::DoNotOptimize(plainGravity);
            }
        },
        [&] {
            // The path's blend against the reference's, then both cleared for the next iteration.
            xform* fields[] = {&out.m_DX, &out.m_MotionX, &out.m_MotionStartX, &out.m_MotionStopX,
                               &out.m_PrevRootX, &out.m_PrevLeftFootX, &out.m_PrevRightFootX, &out.m_TargetX};
            std::string error;
            for (int f = 0; f < 8 && error.empty(); ++f)
                for (int l = 0; l < 4; ++l)
                    if (std::fabs(fields[f]->t[l] - plainOut[f].t[l]) > 1e-4f ||
                        std::fabs(fields[f]->q[l] - plainOut[f].q[l]) > 1e-4f)
                        error = "the blended field " + std::to_string(f) + " differs from the reference's";
            if (error.empty() && std::fabs(out.m_GravityWeight - plainGravity) > 1e-4f)
                error = "the blended gravity weight differs from the reference's";
            out = RootMotionRecord();
            for (PlainXform& o : plainOut)
                o = PlainXform{{0, 0, 0, 0}, {0, 0, 0, 0}};
            plainGravity = -1.0f;
            return error;
        });
}
BENCHMARK(BM_RootMotionBlend)->UseManualTime();
} // namespace

// ------------------------------------------------------------------------------ transform writes

// SetTransformValues for 100 animators of 30 bones (position and rotation curves), against a plain
// loop storing the same values into the same transforms' local fields in the same order (bound 1.5).
void BM_SetTransformValues(benchmark::State& state)
{
    StartAnimatorObjectModel();
    const int kRigs = 100, kBones = 30;
    std::vector<GameObject*> objects;
    std::vector<std::vector<AnimatorBoundCurve>> curves(kRigs);
    memory::ChainedAllocator allocator(1 << 16);
    std::vector<uint32_t> types;
    for (int b = 0; b < kBones; ++b)
        types.push_back(kPositionType);
    for (int b = 0; b < kBones; ++b)
        types.push_back(kQuaternionType);
    ValueArrayConstant* constant = CreateValueArrayConstant(types.data(), uint32_t(types.size()), allocator);
    ValueArray* values = CreateValueArray(*constant, allocator);
    for (int b = 0; b < kBones; ++b)
    {
        values->m_PositionValues.Get()[b] = float4(0.1f * float(b), 1.0f, 0.0f, 0.0f);
        const float n = std::sqrt(0.01f * float(b * b) + 1.0f);
        values->m_QuaternionValues.Get()[b] = float4(0.1f * float(b) / n, 0.0f, 0.0f, 1.0f / n);
    }
    for (int r = 0; r < kRigs; ++r)
    {
        std::vector<Transform*> bones;
        for (int b = 0; b < kBones; ++b)
        {
            GameObject* object = GameObject::Internal_CreateGameObject("Bone");
            if (b > 0)
                object->GetTransformPtr()->SetParent(bones.back(), 0);
            bones.push_back(object->GetTransformPtr());
            objects.push_back(object);
        }
        for (int kind = 1; kind <= 2; ++kind)
            for (int b = 0; b < kBones; ++b)
            {
                AnimatorBoundCurve curve;
                curve.kind = kind;
                curve.targetObject = bones[size_t(b)];
                curves[size_t(r)].push_back(curve);
            }
    }
    RunAgainstReference(
        state,
        [&] {
            for (int r = 0; r < kRigs; ++r)
                AnimatorBindings::SetTransformValues(curves[size_t(r)].data(), uint32_t(curves[size_t(r)].size()),
                                                     *values, nullptr);
            benchmark::ClobberMemory();
        },
        [&] {
            const float4* p = values->m_PositionValues.Get();
            const float4* q = values->m_QuaternionValues.Get();
            for (int r = 0; r < kRigs; ++r)
            {
                // The same stores in the curves' order: every position, then every rotation.
                const std::vector<AnimatorBoundCurve>& list = curves[size_t(r)];
                for (int b = 0; b < kBones; ++b)
                {
                    Transform* t = static_cast<Transform*>(list[size_t(b)].targetObject);
                    *t->GetLocalPositionAddress() = Vector3f(p[b].x, p[b].y, p[b].z);
                }
                for (int b = 0; b < kBones; ++b)
                {
                    Transform* t = static_cast<Transform*>(list[size_t(kBones + b)].targetObject);
                    const float4& v = q[b];
                    const float inverse = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
                    *t->GetLocalRotationAddress() = Quaternionf(v.x * inverse, v.y * inverse, v.z * inverse, v.w * inverse);
                }
            }
            benchmark::ClobberMemory();
        },
        // After each side (both store into the same transforms): every bone holds its values; then
        // all are cleared, so that the other side's stores are seen on their own.
        animation_benchmarks::CheckEachSide([&] {
            const float4* p = values->m_PositionValues.Get();
            const float4* q = values->m_QuaternionValues.Get();
            std::string error;
            for (int r = 0; r < kRigs; ++r)
                for (int b = 0; b < kBones; ++b)
                {
                    Transform* t = static_cast<Transform*>(curves[size_t(r)][size_t(b)].targetObject);
                    const Vector3f& at = t->GetLocalPosition();
                    const Quaternionf& turn = t->GetLocalRotation();
                    const float n = std::sqrt(q[b].x * q[b].x + q[b].y * q[b].y + q[b].z * q[b].z + q[b].w * q[b].w);
                    if (error.empty() && (std::fabs(at.x - p[b].x) > 1e-5f || std::fabs(at.y - p[b].y) > 1e-5f ||
                                          std::fabs(turn.x - q[b].x / n) > 1e-5f || std::fabs(turn.w - q[b].w / n) > 1e-5f))
                        error = "rig " + std::to_string(r) + " bone " + std::to_string(b) + " does not hold its values";
                    *t->GetLocalPositionAddress() = Vector3f(0.0f, 0.0f, 0.0f);
                    *t->GetLocalRotationAddress() = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
                }
            return error;
        }));
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    {
        (*it)->GetTransformPtr()->RemoveFromParent();
        while ((*it)->GetComponentCount() > 0)
        {
            Component* component = (*it)->GetComponentPtrAtIndex(0);
            (*it)->GetComponentList().erase((*it)->GetComponentList().begin());
            DeleteObjectLocked(component);
        }
        DeleteObjectLocked(*it);
    }
}
BENCHMARK(BM_SetTransformValues)->UseManualTime();
