// Grass drawn by the detail renderer on the ES 2.0 and ES 3.0 devices: a flat terrain with one
// waving-grass layer (a green texture, four objects in every cell) seen from a low camera, lit by
// one directional light. Grass fills every sample cell of the lower half, nothing shows beyond the
// detail distance, and the frame matches its golden per device.

#include "Runtime/Terrain/Tests/Pixels/TerrainPixelFixture.h"

#include "Runtime/Terrain/DetailRenderer.h"

namespace DetailGrassPixelDetail
{
const int kGrassTarget = 160;
const int kGrassWidth = 160, kGrassHeight = 120;

bool IsGrass(const uint8_t* p) { return p[1] > p[0] + 20 && p[1] > p[2] + 20; }
bool IsClear(const uint8_t* p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; }
} // namespace DetailGrassPixelDetail

class DetailGrassPixelTest : public TerrainPixelTest
{
protected:
    void TearDown() override
    {
        if (camera)
            camera->GetIntermediateRenderers().Clear();
        details.reset();
        SetIsWorldPlaying(true);
        TerrainPixelTest::TearDown();
    }
    std::unique_ptr<DetailRenderer> details;
};

TEST_P(DetailGrassPixelTest, GrassFillsTheNearGroundAndEndsAtTheDetailDistance)
{
    using namespace DetailGrassPixelDetail;
    if (!Start(kGrassTarget, kGrassWidth, kGrassHeight))
        GTEST_SKIP() << "no GL ES context";
    LoadShader("Game/Data/Builtin/DetailBillboardWavingDoublePass.shader",
               "Hidden/TerrainEngine/Details/BillboardWavingDoublePass");
    LoadShader("Game/Data/Builtin/DetailVertexlit.shader", "Hidden/TerrainEngine/Details/Vertexlit");
    LoadShader("Game/Data/Builtin/DetailWavingDoublePass.shader", "Hidden/TerrainEngine/Details/WavingDoublePass");
    SetIsWorldPlaying(false);
    AddLight();

    // 64 x 64 m, flat, 4 x 4 patches of 16 x 16 one-metre cells, four grass objects per cell.
    TerrainData* data = Keep(static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault)));
    data->Reset();
    data->AfterLoad(kAwakeDefault);
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(64, 10, 64));
    DetailDatabase& d = data->GetDetailDatabase();
    d.SetDetailResolution(64, 16);
    Texture2D* green = Keep(NewTexture2DObject(0));
    green->Resize(8, 8, kTexFormatRGBA32, true);
    std::vector<ColorRGBA32> pixels(64, ColorRGBA32{60, 210, 50, 255});
    green->SetPixels32(0, pixels.data(), pixels.size());
    green->Apply(true, false);
    DetailPrototype grass;
    grass.prototypeTexture = PPtr<Texture2D>(green);
    grass.renderMode = 2;
    d.SetDetailPrototypes({grass});
    std::vector<int> counts(64 * 64, 4);
    d.SetLayers(0, 0, 64, 64, 0, counts.data());
    Keep(d.GetAtlasTexture());

    // Six metres up at the southern edge, looking north and 20 degrees down.
    camera->SetFarClipPlane(500);
    PlaceCamera(Vector3f(32, 6, 1), Vector3f(0, -0.364f, 1), Vector3f(0, 1, 0));
    const float distance = 24;
    details.reset(new DetailRenderer(data->GetInstanceID(), Vector3f(0, 0, 0), -1));
    details->Render(*camera, distance, 0, 1);
    ASSERT_GT(camera->GetIntermediateRenderers().GetCount(), 0u);
    const std::vector<uint8_t> picture = RenderFrame();

    // Grass in every 20 x 15 sample cell of the lower half.
    for (int cy = kGrassHeight / 2; cy < kGrassHeight; cy += 15)
        for (int cx = 0; cx < kGrassWidth; cx += 20)
        {
            int found = 0;
            for (int y = cy; y < cy + 15; ++y)
                for (int x = cx; x < cx + 20; ++x)
                    found += IsGrass(&picture[(size_t(y) * kGrassWidth + x) * 4]);
            EXPECT_GT(found, 0) << "cell " << cx << ", " << cy;
        }
    // The horizon is 20 degrees above the middle (40 rows at 0.5 degrees a row). Grass of at most
    // 2 m inside the detail distance stands more than 10 degrees below it; the ground out to the
    // terrain's far edge, 63 m away, between 0 and 10 degrees. Rows 0 to 38 show only the clear.
    int grassAbove = 0, clearAbove = 0;
    const int clearRows = 39;
    for (int y = 0; y < clearRows; ++y)
        for (int x = 0; x < kGrassWidth; ++x)
        {
            const uint8_t* p = &picture[(size_t(y) * kGrassWidth + x) * 4];
            grassAbove += IsGrass(p);
            clearAbove += IsClear(p);
        }
    EXPECT_EQ(grassAbove, 0);
    EXPECT_EQ(clearAbove, kGrassWidth * clearRows);
    EXPECT_TRUE(MatchesGolden(std::string("TerrainGrass") + (GetParam() == 3 ? "-es3" : "-es2"), kGrassWidth,
                              kGrassHeight, picture));
}

INSTANTIATE_TEST_SUITE_P(Levels, DetailGrassPixelTest, ::testing::Values(2, 3));
