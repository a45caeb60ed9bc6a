#pragma once

// Class 160, the cloth that lives in the world: built from its mesh in world space and simulated
// in the active scene with the rigid bodies (one step per fixed step); it collides with
// colliders, is pinned to the colliders it lists whenever it is created, can be inflated by
// pressure, tears, and takes forces from scripts. A ClothRenderer on the same game object draws
// it. Main thread only.

#include "Runtime/Physics/Cloth.h"

#include <vector>

class Collider;

struct ClothAttachment
{
    PPtr<Collider> m_Collider;
    bool m_TwoWayInteraction = false;
    bool m_Tearable = false;

    static const char* GetTypeString() { return "ClothAttachment"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Collider, "m_Collider");
        transfer.Transfer(m_TwoWayInteraction, "m_TwoWayInteraction");
        transfer.Transfer(m_Tearable, "m_Tearable");
    }
};

class InteractiveCloth : public Cloth
{
    VOREL_OBJECT_CLASS(InteractiveCloth, Cloth)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    InteractiveCloth(MemoryLabel label, ObjectCreationMode mode);
    ~InteractiveCloth() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void FixedUpdate() override;
    void UpdateRenderMesh() override;
    void PauseSimulation() override;
    void ResumeSimulation() override;
    void Create() override;

    void SetFriction(float value);
    float GetFriction() const { return m_Friction; }
    void SetDensity(float value);
    float GetDensity() const { return m_Density; }
    void SetPressure(float value);
    float GetPressure() const { return m_Pressure; }
    void SetCollisionResponse(float value);
    float GetCollisionResponse() const { return m_CollisionResponse; }
    void SetTearFactor(float value);
    float GetTearFactor() const { return m_TearFactor; }
    void SetAttachmentTearFactor(float value);
    float GetAttachmentTearFactor() const { return m_AttachmentTearFactor; }
    void SetAttachmentResponse(float value);
    float GetAttachmentResponse() const { return m_AttachmentResponse; }
    // A new mesh re-creates the cloth at once; the mesh in use changes nothing.
    void SetMesh(int meshInstanceID);
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    bool IsTorn() const { return m_Torn != 0; }

    std::vector<ClothAttachment>& GetAttachedColliders() { return m_AttachedColliders; }

    // Act on the kit cloth; without one they do nothing.
    void AttachToCollider(Collider* collider, bool tearable, bool twoWay);
    void DetachFromCollider(Collider* collider);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int mode);
    void CheckTearing();

private:
    float m_Friction;
    float m_Density;
    float m_Pressure;
    float m_CollisionResponse;
    float m_TearFactor;
    float m_AttachmentTearFactor;
    float m_AttachmentResponse;
    std::vector<ClothAttachment> m_AttachedColliders;
    uint8_t m_Torn = 0;
    int m_MeshLastUsed = 0;
};

template<class TransferFunction>
void InteractiveCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Pressure, "m_Pressure");
    transfer.Transfer(m_CollisionResponse, "m_CollisionResponse");
    transfer.Transfer(m_AttachmentTearFactor, "m_AttachmentTearFactor");
    transfer.Transfer(m_AttachmentResponse, "m_AttachmentResponse");
    transfer.Transfer(m_TearFactor, "m_TearFactor");
    transfer.Transfer(m_AttachedColliders, "m_AttachedColliders");
}
