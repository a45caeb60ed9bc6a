#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>

const Vector3f TreeRenderer::kViewSectorDirections[9] = {
    Vector3f(-1, 0, 1), Vector3f(0, 0, 1), Vector3f(1, 0, 1),
    Vector3f(-1, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0),
    Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1)};

namespace
{
uint8_t TintChannel(uint8_t color, uint8_t lightmap)
{
    float c = (float(color) / 255.0f) * (float(lightmap) / 255.0f);
    c = std::min(std::max(c, 0.0f), 1.0f);
    return uint8_t(c * 255.0f + 0.5f);
}

void AppendTreeTriangles(uint16_t* out, int k)
{
    const uint16_t v = uint16_t(4 * k);
    out[0] = v;
    out[1] = uint16_t(v + 1);
    out[2] = uint16_t(v + 2);
    out[3] = uint16_t(v + 2);
    out[4] = uint16_t(v + 1);
    out[5] = uint16_t(v + 3);
}

const int kBillboardChannels = kVertexMaskVertex | kVertexMaskColor | kVertexMaskTexCoord0 | kVertexMaskTexCoord1;
const int kIndexFlags = kMeshIndices16Bit | kMeshIndicesWholeMesh;
} // namespace

int TreeRenderer::ComputeViewSector(const Vector3f& c, const AABB& box)
{
    const Vector3f& center = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const int column = c.x > center.x + e.x ? 2 : (c.x > center.x - e.x ? 1 : 0);
    const int row = c.z > center.z + e.z ? 0 : (c.z > center.z - e.z ? 3 : 6);
    return column + row;
}

TreeRenderer::~TreeRenderer()
{
    // The mesh-tree renderers are unlinked from their meshes before their storage goes.
    DestroyMeshTreeRenderers();
    billboardLeaves.clear();
    root.reset();
    if (singleBillboardMesh)
        DeleteObjectAndUnpersist(singleBillboardMesh);
    singleBillboardMesh = nullptr;
    for (Mesh* mesh : moreSingleBillboardMeshes)
        DeleteObjectAndUnpersist(mesh);
    moreSingleBillboardMeshes.clear();
    if (billboardMaterial)
        DeleteObjectAndUnpersist(billboardMaterial);
    billboardMaterial = nullptr;
    imposterAtlas.reset();
}

Mesh* TreeRenderer::NewBillboardMesh(bool dynamic)
{
    Mesh* mesh = NewMeshObject(kAwakeInstantiateOrCreateFromCode, kMemRenderer);
    mesh->SetHideFlags(kBillboardMeshHideFlags);
    mesh->SetName("tree billboard");
    if (dynamic)
        mesh->MarkDynamic();
    return mesh;
}

void TreeRenderer::GenerateBillboardMesh(Mesh& mesh, const std::vector<int>& instanceList, bool withTriangles)
{
    const uint32_t n = uint32_t(instanceList.size());
    mesh.ResizeVertices(4 * n, kBillboardChannels, mesh.GetStreamsLayout(), mesh.GetChannelsLayout());
    mesh.SyncColorOrder();
    VertexData& data = mesh.GetVertexData();
    StrideIterator<Vector3f> positions = data.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
    StrideIterator<ColorRGBA32> colors = data.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
    StrideIterator<Vector2f> uv0 = data.MakeChannelIterator<Vector2f>(kVertexChannelTexCoord0);
    StrideIterator<Vector2f> uv1 = data.MakeChannelIterator<Vector2f>(kVertexChannelTexCoord1);

    const std::vector<TreeInstance>& all = database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& records = database->GetPrototypeRecords();
    static const std::vector<Rectf> kNoColumns;
    const std::vector<Rectf>& columns = imposterAtlas ? imposterAtlas->GetRectangles() : kNoColumns;
    MinMaxAABB box;
    const bool writable = positions && colors && uv0 && uv1;
    for (uint32_t k = 0; k < n; ++k)
    {
        const TreeInstance& tree = all[size_t(instanceList[k])];
        const size_t proto = size_t(tree.index);
        const TreeDatabase::Prototype* record = proto < records.size() ? &records[proto] : nullptr;
        const float h = record ? record->treeHeight : 0.0f;
        const float w = record ? record->treeWidth : 0.0f;
        const float top = record ? record->treeVisibleHeight : 0.0f;
        const Rectf column = proto < columns.size() ? columns[proto] : Rectf(0, 0, 0, 0);
        const float m = std::max(h, w);
        const float ws = tree.widthScale;
        const float hs = tree.heightScale;
        const Vector3f p = TreeBinaryTree::GetWorldPosition(tree, terrainPosition, terrainSize);
        const ColorRGBA32 tint{TintChannel(tree.color.r, tree.lightmapColor.r),
                               TintChannel(tree.color.g, tree.lightmapColor.g),
                               TintChannel(tree.color.b, tree.lightmapColor.b),
                               TintChannel(tree.color.a, tree.lightmapColor.a)};
        const float halfWidth = 0.5f * w * ws;
        const float down = -hs * (h - top + 0.5f * (m - h));
        const float up = hs * (top + 0.5f * (m - h));
        const float halfSpan = 0.5f * ws * m;
        if (writable)
        {
            const uint32_t v = 4 * k;
            for (uint32_t c = 0; c < 4; ++c)
            {
                positions[v + c] = p;
                colors[v + c] = tint;
            }
            uv0[v] = Vector2f(column.x, -halfSpan);
            uv0[v + 1] = Vector2f(column.x + column.width, -halfSpan);
            uv0[v + 2] = Vector2f(column.x, halfSpan);
            uv0[v + 3] = Vector2f(column.x + column.width, halfSpan);
            uv1[v] = Vector2f(-halfWidth, down);
            uv1[v + 1] = Vector2f(halfWidth, down);
            uv1[v + 2] = Vector2f(-halfWidth, up);
            uv1[v + 3] = Vector2f(halfWidth, up);
        }
        const Vector3f center(p.x, p.y + hs * (top - 0.5f * h), p.z);
        const Vector3f extent(halfWidth, 0.5f * h * hs, halfWidth);
        if (k == 0)
            box = MinMaxAABB(center - extent, center + extent);
        else
        {
            box.Encapsulate(center - extent);
            box.Encapsulate(center + extent);
        }
    }
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (n > 0)
        bounds = AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
    mesh.SetBounds(bounds);
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), false);

    if (withTriangles)
    {
        m_Indices.resize(size_t(6) * n);
        for (uint32_t k = 0; k < n; ++k)
            AppendTreeTriangles(&m_Indices[size_t(6) * k], int(k));
        mesh.SetIndexData(m_Indices.data(), m_Indices.size(), 0, 0, kIndexFlags);
    }
}

void TreeRenderer::UseLeafBillboardMesh(TreeBinaryTree& leaf)
{
    if (leaf.billboardState == 0)
    {
        if (leaf.billboardMesh)
            DeleteObjectAndUnpersist(leaf.billboardMesh);
        leaf.billboardMesh = NewBillboardMesh(false);
        GenerateBillboardMesh(*leaf.billboardMesh, leaf.instances, false);
        leaf.sortedSector = -1;
    }
    leaf.billboardState = 1;
    billboardLeaves.push_back(&leaf);
}

void TreeRenderer::SortLeafBillboards(TreeBinaryTree& leaf)
{
    if (leaf.viewSector == leaf.sortedSector || leaf.billboardMesh == nullptr)
        return;
    leaf.sortedSector = leaf.viewSector;
    const int sector = leaf.viewSector;
    const size_t n = leaf.instances.size();
    m_Indices.resize(n * 6);
    if (sector == 4 || sector < 0 || sector > 8)
    {
        for (size_t k = 0; k < n; ++k)
            AppendTreeTriangles(&m_Indices[6 * k], int(k));
    }
    else
    {
        const Vector3f direction = kViewSectorDirections[sector];
        const std::vector<TreeInstance>& all = database->GetInstances();
        m_SortKeys.resize(n);
        for (size_t k = 0; k < n; ++k)
            m_SortKeys[k] = std::make_pair(Dot(direction, all[size_t(leaf.instances[k])].position), int(k));
        std::sort(m_SortKeys.begin(), m_SortKeys.end(),
                  [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
        for (size_t i = 0; i < n; ++i)
            AppendTreeTriangles(&m_Indices[6 * i], m_SortKeys[i].second);
    }
    leaf.billboardMesh->SetIndexData(m_Indices.data(), m_Indices.size(), 0, 0, kIndexFlags);
    ++m_LeafSortCount;
}

void TreeRenderer::DrawSingleBillboards(const std::vector<int>& instanceList, Camera& camera, int layer)
{
    if (!imposterAtlas || !imposterAtlas->IsSupported() || instanceList.empty())
        return;
    // Four vertices a tree: 16,384 trees fill the 16-bit index range, further trees go to the
    // next mesh, drawn after it (the list stays farthest first).
    std::vector<int> chunk;
    const size_t chunks = (instanceList.size() + kMaxBillboardsPerMesh - 1) / kMaxBillboardsPerMesh;
    for (size_t c = 0; c < chunks; ++c)
    {
        Mesh* mesh = nullptr;
        if (c == 0)
        {
            if (singleBillboardMesh == nullptr)
                singleBillboardMesh = NewBillboardMesh(true);
            mesh = singleBillboardMesh;
        }
        else
        {
            while (moreSingleBillboardMeshes.size() < c)
                moreSingleBillboardMeshes.push_back(NewBillboardMesh(true));
            mesh = moreSingleBillboardMeshes[c - 1];
        }
        const size_t first = c * kMaxBillboardsPerMesh;
        const size_t last = std::min(instanceList.size(), first + kMaxBillboardsPerMesh);
        chunk.assign(instanceList.begin() + std::ptrdiff_t(first), instanceList.begin() + std::ptrdiff_t(last));
        GenerateBillboardMesh(*mesh, chunk, true);
        DrawBillboardMesh(*mesh, camera, layer);
    }
}

void TreeRenderer::SetBillboardCameraParameters(Camera& camera)
{
    if (!imposterAtlas || !imposterAtlas->IsSupported())
        return;
    static const FastPropertyName kRight("_TreeBillboardCameraRight");
    static const FastPropertyName kUp("_TreeBillboardCameraUp");
    static const FastPropertyName kFront("_TreeBillboardCameraFront");
    static const FastPropertyName kPos("_TreeBillboardCameraPos");
    static const FastPropertyName kDistances("_TreeBillboardDistances");
    const Vector3f c = camera.GetPosition();
    const Matrix4x4f& m = imposterAtlas->GetCameraToWorldMatrix();
    float a = 0;
    float b = 0;
    imposterAtlas->GetPitchFactors(a, b);
    // Columns of the column-major camera-to-world matrix: right, up, front.
    const float right[4] = {m.m_Data[0], m.m_Data[1], m.m_Data[2], 0};
    const float up[4] = {m.m_Data[4], m.m_Data[5], m.m_Data[6], b};
    const float front[4] = {m.m_Data[8], m.m_Data[9], m.m_Data[10], 0};
    const float position[4] = {c.x, c.y, c.z, a};
    const float distances[4] = {sqrTreeDistance, 0, 0, 0};
    propertyBlock.Clear();
    propertyBlock.AddVector(kRight.index, right);
    propertyBlock.AddVector(kUp.index, up);
    propertyBlock.AddVector(kFront.index, front);
    propertyBlock.AddVector(kPos.index, position);
    propertyBlock.AddVector(kDistances.index, distances);
}

void TreeRenderer::DrawBillboardMesh(Mesh& mesh, Camera& camera, int layer)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    MeshIntermediateRenderer* renderer = DrawMeshIntermediate(identity, &mesh, PPtr<Material>(billboardMaterial), layer,
                                                              true, true, 0, &camera.GetIntermediateRenderers());
    if (renderer)
        renderer->SetPropertyBlock(propertyBlock);
}
