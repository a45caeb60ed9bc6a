#include "Runtime/Renderers/IntermediateRenderer.h"

#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RendererScene.h"

#include <new>

namespace IntermediateRendererDetail
{
MemoryPool* s_Pool = nullptr;
size_t s_LiveBlocks = 0;

void CreatePool()
{
    if (s_Pool == nullptr)
        s_Pool = new MemoryPool(true, "MeshIntermediateRenderer", sizeof(MeshIntermediateRenderer), 65536,
                                kMemRenderer);
}

void DestroyPool()
{
    // Blocks still out (a list not yet cleared) keep the pool.
    if (s_LiveBlocks == 0)
    {
        delete s_Pool;
        s_Pool = nullptr;
    }
}

struct PoolRegistration
{
    PoolRegistration() { AddStaticInitCleanupCallbacks(&CreatePool, &DestroyPool); }
} s_PoolRegistration;
} // namespace IntermediateRendererDetail

using namespace IntermediateRendererDetail;

IntermediateRenderer::IntermediateRenderer(RendererType type) : BaseRenderer(type), m_Material(), m_Layer(0)
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_IsVisibleInScene = false;
    m_CustomProperties = nullptr;
    if (GetUserNode().IsInList())
        GetUserNode().Unlink();
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material,
                                      int layer, bool castShadows, bool receiveShadows)
{
    m_Material = material;
    m_Layer = unsigned(layer) < 32u ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_TransformInfo.worldMatrix = matrix;
    float scale = 1.0f;
    m_TransformInfo.transformType = ClassifyMatrixScale(matrix, scale, 1e-5f);
    m_TransformInfo.invScale = 1.0f / scale;
    m_TransformInfo.localAABB = localBounds;
    TransformAABBByMatrix(localBounds, matrix, m_TransformInfo.worldAABB);
    RendererBecameVisible();
    m_TransformDirty = m_BoundsDirty = false;
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    m_Properties.properties = block.properties;
    m_Properties.values = block.values;
    m_CustomProperties = &m_Properties;
    ComputePropertiesHash();
}

MeshIntermediateRenderer::MeshIntermediateRenderer()
    : IntermediateRenderer(kRendererIntermediate), m_Mesh(nullptr), m_SubmeshIndex(0)
{
}

MeshIntermediateRenderer::~MeshIntermediateRenderer() = default;

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          PPtr<Material> material, int layer, bool castShadows,
                                          bool receiveShadows, int submeshIndex)
{
    m_Mesh = mesh;
    if (mesh)
        mesh->AddIntermediateUser(GetUserNode());
    if (submeshIndex < 0 || (mesh && size_t(submeshIndex) >= mesh->GetSubMeshCount()))
        submeshIndex = 0;
    m_SubmeshIndex = submeshIndex;
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawMeshRaw(channels, *m_Mesh, m_SubmeshIndex);
}

void* MeshIntermediateRenderer::operator new(size_t size)
{
    CreatePool();
    void* block = s_Pool->Allocate(size);
    if (block == nullptr)
        throw std::bad_alloc();
    ++s_LiveBlocks;
    return block;
}

void MeshIntermediateRenderer::operator delete(void* block)
{
    if (block == nullptr)
        return;
    s_Pool->Deallocate(block);
    --s_LiveBlocks;
}

size_t MeshIntermediateRenderer::GetLiveBlockCount()
{
    return s_LiveBlocks;
}

MeshIntermediateRenderer* DrawMeshIntermediate(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                               int layer, bool castShadows, bool receiveShadows, int submeshIndex,
                                               IntermediateRendererList* cameraList)
{
    const AABB localBounds = mesh ? mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
    renderer->Initialize(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows, submeshIndex);
    IntermediateRendererList& list = cameraList ? *cameraList : GetRendererScene().GetIntermediateRenderers();
    // The node records the renderer's clamped layer, so culling never shifts by 32 or more.
    list.Add(renderer, renderer->GetLayer());
    return renderer;
}
