#pragma once

// The animator controller assets. RuntimeAnimatorController (abstract) holds the two link lists of
// every controller: the objects using it (animators, override controllers), who hear
// "OnDidModifyAnimatorController" whenever it changes or goes, and the clips it plays, which tell
// it of their changes ("OnDidModifyMotion"). AnimatorController holds one controller constant
// (ControllerConstant.h) in its own blob allocator, read from stored data only, the text of the
// constant's hashes (m_TOS) and its clip list in leaf order. Main thread (loaded on the loading
// thread); animator jobs only read the constant.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/ControllerConstant.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Persistence/UserList.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct AnimationSetBindings;
struct MessageIdentifier;

class RuntimeAnimatorController : public NamedObject
{
    VOREL_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)

public:
    typedef std::vector<PPtr<AnimationClip>> AnimationClipVector;

    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    virtual const ControllerConstant* GetControllerConstant() const = 0;
    virtual AnimationSetBindings* GetAnimationSetBindings() const = 0;
    virtual AnimationClipVector GetAnimationClips() const = 0;
    // The text of a hash the constant stores; "" when the controller does not know it.
    virtual std::string StringFromID(uint32_t hash) const = 0;
    // Links every loaded clip of GetDependencyClips and the controller both ways (missing clips are
    // skipped), after dropping the old links.
    virtual void UpdateClipDependencies();
    virtual AnimationClipVector GetDependencyClips() const = 0;

    // Sends the message to every object user, the last first.
    void NotifyObjectUsers(const MessageIdentifier& message);
    UserList& GetObjectUsers() { return m_ObjectUsers; }
    UserList& GetClipDependencies() { return m_ClipDependencies; }

protected:
    UserList m_ObjectUsers;
    UserList m_ClipDependencies;
};

class AnimatorController : public RuntimeAnimatorController
{
    VOREL_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::map<uint32_t, std::string> TOSMap;

    AnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorController() override;

    // Registers the clip-change handler ("OnDidModifyMotion" tells the object users).
    static void InitializeClass();

    // Links the clips and builds the animation set bindings.
    void AfterLoad(AwakeFromLoadMode mode) override;

    const ControllerConstant* GetControllerConstant() const override { return m_Controller; }
    // The set bindings, built again first when a clip change dropped them; null without constant.
    AnimationSetBindings* GetAnimationSetBindings() const override;
    AnimationClipVector GetAnimationClips() const override { return m_AnimationClips; }
    std::string StringFromID(uint32_t hash) const override;
    AnimationClipVector GetDependencyClips() const override { return m_AnimationClips; }

    // The builders' entry (the content builder, tests): replaces the content by a copy of constant
    // (in one block), the path table and the clip list; m_ControllerSize becomes the block size a
    // later read of the constant needs. Clip links and bindings wait for AfterLoad, as after a read.
    void SetAsset(const ControllerConstant& constant, const TOSMap& paths, const AnimationClipVector& clips);

    uint32_t GetControllerSize() const { return m_ControllerSize; }
    const TOSMap& GetTOS() const { return m_TOS; }
    Kinemor::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    // Drops the set bindings (their clip maps point into the clips' data) before the users hear of
    // a clip's change; the next GetAnimationSetBindings builds them again.
    void OnClipModified();

private:
    void DropConstant();
    void DestroyAnimationSetBindings() const;

    AnimationClipVector m_AnimationClips;
    Kinemor::memory::ChainedAllocator m_Allocator;
    ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    // The set bindings come from an allocator of their own, so that a clip change can free them
    // and they can be built again without touching the constant.
    mutable Kinemor::memory::KinemorAllocator m_BindingAllocator;
    mutable AnimationSetBindings* m_AnimationSetBindings = nullptr;
    TOSMap m_TOS;
};
