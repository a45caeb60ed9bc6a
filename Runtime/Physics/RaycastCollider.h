#pragma once

// Class 140, the legacy ray collider: a very thin capsule (radius 1e-5, 0.05 as a trigger) that
// hangs from the centre down the object's local -y for the length, sized by the transform's Y
// scale. Its shapes never count for a rigidbody's automatic mass. Main thread only.

#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Physics/Collider.h"

class RaycastCollider : public Collider
{
    VOREL_OBJECT_CLASS(RaycastCollider, Collider)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kRadius = 0.00001f;
    static constexpr float kTriggerRadius = 0.05f;

    RaycastCollider(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void ResetAfterCreate() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void Create(Component* ignoreRigidbody) override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;

    float GetLength() const { return m_Length; }
    void SetLength(float length);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // The capsule's height: the length times the Y scale, at least 1e-5.
    float GetWorldHeight() const;

    static void InitializeClass();

protected:
    // The capsule's pose: at the centre lowered by half the length, turned half round local x.
    bool ComputeWorldPose(NxMat34& pose) const override;
    Vector3f GetWorldCenter() const override;

private:
    Vector3f m_Center;
    float m_Length;
};

template<class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center", 2048);
    transfer.Transfer(m_Length, "m_Length", 2048);
    NoteDamagedData(transfer);
    if constexpr (TransferFunction::kIsReading)
    {
        if (!std::isfinite(m_Length))
            m_Length = 1;
        if (!std::isfinite(m_Center.x) || !std::isfinite(m_Center.y) || !std::isfinite(m_Center.z))
            m_Center = Vector3f(0, 0, 0);
    }
}
