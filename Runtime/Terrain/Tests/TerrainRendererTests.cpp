#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/Tests/HeightmapFill.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Terrain/TerrainPatch.h"
#include "Runtime/Terrain/TerrainRenderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>

void RegisterCameraClasses();

namespace TerrainRendererTestsDetail
{
const bool s_Registered = (RegisterCameraClasses(), true);

int LiveBuffers()
{
    int count = 0;
    GetGfxDevice().ForEachVBO([&](VBO*) { ++count; });
    return count;
}
} // namespace TerrainRendererTestsDetail

using namespace TerrainRendererTestsDetail;

class TerrainRendererTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        savedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 160, 120));
        GameObject* go = MakeGameObject("Terrain Camera");
        camera = static_cast<Camera*>(AddComponentOfClass(*go, ClassID::Camera));
        camera->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    }
    void TearDown() override
    {
        camera->GetIntermediateRenderers().Clear();
        renderers.clear();
        GetRenderManager().SetWindowRect(savedWindow);
        TerrainTest::TearDown();
    }

    // A 257^2 terrain (4 levels) of 512 x 60 x 512 world units with heights from f (normalized, of
    // the sample coordinates).
    TerrainData* MakeTerrain(const std::function<float(int, int)>& f, const char* name = "Patch Terrain")
    {
        TerrainData* data = MakeTerrainData(name);
        FillHeightmap(data->GetHeightmap(), 257, Vector3f(512, 60, 512), f);
        return data;
    }
    static float Hill(int x, int y)
    {
        const float dx = (x - 128) / 60.0f, dy = (y - 128) / 60.0f;
        return 0.1f + 0.8f * std::exp(-(dx * dx + dy * dy)) + 0.05f * std::sin(x * 0.3f) * std::cos(y * 0.21f);
    }
    static float Gentle(int x, int y) { return 0.3f + 0.02f * std::sin(x * 0.02f) * std::cos(y * 0.03f); }

    TerrainRenderer& MakeRenderer(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0))
    {
        renderers.emplace_back(new TerrainRenderer(data->GetInstanceID(), position, -1));
        return *renderers.back();
    }
    void PlaceCamera(const Vector3f& position) { camera->GetTransformPtr()->SetPosition(position); }

    // Drawn nodes as (x, y, level).
    static std::set<std::tuple<int, int, int>> Drawn(TerrainRenderer& r)
    {
        std::set<std::tuple<int, int, int>> out;
        for (const TerrainNode& n : r.GetNodes())
            if (n.state == kNodeDrawn)
                out.insert(std::make_tuple(n.x, n.y, n.level));
        return out;
    }
    // Draws every queued renderer as the camera would, then clears the list.
    void DrawQueued(bool clear = true)
    {
        IntermediateRendererList& list = camera->GetIntermediateRenderers();
        ChannelAssigns channels;
        for (size_t i = 0; i < list.GetCount(); ++i)
            list.GetNodes()[i].renderer->Render(0, channels);
        if (clear)
            list.Clear();
    }
    GfxDeviceRecording& Device() { return MaterialsTestDevice(); }

    Camera* camera = nullptr;
    Rectf savedWindow;
    std::vector<std::unique_ptr<TerrainRenderer>> renderers;
};

// ---- patch vertices ----

TEST_F(TerrainRendererTest, PatchVerticesFollowTheSamplesAtEveryLevel)
{
    TerrainData* data = MakeTerrain(&Hill);
    const Heightmap& map = data->GetHeightmap();
    ASSERT_EQ(map.GetLevels(), 4);
    const HeightmapNeighbors none;
    struct Case { int x, y, level; } cases[] = {{0, 0, 0}, {15, 15, 0}, {3, 9, 0}, {1, 2, 1}, {3, 0, 2}, {1, 1, 3}, {0, 0, 4}};
    std::vector<float> v(kPatchVertexCount * 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "node " << c.x << ", " << c.y << " level " << c.level);
        WritePatchVertices(map, v.data(), c.x, c.y, c.level, none);
        const int r = 1 << c.level;
        for (int t : {0, 1, 7, 16})
            for (int i : {0, 5, 16})
            {
                const float* p = &v[size_t(17 * t + i) * 8];
                const int sx = (c.x * 16 + t) * r, sy = (c.y * 16 + i) * r;
                EXPECT_FLOAT_EQ(p[0], sx * 2.0f);
                EXPECT_NEAR(p[1], map.GetHeight(sx, sy), 1e-4f);
                EXPECT_FLOAT_EQ(p[2], sy * 2.0f);
                const Vector3f n = map.GetNormal(sx, sy);
                EXPECT_NEAR(p[3], n.x, 1e-6f);
                EXPECT_NEAR(p[4], n.y, 1e-6f);
                EXPECT_NEAR(p[5], n.z, 1e-6f);
                EXPECT_NEAR(p[6], sx / 256.0f, 1e-6f);
                EXPECT_NEAR(p[7], sy / 256.0f, 1e-6f);
            }
    }
    // The draw record: 289 vertices and the node's box, one upload.
    RecordingVBO buffer(Device().Log());
    PatchDrawRecord record;
    Device().ClearLog();
    BuildPatchVertices(map, buffer, record, 1, 2, 2, none);
    EXPECT_EQ(record.vertexCount, 289);
    const AABB box = map.GetPatchBounds(1, 2, 2);
    EXPECT_EQ(record.bounds.GetCenter(), box.GetCenter());
    EXPECT_EQ(record.bounds.GetExtent(), box.GetExtent());
    EXPECT_EQ(Device().CountCalls("VBO::UpdateVertexData"), 1);
}

TEST_F(TerrainRendererTest, NormalsAtASeamReadTheNeighboursSamplesSoBothSidesAgree)
{
    // One slope across two terrains: the right one continues the left one's heights.
    TerrainData* left = MakeTerrain([](int x, int) { return x / 600.0f; }, "Left");
    TerrainData* right = MakeTerrain([](int x, int) { return (256 + x) / 600.0f; }, "Right");
    HeightmapNeighbors leftLinks, rightLinks;
    leftLinks.right = right->GetInstanceID();
    rightLinks.left = left->GetInstanceID();
    std::vector<float> a(kPatchVertexCount * 8), b(kPatchVertexCount * 8), alone(kPatchVertexCount * 8);
    WritePatchVertices(left->GetHeightmap(), a.data(), 15, 4, 0, leftLinks);
    WritePatchVertices(right->GetHeightmap(), b.data(), 0, 4, 0, rightLinks);
    WritePatchVertices(left->GetHeightmap(), alone.data(), 15, 4, 0, HeightmapNeighbors());
    for (int i = 0; i < 17; ++i)
    {
        const float* edgeA = &a[size_t(17 * 16 + i) * 8];
        const float* edgeB = &b[size_t(i) * 8];
        EXPECT_NEAR(edgeA[1], edgeB[1], 1e-4f);
        for (int k = 3; k < 6; ++k)
            EXPECT_NEAR(edgeA[k], edgeB[k], 1e-5f) << "vertex " << i;
        // Without the link the seam's normal is the clamped one, which bends.
        EXPECT_GT(std::fabs(alone[size_t(17 * 16 + i) * 8 + 3] - edgeA[3]), 1e-4f);
    }
}

// ---- node renderers ----

TEST_F(TerrainRendererTest, NodeRenderersComeFromTheirPoolAndDrawOnlyWhatIsDirty)
{
    TerrainData* data = MakeTerrain(&Hill);
    TerrainRenderer& r = MakeRenderer(data);
    PlaceCamera(Vector3f(256, 500, 256));
    r.SelectLOD(*camera, 4, 5, 1000);
    r.Render(camera, 0, false, nullptr);
    IntermediateRendererList& list = camera->GetIntermediateRenderers();
    ASSERT_EQ(list.GetCount(), 1u); // the root with the base-map material (no splat layers)
    EXPECT_EQ(QuadTreeNodeRenderer::GetLiveBlockCount(), 1u);
    auto* node = static_cast<QuadTreeNodeRenderer*>(list.GetNodes()[0].renderer);
    EXPECT_EQ(node->GetNode(), r.GetRoot());

    // First draw: one buffer, one vertex and one index upload, a strip draw of 289 vertices.
    Device().ClearLog();
    MaterialPropertyBlock block;
    block.AddFloat(7, 2.5f);
    node->SetPropertyBlock(block);
    DrawQueued(false);
    EXPECT_EQ(Device().CountCalls("VBO::UpdateVertexData"), 1);
    EXPECT_EQ(Device().CountCalls("VBO::UpdateIndexData"), 1);
    EXPECT_EQ(Device().CountCalls("VBO::DrawVBO"), 1);
    EXPECT_EQ(Device().CountCalls("SetMaterialProperties"), 1);
    EXPECT_EQ(r.GetRoot()->draw.vertexCount, 289);
    // Clean now: drawn again without touching the buffer.
    Device().ClearLog();
    DrawQueued(false);
    EXPECT_EQ(Device().CountCalls("VBO::UpdateVertexData"), 0);
    EXPECT_EQ(Device().CountCalls("VBO::UpdateIndexData"), 0);
    EXPECT_EQ(Device().CountCalls("VBO::DrawVBO"), 1);
    // Without an owner or a node nothing is drawn.
    node->SetNode(nullptr, nullptr);
    Device().ClearLog();
    DrawQueued(true);
    EXPECT_EQ(Device().CountCalls("VBO::DrawVBO"), 0);
    EXPECT_EQ(QuadTreeNodeRenderer::GetLiveBlockCount(), 0u);
    EXPECT_EQ(r.GetQueuedCount(), 0u);
}

TEST_F(TerrainRendererTest, ADestroyedTerrainRendererLeavesItsQueuedPatchesDrawingNothing)
{
    TerrainData* data = MakeTerrain(&Hill);
    const int before = LiveBuffers();
    auto r = std::make_unique<TerrainRenderer>(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    PlaceCamera(Vector3f(256, 100, 256));
    r->SelectLOD(*camera, 0, 5, 1000);
    r->Render(camera, 0, false, nullptr);
    DrawQueued(true);
    r->SelectLOD(*camera, 0, 5, 1000);
    r->Render(camera, 0, false, nullptr);
    ASSERT_GT(camera->GetIntermediateRenderers().GetCount(), 1u);
    EXPECT_GT(LiveBuffers(), before);
    r.reset(); // a flush between the terrain pass and the camera's draw
    EXPECT_EQ(LiveBuffers(), before);
    Device().ClearLog();
    DrawQueued(true);
    EXPECT_EQ(Device().CountCalls("VBO::DrawVBO"), 0);
    EXPECT_EQ(QuadTreeNodeRenderer::GetLiveBlockCount(), 0u);
}

TEST_F(TerrainRendererTest, ReloadAllRebuildsEveryDrawnPatchAndUnbindsThoseQueuedBefore)
{
    TerrainData* data = MakeTerrain(&Hill);
    const int before = LiveBuffers();
    auto r = std::make_unique<TerrainRenderer>(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    PlaceCamera(Vector3f(100, 60, 100));
    auto queue = [&] {
        r->SelectLOD(*camera, 0, 5, 0);
        r->FixNeighborLevels();
        r->Render(camera, 0, false, nullptr);
    };
    queue();
    DrawQueued(true);
    const size_t drawn = Drawn(*r).size();
    const int buffers = LiveBuffers();
    ASSERT_EQ(buffers - before, int(drawn));

    // Queued, then the heights change and the renderer reloads before the camera draws.
    queue();
    ASSERT_EQ(r->GetQueuedCount(), drawn);
    std::vector<float> raised(16 * 16, 0.9f);
    data->GetHeightmap().SetHeights(40, 40, 16, 16, raised.data(), false);
    r->ReloadAll();
    EXPECT_EQ(r->GetQueuedCount(), 0u);
    Device().ClearLog();
    DrawQueued(true);
    EXPECT_EQ(Device().CountCalls("VBO::DrawVBO"), 0);
    EXPECT_EQ(QuadTreeNodeRenderer::GetLiveBlockCount(), 0u);

    // The next frame builds every drawn patch anew, in the buffers the reload pooled.
    queue();
    Device().ClearLog();
    DrawQueued(true);
    EXPECT_EQ(Device().CountCalls("VBO::UpdateVertexData"), int(Drawn(*r).size()));
    EXPECT_EQ(Device().CountCalls("VBO::DrawVBO"), int(Drawn(*r).size()));
    EXPECT_LE(LiveBuffers(), before + int(std::max(drawn, Drawn(*r).size())));
    r.reset();
    EXPECT_EQ(LiveBuffers(), before);
}

// ---- selection ----

TEST_F(TerrainRendererTest, MaximumLevelAndPixelErrorBoundTheSelection)
{
    TerrainData* data = MakeTerrain(&Hill);
    TerrainRenderer& r = MakeRenderer(data);
    PlaceCamera(Vector3f(256, 300, -200));
    struct Case { int maximumLOD; float pixelError; size_t drawn; int level; } cases[] = {
        {0, 0, 256, 0}, {-3, 0, 256, 0}, {4, 0, 1, 4}, {9, 0, 1, 4}, {2, 0, 16, 2}};
    for (const Case& c : cases)
    {
        r.SelectLOD(*camera, c.maximumLOD, c.pixelError, 0);
        const auto drawn = Drawn(r);
        EXPECT_EQ(drawn.size(), c.drawn) << "maximum " << c.maximumLOD;
        for (const auto& n : drawn)
            EXPECT_EQ(std::get<2>(n), c.level);
    }
}

TEST_F(TerrainRendererTest, BadCamerasSplitToTheFinestAllowedLevel)
{
    TerrainData* data = MakeTerrain(&Hill);
    TerrainRenderer& r = MakeRenderer(data);
    PlaceCamera(Vector3f(256, 3000, 256));
    // A zero field of view or near plane gives an infinite or NaN scale: every comparison fails and
    // the selection splits to the finest allowed level. A zero-height view gives a scale of 0: it
    // shows nothing, and the coarsest patch is drawn.
    struct Case { float fov, nearPlane, windowHeight; size_t drawn; } cases[] = {
        {0, 0.3f, 120, 64}, {60, 0, 120, 64}, {0, 0, 120, 64}, {60, 0.3f, 0, 1}};
    for (const Case& c : cases)
    {
        camera->SetFieldOfView(c.fov);
        camera->SetNearClipPlane(c.nearPlane);
        GetRenderManager().SetWindowRect(Rectf(0, 0, 160, c.windowHeight));
        r.SelectLOD(*camera, 1, 5, 0);
        const auto drawn = Drawn(r);
        EXPECT_EQ(drawn.size(), c.drawn) << c.fov << " " << c.nearPlane << " " << c.windowHeight;
        if (c.drawn == 64u)
            EXPECT_FALSE(std::isfinite(r.GetDistanceScale()));
    }
}

TEST_F(TerrainRendererTest, AnEmptyHeightmapMakesARendererWithoutNodes)
{
    TerrainData* data = MakeTerrainData("Empty");
    TerrainRenderer& r = MakeRenderer(data);
    EXPECT_TRUE(r.GetNodes().empty());
    r.SelectLOD(*camera, 0, 5, 100);
    r.FixNeighborLevels();
    r.Render(camera, 0, false, nullptr);
    EXPECT_EQ(camera->GetIntermediateRenderers().GetCount(), 0u);
}

TEST_F(TerrainRendererTest, FindNodeWalksIntoEachNeighbourAndStopsAtFewerLevels)
{
    TerrainData* centre = MakeTerrain(&Hill, "Centre");
    TerrainData* other = MakeTerrain(&Gentle, "Other");
    TerrainData* small = MakeTerrainData("Small");
    small->GetHeightmap().SetResolution(33); // one level
    TerrainRenderer& c = MakeRenderer(centre);
    TerrainRenderer& left = MakeRenderer(other, Vector3f(-512, 0, 0));
    TerrainRenderer& right = MakeRenderer(other, Vector3f(512, 0, 0));
    TerrainRenderer& top = MakeRenderer(other, Vector3f(0, 0, 512));
    TerrainRenderer& bottom = MakeRenderer(small, Vector3f(0, 0, -512));
    c.SetNeighbors(&left, &top, &right, &bottom);
    TerrainRenderer* owner = nullptr;
    struct Case { int x, y, level; TerrainRenderer* owner; int nx, ny; } cases[] = {
        {-1, 5, 0, &left, 15, 5}, {16, 5, 0, &right, 0, 5}, {3, 16, 0, &top, 3, 0}, {2, -1, 1, nullptr, 0, 0},
        {0, -1, 1, &bottom, 0, 0}, {3, 3, 2, &c, 3, 3}, {4, 4, 2, nullptr, 0, 0}, {-2, 3, 0, nullptr, 0, 0}, {4, 0, 2, &right, 0, 0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.y << " level " << k.level);
        TerrainNode* n = c.FindNode(k.x, k.y, k.level, owner);
        EXPECT_EQ(owner, k.owner);
        if (k.owner == nullptr)
        {
            EXPECT_EQ(n, nullptr);
            continue;
        }
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->x, k.nx);
        EXPECT_EQ(n->y, k.ny);
        EXPECT_EQ(n->level, k.level);
    }
    // The small terrain has one level: a finer edge node finds nothing there (full resolution).
    c.SelectLOD(*camera, 0, 0, 0);
    EXPECT_EQ(c.ComputeStitchFlags(*c.GetNode(3, 0, 0)) & kPatchEdgeBottom, kPatchEdgeBottom);
}

TEST_F(TerrainRendererTest, ADelayedEditDrawsFinestUntilTheErrorsAreComputed)
{
    TerrainData* data = MakeTerrain(&Gentle);
    TerrainRenderer& r = MakeRenderer(data);
    PlaceCamera(Vector3f(256, 2000, 256));
    r.SelectLOD(*camera, 0, 5, 0);
    ASSERT_EQ(Drawn(r).size(), 1u);
    std::vector<float> block(8 * 8, 0.9f);
    data->GetHeightmap().SetHeights(40, 200, 8, 8, block.data(), true);
    r.RefreshErrors();
    r.SelectLOD(*camera, 0, 5, 0);
    // Samples 40..47 x 200..207 lie in the finest patch (2, 12).
    const auto drawn = Drawn(r);
    EXPECT_TRUE(drawn.count(std::make_tuple(2, 12, 0))) << drawn.size();
    for (const auto& n : drawn)
    {
        const int x = std::get<0>(n), y = std::get<1>(n), level = std::get<2>(n);
        const int s = 16 << level;
        const bool touched = 40 <= (x + 1) * s && x * s <= 47 && 200 <= (y + 1) * s && y * s <= 207;
        if (touched)
            EXPECT_EQ(level, 0) << x << ", " << y;
    }
    std::vector<int> computed;
    data->GetHeightmap().RecomputeDelayedLOD(computed);
    EXPECT_FALSE(computed.empty());
    r.RefreshErrors();
    r.SelectLOD(*camera, 0, 5, 0);
    for (const auto& n : Drawn(r))
        EXPECT_GT(std::get<2>(n), 0);
}

// Every drawn patch of a block of linked terrains: the levels of neighbours differ by one at most,
// the stitch flags match the neighbours' states, and every point is covered by one patch.
class TerrainBlockTest : public TerrainRendererTest
{
protected:
    void MakeBlock()
    {
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
            {
                TerrainData* data = MakeTerrain((i + j) % 2 ? &Gentle : &Hill, "Block");
                block[j][i] = &MakeRenderer(data, Vector3f(512.0f * i, 0, 512.0f * j));
            }
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                block[j][i]->SetNeighbors(i > 0 ? block[j][0] : nullptr, j < 1 ? block[1][i] : nullptr,
                                          i < 1 ? block[j][1] : nullptr, j > 0 ? block[0][i] : nullptr);
    }
    void Select(int maximumLOD, float pixelError)
    {
        for (auto& row : block)
            for (TerrainRenderer* r : row)
                r->SelectLOD(*camera, maximumLOD, pixelError, 100);
        for (auto& row : block)
            for (TerrainRenderer* r : row)
                r->FixNeighborLevels();
        // Queued and dropped: the flags Render builds into each drawn node are checked too.
        for (auto& row : block)
            for (TerrainRenderer* r : row)
                r->Render(camera, 0, false, nullptr);
        camera->GetIntermediateRenderers().Clear();
    }
    // Finest cell (global, 0..31 x 0..31) -> the level of the patch covering it; -1 when two cover it.
    // The stitch flags of every drawn node, asked for and as Render stored them, against the cover.
    void CheckBlock()
    {
        std::vector<int> cover(32 * 32, -2);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                for (const TerrainNode& n : block[j][i]->GetNodes())
                {
                    if (n.state != kNodeDrawn)
                        continue;
                    const int side = 1 << n.level;
                    for (int y = 0; y < side; ++y)
                        for (int x = 0; x < side; ++x)
                        {
                            int& c = cover[size_t((i * 16 + n.x * side + x) + (j * 16 + n.y * side + y) * 32)];
                            ASSERT_EQ(c, -2) << "two patches cover a cell";
                            c = n.level;
                        }
                }
        for (int c : cover)
            ASSERT_GE(c, 0) << "a cell is not covered";
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                if (x + 1 < 32)
                    ASSERT_LE(std::abs(cover[size_t(x + y * 32)] - cover[size_t(x + 1 + y * 32)]), 1);
                if (y + 1 < 32)
                    ASSERT_LE(std::abs(cover[size_t(x + y * 32)] - cover[size_t(x + (y + 1) * 32)]), 1);
            }
        // Stitch flags: an edge is stitched exactly when the cells across it are drawn one level coarser.
        static const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                for (const TerrainNode& n : block[j][i]->GetNodes())
                {
                    if (n.state != kNodeDrawn)
                        continue;
                    const int flags = block[j][i]->ComputeStitchFlags(n);
                    ASSERT_EQ(n.stitchFlags, flags) << "the flags Render built";
                    const int side = 1 << n.level;
                    const int gx = i * 16 + n.x * side, gy = j * 16 + n.y * side;
                    for (int e = 0; e < 4; ++e)
                    {
                        const int cx = dx[e] < 0 ? gx - 1 : (dx[e] > 0 ? gx + side : gx);
                        const int cy = dy[e] < 0 ? gy - 1 : (dy[e] > 0 ? gy + side : gy);
                        const bool outside = cx < 0 || cy < 0 || cx >= 32 || cy >= 32;
                        const bool coarser = !outside && cover[size_t(cx + cy * 32)] > n.level;
                        ASSERT_EQ((flags >> e & 1) == 0, coarser)
                            << "terrain " << i << "," << j << " node " << n.x << "," << n.y << " level " << n.level << " edge " << e;
                    }
                }
    }
    TerrainRenderer* block[2][2] = {};
};

TEST_F(TerrainBlockTest, LinkedTerrainsStitchOnTheFinerSideOnly)
{
    MakeBlock();
    // Low over the hill terrain's far corner: it is fine there, its neighbours coarse at the seams.
    PlaceCamera(Vector3f(480, 80, 480));
    Select(0, 5);
    CheckBlock();
    bool finerStitched = false;
    for (const TerrainNode& n : block[0][0]->GetNodes())
        if (n.state == kNodeDrawn && n.x == (16 >> n.level) - 1)
            finerStitched |= (block[0][0]->ComputeStitchFlags(n) & kPatchEdgeRight) == 0;
    EXPECT_TRUE(finerStitched);
}

TEST_F(TerrainBlockTest, RandomCamerasAlwaysGiveABalancedCrackFreeCover)
{
    MakeBlock();
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> horizontal(-200, 1224), height(5, 900), error(0.5f, 20);
    for (int k = 0; k < 1000; ++k)
    {
        PlaceCamera(Vector3f(horizontal(random), height(random), horizontal(random)));
        Select(k % 3 == 0 ? 1 : 0, error(random));
        CheckBlock();
        if (HasFatalFailure())
        {
            ADD_FAILURE() << "camera " << k;
            return;
        }
    }
}

// ---- buffers ----

TEST_F(TerrainRendererTest, BuffersAreReusedAndRebuiltOnlyWhenNeeded)
{
    TerrainData* data = MakeTerrain(&Hill);
    const int before = LiveBuffers();
    auto r = std::make_unique<TerrainRenderer>(data->GetInstanceID(), Vector3f(0, 0, 0), -1);
    auto frame = [&](const Vector3f& position) {
        PlaceCamera(position);
        r->SelectLOD(*camera, 0, 5, 0);
        r->FixNeighborLevels();
        r->Render(camera, 0, false, nullptr);
        DrawQueued(true);
    };
    frame(Vector3f(100, 60, 100));
    const size_t drawn = Drawn(*r).size();
    EXPECT_EQ(LiveBuffers() - before, int(drawn));
    // A slowly moving camera: a node's vertices are built when it becomes drawn, indices when its
    // flags change.
    int vertexUploads = 0, indexUploads = 0, becameDrawn = 0, flagChanges = 0;
    for (int k = 1; k <= 100; ++k)
    {
        std::map<const TerrainNode*, int> flagsBefore;
        for (const TerrainNode& n : r->GetNodes())
            if (n.state == kNodeDrawn)
                flagsBefore[&n] = n.stitchFlags;
        Device().ClearLog();
        frame(Vector3f(100 + k * 2.0f, 60, 100 + k * 1.5f));
        vertexUploads += Device().CountCalls("VBO::UpdateVertexData");
        indexUploads += Device().CountCalls("VBO::UpdateIndexData");
        for (const TerrainNode& n : r->GetNodes())
            if (n.state == kNodeDrawn)
            {
                auto it = flagsBefore.find(&n);
                if (it == flagsBefore.end())
                    ++becameDrawn;
                else if (it->second != n.stitchFlags)
                    ++flagChanges;
            }
    }
    EXPECT_GT(becameDrawn, 0);
    EXPECT_EQ(vertexUploads, becameDrawn);
    EXPECT_EQ(indexUploads, becameDrawn + flagChanges);

    // The most recently returned buffer is taken next.
    TerrainNode* root = r->GetRoot();
    frame(Vector3f(256, 5000, 256)); // only the root: every other buffer goes back
    ASSERT_EQ(Drawn(*r).size(), 1u);
    const VBO* rootBuffer = root->buffer;
    frame(Vector3f(256, 150, 256)); // the root splits: its buffer goes back first, then is taken
    ASSERT_GT(Drawn(*r).size(), 1u);
    EXPECT_EQ(root->buffer, nullptr);
    bool reused = false;
    for (const TerrainNode& n : r->GetNodes())
        reused |= n.buffer == rootBuffer;
    EXPECT_TRUE(reused);

    // ReleaseBuffers deletes every pooled buffer and marks all nodes dirty.
    r->ReleaseBuffers();
    EXPECT_EQ(LiveBuffers(), before);
    EXPECT_EQ(r->GetFreeBufferCount(), 0u);
    for (const TerrainNode& n : r->GetNodes())
        EXPECT_EQ(n.flags & (kNodeVerticesDirty | kNodeIndicesDirty), kNodeVerticesDirty | kNodeIndicesDirty);
    Device().ClearLog();
    frame(Vector3f(256, 150, 256));
    EXPECT_EQ(Device().CountCalls("VBO::UpdateVertexData"), int(Drawn(*r).size()));
    r.reset();
    EXPECT_EQ(LiveBuffers(), before);
}
