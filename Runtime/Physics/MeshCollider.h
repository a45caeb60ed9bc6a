#pragma once

// Class 64: a collider shaped by a Mesh, as its triangle mesh (static or kinematic bodies) or as
// the convex hull of its vertices. An unscaled collider uses the mesh's own cached kit mesh,
// shared by all its colliders; a scaled one cooks a private mesh with the scale baked in and
// releases it with its shape. The collider links itself into the mesh's users, so deleting the
// mesh ("OnDidModifyMeshDelete") releases its shape. Main thread only.

#include "Runtime/Objects/ObjectListNode.h"
#include "Runtime/Physics/Collider.h"

class Mesh;

class MeshCollider : public Collider
{
    VOREL_OBJECT_CLASS(MeshCollider, Collider)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    MeshCollider(MemoryLabel label, ObjectCreationMode mode);
    ~MeshCollider() override;

    void Reset() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void Create(Component* ignoreRigidbody) override;
    void ReleaseShape() override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;

    // Nothing when the live shape was built from this mesh; else stores it and, on an active game
    // object, builds the shape (enabled or not).
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSmoothSphereCollisions(bool smooth);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    // Whether the live shape uses the mesh's shared kit mesh (false for a private cook).
    bool UsesSharedMesh() const { return m_SharedMeshFlag; }

    static void InitializeClass();

private:
    bool m_SmoothSphereCollisions;
    bool m_Convex;
    bool m_SharedMeshFlag;
    PPtr<Mesh> m_Mesh;
    int m_BuiltFromMesh;
    ObjectListNode<Object> m_MeshNode;
};

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    NoteDamagedData(transfer);
}
