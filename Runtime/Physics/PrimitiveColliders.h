#pragma once

// The box (class 65), sphere (135) and capsule (136) colliders: a kit shape sized in world units
// from the stored values and the transform's lossy scale (ColliderSizes), posed at the centre
// through the transform, each with a coarse continuous-collision skeleton. Setters store, then
// change a live shape in place. Main thread only.

#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
    VOREL_OBJECT_CLASS(BoxCollider, Collider)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    BoxCollider(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void ResetAfterCreate() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void Create(Component* ignoreRigidbody) override;
    void ScaleChanged() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    Vector3f GetWorldHalfExtents() const;

protected:
    Vector3f GetWorldCenter() const override;

private:
    Vector3f m_Center;
    Vector3f m_Size;
};

class SphereCollider : public Collider
{
    VOREL_OBJECT_CLASS(SphereCollider, Collider)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    SphereCollider(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void ResetAfterCreate() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void Create(Component* ignoreRigidbody) override;
    void ScaleChanged() override;
    AABB GetBounds() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetWorldRadius() const;

protected:
    Vector3f GetWorldCenter() const override;

private:
    float m_Radius;
    Vector3f m_Center;
};

class CapsuleCollider : public Collider
{
    VOREL_OBJECT_CLASS(CapsuleCollider, Collider)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum Direction
    {
        kDirectionX = 0,
        kDirectionY = 1,
        kDirectionZ = 2
    };

    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void ResetAfterCreate() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void Create(Component* ignoreRigidbody) override;
    void ScaleChanged() override;
    AABB GetBounds() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // World radius and height between the end-sphere centres.
    void GetWorldSize(float& radius, float& height) const;

protected:
    bool ComputeWorldPose(NxMat34& pose) const override;
    Vector3f GetWorldCenter() const override;

private:
    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    NoteDamagedData(transfer);
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
    NoteDamagedData(transfer);
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
    NoteDamagedData(transfer);
}

// Installed into the primitive hooks at registration: the capsule collider's SetHeight.
void SetCapsuleColliderHeight(Component& capsuleCollider, float height);
