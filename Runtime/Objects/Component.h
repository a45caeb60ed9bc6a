#pragma once

// Class 2: the base of everything a game object carries. A component holds one reference to its
// game object (null when detached); its name is its game object's name. The four operations added
// here are called by GameObject: the message mask it answers, mask changes, the start of its game
// object's destruction and deactivation. Main thread only.

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ImmediatePtr.h"
#include "Runtime/Objects/MessageHandler.h"

class GameObject;
class Transform;

// Operations passed to Component::Deactivate.
enum DeactivateOperation : int
{
    kNormalDeactivate = 0,
    kWillDestroyGameObjectDeactivate = 3
};

class Component : public EditorExtension
{
    VOREL_OBJECT_CLASS(Component, EditorExtension)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // Resolves the game-object reference.
    void AfterLoad(AwakeFromLoadMode mode) override;
    // Runs RepairGameObjectLink.
    void CheckConsistency() override;
    // Makes the game-object link two-sided after a load: a game object that does not list this
    // component takes it when the class rules allow it (the game object's own repair then runs
    // again), otherwise the component is detached with an error naming both. The persistent
    // manager runs it for every loaded component after CheckConsistency, so a class whose repair
    // does not run the base's still never keeps a link its game object's destruction would not
    // clear.
    void RepairGameObjectLink();
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Bits of the game object's message mask this component answers (GameObject.h).
    virtual uint32_t GetMessageMask() { return 0; }
    virtual void MessageMaskChanged(uint32_t mask) {}
    virtual void WillDestroyGameObject() {}
    // The game object stopped being active in the hierarchy (operation: DeactivateOperation).
    virtual void Deactivate(int operation) {}

    // The game object, resolving the reference word on first use; null when detached.
    GameObject* GetGameObjectPtr() const;
    GameObject& GetGameObject() const { return *GetGameObjectPtr(); }
    bool IsAttached() const { return GetGameObjectPtr() != nullptr; }
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject.Set(gameObject); }
    ImmediatePtr<GameObject>& GetGameObjectReference() { return m_GameObject; }
    // The game object's transform (null when detached or without one).
    Transform* GetTransformPtr() const;
    // Whether the game object exists and is active in the hierarchy.
    bool IsActiveInHierarchy() const;

    // Delivers a message through the game object (nothing without one).
    void SendMessage(const MessageIdentifier& message, MessageData& data);

    // Resolves the reference word (bit 0 set: an instance ID) and writes the pointer back.
    static GameObject* ResolveGameObjectPtr(Component& component) { return component.GetGameObjectPtr(); }

private:
    ImmediatePtr<GameObject> m_GameObject;
};

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!(transfer.GetFlags() & kTransferIgnoreHierarchyReferences))
        transfer.Transfer(m_GameObject, "m_GameObject", kMetaHideInEditor | kMetaStrongReference | 0x10000u);
}
