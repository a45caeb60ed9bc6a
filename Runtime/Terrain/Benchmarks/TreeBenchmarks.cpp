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
#include <string>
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

// Empty when the mesh holds the plain loop's vertices (positions, colours, both coordinate sets).
std::string CompareBillboards(const Mesh& mesh, const std::vector<PlainVertex>& plain)
{
    const size_t n = plain.size();
    if (mesh.GetVertexCount() != n)
        return "the mesh has another vertex count than the plain loop";
    std::vector<Vector3f> positions(n);
    std::vector<ColorRGBA32> colors(n);
    std::vector<Vector2f> uv0(n), uv1(n);
    mesh.CopyVertexPositions(positions.data());
    mesh.GetColors32(colors.data());
    mesh.GetUv(0, uv0.data());
    mesh.GetUv(1, uv1.data());
    for (size_t i = 0; i < n; ++i)
    {
        const PlainVertex& v = plain[i];
        if (!(positions[i] == v.position) || colors[i].r != v.color.r || colors[i].g != v.color.g ||
            colors[i].b != v.color.b || colors[i].a != v.color.a || !(uv0[i] == v.uv0) || !(uv1[i] == v.uv1))
            return "a billboard vertex differs from the plain loop's";
    }
    return std::string();
}

// The index writes of the reference for the leaf's instances in the sector's order.
std::vector<uint16_t> SortedIndices(const TreeDatabase& trees, const std::vector<int>& instances, int sector)
{
    const Vector3f d = TreeRenderer::kViewSectorDirections[sector];
    std::vector<std::pair<float, int>> keys;
    for (size_t k = 0; k < instances.size(); ++k)
        keys.emplace_back(Dot(d, trees.GetInstances()[size_t(instances[k])].position), int(k));
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
    std::vector<uint16_t> indices;
    for (const auto& key : keys)
    {
        const uint16_t v = uint16_t(4 * key.second);
        for (uint16_t o : {uint16_t(0), uint16_t(1), uint16_t(2), uint16_t(2), uint16_t(1), uint16_t(3)})
            indices.push_back(uint16_t(v + o));
    }
    return indices;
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
    std::vector<PlainVertex> plain;
    PlainBillboards(trees, std::vector<PlainPrototype>(1, PlainPrototype{0, 0, 0, 0, 0}), list, plain);
    const std::string failure = CompareBillboards(*mesh, plain);
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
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
    // The mesh's triangles are the reference's order for the last sector (ties keep list order).
    std::vector<uint32_t> indices;
    leaf.billboardMesh->GetIndices(indices, 0);
    const std::vector<uint16_t> expected = SortedIndices(trees, leaf.instances, leaf.sortedSector);
    if (leaf.sortedSector != leaf.viewSector || !std::equal(indices.begin(), indices.end(), expected.begin(), expected.end()))
        state.SkipWithError("the leaf's triangles are not in the reference's order");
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

// (leaves, instances in them) of a plain split.
std::pair<int, size_t> CountLeaves(const PlainNode& node)
{
    if (!node.left)
        return {1, node.indices.size()};
    const std::pair<int, size_t> a = CountLeaves(*node.left), b = CountLeaves(*node.right);
    return {a.first + b.first, a.second + b.second};
}

// (leaves, instances in them) of a spatial tree; every leaf at most maxPerLeaf trees unless its
// trees stand on one vertical line.
std::pair<int, size_t> CountLeaves(const TreeBinaryTree& node)
{
    if (node.IsLeaf())
        return {1, node.instances.size()};
    std::pair<int, size_t> sum(0, node.instances.size());
    for (const TreeBinaryTree* child : {node.left.get(), node.right.get()})
        if (child)
        {
            const std::pair<int, size_t> c = CountLeaves(*child);
            sum.first += c.first;
            sum.second += c.second;
        }
    return sum;
}

std::pair<int, size_t> PlainLeaves(TreeDatabase& trees)
{
    std::vector<Vector3f> positions;
    for (const TreeInstance& t : trees.GetInstances())
        positions.push_back(TreeBinaryTree::GetWorldPosition(t, kPosition, kSize));
    PlainNode root;
    root.indices = FirstIndices(int(positions.size()));
    PlainSplit(root, positions, 500);
    return CountLeaves(root);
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
    std::unique_ptr<TreeBinaryTree> last;
    for (auto _ : state)
    {
        std::unique_ptr<TreeBinaryTree> root = TreeBinaryTree::Build(trees, kPosition, kSize, 500);
        benchmark::DoNotOptimize(root.get());
        last.swap(root);  // the previous tree is freed inside the loop, as before
    }
    const std::pair<int, size_t> leaves = last ? CountLeaves(*last) : std::pair<int, size_t>(0, 0);
    state.counters["leaves"] = leaves.first;
    // The same split as the plain one: as many leaves, every tree in one.
    if (leaves != PlainLeaves(trees) || leaves.second != trees.GetInstances().size())
        state.SkipWithError("the tree's leaves differ from the plain split's");
}
BENCHMARK(BM_BuildTree50000_TreeBinaryTree)->Unit(benchmark::kMillisecond);
