#include "Runtime/Animator/AnimatorOverrideController.h"

#include "Runtime/Animator/AnimationSetBindings.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

namespace
{
// Longest chain of override controllers followed to the playing controller; a longer chain is a
// loop of damaged data.
const int kMaxBaseDepth = 64;

// Both handlers: the bindings point into clips or a base that changed. The animators playing this
// controller hold those bindings, so they are told as well.
void OverrideHearsChange(Object* receiver, int, MessageData&)
{
    AnimatorOverrideController* controller = static_cast<AnimatorOverrideController*>(receiver);
    controller->ClearAnimationSetBindings();
    controller->NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
}
} // namespace

AnimatorOverrideController::AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(label), m_ControllerLink(*this)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    ClearAnimationSetBindings();
    m_ControllerLink.Clear();
    OverrideList().swap(m_Clips);
}

void AnimatorOverrideController::InitializeClass()
{
    RegisterMessageHandler(ClassID::AnimatorOverrideController, Messages::OnDidModifyAnimatorController,
                           &OverrideHearsChange, kMessageParamNone);
    RegisterMessageHandler(ClassID::AnimatorOverrideController, Messages::OnDidModifyMotion, &OverrideHearsChange,
                           kMessageParamNone);
}

RuntimeAnimatorController* AnimatorOverrideController::ResolveBase() const
{
    RuntimeAnimatorController* base = m_Controller.Get();
    RuntimeAnimatorController* at = base;
    for (int depth = 0; at; ++depth)
    {
        if (at == this || depth > kMaxBaseDepth)
            return nullptr;
        AnimatorOverrideController* inner = dynamic_cast<AnimatorOverrideController*>(at);
        at = inner ? inner->m_Controller.Get() : nullptr;
    }
    return base;
}

void AnimatorOverrideController::LinkToBase()
{
    m_ControllerLink.Clear();
    if (RuntimeAnimatorController* base = ResolveBase())
        m_ControllerLink.SetTarget(base->GetObjectUsers());
}

void AnimatorOverrideController::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    LinkToBase();
    BuildAnimationSetBindings();
    NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
}

const ControllerConstant* AnimatorOverrideController::GetControllerConstant() const
{
    RuntimeAnimatorController* base = ResolveBase();
    return base ? base->GetControllerConstant() : nullptr;
}

AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings() const
{
    if (!m_AnimationSetBindings)
        const_cast<AnimatorOverrideController*>(this)->BuildAnimationSetBindings();
    return m_AnimationSetBindings;
}

std::string AnimatorOverrideController::StringFromID(uint32_t hash) const
{
    RuntimeAnimatorController* base = ResolveBase();
    return base ? base->StringFromID(hash) : std::string();
}

const AnimationClipOverride* AnimatorOverrideController::FindEntry(const PPtr<AnimationClip>& original) const
{
    // A null original never matches: such an entry of damaged data stays inert.
    if (original.GetInstanceID() == 0)
        return nullptr;
    for (const AnimationClipOverride& entry : m_Clips)
        if (entry.m_OriginalClip.GetInstanceID() == original.GetInstanceID())
            return &entry;
    return nullptr;
}

RuntimeAnimatorController::AnimationClipVector AnimatorOverrideController::GetOriginalClips() const
{
    RuntimeAnimatorController* base = ResolveBase();
    return base ? base->GetAnimationClips() : AnimationClipVector();
}

RuntimeAnimatorController::AnimationClipVector AnimatorOverrideController::GetOverrideClips() const
{
    AnimationClipVector clips = GetOriginalClips();
    for (PPtr<AnimationClip>& clip : clips)
        if (const AnimationClipOverride* entry = FindEntry(clip))
            clip = entry->m_OverrideClip;
    return clips;
}

RuntimeAnimatorController::AnimationClipVector AnimatorOverrideController::GetAnimationClips() const
{
    AnimationClipVector clips = GetOriginalClips();
    for (PPtr<AnimationClip>& clip : clips)
        if (const AnimationClipOverride* entry = FindEntry(clip))
            if (entry->m_OverrideClip.Get())
                clip = entry->m_OverrideClip;
    return clips;
}

PPtr<AnimationClip> AnimatorOverrideController::FindOriginalClipByName(const std::string& name) const
{
    for (const PPtr<AnimationClip>& reference : GetOriginalClips())
        if (AnimationClip* clip = reference.Get())
            if (name == clip->GetName())
                return reference;
    return PPtr<AnimationClip>();
}

PPtr<AnimationClip> AnimatorOverrideController::GetClipByName(const std::string& name, bool returnEffectiveClip) const
{
    const PPtr<AnimationClip> original = FindOriginalClipByName(name);
    const AnimationClipOverride* entry = FindEntry(original);
    if (!entry)
        return PPtr<AnimationClip>();
    if (!returnEffectiveClip)
        return entry->m_OverrideClip;
    return entry->m_OverrideClip.Get() ? entry->m_OverrideClip : original;
}

PPtr<AnimationClip> AnimatorOverrideController::GetClip(PPtr<AnimationClip> original, bool returnEffectiveClip) const
{
    AnimationClip* clip = original.Get();
    return clip ? GetClipByName(clip->GetName(), returnEffectiveClip) : PPtr<AnimationClip>();
}

void AnimatorOverrideController::SetClipByName(const std::string& name, PPtr<AnimationClip> clip)
{
    const PPtr<AnimationClip> original = FindOriginalClipByName(name);
    if (original.GetInstanceID() == 0)
        return;
    if (const AnimationClipOverride* found = FindEntry(original))
        const_cast<AnimationClipOverride*>(found)->m_OverrideClip = clip;
    else
    {
        if (m_Clips.size() == m_Clips.capacity())
            m_Clips.reserve(m_Clips.empty() ? 1 : m_Clips.size() * 2);
        m_Clips.push_back(AnimationClipOverride{original, clip});
    }
    ClearAnimationSetBindings();
    NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
}

void AnimatorOverrideController::SetClip(PPtr<AnimationClip> original, PPtr<AnimationClip> clip)
{
    if (AnimationClip* resolved = original.Get())
        SetClipByName(resolved->GetName(), clip);
}

void AnimatorOverrideController::SetController(PPtr<RuntimeAnimatorController> controller)
{
    if (controller.GetInstanceID() == m_Controller.GetInstanceID())
        return;
    const PPtr<RuntimeAnimatorController> previous = m_Controller;
    m_Controller = controller;
    if (controller.GetInstanceID() != 0 && controller.Get() && !ResolveBase())
    {
        // The new base plays this controller again (directly or through its bases).
        m_Controller = previous;
        return;
    }
    LinkToBase();
    ClearAnimationSetBindings();
    NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
}

void AnimatorOverrideController::SetAsset(PPtr<RuntimeAnimatorController> controller, const OverrideList& clips)
{
    ClearAnimationSetBindings();
    m_ControllerLink.Clear();
    m_Controller = controller;
    m_Clips = clips;
}

void AnimatorOverrideController::BuildAnimationSetBindings()
{
    ClearAnimationSetBindings();
    RuntimeAnimatorController* base = ResolveBase();
    if (!base || !base->GetControllerConstant())
        return;
    // The clips played are linked first, so that their changes drop what is built from them.
    UpdateClipDependencies();
    m_AnimationSetBindings = AnimationSetBindings::Create(base->GetControllerConstant(), GetAnimationClips(), m_Allocator);
}

void AnimatorOverrideController::ClearAnimationSetBindings()
{
    AnimationSetBindings::Destroy(m_AnimationSetBindings, m_Allocator);
    m_AnimationSetBindings = nullptr;
}

template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsTypeTree)
    {
        // The base reference's own fields carry meta flag 1 (the reference itself 0).
        transfer.BeginField("m_Controller", m_Controller.GetTypeString().c_str(), &m_Controller, 0);
        for (const char* field : {"m_FileID", "m_PathID"})
        {
            transfer.BeginField(field, "int", nullptr, 1);
            transfer.SetCurrentByteSize(4);
            transfer.EndField();
        }
        transfer.EndField();
    }
    else
        transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(AnimatorOverrideController)
VOREL_IMPLEMENT_CLASS(AnimatorOverrideController, &AnimatorOverrideController::InitializeClass, nullptr, nullptr)
