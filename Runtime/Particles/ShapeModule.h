#pragma once

// The shape module: where a new particle starts and in which direction it flies (spheres,
// hemispheres, cones, a box or a mesh in the emitter's space, +z being the cone axis), and how
// far the shape widens the particle bounds. Start runs on the system's update job over the new
// particles only and allocates nothing; it draws from the module's own generator, so the shapes
// leave the other modules' per-particle values alone.
//
// Mesh shapes keep a copy of the mesh's vertices and triangles (largest area first), built by
// BuildMeshCache on the main thread. The module links a node into the mesh's user list whose
// owner is the particle system object: the mesh's change and destroy messages reach the system,
// whose handlers call BuildMeshCache and MeshDestroyed.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectListNode.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Runtime/Textures/Image.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemParticles;

enum ShapeType
{
    kShapeSphereVolume = 0,
    kShapeSphereSurface = 1,
    kShapeHemisphereVolume = 2,
    kShapeHemisphereSurface = 3,
    kShapeConeBase = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeBaseRim = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeRim = 9
};

enum MeshPlacementMode
{
    kPlacementVertex = 0,
    kPlacementEdge = 1,
    kPlacementTriangle = 2
};

struct ShapeVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
};

struct ShapeTriangle
{
    float area;
    uint16_t index[3];
};

class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule();
    ~ShapeModule() override;
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;

    // After load or a change of settings (main thread): leaves the old mesh's user list, records
    // the owning system, resolves m_Mesh, joins its user list, builds the caches and reseeds.
    void AfterLoad(Object* system, const ParticleSystemReadOnlyState& readOnly);
    // "randomSeed", or the next system-wide seed when that is 0.
    void ResetSeed(const ParticleSystemReadOnlyState& readOnly);
    // Rebuilds the vertex and triangle caches from the resolved mesh's first submesh (list or
    // strip); triangles with an index outside the vertices are left out. Main thread.
    void BuildMeshCache();
    // The mesh is gone: nothing is placed on a mesh any more; the caches stay.
    void MeshDestroyed();

    // Places particles fromIndex .. count - 1 (their velocity's length is kept as the speed).
    // Reads only state.emitterScale.
    void Start(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix4x4f& emissionMatrix,
               size_t fromIndex);
    // The box of positions of particles that travelled nearDistance .. farDistance from the shape.
    void CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& emitterScale, float nearDistance,
                         float farDistance) const;

    void CheckConsistency();

    // Version 2: "enabled", "type", "radius", "angle", "length", "boxX", "boxY", "boxZ",
    // "placementMode", "m_Mesh", "randomDirection", alignment.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "ShapeModule"; }

    Mesh* GetCachedMesh() const { return cachedMesh; }
    const DynamicArray<ShapeVertex>& GetVertexCache() const { return vertexCache; }
    const DynamicArray<ShapeTriangle>& GetTriangleCache() const { return triangleCache; }
    float GetTotalArea() const { return totalArea; }
    bool IsLinkedToMesh() const { return meshUser.IsInList(); }
    ParticleRandom& GetRandom() { return random; }

    int32_t type;
    float radius;
    float angle;  // degrees between the axis and the mantle
    float length;
    float boxX, boxY, boxZ;
    int32_t placementMode;
    PPtr<Mesh> m_Mesh;
    bool randomDirection;

private:
    template<int kType>
    void StartShape(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix4x4f& emissionMatrix,
                    size_t fromIndex);
    void SampleMeshSurface(ParticleRandom& generator, Vector3f& position, Vector3f& normal, ColorRGBA32& tint) const;
    void ClearMeshCache();

    Mesh* cachedMesh;
    DynamicArray<ShapeVertex> vertexCache;
    DynamicArray<ShapeTriangle> triangleCache;
    float totalArea;
    ObjectListNode<Object> meshUser;
    ParticleRandom random;
};

template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferBase(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(randomDirection, "randomDirection");
    transfer.Align();
}
