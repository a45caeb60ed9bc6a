#pragma once

// Class 87: the legacy emitter that starts its particles on the vertices or triangles of a mesh,
// with extra velocity along the surface normal. A mesh filter on the same game object hands its
// mesh over whenever its own is set or loaded. Without a usable mesh every particle starts at
// the emitter. Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/ParticleEmitter.h"

class MeshParticleEmitter : public ParticleEmitter
{
    VOREL_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

    void Reset() override;
    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        int firstIndex) override;

    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    int GetVertexCounter() const { return m_VertexCounter; }

    // The mesh generator (seed 4), returned to its seed at every scene load.
    static ParticleRandom& Generator();
    static void InitializeClass();
    static void CleanupClass();

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;

    // One emission's constants: the matrices and the channels, taken once.
    struct Frame
    {
        Vector3f velocity;
        Matrix3x3f rotation;
        Matrix4x4f scaleDelta;  // S4
        Matrix3x3f normalMatrix;
        float deltaTime;
        const uint8_t* positions;
        uint32_t positionStride;
        const uint8_t* normals;  // null: no normals
        uint32_t normalStride;
    };

private:
    // The part of every mesh particle after its energy: placement, normal velocity and the tail.
    void FinishMeshParticle(const Frame& frame, Particle& p, const Vector3f& vertex, const Vector3f& normal, bool hasNormal);
    void SetupParticleAtVertex(const Frame& frame, uint32_t vertex, Particle& p);
    // False when no triangle could be chosen (the record stays zero).
    bool SetupParticleOnTriangle(const Frame& frame, Particle& p, const uint16_t* indices, uint32_t triangleCount,
                                 uint32_t vertexCount);
    bool SetupParticleOnStripTriangle(const Frame& frame, Particle& p, const uint16_t* indices, uint32_t indexCount,
                                      uint32_t vertexCount);
    void Blend(const Frame& frame, Particle& p, const uint16_t* corners);

    int32_t m_VertexCounter = 0;
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

// Gives a mesh filter's mesh to the mesh emitter of the same game object unless it holds it
// already (the mesh filter's hand-over row).
void HandMeshToParticleEmitter(Component& filter, PPtr<Mesh> mesh);
