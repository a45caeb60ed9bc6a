#pragma once

// Class 183, the abstract component behind simulated cloth (InteractiveCloth, SkinnedCloth): the
// shared settings and their checks, a mesh turned into the welded arrays the kit simulates and the
// arrays that are drawn, the cooked kit cloth mesh, the common descriptor, the receive buffers the
// kit writes after each fetch, the per-fixed-step external and random acceleration, pausing, and
// the kit cloth's life. Main thread only; the kit writes the receive buffers while its scene's
// results are fetched (a worker's cloth job for the cloth-scene pool, the main thread waiting).

#include "Platform/PhysicsKit/NxPhysics.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectListNode.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Mesh;

// The generator every cloth draws its random acceleration from: xorshift-128 from a fixed state,
// restored after each level load.
namespace ClothRandom
{
void Reset();
// The next raw word, and the next float in [0, 1) from its low 23 bits.
uint32_t NextWord();
float NextFloat();
}

// The setters' checks: each logs its message against the object and answers the corrected
// value. Not-a-number counts as below the range; a value that must be above 0 becomes the
// smallest positive value the kit accepts.
namespace ClothChecks
{
float AtLeastZero(float v, int instanceID);
float Unit(float v, int instanceID);
float Positive(float v, int instanceID);
}

class Cloth : public Behaviour
{
    VOREL_OBJECT_CLASS(Cloth, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Kit cloth flags the components switch.
    static constexpr NxU32 kFlagPressure = NX_CLF_PRESSURE, kFlagStatic = NX_CLF_STATIC,
                           kFlagCollisionDisabled = NX_CLF_DISABLE_COLLISION, kFlagSelfCollision = NX_CLF_SELFCOLLISION,
                           kFlagGravity = NX_CLF_GRAVITY, kFlagBending = NX_CLF_BENDING, kFlagDamping = NX_CLF_DAMPING,
                           kFlagTwoWay = NX_CLF_COLLISION_TWOWAY, kFlagTearable = NX_CLF_TEARABLE;
    static constexpr float kWakeCounter = 0.39999998f;
    // Tearing doubles the vertices in 16-bit indices: more welded vertices than this cannot tear.
    static constexpr uint32_t kMaxTearableVertices = 32767;
    // The smallest stiffness, thickness and density kept for a value that must be above 0.
    static constexpr float kSmallestPositive = 1e-5f;

    Cloth(MemoryLabel label, ObjectCreationMode mode);
    ~Cloth() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int operation) override;
    void FixedUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Takes new simulation output (a fresh Vk) into the render arrays.
    virtual void UpdateRenderMesh();
    virtual void PauseSimulation();
    virtual void ResumeSimulation();
    virtual void Create() = 0;
    // Releases the kit cloth and its cooked mesh; the counts go to 0, the arrays stay.
    virtual void Cleanup();

    void SetBendingStiffness(float value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetStretchingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetDamping(float value);
    float GetDamping() const { return m_Damping; }
    void SetThickness(float value);
    float GetThickness() const { return m_Thickness; }
    void SetUseGravity(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetSelfCollision(bool value);
    bool GetSelfCollision() const { return m_SelfCollision; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }

    // Fills every array from the mesh: welded positions and indices, the remap table when a
    // welded vertex would lose a UV or colour, render arrays then, capacities times f.
    bool BuildClothMeshData(bool toWorld, bool keepAllVertices, int capacityFactor);
    NxClothMesh* CookClothMesh(bool tearable);
    void FillMeshData(NxMeshData& data);
    // The descriptor's start values, then the common settings.
    static void FillStartValues(NxClothDesc& desc);
    void SetupClothDesc(NxClothDesc& desc, bool tearable);
    void AdjustPauseCount(bool increase);

    NxCloth* GetKitCloth() const { return m_Cloth; }
    NxScene* GetKitScene() const { return m_Scene; }
    int GetPauseCount() const { return m_PauseCount; }
    bool IsPaused() const { return m_Paused != 0; }
    bool HasWakeRequest() const { return m_WakeRequest != 0; }
    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }

    uint32_t GetVertexCount() const { return m_V; }
    uint32_t GetKitVertexCount() const { return m_Vk; }
    void SetKitVertexCount(uint32_t count) { m_Vk = count; }
    uint32_t GetRenderVertexCount() const { return m_Vr; }
    uint32_t GetIndexCount() const { return m_I; }
    uint32_t GetKitIndexCount() const { return m_Ik; }
    uint32_t GetRenderIndexCount() const { return m_Ir; }
    const DynamicArray<Vector3f>& GetPositions() const { return m_Positions; }
    const DynamicArray<Vector3f>& GetNormals() const { return m_Normals; }
    const DynamicArray<uint16_t>& GetIndices() const { return m_Indices; }
    const DynamicArray<uint16_t>& GetRemap() const { return m_Remap; }
    const DynamicArray<uint16_t>& GetParentIndices() const { return m_ParentIndices; }
    // What the renderer reads: the render arrays when the remap table is kept, else the simulated.
    const DynamicArray<Vector3f>& GetRenderPositions() const { return *m_RenderPositionsView; }
    const DynamicArray<Vector3f>& GetRenderNormals() const { return *m_RenderNormalsView; }
    const DynamicArray<uint16_t>& GetRenderIndices() const { return *m_RenderIndicesView; }
    const DynamicArray<Vector4f>& GetTangents() const { return m_Tangents; }
    const DynamicArray<Vector2f>& GetUV0() const { return m_UV0; }
    const DynamicArray<Vector2f>& GetUV1() const { return m_UV1; }
    // Colours as the mesh's four bytes.
    DynamicArray<uint32_t>& GetColors() { return m_Colors; }

    // Class hooks: the random generator is reset after each level load.
    static void InitializeClass();
    static void CleanupClass();

protected:
    void SetMeshReference(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    void RequestWake() { m_WakeRequest = 1; }
    // Sets or clears one kit flag of the live cloth.
    void SetKitFlag(NxU32 flag, bool on);
    // The render indices from the kit's triangles through the inverse of the remap table.
    void RebuildRenderIndices();

    float m_BendingStiffness;
    float m_StretchingStiffness;
    float m_Damping;
    float m_Thickness;
    bool m_UseGravity;
    bool m_SelfCollision;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;

    PPtr<Mesh> m_Mesh;
    NxCloth* m_Cloth = nullptr;
    NxScene* m_Scene = nullptr;
    int32_t m_PauseCount = 0;
    uint8_t m_Paused = 0;
    uint8_t m_WakeRequest = 0;
    uint32_t m_V = 0, m_Vk = 0, m_Vr = 0, m_I = 0, m_Ik = 0, m_Ir = 0;
    DynamicArray<Vector3f> m_Positions, m_RenderPositions, m_Normals, m_RenderNormals;
    DynamicArray<uint16_t> m_Indices, m_RenderIndices;
    const DynamicArray<Vector3f>* m_RenderPositionsView;
    const DynamicArray<Vector3f>* m_RenderNormalsView;
    const DynamicArray<uint16_t>* m_RenderIndicesView;
    DynamicArray<Vector4f> m_Tangents;
    DynamicArray<Vector2f> m_UV0, m_UV1;
    DynamicArray<uint32_t> m_Colors;
    uint32_t m_ParentCount = 0;
    DynamicArray<uint16_t> m_ParentIndices;
    DynamicArray<uint16_t> m_Remap;
    bool m_RenderParallel = false; // the render triangles are the kit's, corner for corner
    ObjectListNode<Behaviour> m_ManagerNode;

private:
    void CleanupKitCloth();
};

template<class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_SelfCollision, "m_SelfCollision");
    transfer.Align();
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
}
