#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

// The terrain bundle the content builder made from the hill payload, loaded as the player loads
// assets: its heights and level-of-detail arrays equal the independent reference, and the loaded
// object writes back the bytes it was read from.
class TerrainBundleTest : public TerrainTest
{
protected:
    TerrainData* Load(int pathID) { return LoadFrom("terrain-bundle-sharedassets0.assets", BuiltFile(), pathID); }
    static std::string BuiltFile() { return TerrainTestDataFolder() + "/terrain/Data/sharedassets0.assets"; }
    // The file at path, opened under a name of the engine's own, as the player maps its Data files.
    TerrainData* LoadFrom(const std::string& file, const std::string& path, int pathID)
    {
        GetPersistentManager().SetPathRemap(file, path);
        const int id = GetPersistentManager().InstanceIDFromPathAndLocalID(file, pathID);
        TerrainData* data = dynamic_cast<TerrainData*>(InstanceIDToObjectOrLoad(id));
        if (data)
            terrainData.push_back(data->GetInstanceID());
        return data;
    }
    // As the player loads a scene's assets: read and awakened on a loading thread (the base map
    // built there), then integrated on the main thread.
    TerrainData* LoadThreadedFrom(const std::string& file, const std::string& path, int pathID)
    {
        GetPersistentManager().SetPathRemap(file, path);
        const int id = GetPersistentManager().InstanceIDFromPathAndLocalID(file, pathID);
        std::thread loader([id] { GetPersistentManager().LoadObjectThreaded(id); });
        loader.join();
        GetPersistentManager().SetIntegrationAllowed(true);
        GetPersistentManager().IntegrateAllThreadedObjects();
        GetPersistentManager().SetIntegrationAllowed(false);
        TerrainData* data = dynamic_cast<TerrainData*>(InstanceIDToObjectNoLock(id));
        if (data)
            terrainData.push_back(id);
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

// Read through the loader's threaded path on another thread: the terrain data builds its base
// map there without an instance ID; integrated on the main thread, the map is registered (hide
// flags 13, clamp) and uploaded, and no rebuild is pending.
TEST_F(TerrainBundleTest, AThreadedLoadBuildsTheBaseMapOffTheMainThreadAndTheMainThreadRegistersIt)
{
    const std::string file = "terrain-bundle-sharedassets0.assets";
    GetPersistentManager().SetPathRemap(file, TerrainTestDataFolder() + "/terrain/Data/sharedassets0.assets");
    const int id = GetPersistentManager().InstanceIDFromPathAndLocalID(file, 1);
    ASSERT_EQ(InstanceIDToObjectNoLock(id), nullptr);
    std::thread loader([id] { GetPersistentManager().LoadObjectThreaded(id); });
    loader.join();
    TerrainData* read = dynamic_cast<TerrainData*>(GetPersistentManager().FindThreadedObject(id));
    ASSERT_NE(read, nullptr);
    Texture2D* map = read->GetSplatDatabase().GetBasemap();
    ASSERT_NE(map, nullptr) << "built on the loading thread";
    EXPECT_EQ(map->GetInstanceID(), 0);
    EXPECT_FALSE(map->IsUploaded());

    GetPersistentManager().SetIntegrationAllowed(true);
    GetPersistentManager().IntegrateAllThreadedObjects();
    GetPersistentManager().SetIntegrationAllowed(false);
    TerrainData* data = dynamic_cast<TerrainData*>(InstanceIDToObjectNoLock(id));
    ASSERT_EQ(data, read);
    terrainData.push_back(id);
    EXPECT_EQ(data->GetSplatDatabase().GetBasemap(), map);
    EXPECT_NE(map->GetInstanceID(), 0);
    EXPECT_EQ(InstanceIDToObjectNoLock(map->GetInstanceID()), map);
    EXPECT_EQ(map->GetHideFlags(), 13);
    EXPECT_EQ(map->GetWrapMode(), int(kTexWrapClamp));
    EXPECT_TRUE(map->IsUploaded());
    // The loading thread's map is current: the threaded after-load leaves the alpha maps and the
    // dirty flag alone, so no second build follows.
    EXPECT_FALSE(data->GetSplatDatabase().IsBasemapDirty());
}

namespace
{
std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The process's resident set (VmRSS) or its peak since the last reset (VmHWM), in bytes.
size_t ResidentBytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word)
        if (word == key)
        {
            size_t kb = 0;
            in >> kb;
            return kb * 1024;
        }
    return 0;
}

// The peak resident growth while load runs.
template<class Load>
size_t PeakGrowth(const Load& load)
{
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const size_t before = ResidentBytes("VmRSS:");
    load();
    const size_t peak = ResidentBytes("VmHWM:");
    return peak > before ? peak - before : 0;
}

// The offset, in the stored object, of the int32 field that differs between the two writes.
size_t ChangedField(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t first = a.size();
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
        {
            first = i;
            break;
        }
    return first & ~size_t(3);
}
} // namespace

// Patched copies of the built file whose hill stores an alpha-map or base-map resolution outside
// 16..2048: each loads with the resolution clamped as the setters clamp it, one warning naming the
// terrain data, and within 64 MB of the resident memory the valid file's load takes.
TEST_F(TerrainBundleTest, StoredSplatResolutionsOutsideTheRangeAreClampedWithOneWarning)
{
    const std::vector<uint8_t> file = ReadFileBytes(BuiltFile());
    TerrainData* reference = Load(1);
    ASSERT_NE(reference, nullptr);
    SplatDatabase& splats = reference->GetSplatDatabase();
    const int alphamap = splats.GetAlphamapResolution(), basemap = splats.GetBaseMapResolution();
    const std::vector<uint8_t> stored = WriteObjectBytes(*reference);
    const auto found = std::search(file.begin(), file.end(), stored.begin(), stored.end());
    ASSERT_NE(found, file.end()) << "the hill's stored bytes are in the built file";
    const size_t objectAt = size_t(found - file.begin());
    // Where each resolution is stored: the bytes that change when only it changes.
    splats.SetBaseMapResolution(basemap == 100 ? 101 : 100);
    const size_t basemapAt = ChangedField(stored, WriteObjectBytes(*reference));
    splats.SetBaseMapResolution(basemap);
    splats.SetAlphamapResolution(alphamap == 100 ? 101 : 100);
    const size_t alphamapAt = ChangedField(stored, WriteObjectBytes(*reference));
    ASSERT_LT(basemapAt, stored.size());
    ASSERT_EQ(alphamapAt + 4, basemapAt) << "the alpha-map resolution is stored just before the base map's";

    char folder[] = "/tmp/terrain-resolutions-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string validCopy = std::string(folder) + "/valid.assets";
    WriteFileBytes(validCopy, file);
    const size_t validGrowth = PeakGrowth([&] { ASSERT_NE(LoadThreadedFrom("terrain-valid-copy.assets", validCopy, 1), nullptr); });

    struct Row
    {
        size_t at;
        int32_t stored;
        int alphamap, basemap; // after the load
    };
    const Row rows[] = {{basemapAt, 8192, alphamap, 2048},
                        {basemapAt, -1, alphamap, 16},
                        {alphamapAt, 8192, 2048, basemap},
                        {alphamapAt, 2147483647, 2048, basemap}};
    int index = 0;
    for (const Row& row : rows)
    {
        std::vector<uint8_t> patched = file;
        std::memcpy(patched.data() + objectAt + row.at, &row.stored, 4);
        const std::string path = std::string(folder) + "/patched-" + std::to_string(index) + ".assets";
        WriteFileBytes(path, patched);
        LogRecorder log;
        TerrainData* data = nullptr;
        const size_t growth = PeakGrowth(
            [&] { data = LoadThreadedFrom("terrain-patched-" + std::to_string(index++) + ".assets", path, 1); });
        ASSERT_NE(data, nullptr) << row.stored;
        EXPECT_EQ(data->GetSplatDatabase().GetBaseMapResolution(), row.basemap) << row.stored;
        ASSERT_NE(data->GetSplatDatabase().GetBasemap(), nullptr);
        EXPECT_EQ(data->GetSplatDatabase().GetBasemap()->GetDataWidth(), row.basemap) << row.stored;
        EXPECT_EQ(data->GetSplatDatabase().GetAlphamapResolution(), row.alphamap) << row.stored;
        EXPECT_EQ(log.Count("'Hills'"), 1u) << row.stored << "\n" << log.Text();
        EXPECT_EQ(log.Count("'Hills' stores the "), 1u) << row.stored;
        std::printf("stored %d: peak resident growth %zu MB (the valid file's %zu MB)\n", int(row.stored), growth >> 20,
                    validGrowth >> 20);
        EXPECT_LE(growth, validGrowth + (size_t(64) << 20))
            << row.stored << ": " << (growth >> 20) << " MB against the valid file's " << (validGrowth >> 20) << " MB";
        std::remove(path.c_str());
    }
    std::remove(validCopy.c_str());
    rmdir(folder);
}
