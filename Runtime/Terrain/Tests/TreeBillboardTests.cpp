#include "Runtime/Terrain/Tests/TreeForestTestSupport.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

#include <gtest/gtest.h>

namespace TreeBillboardTestsDetail
{
const Vector3f kBillboardTerrainPosition(10, 2, 20);
const Vector3f kBillboardTerrainSize(100, 50, 200);

struct BillboardVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
};

std::vector<BillboardVertex> ReadVertices(const Mesh& mesh)
{
    const VertexData& data = mesh.GetVertexData();
    StrideIterator<Vector3f> p = data.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
    StrideIterator<ColorRGBA32> c = data.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
    StrideIterator<Vector2f> t0 = data.MakeChannelIterator<Vector2f>(kVertexChannelTexCoord0);
    StrideIterator<Vector2f> t1 = data.MakeChannelIterator<Vector2f>(kVertexChannelTexCoord1);
    std::vector<BillboardVertex> out;
    if (!p || !c || !t0 || !t1)
        return out;
    for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
        out.push_back(BillboardVertex{p[v], c[v], t0[v], t1[v]});
    return out;
}

std::vector<uint16_t> ReadIndices(const Mesh& mesh)
{
    if (mesh.GetSubMeshCount() == 0)
        return {};
    const SubMesh& sub = mesh.GetSubMesh(0);
    const uint16_t* first = reinterpret_cast<const uint16_t*>(mesh.GetIndexBuffer().data() + sub.firstByte);
    return std::vector<uint16_t>(first, first + sub.indexCount);
}

// The tree order of a triangle list: tree k for each pair (4k, 4k+1, 4k+2), (4k+2, 4k+1, 4k+3).
std::vector<int> TreeOrder(const std::vector<uint16_t>& indices)
{
    std::vector<int> order;
    for (size_t i = 0; i + 6 <= indices.size(); i += 6)
    {
        const int k = indices[i] / 4;
        const uint16_t b = uint16_t(4 * k);
        EXPECT_EQ(std::vector<uint16_t>(indices.begin() + std::ptrdiff_t(i), indices.begin() + std::ptrdiff_t(i + 6)),
                  (std::vector<uint16_t>{b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                         uint16_t(b + 3)}));
        order.push_back(k);
    }
    return order;
}
} // namespace TreeBillboardTestsDetail
using namespace TreeBillboardTestsDetail;

class TreeBillboardTest : public TreeForestTest
{
protected:
    void SetUp() override
    {
        TreeForestTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        if (m_Camera)
            m_Camera->GetIntermediateRenderers().Clear();
        m_Renderer.reset();
        GetGraphicsCaps() = m_SavedCaps;
        TreeForestTest::TearDown();
    }
    // A renderer over the forest with a laid-out atlas (render textures on: the atlas's objects
    // are made, nothing is drawn here).
    TreeRenderer& Renderer(TreeDatabase& trees, bool renderTextures = true)
    {
        GetGraphicsCaps().hasRenderToTexture = renderTextures;
        m_Renderer.reset(new TreeRenderer());
        m_Renderer->database = &trees;
        m_Renderer->terrainPosition = kBillboardTerrainPosition;
        m_Renderer->terrainSize = kBillboardTerrainSize;
        m_Renderer->imposterAtlas.reset(new TreeImposterAtlas(trees));
        m_Renderer->billboardMaterial = Material::CreateMaterial(m_TreeShader, 13);
        return *m_Renderer;
    }
    Camera& MakeCamera(const Vector3f& position)
    {
        GameObject* go = MakeGameObject("Billboard Camera");
        m_Camera = static_cast<Camera*>(AddComponentOfClass(*go, ClassID::Camera));
        m_Camera->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        m_Camera->GetTransformPtr()->SetPosition(position);
        return *m_Camera;
    }
    // Tall (h 4, w 1.9 x 1) and wide (h 2, w 1.9 x 2 = 3.8 > 2h) prototypes, both standing on y 0.
    TreeDatabase& TwoPrototypes()
    {
        return Forest({AABB(Vector3f(0, 2, 0), Vector3f(0.5f, 2, 1)), AABB(Vector3f(0, 1, 0), Vector3f(2, 1, 1))});
    }

    GraphicsCaps m_SavedCaps;
    std::unique_ptr<TreeRenderer> m_Renderer;
    Camera* m_Camera = nullptr;
};

TEST_F(TreeBillboardTest, FourVerticesPerTreeFollowTheTableForTallAndWidePrototypes)
{
    TreeDatabase& trees = TwoPrototypes();
    TreeInstance tall = ForestTree(0.5f, 0.1f, 0.25f, 0, 2, 3);
    tall.color = ColorRGBA32{255, 128, 0, 255};
    tall.lightmapColor = ColorRGBA32{128, 255, 255, 51};
    trees.GetInstances().push_back(tall);
    trees.GetInstances().push_back(ForestTree(0.2f, 0, 0.75f, 1, 1, 2));
    TreeRenderer& renderer = Renderer(trees);
    ASSERT_TRUE(renderer.imposterAtlas->IsSupported());
    const std::vector<Rectf>& columns = renderer.imposterAtlas->GetRectangles();
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    ScopedObjectForTest keep(mesh);
    renderer.GenerateBillboardMesh(*mesh, {0, 1}, true);
    const std::vector<BillboardVertex> v = ReadVertices(*mesh);
    ASSERT_EQ(v.size(), 8u);

    struct Expected
    {
        Vector3f p;
        float atlasX, atlasW, halfSpan, halfWidth, down, up;
    };
    // Tall: h 4, w 1.9, top 4, m 4: span 0.5 x 2 x 4, width 0.5 x 1.9 x 2, down -3 x 0, up 3 x 4.
    // Wide: h 2, w 3.8, top 2, m 3.8: down -2 x (0 + 0.9), up 2 x (2 + 0.9).
    const Expected expected[2] = {
        {Vector3f(60, 7, 70), columns[0].x, columns[0].width, 4, 1.9f, 0, 12},
        {Vector3f(30, 2, 170), columns[1].x, columns[1].width, 1.9f, 1.9f, -1.8f, 5.8f}};
    for (int k = 0; k < 2; ++k)
    {
        const Expected& e = expected[k];
        const float us[4] = {e.atlasX, e.atlasX + e.atlasW, e.atlasX, e.atlasX + e.atlasW};
        for (int c = 0; c < 4; ++c)
        {
            const BillboardVertex& x = v[size_t(4 * k + c)];
            SCOPED_TRACE(testing::Message() << "tree " << k << " corner " << c);
            EXPECT_NEAR(x.position.x, e.p.x, 1e-4);
            EXPECT_NEAR(x.position.y, e.p.y, 1e-4);
            EXPECT_NEAR(x.position.z, e.p.z, 1e-4);
            EXPECT_FLOAT_EQ(x.uv0.x, us[c]);
            EXPECT_NEAR(x.uv0.y, c < 2 ? -e.halfSpan : e.halfSpan, 1e-5);
            EXPECT_NEAR(x.uv1.x, (c % 2) ? e.halfWidth : -e.halfWidth, 1e-5);
            EXPECT_NEAR(x.uv1.y, c < 2 ? e.down : e.up, 1e-5);
        }
    }
    // (255/255)(128/255) = 0.502 -> 128; (128/255)(255/255) -> 128; 0; (255/255)(51/255) -> 51.
    EXPECT_EQ(v[0].color.r, 128);
    EXPECT_EQ(v[0].color.g, 128);
    EXPECT_EQ(v[0].color.b, 0);
    EXPECT_EQ(v[0].color.a, 51);
    EXPECT_EQ(v[5].color.r, 255);

    EXPECT_EQ(TreeOrder(ReadIndices(*mesh)), std::vector<int>({0, 1}));
    // Boxes: tall centre (60, 7 + 3 x 2, 70), extent (1.9, 6, 1.9); wide centre (30, 2 + 2 x 1, 170),
    // extent (1.9, 2, 1.9).
    const AABB& b = mesh->GetBounds();
    EXPECT_NEAR(b.GetMin().x, 28.1f, 1e-4);
    EXPECT_NEAR(b.GetMax().x, 61.9f, 1e-4);
    EXPECT_NEAR(b.GetMin().y, 2, 1e-4);
    EXPECT_NEAR(b.GetMax().y, 19, 1e-4);
    EXPECT_NEAR(b.GetMin().z, 68.1f, 1e-4);
    EXPECT_NEAR(b.GetMax().z, 171.9f, 1e-4);
}

TEST_F(TreeBillboardTest, AnEmptyListMakesZeroBoundsAndNoSingleBillboardMesh)
{
    TreeDatabase& trees = TwoPrototypes();
    TreeRenderer& renderer = Renderer(trees);
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    ScopedObjectForTest keep(mesh);
    mesh->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    renderer.GenerateBillboardMesh(*mesh, {}, true);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetBounds().m_Center.x, 0);
    EXPECT_EQ(mesh->GetBounds().m_Extent.y, 0);

    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    renderer.DrawSingleBillboards({}, camera, 0);
    EXPECT_EQ(renderer.singleBillboardMesh, nullptr);
    EXPECT_EQ(camera.GetIntermediateRenderers().GetCount(), 0u);
}

// The camera's position against a box centred at (0, 0, 0) with extent 10: column by x, row by z.
struct SectorCase
{
    float x, z;
    int sector;
};

class TreeViewSectorTest : public ::testing::TestWithParam<SectorCase>
{
};

TEST_P(TreeViewSectorTest, TheSectorComesFromTheCameraAgainstTheLeafBox)
{
    const SectorCase& c = GetParam();
    EXPECT_EQ(TreeRenderer::ComputeViewSector(Vector3f(c.x, 99, c.z), AABB(Vector3f(0, 0, 0), Vector3f(10, 10, 10))),
              c.sector);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, TreeViewSectorTest,
    ::testing::Values(SectorCase{-20, 20, 0}, SectorCase{0, 20, 1}, SectorCase{20, 20, 2}, SectorCase{-20, 0, 3},
                      SectorCase{0, 0, 4}, SectorCase{20, 0, 5}, SectorCase{-20, -20, 6}, SectorCase{0, -20, 7},
                      SectorCase{20, -20, 8},
                      // on the box's faces: the larger faces count as inside, the smaller ones as outside
                      SectorCase{10, 10, 4}, SectorCase{-10, -10, 6}, SectorCase{10.01f, 0, 5}));

TEST_F(TreeBillboardTest, LeafMeshesAreBuiltOnceAndSortedFarthestFirstOnlyWhenTheSectorChanges)
{
    TreeDatabase& trees = TwoPrototypes();
    // Relative positions: keys for sector 1 (direction (0, 0, 1)) are z, for sector 2 x + z.
    const float xs[5] = {0.9f, 0.1f, 0.5f, 0.3f, 0.7f};
    const float zs[5] = {0.2f, 0.8f, 0.1f, 0.65f, 0.45f};
    for (int i = 0; i < 5; ++i)
        trees.GetInstances().push_back(ForestTree(xs[i], 0, zs[i]));
    TreeRenderer& renderer = Renderer(trees);
    renderer.root = TreeBinaryTree::Build(trees, kBillboardTerrainPosition, kBillboardTerrainSize, 500);
    TreeBinaryTree& leaf = *renderer.root;
    ASSERT_TRUE(leaf.IsLeaf());

    renderer.UseLeafBillboardMesh(leaf);
    ASSERT_NE(leaf.billboardMesh, nullptr);
    Mesh* mesh = leaf.billboardMesh;
    EXPECT_EQ(mesh->GetName(), std::string("tree billboard"));
    EXPECT_EQ(mesh->GetHideFlags(), 4u);
    EXPECT_EQ(mesh->GetVertexCount(), 20u);
    EXPECT_EQ(leaf.sortedSector, -1);
    EXPECT_EQ(leaf.billboardState, 1);
    EXPECT_EQ(renderer.billboardLeaves, std::vector<TreeBinaryTree*>({&leaf}));

    // Inside the leaf (sector 4): list order.
    leaf.viewSector = TreeRenderer::ComputeViewSector(leaf.bounds.m_Center, leaf.bounds);
    ASSERT_EQ(leaf.viewSector, 4);
    renderer.SortLeafBillboards(leaf);
    EXPECT_EQ(TreeOrder(ReadIndices(*mesh)), std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(renderer.GetLeafSortCount(), 1);

    // Sector 1 (beyond +z, within x): ascending z puts the far trees (small z) first.
    const Vector3f north(leaf.bounds.m_Center.x, 0, leaf.bounds.GetMax().z + 10);
    leaf.viewSector = TreeRenderer::ComputeViewSector(north, leaf.bounds);
    ASSERT_EQ(leaf.viewSector, 1);
    renderer.SortLeafBillboards(leaf);
    EXPECT_EQ(TreeOrder(ReadIndices(*mesh)), std::vector<int>({2, 0, 4, 3, 1}));
    EXPECT_EQ(renderer.GetLeafSortCount(), 2);

    // Moving within sector 1 and using the leaf again rewrites nothing and keeps the mesh.
    leaf.viewSector = TreeRenderer::ComputeViewSector(north + Vector3f(1, 0, 50), leaf.bounds);
    renderer.UseLeafBillboardMesh(leaf);
    renderer.SortLeafBillboards(leaf);
    EXPECT_EQ(leaf.billboardMesh, mesh);
    EXPECT_EQ(renderer.GetLeafSortCount(), 2);

    // Into sector 2 (beyond +x and +z): ascending x + z, sorted once.
    leaf.viewSector = TreeRenderer::ComputeViewSector(leaf.bounds.GetMax() + Vector3f(5, 0, 5), leaf.bounds);
    ASSERT_EQ(leaf.viewSector, 2);
    renderer.SortLeafBillboards(leaf);
    renderer.SortLeafBillboards(leaf);
    EXPECT_EQ(TreeOrder(ReadIndices(*mesh)), std::vector<int>({2, 1, 3, 0, 4}));
    EXPECT_EQ(renderer.GetLeafSortCount(), 3);
}

TEST_F(TreeBillboardTest, SingleBillboardsBeyondTheIndexLimitGoToFurtherMeshesInOrder)
{
    TreeDatabase& trees = TwoPrototypes();
    const int count = TreeRenderer::kMaxBillboardsPerMesh + 5;
    std::vector<int> list;
    for (int i = 0; i < count; ++i)
    {
        trees.GetInstances().push_back(ForestTree((i % 100) / 100.0f, 0, (i / 100) / 200.0f));
        list.push_back(count - 1 - i);
    }
    TreeRenderer& renderer = Renderer(trees);
    Camera& camera = MakeCamera(Vector3f(0, 10, 0));
    renderer.DrawSingleBillboards(list, camera, 3);

    ASSERT_NE(renderer.singleBillboardMesh, nullptr);
    ASSERT_EQ(renderer.moreSingleBillboardMeshes.size(), 1u);
    Mesh* first = renderer.singleBillboardMesh;
    Mesh* second = renderer.moreSingleBillboardMeshes[0];
    EXPECT_TRUE(first->IsDynamic());
    EXPECT_EQ(first->GetHideFlags(), 4u);
    EXPECT_EQ(first->GetVertexCount(), 65536u);
    EXPECT_EQ(second->GetVertexCount(), 20u);
    const std::vector<uint16_t> firstIndices = ReadIndices(*first);
    EXPECT_EQ(firstIndices.size(), size_t(6) * TreeRenderer::kMaxBillboardsPerMesh);
    EXPECT_EQ(firstIndices.back(), 65535);
    EXPECT_EQ(TreeOrder(ReadIndices(*second)), std::vector<int>({0, 1, 2, 3, 4}));
    // The second mesh holds the list's tail: instances 4 .. 0.
    const std::vector<BillboardVertex> tail = ReadVertices(*second);
    const Vector3f last =
        TreeBinaryTree::GetWorldPosition(trees.GetInstances()[0], kBillboardTerrainPosition, kBillboardTerrainSize);
    EXPECT_NEAR(tail[16].position.x, last.x, 1e-4);

    const IntermediateRendererList& queued = camera.GetIntermediateRenderers();
    ASSERT_EQ(queued.GetCount(), 2u);
    const MeshIntermediateRenderer* a = static_cast<const MeshIntermediateRenderer*>(queued.GetNodes()[0].renderer);
    const MeshIntermediateRenderer* b = static_cast<const MeshIntermediateRenderer*>(queued.GetNodes()[1].renderer);
    EXPECT_EQ(a->GetMesh(), first);
    EXPECT_EQ(b->GetMesh(), second);

    // Next pass with fewer trees reuses the first mesh.
    renderer.DrawSingleBillboards({1, 2}, camera, 3);
    EXPECT_EQ(renderer.singleBillboardMesh, first);
    EXPECT_EQ(first->GetVertexCount(), 8u);
}

TEST_F(TreeBillboardTest, TheDrawQueuesForTheCameraOnlyWithTheMaterialLayerShadowsAndACopyOfTheBlock)
{
    TreeDatabase& trees = TwoPrototypes();
    trees.GetInstances().push_back(ForestTree(0.5f, 0, 0.5f));
    TreeRenderer& renderer = Renderer(trees);
    Camera& camera = MakeCamera(Vector3f(0, 10, 0));
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    ScopedObjectForTest keep(mesh);
    renderer.GenerateBillboardMesh(*mesh, {0}, true);
    const FastPropertyName probe("_TreeBillboardDistances");
    const float value[4] = {7, 0, 0, 0};
    renderer.propertyBlock.AddVector(probe.index, value);

    renderer.DrawBillboardMesh(*mesh, camera, 9);
    renderer.propertyBlock.Clear();
    const IntermediateRendererList& queued = camera.GetIntermediateRenderers();
    ASSERT_EQ(queued.GetCount(), 1u);
    EXPECT_EQ(queued.GetNodes()[0].layer, 9);
    const MeshIntermediateRenderer* r = static_cast<const MeshIntermediateRenderer*>(queued.GetNodes()[0].renderer);
    EXPECT_EQ(r->GetMesh(), mesh);
    EXPECT_EQ(r->GetSubmeshIndex(), 0);
    EXPECT_EQ(r->GetMaterial(0), PPtr<Material>(renderer.billboardMaterial));
    EXPECT_TRUE(r->GetCastShadows());
    EXPECT_TRUE(r->GetReceiveShadows());
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r->GetWorldMatrix().m_Data[i], identity.m_Data[i]);
    ASSERT_NE(r->GetPropertyBlockPtr(), nullptr);
    const float* copied = r->GetPropertyBlockPtr()->GetVector(probe.index);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied[0], 7);
}

TEST_F(TreeBillboardTest, AnUnsupportedAtlasLeavesTheBlockAndDrawsNoSingleBillboards)
{
    TreeDatabase& trees = TwoPrototypes();
    trees.GetInstances().push_back(ForestTree(0.5f, 0, 0.5f));
    TreeRenderer& renderer = Renderer(trees, false);
    ASSERT_FALSE(renderer.imposterAtlas->IsSupported());
    EXPECT_EQ(renderer.imposterAtlas->GetTexture(), nullptr);
    EXPECT_EQ(renderer.imposterAtlas->GetCamera(), nullptr);
    const FastPropertyName probe("_Probe");
    const float value[4] = {1, 2, 3, 4};
    renderer.propertyBlock.AddVector(probe.index, value);
    Camera& camera = MakeCamera(Vector3f(0, 10, 0));
    renderer.SetBillboardCameraParameters(camera);
    ASSERT_EQ(renderer.propertyBlock.properties.size(), 1u);
    EXPECT_EQ(renderer.propertyBlock.GetVector(probe.index)[3], 4);
    renderer.DrawSingleBillboards({0}, camera, 0);
    EXPECT_EQ(renderer.singleBillboardMesh, nullptr);
    EXPECT_EQ(camera.GetIntermediateRenderers().GetCount(), 0u);
}
