// The detail prototypes' run-time geometry and the detail texture atlas: every grass texture and
// every mesh prototype's main texture packed into one texture, the prototypes' uvs moved into their
// rectangles, so that one material per render mode draws every layer.

#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>

namespace DetailPrototypesDetail
{
const int kAtlasHideFlags = 13;
const int kMaximumAtlasSize = 2048;

// The built-in grass quad: an upright unit square standing on its bottom edge, the bottom
// vertices carrying alpha 0 so that the waving shaders keep them on the ground.
const Vector3f kQuadVertices[4] = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0),
                                   Vector3f(0.5f, 0, 0)};
const ColorRGBA32 kQuadColors[4] = {{160, 160, 160, 0}, {255, 255, 255, 255}, {255, 255, 255, 255}, {160, 160, 160, 0}};
const Vector2f kQuadUVs[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
const uint16_t kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

// Indices travel as 16 bits: a mesh with more vertices cannot be addressed.
const uint32_t kMaxPrototypeVertices = 65535;

void ClearPrototype(DetailPrototype& p)
{
    p.vertices.clear();
    p.uvs.clear();
    p.colors.clear();
    p.triangles.clear();
}

FastPropertyName MainTexName()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

Component* FirstComponentDerivedFrom(const GameObject& go, int classID)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* c = go.GetComponentPtrAtIndex(i);
        if (c && c->IsDerivedFromClassID(classID))
            return c;
    }
    return nullptr;
}
} // namespace DetailPrototypesDetail

using namespace DetailPrototypesDetail;

DetailDatabase::~DetailDatabase()
{
    if (m_AtlasTexture)
    {
        // An atlas packed on the loading thread and never finished has no instance ID.
        if (m_AtlasTexture->GetInstanceID() != 0)
            DeleteObjectAndUnpersist(m_AtlasTexture);
        else
            delete m_AtlasTexture;
    }
    m_AtlasTexture = nullptr;
}

void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    m_DetailPrototypes = prototypes;
    RefreshPrototypes();
    UpdateUsers(TerrainChangedFlags::ReloadAll);
}

void DetailDatabase::SetupPrototype(size_t i, Texture2D*& source)
{
    DetailPrototype& p = m_DetailPrototypes[i];
    source = nullptr;
    GameObject* go = p.usePrototypeMesh ? p.prototype.Get() : nullptr;
    if (go)
    {
        ClearPrototype(p);
        Renderer* renderer = static_cast<Renderer*>(FirstComponentDerivedFrom(*go, ClassID::Renderer));
        if (!renderer || renderer->GetMaterialCount() != 1)
            return;
        Material* material = renderer->GetMaterial(0).Get();
        MeshFilter* filter = static_cast<MeshFilter*>(FirstComponentDerivedFrom(*go, ClassID::MeshFilter));
        Mesh* mesh = (material && filter) ? filter->GetSharedMesh().Get() : nullptr;
        if (!mesh)
            return;
        const uint32_t count = mesh->GetVertexCount();
        if (count == 0)
            return;
        if (count > kMaxPrototypeVertices)
        {
            VOREL_ERROR_OBJECT(FormatString("The detail prototype '%s' has %u vertices; a detail mesh may have at most "
                                            "65535: the prototype is not drawn",
                                            go->GetName(), count),
                               go->GetInstanceID());
            return;
        }
        const VertexData& data = mesh->GetVertexData();
        if (!data.HasChannel(kVertexChannelTexCoord0))
            return;
        std::vector<uint32_t> triangles;
        mesh->GetAllTriangles(triangles);
        if (triangles.empty())
            return;
        p.vertices.resize(count);
        mesh->CopyVertexPositions(p.vertices.data());
        p.colors.assign(count, ColorRGBA32{255, 255, 255, 255});
        if (data.HasChannel(kVertexChannelColor))
            mesh->GetColors32(p.colors.data());
        p.normals.assign(count, Vector3f(0, 1, 0));
        if (data.HasChannel(kVertexChannelNormal))
        {
            StrideIterator<Vector3f> normals = data.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
            for (uint32_t v = 0; v < count; ++v)
                p.normals[v] = normals[v];
        }
        p.uvs.resize(count);
        mesh->GetUv(0, p.uvs.data());
        p.triangles.resize(triangles.size());
        for (size_t t = 0; t < triangles.size(); ++t)
            p.triangles[t] = uint16_t(triangles[t]);
        source = dynamic_cast<Texture2D*>(material->GetTexture(MainTexName()));
        return;
    }
    Texture2D* texture = p.usePrototypeMesh ? nullptr : p.prototypeTexture.Get();
    if (!texture)
    {
        ClearPrototype(p);
        return;
    }
    // The quad sets no normals: a texture prototype keeps what its normal array held.
    p.vertices.assign(kQuadVertices, kQuadVertices + 4);
    p.colors.assign(kQuadColors, kQuadColors + 4);
    p.uvs.assign(kQuadUVs, kQuadUVs + 4);
    p.triangles.assign(kQuadTriangles, kQuadTriangles + 6);
    source = texture;
}

void DetailDatabase::RemapPrototypeUVs()
{
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        const Rectf r = i < m_AtlasRects.size() ? m_AtlasRects[i] : Rectf(0, 0, 0, 0);
        for (Vector2f& uv : m_DetailPrototypes[i].uvs)
            uv = Vector2f(r.x + uv.x * r.width, r.y + uv.y * r.height);
    }
}

void DetailDatabase::SetAtlasUsageMode(const std::vector<Texture2D*>& sources)
{
    int usage = 0;
    for (Texture2D* t : sources)
        if (t && t->GetLightmapFormat() != 0)
            usage = 1;
    m_AtlasTexture->SetLightmapFormatNoApply(usage);
}

void DetailDatabase::RefreshPrototypes()
{
    std::vector<Texture2D*> sources(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
        SetupPrototype(i, sources[i]);

    if (m_AtlasTexture && m_AtlasTexture->GetInstanceID() == 0)
    {
        // Packed on the loading thread: register and upload it, move the fresh uvs into it.
        Object::AllocateInstanceID(*m_AtlasTexture);
        m_AtlasTexture->SetHideFlags(kAtlasHideFlags);
        m_AtlasTexture->SetWrapMode(kTexWrapClamp);
        m_AtlasRects.resize(m_DetailPrototypes.size(), Rectf(0, 0, 0, 0));
        RemapPrototypeUVs();
        m_AtlasTexture->AfterLoad(0);
        m_PrototypesDirty = false;
        return;
    }
    if (!m_AtlasTexture)
    {
        m_AtlasTexture = NewTexture2DObject(kAwakeInstantiateOrCreateFromCode);
        if (m_AtlasTexture)
        {
            m_AtlasTexture->SetHideFlags(kAtlasHideFlags);
            m_AtlasTexture->InitTexture(2, 2, kTexFormatARGB32, Texture2D::kMipmapMask, 1);
            m_AtlasTexture->SetWrapMode(kTexWrapClamp);
        }
    }
    m_AtlasRects.assign(m_DetailPrototypes.size(), Rectf(0, 0, 0, 0));
    if (m_AtlasTexture)
    {
        SetAtlasUsageMode(sources);
        std::vector<Rectf> packed(sources.size(), Rectf(0, 0, 0, 0));
        if (Texture2D::PackTextures(m_AtlasTexture, kMaximumAtlasSize, int(sources.size()), sources.data(),
                                    packed.data(), 0, true, false))
            m_AtlasRects = packed;
        else
            VOREL_ERROR("The detail texture atlas could not be packed");
    }
    RemapPrototypeUVs();
    m_PrototypesDirty = false;
}

void DetailDatabase::PrepareAtlasOnLoadingThread()
{
    if (m_PreloadTextureAtlasData.empty())
        return;
    std::vector<Texture2D*> sources(m_PreloadTextureAtlasData.size(), nullptr);
    for (size_t i = 0; i < sources.size(); ++i)
    {
        sources[i] = dynamic_cast<Texture2D*>(InstanceIDToObjectThreadSafe(m_PreloadTextureAtlasData[i].GetInstanceID()));
        if (!sources[i])
            return;
    }
    const ClassRecord* record = FindClassRecord(ClassID::Texture2D);
    Texture2D* atlas = record && record->factory
                           ? static_cast<Texture2D*>(record->factory(kMemTexture, kCreateObjectFromNonMainThread))
                           : nullptr;
    if (!atlas)
        return;
    atlas->Reset();
    m_AtlasTexture = atlas;
    SetAtlasUsageMode(sources);
    // The main thread finishes the atlas in RefreshPrototypes (registration, remapping, upload):
    // queued for upload here it could reach the device before it is packed.
    m_AtlasRects.assign(sources.size(), Rectf(0, 0, 0, 0));
    std::vector<Rectf> packed(sources.size(), Rectf(0, 0, 0, 0));
    if (Texture2D::PackTextures(atlas, kMaximumAtlasSize, int(sources.size()), sources.data(), packed.data(), 0, false,
                                false))
        m_AtlasRects = packed;
    else
        VOREL_ERROR("The detail texture atlas could not be packed");
}
