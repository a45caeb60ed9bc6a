#pragma once

// Class 33: holds the reference to the mesh a game object shows, and pushes it into the mesh
// renderer of the same object (at load, when a component is added, and at every setter).
// Main thread only.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"

class MeshFilter : public Component
{
    VOREL_OBJECT_CLASS(MeshFilter, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    void AfterLoad(AwakeFromLoadMode mode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the reference and hands it to the object's mesh renderer, changed or not, and to its
    // mesh particle emitter.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh)); }
    // The filter's private mesh, made from the shared one on first use and stored.
    Mesh* GetMesh();
    // Gives the object's mesh renderer the mesh when its reference differs.
    void AssignMeshToRenderers();

    static void InitializeClass();

private:
    PPtr<Mesh> m_Mesh;
};

// The hand-over row: after SetSharedMesh and after loading, the filter's mesh goes to the mesh
// particle emitter of the same game object (filled by the particle module at start-up).
typedef void (*MeshFilterParticleEmitterHandOver)(Component& filter, PPtr<Mesh> mesh);
void SetMeshFilterParticleEmitterHandOver(MeshFilterParticleEmitterHandOver handOver);

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x800u);
}
