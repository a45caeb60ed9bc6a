#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace
{
std::vector<Vector3f> Points(size_t n)
{
    std::vector<Vector3f> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = Vector3f((float)i, (float)(i % 7), -(float)(i % 3));
    return points;
}

struct EditCase
{
    const char* name;
    // Runs the edit on a fresh mesh and checks its result; the message it must log ("" none).
    std::function<void(Mesh&)> run;
    const char* message;
    size_t times = 1; // how often the message is logged
};

class MeshEditCaseTest : public MeshDeviceTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(MeshEditCaseTest, EditBehavesAndLogs)
{
    LogRecorder log;
    GetParam().run(*mesh);
    if (*GetParam().message)
        EXPECT_EQ(GetParam().times, log.Count(GetParam().message)) << ::testing::PrintToString(log.Messages());
    else
        EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
}

const char* kTooSmall = "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced "
                        "by the triangles array.";

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, MeshEditCaseTest,
    ::testing::Values(
        EditCase{"MaxVerticesAccepted",
                 [](Mesh& m) {
                     m.SetVertices(Points(65535).data(), 65535);
                     EXPECT_EQ(65535u, m.GetVertexCount());
                 },
                 ""},
        EditCase{"TooManyVerticesRefused",
                 [](Mesh& m) {
                     m.SetVertices(Points(65536).data(), 65536);
                     EXPECT_EQ(0u, m.GetVertexCount());
                 },
                 "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."},
        EditCase{"TooFewVerticesForTrianglesRefused",
                 [](Mesh& m) {
                     m.SetVertices(Points(6).data(), 6);
                     const uint32_t tri[3] = {0, 5, 2};
                     m.SetIndices(tri, 3, 0, 0);
                     m.SetVertices(Points(4).data(), 4);
                     EXPECT_EQ(6u, m.GetVertexCount());
                 },
                 kTooSmall},
        EditCase{"NormalsOfWrongLength",
                 [](Mesh& m) {
                     m.SetVertices(Points(3).data(), 3);
                     const std::vector<Vector3f> normals(3, Vector3f(0, 1, 0));
                     m.SetNormals(normals.data(), 3);
                     m.SetNormals(normals.data(), 2);
                     Vector3f n = m.GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelNormal)[1];
                     EXPECT_EQ(Vector3f(0, 1, 0), n);
                 },
                 "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                 "array."},
        EditCase{"SecondUVSetNamedUV2",
                 [](Mesh& m) {
                     m.SetVertices(Points(3).data(), 3);
                     const std::vector<Vector2f> uvs(2, Vector2f());
                     m.SetUv(1, uvs.data(), 2);
                 },
                 "Mesh.uv2 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                 "array."},
        EditCase{"EmptyNormalsRemoveTheChannel",
                 [](Mesh& m) {
                     m.SetVertices(Points(3).data(), 3);
                     const std::vector<Vector3f> normals(3, Vector3f(0, 1, 0));
                     m.SetNormals(normals.data(), 3);
                     m.SetNormals(nullptr, 0);
                     EXPECT_EQ((uint32_t)kVertexMaskVertex, m.GetAvailableChannels());
                 },
                 ""},
        EditCase{"SubmeshOutOfBoundsUntilCountRaised",
                 [](Mesh& m) {
                     EXPECT_EQ(1u, m.GetSubMeshCount());
                     m.SetVertices(Points(3).data(), 3);
                     const uint32_t tri[3] = {0, 1, 2};
                     EXPECT_FALSE(m.SetIndices(tri, 3, 1, 0));
                     m.SetSubMeshCount(2);
                     EXPECT_TRUE(m.SetIndices(tri, 3, 1, 0));
                 },
                 "Failed setting triangles. Submesh index is out of bounds."},
        EditCase{"SevenTriangleIndicesRefusedSevenPointsAccepted",
                 [](Mesh& m) {
                     m.SetVertices(Points(7).data(), 7);
                     const uint32_t idx[7] = {0, 1, 2, 3, 4, 5, 6};
                     EXPECT_FALSE(m.SetIndices(idx, 7, 0, 0));
                     EXPECT_TRUE(m.SetIndices(idx, 7, 0, 5));
                     EXPECT_EQ(7u, m.GetSubMesh(0).indexCount);
                 },
                 "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        EditCase{"ThirtyTwoBitIndicesCheckedBeforeTruncation",
                 [](Mesh& m) {
                     m.SetVertices(Points(3).data(), 3);
                     const uint32_t big[3] = {65536, 1, 2};
                     EXPECT_FALSE(m.SetIndices(big, 3, 0, 0));
                     EXPECT_EQ(0u, m.GetIndexCount16());
                 },
                 "Failed setting triangles. Some indices are referencing out of bounds vertices."},
        EditCase{"NegativeThirtyTwoBitIndexRefused",
                 [](Mesh& m) {
                     m.SetVertices(Points(3).data(), 3);
                     const uint32_t negative[3] = {0, 0xFFFFFFFFu, 2};
                     EXPECT_FALSE(m.SetIndices(negative, 3, 0, 0));
                     EXPECT_EQ(0u, m.GetIndexCount16());
                 },
                 "Failed setting triangles. Some indices are referencing out of bounds vertices."},
        EditCase{"SubmeshCountAboveLimitRefused",
                 [](Mesh& m) {
                     m.SetSubMeshCount(int64_t(1) << 31);
                     EXPECT_EQ(1u, m.GetSubMeshCount());
                     m.SetSubMeshCount(65535);
                     EXPECT_EQ(65535u, m.GetSubMeshCount());
                 },
                 "subMeshCount can't be larger than 65535"},
        EditCase{"ShrinkingSubmeshZeroMovesSubmeshOne",
                 [](Mesh& m) {
                     m.SetVertices(Points(9).data(), 9);
                     m.SetSubMeshCount(2);
                     const uint32_t six[6] = {0, 1, 2, 2, 1, 3};
                     const uint32_t three[3] = {6, 7, 8};
                     m.SetIndices(six, 6, 0, 0);
                     m.SetIndices(three, 3, 1, 0);
                     EXPECT_EQ(12u, m.GetSubMesh(1).firstByte);
                     m.SetIndices(six, 3, 0, 0);
                     EXPECT_EQ(6u, m.GetSubMesh(1).firstByte);
                     std::vector<uint32_t> out;
                     m.GetIndices(out, 1);
                     EXPECT_EQ(std::vector<uint32_t>({6, 7, 8}), out);
                     EXPECT_EQ(6u, m.GetSubMesh(1).firstVertex);
                     EXPECT_EQ(3u, m.GetSubMesh(1).vertexCount);
                 },
                 ""},
        EditCase{"GrowingFillsColoursWhiteAndUV2FromUV",
                 [](Mesh& m) {
                     m.SetVertices(Points(3).data(), 3);
                     const std::vector<ColorRGBA32> colors(3, ColorRGBA32{1, 2, 3, 4});
                     const std::vector<Vector2f> uv0 = {{1, 2}, {3, 4}, {5, 6}};
                     const std::vector<Vector2f> uv1 = {{9, 9}, {9, 9}, {9, 9}};
                     m.SetColors32(colors.data(), 3);
                     m.SetUv(0, uv0.data(), 3);
                     m.SetUv(1, uv1.data(), 3);
                     m.SetVertices(Points(5).data(), 5);
                     std::vector<ColorRGBA32> c(5);
                     m.GetColors32(c.data());
                     EXPECT_EQ(4, c[0].a);
                     for (int i = 3; i < 5; ++i)
                         EXPECT_EQ(0xFFFFFFFFu, c[i].r | (c[i].g << 8) | (c[i].b << 16) | ((uint32_t)c[i].a << 24));
                     std::vector<Vector2f> a(5), b(5);
                     m.GetUv(0, a.data());
                     m.GetUv(1, b.data());
                     EXPECT_EQ(9.0f, b[2].x);
                     for (int i = 3; i < 5; ++i)
                         EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y);
                 },
                 ""},
        EditCase{"RecalculateNormalsOfCounterClockwiseTriangle",
                 [](Mesh& m) {
                     const Vector3f p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
                     m.SetVertices(p, 3);
                     const uint32_t tri[3] = {0, 1, 2};
                     m.SetIndices(tri, 3, 0, 0);
                     m.RecalculateNormals();
                     for (int i = 0; i < 3; ++i)
                         EXPECT_EQ(Vector3f(0, 0, 1),
                                   m.GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelNormal)[i]);
                 },
                 ""},
        EditCase{"GetTriangleAtTheCountIsFalse",
                 [](Mesh& m) {
                     m.SetVertices(Points(4).data(), 4);
                     const uint32_t tris[6] = {0, 1, 2, 2, 1, 3};
                     m.SetIndices(tris, 6, 0, 0);
                     uint32_t t[3];
                     EXPECT_TRUE(m.GetTriangle(1, t));
                     EXPECT_EQ(3u, t[2]);
                     EXPECT_FALSE(m.GetTriangle(2, t));
                 },
                 ""},
        EditCase{"ClearKeepsBoundsUntilRecalculated",
                 [](Mesh& m) {
                     m.SetVertices(Points(4).data(), 4);
                     const AABB before = m.GetBounds();
                     m.Clear(false);
                     EXPECT_EQ(before.m_Extent, m.GetBounds().m_Extent);
                     EXPECT_EQ(1u, m.GetSubMeshCount());
                     m.RecalculateBounds();
                     EXPECT_EQ(Vector3f::zero, m.GetBounds().m_Extent);
                     EXPECT_EQ(Vector3f::zero, m.GetBounds().m_Center);
                 },
                 ""},
        EditCase{"FloatColoursClampScaleAndRound",
                 [](Mesh& m) {
                     m.SetVertices(Points(2).data(), 2);
                     const ColorRGBA colors[2] = {ColorRGBA(-1.0f, 0.5f, 2.0f, 1.0f), ColorRGBA(0.2f, 0.0f, 1.0f, 0.0f)};
                     m.SetColors(colors, 2);
                     ColorRGBA32 c[2];
                     m.GetColors32(c);
                     EXPECT_EQ(0, c[0].r);
                     EXPECT_EQ(128, c[0].g);
                     EXPECT_EQ(255, c[0].b);
                     EXPECT_EQ(51, c[1].r);
                     ColorRGBA back[2];
                     m.GetColors(back);
                     EXPECT_FLOAT_EQ(128.0f / 255.0f, back[0].g);
                 },
                 ""},
        EditCase{"FloatColoursOfWrongLengthNameColors",
                 [](Mesh& m) {
                     m.SetVertices(Points(3).data(), 3);
                     const ColorRGBA colors[2] = {ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1)};
                     m.SetColors(colors, 2);
                     EXPECT_FALSE(m.GetVertexData().HasChannel(kVertexChannelColor));
                 },
                 "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                 "array."},
        EditCase{"PrimitiveCountsPerTopology",
                 [](Mesh& m) {
                     m.SetVertices(Points(8).data(), 8);
                     m.SetSubMeshCount(6);
                     const uint32_t idx[8] = {0, 1, 2, 3, 4, 5, 6, 7};
                     const size_t counts[6] = {6, 5, 8, 8, 4, 3};
                     for (int t = 0; t < 6; ++t)
                         m.SetIndices(idx, counts[t], (size_t)t, t);
                     // 2 triangles, 3 strip triangles, 4 quad triangles, 4 lines, 3 line-strip segments, 3 points.
                     EXPECT_EQ(19u, m.GetPrimitiveCount());
                     std::vector<uint32_t> all;
                     m.GetAllTriangles(all);
                     EXPECT_EQ(3u * (2 + 3 + 4), all.size());
                 },
                 "Failed getting triangles. Submesh topology is lines or points.", 3},
        EditCase{"CopyTransformedMovesPointsAndNormalisesNormals",
                 [](Mesh& m) {
                     Mesh* source = Mesh::Produce(kMemGeometry);
                     const Vector3f p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
                     const Vector3f n[3] = {{1, 1, 0}, {0, 0, 1}, {1, 0, 0}};
                     source->SetVertices(p, 3);
                     source->SetNormals(n, 3);
                     const uint32_t tri[3] = {0, 1, 2};
                     source->SetIndices(tri, 3, 0, 0);
                     Matrix4x4f matrix;
                     matrix.SetScale(Vector3f(2, 1, 1));
                     matrix.m_Data[12] = 5.0f;
                     m.CopyTransformed(*source, matrix);
                     EXPECT_EQ(Vector3f(7, 0, 0), m.GetVertexData().MakeChannelIterator<Vector3f>(0)[1]);
                     const Vector3f n0 = m.GetVertexData().MakeChannelIterator<Vector3f>(1)[0];
                     // The inverse transpose halves x: (0.5, 1, 0), normalised.
                     EXPECT_NEAR(0.5f / std::sqrt(1.25f), n0.x, 1e-6f);
                     EXPECT_NEAR(1.0f / std::sqrt(1.25f), n0.y, 1e-6f);
                     EXPECT_EQ(source->GetBounds().m_Extent, m.GetBounds().m_Extent);
                     EXPECT_EQ(3u, m.GetIndexCount16());
                     DeleteObjectLocked(source);
                 },
                 ""},
        EditCase{"ClearKeepingTheLayoutKeepsTheChannels",
                 [](Mesh& m) {
                     m.SetVertices(Points(3).data(), 3);
                     const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
                     m.SetNormals(normals.data(), 3);
                     m.Clear(true);
                     EXPECT_EQ(0u, m.GetVertexCount());
                     EXPECT_EQ((uint32_t)(kVertexMaskVertex | kVertexMaskNormal), m.GetAvailableChannels());
                     m.Clear(false);
                     EXPECT_EQ((uint32_t)(kVertexMaskVertex | kVertexMaskNormal), m.GetAvailableChannels());
                 },
                 ""},
        EditCase{"NegativeSubmeshCountRefused", [](Mesh& m) { m.SetSubMeshCount(-1); },
                 "subMeshCount can't be set to negative value"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ model-based edits

struct Model
{
    uint32_t vertexCount = 0;
    uint32_t mask = 0;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv[2];
    std::vector<ColorRGBA32> colors;
    std::vector<std::vector<uint32_t>> submeshes{std::vector<uint32_t>()};
    std::vector<int> topologies{0};
    // What the mesh derives: vertex ranges and bounds where they are recomputed, else the old ones.
    std::vector<SubMesh> derived{SubMesh{0, 0, 0, 0, 0, AABB(Vector3f::zero, Vector3f::zero)}};
    AABB bounds{Vector3f::zero, Vector3f::zero};

    AABB BoundsOf(const std::vector<uint32_t>* indices) const
    {
        if (!(mask & kVertexMaskVertex) || (indices ? indices->empty() : vertexCount == 0))
            return AABB(Vector3f::zero, Vector3f::zero);
        MinMaxAABB box;
        const size_t n = indices ? indices->size() : vertexCount;
        for (size_t i = 0; i < n; ++i)
            box.Encapsulate(positions[indices ? (*indices)[i] : i]);
        return box.ToAABB();
    }
    void RecomputeSubmesh(size_t s)
    {
        const std::vector<uint32_t>& idx = submeshes[s];
        SubMesh& d = derived[s];
        d.firstVertex = d.vertexCount = 0;
        if (!idx.empty())
        {
            const uint32_t low = *std::min_element(idx.begin(), idx.end());
            d.firstVertex = low;
            d.vertexCount = *std::max_element(idx.begin(), idx.end()) - low + 1;
        }
        d.localAABB = BoundsOf(&idx);
    }
    void RecomputeBounds()
    {
        bounds = BoundsOf(nullptr);
        for (size_t s = 0; s < submeshes.size(); ++s)
            derived[s].localAABB = BoundsOf(&submeshes[s]);
    }
};

bool SameBox(const AABB& a, const AABB& b)
{
    return a.m_Center == b.m_Center && a.m_Extent == b.m_Extent;
}

class MeshModelTest : public MeshDeviceTest
{
protected:
    void Check(const Model& model, int step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(model.vertexCount, mesh->GetVertexCount());
        ASSERT_EQ(model.mask, mesh->GetAvailableChannels());
        const VertexData& vd = mesh->GetVertexData();
        for (uint32_t i = 0; i < model.vertexCount; ++i)
        {
            if (model.mask & kVertexMaskVertex)
            {
                ASSERT_EQ(model.positions[i], vd.MakeChannelIterator<Vector3f>(0)[i]);
            }
            if (model.mask & kVertexMaskNormal)
            {
                ASSERT_EQ(model.normals[i], vd.MakeChannelIterator<Vector3f>(1)[i]);
            }
            for (int s = 0; s < 2; ++s)
                if (model.mask & (kVertexMaskTexCoord0 << s))
                {
                    const Vector2f a = vd.MakeUVIterator<Vector2f>(s)[i];
                    ASSERT_TRUE(a.x == model.uv[s][i].x && a.y == model.uv[s][i].y);
                }
            if (model.mask & kVertexMaskColor)
            {
                const ColorRGBA32 c = vd.MakeChannelIterator<ColorRGBA32>(2)[i];
                ASSERT_EQ(0, std::memcmp(&model.colors[i], &c, 4))
                    << i << ": " << (int)model.colors[i].r << " vs " << (int)c.r << "," << (int)c.g << "," << (int)c.a;
            }
        }
        ASSERT_EQ(model.submeshes.size(), mesh->GetSubMeshCount());
        uint32_t firstByte = 0;
        std::vector<uint32_t> triangles;
        for (size_t s = 0; s < model.submeshes.size(); ++s)
        {
            const SubMesh& sub = mesh->GetSubMesh(s);
            ASSERT_EQ(firstByte, sub.firstByte);
            ASSERT_EQ(model.derived[s].firstVertex, sub.firstVertex) << s;
            ASSERT_EQ(model.derived[s].vertexCount, sub.vertexCount) << s;
            ASSERT_TRUE(SameBox(model.derived[s].localAABB, sub.localAABB)) << s;
            ASSERT_EQ(model.submeshes[s].size(), sub.indexCount);
            ASSERT_EQ(model.topologies[s], sub.topology);
            firstByte += 2 * sub.indexCount;
            std::vector<uint32_t> raw;
            mesh->GetIndices(raw, s);
            ASSERT_EQ(model.submeshes[s], raw);
            if (model.topologies[s] == 0)
                triangles.insert(triangles.end(), raw.begin(), raw.end());
            else if (model.topologies[s] == 2)
                for (size_t q = 0; q + 4 <= raw.size(); q += 4)
                    triangles.insert(triangles.end(), {raw[q], raw[q + 1], raw[q + 2], raw[q], raw[q + 2], raw[q + 3]});
            else if (model.topologies[s] == 1)
                for (size_t i = 0; i + 2 < raw.size(); ++i)
                {
                    const uint32_t a = raw[i], b = raw[i + 1], c = raw[i + 2];
                    if (a == b || b == c || a == c)
                        continue;
                    if (i & 1)
                        triangles.insert(triangles.end(), {b, a, c});
                    else
                        triangles.insert(triangles.end(), {a, b, c});
                }
        }
        ASSERT_EQ(firstByte, mesh->GetIndexBuffer().size());
        ASSERT_TRUE(SameBox(model.bounds, mesh->GetBounds()));
        std::vector<uint32_t> all;
        mesh->GetAllTriangles(all);
        ASSERT_EQ(triangles, all);
    }
};

// Index data of a topology outside the enumeration is refused with a log line and leaves the
// submesh as it was; every topology of the enumeration is taken.
struct TopologyValueCase
{
    int topology;
    bool accepted;
};

class MeshTopologyValueTest : public MeshDeviceTest, public ::testing::WithParamInterface<TopologyValueCase>
{
};

TEST_P(MeshTopologyValueTest, OnlyTheEnumerationsTopologiesAreTaken)
{
    mesh->SetVertices(Points(6).data(), 6);
    const uint32_t first[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(first, 3, 0, kPrimitiveTriangles));
    const uint32_t six[6] = {0, 1, 2, 3, 4, 5};
    LogRecorder log;
    EXPECT_EQ(GetParam().accepted, mesh->SetIndices(six, 6, 0, GetParam().topology));
    const SubMesh& sub = mesh->GetSubMesh(0);
    EXPECT_EQ(GetParam().accepted ? 6u : 3u, sub.indexCount);
    EXPECT_EQ(GetParam().accepted ? GetParam().topology : int(kPrimitiveTriangles), int(sub.topology));
    EXPECT_EQ(GetParam().accepted ? 0u : 1u, log.Count("Failed setting triangles. The topology is not a mesh topology."));
}

const TopologyValueCase kTopologyValueCases[] = {{0, true},   {1, true},   {2, true},  {3, true},        {4, true},
                                                 {5, true},   {6, false},  {-1, false}, {1000, false},
                                                 {INT32_MIN, false}};
INSTANTIATE_TEST_SUITE_P(Values, MeshTopologyValueTest, ::testing::ValuesIn(kTopologyValueCases));

TEST_F(MeshModelTest, RandomEditsMatchAPlainModel)
{
    std::mt19937 random(1234);
    auto uniform = [&random](int n) { return (int)(random() % (uint32_t)n); };
    Model model;
    std::vector<std::string> ignored;
    LogRecorder log;
    for (int step = 0; step < 10000; ++step)
    {
        const int op = uniform(9);
        SCOPED_TRACE(op);
        const bool valid = uniform(4) != 0;
        const uint32_t n = valid ? model.vertexCount : model.vertexCount + 1 + uniform(3);
        switch (op)
        {
        case 0: // vertices
        {
            const uint32_t count = (uint32_t)uniform(40);
            std::vector<Vector3f> p(count);
            for (auto& v : p)
                v = Vector3f((float)uniform(100), (float)uniform(100), (float)uniform(100));
            uint32_t highest = 0;
            bool any = false;
            for (auto& sub : model.submeshes)
                for (uint32_t i : sub)
                    highest = std::max(highest, i), any = true;
            mesh->SetVertices(p.data(), count);
            if (count < model.vertexCount && any && highest >= count)
                break;
            const uint32_t old = model.vertexCount;
            if (count != old || !(model.mask & kVertexMaskVertex))
            {
                auto grow = [&](auto& v, auto value) { v.resize(count, value); };
                grow(model.normals, Vector3f::zero);
                grow(model.tangents, Vector4f{0, 0, 0, 0});
                grow(model.colors, ColorRGBA32{255, 255, 255, 255});
                model.uv[0].resize(count, Vector2f());
                model.uv[1].resize(count, Vector2f());
                for (uint32_t i = old; i < count; ++i)
                {
                    model.normals[i] = Vector3f::zero;
                    model.colors[i] = ColorRGBA32{255, 255, 255, 255};
                    model.uv[0][i] = Vector2f{0, 0};
                    model.uv[1][i] = (model.mask & kVertexMaskTexCoord0) ? model.uv[0][i] : Vector2f{0, 0};
                }
            }
            model.positions = p;
            const bool countChanged = count != model.vertexCount;
            model.vertexCount = count;
            model.mask |= kVertexMaskVertex;
            if (countChanged)
                model.RecomputeBounds();
            break;
        }
        case 1: // normals
        {
            std::vector<Vector3f> v(n, Vector3f((float)step, 1, 2));
            mesh->SetNormals(v.data(), n);
            if (n == model.vertexCount && n > 0)
            {
                model.normals = v;
                model.mask |= kVertexMaskNormal;
            }
            else if (n == 0)
                model.mask &= ~kVertexMaskNormal;
            break;
        }
        case 2: // uv sets
        {
            const int set = uniform(2);
            std::vector<Vector2f> v(n, Vector2f{(float)step, (float)set});
            mesh->SetUv(set, v.data(), n);
            if (n == model.vertexCount && n > 0)
            {
                model.uv[set] = v;
                model.mask |= kVertexMaskTexCoord0 << set;
            }
            else if (n == 0)
                model.mask &= ~(kVertexMaskTexCoord0 << set);
            break;
        }
        case 3: // colours
        {
            std::vector<ColorRGBA32> v(n, ColorRGBA32{(uint8_t)step, 1, 2, 3});
            mesh->SetColors32(v.data(), n);
            if (n == model.vertexCount && n > 0)
            {
                model.colors = v;
                model.mask |= kVertexMaskColor;
            }
            else if (n == 0)
                model.mask &= ~kVertexMaskColor;
            break;
        }
        case 4: // indices
        {
            const size_t sub = (size_t)uniform((int)model.submeshes.size() + 1);
            const int topology = uniform(6);
            const uint32_t count = (uint32_t)uniform(13);
            std::vector<uint32_t> idx(count);
            for (auto& i : idx)
                i = (uint32_t)uniform((int)std::max<uint32_t>(1, model.vertexCount + (valid ? 0 : 2)));
            const bool ok = mesh->SetIndices(idx.data(), count, sub, topology);
            bool expected = sub < model.submeshes.size() && (topology != 0 || count % 3 == 0);
            for (uint32_t i : idx)
                expected = expected && i < model.vertexCount;
            ASSERT_EQ(expected, ok) << step;
            if (ok)
            {
                model.submeshes[sub] = idx;
                model.topologies[sub] = topology;
                model.RecomputeSubmesh(sub);
            }
            break;
        }
        case 5: // submesh count
        {
            const int count = uniform(5);
            mesh->SetSubMeshCount(count);
            const size_t old = model.submeshes.size();
            model.submeshes.resize(count);
            model.topologies.resize(count, 0);
            model.derived.resize(count, SubMesh{0, 0, 0, 0, 0, AABB(Vector3f::zero, Vector3f::zero)});
            if ((size_t)count > old)
                model.RecomputeBounds();
            break;
        }
        case 6: // clear
        {
            const bool keep = uniform(2) != 0;
            mesh->Clear(keep);
            model.submeshes.assign(1, std::vector<uint32_t>());
            model.topologies.assign(1, 0);
            model.derived.assign(1, SubMesh{0, 0, 0, 0, 0, AABB(Vector3f::zero, Vector3f::zero)});
            if (model.vertexCount > 0 && !keep)
                model.mask = 0;
            model.vertexCount = 0;
            break;
        }
        case 7: // resize with random masks and both stream tables
        {
            const uint32_t mask = (uint32_t)uniform(64) & ~kVertexMaskTangent;
            const uint32_t count = model.vertexCount;
            mesh->ResizeVertices(count, mask, uniform(2) ? StreamsSingle : StreamsSkinned, ChannelFormatsFloat);
            // New channels are uninitialised: write them through the channel pointers.
            const VertexData& vd = mesh->GetVertexData();
            const uint32_t added = mask & ~model.mask;
            for (uint32_t i = 0; i < count; ++i)
            {
                if (added & kVertexMaskVertex)
                    vd.MakeChannelIterator<Vector3f>(0)[i] = model.positions.size() > i ? model.positions[i] : Vector3f::zero;
                if (added & kVertexMaskNormal)
                    vd.MakeChannelIterator<Vector3f>(1)[i] = Vector3f::zero;
                if (added & kVertexMaskColor)
                    vd.MakeChannelIterator<ColorRGBA32>(2)[i] = ColorRGBA32{0, 0, 0, 0};
                for (int s = 0; s < 2; ++s)
                    if (added & (kVertexMaskTexCoord0 << s))
                        vd.MakeUVIterator<Vector2f>(s)[i] = Vector2f{0, 0};
            }
            model.positions.resize(count, Vector3f::zero);
            if (added & kVertexMaskVertex)
                for (uint32_t i = 0; i < count; ++i)
                    model.positions[i] = vd.MakeChannelIterator<Vector3f>(0)[i];
            if (added & kVertexMaskNormal)
                model.normals.assign(count, Vector3f::zero);
            if (added & kVertexMaskColor)
                model.colors.assign(count, ColorRGBA32{0, 0, 0, 0});
            for (int s = 0; s < 2; ++s)
                if (added & (kVertexMaskTexCoord0 << s))
                    model.uv[s].assign(count, Vector2f{0, 0});
            model.mask = mask;
            mesh->SetChannelsDirty(added, false);
            // Indices past a removed vertex channel stay valid: the count is unchanged.
            break;
        }
        default: // bounds
            mesh->RecalculateBounds();
            model.RecomputeBounds();
            break;
        }
        Check(model, step);
        if (HasFatalFailure())
            return;
    }
}

// ------------------------------------------------------------------ messages and users

class RecordingUser : public ObjectUser
{
public:
    void OnAssetDeleted() override { kinds.push_back(0); }
    void OnAssetBoundsChanged() override { kinds.push_back(1); }
    std::vector<int> kinds;
};

TEST_F(MeshDeviceTest, UsersSeeTheMessagesOfAnEditSequence)
{
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(ClassID::MeshFilter, 0, kMemDefault, kCreateObjectDefault));
    ScopedObject scoped(filter);
    RecordingUser user;
    mesh->AddObjectUser(filter->node);
    mesh->AddIntermediateUser(user.GetUserNode());

    mesh->SetVertices(Points(3).data(), 3);            // mesh, bounds
    mesh->SetVertices(Points(3).data(), 3);            // mesh only: the count is unchanged
    const uint32_t tri[3] = {0, 1, 2};
    mesh->SetIndices(tri, 3, 0, 0);                    // bounds, mesh
    mesh->RecalculateBounds();                         // bounds
    EXPECT_EQ(std::vector<std::string>({"OnDidModifyMesh", "OnDidModifyMeshBounds", "OnDidModifyMesh",
                                        "OnDidModifyMeshBounds", "OnDidModifyMesh", "OnDidModifyMeshBounds"}),
              filter->messages);
    EXPECT_EQ(reinterpret_cast<intptr_t>(mesh), filter->lastData);
    EXPECT_EQ(std::vector<int>({1, 1, 1}), user.kinds);

    DeleteObjectLocked(mesh);
    mesh = Mesh::Produce(kMemGeometry);
    EXPECT_EQ("OnDidModifyMeshDelete", filter->messages.back());
    EXPECT_EQ(0, user.kinds.back());
    EXPECT_FALSE(filter->node.IsInList());
}

TEST_F(MeshDeviceTest, MeshIDsComeFromTheFreeList)
{
    Mesh* a = Mesh::Produce(kMemGeometry);
    Mesh* b = Mesh::Produce(kMemGeometry);
    EXPECT_EQ(0, a->GetMeshID());
    a->AfterLoad(kAwakeDefault);
    b->AfterLoad(kAwakeDefault);
    const int first = a->GetMeshID();
    EXPECT_GT(first, 0);
    EXPECT_EQ(first + 1, b->GetMeshID());
    DeleteObjectLocked(a);
    Mesh* c = Mesh::Produce(kMemGeometry);
    c->AfterLoad(kAwakeDefault);
    EXPECT_EQ(first, c->GetMeshID());
    DeleteObjectLocked(b);
    DeleteObjectLocked(c);
}

TEST_F(MeshDeviceTest, NewMeshObjectIsRegisteredResetAndAwake)
{
    Mesh* made = NewMeshObject(kAwakeDefault, kMemGeometry);
    ASSERT_NE(nullptr, made);
    EXPECT_LT(made->GetInstanceID(), 0) << "a run-time object";
    EXPECT_EQ(made, InstanceIDToObjectNoLock(made->GetInstanceID()));
    EXPECT_EQ(kMemGeometry, made->GetMemoryLabel());
    EXPECT_GT(made->GetMeshID(), 0) << "the after-load step ran";
    EXPECT_TRUE(made->GetIsReadable());
    EXPECT_EQ(1u, made->GetSubMeshCount());
    EXPECT_EQ(0u, made->GetVertexCount());
    DeleteObjectLocked(made);
}

TEST_F(MeshDeviceTest, InstantiateForOwnerMakesOneInstance)
{
    MeshFilter* owner = static_cast<MeshFilter*>(Object::Produce(ClassID::MeshFilter, 0, kMemDefault, kCreateObjectDefault));
    ScopedObject scoped(owner);
    mesh->SetName("Sector");
    mesh->SetVertices(Points(3).data(), 3);
    const bool playing = IsWorldPlaying();
    SetIsWorldPlaying(true);
    Mesh* first = Mesh::InstantiateForOwner(mesh, *owner);
    Mesh* second = Mesh::InstantiateForOwner(first, *owner);
    SetIsWorldPlaying(playing);
    EXPECT_NE(mesh, first);
    EXPECT_EQ(first, second);
    EXPECT_STREQ("Sector Instance", first->GetName());
    EXPECT_EQ(3u, first->GetVertexCount());
    EXPECT_EQ(owner->GetInstanceID(), first->GetOwner());
    DeleteObjectLocked(first);
}

TEST_F(MeshDeviceTest, InstantiateOutsidePlayWarnsInNeutralWords)
{
    MeshFilter* owner = static_cast<MeshFilter*>(Object::Produce(ClassID::MeshFilter, 0, kMemDefault, kCreateObjectDefault));
    ScopedObject scoped(owner);
    const bool playing = IsWorldPlaying();
    SetIsWorldPlaying(false);
    LogRecorder log;
    Mesh* made = Mesh::InstantiateForOwner(nullptr, *owner);
    SetIsWorldPlaying(playing);
    EXPECT_EQ(1u, log.Count("Instantiating mesh due to calling MeshFilter.mesh while the world is not playing. This "
                            "will leak meshes. Please use MeshFilter.sharedMesh instead."));
    EXPECT_EQ(owner->GetInstanceID(), made->GetOwner());
    DeleteObjectLocked(made);
}
// RecalculateBounds reuses the extremes SetVertices found and the submesh bounds SetIndices
// computed only while nothing they depend on changed: each way of moving positions or rewriting
// indices afterwards gives the mesh the bounds of its positions now and every submesh those of the
// points its indices name now.
struct BoundsInputChange
{
    const char* name;
    std::function<void(Mesh&)> change;
};

class SubMeshBoundsAfterChange : public MeshDeviceTest, public ::testing::WithParamInterface<BoundsInputChange>
{
};

TEST_P(SubMeshBoundsAfterChange, RecalculateBoundsSeesTheChange)
{
    const std::vector<Vector3f> points = Points(12);
    mesh->SetVertices(points.data(), points.size());
    mesh->SetSubMeshCount(2);
    const uint32_t first[6] = {0, 1, 2, 2, 1, 3}, second[3] = {4, 5, 6};
    ASSERT_TRUE(mesh->SetIndices(first, 6, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles));
    GetParam().change(*mesh);
    mesh->RecalculateBounds();
    std::vector<Vector3f> now(mesh->GetVertexCount());
    mesh->CopyVertexPositions(now.data());
    MinMaxAABB whole;
    for (const Vector3f& p : now)
        whole.Encapsulate(p);
    EXPECT_EQ(whole.ToAABB().GetCenter(), mesh->GetBounds().GetCenter());
    EXPECT_EQ(whole.ToAABB().GetExtent(), mesh->GetBounds().GetExtent());
    for (size_t s = 0; s < mesh->GetSubMeshCount(); ++s)
    {
        std::vector<uint32_t> indices;
        mesh->GetSubMeshIndices(indices, s);
        ASSERT_FALSE(indices.empty()) << s;
        MinMaxAABB box;
        for (uint32_t i : indices)
            box.Encapsulate(now[i]);
        const AABB& got = mesh->GetSubMesh(s).localAABB;
        EXPECT_EQ(box.ToAABB().GetCenter(), got.GetCenter()) << s;
        EXPECT_EQ(box.ToAABB().GetExtent(), got.GetExtent()) << s;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SubMeshBoundsAfterChange,
    ::testing::Values(
        BoundsInputChange{"Unchanged", [](Mesh&) {}},
        BoundsInputChange{"PositionsWrittenThroughTheVertexData",
                          [](Mesh& m) {
                              StrideIterator<Vector3f> p =
                                  m.GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelVertex);
                              p[1] = Vector3f(40, -40, 9);
                              p[5] = Vector3f(-30, 30, -9);
                          }},
        BoundsInputChange{"SetVerticesWithTheSameCount",
                          [](Mesh& m) {
                              std::vector<Vector3f> moved = Points(12);
                              for (Vector3f& p : moved)
                                  p = p * 3.0f + Vector3f(1, 2, 3);
                              m.SetVertices(moved.data(), moved.size());
                          }},
        BoundsInputChange{"IndicesWrittenThroughTheSubMeshBuffer",
                          [](Mesh& m) { m.GetSubMeshBuffer16(1)[2] = 11; }},
        BoundsInputChange{"ReservedIndicesWrittenAfterwards",
                          [](Mesh& m) {
                              ASSERT_TRUE(m.SetIndexData(nullptr, 3, 1, kPrimitiveTriangles,
                                                         kMeshIndicesReserveOnly | kMeshIndices16Bit));
                              uint16_t* out = m.GetSubMeshBuffer16(1);
                              out[0] = 9;
                              out[1] = 10;
                              out[2] = 11;
                          }},
        BoundsInputChange{"IndicesSetForTheWholeMesh",
                          [](Mesh& m) {
                              const uint32_t moved[3] = {9, 10, 11};
                              ASSERT_TRUE(m.SetIndexData(moved, 3, 1, kPrimitiveTriangles, kMeshIndicesWholeMesh));
                          }},
        BoundsInputChange{"IndicesAndSubMeshesCopiedFromAnotherMesh",
                          [](Mesh& m) {
                              Mesh* other = Mesh::Produce(kMemGeometry);
                              const std::vector<Vector3f> points = Points(12);
                              other->SetVertices(points.data(), points.size());
                              other->SetSubMeshCount(2);
                              const uint32_t a[6] = {7, 8, 9, 9, 8, 10}, b[3] = {11, 0, 3};
                              other->SetIndices(a, 6, 0, kPrimitiveTriangles);
                              other->SetIndices(b, 3, 1, kPrimitiveTriangles);
                              // Different positions so that the copied bounds are not the answer.
                              std::vector<Vector3f> moved = points;
                              for (Vector3f& p : moved)
                                  p = p * -2.0f;
                              other->SetVertices(moved.data(), moved.size());
                              other->RecalculateBounds();
                              m.CopyIndicesAndSubMeshesFrom(*other);
                              DeleteObjectLocked(other);
                          }}),
    [](const ::testing::TestParamInfo<BoundsInputChange>& info) { return std::string(info.param.name); });

} // namespace
