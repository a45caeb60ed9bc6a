#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Terrain/SplatMaterialSet.h"
#include "Runtime/Terrain/TerrainData.h"

#include <cmath>

namespace
{
// Same-level neighbour offsets by direction: left, right, top, bottom.
const int kNeighborDX[4] = {-1, 1, 0, 0};
const int kNeighborDY[4] = {0, 0, 1, -1};
} // namespace

TerrainRenderer::TerrainRenderer(int terrainDataInstanceID, const Vector3f& position, int lightmapIndex)
    : m_SplatMaterials(new SplatMaterialSet(terrainDataInstanceID)), m_Position(position),
      m_TerrainData(terrainDataInstanceID), m_LightmapIndex(lightmapIndex), m_Link(new QueuedPatchLink)
{
    m_Link->owner = this;
    BuildNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    // Patches queued this frame may still sit in a camera's list: they draw nothing from now on.
    if (m_Link->renderers == 0)
        delete m_Link;
    else
        m_Link->owner = nullptr;
    m_Link = nullptr;
    for (TerrainNode& node : m_Nodes)
        ReturnBuffer(node);
    DeletePooledBuffers();
    m_Nodes.clear();
}

TerrainData* TerrainRenderer::ResolveTerrainData() const
{
    return PPtr<TerrainData>(m_TerrainData).Get();
}

void TerrainRenderer::BuildNodes()
{
    m_Nodes.clear();
    m_Levels = 0;
    TerrainData* data = ResolveTerrainData();
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    m_Scale = heightmap.GetScale();
    m_Levels = heightmap.GetLevels();
    // An empty or inconsistent heightmap draws nothing.
    const int count = m_Levels >= 0 && m_Levels <= Heightmap::kMaxLevels ? Heightmap::GetNodeCountForLevels(m_Levels) : -1;
    if (heightmap.GetSamples().empty() || count < 0 || heightmap.GetNodeCount() != count)
    {
        m_Levels = 0;
        return;
    }
    for (int level = 0; level <= m_Levels; ++level)
        m_LevelOffset[level] = count - Heightmap::GetNodeCountForLevels(m_Levels - level);
    m_Nodes.resize(size_t(count));
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int side = 1 << (m_Levels - level);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                TerrainNode& node = *GetNode(x, y, level);
                node.x = x, node.y = y, node.level = level;
                node.error = heightmap.GetPatchError(x, y, level);
                AABB box = heightmap.GetPatchBounds(x, y, level);
                node.worldBounds = AABB(box.GetCenter() + m_Position, box.GetExtent());
            }
    }
}

void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    m_Neighbors[0] = left;
    m_Neighbors[1] = right;
    m_Neighbors[2] = top;
    m_Neighbors[3] = bottom;
}

HeightmapNeighbors TerrainRenderer::GetNeighborIDs() const
{
    HeightmapNeighbors ids;
    ids.left = m_Neighbors[0] ? m_Neighbors[0]->m_TerrainData : 0;
    ids.right = m_Neighbors[1] ? m_Neighbors[1]->m_TerrainData : 0;
    ids.top = m_Neighbors[2] ? m_Neighbors[2]->m_TerrainData : 0;
    ids.bottom = m_Neighbors[3] ? m_Neighbors[3]->m_TerrainData : 0;
    return ids;
}

TerrainNode* TerrainRenderer::FindNode(int x, int y, int level)
{
    TerrainRenderer* owner = nullptr;
    return FindNode(x, y, level, owner);
}

TerrainNode* TerrainRenderer::FindNode(int x, int y, int level, TerrainRenderer*& owner)
{
    owner = nullptr;
    TerrainRenderer* r = this;
    // Each hop moves the coordinates into range along one axis: two hops reach any diagonal.
    for (int hop = 0; hop < 4 && r != nullptr && !r->m_Nodes.empty() && r->m_Levels >= level && level >= 0; ++hop)
    {
        const int d = 1 << (r->m_Levels - level);
        if (x >= 0 && y >= 0 && x < d && y < d)
        {
            owner = r;
            return r->GetNode(x, y, level);
        }
        TerrainRenderer* next = nullptr;
        if (x == -1 && r->m_Neighbors[0])
            next = r->m_Neighbors[0];
        else if (x == d && r->m_Neighbors[1])
            next = r->m_Neighbors[1], x = 0;
        else if (y == d && r->m_Neighbors[2])
            next = r->m_Neighbors[2], y = 0;
        else if (y == -1 && r->m_Neighbors[3])
            next = r->m_Neighbors[3];
        else
            return nullptr;
        // The far side is counted in the neighbour's own grid (it may hold another level count).
        if (next->m_Nodes.empty() || next->m_Levels < level)
            return nullptr;
        const int e = (1 << (next->m_Levels - level)) - 1;
        if (x == -1)
            x = e;
        if (y == -1)
            y = e;
        r = next;
    }
    return nullptr;
}

void TerrainRenderer::SelectLOD(Camera& camera, int maximumLOD, float pixelError, float basemapDistance)
{
    m_FinestLevel = maximumLOD >= 0 ? (maximumLOD < m_Levels ? maximumLOD : m_Levels) : 0;
    const float fov = camera.GetFieldOfView();
    const float n = camera.GetNear();
    const float viewportHeight = camera.GetScreenViewportRect().height;
    // Zero field of view, near plane or viewport give an infinite or NaN scale: every comparison
    // below is then false and the selection splits to the finest allowed level.
    m_DistanceScale = (n / std::fabs(n * std::tan(fov * 0.5f / 360.0f * 2.0f * 3.1415927f))) /
                      (2.0f * pixelError / viewportHeight);
    m_CameraPosition = camera.GetPosition();
    m_SqrBasemapDistance = basemapDistance * basemapDistance;
    if (TerrainNode* root = GetRoot())
        SelectNode(*root);
}

void TerrainRenderer::MarkDrawn(TerrainNode& node)
{
    node.state = kNodeDrawn;
    const float d2 = CalculateSqrDistancePointAABB(m_CameraPosition, node.worldBounds);
    if (d2 < m_SqrBasemapDistance)
        node.flags |= kNodeNear;
    else
        node.flags &= ~kNodeNear;
    HideDescendants(node);
}

void TerrainRenderer::SelectNode(TerrainNode& node)
{
    const float d2 = CalculateSqrDistancePointAABB(m_CameraPosition, node.worldBounds);
    const float limit = node.error * m_DistanceScale;
    if (d2 > limit * limit || node.level <= m_FinestLevel)
    {
        MarkDrawn(node);
        return;
    }
    node.state = kNodeSplit;
    for (int i = 0; i < 4; ++i)
        SelectNode(*Child(node, i));
}

void TerrainRenderer::HideDescendants(const TerrainNode& node)
{
    if (node.level == 0)
        return;
    for (int i = 0; i < 4; ++i)
    {
        TerrainNode& child = *Child(node, i);
        if (child.state == kNodeHidden)
            continue; // its subtree is hidden already
        child.state = kNodeHidden;
        HideDescendants(child);
    }
}

void TerrainRenderer::FixNeighborLevels()
{
    if (TerrainNode* root = GetRoot())
        FixNode(*root);
}

void TerrainRenderer::FixNode(TerrainNode& node)
{
    if (node.state == kNodeSplit)
    {
        for (int i = 0; i < 4; ++i)
            FixNode(*Child(node, i));
        return;
    }
    if (node.state != kNodeDrawn)
        return;
    for (int i = 0; i < 4; ++i)
    {
        TerrainRenderer* owner = nullptr;
        TerrainNode* neighbor = FindNode(node.x + kNeighborDX[i], node.y + kNeighborDY[i], node.level, owner);
        if (neighbor == nullptr || neighbor->state != kNodeHidden || neighbor->level == owner->m_Levels)
            continue;
        TerrainNode* parent = owner->GetNode(neighbor->x / 2, neighbor->y / 2, neighbor->level + 1);
        if (parent && parent->state == kNodeHidden)
            owner->ForceDrawn(*owner, *parent);
    }
}

void TerrainRenderer::ForceDrawn(TerrainRenderer& owner, TerrainNode& node)
{
    if (node.level == owner.m_Levels)
    {
        owner.MarkDrawn(node);
        return;
    }
    TerrainNode& parent = *owner.GetNode(node.x / 2, node.y / 2, node.level + 1);
    if (parent.state == kNodeHidden)
        ForceDrawn(owner, parent);
    if (parent.state != kNodeDrawn)
        return;
    parent.state = kNodeSplit;
    for (int i = 0; i < 4; ++i)
        owner.MarkDrawn(*owner.Child(parent, i));
    for (int i = 0; i < 4; ++i)
        owner.FixNode(*owner.Child(parent, i));
}

int TerrainRenderer::ComputeStitchFlags(const TerrainNode& node)
{
    int flags = 0;
    for (int i = 0; i < 4; ++i)
    {
        const TerrainNode* neighbor = FindSameLevelNeighbor(node, i);
        if (neighbor == nullptr || neighbor->state != kNodeHidden)
            flags |= 1 << i;
    }
    return flags;
}

void TerrainRenderer::Render(Camera* camera, int layer, bool castShadows, Material* templateMaterial)
{
    m_Layer = layer;
    m_Camera = camera;
    m_CastShadows = castShadows;
    m_SplatMaterialCount = 0;
    m_SplatMaterialArray = m_SplatMaterials->GetSplatMaterials(templateMaterial, m_SplatMaterialCount);
    m_BasemapMaterial = m_SplatMaterials->GetSplatBaseMaterial(templateMaterial);
    m_Matrix.SetTranslate(m_Position);
    if (TerrainNode* root = GetRoot())
        RenderNode(*root, ComputeStitchFlags(*root));
}

void TerrainRenderer::RenderNode(TerrainNode& node, int stitch)
{
    switch (node.state)
    {
    case kNodeDrawn:
    {
        if (node.previousState != kNodeDrawn)
        {
            ReturnBuffer(node);
            if (TerrainData* data = ResolveTerrainData())
                node.draw.bounds = data->GetHeightmap().GetPatchBounds(node.x, node.y, node.level);
            node.flags |= kNodeVerticesDirty | kNodeIndicesDirty;
            node.stitchFlags = stitch;
        }
        else
        {
            // Heights still pending: the vertices follow every edit until the errors are computed.
            if (std::isinf(node.error))
                node.flags |= kNodeVerticesDirty;
            if (stitch != node.stitchFlags)
            {
                node.flags |= kNodeIndicesDirty;
                node.stitchFlags = stitch;
            }
        }
        QueueNode(node);
        if (node.previousState == kNodeSplit)
            ReleaseDescendants(node);
        break;
    }
    case kNodeSplit:
    {
        if (node.previousState == kNodeDrawn)
            ReturnBuffer(node);
        // The children of a split node are all drawn or split, those of any other node hidden. So
        // a child's edges towards its siblings are full, and an outer edge is full exactly when
        // this node's neighbour across it is missing or split (its children then border the child).
        int outer = 0;
        for (int i = 0; i < 4; ++i)
        {
            const TerrainNode* neighbor = FindSameLevelNeighbor(node, i);
            if (neighbor == nullptr || neighbor->state == kNodeSplit)
                outer |= 1 << i;
        }
        for (int i = 0; i < 4; ++i)
        {
            const int siblings = (i & 1 ? kPatchEdgeLeft : kPatchEdgeRight) | (i & 2 ? kPatchEdgeBottom : kPatchEdgeTop);
            RenderNode(*Child(node, i), siblings | (outer & ~siblings));
        }
        break;
    }
    default:
        if (node.previousState == kNodeDrawn)
            ReturnBuffer(node);
        else if (node.previousState == kNodeSplit)
            ReleaseDescendants(node);
        break;
    }
    node.previousState = node.state;
}

void TerrainRenderer::ReleaseDescendants(const TerrainNode& node)
{
    if (node.level == 0)
        return;
    for (int i = 0; i < 4; ++i)
    {
        TerrainNode& child = *Child(node, i);
        if (child.previousState == kNodeDrawn)
            ReturnBuffer(child);
        else if (child.previousState == kNodeSplit)
            ReleaseDescendants(child);
        child.previousState = kNodeHidden;
    }
}

void TerrainRenderer::QueueNode(TerrainNode& node)
{
    auto queue = [&](Material* material) {
        QuadTreeNodeRenderer* renderer = QuadTreeNodeRenderer::Create(m_Matrix, node.draw.bounds, PPtr<Material>(material),
                                                                      m_Layer, m_CastShadows, true, m_Camera);
        renderer->SetNode(this, &node);
        renderer->SetLightmapIndex(m_LightmapIndex);
    };
    if (node.flags & kNodeNear)
    {
        for (int i = 0; i < m_SplatMaterialCount; ++i)
            queue(m_SplatMaterialArray[i]);
    }
    else
        queue(m_BasemapMaterial);
}

VBO* TerrainRenderer::PrepareNode(TerrainNode& node)
{
    TerrainData* data = ResolveTerrainData();
    if (data == nullptr)
        return nullptr;
    if (node.buffer == nullptr)
    {
        node.buffer = TakeBuffer();
        // A pooled buffer holds another patch.
        node.flags |= kNodeVerticesDirty | kNodeIndicesDirty;
    }
    if (node.flags & kNodeVerticesDirty)
    {
        BuildPatchVertices(data->GetHeightmap(), *node.buffer, node.draw, node.x, node.y, node.level, GetNeighborIDs());
        node.flags &= ~kNodeVerticesDirty;
    }
    if (node.flags & kNodeIndicesDirty)
    {
        BuildPatchIndices(*node.buffer, node.draw, node.stitchFlags);
        node.flags &= ~kNodeIndicesDirty;
    }
    return node.buffer;
}

void TerrainRenderer::ReturnBuffer(TerrainNode& node)
{
    if (node.buffer)
    {
        m_FreeBuffers.push_back(node.buffer);
        node.buffer = nullptr;
    }
    node.flags &= ~(kNodeVerticesDirty | kNodeIndicesDirty);
}

VBO* TerrainRenderer::TakeBuffer()
{
    if (m_FreeBuffers.empty())
        return GetGfxDevice().CreateVBO();
    VBO* buffer = m_FreeBuffers.back();
    m_FreeBuffers.pop_back();
    return buffer;
}

void TerrainRenderer::DeletePooledBuffers()
{
    for (VBO* buffer : m_FreeBuffers)
        GetGfxDevice().DeleteVBO(buffer);
    m_FreeBuffers.clear();
}

void TerrainRenderer::ReleaseBuffers()
{
    for (TerrainNode& node : m_Nodes)
    {
        ReturnBuffer(node);
        node.flags |= kNodeVerticesDirty | kNodeIndicesDirty;
    }
    DeletePooledBuffers();
}

void TerrainRenderer::ReloadAll()
{
    // The records are rebuilt: patches queued against the old ones draw nothing.
    DetachQueued();
    for (TerrainNode& node : m_Nodes)
    {
        ReturnBuffer(node);
        node.state = node.previousState = kNodeHidden;
    }
    m_SplatMaterials->Cleanup();
    BuildNodes();
}

void TerrainRenderer::RefreshErrors()
{
    TerrainData* data = ResolveTerrainData();
    if (data == nullptr)
        return;
    for (TerrainNode& node : m_Nodes)
        node.error = data->GetHeightmap().GetPatchError(node.x, node.y, node.level);
}

void TerrainRenderer::RefreshBounds()
{
    TerrainData* data = ResolveTerrainData();
    if (data == nullptr)
        return;
    for (TerrainNode& node : m_Nodes)
    {
        const AABB box = data->GetHeightmap().GetPatchBounds(node.x, node.y, node.level);
        node.worldBounds = AABB(box.GetCenter() + m_Position, box.GetExtent());
    }
}

void TerrainRenderer::DetachQueued()
{
    if (m_Link->renderers == 0)
        return;
    // The queued renderers keep the old link, now without an owner, and free it when the last goes.
    m_Link->owner = nullptr;
    m_Link = new QueuedPatchLink;
    m_Link->owner = this;
}
