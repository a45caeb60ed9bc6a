#pragma once

// A controller constant for the animator tests: 4 parameters (float "Speed", trigger "Jump", int
// "Count", bool "Grounded"), two state machines and three layers. The base layer plays machine 0
// (Idle, Walk, Run, Jump; Walk a 1D blend tree over Speed) in motion set 0, the upper-body layer
// machine 1 (Aim, Fire, Reload) with a body mask, a skeleton mask and additive blending, the
// synchronised layer machine 0 in motion set 1. Transitions with conditions, an any-state
// transition to Jump. 12 leaves, so 12 clips.

#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Kinemor/Identifiers.h"
#include "Runtime/Animator/Kinemor/Memory.h"

#include <string>
#include <vector>

class ControllerSource
{
public:
    static const uint32_t kClipCount = 12;

    ControllerSource() : m_Allocator(4096)
    {
        using namespace Kinemor;
        constant = new (m_Allocator.Allocate(sizeof(ControllerConstant), 16)) ControllerConstant();
        const uint32_t types[] = {kFloatType, kTriggerType, kInt32Type, kBoolType};
        const char* names[] = {"Speed", "Jump", "Count", "Grounded"};
        ValueArrayConstant* values = CreateValueArrayConstant(types, 4, m_Allocator);
        for (uint32_t i = 0; i < 4; ++i)
            values->m_ValueArray.Get()[i].m_ID = Name(names[i]);
        ValueArray* defaults = CreateValueArray(*values, m_Allocator);
        defaults->m_FloatValues.Get()[0] = 0.5f;
        defaults->m_IntValues.Get()[0] = 3;
        defaults->m_BoolValues.Get()[1] = true;
        constant->m_Values.Set(values);
        constant->m_DefaultValues.Set(defaults);

        // Machine 0: two motion sets; machine 1: one.
        StateConstant* base[4];
        const char* baseNames[] = {"Idle", "Walk", "Run", "Jump"};
        for (uint32_t s = 0; s < 4; ++s)
        {
            BlendTreeConstant* trees[2] = {s == 1 ? WalkTree() : CreateBlendTreeConstant(s == 0 ? 0 : s + 1, m_Allocator),
                                           CreateBlendTreeConstant(s, m_Allocator)};
            std::vector<TransitionConstant*> transitions;
            if (s == 0)
                transitions.push_back(Transition(1, kConditionGreater, "Speed", 0.1f));
            if (s == 1)
            {
                transitions.push_back(Transition(0, kConditionLess, "Speed", 0.1f));
                transitions.push_back(Transition(2, kConditionGreater, "Speed", 0.9f));
            }
            if (s == 3)
                transitions.push_back(Transition(0, kConditionExitTime, "", 0.0f));
            base[s] = CreateStateConstant(transitions.data(), uint32_t(transitions.size()), s == 2 ? 1.5f : 1.0f,
                                          s != 3, false, 0.0f, trees, 2, Name(baseNames[s]),
                                          Name((std::string("Base Layer.") + baseNames[s]).c_str()), Name("Ground"),
                                          s != 3, m_Allocator);
        }
        TransitionConstant* anyState[1] = {Transition(3, kConditionIf, "Jump", 0.0f)};
        StateMachineConstant* machine0 = CreateStateMachineConstant(base, 4, 0, anyState, 1, 2, m_Allocator);
        StateConstant* upper[3];
        const char* upperNames[] = {"Aim", "Fire", "Reload"};
        for (uint32_t s = 0; s < 3; ++s)
        {
            BlendTreeConstant* trees[1] = {CreateBlendTreeConstant(s, m_Allocator)};
            TransitionConstant* next[1] = {Transition((s + 1) % 3, kConditionEquals, "Count", float(s))};
            upper[s] = CreateStateConstant(next, 1, 1.0f, false, s == 1, 0.25f, trees, 1, Name(upperNames[s]),
                                           Name((std::string("Upper.") + upperNames[s]).c_str()), 0, false, m_Allocator);
        }
        StateMachineConstant* machine1 = CreateStateMachineConstant(upper, 3, 1, nullptr, 0, 1, m_Allocator);
        constant->m_StateMachineCount = 2;
        OffsetPtr<StateMachineConstant>* machines = memory::NewArray<OffsetPtr<StateMachineConstant>>(m_Allocator, 2);
        machines[0].Set(machine0);
        machines[1].Set(machine1);
        constant->m_StateMachineArray.Set(machines);

        constant->m_LayerCount = 3;
        OffsetPtr<LayerConstant>* layers = memory::NewArray<OffsetPtr<LayerConstant>>(m_Allocator, 3);
        const char* layerNames[] = {"Base Layer", "Upper", "Synced"};
        for (uint32_t l = 0; l < 3; ++l)
        {
            LayerConstant* layer = memory::New<LayerConstant>(m_Allocator);
            layer->m_StateMachineIndex = l == 1 ? 1 : 0;
            layer->m_StateMachineMotionSetIndex = l == 2 ? 1 : 0;
            layer->m_Binding = Name(layerNames[l]);
            layer->m_DefaultWeight = l == 0 ? 1.0f : 0.5f;
            layer->m_LayerBlendingMode = l == 1 ? 1 : 0;
            layer->m_BodyMask.m_Word0 = l == 1 ? 0x0000FF00u : 0xFFFFFFFFu;
            layer->m_BodyMask.m_Word1 = l == 1 ? 0u : 0x1Fu;
            layer->m_IKPass = l != 1;
            layer->m_SyncedLayerAffectsTiming = l == 2;
            SkeletonMask* mask = memory::New<SkeletonMask>(m_Allocator);
            if (l == 1)
            {
                mask->m_Count = 2;
                SkeletonMaskElement* elements = memory::NewArray<SkeletonMaskElement>(m_Allocator, 2);
                elements[0] = SkeletonMaskElement{Name("Hips/Spine"), 1.0f};
                elements[1] = SkeletonMaskElement{Name("Hips/Spine/Chest"), 0.5f};
                mask->m_Data.Set(elements);
            }
            layer->m_SkeletonMask.Set(mask);
            layers[l].Set(layer);
        }
        constant->m_LayerArray.Set(layers);
    }

    uint32_t Name(const char* text)
    {
        const uint32_t hash = Kinemor::ComputeCRC32(text);
        if (*text)
            tos[hash] = text;
        return hash;
    }

    Kinemor::TransitionConstant* Transition(uint32_t destination, uint32_t mode, const char* parameter, float threshold)
    {
        using namespace Kinemor;
        TransitionConstant* t = memory::New<TransitionConstant>(m_Allocator);
        ConditionConstant* c = memory::New<ConditionConstant>(m_Allocator);
        c->m_ConditionMode = mode;
        c->m_EventID = *parameter ? Name(parameter) : 0;
        c->m_EventThreshold = threshold;
        c->m_ExitTime = mode == kConditionExitTime ? 0.9f : 0.0f;
        t->m_ConditionConstantCount = 1;
        OffsetPtr<ConditionConstant>* conditions = memory::NewArray<OffsetPtr<ConditionConstant>>(m_Allocator, 1);
        conditions[0].Set(c);
        t->m_ConditionConstantArray.Set(conditions);
        t->m_DestinationState = destination;
        t->m_TransitionDuration = 0.25f;
        t->m_TransitionOffset = 0.1f;
        return t;
    }

    // Root over Speed with thresholds 0 and 1, leaves for clips 1 and 2.
    Kinemor::BlendTreeConstant* WalkTree()
    {
        using namespace Kinemor;
        BlendTreeConstant* tree = memory::New<BlendTreeConstant>(m_Allocator);
        OffsetPtr<BlendTreeNodeConstant>* nodes = memory::NewArray<OffsetPtr<BlendTreeNodeConstant>>(m_Allocator, 3);
        BlendTreeNodeConstant* root = CreateBlendTreeNodeConstant(m_Allocator, 16);
        root->m_BlendEventID = Name("Speed");
        root->m_ChildCount = 2;
        uint32_t* children = memory::NewArray<uint32_t>(m_Allocator, 2);
        children[0] = 1;
        children[1] = 2;
        root->m_ChildIndices.Set(children);
        Blend1dDataConstant* data = memory::New<Blend1dDataConstant>(m_Allocator);
        data->m_ChildThresholdCount = 2;
        float* thresholds = memory::NewArray<float>(m_Allocator, 2);
        thresholds[0] = 0.0f;
        thresholds[1] = 1.0f;
        data->m_ChildThresholdArray.Set(thresholds);
        root->m_Blend1dData.Set(data);
        nodes[0].Set(root);
        for (uint32_t leaf = 1; leaf <= 2; ++leaf)
        {
            BlendTreeNodeConstant* node = CreateBlendTreeNodeConstant(m_Allocator, 16);
            node->m_ClipID = leaf;
            node->m_Duration = 1.0f;
            nodes[leaf].Set(node);
        }
        tree->m_NodeCount = 3;
        tree->m_NodeArray.Set(nodes);
        return tree;
    }

    Kinemor::StateMachineConstant& Machine(uint32_t m) { return *constant->m_StateMachineArray.Get()[m].Get(); }
    Kinemor::StateConstant& State(uint32_t m, uint32_t s) { return *Machine(m).m_StateConstantArray.Get()[s].Get(); }

    ControllerConstant* constant = nullptr;
    AnimatorController::TOSMap tos;

private:
    Kinemor::memory::ChainedAllocator m_Allocator;
};
