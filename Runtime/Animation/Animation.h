#pragma once

// Class 111: the legacy animation component. It holds a list of clips and one AnimationState per
// clip (plus the clones queued plays make), offers the play commands (play, cross-fade, blend,
// queue, stop, rewind, sample, layer sync), and once per update advances its states, runs its play
// queue and blends the clips of the active states into its hierarchy, layer by layer, additive
// states on top. With culling type 1 it rests while no renderer below it is visible. It is advanced
// by the module's update lists (AnimationModule.h): the fixed-step list when it animates physics,
// the frame list otherwise. Main thread only.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CurveID.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Animation;
class Renderer;
class Transform;

// A component's membership in one update list: a node of a circular intrusive list.
struct AnimationListNode
{
    AnimationListNode* prev = this;
    AnimationListNode* next = this;
    Animation* owner = nullptr;

    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
    // Links this node before at (at the end of at's list when at is the list's root).
    void InsertBefore(AnimationListNode& at)
    {
        Unlink();
        prev = at.prev;
        next = &at;
        at.prev->next = this;
        at.prev = this;
    }
};

class Animation : public Behaviour
{
    VOREL_OBJECT_CLASS(Animation, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::vector<AnimationState*> States;
    typedef std::vector<PPtr<AnimationClip>> Clips;

    enum { kMaxActiveStates = 32 };
    enum PlayMode
    {
        kStopSameLayer = 0,
        kPlayQueued = 1,
        kStopAll = 4
    };
    enum QueueMode
    {
        kCompleteOthers = 0,
        kPlayNow = 2
    };
    enum CullingType
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1
    };
    enum DirtyFlags
    {
        kRebind = 1u << 0,
        kResort = 1u << 1
    };
    // The arguments of AddClip that ask for the whole clip.
    static const int kWholeClipFirstFrame = -2147483647 - 1;
    static const int kWholeClipLastFrame = 2147483647;

    struct QueuedAnimation
    {
        int mode;
        int reserved; // always 0
        float fadeLength;
        AnimationState* state;
    };

    Animation(MemoryLabel label, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass();

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- play commands (a name without a state, or a state of another component, logs an error)
    bool Play(const std::string& name, int playMode);
    void PlayState(AnimationState& state, int playMode);
    bool PlayDefault(int playMode);
    void CrossFade(const std::string& name, float fadeLength, int playMode);
    void CrossFadeState(AnimationState& state, float fadeLength, int playMode, bool clearQueue);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    void BlendState(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode);
    AnimationState* QueueCrossFadeState(AnimationState& state, float fadeLength, int queueMode, int playMode);
    // A clone of a state of this component for a queued play (null for a state of another one).
    AnimationState* CloneQueuedState(AnimationState& state);
    void Stop();
    void StopByName(const std::string& name);
    void Rewind();
    void RewindByName(const std::string& name);
    bool IsPlaying() const;
    bool IsPlayingByName(const std::string& name);
    void SyncLayer(int layer);
    void Sample();

    // ---- clips and states
    AnimationState* GetState(const std::string& name);
    int GetStateCount();
    AnimationState& GetStateAtIndex(int index);
    const States& GetStatesUnbuilt() const { return m_States; }
    void BuildAnimationStates();
    void AddClip(AnimationClip& clip, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame);
    void AddClip(AnimationClip& clip) { AddClip(clip, clip.GetName(), kWholeClipFirstFrame, kWholeClipLastFrame, false); }
    void RemoveClip(AnimationClip& clip);
    void RemoveClipByName(const std::string& name);
    int GetClipCount() const { return int(m_Animations.size()); }
    const Clips& GetClips() const { return m_Animations; }
    void SetClips(const Clips& clips) { m_Animations = clips; }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }

    // ---- settings
    void SetClip(AnimationClip* clip) { m_Animation = PPtr<AnimationClip>(clip); }
    AnimationClip* GetClip() const { return m_Animation.Get(); }
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetAnimatePhysics(bool animatePhysics);
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetCullingType(int type);
    int GetCullingType() const { return m_CullingType; }
    bool IsVisible() const { return m_Visible; }

    // ---- the update, called by the update lists with the time manager's current time
    void UpdateAnimation(double now);

    // ---- sampling and blending
    void SampleInternal();
    void BuildBoundCurves();
    void ValidateBoundCurves();
    void ClearBoundCurves();
    bool BuildActiveStateMasks();
    void CalculateMaskedWeights(AnimationState* const* states, int count, float* weights, uint32_t mask) const;
    void CalculateCurveWeights(AnimationState* const* states, int count, int boundCurve, float* weights) const;
    void BlendActiveStates();
    void BlendAllStates();
    void BlendAdditiveStates();
    void NotifyTransformsChanged();

    const std::vector<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }
    int GetActiveStateCount() const { return m_ActiveCount; }
    uint32_t GetDirtyFlags() const { return m_DirtyFlags; }

    // ---- culling by renderers
    void RegisterWithRenderers();
    void UnregisterFromRenderers();
    void SetVisible(bool visible);
    const std::vector<Renderer*>& GetRenderers() const { return m_Renderers; }

    AnimationListNode& GetListNode() { return m_ListNode; }
    bool IsInUpdateList() const { return m_ListNode.IsLinked(); }

    // How often the active-state masks were rebuilt and the masked weights computed, over every
    // component (the blending's cost guards in the tests).
    static uint64_t GetMaskRebuildCount();
    static uint64_t GetWeightComputationCount();

private:
    void ReportMissingState(const std::string& name) const;
    void ReportNotAttached(const AnimationState& state) const;
    bool HasState(const AnimationState& state) const;
    AnimationState* MakeState(AnimationClip& clip, const std::string& name);
    // Destroys the state at the index, with its queue entries, and marks the list for a resort.
    void DestroyStateAt(size_t index);
    void DestroyAllStates();
    void RemoveQueueEntriesOf(const AnimationState* state);
    void SortStates();
    void UpdateQueuedAnimations(bool& needsSample);
    void SyncLayerTime(int layer);
    void RecomputeVisibility();
    bool IsLegacyClip(AnimationClip& clip) const;
    int StateWrapMode(AnimationClip& clip) const;
    static void VisibilityCallback(void* userData, Object* sender, int eventCode);

    PPtr<AnimationClip> m_Animation;
    Clips m_Animations;
    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int m_CullingType = 0;

    States m_States;
    std::vector<QueuedAnimation> m_Queue;
    std::set<int> m_SyncedLayers;
    bool m_Visible = false;
    std::vector<Renderer*> m_Renderers;
    AnimationListNode m_ListNode;
    uint32_t m_DirtyFlags = kRebind;

    std::vector<BoundCurve> m_BoundCurves;
    // Each distinct target of the bound curves once, with its instance ID, for the validation.
    std::vector<std::pair<int, Object*>> m_BoundTargets;
    // The object model's removal count when the targets were last found alive.
    uint32_t m_ValidatedRemovalCount = 0;
    std::vector<Transform*> m_AnimatedTransforms;
    int m_ChangeMask = 0;
    AnimationState* m_ActiveStates[kMaxActiveStates];
    int m_ActiveCount = 0;
};

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", 2048);
    transfer.Transfer(m_Animations, "m_Animations", 2048);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 2048);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    // Culling by renderer bounds (2) and by the union of bounds (3) animate as renderer culling.
    if (TransferFunction::kIsReading && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = kCullingBasedOnRenderers;
}
