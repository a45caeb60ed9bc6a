#pragma once

// A controller asset that plays another controller (its base: an AnimatorController or another
// override controller) with some of the base's clips replaced. It holds no constant of its own:
// every controller question is answered by the base, and the clip list is the base's with the
// overrides substituted. Overrides are keyed by the original clip (first entry per original) and
// looked up by the original's name. The override controller is linked into its base's users, so a
// change of the base (or of a clip it plays) drops its animation set bindings and is passed on to
// its own users (the animators holding those bindings). Main thread only.

#include "Runtime/Animator/AnimatorController.h"

#include <string>
#include <vector>

struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
    VOREL_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::vector<AnimationClipOverride> OverrideList;

    AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    // Registers the handlers of a base change and of a clip change.
    static void InitializeClass();

    // Links into the base's users and tells the own users.
    void AfterLoad(AwakeFromLoadMode mode) override;

    const ControllerConstant* GetControllerConstant() const override;
    // Built on first request from the base's constant and the effective clips; none without a base.
    AnimationSetBindings* GetAnimationSetBindings() const override;
    // The base's clips with every overridden clip replaced by its override when that resolves.
    AnimationClipVector GetAnimationClips() const override;
    std::string StringFromID(uint32_t hash) const override;
    AnimationClipVector GetDependencyClips() const override { return GetOverrideClips(); }

    // Drops the bindings and builds them again when the base has a constant. Without one no
    // bindings are built and the override list is kept (a base still loading keeps its overrides).
    virtual void BuildAnimationSetBindings();
    virtual void ClearAnimationSetBindings();

    // The base (same base again changes nothing and sends nothing; a base whose chain of bases
    // leads back here is refused).
    void SetController(PPtr<RuntimeAnimatorController> controller);
    PPtr<RuntimeAnimatorController> GetController() const { return m_Controller; }
    // The base's effective clips; empty without a base.
    AnimationClipVector GetOriginalClips() const;
    // Per original clip: the entry's override (even null) when an entry exists, else the original.
    AnimationClipVector GetOverrideClips() const;
    // The first original clip of that name (clips that do not resolve never match).
    PPtr<AnimationClip> FindOriginalClipByName(const std::string& name) const;
    // Null without such an original or entry; else the override, or with returnEffectiveClip the
    // override when it resolves and the original otherwise.
    PPtr<AnimationClip> GetClipByName(const std::string& name, bool returnEffectiveClip) const;
    PPtr<AnimationClip> GetClip(PPtr<AnimationClip> original, bool returnEffectiveClip) const;
    // Sets (or appends) the override of the original of that name; nothing when there is none.
    void SetClipByName(const std::string& name, PPtr<AnimationClip> clip);
    void SetClip(PPtr<AnimationClip> original, PPtr<AnimationClip> clip);

    // The builders' entry (the content builder, tests): the base and the list as stored, before
    // AfterLoad links them (as after a read).
    void SetAsset(PPtr<RuntimeAnimatorController> controller, const OverrideList& clips);

    const OverrideList& GetOverrides() const { return m_Clips; }
    size_t GetOverrideCapacity() const { return m_Clips.capacity(); }
    UserListNode& GetControllerLink() { return m_ControllerLink; }

private:
    // The base when it resolves and its chain of bases does not lead back here.
    RuntimeAnimatorController* ResolveBase() const;
    const AnimationClipOverride* FindEntry(const PPtr<AnimationClip>& original) const;
    void LinkToBase();

    PPtr<RuntimeAnimatorController> m_Controller;
    OverrideList m_Clips;
    mutable AnimationSetBindings* m_AnimationSetBindings = nullptr;
    Kinemor::memory::KinemorAllocator m_Allocator;
    UserListNode m_ControllerLink;
};
