#pragma once

// Class 137: draws a mesh whose vertices follow a skeleton of bone transforms and the mesh's blend
// shapes. Once per frame, after scripts and animation, UpdateAllSkinnedMeshes fills one skin job
// per visible, enabled, active renderer (palette, blend weights, source and destination streams);
// the device runs the jobs on the workers into each renderer's own dynamic vertex buffer, or skins
// on the GPU where it can and no blend shape is active. The bones are the listed transforms or,
// with an empty list, the skeleton of an Animator on the same game object, through the animation
// module. Main thread only; the jobs read the mesh and the palette until the pass ends.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/SkinningJob.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Renderers/Renderer.h"

#include <vector>

class GPUSkinningInfo;
class VBO;

// Flags of one skinning request.
enum SkinningRequestFlags
{
    kSkinNoVertexBuffer = 1,   // neither create nor fill the vertex buffer (baking)
    kSkinToMemory = 2,         // into the skinned-vertex buffer (cloth pass)
    kSkinRootPositionOnly = 4, // root space = world shifted by the root's position (cloth while playing)
    kSkinAllowGPU = 8          // the frame pass
};

class SkinnedMeshRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int operation) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    uint32_t GetMeshID() const override;

    // Mesh, bones and settings.
    Mesh* GetMesh() const { return m_CachedMesh; }
    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    void SetMesh(Mesh* mesh);
    const DynamicArray<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const DynamicArray<PPtr<Transform>>& bones);
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; SetTransformDirty(); SetDirty(); }
    Transform& GetActualRootBone() const;
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    // m_Quality, or the quality level's blendWeights when it is below 1, as 1, 2 or 4 (3 and above
    // 4 go up to 4).
    int GetBonesPerVertex() const;
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    AABB GetLocalAABB();
    void SetLocalAABB(const AABB& box);
    const AABB& GetStoredAABB() const { return m_AABB; }
    bool IsAABBDirty() const { return m_DirtyAABB; }

    // Blend shapes.
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float value);
    const DynamicArray<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    int GetBlendShapeChannelCount() const { return m_BlendShapeChannelCount; }

    // Writes the deformed mesh of this frame into target (the renderer's transform as the root).
    void BakeMesh(Mesh& target);

    // Skinning.
    bool PrepareSkin(uint32_t channelMask, int flags, SkinningJob& job, DeferredSkinPalette* deferred);
    bool PrepareSkinGPU(uint32_t channelMask, int flags, SkinningJob& job, DeferredSkinPalette* deferred);
    void ExecuteSkin(SkinningJob& job, bool lastGPUJob, uintptr_t drawHandle, int flags);
    bool SkinImmediate(uint32_t channelMask);
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count);
    bool CalculateSkinMatrices(const Matrix4x4f& root, Matrix4x4f* palette, int count);
    bool CalculateSkinnedBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out);
    bool CalculateRootBoundsFromPose(AABB& out);
    void PassVerticesToCloth();

    // The frame pass (clothPass 0: 1, no list) and the cloth pass (0, list).
    static void UpdateAllSkinnedMeshes(int framePass, std::vector<SkinnedMeshRenderer*>* out);
    static void UploadSkinnedVertices(const std::vector<SkinnedMeshRenderer*>& renderers);
    // Renderers in the active list (tests and diagnostics).
    static int GetActiveRendererCount();

    // The skinned cloth that takes the vertices (set and cleared by the cloth component).
    void SetCloth(void* cloth) { m_Cloth = cloth; }
    void* GetCloth() const { return m_Cloth; }
    const DynamicArray<uint8_t>& GetSkinnedVertices() const { return m_SkinnedVertices; }
    // The skinned cloth writes its simulated vertices back into the buffer it was handed, before
    // UploadSkinnedVertices (a cloth job while the main thread waits for it).
    DynamicArray<uint8_t>& GetSkinnedVerticesForCloth() { return m_SkinnedVertices; }
    VBO* GetVertexBuffer() const { return m_VBO; }
    GPUSkinningInfo* GetGPUSkinning() const { return m_GPUSkinning; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    bool IsInActiveList() const { return m_ActiveNode.IsInList(); }
    bool IsSkinDirty() const { return m_SkinDirty; }
    Object* GetBoundAnimator() const { return m_BoundAnimator; }
    const DynamicArray<int16_t>& GetSkeletonIndices() const { return m_SkeletonIndices; }

    void UpdateCachedMesh();
    void UpdateActiveListMembership(bool active);
    bool BindToAnimator();
    void ClearAnimatorBinding();
    void CreateGPUSkinning();
    void OnMeshModified() { m_MeshChanged = true; }
    void OnMeshDeleted();

    static void InitializeClass();
    static void CleanupClass();

private:
    bool PrepareVertexBuffer(bool skinning, bool blendShapes, bool gpu, int flags);
    void DeleteVertexBuffer();
    int CountActiveBlendShapes() const;
    Transform* LookUpBone(size_t index, bool lookupsValid);
    static void AnimatorEventCallback(void* userData, Object* sender, int eventCode);

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh;
    DynamicArray<PPtr<Transform>> m_Bones;
    // The bones' transforms as last looked up, by instance ID, valid while the object-removal count
    // equals m_BoneLookupRemovals; a bone that did not resolve is looked up again each time.
    struct BoneLookup
    {
        int instanceID;
        Transform* transform;
    };
    DynamicArray<BoneLookup> m_BoneLookups;
    uint32_t m_BoneLookupRemovals;
    PPtr<Transform> m_RootBone;
    DynamicArray<int16_t> m_SkeletonIndices;
    Object* m_BoundAnimator;
    int m_BlendShapeChannelCount;
    DynamicArray<float> m_BlendShapeWeights;
    AABB m_AABB;
    int m_Quality;
    bool m_UpdateWhenOffscreen;
    bool m_DirtyAABB;
    bool m_Visible;
    VBO* m_VBO;
    DynamicArray<uint8_t> m_SkinnedVertices;
    uint32_t m_ChannelMask;
    bool m_MeshChanged;
    bool m_SkinDirty;
    void* m_Cloth;
    GPUSkinningInfo* m_GPUSkinning;
    ObjectListNode<Object> m_MeshNode;
    ObjectListNode<SkinnedMeshRenderer> m_ActiveNode;
};

// What the renderers read of the player settings: the "gpuSkinning" switch and the current quality
// level's blendWeights. Installed by the player's hook owners; null answers false and 0.
void SetSkinnedMeshSettingsQueries(bool (*gpuSkinning)(), int (*blendWeights)());

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 0x800);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 0x800);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.Align();
}
