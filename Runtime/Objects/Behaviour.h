#pragma once

// Class 8: a component that can be switched on and off. While it is enabled and its game object is
// active in the hierarchy it is a member of the update managers its concrete class joins
// (AddToManager / RemoveFromManager); activation reaches it through AfterLoad, deactivation through
// Deactivate, neither touching m_Enabled. Main thread only.

#include "Runtime/Objects/Component.h"

class Behaviour : public Component
{
    VOREL_OBJECT_CLASS(Behaviour, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_Enabled(1), m_AddedToManager(0) {}

    // Resolves the game object, then joins or leaves the managers as the state asks.
    void AfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int operation) override { RemoveFromManagersIfAdded(operation); }

    // Called by the update managers.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Stores the flag and applies it with the game object's current activity.
    virtual void SetEnabled(bool enabled);
    // Each concrete class joins and leaves the managers it needs.
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_AddedToManager != 0; }
    // When added: clear the flag and leave the managers (the operation is not used).
    void RemoveFromManagersIfAdded(int operation);

    // Class hooks: the four update managers live from class initialisation to clean-up.
    static void InitializeClass();
    static void CleanupClass();

private:
    void ApplyEnabledState(bool gameObjectActive);

    uint8_t m_Enabled;
    uint8_t m_AddedToManager;
};

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaHideInEditor | 0x100u);
    transfer.Align();
}
