#pragma once

// Class 41: a door or opening of the baked occlusion data. When the renderer scene rebuilds its
// static part it gives each portal its data names a gate index; from then on the portal's open
// state drives that gate's bit. A portal the data does not name keeps gate index -1 and touches no
// gate. A portal on a missing or inactive game object counts as open, so it never blocks sight.
// Main thread only.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MathSerialize.h"

class OcclusionPortal : public Component
{
    VOREL_OBJECT_CLASS(OcclusionPortal, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    OcclusionPortal(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    // After the component's own step: a portal with a gate sets it to its effective state.
    void AfterLoad(AwakeFromLoadMode mode) override;
    // A deactivated portal opens its gate.
    void Deactivate(int operation) override;

    // Stores the flag; with a gate, passes the effective state to the renderer scene.
    void SetOpen(bool open);
    bool GetOpen() const { return m_Open; }
    // True without an active game object, else the stored flag.
    bool IsEffectivelyOpen() const;

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    void SetSize(const Vector3f& size) { m_Size = size; }

    // The gate the renderer scene's current static part gave this portal, or -1. An index from an
    // earlier static part reads as -1.
    int GetGateIndex() const;
    void SetGateIndex(int gate, unsigned generation);

private:
    bool m_Open;
    Vector3f m_Center;
    Vector3f m_Size;
    int m_GateIndex;
    unsigned m_GateGeneration;
};

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return; // no references of its own
    else
    {
        transfer.Transfer(m_Open, "m_Open");
        transfer.Align();
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Size, "m_Size");
    }
}

// The renderer scene's portal hook: for a loaded portal, records the gate and answers its
// effective open state.
bool AttachOcclusionPortalToGate(int instanceID, int gate, bool* outOpen);
