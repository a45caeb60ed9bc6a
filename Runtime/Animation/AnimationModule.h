#pragma once

// The animation module: its row of the engine's module table, the registration of its classes,
// the two update lists of legacy Animation components with the player-loop hook that advances
// them, and the provider through which network views read and write an Animation's states.
// Main thread only.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

// Appends the module's pair (class registration; the script calls' registration, none yet) to
// the module hook table. Called once by the engine's module list.
void RegisterAnimationModule();
// Registers Animation (111), AnimationClip (74) and Motion (207), in the module's class order.
void RegisterAnimationModuleClasses();
// The module's internal-call hook: the script-side registrations of legacy animation.
void RegisterAnimationModuleScriptCalls();

// A list root: the sentinel of a circular list of component nodes.
class AnimationUpdateList
{
public:
    AnimationUpdateList() = default;
    AnimationUpdateList(const AnimationUpdateList&) = delete;
    AnimationUpdateList& operator=(const AnimationUpdateList&) = delete;
    ~AnimationUpdateList() { UnlinkAll(); }

    bool empty() const { return !m_Root.IsLinked(); }
    void PushBack(AnimationListNode& node) { node.InsertBefore(m_Root); }
    AnimationListNode* Front() { return empty() ? nullptr : m_Root.next; }
    // Moves every node to the end of other, in order; this list is empty afterwards.
    void MoveAllTo(AnimationUpdateList& other);
    void UnlinkAll();
    int Count() const;

private:
    AnimationListNode m_Root;
};

// The frame list (components advanced once per frame) and the fixed-step list (components that
// animate physics, advanced in every fixed step). Exists from the Animation class start-up to
// its clean-up; null outside.
struct AnimationUpdateLists
{
    AnimationUpdateList frame;
    AnimationUpdateList fixedStep;
};
AnimationUpdateLists* GetAnimationUpdateLists();
// The curve-identity table the components bind through, one for all (same life as the lists).
CurveIDLookup* GetAnimationCurveLookup();

// Advances every component of one list with the time manager's current time: the fixed-step list
// inside a fixed step, else the frame list. A component may leave its list, move to the other or
// be destroyed during its own update; components joining during the pass wait for the next one.
void UpdateAllAnimations();
// The player loop's legacy-animation slot.
void LegacyAnimationUpdateHook();

// The states of an observed Animation as network views synchronise them: one record per state in
// the component's order. Counts beyond the component's states are cut to its state count (the
// count a remote peer sends is not trusted).
class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int GetNetworkAnimationStateCount(Object& animation) override;
    void GetNetworkAnimationStates(Object& animation, AnimationStateNetworkRecord* states, int count) override;
    void SetNetworkAnimationStates(Object& animation, const AnimationStateNetworkRecord* states, int count) override;
};

// Called by the Animation class start-up and clean-up.
void CreateAnimationModuleState();
void DestroyAnimationModuleState();
