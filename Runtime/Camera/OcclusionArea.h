#pragma once

// Class 192: a box where the baked occlusion data applies (a view volume: cameras may stand in it).
// It has no run-time behaviour; the bake and the script accessors read its centre and size. A new
// object has size and centre (0, 0, 0); Reset gives size (1, 1, 1).

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MathSerialize.h"

class OcclusionArea : public Component
{
    VOREL_OBJECT_CLASS(OcclusionArea, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum { kTypeVersion = 2 };

    OcclusionArea(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }
    bool IsViewVolume() const { return m_IsViewVolume; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    void SetViewVolume(bool viewVolume) { m_IsViewVolume = viewVolume; }

private:
    Vector3f m_Size;
    Vector3f m_Center;
    bool m_IsViewVolume;
};

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTypeVersion);
    if constexpr (TransferFunction::kIsRemapping)
        return; // no references of its own
    else
    {
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
        transfer.Align();
    }
}
