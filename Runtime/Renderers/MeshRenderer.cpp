#include "Runtime/Renderers/MeshRenderer.h"

#include "Runtime/GfxDevice/Batching.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Renderers/DrawBatcher.h"

#include <algorithm>
#include <limits>

struct MeshRenderer::ScaledMesh
{
    Matrix4x4f matrix;
    int meshID;
};

namespace MeshRendererDetail
{
enum : uint32_t
{
    kDynamicBatchMaxVertices = 300,
    kDynamicBatchMaxAttributes = 900,
    kDynamicBatchVertexLimit = 65536,
    kDynamicBatchIndexLimit = 32000
};

MeshRenderer* Cast(Object* receiver) { return static_cast<MeshRenderer*>(static_cast<Component*>(receiver)); }

void MeshRendererTransformChanged(Object* receiver, int, MessageData& data) { Cast(receiver)->OnTransformChanged(int(data.data)); }
void OnDidModifyMeshBounds(Object* receiver, int, MessageData&) { Cast(receiver)->OnMeshModified(false); }
void OnDidModifyMesh(Object* receiver, int, MessageData&) { Cast(receiver)->OnMeshModified(true); }
void OnDidModifyMeshDelete(Object* receiver, int, MessageData&) { Cast(receiver)->OnMeshDeleted(); }

int CountBits(uint32_t mask)
{
    return __builtin_popcount(mask);
}

bool IsStrip(int topology) { return topology == kPrimitiveTriangleStrip; }

// One entry's mesh and the vertex buffer for the pass's channels; null when either is missing.
struct Resolved
{
    MeshRenderer* renderer;
    Mesh* mesh;
    VBO* vbo;
};

Resolved Resolve(const BatchEntry& entry, uint32_t sourceChannels)
{
    MeshRenderer* renderer = static_cast<MeshRenderer*>(entry.renderer);
    Mesh* mesh = renderer->GetMeshForRendering();
    VBO* vbo = mesh ? mesh->GetSharedVBO(sourceChannels) : nullptr;
    return Resolved{renderer, mesh, vbo};
}

void DrawEntriesAlone(const BatchEntry* entries, size_t first, size_t end, const ChannelAssigns& channels,
               uint32_t sourceChannels, const MaterialPropertyBlock* block, float savedInverseScale)
{
    GfxDevice& device = GetGfxDevice();
    for (size_t i = first; i < end; ++i)
    {
        const Resolved r = Resolve(entries[i], sourceChannels);
        if (!r.mesh || !r.vbo)
            continue;
        if (block)
            device.SetMaterialProperties(*block);
        device.SetInverseScale(savedInverseScale);
        SetupObjectMatrix(entries[i].matrix, entries[i].transformType);
        DrawMeshSubsetWithVBO(*r.vbo, *r.mesh, channels, entries[i].subsetIndex);
    }
}
} // namespace MeshRendererDetail

using namespace MeshRendererDetail;

bool CanDynamicBatch(const Mesh& mesh, uint32_t sourceChannels, uint32_t vertexCount)
{
    return mesh.GetStreamCompression() == 0 && !mesh.GetIndexBuffer().empty() &&
           vertexCount <= kDynamicBatchMaxVertices &&
           vertexCount * uint32_t(CountBits(sourceChannels)) <= kDynamicBatchMaxAttributes;
}

const SubMesh& GetMeshSubMesh(const Mesh& mesh, int index)
{
    static const SubMesh kNone = {};
    const size_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return kNone;
    return mesh.GetSubMesh(std::min(size_t(std::max(index, 0)), count - 1));
}

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_MeshNode(this), m_CachedMesh(nullptr), m_ScaledMesh(nullptr),
      m_ScaledMeshDirty(true), m_MeshWasModified(false)
{
}

MeshRenderer::~MeshRenderer()
{
    DestroyScaledMesh();
    m_MeshNode.Unlink();
}

void MeshRenderer::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(int operation)
{
    Super::Deactivate(operation);
    DestroyScaledMesh();
}

void MeshRenderer::SetSubsetIndex(int materialIndex, int subset)
{
    Super::SetSubsetIndex(materialIndex, subset);
    DestroyScaledMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_MeshReference = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_MeshReference.Get();
    if (mesh == m_CachedMesh)
        return;
    if (m_CachedMesh)
    {
        // A new mesh is not the one the static batch was built from.
        ClearSubsetIndices();
        SetDirty();
    }
    m_ScaledMeshDirty = true;
    m_MeshWasModified = true;
    m_CachedMesh = mesh;
    SetTransformDirty();
    SetDirty();
    m_MeshNode.Unlink();
    if (mesh)
        mesh->AddObjectUser(m_MeshNode);
}

void MeshRenderer::OnTransformChanged(int mask)
{
    if (mask & kScaleChanged)
        m_ScaledMeshDirty = true;
    SetTransformDirty();
    SetDirty();
}

void MeshRenderer::OnMeshModified(bool contentsChanged)
{
    if (contentsChanged)
    {
        m_MeshWasModified = true;
        m_ScaledMeshDirty = true;
    }
    SetTransformDirty();
    SetDirty();
}

Mesh* MeshRenderer::GetScaledMesh() const
{
    return m_ScaledMesh ? InstanceIDToObjectOfClass<Mesh>(m_ScaledMesh->meshID) : nullptr;
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh)
    {
        if (Mesh* copy = GetScaledMesh())
            DeleteObjectLocked(copy);
        delete m_ScaledMesh;
        m_ScaledMesh = nullptr;
    }
    m_ScaledMeshDirty = false;
}

Mesh* MeshRenderer::UpdateMeshForRendering()
{
    if (!m_CachedMesh)
        return nullptr;
    if (!m_ScaledMeshDirty || !GetSubsetIndices().empty())
    {
        Mesh* copy = GetScaledMesh();
        return copy ? copy : m_CachedMesh;
    }
    m_ScaledMeshDirty = false;
    Matrix4x4f renderMatrix, scaleMatrix;
    float uniformScale = 1.0f;
    const int flags = GetTransformForRendering().CalculateRenderMatrixAndScale(renderMatrix, scaleMatrix, uniformScale);
    if (!(flags & kNonUniformScaleTransform) || !m_CachedMesh->GetVertexData().GetDataPtr())
    {
        DestroyScaledMesh();
        m_MeshWasModified = false;
        return m_CachedMesh;
    }
    Mesh* copy = GetScaledMesh();
    if (copy && CompareApproximately(m_ScaledMesh->matrix, scaleMatrix, 0.00001f) && !m_MeshWasModified)
        return copy;
    if (!copy)
    {
        copy = Mesh::Produce(kMemBaseObject);
        copy->Reset();
        copy->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        copy->SetHideFlags(13);
        if (!m_ScaledMesh)
            m_ScaledMesh = new ScaledMesh();
        m_ScaledMesh->meshID = copy->GetInstanceID();
    }
    m_MeshWasModified = false;
    m_ScaledMesh->matrix = scaleMatrix;
    copy->CopyTransformed(*m_CachedMesh, scaleMatrix);
    return copy;
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& local = m_TransformInfo.localAABB;
    if (!m_CachedMesh)
    {
        local = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const DynamicArray<uint32_t>& subsets = GetSubsetIndices();
    if (subsets.empty())
    {
        local = m_CachedMesh->GetBounds();
        return;
    }
    if (GetMaterialCount() == 1)
    {
        local = GetMeshSubMesh(*m_CachedMesh, GetSubsetIndex(0)).localAABB;
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        const AABB& box = GetMeshSubMesh(*m_CachedMesh, GetSubsetIndex(i)).localAABB;
        const Vector3f mn = box.GetMin(), mx = box.GetMax();
        lo = Vector3f(std::min(lo.x, mn.x), std::min(lo.y, mn.y), std::min(lo.z, mn.z));
        hi = Vector3f(std::max(hi.x, mx.x), std::max(hi.y, mx.y), std::max(hi.z, mx.z));
    }
    local = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = GetMeshForRendering();
    if (!mesh)
        return;
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawMeshRaw(channels, *mesh, subsetIndex);
}

int MeshRenderer::GetStaticBatchIndex() const
{
    return !GetSubsetIndices().empty() && m_CachedMesh ? m_CachedMesh->GetInstanceID() : 0;
}

uint32_t MeshRenderer::GetMeshID() const
{
    return m_CachedMesh ? uint32_t(m_CachedMesh->GetMeshID()) : 0u;
}

void MeshRenderer::RenderMultiple(const BatchEntry* entries, size_t count, const ChannelAssigns& channels)
{
    if (count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const float savedInverseScale = device.GetBuiltinParamValues().GetInstanceVectorParam().w;
    const MaterialPropertyBlock* block = entries[0].renderer->GetPropertyBlockPtr();
    if (block)
        device.SetMaterialProperties(*block);
    const uint32_t sourceChannels = channels.GetSourceMap();
    const bool dynamicBatching = IsDynamicBatchingEnabled();

    size_t i = 0;
    while (i < count)
    {
        const BatchEntry& first = entries[i];
        const Resolved r = Resolve(first, sourceChannels);
        if (!r.mesh || !r.vbo)
        {
            ++i;
            continue;
        }
        const int staticIndex = r.renderer->GetStaticBatchIndex();
        const SubMesh& sub = GetMeshSubMesh(*r.mesh, first.subsetIndex);
        const int topology = sub.topology;
        const uint32_t masked = r.mesh->GetChannelsInVBO() & sourceChannels;
        size_t end = i + 1;

        if (staticIndex != 0)
        {
            uint32_t indexTotal = sub.indexCount + (IsStrip(topology) ? 1 : 0);
            for (; end < count; ++end)
            {
                const BatchEntry& e = entries[end];
                MeshRenderer* other = static_cast<MeshRenderer*>(e.renderer);
                if (e.transformType != first.transformType || other->GetStaticBatchIndex() != staticIndex)
                    break;
                Mesh* mesh = other->GetMeshForRendering();
                if (!mesh)
                    break;
                const SubMesh& s = GetMeshSubMesh(*mesh, e.subsetIndex);
                if (s.topology != topology || mesh->GetSharedVBO(sourceChannels) != r.vbo ||
                    (mesh->GetChannelsInVBO() & sourceChannels) != masked)
                    break;
                const uint32_t next = indexTotal + s.indexCount + (IsStrip(topology) ? 3 : 0);
                if (next > kStaticBatchIndexCapacity)
                    break;
                indexTotal = next;
            }
            IndexBufferData indexData = {};
            r.mesh->GetIndexBufferData(indexData);
            if (end - i >= 2 && indexData.indices)
            {
                device.BeginStaticBatching(channels, GfxPrimitiveType(topology));
                for (size_t k = i; k < end; ++k)
                {
                    const SubMesh& s = GetMeshSubMesh(*r.mesh, entries[k].subsetIndex);
                    device.StaticBatchMesh(s.firstVertex, s.vertexCount, indexData, s.firstByte, s.indexCount);
                }
                device.EndStaticBatching(*r.vbo, first.matrix.m_Data, first.transformType);
                r.mesh->SetDeviceCacheHandle(device.FinishCachedDraw());
            }
            else
                DrawEntriesAlone(entries, i, end, channels, sourceChannels, block, savedInverseScale);
            i = end;
            continue;
        }

        const uint32_t firstIndices = sub.indexCount + (IsStrip(topology) ? 1 : 0);
        if (!dynamicBatching || !CanDynamicBatch(*r.mesh, sourceChannels, sub.vertexCount) ||
            topology == kPrimitiveLineStrip || firstIndices >= kDynamicBatchIndexLimit)
        {
            DrawEntriesAlone(entries, i, i + 1, channels, sourceChannels, block, savedInverseScale);
            ++i;
            continue;
        }
        uint32_t vertexTotal = sub.vertexCount, indexTotal = firstIndices;
        // Runs of one mesh and subset are common (instances of one object): the mesh's checks are
        // made once per run, the limits for every entry.
        const Mesh* checkedMesh = r.mesh;
        int checkedSubset = first.subsetIndex;
        const SubMesh* checkedSub = &sub;
        for (; end < count; ++end)
        {
            const BatchEntry& e = entries[end];
            MeshRenderer* other = static_cast<MeshRenderer*>(e.renderer);
            if (e.transformType != first.transformType || other->GetStaticBatchIndex() != 0)
                break;
            Mesh* mesh = other->GetMeshForRendering();
            if (!mesh)
                break;
            const bool checked = mesh == checkedMesh && e.subsetIndex == checkedSubset;
            const SubMesh& s = checked ? *checkedSub : GetMeshSubMesh(*mesh, e.subsetIndex);
            if (!checked && (s.topology != topology || !CanDynamicBatch(*mesh, sourceChannels, s.vertexCount)))
                break;
            const uint32_t vertices = vertexTotal + s.vertexCount;
            const uint32_t indices = indexTotal + s.indexCount + (IsStrip(topology) ? 3 : 0);
            if (vertices >= kDynamicBatchVertexLimit || indices > kDynamicBatchIndexLimit)
                break;
            if (!checked)
            {
                if (!mesh->GetSharedVBO(sourceChannels) || (mesh->GetChannelsInVBO() & sourceChannels) != masked)
                    break;
                checkedMesh = mesh;
                checkedSubset = e.subsetIndex;
                checkedSub = &s;
            }
            vertexTotal = vertices;
            indexTotal = indices;
        }
        if (vertexTotal == 0 || indexTotal == 0)
        {
            i = end;
            continue;
        }
        if (end - i < 2)
        {
            DrawEntriesAlone(entries, i, end, channels, sourceChannels, block, savedInverseScale);
            i = end;
            continue;
        }
        const uintptr_t handle = device.GetCachedDrawHandle();
        // The device turns quads into two triangles each: room for the converted indices.
        const uint32_t indexRoom = topology == kPrimitiveQuads ? indexTotal / 4 * 6 + 6 : indexTotal;
        if (!device.BeginDynamicBatching(channels, masked, vertexTotal, indexRoom, GfxPrimitiveType(topology)))
        {
            DrawEntriesAlone(entries, i, end, channels, sourceChannels, block, savedInverseScale);
            i = end;
            continue;
        }
        // Each run of entries drawing one mesh's subset goes to the device as one call, with the
        // entries' matrices; the buffer descriptions of one mesh serve every run that draws it.
        Mesh* described = nullptr;
        VertexBufferData vertexData;
        IndexBufferData indexData = {};
        for (size_t k = i; k < end;)
        {
            Mesh* mesh = static_cast<MeshRenderer*>(entries[k].renderer)->GetMeshForRendering();
            const int subset = entries[k].subsetIndex;
            size_t runEnd = k + 1;
            while (runEnd < end && entries[runEnd].subsetIndex == subset &&
                   static_cast<MeshRenderer*>(entries[runEnd].renderer)->GetMeshForRendering() == mesh)
                ++runEnd;
            if (mesh != described)
            {
                mesh->GetVertexBufferData(vertexData, masked);
                mesh->GetIndexBufferData(indexData);
                mesh->SetDeviceCacheHandle(handle);
                described = mesh;
            }
            const SubMesh& s = GetMeshSubMesh(*mesh, subset);
            device.DynamicBatchMeshInstances(entries[k].matrix.m_Data, sizeof(BatchEntry), uint32_t(runEnd - k),
                                             vertexData, s.firstVertex, s.vertexCount, indexData, s.firstByte,
                                             s.indexCount);
            k = runEnd;
        }
        int transformType = entries[end - 1].transformType;
        if (transformType & kUniformScaleTransform)
            transformType = (transformType & ~3) | kNonUniformScaleTransform;
        device.SetInverseScale(1.0f);
        device.EndDynamicBatching(transformType);
        device.FinishCachedDraw();
        i = end;
    }
}

void MeshRenderer::InitializeClass()
{
    RegisterMessageHandler(ClassID::MeshRenderer, Messages::OnTransformChanged, &MeshRendererTransformChanged,
                           kMessageParamInt);
    RegisterMessageHandler(ClassID::MeshRenderer, Messages::OnDidModifyMeshBounds, &OnDidModifyMeshBounds,
                           kMessageParamNone);
    RegisterMessageHandler(ClassID::MeshRenderer, Messages::OnDidModifyMesh, &OnDidModifyMesh, kMessageParamNone);
    RegisterMessageHandler(ClassID::MeshRenderer, Messages::OnDidModifyMeshDelete, &OnDidModifyMeshDelete,
                           ClassID::Mesh);
}

VOREL_IMPLEMENT_CLASS(MeshRenderer, &MeshRenderer::InitializeClass, nullptr, nullptr)
