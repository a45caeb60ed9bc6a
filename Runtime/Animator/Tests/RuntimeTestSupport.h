#pragma once

// Hand-made controllers and avatars for the runtime record tests: blend trees of given shapes, a
// one-machine controller whose states play them, and the four avatar kinds an animator meets (none,
// generic, generic with root motion, human).

#include "Runtime/Animator/AnimatorRuntime.h"
#include "Runtime/Animator/Kinemor/BlendTree.h"
#include "Runtime/Animator/Kinemor/Identifiers.h"
#include "Runtime/Animator/Tests/AvatarTestSupport.h"

#include <memory>
#include <vector>

// The clip ID of an inner node.
const uint32_t kNone = ~0u;

// A tree from a list of nodes: each node a blend type, child indices (after the node) and a clip
// (~0 for an inner node).
struct TreeNode
{
    uint32_t type;
    std::vector<uint32_t> children;
    uint32_t clip;
};

inline Kinemor::BlendTreeConstant* MakeTree(const std::vector<TreeNode>& nodes, Kinemor::memory::Allocator& allocator)
{
    using namespace Kinemor;
    BlendTreeConstant* tree = memory::New<BlendTreeConstant>(allocator);
    OffsetPtr<BlendTreeNodeConstant>* array =
        memory::NewArray<OffsetPtr<BlendTreeNodeConstant>>(allocator, nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        BlendTreeNodeConstant* node = CreateBlendTreeNodeConstant(allocator, 16);
        node->m_BlendType = nodes[n].type;
        node->m_ClipID = nodes[n].clip;
        node->m_ChildCount = uint32_t(nodes[n].children.size());
        if (node->m_ChildCount)
        {
            uint32_t* children = memory::NewArray<uint32_t>(allocator, node->m_ChildCount);
            for (uint32_t c = 0; c < node->m_ChildCount; ++c)
                children[c] = nodes[n].children[c];
            node->m_ChildIndices.Set(children);
        }
        array[n].Set(node);
    }
    tree->m_NodeCount = uint32_t(nodes.size());
    tree->m_NodeArray.Set(array);
    return tree;
}

// A controller of one float parameter "Speed" (default 0.25), one machine whose states play the
// given trees in one motion set, and the given layers (state machine index, motion set, weight).
class HandController
{
public:
    struct Layer
    {
        uint32_t stateMachine;
        uint32_t motionSet;
        float weight;
        bool affectsTiming;
    };

    HandController(const std::vector<std::vector<TreeNode>>& states, const std::vector<Layer>& layers,
                   uint32_t motionSets = 1)
        : m_Allocator(4096)
    {
        using namespace Kinemor;
        const uint32_t types[] = {kFloatType};
        ValueArrayConstant* values = CreateValueArrayConstant(types, 1, m_Allocator);
        values->m_ValueArray.Get()[0].m_ID = ComputeCRC32("Speed");
        ValueArray* defaults = CreateValueArray(*values, m_Allocator);
        defaults->m_FloatValues.Get()[0] = 0.25f;
        std::vector<StateConstant*> stateConstants;
        for (size_t s = 0; s < states.size(); ++s)
        {
            std::vector<BlendTreeConstant*> trees(motionSets, MakeTree(states[s], m_Allocator));
            for (uint32_t m = 1; m < motionSets; ++m)
                trees[m] = MakeTree(states[s], m_Allocator);
            stateConstants.push_back(CreateStateConstant(nullptr, 0, 1.0f, s == 0, false, 0.0f, trees.data(), motionSets,
                                                         uint32_t(100 + s), uint32_t(200 + s), 0, true, m_Allocator));
        }
        std::vector<StateMachineConstant*> machines;
        if (!states.empty())
            machines.push_back(CreateStateMachineConstant(stateConstants.data(), uint32_t(stateConstants.size()), 0,
                                                          nullptr, 0, motionSets, m_Allocator));
        std::vector<LayerConstant*> layerConstants;
        for (const Layer& l : layers)
        {
            LayerConstant* layer = CreateLayerConstant(l.stateMachine, l.motionSet, m_Allocator);
            layer->m_DefaultWeight = l.weight;
            layer->m_SyncedLayerAffectsTiming = l.affectsTiming;
            layerConstants.push_back(layer);
        }
        constant = CreateControllerConstant(uint32_t(layerConstants.size()), layerConstants.data(),
                                            uint32_t(machines.size()), machines.data(), values, defaults, m_Allocator);
    }

    ControllerConstant* constant = nullptr;
    Kinemor::memory::ChainedAllocator m_Allocator;
};

// Leaves of one clip each: a single-clip tree.
inline std::vector<TreeNode> Leaf(uint32_t clip)
{
    return {TreeNode{Kinemor::kBlend1d, {}, clip}};
}

enum class RuntimeAvatar
{
    kNone,
    kGeneric,
    kGenericRootMotion,
    kHuman
};

// One avatar constant of each kind (the human from the small support human, with root motion).
class RuntimeAvatarSource
{
public:
    explicit RuntimeAvatarSource(RuntimeAvatar kind) : m_Allocator(1024)
    {
        if (kind == RuntimeAvatar::kNone)
        {
            constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, Kinemor::xform(),
                                            m_Allocator);
            return;
        }
        m_Source.reset(new AvatarSource(kind == RuntimeAvatar::kHuman ? AvatarKind::kSmallHuman : AvatarKind::kGeneric));
        constant = m_Source->constant;
        if (kind == RuntimeAvatar::kGeneric)
            constant->m_RootMotionBoneIndex = -1;
        if (kind == RuntimeAvatar::kGenericRootMotion)
            constant->m_RootMotionSkeleton.Set(constant->m_AvatarSkeleton.Get());
    }

    AvatarConstant* constant = nullptr;

private:
    Kinemor::memory::ChainedAllocator m_Allocator;
    std::unique_ptr<AvatarSource> m_Source;
};

// The records of one animator playing a controller, wired as the component wires them: the goto
// records in the input, the controller memory in the memory, the controller scratch record in the
// scratch record, the durations filled.
class AnimatorRecords
{
public:
    AnimatorRecords(const AvatarConstant& avatar, const ControllerConstant& controller, const AnimationSet& set,
                    const Kinemor::ValueArrayConstant& dynamic, Kinemor::memory::Allocator& allocator)
        : m_Allocator(allocator)
    {
        input = CreateAnimatorInput(avatar, allocator);
        memory = CreateAnimatorMemory(avatar, allocator);
        scratch = CreateAnimatorScratch(avatar, allocator);
        output = CreateAnimatorOutput(avatar, true, allocator);
        controllerMemory = CreateControllerMemory(controller, avatar, set, dynamic, allocator);
        controllerScratch = CreateControllerScratch(controller, avatar, set, dynamic, allocator);
        state = CreateAnimationSetState(set, true, allocator);
        ok = input && memory && scratch && output && controllerMemory && controllerScratch && state &&
             CreateGotoStateInfos(*input, controller, allocator);
        if (!ok)
            return;
        memory->m_ControllerMemory.Set(controllerMemory);
        scratch->m_ControllerScratch = controllerScratch;
        InitializeBlendTreeDurations(controller, set, *controllerMemory);
    }
    ~AnimatorRecords()
    {
        DestroyAnimationSetState(state, m_Allocator);
        DestroyControllerScratch(controllerScratch, m_Allocator);
        DestroyControllerMemory(controllerMemory, m_Allocator);
        DestroyAnimatorOutput(output, m_Allocator);
        DestroyAnimatorScratch(scratch, m_Allocator);
        DestroyAnimatorMemory(memory, m_Allocator);
        DestroyAnimatorInput(input, m_Allocator);
    }
    AnimatorRecords(const AnimatorRecords&) = delete;
    AnimatorRecords& operator=(const AnimatorRecords&) = delete;

    AnimatorInput* input = nullptr;
    AnimatorMemory* memory = nullptr;
    AnimatorScratch* scratch = nullptr;
    AnimatorOutput* output = nullptr;
    ControllerMemory* controllerMemory = nullptr;
    ControllerScratch* controllerScratch = nullptr;
    AnimationSetState* state = nullptr;
    bool ok = false;

private:
    Kinemor::memory::Allocator& m_Allocator;
};
