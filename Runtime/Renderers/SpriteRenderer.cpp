#include "Runtime/Renderers/SpriteRenderer.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/BatchAppenders.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

#include <new>

static_assert(sizeof(SpriteVertex) == sizeof(SpriteBatchVertex), "sprite vertices are handed to the batch kernels");

namespace SpriteRendererDetail
{
const char kDefaultMaterialName[] = "Sprites-Default.mat";
int g_DefaultSpriteMaterialID = 0;
FastPropertyName g_SpriteMainTex;
FastPropertyName g_SpriteMainTexTexelSize;
SpriteRendererAnimationBinding* g_SpriteBinding = nullptr;

SpriteRenderer* AsSpriteRenderer(Object* object)
{
    if (!object || !object->IsDerivedFromClassID(ClassID::SpriteRenderer))
        return nullptr;
    return static_cast<SpriteRenderer*>(static_cast<Component*>(object));
}

// The sprite's mesh with current texture coordinates, or null when the sprite does not resolve.
SpriteRenderData* ResolveRenderData(PPtr<Sprite> reference)
{
    Sprite* sprite = reference.Get();
    if (!sprite)
        return nullptr;
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.UpdateUVs();
    return &rd;
}

uint8_t ToByte(float c)
{
    c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return uint8_t(c * 255.0f);
}

void InternNames()
{
    if (g_SpriteMainTex.index == -1)
        g_SpriteMainTex.Init("_MainTex");
    if (g_SpriteMainTexTexelSize.index == -1)
        g_SpriteMainTexTexelSize.Init("_MainTex_TexelSize");
}
} // namespace SpriteRendererDetail

using namespace SpriteRendererDetail;

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSprite, label, mode), m_Color(1.0f, 1.0f, 1.0f, 1.0f)
{
    m_CastShadows = false;
    m_ReceiveShadows = false;
}

void SpriteRenderer::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    SetDirty();
    SetupProperties();
}

void SpriteRenderer::ResetAfterCreate()
{
    Super::ResetAfterCreate();
    SetMaterialCount(1);
    SetMaterial(PPtr<Material>(GetDefaultSpriteMaterial()), 0);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    SetDirty();
    SetupProperties();
}

void SpriteRenderer::SetupProperties()
{
    Sprite* sprite = m_Sprite.Get();
    if (!sprite)
        return;
    SetPropertiesForTexture(EnsurePropertyBlock(), sprite->GetTexture());
    ComputePropertiesHash();
}

void SpriteRenderer::SetPropertiesForTexture(MaterialPropertyBlock& block, Texture* texture)
{
    InternNames();
    if (texture)
    {
        const float texel[4] = {texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetDataWidth()),
                                float(texture->GetDataHeight())};
        block.ReplacePropertyTexture(g_SpriteMainTex.index, kTexDim2D, texture->GetUnscaledTextureID());
        block.ReplacePropertyVector(g_SpriteMainTexTexelSize.index, texel);
        return;
    }
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    block.ReplacePropertyTexture(g_SpriteMainTex.index, kTexDim2D, 0);
    block.ReplacePropertyVector(g_SpriteMainTexTexelSize.index, zero);
}

void SpriteRenderer::UpdateLocalAABB()
{
    if (Sprite* sprite = m_Sprite.Get())
        m_TransformInfo.localAABB = sprite->GetBounds(0.0f, 0.0f);
    else
        m_TransformInfo.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void SpriteRenderer::UpdateTransformInfo()
{
    if (m_TransformDirty)
    {
        const int type = GetTransformForRendering().CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix);
        // Sprites are drawn from world-space vertices: treat every matrix as carrying its scale.
        m_TransformInfo.transformType = (type & ~(kUniformScaleTransform | kNonUniformScaleTransform)) |
                                        kNonUniformScaleTransform;
        m_TransformInfo.invScale = 1.0f;
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABBByMatrixSlow(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

uint32_t SpriteRenderer::GetColor32() const
{
    float c[4] = {m_Color.r, m_Color.g, m_Color.b, m_Color.a};
    if (GetActiveColorSpace() == 1)
        for (int i = 0; i < 3; ++i)
            c[i] = GammaToLinearSpace(c[i]);
    return uint32_t(ToByte(c[0])) | (uint32_t(ToByte(c[1])) << 8) | (uint32_t(ToByte(c[2])) << 16) |
           (uint32_t(ToByte(c[3])) << 24);
}

void SpriteRenderer::GetGeometrySize(uint32_t& indexCount, uint32_t& vertexCount) const
{
    indexCount = vertexCount = 0;
    Sprite* sprite = m_Sprite.Get();
    if (!sprite)
        return;
    const SpriteRenderData& rd = sprite->GetRenderDataConst();
    if (rd.indices.empty())
        return;
    indexCount = uint32_t(rd.indices.size());
    vertexCount = uint32_t(rd.vertices.size());
}

void SpriteRenderer::Render(int, const ChannelAssigns& channels)
{
    SpriteRenderData* rd = ResolveRenderData(m_Sprite);
    if (!rd || rd->indices.empty())
        return;
    const uint32_t mask = GetSpriteVertexChannelMask(channels.GetSourceMap());
    const uint32_t vertexCount = uint32_t(rd->vertices.size());
    const uint32_t indexCount = uint32_t(rd->indices.size());
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(mask, vertexCount, indexCount, kDrawIndexedTriangles, &vertices, &indices))
        return;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const SpriteBatchSource source = {reinterpret_cast<const SpriteBatchVertex*>(rd->vertices.data())};
    TransformSpriteVertices(static_cast<uint8_t*>(vertices), static_cast<uint16_t*>(indices), mask, source, kIdentity,
                            vertexCount, rd->indices.data(), indexCount, GetColor32(), 0);
    vbo.ReleaseChunk(vertexCount, indexCount);
    if (m_CustomProperties)
        device.SetMaterialProperties(*m_CustomProperties);
    vbo.DrawChunk(channels);
}

void SpriteRenderer::RenderBatch(const BatchEntry* entries, size_t count, const ChannelAssigns& channels)
{
    const BatchEntry* first = nullptr;
    size_t batchCount = 0;
    uint32_t indexTotal = 0, vertexTotal = 0;
    for (size_t i = 0; i < count; ++i)
    {
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(entries[i].renderer);
        if (!renderer.m_Sprite.Get())
            continue;
        uint32_t indexCount = 0, vertexCount = 0;
        renderer.GetGeometrySize(indexCount, vertexCount);
        if (indexTotal + indexCount <= kMaxBatchIndices)
        {
            if (batchCount == 0)
                first = &entries[i];
            ++batchCount;
            indexTotal += indexCount;
            vertexTotal += vertexCount;
            continue;
        }
        if (batchCount > 0)
        {
            DrawBatch(first, batchCount, indexTotal, vertexTotal, channels);
            first = &entries[i];
            batchCount = 1;
            indexTotal = indexCount;
            vertexTotal = vertexCount;
            // An entry over the limit on its own is drawn at once.
            if (indexCount > kMaxBatchIndices)
            {
                DrawBatch(first, 1, indexTotal, vertexTotal, channels);
                batchCount = 0;
                indexTotal = vertexTotal = 0;
            }
            continue;
        }
        DrawBatch(&entries[i], 1, indexCount, vertexCount, channels);
    }
    if (batchCount > 0)
        DrawBatch(first, batchCount, indexTotal, vertexTotal, channels);
}

void SpriteRenderer::DrawBatch(const BatchEntry* first, size_t count, uint32_t indexTotal, uint32_t vertexTotal,
                               const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    if (count > 0)
        if (const MaterialPropertyBlock* block = first->renderer->GetPropertyBlockPtr())
            device.SetMaterialProperties(*block);
    const uint32_t mask = GetSpriteVertexChannelMask(channels.GetSourceMap());
    const uintptr_t handle = device.GetCachedDrawHandle();
    device.BeginDynamicBatching(channels, mask, vertexTotal, indexTotal, kPrimitiveTriangles);
    // Entries between first and first + count that were skipped (no sprite) are skipped again.
    size_t drawn = 0;
    for (const BatchEntry* e = first; drawn < count; ++e)
    {
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(e->renderer);
        Sprite* sprite = renderer.m_Sprite.Get();
        if (!sprite)
            continue;
        ++drawn;
        SpriteRenderData* rd = ResolveRenderData(renderer.m_Sprite);
        if (rd->indices.empty())
            continue;
        sprite->SetBatchHandle(handle);
        const SpriteBatchSource source = {reinterpret_cast<const SpriteBatchVertex*>(rd->vertices.data())};
        device.DynamicBatchSprite(&source, e->matrix.m_Data, uint32_t(rd->vertices.size()), rd->indices.data(),
                                  uint32_t(rd->indices.size()), renderer.GetColor32());
    }
    device.SetInverseScale(1.0f);
    device.EndDynamicBatching(kNoScaleTransform);
    device.FinishCachedDraw();
}

// Class hooks --------------------------------------------------------------------------------

Material* SpriteRenderer::GetDefaultSpriteMaterial()
{
    return InstanceIDToObjectOfClass<Material>(g_DefaultSpriteMaterialID);
}

void SpriteRenderer::LoadDefaultMaterial()
{
    Object* material = FindBuiltinResource(ClassID::Material, kDefaultMaterialName);
    g_DefaultSpriteMaterialID = material ? material->GetInstanceID() : 0;
}

void SpriteRenderer::InitializeClass()
{
    InternNames();
    CallbackSlots::Add(GetCallbackSlotTable(kCallbacksEndOfGraphicsStartup), &SpriteRenderer::LoadDefaultMaterial);
    if (!g_SpriteBinding)
    {
        g_SpriteBinding = new (VOREL_MALLOC(kMemAnimation, sizeof(SpriteRendererAnimationBinding)))
            SpriteRendererAnimationBinding();
        GetAnimationBindingRegistry().RegisterBinding(ClassID::SpriteRenderer, SpriteRendererAnimationBinding::kBindingType,
                                                      g_SpriteBinding);
    }
}

void SpriteRenderer::CleanupClass()
{
    CallbackSlots::Remove(GetCallbackSlotTable(kCallbacksEndOfGraphicsStartup), &SpriteRenderer::LoadDefaultMaterial);
    g_DefaultSpriteMaterialID = 0;
    if (g_SpriteBinding)
    {
        GetAnimationBindingRegistry().RegisterBinding(ClassID::SpriteRenderer, SpriteRendererAnimationBinding::kBindingType,
                                                      nullptr);
        g_SpriteBinding->~SpriteRendererAnimationBinding();
        VOREL_FREE(kMemAnimation, g_SpriteBinding);
        g_SpriteBinding = nullptr;
    }
}

// Animation binding --------------------------------------------------------------------------

void SpriteRendererAnimationBinding::SetPPtrValue(const AnimatorBoundCurve& bound, int instanceID) const
{
    if (SpriteRenderer* renderer = AsSpriteRenderer(bound.targetObject))
        renderer->SetSprite(PPtr<Sprite>(instanceID));
}

int SpriteRendererAnimationBinding::GetPPtrValue(const AnimatorBoundCurve& bound) const
{
    SpriteRenderer* renderer = AsSpriteRenderer(bound.targetObject);
    return renderer ? renderer->GetSprite().GetInstanceID() : 0;
}

bool SpriteRendererAnimationBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve,
                                                     GenericBinding& out) const
{
    if (!isPPtrCurve || attribute != "m_Sprite")
        return false;
    out.attribute = 0;
    out.isPPtrCurve = true;
    return true;
}

int SpriteRendererAnimationBinding::BindValue(Object& target, const GenericBinding& binding, AnimatorBoundCurve& bound) const
{
    bound.targetObject = &target;
    bound.attribute = binding.attribute;
    return ClassID::Sprite;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)
VOREL_IMPLEMENT_CLASS(SpriteRenderer, &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass)
