#pragma once

// Class 199: the renderer of the particle system on the same game object (renderer type 8). It
// keeps the draw settings (render mode, sort mode, size and stretch scales, four mesh slots) and
// the local bounds of every particle it draws: its own system's and those of child systems
// without a renderer. It holds no reference to the particle system: the system is looked up on
// the game object at every use. Drawing comes with the particle draw path; until then a renderer
// draws nothing. Main thread only; every entry that reads particles first waits for the jobs.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Renderers/Renderer.h"

class ParticleSystemRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum { kMeshSlots = 4 };

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    void Reset() override;
    // "m_MaxParticleSize" becomes 0 unless positive; "m_NormalDirection" into [0, 1].
    void CheckConsistency() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateLocalAABB() override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    float GetSortingFudge() const override { return m_SortingFudge; }

    // The bounds of every particle this renderer draws, in its local space, grown into lo / hi
    // (first: this renderer's own system, which starts the walk).
    void CalculateBounds(ParticleSystem& system, Vector3f& lo, Vector3f& hi, bool first);
    // Stores the bounds and queues the renderer for the pre-render update.
    void SetLocalBounds(const AABB& bounds);
    AABB GetLocalBounds() const { return m_LocalBounds; }
    // The local bounds carried by the rendering transform's position and rotation (no scale).
    AABB GetWorldBounds() const;

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int v) { m_RenderMode = v; }
    int GetSortMode() const { return m_SortMode; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float v) { m_LengthScale = v; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float v) { m_VelocityScale = v; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float v) { m_CameraVelocityScale = v; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float v) { m_MaxParticleSize = v; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float v) { m_NormalDirection = v; }
    PPtr<Mesh> GetMesh(int slot) const { return m_Mesh[slot]; }
    // Stores the reference only; the mesh cache comes with the draw path.
    void SetMeshReference(int slot, PPtr<Mesh> mesh) { m_Mesh[slot] = mesh; }

    static void InitializeClass();

private:
    int32_t m_RenderMode;
    int32_t m_SortMode;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    float m_VelocityScale;
    float m_LengthScale;
    float m_SortingFudge;
    float m_NormalDirection;
    PPtr<Mesh> m_Mesh[kMeshSlots];
    AABB m_LocalBounds;
};

// Adds the renderer class's registration and its hooks into the particle system (once).
void RegisterParticleSystemRendererClass();

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}
