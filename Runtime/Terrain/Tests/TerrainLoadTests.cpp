#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"

#include <cmath>
#include <fstream>

// The terrain bundle the content builder made from the hill payload, loaded as the player loads
// assets: its heights and level-of-detail arrays equal the independent reference, and the loaded
// object writes back the bytes it was read from.
class TerrainBundleTest : public TerrainTest
{
protected:
    TerrainData* Load(int pathID)
    {
        // The built file is opened under a name of the engine's own, as the player maps its Data files.
        const std::string file = "terrain-bundle-sharedassets0.assets";
        GetPersistentManager().SetPathRemap(file, TerrainTestDataFolder() + "/terrain/Data/sharedassets0.assets");
        const int id = GetPersistentManager().InstanceIDFromPathAndLocalID(file, pathID);
        TerrainData* data = dynamic_cast<TerrainData*>(InstanceIDToObjectOrLoad(id));
        if (data)
            terrainData.push_back(data->GetInstanceID());
        return data;
    }
};

TEST_F(TerrainBundleTest, TheBuiltHillAnswersTheReferenceHeightsAndLevelOfDetail)
{
    TerrainData* hills = Load(1);
    ASSERT_NE(hills, nullptr);
    EXPECT_STREQ(hills->GetName(), "Hills");
    const Heightmap& map = hills->GetHeightmap();
    EXPECT_EQ(map.GetSize(), Vector3f(256, 20, 256));
    EXPECT_NE(map.GetExistingHeightField(), nullptr) << "the after-load step made the physics height field";

    std::ifstream in(TerrainTestDataFolder() + "/hills-oracle.txt");
    std::string word;
    int nodes = 0, heights = 0, wrong = 0;
    while (in >> word)
    {
        if (word == "levels")
        {
            int levels;
            in >> levels;
            EXPECT_EQ(map.GetLevels(), levels);
        }
        else if (word == "node")
        {
            int i;
            double error, lo, hi;
            in >> i >> error >> lo >> hi;
            ++nodes;
            wrong += std::fabs(map.GetPrecomputedErrors()[size_t(i)] - error) > 1e-5 ||
                     std::fabs(map.GetMinMaxPatchHeights()[2 * size_t(i)] - lo) > 1e-5 ||
                     std::fabs(map.GetMinMaxPatchHeights()[2 * size_t(i) + 1] - hi) > 1e-5;
        }
        else if (word == "height")
        {
            double x, y, h;
            in >> x >> y >> h;
            ++heights;
            EXPECT_NEAR(map.GetInterpolatedHeight(float(x), float(y)), h, 1e-4) << x << ", " << y;
        }
    }
    EXPECT_EQ(nodes, map.GetNodeCount());
    EXPECT_EQ(heights, 5);
    EXPECT_EQ(wrong, 0);
}

TEST_F(TerrainBundleTest, BuiltTerrainDataSurvivesReadWriteCompare)
{
    for (int pathID : {1, 2})
    {
        TerrainData* loaded = Load(pathID);
        ASSERT_NE(loaded, nullptr) << pathID;
        const std::vector<uint8_t> written = WriteObjectBytes(*loaded);
        TerrainData* copy = ProduceTerrainData();
        ASSERT_TRUE(ReadObjectBytes(*copy, written));
        EXPECT_EQ(WriteObjectBytes(*copy), written) << pathID;
        EXPECT_EQ(copy->GetHeightmap().GetSamples(), loaded->GetHeightmap().GetSamples());
    }
    TerrainData* rolling = Load(2);
    EXPECT_EQ(rolling->GetDetailDatabase().GetWavingGrassSpeed(), 0.25f) << "a plain assignment beside the heights";
    EXPECT_EQ(rolling->GetHeightmap().GetSize(), Vector3f(512, 60, 384));
}
