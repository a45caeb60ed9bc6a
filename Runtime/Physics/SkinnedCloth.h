#pragma once

// Class 163, a cloth that follows the skinned mesh renderer of its game object: each frame the
// skinning hands it the skinned positions and normals (world orientation, the root bone's position
// as origin), per-vertex coefficients limit how far a vertex may leave them, the root bone's
// motion becomes an external acceleration, and after the simulation the cloth writes its vertices
// back into the renderer's skinned buffer before it is uploaded. It lives in the physics manager's
// pool of cloth scenes, simulated by a job-scheduler worker while the main thread waits.

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Physics/Cloth.h"

#include <vector>

class SkinnedMeshRenderer;

// The layout of the script value type ClothSkinningCoefficient, and the kit's per-vertex record.
struct ClothConstrainCoefficients
{
    float maxDistance = 0.05f;
    float maxDistanceBias = 0;
    float collisionSphereRadius = 0.5f;
    float collisionSphereDistance = 0;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(maxDistanceBias, "maxDistanceBias");
        transfer.Transfer(collisionSphereRadius, "collisionSphereRadius");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};
static_assert(sizeof(ClothConstrainCoefficients) == 16, "the script value type's layout");

class SkinnedCloth : public Cloth
{
    VOREL_OBJECT_CLASS(SkinnedCloth, Cloth)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    SkinnedCloth(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedCloth() override;

    void Reset() override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Create() override;
    void Cleanup() override;

    // From the skinning (main thread): the renderer's skinned buffer, strided.
    void SetSkinnedVertices(const void* positions, const void* normals, const void* tangents, int stride);
    // From the cloth job (a worker) after its scene's fetch: the simulated vertices into the
    // renderer's skinned buffer.
    void CopySimulatedVertices();
    void ApplyConstrainCoefficients();
    void SetCoefficients(const ClothConstrainCoefficients* records);
    std::vector<ClothConstrainCoefficients>& GetCoefficients() { return m_Coefficients; }
    void SetEnabledFading(bool enabled, float time);
    void SetWorldVelocityScale(float value) { m_WorldVelocityScale = value; }
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldAccelerationScale(float value) { m_WorldAccelerationScale = value; }
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }

    float GetFadeValue() const { return m_Fade; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeTime() const { return m_FadeTime; }
    const Vector3f& GetRelativeVelocity() const { return m_RelativeVelocity; }

private:
    SkinnedMeshRenderer* Renderer() const;
    Vector3f RootPosition() const;

    float m_Fade = 0;
    float m_FadeTarget = 1;
    float m_FadeTime = 0.1f;
    bool m_FirstFrame = true;
    SkinnedMeshRenderer* m_OutputRenderer = nullptr;
    size_t m_OutputPositions = 0, m_OutputNormals = 0, m_OutputTangents = 0; // offsets + 1 into the skinned buffer; 0 for none
    int m_OutputStride = 0;
    Matrix3x3f m_InverseRootRotation;
    Vector3f m_LastRootPosition;
    Vector3f m_RelativeVelocity;
    float m_WorldVelocityScale;
    float m_WorldAccelerationScale;
    std::vector<ClothConstrainCoefficients> m_Coefficients;
    ObjectListNode<Behaviour> m_LateNode;
};

template<class TransferFunction>
void SkinnedCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Coefficients, "m_Coefficients", 1);
}
