// The tree renderer's billboard and spatial-tree work against plain loops over the same data:
// - a leaf of 999 trees filled into a mesh (GenerateBillboardMesh) against the same vertex data
//   written into plain arrays; the difference is the mesh's channel layout, bounds and dirty marks;
// - the re-ordering of that leaf after a sector change (SortLeafBillboards, with its index upload
//   into the mesh) against std::sort of the same (key, index) pairs and the same index writes;
// - TreeBinaryTree::Build of 50,000 trees against a plain recursive median split of the same
//   positions into index arrays.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

void EnsureTerrainBenchmarkEngine();

namespace TreeBenchmarksDetail
{
const Vector3f kPosition(0, 0, 0);
const Vector3f kSize(2000, 100, 2000);

// Trees at seeded random places (no prototype records: every tree is a point of size zero,
// which runs the same arithmetic as a sized one).
TreeDatabase& Forest(int count)
{
    static std::vector<std::unique_ptr<TreeDatabase>> forests;
    for (const std::unique_ptr<TreeDatabase>& f : forests)
        if (int(f->GetInstances().size()) == count)
            return *f;
    EnsureTerrainBenchmarkEngine();
    forests.emplace_back(new TreeDatabase(nullptr));
    std::mt19937 random(static_cast<uint32_t>(count));
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < count; ++i)
    {
        TreeInstance t;
        t.position = Vector3f(unit(random), unit(random) * 0.1f, unit(random));
        t.widthScale = 0.8f + 0.4f * unit(random);
        t.heightScale = 0.8f + 0.4f * unit(random);
        t.color = ColorRGBA32{255, 240, 230, 255};
        t.lightmapColor = ColorRGBA32{250, 250, 250, 255};
        forests.back()->GetInstances().push_back(t);
    }
    return *forests.back();
}

struct PlainVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv0, uv1;
};

uint8_t Tint(uint8_t a, uint8_t b)
{
    const float c = std::min(std::max((a / 255.0f) * (b / 255.0f), 0.0f), 1.0f);
    return uint8_t(c * 255.0f + 0.5f);
}

// The same four vertices per tree and the same box as GenerateBillboardMesh, into plain arrays.
// The prototype sizes and column come from a plain table (all zero, as the forest's missing records
// read in the engine).
struct PlainPrototype
{
    float h, w, top, u0, u1;
};

void PlainBillboards(const TreeDatabase& trees, const std::vector<PlainPrototype>& prototypes,
                     const std::vector<int>& list, std::vector<PlainVertex>& out)
{
    out.resize(list.size() * 4);
    MinMaxAABB box;
    for (size_t k = 0; k < list.size(); ++k)
    {
        const TreeInstance& t = trees.GetInstances()[size_t(list[k])];
        const PlainPrototype& proto = prototypes[size_t(t.index)];
        const float h = proto.h, w = proto.w, top = proto.top, m = std::max(h, w);
        const Vector3f p(kPosition.x + kSize.x * t.position.x, kPosition.y + kSize.y * t.position.y,
                         kPosition.z + kSize.z * t.position.z);
        const ColorRGBA32 tint{Tint(t.color.r, t.lightmapColor.r), Tint(t.color.g, t.lightmapColor.g),
                               Tint(t.color.b, t.lightmapColor.b), Tint(t.color.a, t.lightmapColor.a)};
        const float hw = 0.5f * w * t.widthScale;
        const float down = -t.heightScale * (h - top + 0.5f * (m - h));
        const float up = t.heightScale * (top + 0.5f * (m - h));
        const float span = 0.5f * t.widthScale * m;
        PlainVertex* v = &out[4 * k];
        v[0] = PlainVertex{p, tint, Vector2f(proto.u0, -span), Vector2f(-hw, down)};
        v[1] = PlainVertex{p, tint, Vector2f(proto.u1, -span), Vector2f(hw, down)};
        v[2] = PlainVertex{p, tint, Vector2f(proto.u0, span), Vector2f(-hw, up)};
        v[3] = PlainVertex{p, tint, Vector2f(proto.u1, span), Vector2f(hw, up)};
        const Vector3f c(p.x, p.y + t.heightScale * (top - 0.5f * h), p.z);
        const Vector3f e(hw, 0.5f * h * t.heightScale, hw);
        if (k == 0)
            box = MinMaxAABB(c - e, c + e);
        box.Encapsulate(c - e);
        box.Encapsulate(c + e);
    }
    benchmark::DoNotOptimize(box);
}

std::vector<int> FirstIndices(int count)
{
    std::vector<int> list(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        list[size_t(i)] = i;
    return list;
}

TreeRenderer& Renderer(TreeDatabase& trees)
{
    static TreeRenderer* renderer = nullptr;
    if (!renderer)
        renderer = new TreeRenderer();
    renderer->database = &trees;
    renderer->terrainPosition = kPosition;
    renderer->terrainSize = kSize;
    return *renderer;
}
} // namespace TreeBenchmarksDetail

using namespace TreeBenchmarksDetail;

void BM_LeafBillboards999_PlainReference(benchmark::State& state)
{
    TreeDatabase& trees = Forest(999);
    const std::vector<int> list = FirstIndices(999);
    std::vector<PlainVertex> out;
    const std::vector<PlainPrototype> prototypes(1, PlainPrototype{0, 0, 0, 0, 0});
    for (auto _ : state)
    {
        PlainBillboards(trees, prototypes, list, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LeafBillboards999_PlainReference)->Unit(benchmark::kMicrosecond);

void BM_LeafBillboards999_GenerateBillboardMesh(benchmark::State& state)
{
    TreeDatabase& trees = Forest(999);
    const std::vector<int> list = FirstIndices(999);
    TreeRenderer& renderer = Renderer(trees);
    Mesh* mesh = NewMeshObject(kAwakeDefault, kMemBaseObject);
    for (auto _ : state)
        renderer.GenerateBillboardMesh(*mesh, list, false);
    DeleteObjectAndUnpersist(mesh);
}
BENCHMARK(BM_LeafBillboards999_GenerateBillboardMesh)->Unit(benchmark::kMicrosecond);

void BM_SortLeaf999_StdSortReference(benchmark::State& state)
{
    TreeDatabase& trees = Forest(999);
    std::vector<std::pair<float, int>> keys(999);
    std::vector<uint16_t> indices(999 * 6);
    int sector = 0;
    for (auto _ : state)
    {
        sector = sector == 0 ? 2 : 0;
        const Vector3f d = TreeRenderer::kViewSectorDirections[sector];
        for (int k = 0; k < 999; ++k)
            keys[size_t(k)] = std::make_pair(Dot(d, trees.GetInstances()[size_t(k)].position), k);
        std::sort(keys.begin(), keys.end(),
                  [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const uint16_t v = uint16_t(4 * keys[i].second);
            uint16_t* o = &indices[6 * i];
            o[0] = v, o[1] = uint16_t(v + 1), o[2] = uint16_t(v + 2), o[3] = uint16_t(v + 2), o[4] = uint16_t(v + 1),
            o[5] = uint16_t(v + 3);
        }
        benchmark::DoNotOptimize(indices.data());
    }
}
BENCHMARK(BM_SortLeaf999_StdSortReference)->Unit(benchmark::kMicrosecond);

void BM_SortLeaf999_SortLeafBillboards(benchmark::State& state)
{
    TreeDatabase& trees = Forest(999);
    TreeRenderer& renderer = Renderer(trees);
    TreeBinaryTree leaf(&trees);
    leaf.instances = FirstIndices(999);
    leaf.billboardMesh = NewMeshObject(kAwakeDefault, kMemBaseObject);
    renderer.GenerateBillboardMesh(*leaf.billboardMesh, leaf.instances, false);
    for (auto _ : state)
    {
        // Alternating between two sectors: every call re-orders.
        leaf.viewSector = leaf.sortedSector == 0 ? 2 : 0;
        renderer.SortLeafBillboards(leaf);
    }
}
BENCHMARK(BM_SortLeaf999_SortLeafBillboards)->Unit(benchmark::kMicrosecond);

namespace TreeBenchmarksDetail
{
struct PlainNode
{
    std::vector<int> indices;
    std::unique_ptr<PlainNode> left, right;
};

// Splits at the middle of the positions' box along the longer horizontal axis, as the tree does.
void PlainSplit(PlainNode& node, const std::vector<Vector3f>& positions, int maxPerLeaf)
{
    if (int(node.indices.size()) <= maxPerLeaf)
        return;
    MinMaxAABB box;
    for (int i : node.indices)
        box.Encapsulate(positions[size_t(i)]);
    const bool alongX = box.m_Max.x - box.m_Min.x > box.m_Max.z - box.m_Min.z;
    const float middle = alongX ? 0.5f * (box.m_Min.x + box.m_Max.x) : 0.5f * (box.m_Min.z + box.m_Max.z);
    node.left.reset(new PlainNode());
    node.right.reset(new PlainNode());
    for (int i : node.indices)
        ((alongX ? positions[size_t(i)].x : positions[size_t(i)].z) > middle ? node.left : node.right)
            ->indices.push_back(i);
    if (node.left->indices.empty() || node.right->indices.empty())
    {
        node.left.reset();
        node.right.reset();
        return;
    }
    std::vector<int>().swap(node.indices);
    PlainSplit(*node.left, positions, maxPerLeaf);
    PlainSplit(*node.right, positions, maxPerLeaf);
}
} // namespace TreeBenchmarksDetail

void BM_BuildTree50000_PlainSplitReference(benchmark::State& state)
{
    TreeDatabase& trees = Forest(50000);
    for (auto _ : state)
    {
        std::vector<Vector3f> positions;
        positions.reserve(trees.GetInstances().size());
        for (const TreeInstance& t : trees.GetInstances())
            positions.push_back(TreeBinaryTree::GetWorldPosition(t, kPosition, kSize));
        PlainNode root;
        root.indices = FirstIndices(int(positions.size()));
        PlainSplit(root, positions, 500);
        benchmark::DoNotOptimize(root.left.get());
    }
}
BENCHMARK(BM_BuildTree50000_PlainSplitReference)->Unit(benchmark::kMillisecond);

void BM_BuildTree50000_TreeBinaryTree(benchmark::State& state)
{
    TreeDatabase& trees = Forest(50000);
    for (auto _ : state)
    {
        std::unique_ptr<TreeBinaryTree> root = TreeBinaryTree::Build(trees, kPosition, kSize, 500);
        benchmark::DoNotOptimize(root.get());
    }
}
BENCHMARK(BM_BuildTree50000_TreeBinaryTree)->Unit(benchmark::kMillisecond);
