#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Batching.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Renderers/BlendshapePropertyBinding.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace SkinnedMeshRendererDetail
{
const float kActiveBlendShapeWeight = 0.0001f;
// Bone matrices for bounds and palettes live on the stack up to this count.
enum { kStackBones = 31 };
// Stream 0 of a skinned mesh may hold only these channels.
const uint32_t kSkinStreamChannels = kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTangent;

bool (*g_GPUSkinningQuery)() = nullptr;
int (*g_BlendWeightsQuery)() = nullptr;

ObjectListNode<SkinnedMeshRenderer>& ActiveSkinnedMeshRenderers()
{
    static ObjectListNode<SkinnedMeshRenderer> list;
    return list;
}

SkinnedMeshRenderer* Cast(Object* receiver)
{
    return static_cast<SkinnedMeshRenderer*>(static_cast<Component*>(receiver));
}
void SkinnedOnDidModifyMesh(Object* receiver, int, MessageData&) { Cast(receiver)->OnMeshModified(); }
void SkinnedOnDidModifyMeshDelete(Object* receiver, int, MessageData&) { Cast(receiver)->OnMeshDeleted(); }

// count bone matrices: on the stack up to kStackBones, else temporary memory.
class BoneMatrices
{
public:
    explicit BoneMatrices(int count)
        : m_Heap(count > kStackBones ? static_cast<Matrix4x4f*>(VOREL_MALLOC_ALIGNED(
                                           kMemTempAlloc, sizeof(Matrix4x4f) * size_t(count), 16))
                                     : nullptr)
    {
    }
    ~BoneMatrices()
    {
        if (m_Heap)
            VOREL_FREE(kMemTempAlloc, m_Heap);
    }
    BoneMatrices(const BoneMatrices&) = delete;
    BoneMatrices& operator=(const BoneMatrices&) = delete;
    Matrix4x4f* Get() { return m_Heap ? m_Heap : m_Stack; }

private:
    alignas(16) Matrix4x4f m_Stack[kStackBones];
    Matrix4x4f* m_Heap;
};

AABB ToAABB(const MinMaxAABB& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

bool IsEmpty(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
           (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}

int NormaliseBonesPerVertex(int value)
{
    return value <= 1 ? 1 : value == 2 ? 2 : 4;
}

// Runs one deferred palette through the animation module's job function.
struct DeferredJobs
{
    AnimationSkinningJobFunction function;
};
} // namespace SkinnedMeshRendererDetail

using namespace SkinnedMeshRendererDetail;

void SetSkinnedMeshSettingsQueries(bool (*gpuSkinning)(), int (*blendWeights)())
{
    g_GPUSkinningQuery = gpuSkinning;
    g_BlendWeightsQuery = blendWeights;
}

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_CachedMesh(nullptr), m_Bones(kMemDynamicArray),
      m_BoneLookups(kMemDynamicArray), m_BoneLookupRemovals(0), m_SkeletonIndices(kMemDynamicArray), m_BoundAnimator(nullptr), m_BlendShapeChannelCount(0),
      m_BlendShapeWeights(label), m_AABB(Vector3f::zero, Vector3f::zero), m_Quality(0),
      m_UpdateWhenOffscreen(false), m_DirtyAABB(true), m_Visible(false), m_VBO(nullptr),
      m_SkinnedVertices(kMemDynamicArray), m_ChannelMask(0), m_MeshChanged(false), m_SkinDirty(false),
      m_Cloth(nullptr), m_GPUSkinning(nullptr), m_MeshNode(this), m_ActiveNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    ClearAnimatorBinding();
    if (m_GPUSkinning && IsGfxDeviceCreated())
        GetGfxDevice().DeleteGPUSkinningInfo(m_GPUSkinning);
    m_GPUSkinning = nullptr;
    DeleteVertexBuffer();
    m_MeshNode.Unlink();
    m_ActiveNode.Unlink();
    m_SkinnedVertices.ClearAndFree();
    m_BlendShapeWeights.ClearAndFree();
    m_SkeletonIndices.ClearAndFree();
    m_Bones.ClearAndFree();
    m_BoneLookups.ClearAndFree();
}

void SkinnedMeshRenderer::DeleteVertexBuffer()
{
    if (m_VBO && IsGfxDeviceCreated())
        GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = nullptr;
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB(Vector3f::zero, Vector3f::zero);
}

void SkinnedMeshRenderer::CreateGPUSkinning()
{
    if (!m_GPUSkinning && IsGfxDeviceCreated())
        m_GPUSkinning = GetGfxDevice().CreateGPUSkinningInfo();
}

void SkinnedMeshRenderer::AfterLoad(AwakeFromLoadMode mode)
{
    CreateGPUSkinning();
    Super::AfterLoad(mode);
    UpdateCachedMesh();
    UpdateActiveListMembership(IsActiveInHierarchy());
    SetTransformDirty();
    m_BlendShapeWeights.resize(size_t(m_BlendShapeChannelCount), 0.0f);
}

void SkinnedMeshRenderer::Deactivate(int operation)
{
    Super::Deactivate(operation);
    m_ActiveNode.Unlink();
    ClearAnimatorBinding();
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh ? mesh->GetInstanceID() : 0);
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh != m_CachedMesh)
    {
        m_MeshChanged = true;
        m_CachedMesh = mesh;
        SetDirty();
        SetTransformDirty();
        m_MeshNode.Unlink();
        if (mesh)
            mesh->AddObjectUser(m_MeshNode);
    }
    m_BlendShapeChannelCount = mesh ? mesh->GetBlendShapeCount() : 0;
    ClearAnimatorBinding();
}

void SkinnedMeshRenderer::OnMeshDeleted()
{
    m_CachedMesh = nullptr;
    m_BlendShapeChannelCount = 0;
}

uint32_t SkinnedMeshRenderer::GetMeshID() const
{
    return m_CachedMesh ? uint32_t(m_CachedMesh->GetMeshID()) : 0u;
}

void SkinnedMeshRenderer::SetBones(const DynamicArray<PPtr<Transform>>& bones)
{
    m_Bones.assign(bones.begin(), bones.end());
    if (!m_Bones.empty())
        ClearAnimatorBinding();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    SetInUpdateList(IsActiveInHierarchy());
    SetDirty();
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    int value = m_Quality;
    if (value < 1)
        value = g_BlendWeightsQuery ? g_BlendWeightsQuery() : 0;
    // Automatic without a quality level: the mesh's full four influences.
    return value < 1 ? 4 : NormaliseBonesPerVertex(value);
}

AABB SkinnedMeshRenderer::GetLocalAABB()
{
    if (IsTransformDirty() || IsBoundsDirty())
    {
        UpdateTransformInfo();
        ClearDirtyFlags();
    }
    return m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& box)
{
    m_AABB = box;
    m_DirtyAABB = false;
    SetDirty();
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    const int count = std::min(m_BlendShapeChannelCount, int(m_BlendShapeWeights.size()));
    return index >= 0 && index < count ? m_BlendShapeWeights[size_t(index)] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value)
{
    if (index < 0 || index >= m_BlendShapeChannelCount)
    {
        VOREL_ERROR_FORMAT("Array index (%d) is out of bounds (size=%d)", index, int(m_BlendShapeWeights.size()));
        return;
    }
    if (size_t(index) >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize(size_t(m_BlendShapeChannelCount), 0.0f);
    m_BlendShapeWeights[size_t(index)] = value;
}

Transform& SkinnedMeshRenderer::GetActualRootBone() const
{
    if (Transform* root = m_RootBone.Get())
        return *root;
    return GetTransformForRendering();
}

// Active list, visibility and the update list ------------------------------------------------

void SkinnedMeshRenderer::UpdateActiveListMembership(bool active)
{
    if (m_Visible && GetEnabled() && active)
    {
        if (!m_ActiveNode.IsInList())
            ActiveSkinnedMeshRenderers().PushBack(m_ActiveNode);
    }
    else
        m_ActiveNode.Unlink();
}

int SkinnedMeshRenderer::GetActiveRendererCount()
{
    int count = 0;
    ObjectListNode<SkinnedMeshRenderer>& list = ActiveSkinnedMeshRenderers();
    for (ObjectListNode<SkinnedMeshRenderer>* n = list.Next(); n != &list; n = n->Next())
        ++count;
    return count;
}

void SkinnedMeshRenderer::BecameVisible()
{
    m_Visible = true;
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        SetTransformDirty();
    UpdateActiveListMembership(IsActiveInHierarchy());
    m_SkinDirty = true;
    Super::BecameVisible();
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_Visible = false;
    UpdateActiveListMembership(IsActiveInHierarchy());
    Super::BecameInvisible();
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    const bool active = IsActiveInHierarchy();
    if (GetEnabled() && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        SetInUpdateList(true);
        SetTransformDirty();
    }
    UpdateActiveListMembership(active);
    Super::UpdateRenderer();
}

// Animator binding ---------------------------------------------------------------------------

void SkinnedMeshRenderer::AnimatorEventCallback(void* userData, Object*, int eventCode)
{
    if (eventCode == kEventAnimatorClearBindings || eventCode == kEventWillDestroy)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearAnimatorBinding();
}

void SkinnedMeshRenderer::ClearAnimatorBinding()
{
    if (!m_BoundAnimator)
        return;
    EventList::RemoveEventCallback(*m_BoundAnimator, &AnimatorEventCallback, this);
    m_SkeletonIndices.ClearAndFree();
    m_BoundAnimator = nullptr;
}

bool SkinnedMeshRenderer::BindToAnimator()
{
    ClearAnimatorBinding();
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return false;
    DynamicArray<uint32_t>& hashes = mesh->GetBoneNameHashes();
    if (hashes.size() != mesh->GetBindposes().size())
    {
        VOREL_ERROR_OBJECT("Bones do not match bindpose.", mesh->GetInstanceID());
        return false;
    }
    GameObject* gameObject = GetGameObjectPtr();
    Component* animator = gameObject ? gameObject->QueryComponentByDerivedClass(ClassID::Animator) : nullptr;
    IAnimation* module = GetAnimationModule();
    if (!animator || !module)
        return false;
    m_BoundAnimator = animator;
    m_SkeletonIndices.resize_uninitialized(hashes.size());
    if (!module->GetSkeletonIndices(*animator, hashes.data(), int(hashes.size()), m_SkeletonIndices.data()))
        m_SkeletonIndices.ClearAndFree();
    EventList::AddEventCallback(*animator, &AnimatorEventCallback, this);
    return true;
}

// Bones and bounds ---------------------------------------------------------------------------

bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count)
{
    Mesh* mesh = m_CachedMesh;
    if (m_Bones.empty() && mesh && !mesh->GetBindposes().empty())
    {
        IAnimation* module = GetAnimationModule();
        if (!module)
            return false;
        if (m_SkeletonIndices.empty() || !m_BoundAnimator)
            BindToAnimator();
        if (m_SkeletonIndices.empty() || !m_BoundAnimator || int(m_SkeletonIndices.size()) < count)
            return false;
        return module->GetBoneWorldMatrices(*m_BoundAnimator, m_SkeletonIndices.data(), count, out);
    }
    if (int(m_Bones.size()) < count)
        return false;
    const uint32_t removals = GetObjectRemovalCount();
    const bool lookupsValid = removals == m_BoneLookupRemovals;
    if (!lookupsValid || m_BoneLookups.size() != m_Bones.size())
    {
        m_BoneLookups.resize_uninitialized(m_Bones.size());
        for (BoneLookup& lookup : m_BoneLookups)
            lookup = BoneLookup{0, nullptr};
        m_BoneLookupRemovals = removals;
    }
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (Transform* bone = LookUpBone(size_t(i), lookupsValid))
        {
            bone->CalculateLocalToWorldMatrix(out[i]);
            any = true;
        }
        else
            out[i].SetIdentity();
    }
    return any;
}

Transform* SkinnedMeshRenderer::LookUpBone(size_t index, bool lookupsValid)
{
    BoneLookup& lookup = m_BoneLookups[index];
    const int id = m_Bones[index].GetInstanceID();
    if (lookupsValid && lookup.transform && lookup.instanceID == id)
        return lookup.transform;
    lookup.instanceID = id;
    lookup.transform = m_Bones[index].Get();
    return lookup.transform;
}

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& root, Matrix4x4f* palette, int count)
{
    if (!m_CachedMesh || int(m_CachedMesh->GetBindposes().size()) < count || !GetBoneWorldMatrices(palette, count))
        return false;
    MultiplyMatrixArray4x4(&root, palette, m_CachedMesh->GetBindposes().data(), palette, size_t(count));
    return true;
}

bool SkinnedMeshRenderer::CalculateSkinnedBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out)
{
    Mesh* mesh = m_CachedMesh;
    if (!mesh || mesh->GetMaxBoneIndex() >= count || mesh->GetMinBoneIndex() < 0)
        return false;
    const DynamicArray<MinMaxAABB>& bones = mesh->GetCachedBonesBounds();
    if (int(bones.size()) < count)
        return false;
    out = MinMaxAABB();
    for (int i = 0; i < count; ++i)
    {
        if (IsEmpty(bones[size_t(i)]))
            continue;
        AABB transformed;
        TransformAABBByMatrix(ToAABB(bones[size_t(i)]), matrices[i], transformed);
        out.Encapsulate(transformed.GetMin());
        out.Encapsulate(transformed.GetMax());
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateRootBoundsFromPose(AABB& out)
{
    if (!m_CachedMesh)
        return false;
    const int count = int(m_CachedMesh->GetBindposes().size());
    BoneMatrices bones(count);
    if (!GetBoneWorldMatrices(bones.Get(), count))
        return false;
    const Matrix4x4f worldToRoot = GetActualRootBone().GetWorldToLocalMatrix();
    for (int i = 0; i < count; ++i)
        MultiplyMatrix4x4(&worldToRoot, &bones.Get()[i], &bones.Get()[i]);
    MinMaxAABB box;
    if (!CalculateSkinnedBounds(bones.Get(), count, box))
        return false;
    out = ToAABB(box);
    return true;
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform& root = GetActualRootBone();
    Vector3f position;
    Quaternionf rotation;
    const int scaleType = root.GetPositionRotationAndScaleType(position, rotation);
    Mesh* mesh = m_CachedMesh;
    const bool boneWeights = mesh && mesh->HasBoneWeights();
    TransformInfo& info = m_TransformInfo;
    if (mesh && !boneWeights && scaleType != 0)
    {
        info.worldMatrix = root.GetLocalToWorldMatrix();
        float uniformScale = 1.0f;
        info.transformType = ClassifyMatrixScale(info.worldMatrix, uniformScale, 0.00001f);
        info.invScale = info.transformType == kUniformScaleTransform ? 1.0f / uniformScale : 1.0f;
    }
    else
    {
        info.worldMatrix.SetTR(position, rotation);
        info.transformType = scaleType & kOddNegativeScaleTransform;
        info.invScale = 1.0f;
    }
    if (GetBonesPerVertex() != 1)
        info.transformType |= kNonUniformScaleTransform;

    if (m_UpdateWhenOffscreen && (boneWeights || !mesh))
    {
        const int count = mesh ? int(mesh->GetBindposes().size()) : 0;
        BoneMatrices bones(count);
        MinMaxAABB box;
        if (mesh && GetBoneWorldMatrices(bones.Get(), count) && CalculateSkinnedBounds(bones.Get(), count, box))
        {
            info.worldAABB = ToAABB(box);
            InverseTransformAABBByPositionRotation(info.worldAABB, position, rotation, info.localAABB);
            return;
        }
    }
    if (m_DirtyAABB)
    {
        if (mesh && !boneWeights)
        {
            m_AABB = mesh->GetBounds();
            m_DirtyAABB = false;
        }
        else if (CalculateRootBoundsFromPose(m_AABB))
            m_DirtyAABB = false;
        else
            m_AABB = AABB(Vector3f::zero, Vector3f::zero);
    }
    if (scaleType != 0)
    {
        Matrix4x4f full;
        root.CalculateLocalToWorldMatrix(full);
        TransformAABBByMatrix(m_AABB, full, info.worldAABB);
        Matrix4x4f rootInverse;
        rootInverse.SetTRInverse(position, rotation);
        Matrix4x4f local;
        MultiplyMatrix4x4(&rootInverse, &full, &local);
        TransformAABBByMatrix(m_AABB, local, info.localAABB);
    }
    else
    {
        TransformAABBByPositionRotation(m_AABB, position, rotation, info.worldAABB);
        info.localAABB = m_AABB;
    }
}

// Skinning -----------------------------------------------------------------------------------

int SkinnedMeshRenderer::CountActiveBlendShapes() const
{
    const int count = std::min(m_BlendShapeChannelCount, int(m_BlendShapeWeights.size()));
    for (int i = count - 1; i >= 0; --i)
        if (m_BlendShapeWeights[size_t(i)] > kActiveBlendShapeWeight)
            return i + 1;
    return 0;
}

bool SkinnedMeshRenderer::PrepareVertexBuffer(bool skinning, bool blendShapes, bool gpu, int flags)
{
    if (!skinning && !blendShapes)
        return false;
    GfxDevice& device = GetGfxDevice();
    bool created = false;
    auto create = [&](bool dynamic) {
        m_VBO = device.CreateVBO();
        if (dynamic)
            m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
        m_VBO->SetIndicesDynamic(false);
        created = true;
    };
    if (blendShapes)
    {
        // A buffer made for GPU skinning is static: the CPU job needs a mappable one.
        if (m_VBO && m_VBO->GetStreamMode(0) != kStreamModeDynamic)
        {
            if (m_GPUSkinning && m_GPUSkinning->GetDestVBO() == m_VBO)
                m_GPUSkinning->SetDestVBO(nullptr);
            DeleteVertexBuffer();
        }
        if (!m_VBO && !(flags & kSkinNoVertexBuffer))
            create(true);
    }
    else
    {
        if (m_VBO && (m_VBO->GetStreamMode(0) == kStreamModeDynamic) == gpu)
        {
            if (m_GPUSkinning && m_GPUSkinning->GetDestVBO() == m_VBO)
                m_GPUSkinning->SetDestVBO(nullptr);
            DeleteVertexBuffer();
        }
        if (!m_VBO && !(flags & kSkinNoVertexBuffer))
            create(!gpu);
    }
    if (!m_VBO)
        return true;
    if (created)
        m_CachedMesh->CopyToVBO(m_ChannelMask, *m_VBO);
    else if (!(flags & kSkinNoVertexBuffer))
    {
        if (!gpu && (m_MeshChanged || m_VBO->IsVertexBufferLost()))
        {
            m_CachedMesh->CopyToVBO(m_ChannelMask, *m_VBO);
            m_MeshChanged = false;
        }
        else if (gpu && m_MeshChanged)
            m_CachedMesh->CopyToVBO(m_ChannelMask, *m_VBO);
    }
    if (created && !gpu)
        m_MeshChanged = false;
    return true;
}

bool SkinnedMeshRenderer::PrepareSkin(uint32_t channelMask, int flags, SkinningJob& job, DeferredSkinPalette* deferred)
{
    m_SkinDirty = false;
    Mesh* mesh = m_CachedMesh;
    if (!mesh || mesh->GetSubMeshCount() == 0)
        return false;
    const int activeShapes = CountActiveBlendShapes();
    const int bindPoses = int(mesh->GetBindposes().size());
    if (bindPoses >= 1 && (mesh->GetMaxBoneIndex() >= bindPoses || mesh->GetMinBoneIndex() < 0))
    {
        VOREL_ERROR_OBJECT("Bone influences do not match bones.", GetInstanceID());
        return false;
    }
    const bool skinning = bindPoses >= 1 && mesh->HasBoneWeights();
    const bool blendShapes = skinning ? activeShapes > 0 : mesh->GetBlendShapeCount() > 0;
    const bool gpu = !m_Cloth && m_GPUSkinning && g_GPUSkinningQuery && g_GPUSkinningQuery() &&
                     (flags & kSkinAllowGPU) && skinning && !blendShapes;

    mesh->EnsureColorChannel(channelMask);
    m_ChannelMask = mesh->GetAvailableChannels();
    if (!PrepareVertexBuffer(skinning, blendShapes, gpu, flags))
        return false;

    job.boneCount = skinning ? bindPoses : 0;
    job.blendshapeCount = blendShapes ? activeShapes : 0;
    job.vertexCount = int32_t(mesh->GetVertexCount());
    job.memExport = gpu;
    job.Allocate();

    if (skinning)
    {
        job.bonesPerVertex = GetBonesPerVertex();
        job.compactSkin = mesh->GetBoneWeights(job.bonesPerVertex);
        Transform& root = GetActualRootBone();
        Matrix4x4f rootMatrix;
        if (flags & kSkinRootPositionOnly)
            rootMatrix.SetTranslate(-root.GetPosition());
        else
            rootMatrix = root.GetWorldToLocalMatrixNoScale();
        Matrix4x4f* palette = reinterpret_cast<Matrix4x4f*>(job.cachedPose);
        bool filled = false;
        if (deferred && m_Bones.empty() && bindPoses > 0)
        {
            IAnimation* module = GetAnimationModule();
            if ((m_SkeletonIndices.empty() || !m_BoundAnimator) && !BindToAnimator())
            {
                job.Release();
                return false;
            }
            const void* pose = module && m_BoundAnimator ? module->GetGlobalSpaceSkeletonPose(*m_BoundAnimator) : nullptr;
            if (pose && int(m_SkeletonIndices.size()) >= bindPoses)
            {
                deferred->pose = pose;
                deferred->skeletonIndices = m_SkeletonIndices.data();
                deferred->rootMatrix = rootMatrix;
                deferred->boneCount = bindPoses;
                deferred->bindPoses = mesh->GetBindposes().data();
                deferred->palette = palette;
                filled = true;
            }
        }
        if (!filled && !CalculateSkinMatrices(rootMatrix, palette, bindPoses))
        {
            job.Release();
            return false;
        }
    }
    if (blendShapes && job.blendshapeCount > 0)
    {
        std::memcpy(job.blendshapeWeights, m_BlendShapeWeights.data(), sizeof(float) * size_t(job.blendshapeCount));
        job.blendshapes = &mesh->GetBlendShapeData();
    }

    const VertexData& vertices = mesh->GetVertexData();
    const StreamInfo& stream = vertices.GetStream(0);
    job.inVertices = vertices.GetDataPtr() ? vertices.GetDataPtr() + stream.offset : nullptr;
    job.inStride = job.outStride = stream.stride;
    if (stream.channelMask & ~kSkinStreamChannels)
        VOREL_ERROR_FORMAT("Skinned mesh stream should contain only positions, normals and tangents. channelMask was %x",
                           stream.channelMask);
    if (gpu)
        return true;
    // The job reads packed float streams only.
    if (job.inStride != 12 && job.inStride != 24 && job.inStride != 40)
    {
        job.Release();
        return false;
    }
    const ChannelInfo& normal = vertices.GetChannel(kVertexChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kVertexChannelTangent);
    job.skinNormals = normal.IsValid() && normal.stream == 0;
    job.normalOffset = job.skinNormals ? normal.offset : 0;
    job.skinTangents = tangent.IsValid() && tangent.stream == 0;
    job.tangentOffset = job.skinTangents ? tangent.offset : 0;
    if (flags & kSkinToMemory)
    {
        m_SkinnedVertices.resize_uninitialized(size_t(job.outStride) * size_t(job.vertexCount));
        job.outVertices = m_SkinnedVertices.data();
    }
    return true;
}

bool SkinnedMeshRenderer::PrepareSkinGPU(uint32_t channelMask, int flags, SkinningJob& job,
                                         DeferredSkinPalette* deferred)
{
    if (!PrepareSkin(channelMask, flags, job, deferred))
        return false;
    if (job.memExport && m_GPUSkinning && (!m_GPUSkinning->GetDestVBO() || m_MeshChanged))
    {
        VertexBufferData data;
        m_CachedMesh->GetVertexBufferData(data, m_ChannelMask);
        m_GPUSkinning->SetVertexCount(data.vertexCount);
        m_GPUSkinning->SetChannelMask(data.streams[0].channelMask);
        m_GPUSkinning->SetStride(data.streams[0].stride);
        m_GPUSkinning->SetDestVBO(m_VBO);
        m_GPUSkinning->SetBonesPerVertex(job.bonesPerVertex);
        const uint8_t* source = data.buffer ? data.buffer + data.streams[0].offset : nullptr;
        GetGfxDevice().UpdateSkinSourceData(m_GPUSkinning, source, m_CachedMesh->GetBoneWeights(job.bonesPerVertex),
                                            m_MeshChanged);
    }
    if (job.memExport)
    {
        job.gpuSkin = m_GPUSkinning;
        m_MeshChanged = false;
    }
    return true;
}

void SkinnedMeshRenderer::ExecuteSkin(SkinningJob& job, bool lastGPUJob, uintptr_t drawHandle, int flags)
{
    GfxDevice& device = GetGfxDevice();
    if (job.memExport)
    {
        device.UpdateSkinBonePoses(job.gpuSkin, job.boneCount, job.cachedPose);
        job.Release();
        device.SkinOnGPU(job.gpuSkin, lastGPUJob);
        device.GetFrameStats().AddDrawCall(0, job.vertexCount);
        return;
    }
    m_CachedMesh->SetDeviceCacheHandle(drawHandle);
    device.SkinMesh(job, (flags & kSkinToMemory) ? nullptr : m_VBO);
}

void SkinnedMeshRenderer::PassVerticesToCloth()
{
    if (!m_Cloth || m_SkinnedVertices.empty() || !m_CachedMesh)
        return;
    IPhysics* physics = GetPhysicsModule();
    if (!physics)
        return;
    const VertexData& vertices = m_CachedMesh->GetVertexData();
    const ChannelInfo& normal = vertices.GetChannel(kVertexChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kVertexChannelTangent);
    const uint8_t* base = m_SkinnedVertices.data();
    physics->SetSkinnedClothVertices(m_Cloth, base, normal.IsValid() && normal.stream == 0 ? base + normal.offset : nullptr,
                                     tangent.IsValid() && tangent.stream == 0 ? base + tangent.offset : nullptr,
                                     int(vertices.GetStream(0).stride));
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(int framePass, std::vector<SkinnedMeshRenderer*>* out)
{
    const bool playing = IsWorldPlaying();
    const int flags = framePass ? kSkinAllowGPU : playing ? (kSkinToMemory | kSkinRootPositionOnly) : kSkinToMemory;
    const int count = GetActiveRendererCount();
    if (out)
        out->clear();
    if (count == 0)
        return;
    struct Slot
    {
        SkinnedMeshRenderer* renderer;
        SkinningJob job;
        DeferredSkinPalette deferred;
        bool deferredFilled;
    };
    Slot* slots = static_cast<Slot*>(VOREL_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Slot) * size_t(count), 16));
    int prepared = 0, deferredCount = 0, lastGPU = -1;
    ObjectListNode<SkinnedMeshRenderer>& list = ActiveSkinnedMeshRenderers();
    for (ObjectListNode<SkinnedMeshRenderer>* n = list.Next(); n != &list && prepared < count; n = n->Next())
    {
        SkinnedMeshRenderer* renderer = n->GetOwner();
        const bool clothRenderer = renderer->m_Cloth && playing;
        if (clothRenderer == (framePass != 0))
            continue;
        Slot& slot = slots[prepared];
        new (&slot.job) SkinningJob();
        std::memset(static_cast<void*>(&slot.deferred), 0, sizeof(slot.deferred));
        if (!renderer->PrepareSkinGPU(renderer->m_ChannelMask, flags, slot.job, &slot.deferred))
            continue;
        slot.renderer = renderer;
        slot.deferredFilled = slot.deferred.pose != nullptr;
        deferredCount += slot.deferredFilled ? 1 : 0;
        if (slot.job.memExport)
            lastGPU = prepared;
        ++prepared;
    }
    if (deferredCount > 0)
    {
        IAnimation* module = GetAnimationModule();
        AnimationSkinningJobFunction function = module ? module->GetSkinningJobFunction() : nullptr;
        JobScheduler* scheduler = GetJobScheduler();
        if (function)
        {
            const JobGroupID group = scheduler ? scheduler->BeginGroup(deferredCount) : -1;
            for (int i = 0; i < prepared; ++i)
                if (slots[i].deferredFilled &&
                    (group < 0 || !scheduler->SubmitJob(group, function, &slots[i].deferred, nullptr)))
                    function(&slots[i].deferred);
            if (group >= 0)
                scheduler->WaitForGroup(group);
        }
    }
    if (prepared > 0)
    {
        GfxDevice& device = GetGfxDevice();
        const uintptr_t handle = device.GetCachedDrawHandle();
        device.BeginSkinning(prepared);
        for (int i = 0; i < prepared; ++i)
            slots[i].renderer->ExecuteSkin(slots[i].job, i == lastGPU, handle, flags);
        device.EndSkinning();
        device.FinishCachedDraw();
    }
    if (!framePass)
        for (int i = 0; i < prepared; ++i)
            slots[i].renderer->PassVerticesToCloth();
    if (out)
        for (int i = 0; i < prepared; ++i)
            out->push_back(slots[i].renderer);
    VOREL_FREE(kMemTempAlloc, slots);
}

void SkinnedMeshRenderer::UploadSkinnedVertices(const std::vector<SkinnedMeshRenderer*>& renderers)
{
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        if (renderer->m_SkinnedVertices.empty() || !renderer->m_VBO)
            continue;
        VertexStreamData mapped = {};
        if (!renderer->m_VBO->MapVertexStream(mapped, 0))
            continue;
        const size_t room = size_t(mapped.stride) * size_t(mapped.vertexCount);
        std::memcpy(mapped.buffer, renderer->m_SkinnedVertices.data(),
                    std::min(room, renderer->m_SkinnedVertices.size()));
        renderer->m_VBO->UnmapVertexStream(0);
    }
}

bool SkinnedMeshRenderer::SkinImmediate(uint32_t channelMask)
{
    GfxDevice& device = GetGfxDevice();
    const uintptr_t handle = device.GetCachedDrawHandle();
    device.BeginSkinning(1);
    SkinningJob job;
    const bool prepared = PrepareSkinGPU(channelMask, 0, job, nullptr);
    if (prepared)
        ExecuteSkin(job, true, handle, 0);
    device.EndSkinning();
    device.FinishCachedDraw();
    return prepared;
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return;
    if (!mesh->HasBoneWeights() && mesh->GetBlendShapeCount() == 0)
    {
        VOREL_ERROR_OBJECT("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.",
                           GetInstanceID());
        return;
    }
    uint32_t wanted = channels.GetSourceMap();
    if (m_Cloth)
        wanted |= kVertexMaskNormal;
    if (m_SkinDirty || m_MeshChanged || !m_VBO || m_VBO->IsVertexBufferLost())
        if (!SkinImmediate(wanted))
            return;
    if (!m_VBO)
        return;
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawMeshSubsetWithVBO(*m_VBO, *mesh, channels, subsetIndex);
}

void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return;
    const PPtr<Transform> savedRoot = m_RootBone;
    m_RootBone = PPtr<Transform>();
    SkinningJob job;
    if (!PrepareSkin(mesh->GetAvailableChannels(), kSkinNoVertexBuffer, job, nullptr))
    {
        m_RootBone = savedRoot;
        return;
    }
    target.ReleaseDeviceCache();
    target.SetBoneWeights(nullptr, 0);
    const VertexData& source = mesh->GetVertexData();
    VertexStreamsLayout streams;
    VertexChannelsLayout formats;
    source.GetStreamMasks(streams);
    source.GetChannelFormats(formats);
    target.ResizeVertices(uint32_t(job.vertexCount), m_ChannelMask, streams, formats);
    VertexData& dest = target.GetVertexData();
    job.outVertices = dest.GetDataPtr() + dest.GetStream(0).offset;
    job.outStride = dest.GetStream(0).stride;
    RunSkinningJob(job);
    job.Release();
    VertexData::CopyChannels(size_t(job.vertexCount), m_ChannelMask & ~source.GetStream(0).channelMask, source, dest);
    target.CopyIndicesAndSubMeshesFrom(*mesh);
    target.SetChannelsDirty(m_ChannelMask, true);

    const int count = int(mesh->GetBindposes().size());
    BoneMatrices bones(count);
    if (count > 0 && GetBoneWorldMatrices(bones.Get(), count))
    {
        const Matrix4x4f toRoot = GetActualRootBone().GetWorldToLocalMatrixNoScale();
        for (int i = 0; i < count; ++i)
            MultiplyMatrix4x4(&toRoot, &bones.Get()[i], &bones.Get()[i]);
        MinMaxAABB box;
        if (CalculateSkinnedBounds(bones.Get(), count, box) && !IsEmpty(box))
            target.SetBounds(ToAABB(box));
    }
    else if (count == 0)
        target.RecalculateBounds();
    m_RootBone = savedRoot;
}

// Class --------------------------------------------------------------------------------------

void SkinnedMeshRenderer::InitializeClass()
{
    RegisterMessageHandler(ClassID::SkinnedMeshRenderer, Messages::OnDidModifyMeshDelete, &SkinnedOnDidModifyMeshDelete,
                           ClassID::Mesh);
    RegisterMessageHandler(ClassID::SkinnedMeshRenderer, Messages::OnDidModifyMesh, &SkinnedOnDidModifyMesh,
                           kMessageParamNone);
    RegisterSerializedFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterSerializedFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    BlendshapePropertyBinding::Register();
    RegisterCPUSkinning(&SkinningJobEntry, [](SkinningJob& job) { job.Release(); });
}

void SkinnedMeshRenderer::CleanupClass()
{
    BlendshapePropertyBinding::Unregister();
    ActiveSkinnedMeshRenderers().Unlink();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)
VOREL_IMPLEMENT_CLASS(SkinnedMeshRenderer, &SkinnedMeshRenderer::InitializeClass, nullptr,
                      &SkinnedMeshRenderer::CleanupClass)
