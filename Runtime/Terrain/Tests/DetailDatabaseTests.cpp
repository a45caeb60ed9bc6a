#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

#include <fstream>
#include <sstream>

class DetailDatabaseTest : public TerrainTest
{
protected:
    // A terrain data with two detail prototypes and a 32 x 32 cell grid of 4 x 4 patches of 8 x 8.
    DetailDatabase& Grid(int prototypes = 2)
    {
        TerrainData* data = MakeTerrainData();
        m_User = MakeUser();
        data->AddUser(m_User);
        DetailDatabase& details = data->GetDetailDatabase();
        details.GetDetailPrototypesForWriting().resize(size_t(prototypes));
        details.SetDetailResolution(32, 8);
        return details;
    }
    static std::vector<int> Values(int width, int height, int value) { return std::vector<int>(size_t(width) * height, value); }
    static std::vector<int> Layer(const DetailDatabase& details, int layer, int fill = 0)
    {
        std::vector<int> out(32 * 32, fill);
        details.GetDetailLayer(0, 0, 32, 32, layer, out.data());
        return out;
    }
    static std::vector<int> Supported(const DetailDatabase& details, int x = 0, int y = 0, int w = 32, int h = 32)
    {
        int out[8];
        const int n = details.GetSupportedLayers(x, y, w, h, out);
        return std::vector<int>(out, out + n);
    }

    GameObject* m_User = nullptr;
};

TEST_F(DetailDatabaseTest, ResolutionsGivePatchCountsAndSizes)
{
    struct Row
    {
        int resolution, perPatch, patches, samples;
        const char* message;  // logged, or null
    };
    const Row rows[] = {{1024, 16, 64, 16, nullptr},
                        {1024, 4, 256, 8, nullptr},  // the count from the unclamped 4
                        {200000, 8, 1024, 8, "clamped to 1024"},
                        {5000, 2000, 2, 1000, nullptr},
                        {7, 8, 0, 8, nullptr},
                        {-64, 8, 0, 8, nullptr}};
    for (const Row& row : rows)
    {
        TerrainData* data = MakeTerrainData();
        DetailDatabase& details = data->GetDetailDatabase();
        LogRecorder log;
        details.SetDetailResolution(row.resolution, row.perPatch);
        EXPECT_EQ(details.GetPatchCount(), row.patches) << row.resolution << "/" << row.perPatch;
        EXPECT_EQ(details.GetPatchSamples(), row.samples) << row.resolution << "/" << row.perPatch;
        EXPECT_EQ(details.GetPatches().size(), size_t(row.patches) * row.patches);
        EXPECT_EQ(log.Size(), row.message ? 1u : 0u) << log.Text();
        if (row.message)
            EXPECT_TRUE(log.Contains(row.message)) << log.Text();
        DestroyTerrainData(data);
        terrainData.pop_back();
    }
    for (int perPatch : {0, -3})
    {
        DetailDatabase& details = Grid();
        LogRecorder log;
        details.SetDetailResolution(64, perPatch);
        EXPECT_EQ(details.GetPatchCount(), 4) << "refused: unchanged";
        EXPECT_EQ(log.Count("must be above 0"), 1u) << perPatch;
    }
}

TEST_F(DetailDatabaseTest, WritesStoreClampedCountsPerLayerAndDropEmptyLayers)
{
    DetailDatabase& details = Grid();
    // Zeros for a layer no patch holds change nothing and mark nothing dirty.
    bool sawDirty = false;
    TerrainNotices::OnNotice = [&](const TerrainNotice&) {
        for (int py = 0; py < 4; ++py)
            for (int px = 0; px < 4; ++px)
                sawDirty = sawDirty || details.IsPatchDirty(px, py);
    };
    std::vector<int> zeros = Values(10, 10, 0);
    details.SetLayers(3, 3, 10, 10, 1, zeros.data());
    EXPECT_FALSE(sawDirty);
    for (int py = 0; py < 4; ++py)
        for (int px = 0; px < 4; ++px)
            EXPECT_TRUE(details.IsPatchEmpty(px, py));
    EXPECT_EQ(TerrainNotices::All(), (std::vector<TerrainNotice>{{m_User->GetInstanceID(), 16}}));

    // 300 stores 255, -5 stores 0; the touched patches are dirty during the notice, clean after.
    const int values[4] = {300, -5, 7, 1};
    details.SetLayers(7, 7, 2, 2, 1, values);
    EXPECT_TRUE(sawDirty);
    EXPECT_FALSE(details.IsPatchDirty(0, 0));
    const std::vector<int> layer = Layer(details, 1);
    EXPECT_EQ(layer[7 * 32 + 7], 255);
    EXPECT_EQ(layer[7 * 32 + 8], 0);
    EXPECT_EQ(layer[8 * 32 + 7], 7);
    EXPECT_EQ(layer[8 * 32 + 8], 1);
    EXPECT_EQ(details.GetPatch(0, 0).layerIndices, std::vector<uint8_t>{1});
    EXPECT_EQ(details.GetPatch(1, 1).numberOfObjects.size(), 64u);
    EXPECT_EQ(Supported(details), std::vector<int>{1});
    EXPECT_EQ(Supported(details, 16, 16, 8, 8), std::vector<int>{});

    // Layer 0 beside it, then zeros over layer 1's last counts in patch (0, 0): it leaves that patch.
    const int one = 9;
    details.SetLayers(0, 0, 1, 1, 0, &one);
    EXPECT_EQ(Supported(details), (std::vector<int>{0, 1}));
    details.SetLayers(7, 7, 1, 1, 1, zeros.data());
    EXPECT_EQ(details.GetPatch(0, 0).layerIndices, std::vector<uint8_t>{0});
    EXPECT_EQ(details.GetPatch(0, 0).numberOfObjects.size(), 64u);
    EXPECT_EQ(Supported(details, 0, 0, 7, 7), std::vector<int>{0});
    EXPECT_EQ(Layer(details, 0)[0], 9);
    EXPECT_EQ(Layer(details, 1)[8 * 32 + 7], 7) << "the other patches keep layer 1";

    // A layer no patch holds leaves the output as it was.
    details.GetDetailLayer(0, 0, 32, 32, 1, nullptr);
    DetailDatabase& other = Grid(3);
    EXPECT_EQ(Layer(other, 2, -7), std::vector<int>(32 * 32, -7));
}

TEST_F(DetailDatabaseTest, RefusedCallsReportAndChangeNothing)
{
    DetailDatabase& details = Grid();
    const std::vector<int> ones = Values(4, 4, 1);
    struct Row
    {
        const char* what;
        int layer, width;
        const char* message;  // null: accepted
        bool notifies;
    };
    const Row rows[] = {{"a layer at the prototype count", 2, 4, "Detail index out of bounds in DetailDatabase.SetLayers", false},
                        {"a negative layer", -1, 4, "Detail index out of bounds in DetailDatabase.SetLayers", false},
                        {"a region of width 0", 0, 0, nullptr, true}};
    for (const Row& row : rows)
    {
        TerrainNotices::Clear();
        LogRecorder log;
        details.SetLayers(2, 2, row.width, 4, row.layer, ones.data());
        EXPECT_EQ(log.Size(), row.message ? 1u : 0u) << row.what << ": " << log.Text();
        if (row.message)
            EXPECT_EQ(log.CountExact(row.message), 1u) << row.what;
        EXPECT_EQ(TerrainNotices::All().size(), row.notifies ? 1u : 0u) << row.what;
        EXPECT_TRUE(details.IsPatchEmpty(0, 0)) << row.what;
    }
    LogRecorder log;
    details.RemoveDetailPrototype(0);
    EXPECT_EQ(log.CountExact("only implemented in editor"), 1u);
    EXPECT_EQ(details.GetDetailPrototypes().size(), 2u);

    TerrainData* empty = MakeTerrainData("no details");
    DetailDatabase& none = empty->GetDetailDatabase();
    none.GetDetailPrototypesForWriting().resize(1);
    std::vector<int> out(4, -1);
    TerrainNotices::Clear();
    none.SetLayers(0, 0, 2, 2, 0, ones.data());
    EXPECT_EQ(none.GetSupportedLayers(0, 0, 2, 2, nullptr), 0);
    none.GetDetailLayer(0, 0, 2, 2, 0, out.data());
    EXPECT_EQ(log.CountExact("Terrain has zero detail resolution"), 3u) << log.Text();
    EXPECT_EQ(out, std::vector<int>(4, -1));
    EXPECT_TRUE(TerrainNotices::All().empty());
}

TEST_F(DetailDatabaseTest, RegionsMapToPatchCellsAsTheIndependentReference)
{
    // Every cell (cx, cy) of layer 0 holds (cx * 7 + cy * 3) % 255 + 1.
    DetailDatabase& details = Grid();
    std::vector<int> all(32 * 32);
    for (int cy = 0; cy < 32; ++cy)
        for (int cx = 0; cx < 32; ++cx)
            all[size_t(cy) * 32 + cx] = (cx * 7 + cy * 3) % 255 + 1;
    details.SetLayers(0, 0, 32, 32, 0, all.data());
    ASSERT_EQ(Layer(details, 0), all);

    std::ifstream in(TerrainTestDataFolder() + "/regions-oracle.txt");
    std::string word;
    int regions = 0, wrong = 0;
    while (in >> word)
    {
        int x, y, w, h;
        int64_t expected;
        in >> x >> y >> w >> h >> expected;
        ++regions;
        // Reading: the checksum of the cells the region reads.
        std::vector<int> out(size_t(w) * h, 0);
        details.GetDetailLayer(x, y, w, h, 0, out.data());
        int64_t sum = 0;
        for (size_t i = 0; i < out.size(); ++i)
            sum += int64_t(out[i]) * int64_t(i + 1);
        if (sum != expected && ++wrong < 5)
            ADD_FAILURE() << "region " << x << " " << y << " " << w << " " << h << ": " << sum << " vs " << expected;
    }
    EXPECT_EQ(regions, 10000);
    EXPECT_EQ(wrong, 0);

    // Writes take the same cells: a region written with its element numbers reads back the same.
    in.clear();
    in.seekg(0);
    int checked = 0;
    wrong = 0;
    while (in >> word && checked < 500)
    {
        int x, y, w, h;
        int64_t expected;
        in >> x >> y >> w >> h >> expected;
        ++checked;
        details.SetLayers(0, 0, 32, 32, 1, std::vector<int>(32 * 32, 0).data());
        std::vector<int> numbered(size_t(w) * h);
        for (size_t i = 0; i < numbered.size(); ++i)
            numbered[i] = int(i % 250) + 1;
        details.SetLayers(x, y, w, h, 1, numbered.data());
        const std::vector<int> layer = Layer(details, 1);
        for (int cy = 0; cy < 32; ++cy)
            for (int cx = 0; cx < 32; ++cx)
            {
                const bool inside = cx >= x && cx < x + w && cy >= y && cy < y + h;
                const int want = inside ? int(size_t((cy - y) * w + (cx - x)) % 250) + 1 : 0;
                wrong += layer[size_t(cy) * 32 + cx] != want;
            }
    }
    EXPECT_EQ(wrong, 0);
}
