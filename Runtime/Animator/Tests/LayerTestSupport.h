#pragma once

// A scene, a two-layer controller and clips of linear curves for the layer pass tests and the
// sampling benchmark. The scene Root / Hips / Spine is bound through the real set bindings and
// controller bindings; the controller's one machine is played by a scripted double, so a test says
// which leaves each state result holds, the times, the blend factor and the transition flags.
// Layer 0 plays motion set 0 of the machine and layer 1 (a synchronised layer) motion set 1;
// state s plays clip s, so slot s of either layer is clip s (clip index s on layer 0, s + the
// clip count on layer 1).

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/AnimatorLayers.h"
#include "Runtime/Animator/Tests/RuntimeTestSupport.h"
#include "Runtime/Animator/Tests/SceneTreeSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LayerTestSupport
{
inline GenericBinding MakeBinding(uint16_t classID, uint32_t path, uint32_t attribute, uint8_t customType = 0,
                                  uint8_t pptr = 0)
{
    GenericBinding b;
    b.classID = classID;
    b.path = path;
    b.attribute = attribute;
    b.customType = customType;
    b.isPPtrCurve = pptr;
    return b;
}

inline uint32_t Path(const char* path)
{
    return ComputeBindingHash(std::string(path));
}

const uint32_t kGravityWeight = 0x7D7FBE84u; // the gravity weight curve's attribute

// One bound value whose curves are value(t) = start + slope × t over clip time t (width curves).
struct LinearCurve
{
    GenericBinding binding;
    std::vector<float> start, slope;
    int32_t motionSlot = -1; // the first muscle index slot the curves fill (motion curves), or -1
};

inline LinearCurve PositionCurve(const char* path, std::vector<float> start, std::vector<float> slope)
{
    return LinearCurve{MakeBinding(4, Path(path), 1), start, slope};
}
inline LinearCurve RotationCurve(const char* path, std::vector<float> start, std::vector<float> slope)
{
    return LinearCurve{MakeBinding(4, Path(path), 2), start, slope};
}
inline LinearCurve FloatValueCurve(uint32_t attribute, float start, float slope)
{
    return LinearCurve{MakeBinding(95, 0, attribute), {start}, {slope}};
}
// The seven motion curves (translation, then rotation), skipped by the bindings.
inline std::vector<LinearCurve> MotionCurves(float speedX)
{
    std::vector<LinearCurve> curves;
    const float start[7] = {0, 0, 0, 0, 0, 0, 1};
    for (int k = 0; k < 7; ++k)
        curves.push_back(LinearCurve{MakeBinding(95, 0, 0x4D000000u + uint32_t(k), 8), {start[k]},
                                     {k == 0 ? speedX : 0.0f}, k});
    return curves;
}

// An animator clip from 0 to 2 s sampled ten times a second (dense curves, exact for lines), with
// per-curve start and stop values.
class LinearClip
{
public:
    LinearClip(const char* name, const std::vector<LinearCurve>& curves, std::vector<PPtr<Object>> mapping = {})
    {
        using namespace Kinemor;
        m_Clip->SetName(name);
        ClipMuscleConstant* muscle = m_Clip->EnsureMuscleClip();
        m_Clip->SetMuscleClipSize(uint32_t(sizeof(ClipMuscleConstant)));
        for (int32_t& slot : muscle->m_IndexArray)
            slot = -1;
        std::vector<GenericBinding> bindings;
        uint32_t width = 0;
        for (const LinearCurve& c : curves)
        {
            bindings.push_back(c.binding);
            if (c.motionSlot >= 0)
                muscle->m_IndexArray[c.motionSlot] = int32_t(width);
            width += uint32_t(c.start.size());
        }
        const int frames = 21;
        m_Samples.resize(size_t(frames) * width);
        for (int f = 0; f < frames; ++f)
        {
            uint32_t n = 0;
            for (const LinearCurve& c : curves)
                for (size_t k = 0; k < c.start.size(); ++k)
                    m_Samples[size_t(f) * width + n++] = c.start[k] + c.slope[k] * (float(f) / 10.0f);
        }
        memory::Allocator& allocator = m_Clip->GetClipAllocator();
        Clip* clip = memory::New<Clip>(allocator);
        clip->m_DenseClip.m_FrameCount = frames;
        clip->m_DenseClip.m_CurveCount = width;
        clip->m_DenseClip.m_SampleRate = 10.0f;
        clip->m_DenseClip.m_SampleArrayCount = uint32_t(m_Samples.size());
        clip->m_DenseClip.m_SampleArray.Set(m_Samples.data());
        muscle->m_Clip.Set(clip);
        muscle->m_StartTime = 0.0f;
        muscle->m_StopTime = 2.0f;
        m_Deltas.resize(width);
        for (uint32_t c = 0; c < width; ++c)
            m_Deltas[c] = ValueDelta{m_Samples[c], m_Samples[size_t(frames - 1) * width + c]};
        muscle->m_ValueArrayDelta.Set(m_Deltas.data());
        muscle->m_ValueArrayDeltaCount = width;
        m_Clip->GetBindingConstant().genericBindings = bindings;
        m_Clip->GetBindingConstant().pptrCurveMapping = mapping;
    }

    PPtr<AnimationClip> Reference() const { return PPtr<AnimationClip>(m_Clip.get()); }
    Kinemor::ClipMuscleConstant& Muscle() const { return *m_Clip->GetMuscleClip(); }

private:
    ScopedObject<AnimationClip> m_Clip;
    std::vector<float> m_Samples;
    std::vector<Kinemor::ValueDelta> m_Deltas;
};

// What the scripted machine writes this frame.
struct LeafPlay
{
    int32_t slot;
    float weight;
    bool reverse;
};
struct StatePlay
{
    std::vector<LeafPlay> leaves[2]; // per motion set
    float time = 0.0f, previous = 0.0f;
};
struct MachinePlay
{
    StatePlay current, next;
    float blend = 0.0f;
    bool inTransition = false, interrupted = false;
    float autoWeights[2] = {1.0f, 1.0f};
};

inline MachinePlay& Play()
{
    static MachinePlay play;
    return play;
}

inline void ScriptedMachine(const Kinemor::StateMachineConstant&, const Kinemor::StateMachineInput&,
                            Kinemor::StateMachineOutput& output, Kinemor::StateMachineMemory& memory,
                            Kinemor::StateMachineWorkspace&)
{
    const MachinePlay& play = Play();
    output.m_BlendFactor = play.blend;
    auto fill = [&](Kinemor::StateOutput& state, const StatePlay& p) {
        state.m_StateNormalizedTime = p.time;
        state.m_StatePreviousTime = p.previous;
        for (uint32_t m = 0; m < output.m_MotionSetCount && m < 2; ++m)
        {
            Kinemor::MotionSetOutput& leaves = state.m_MotionSetOutputArray[m];
            leaves.m_Count = 0;
            for (const LeafPlay& leaf : p.leaves[m])
            {
                if (leaves.m_Count == leaves.m_Capacity)
                    break;
                const uint32_t e = leaves.m_Count++;
                leaves.m_ClipIndexArray[e] = leaf.slot;
                leaves.m_WeightArray[e] = leaf.weight;
                leaves.m_ReverseArray[e] = leaf.reverse;
                leaves.m_MirrorArray[e] = false;
                leaves.m_CycleOffsetArray[e] = 0.0f;
            }
        }
    };
    fill(output.m_Left, play.current);
    fill(output.m_Right, play.next);
    memory.m_InTransition = play.inTransition || play.interrupted;
    memory.m_InInterruptedTransition = play.interrupted;
    for (uint32_t m = 0; m < memory.m_MotionSetCount && m < 2; ++m)
        memory.m_MotionSetAutoWeightArray.Get()[m] = play.autoWeights[m];
}

// The scene, controller, set bindings, controller bindings and one animator's records over the
// clips given (clip s is played by state s; a null entry is a missing clip).
class LayerScene
{
public:
    // chain: the names of a chain of transforms below Root, the first at local y 1, the next at 2...;
    // without the second layer the controller has layer 0 alone; prepare adds components to the
    // scene before it is bound.
    LayerScene(RuntimeAvatar avatarKind, const std::vector<const LinearClip*>& clips,
               Kinemor::memory::Allocator& allocator_, const std::vector<std::string>& chain = {"Hips", "Spine"},
               bool secondLayer = true, const std::function<void(LayerScene&)>& prepare = nullptr)
        : allocator(allocator_), m_Avatar(avatarKind)
    {
        using namespace Kinemor;
        root = Make("Root", nullptr);
        GameObject* parent = root;
        for (size_t n = 0; n < chain.size(); ++n)
        {
            parent = Make(chain[n].c_str(), parent);
            parent->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, float(n + 1), 0.0f));
            nodes.push_back(parent);
        }
        hips = nodes.size() > 0 ? nodes[0] : nullptr;
        spine = nodes.size() > 1 ? nodes[1] : nullptr;
        if (prepare)
            prepare(*this); // components to bind, before the bindings are made

        std::vector<std::vector<TreeNode>> states;
        std::vector<PPtr<AnimationClip>> references;
        for (size_t c = 0; c < clips.size(); ++c)
        {
            states.push_back(Leaf(uint32_t(c)));
            references.push_back(clips[c] ? clips[c]->Reference() : PPtr<AnimationClip>());
        }
        // The controller's clip list runs over the layers' slots: layer 1's are the same clips again.
        std::vector<HandController::Layer> layers = {{0, 0, 1.0f, false}};
        if (secondLayer)
        {
            const std::vector<PPtr<AnimationClip>> once = references;
            references.insert(references.end(), once.begin(), once.end());
            layers.push_back({0, 1, 1.0f, false});
        }
        controller.reset(new HandController(states, layers, 2));
        set = AnimationSetBindings::Create(controller->constant, references, allocator);
        if (!set)
            return;
        bindings = AnimatorBindings::CreateControllerBindingsWithHierarchy(*set, *root->GetTransformPtr(),
                                                                           *m_Avatar.constant, *controller->constant,
                                                                           allocator);
        if (!bindings || !bindings->m_EvaluationConstant)
            return;
        constant = bindings->m_EvaluationConstant;
        records = NewRecords(allocator);
        ok = records != nullptr;
        Play() = MachinePlay();
    }

    // One more animator's records over the same constants, wired as the component wires them, with
    // its output values; null when anything is refused.
    std::unique_ptr<AnimatorRecords> NewRecords(Kinemor::memory::Allocator& recordAllocator) const
    {
        std::unique_ptr<AnimatorRecords> r(new AnimatorRecords(*m_Avatar.constant, *controller->constant,
                                                               *set->m_AnimationSet,
                                                               *constant->m_DynamicValuesConstant, recordAllocator));
        if (!r->ok)
            return nullptr;
        r->output->m_DynamicValues = CreateValueArray(*constant->m_DynamicValuesConstant, recordAllocator);
        return r->output->m_DynamicValues ? std::move(r) : nullptr;
    }
    ~LayerScene()
    {
        records.reset();
        AnimatorBindings::DestroyControllerBindings(bindings, allocator);
        AnimationSetBindings::Destroy(set, allocator);
        DestroyTree(root);
    }
    LayerScene(const LayerScene&) = delete;
    LayerScene& operator=(const LayerScene&) = delete;

    // The controller pass with the scripted machine, then the layer pass.
    void Frame() { Frame(*records); }
    void Frame(AnimatorRecords& r) const
    {
        EvaluateController(m_Avatar.constant, *r.input, r.output, *r.memory, *r.scratch, controller->constant,
                           &ScriptedMachine);
        EvaluateAvatarLayers(*constant, *r.input, *r.output, *r.memory, *r.scratch, *r.state);
    }

    // The storage slot of the value of the given ID and type; -1 when there is none.
    int32_t Slot(uint32_t id, uint32_t type) const
    {
        const Kinemor::ValueArrayConstant& c = *constant->m_DynamicValuesConstant;
        for (uint32_t i = 0; i < c.m_Count; ++i)
            if (c.m_ValueArray.Get()[i].m_ID == id && c.m_ValueArray.Get()[i].m_Type == type)
                return int32_t(c.m_ValueArray.Get()[i].m_Index);
        return -1;
    }
    Kinemor::ValueArray& Values() const { return *records->output->m_DynamicValues; }
    const Kinemor::ValueArray& Defaults() const { return *constant->m_DynamicValuesDefault; }
    Kinemor::float4 Position(const Kinemor::ValueArray& values, const char* path) const
    {
        return values.m_PositionValues.Get()[Slot(Path(path), Kinemor::kPositionType)];
    }
    float Float(const Kinemor::ValueArray& values, uint32_t attribute) const
    {
        return values.m_FloatValues.Get()[Slot(attribute, Kinemor::kFloatType)];
    }
    LayerConstant& Layer(uint32_t l) const { return *controller->constant->m_LayerArray.Get()[l].Get(); }
    const Kinemor::RootMotionRecord& Motion() const { return *records->output->m_Motion; }
    const ControllerScratch& Scratch() const { return *records->controllerScratch; }

    GameObject *root = nullptr, *hips = nullptr, *spine = nullptr;
    std::vector<GameObject*> nodes;
    std::unique_ptr<HandController> controller;
    Kinemor::memory::Allocator& allocator;
    AnimationSetBindings* set = nullptr;
    AnimatorBindings::ControllerBindings* bindings = nullptr;
    AnimatorBindings::EvaluationConstant* constant = nullptr;
    std::unique_ptr<AnimatorRecords> records;
    bool ok = false;

private:
    static GameObject* Make(const char* name, GameObject* parent)
    {
        GameObject* object = GameObject::Internal_CreateGameObject(name);
        if (parent)
            object->GetTransformPtr()->SetParent(parent->GetTransformPtr(), 0);
        return object;
    }

    RuntimeAvatarSource m_Avatar;
};
} // namespace LayerTestSupport
