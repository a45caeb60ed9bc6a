// The hill of the terrain test bundle in a perspective view on the ES 2.0 and ES 3.0 devices:
// a terrain renderer selects, balances and queues its patches for the camera, and the camera's
// own render (culling of the intermediate renderers, the forward loop with one directional light)
// draws them, near patches with the two splat passes of six layers, far ones with the base map.
// Each frame matches its golden per device.

#include "Runtime/Terrain/Tests/Pixels/TerrainPixelFixture.h"

#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"

#include <set>

namespace TerrainHillDetail
{
const int kHillTarget = 160;
const int kHillWidth = 160, kHillHeight = 120;
} // namespace TerrainHillDetail
using namespace TerrainHillDetail;

struct TerrainHillCase
{
    const char* golden;
    float basemapDistance;
    int materialsPerPatch; // 2 for the splat passes of six layers, 1 for the base map
};

class TerrainHillPixelTest : public TerrainPixelTest
{
protected:
    void TearDown() override
    {
        TerrainPixelTest::TearDown();
        if (hill)
            if (Object* o = InstanceIDToObjectNoLock(hill))
                DeleteObjectLocked(o);
    }

    // The bundle's "Hills" (257 x 257 samples, 256 x 20 x 256), as the player loads assets.
    TerrainData* LoadHill()
    {
        const std::string file = "terrain-pixels-sharedassets0.assets";
        GetPersistentManager().SetPathRemap(file, std::string(VOREL_TERRAIN_TEST_DATA) + "/terrain/Data/sharedassets0.assets");
        TerrainData* data = dynamic_cast<TerrainData*>(
            InstanceIDToObjectOrLoad(GetPersistentManager().InstanceIDFromPathAndLocalID(file, 1)));
        if (data)
            hill = data->GetInstanceID();
        return data;
    }
    int hill = 0;
};

TEST_P(TerrainHillPixelTest, ThePerspectiveViewMatchesItsGoldenWithSplatsAndWithTheBaseMap)
{
    if (!Start(kHillTarget, kHillWidth, kHillHeight))
        GTEST_SKIP() << "no GL ES context";
    TerrainData* data = LoadHill();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetHeightmap().GetWidth(), 257);
    AddSplats(*data);
    AddLight();
    // Low over the hill's south-western foot, looking up at its top: the patches around the camera
    // split finer than the far ones.
    camera->SetFarClipPlane(1000);
    PlaceCamera(Vector3f(40, 6, 40), Vector3f(88, 4, 88), Vector3f(0, 1, 0));
    TerrainRenderer* renderer = MakeRenderer(*data, Vector3f(0, 0, 0));

    const TerrainHillCase cases[] = {{"TerrainHill-Splat", 1000.0f, 2}, {"TerrainHill-Basemap", 0.0f, 1}};
    std::vector<std::vector<uint8_t>> pictures;
    for (const TerrainHillCase& c : cases)
    {
        SCOPED_TRACE(c.golden);
        renderer->SelectLOD(*camera, 0, 5, c.basemapDistance);
        renderer->FixNeighborLevels();
        const std::vector<const TerrainNode*> drawn = Drawn(*renderer);
        std::set<int> levels;
        for (const TerrainNode* node : drawn)
            levels.insert(node->level);
        // A perspective view: near patches finer than far ones.
        EXPECT_GE(levels.size(), 2u);
        renderer->Render(camera, 0, false, nullptr);
        IntermediateRendererList& list = camera->GetIntermediateRenderers();
        ASSERT_EQ(list.GetCount(), drawn.size() * size_t(c.materialsPerPatch));
        std::set<std::string> shaders;
        for (size_t i = 0; i < list.GetCount(); ++i)
            shaders.insert(list.GetNodes()[i].renderer->GetMaterial(0).Get()->GetShader()->GetName());
        if (c.materialsPerPatch == 2)
            EXPECT_EQ(shaders, (std::set<std::string>{"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass",
                                                       "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"}));
        else
            EXPECT_EQ(shaders, std::set<std::string>{"Diffuse"});

        m_Device->ResetFrameStats();
        const int queued = int(list.GetCount());
        const std::vector<uint8_t> picture = RenderFrame();
        // The camera culls the patches behind it away and draws the others once each.
        const int draws = m_Device->GetFrameStats().counters.drawCalls;
        EXPECT_GT(draws, 0);
        EXPECT_LE(draws, queued);
        EXPECT_EQ(list.GetCount(), 0u) << "the camera's render clears its list";
        EXPECT_EQ(QuadTreeNodeRenderer::GetLiveBlockCount(), 0u);
        const int clear = CountMagenta(picture);
        // The sky above the horizon is the clear; the terrain covers the lower part.
        EXPECT_GT(clear, 0);
        EXPECT_LT(clear, kHillWidth * kHillHeight / 2);
        EXPECT_TRUE(MatchesGolden(std::string(c.golden) + (GetParam() == 3 ? "-es3" : "-es2"), kHillWidth, kHillHeight, picture));
        pictures.push_back(picture);
    }
    // The layers' checks show near the camera with the splat passes; the base map averages them.
    EXPECT_GT(CompareRGBA8(pictures[0], pictures[1], nullptr), 40);
}

INSTANTIATE_TEST_SUITE_P(Levels, TerrainHillPixelTest, ::testing::Values(2, 3));
