// Two linked terrains of different roughness (a hill beside gently rolling ground) drawn through
// the quad-tree renderer and the camera's render (six splat layers, one directional light) on the
// ES 2.0 and ES 3.0 devices in a 160 x 120 frame, the camera looking straight down near their
// seam: at every height where the two sides of the seam select different levels, no pixel of the
// magenta clear shows through.

#include "Runtime/Terrain/Tests/HeightmapFill.h"
#include "Runtime/Terrain/Tests/Pixels/TerrainPixelFixture.h"

namespace TerrainSeamDetail
{
const int kSeamSize = 160;
const int kSeamWidth = 160, kSeamHeight = 120;
} // namespace TerrainSeamDetail
using namespace TerrainSeamDetail;

class TerrainSeamPixelTest : public TerrainPixelTest
{
protected:
    TerrainData* MakeTerrain(float (*f)(int, int))
    {
        TerrainData* data = Keep(static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault)));
        data->Reset();
        data->AfterLoad(kAwakeDefault);
        FillHeightmap(data->GetHeightmap(), 257, Vector3f(512, 120, 512), f);
        return data;
    }
    static float Hill(int x, int y)
    {
        // Continuous with the gentle side along the seam column (x = 256 meets x = 0).
        const float edge = 0.3f + 0.02f * std::sin(0.0f) * std::cos(y * 0.03f);
        const float dx = (x - 128) / 50.0f, dy = (y - 128) / 50.0f;
        const float fade = float(256 - x) / 256.0f;
        return edge + fade * (0.5f * std::exp(-(dx * dx + dy * dy)) + 0.25f * std::sin(x * 0.45f) * std::cos(y * 0.37f));
    }
    static float Gentle(int x, int y) { return 0.3f + 0.02f * std::sin(x * 0.02f) * std::cos(y * 0.03f); }
};

TEST_P(TerrainSeamPixelTest, TheSeamShowsNoCrackAtAnyHeight)
{
    if (!Start(kSeamSize, kSeamWidth, kSeamHeight))
        GTEST_SKIP() << "no GL ES context";

    TerrainData* hill = MakeTerrain(&Hill);
    TerrainData* gentle = MakeTerrain(&Gentle);
    AddSplats(*hill);
    AddSplats(*gentle);
    AddLight();
    TerrainRenderer* left = MakeRenderer(*hill, Vector3f(0, 0, 0));
    TerrainRenderer* right = MakeRenderer(*gentle, Vector3f(512, 0, 0));
    left->SetNeighbors(nullptr, nullptr, right, nullptr);
    right->SetNeighbors(left, nullptr, nullptr, nullptr);

    int frames = 0;
    for (float height = 60; height < 430 && frames < 20; height += 6)
    {
        const Vector3f eye(470, height, 256);
        // Straight down, +z up on screen.
        PlaceCamera(eye, Vector3f(0, -1, 0), Vector3f(0, 0, 1));
        left->SelectLOD(*camera, 0, 6, 1000);
        right->SelectLOD(*camera, 0, 6, 1000);
        left->FixNeighborLevels();
        right->FixNeighborLevels();
        // Only heights where the seam's two sides differ count.
        bool differ = false;
        for (int y = 0; y < 16 && !differ; ++y)
        {
            int levelLeft = -1, levelRight = -1;
            for (int level = 0; level <= 4; ++level)
            {
                const int s = 16 >> level;
                const TerrainNode* a = left->GetNode(s - 1, y >> level, level);
                const TerrainNode* b = right->GetNode(0, y >> level, level);
                if (a && a->state == kNodeDrawn) levelLeft = level;
                if (b && b->state == kNodeDrawn) levelRight = level;
            }
            ASSERT_LE(std::abs(levelLeft - levelRight), 1);
            differ = levelLeft != levelRight;
        }
        if (!differ)
            continue;
        ++frames;

        left->Render(camera, 0, false, nullptr);
        right->Render(camera, 0, false, nullptr);
        ASSERT_GT(camera->GetIntermediateRenderers().GetCount(), 0u);
        const std::vector<uint8_t> picture = RenderFrame();
        const int holes = CountMagenta(picture);
        EXPECT_EQ(holes, 0) << "level " << GetParam() << " height " << height;
    }
    EXPECT_EQ(frames, 20);
}

INSTANTIATE_TEST_SUITE_P(Levels, TerrainSeamPixelTest, ::testing::Values(2, 3));
