// Detail patch meshes: the placement against the independent Python reference, determinism, the
// billboard quad, placed meshes and their colours, the vertex budget, bad prototypes and the
// scratch arrays.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/VertexRecords.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/Tests/DetailTestSupport.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace DetailMeshTestsDetail
{
const ColorRGBA32 kMeshGreen{30, 200, 40, 255};
const uint8_t kBayerRow0[8] = {0, 32, 8, 40, 2, 34, 10, 42};

float SlopedHeights(int x, int y) { return 0.2f + 0.5f * float(x) / 32.0f + 0.01f * float((x * 7 + y * 3) % 5); }

struct MeshData
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint32_t> colors;
    std::vector<Vector2f> uv0, uv1;
    std::vector<Vector4f> tangents;
    std::vector<uint32_t> indices;
    uint32_t channels = 0;
    bool operator==(const MeshData& o) const
    {
        return positions == o.positions && normals == o.normals && colors == o.colors && uv0 == o.uv0 && uv1 == o.uv1 &&
               tangents == o.tangents && indices == o.indices && channels == o.channels;
    }
};

template<class T>
std::vector<T> Channel(const Mesh& mesh, int channel)
{
    std::vector<T> out;
    const VertexData& data = mesh.GetVertexData();
    if (!data.HasChannel(channel))
        return out;
    StrideIterator<T> it = data.MakeChannelIterator<T>(channel);
    for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
        out.push_back(it[v]);
    return out;
}

MeshData ReadMesh(const Mesh& mesh)
{
    MeshData d;
    d.positions = Channel<Vector3f>(mesh, kVertexChannelVertex);
    d.normals = Channel<Vector3f>(mesh, kVertexChannelNormal);
    for (const ColorRGBA32& c : Channel<ColorRGBA32>(mesh, kVertexChannelColor))
        d.colors.push_back(PackedColor(c));
    d.uv0 = Channel<Vector2f>(mesh, kVertexChannelTexCoord0);
    d.uv1 = Channel<Vector2f>(mesh, kVertexChannelTexCoord1);
    d.tangents = Channel<Vector4f>(mesh, kVertexChannelTangent);
    mesh.GetAllTriangles(d.indices);
    d.channels = mesh.GetAvailableChannels();
    return d;
}

bool AllFinite(const MeshData& d)
{
    for (const Vector3f& v : d.positions)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    for (const Vector3f& v : d.normals)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    for (const Vector4f& v : d.tangents)
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            return false;
    return true;
}
} // namespace DetailMeshTestsDetail

using DetailMeshTestsDetail::kMeshGreen;
using DetailMeshTestsDetail::kBayerRow0;
using DetailMeshTestsDetail::SlopedHeights;
using DetailMeshTestsDetail::MeshData;
using DetailMeshTestsDetail::ReadMesh;
using DetailMeshTestsDetail::AllFinite;

class DetailMeshTest : public DetailTest
{
protected:
    // A P x P grid of S x S-cell patches over a sloped 33^2 heightmap with the prototypes, every
    // cell of layer 0 at count.
    TerrainData* MakeGrassTerrain(int P, int S, const std::vector<DetailPrototype>& prototypes, int count)
    {
        TerrainData* data = MakeDetailTerrain(P, S, Vector3f(256, 40, 192), &SlopedHeights);
        data->GetDetailDatabase().SetDetailPrototypes(prototypes);
        if (count > 0)
            FillLayer(*data, 0, count);
        return data;
    }
    Mesh* Build(TerrainData& data, int px, int py, int mode, float density)
    {
        Mesh* mesh = data.GetDetailDatabase().BuildPatchMesh(px, py, data.GetHeightmap().GetSize(), mode, density);
        Track(mesh);
        return mesh;
    }
};

// The counts of every cell and the first object's foot point equal the reference's at three
// densities, on a patch away from the origin (its position is in every seed).
TEST_F(DetailMeshTest, PlacementMatchesTheIndependentReference)
{
    const int P = 4, S = 16, px = 2, py = 1;
    TerrainData* data = MakeGrassTerrain(P, S, {Grass(MakeSolidTexture(4, 4, kMeshGreen), 0)}, 0);
    DetailDatabase& d = data->GetDetailDatabase();
    // Counts 0..5 varying over the cells.
    std::vector<int> counts(size_t(P * S) * (P * S));
    for (int y = 0; y < P * S; ++y)
        for (int x = 0; x < P * S; ++x)
            counts[size_t(y) * (P * S) + x] = (x * 3 + y * 5 + x * y) % 6;
    d.SetLayers(0, 0, P * S, P * S, 0, counts.data());
    const Heightmap& map = data->GetHeightmap();
    const Vector3f size = map.GetSize();
    for (float density : {1.0f, 0.7f, 0.5f})
    {
        SCOPED_TRACE(density);
        const std::string input = "/tmp/vorel-detail-oracle-in.txt", output = "/tmp/vorel-detail-oracle-out.txt";
        {
            std::ofstream in(input);
            in.precision(9);
            in << P << ' ' << S << ' ' << px << ' ' << py << ' ' << 0 << ' ' << density << ' ' << size.x << ' ' << size.z
               << ' ' << map.GetWidth() << ' ' << map.GetHeight() << ' ' << map.GetScale().y << '\n';
            for (int16_t s : map.GetSamples())
                in << s << ' ';
            in << '\n';
            for (int j = 0; j < S; ++j)
                for (int i = 0; i < S; ++i)
                    in << counts[size_t(py * S + j) * (P * S) + (px * S + i)] << ' ';
        }
        const std::string command = "python3 '" VOREL_DETAIL_MESH_ORACLE "' '" + input + "' '" + output + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Mesh* mesh = Build(*data, px, py, 0, density);
        ASSERT_NE(mesh, nullptr);
        const MeshData m = ReadMesh(*mesh);
        std::ifstream out(output);
        std::string line;
        size_t base = 0;
        int cells = 0;
        while (std::getline(out, line))
        {
            std::istringstream words(line);
            std::string tag;
            int j, i, n;
            words >> tag >> j >> i >> n;
            if (tag != "cell")
                continue;
            ++cells;
            if (n < 1)
                continue;
            double x, y, z;
            words >> x >> y >> z;
            ASSERT_LT(base, m.positions.size()) << j << ", " << i;
            EXPECT_NEAR(m.positions[base].x, x, 1e-5 * std::max(1.0, std::fabs(x))) << j << ", " << i;
            EXPECT_NEAR(m.positions[base].y, y, 1e-5 * std::max(1.0, std::fabs(y))) << j << ", " << i;
            EXPECT_NEAR(m.positions[base].z, z, 1e-5 * std::max(1.0, std::fabs(z))) << j << ", " << i;
            base += 4 * size_t(n);
        }
        EXPECT_GT(cells, 100);
        EXPECT_EQ(base, m.positions.size()) << "the objects of every cell, and no more";
        std::remove(input.c_str());
        std::remove(output.c_str());
    }
}

// Count 1 everywhere: at density 1 one object per cell; at 0.5 exactly the cells whose Bayer
// value is 32 or more keep theirs.
TEST_F(DetailMeshTest, TheDitherKeepsHalfTheCellsAtHalfDensity)
{
    TerrainData* data = MakeGrassTerrain(2, 16, {Grass(MakeSolidTexture(4, 4, kMeshGreen), 0)}, 1);
    int V = 0, I = 0;
    data->GetDetailDatabase().ComputePatchMeshSize(0, 0, 0, 1.0f, V, I);
    EXPECT_EQ(V, 4 * 256);
    EXPECT_EQ(I, 6 * 256);
    const MeshData half = ReadMesh(*Build(*data, 0, 0, 0, 0.5f));
    ASSERT_EQ(half.positions.size(), 4u * 128);
    // The objects of row 0 stand in the cells of row 0 whose B >= 32: columns 1, 3, 5, 7, 9, ...
    std::vector<int> columns;
    for (size_t v = 0; v < half.uv1.size(); v += 4)
        if (half.uv1[v].y < 1.0f / 32.0f)
            columns.push_back(int(half.uv1[v].x * 32.0f));
    std::vector<int> expected;
    for (int i = 0; i < 16; ++i)
        if (kBayerRow0[i % 8] >= 32)
            expected.push_back(i);
    EXPECT_EQ(columns, expected);
}

// Identical builds give identical data; another layer position gives other seeds.
TEST_F(DetailMeshTest, BuildsAreDeterministicAndLayersDoNotShareSeeds)
{
    Texture2D* texture = MakeSolidTexture(4, 4, kMeshGreen);
    TerrainData* data = MakeGrassTerrain(2, 8, {Grass(texture, 2), Grass(texture, 2)}, 2);
    FillLayer(*data, 1, 2);
    const MeshData a = ReadMesh(*Build(*data, 1, 1, 2, 1.0f));
    const MeshData b = ReadMesh(*Build(*data, 1, 1, 2, 1.0f));
    EXPECT_TRUE(a == b);
    ASSERT_EQ(a.uv1.size(), 2u * 2 * 64 * 4);
    // Layer 0's objects come first; the same cell's objects in layer 1 stand elsewhere.
    const size_t layer1 = a.uv1.size() / 2;
    int same = 0;
    for (size_t v = 0; v < layer1; v += 4)
        same += a.uv1[v] == a.uv1[layer1 + v];
    EXPECT_EQ(same, 0);
}

// Mode 0: four vertices at the foot with the corner tangents (z and w 0), 6 indices, the terrain
// normal, bounds widened by the largest billboard.
TEST_F(DetailMeshTest, ABillboardQuadCarriesItsCornersInTheTangents)
{
    DetailPrototype grass = Grass(MakeSolidTexture(4, 4, kMeshGreen), 0);
    grass.minWidth = grass.maxWidth = 2;
    grass.minHeight = grass.maxHeight = 3;
    TerrainData* data = MakeGrassTerrain(2, 8, {grass}, 0);
    std::vector<int> one(16 * 16, 0);
    one[0] = 1;
    data->GetDetailDatabase().SetLayers(0, 0, 16, 16, 0, one.data());
    Mesh* mesh = Build(*data, 0, 0, 0, 1.0f);
    ASSERT_NE(mesh, nullptr);
    const MeshData m = ReadMesh(*mesh);
    EXPECT_EQ(m.channels, 0x3Fu);
    ASSERT_EQ(m.positions.size(), 4u);
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    for (int v = 1; v < 4; ++v)
        EXPECT_EQ(m.positions[v], m.positions[0]);
    EXPECT_EQ(m.tangents[0], Vector4f(-1, 0, 0, 0));
    EXPECT_EQ(m.tangents[1], Vector4f(-1, 3, 0, 0));
    EXPECT_EQ(m.tangents[2], Vector4f(1, 3, 0, 0));
    EXPECT_EQ(m.tangents[3], Vector4f(1, 0, 0, 0));
    const Vector3f normal = data->GetHeightmap().GetInterpolatedNormal(m.uv1[0].x, m.uv1[0].y);
    EXPECT_EQ(m.normals[2], normal);
    // A single foot point: extent (e, hb / 2, e) with e = max(hw, hb) = 3, centre lifted by hb / 2.
    const AABB bounds = mesh->GetBounds();
    EXPECT_NEAR(bounds.GetExtent().x, 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().z, 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().y, 1.5f, 1e-5f);
    EXPECT_NEAR(bounds.GetCenter().y, m.positions[0].y + 1.5f, 1e-5f);
}

// Modes 1 and 2 place, rotate and scale the prototype: every vertex within the object's
// width/height of its foot, mode 1 with the prototype's normals turned about y (still unit, y kept),
// mode 2 with the terrain normal; colours are (prototype x (C + 1)) >> 8.
TEST_F(DetailMeshTest, MeshModesPlaceRotateScaleAndTint)
{
    const std::vector<Vector3f> shape = {Vector3f(-0.5f, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0, 1, 0.5f)};
    const std::vector<ColorRGBA32> colors = {{255, 128, 0, 255}, {100, 100, 100, 100}, {0, 255, 255, 0}};
    const std::vector<Vector3f> normals(3, Vector3f(0.6f, 0.8f, 0));
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        DetailPrototype p;
        p.usePrototypeMesh = 1;
        p.renderMode = mode;
        p.minWidth = p.maxWidth = 2;
        p.minHeight = p.maxHeight = 4;
        // t is the same for all objects when both colours are equal.
        p.healthyColor = p.dryColor = ColorRGBA(1.0f, 0.0f, 1.0f, 1.0f);
        p.prototype = PPtr<GameObject>(MakeMeshPrototypeObject(MakeMesh(shape, {0, 1, 2}, colors, normals), 1));
        TerrainData* data = MakeGrassTerrain(2, 8, {p}, 1);
        const MeshData m = ReadMesh(*Build(*data, 1, 0, mode, 1.0f));
        EXPECT_EQ(m.channels, 0x1Fu);
        ASSERT_EQ(m.positions.size(), 3u * 64);
        EXPECT_TRUE(m.tangents.empty());
        const ColorRGBA32 c{255, 0, 255, 255};
        for (size_t o = 0; o < m.positions.size(); o += 3)
        {
            const Vector2f n = m.uv1[o];
            const Vector3f foot(256 * n.x, data->GetHeightmap().GetInterpolatedHeight(n.x, n.y), 192 * n.y);
            for (size_t v = 0; v < 3; ++v)
            {
                const Vector3f offset = m.positions[o + v] - foot;
                EXPECT_NEAR(offset.y, shape[v].y * 4, 1e-4f);
                EXPECT_NEAR(std::sqrt(offset.x * offset.x + offset.z * offset.z),
                            2 * std::sqrt(shape[v].x * shape[v].x + shape[v].z * shape[v].z), 1e-4f);
                const ColorRGBA32 pc = colors[v];
                EXPECT_EQ(m.colors[o + v], PackedColor(ColorRGBA32{uint8_t(pc.r * (c.r + 1) >> 8), uint8_t(pc.g * (c.g + 1) >> 8),
                                                                   uint8_t(pc.b * (c.b + 1) >> 8), uint8_t(pc.a * (c.a + 1) >> 8)}));
                if (mode == 1)
                {
                    EXPECT_NEAR(m.normals[o + v].y, 0.8f, 1e-5f);
                    EXPECT_NEAR(Magnitude(m.normals[o + v]), 1.0f, 1e-5f);
                }
                else
                    EXPECT_EQ(m.normals[o + v], data->GetHeightmap().GetInterpolatedNormal(n.x, n.y));
            }
        }
        // Rotations differ between objects.
        EXPECT_NE(m.normals[0], m.normals[3]);
    }
}

// The 50,000-vertex budget: 4-vertex quads stop at 12,500 objects; at density 0.7 with the budget
// binding the mesh holds exactly what the counting pass reserved.
TEST_F(DetailMeshTest, TheVertexBudgetBindsAndTheBuildStaysInsideItsReservation)
{
    TerrainData* data = MakeGrassTerrain(2, 16, {Grass(MakeSolidTexture(4, 4, kMeshGreen), 2)}, 255);
    for (float density : {1.0f, 0.7f})
    {
        SCOPED_TRACE(density);
        int V = 0, I = 0;
        data->GetDetailDatabase().ComputePatchMeshSize(0, 1, 2, density, V, I);
        EXPECT_EQ(V, 50000);
        EXPECT_EQ(I, 75000);
        const MeshData m = ReadMesh(*Build(*data, 0, 1, 2, density));
        EXPECT_EQ(m.positions.size(), size_t(V));
        EXPECT_EQ(m.indices.size(), size_t(I));
        for (uint32_t index : m.indices)
            ASSERT_LT(index, uint32_t(V));
        // No vertex collapsed: the last object is a real one at its own foot.
        EXPECT_NE(m.uv1.back(), Vector2f(0, 0));
    }
}

// Prototypes that must not reach a vertex: a noise spread that is not finite is generated with
// noise 0, infinite sizes place nothing, a layer index past the prototypes is skipped, a mesh
// prototype in billboard mode draws nothing there, a patch of another mode gives no mesh.
TEST_F(DetailMeshTest, BadPrototypesAndOtherModesGiveNoBadVertices)
{
    Texture2D* texture = MakeSolidTexture(4, 4, kMeshGreen);
    DetailPrototype nanNoise = Grass(texture, 0), infinite = Grass(texture, 0);
    nanNoise.noiseSpread = std::numeric_limits<float>::quiet_NaN();
    infinite.maxHeight = std::numeric_limits<float>::infinity();
    DetailPrototype meshInBillboards;
    meshInBillboards.usePrototypeMesh = 1;
    meshInBillboards.renderMode = 0;
    meshInBillboards.prototype = PPtr<GameObject>(MakeMeshPrototypeObject(
        MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2}), 1));
    TerrainData* data = MakeGrassTerrain(2, 8, {nanNoise, infinite, meshInBillboards}, 2);
    FillLayer(*data, 1, 2);
    FillLayer(*data, 2, 2);
    DetailDatabase& d = data->GetDetailDatabase();
    int V = 0, I = 0;
    d.ComputePatchMeshSize(0, 0, 0, 1.0f, V, I);
    EXPECT_EQ(V, 4 * 2 * 64) << "only the NaN-noise layer";
    const MeshData m = ReadMesh(*Build(*data, 0, 0, 0, 1.0f));
    EXPECT_TRUE(AllFinite(m));
    ASSERT_FALSE(m.colors.empty());
    // Noise 0 gives t = 0.69 / 1.483 for every object: one colour everywhere.
    EXPECT_EQ(m.colors[1], m.colors[m.colors.size() - 3]);

    // A layer naming a prototype that no longer exists is skipped.
    d.GetDetailPrototypesForWriting().resize(1);
    d.ComputePatchMeshSize(0, 0, 0, 1.0f, V, I);
    EXPECT_EQ(V, 4 * 2 * 64);
    // Nothing of mode 1 or 2 here.
    EXPECT_EQ(Build(*data, 0, 0, 1, 1.0f), nullptr);
    EXPECT_EQ(Build(*data, 0, 0, 2, 1.0f), nullptr);
    // Density 0 places nothing.
    EXPECT_EQ(Build(*data, 0, 0, 0, 0.0f), nullptr);
}

// Scratch arrays: a small patch builds on the stack; a larger one takes temporary memory and
// gives all of it back.
TEST_F(DetailMeshTest, SmallBuildsStayOnTheStackLargerOnesReturnTheirTemporaryMemory)
{
    TerrainData* data = MakeGrassTerrain(2, 8, {Grass(MakeSolidTexture(4, 4, kMeshGreen), 0)}, 0);
    DetailDatabase& d = data->GetDetailDatabase();
    std::vector<int> counts(16 * 16, 0);
    counts[0] = 7;  // 7 quads: 7 x (4 x 60 + 6 x 2) = 1764 bytes
    d.SetLayers(0, 0, 16, 16, 0, counts.data());
    MemoryManager& memory = GetMemoryManager();
    memory.SetLiveAllocationCounting(true);
    const int heapBefore = DetailDatabase::GetScratchHeapBuildCount();
    ASSERT_NE(Build(*data, 0, 0, 0, 1.0f), nullptr);
    EXPECT_EQ(DetailDatabase::GetScratchHeapBuildCount(), heapBefore);
    counts[0] = 9;
    d.SetLayers(0, 0, 16, 16, 0, counts.data());
    const int64_t live = memory.GetLiveAllocationCount(kMemTempAlloc);
    ASSERT_NE(Build(*data, 0, 0, 0, 1.0f), nullptr);
    EXPECT_EQ(DetailDatabase::GetScratchHeapBuildCount(), heapBefore + 1);
    EXPECT_EQ(memory.GetLiveAllocationCount(kMemTempAlloc), live);
    memory.SetLiveAllocationCounting(false);
}
