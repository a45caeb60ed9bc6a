#pragma once

// Class 154: the collider of a terrain. One kit height field shape built from its terrain data's
// heightmap, posed at the game object's world position without rotation or scale, and, while the
// world is playing, one static upright capsule actor per tree instance whose prototype prefab
// carries a CapsuleCollider. The collider sits in the heightmap's collider list exactly while it
// has a height field shape; every change of samples, size, resolution or material rebuilds the
// shape and all tree actors from scratch. "OnTerrainChanged" with DataDestroyed alone releases
// them. The physics module's class list registers the class. Main thread only.

#include "Runtime/Physics/Collider.h"
#include "Runtime/Terrain/Heightmap.h"

#include <vector>

class TerrainData;

class TerrainCollider : public Collider, public HeightmapCollider
{
    VOREL_OBJECT_CLASS(TerrainCollider, Collider)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    TerrainCollider(MemoryLabel label, ObjectCreationMode mode);
    ~TerrainCollider() override;

    bool SupportsMaterial() const override { return false; }
    void Create(Component* ignoreRigidbody) override;
    // The transform's scale has no effect on a terrain collider.
    void ScaleChanged() override {}
    void ReleaseShape() override;

    // A reference of another instance ID is stored and, on an enabled collider of an active game
    // object, builds the shape; the same reference changes nothing.
    void SetTerrainData(PPtr<TerrainData> data);
    TerrainData* GetTerrainData() const;
    PPtr<TerrainData> GetTerrainDataReference() const { return m_TerrainData; }
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    void SetCreateTreeColliders(bool create) { m_CreateTreeColliders = create; }

    // The handler of "OnTerrainChanged": DataDestroyed exactly releases the shape and tree actors.
    void TerrainChanged(int flags);
    // From the heightmap's collider list after every change.
    void RebuildHeightfieldGeometry(int flags) override;
    // From the heightmap's destructor: lets go of the shape over its field.
    void HeightmapDestroyed() override;

    // The static capsule shapes of the tree actors, in creation order.
    const std::vector<NxShape*>& GetTreeShapes() const { return m_TreeShapes; }
    // 1 / the terrain size of the last shape creation (1, 1, 1 before the first).
    const Vector3f& GetInverseTerrainSize() const { return m_InverseTerrainSize; }
    // The texture coordinate of a world point on this terrain.
    Vector2f TextureCoordOfPoint(const Vector3f& point) const;

    static void InitializeClass();

protected:
    // Identity rotation at the transform's world position (the base's transform change and
    // static-actor moves pose the field through it).
    bool ComputeWorldPose(NxMat34& pose) const override;

private:
    void CreateTreeColliders(TerrainData& data);
    void ReleaseTreeShapes();
    void LinkToHeightmap(Heightmap& heightmap);
    void UnlinkFromHeightmap();

    PPtr<TerrainData> m_TerrainData;
    bool m_CreateTreeColliders;
    // The heightmap whose list holds this collider, or null.
    Heightmap* m_LinkedHeightmap = nullptr;
    std::vector<NxShape*> m_TreeShapes;
    Vector3f m_InverseTerrainSize = Vector3f(1, 1, 1);
};

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
    NoteDamagedData(transfer);
}
