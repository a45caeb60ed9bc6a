// The base map: the layers' textures mixed by their alpha-map weights in 16.16 fixed point,
// against an independent reference (Tests/basemap_oracle.py) and in the cases whose result is
// known in closed form; and how a base map built on the loading thread is integrated.

#include "Runtime/Terrain/Tests/SplatTestSupport.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include <unistd.h>

namespace
{
template<class T>
void Put(std::ofstream& out, T value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof(value));
}

std::string TempPath(const char* name)
{
    return std::string(::testing::TempDir()) + "/" + name + "_" + std::to_string(::getpid());
}
} // namespace

class SplatBasemapTest : public SplatTest
{
protected:
    // The base map's level 0 as RGBA bytes.
    static std::vector<uint8_t> Level0(const Texture2D& map)
    {
        const uint8_t* data = map.GetRawImageData();
        return std::vector<uint8_t>(data, data + size_t(map.GetDataWidth()) * map.GetDataHeight() * 4);
    }
};

// Four layers of textures 64^2, 128^2, 256^2 and 100^2 (not a power of two: wrapped with a
// modulo), tile sizes and offsets varied (one negative), painted with random weights summing past
// 255 in places (saturated per channel): byte for byte the reference's base map.
TEST_F(SplatBasemapTest, MatchesTheReferenceImplementationByteForByte)
{
    TerrainData* data = MakeTerrainData();
    SetTerrainSize(*data, Vector3f(500.0f, 80.0f, 420.0f));
    SplatDatabase& s = data->GetSplatDatabase();
    s.SetAlphamapResolution(64);
    std::mt19937 random(193);
    const int sides[4] = {64, 128, 256, 100};
    std::vector<Texture2D*> textures;
    for (int side : sides)
        textures.push_back(MakeTexture(side, side, [&](int x, int y) {
            return ColorRGBA32{uint8_t(x * 7 + y), uint8_t(random() & 255), uint8_t(y * 3 + side), 255};
        }));
    std::vector<SplatPrototype> layers = Layers(textures);
    const Vector2f tiles[4] = {Vector2f(15, 15), Vector2f(7.5f, 31), Vector2f(120, 40), Vector2f(33.3f, 9)};
    const Vector2f offsets[4] = {Vector2f(0, 0), Vector2f(2.25f, 5), Vector2f(-13, 100), Vector2f(7.5f, -3)};
    for (int i = 0; i < 4; ++i)
    {
        layers[i].tileSize = tiles[i];
        layers[i].tileOffset = offsets[i];
    }
    s.SetSplatPrototypes(layers);
    std::vector<float> weights(64 * 64 * 4);
    for (float& w : weights)
        w = float(random() % 256) / 255.0f * 0.6f;
    s.SetAlphamaps(0, 0, 64, 64, weights.data());
    ASSERT_TRUE(s.RecalculateBasemapIfDirty());
    ASSERT_FALSE(s.RecalculateBasemapIfDirty());

    const std::string input = TempPath("basemap_in"), output = TempPath("basemap_out");
    {
        std::ofstream out(input, std::ios::binary);
        Put<int32_t>(out, 512);
        Put<int32_t>(out, 64);
        Put<int32_t>(out, 4);
        Put<float>(out, 500.0f);
        Put<float>(out, 420.0f);
        for (int i = 0; i < 4; ++i)
        {
            const Texture2D& t = *textures[i];
            for (int32_t v : {t.GetDataWidth(), t.GetDataHeight(), t.CountMipmaps(),
                              GetTextureFormatMinimumSide(t.GetTextureFormat()), 1})
                Put<int32_t>(out, v);
            for (float v : {tiles[i].x, tiles[i].y, offsets[i].x, offsets[i].y})
                Put<float>(out, v);
            for (int m = 0; m < t.CountMipmaps(); ++m)
            {
                const std::vector<ColorRGBA32> level = Pixels(t, m);
                out.write(reinterpret_cast<const char*>(level.data()), std::streamsize(level.size() * 4));
            }
        }
        std::vector<uint8_t> bytes;
        s.GetAlphamapWeights(bytes);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string command = "python3 '" VOREL_BASEMAP_ORACLE "' '" + input + "' '" + output + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output, std::ios::binary);
    const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(input.c_str());
    std::remove(output.c_str());
    const std::vector<uint8_t> actual = Level0(*s.GetBasemap());
    ASSERT_EQ(actual.size(), expected.size());
    size_t differing = 0, first = actual.size();
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i] && differing++ == 0)
            first = i;
    EXPECT_EQ(differing, 0u) << "first at byte " << first;
}

// One layer of weight 255: the texture at the chosen level, nearest, times 255/256 (a 2048^2
// texture tiled 10 times over a 512 map reads level 5); a missing texture is white and reported
// once per build; no layers give pure white.
TEST_F(SplatBasemapTest, ClosedFormCases)
{
    TerrainData* data = MakeTerrainData();
    SetTerrainSize(*data, Vector3f(150.0f, 50.0f, 150.0f));
    SplatDatabase& s = data->GetSplatDatabase();
    s.SetAlphamapResolution(16);

    Texture2D* big = MakeTexture(2048, 2048, [](int x, int y) {
        return ColorRGBA32{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
    });
    std::vector<SplatPrototype> layers = Layers({big});
    s.SetSplatPrototypes(layers); // tile 15 over 150: 10 tiles
    const std::vector<uint8_t> map = Level0(*s.GetBasemap());
    const std::vector<ColorRGBA32> level5 = Pixels(*big, 5); // 64 x 64
    // 10 tiles x 64 texels over 512 pixels: 1.25 texels per pixel, starting half a step in.
    const int64_t step = int64_t(10.0f * 64.0f / 512.0f * 65536.0f);
    for (int j : {0, 1, 77, 511})
        for (int i : {0, 3, 200, 511})
        {
            const int64_t tx = ((step / 2 + i * step) % (64 * 65536)) >> 16;
            const int64_t ty = ((step / 2 + j * step) % (64 * 65536)) >> 16;
            const ColorRGBA32 c = level5[size_t(ty * 64 + tx)];
            const uint8_t* p = &map[(size_t(j) * 512 + i) * 4];
            EXPECT_EQ(p[0], (255 * c.r) >> 8) << i << "," << j;
            EXPECT_EQ(p[1], (255 * c.g) >> 8) << i << "," << j;
            EXPECT_EQ(p[2], (255 * c.b) >> 8) << i << "," << j;
            EXPECT_EQ(p[3], 0);
        }

    LogRecorder log;
    layers[0].texture = PPtr<Texture2D>();
    s.SetSplatPrototypes(layers);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Terrain splat 0 is null."}));
    EXPECT_EQ(log.Entries()[0].instanceID, data->GetInstanceID());
    {
        const std::vector<uint8_t> white = Level0(*s.GetBasemap());
        for (size_t i = 0; i < white.size(); i += 4)
            ASSERT_TRUE(white[i] == 254 && white[i + 1] == 254 && white[i + 2] == 254 && white[i + 3] == 0) << i;
    }

    s.SetSplatPrototypes({});
    const std::vector<uint8_t> none = Level0(*s.GetBasemap());
    EXPECT_EQ(none, std::vector<uint8_t>(none.size(), 255));
}

// Mip choice, worked through: px = 51, mip = floor(0.5 log2(4194304 / 2601)) = 5.
TEST(SplatSamplerTest, ChoosesTheLevelOfAboutOneTexelPerPixelAndRefusesUnusableTiling)
{
    struct Row
    {
        const char* name;
        int side, mips;
        Vector2f tile;
        float terrain;
        int mip;
        bool steps;
    } rows[] = {
        {"2048 tiled 10 times", 2048, 12, Vector2f(15, 15), 150, 5, true},
        {"64 tiled once, magnified", 64, 7, Vector2f(150, 150), 150, 0, true},
        {"zero tile size", 64, 7, Vector2f(0, 15), 150, 0, false},
        {"negative tile size", 64, 7, Vector2f(-5, 15), 150, 0, false},
        {"non-finite tile size", 64, 7, Vector2f(std::numeric_limits<float>::infinity(), 15), 150, 0, false},
        {"NaN tile size", 64, 7, Vector2f(std::numeric_limits<float>::quiet_NaN(), 15), 150, 0, false},
        {"zero terrain size", 64, 7, Vector2f(15, 15), 0, 0, false},
        {"tiny tile size", 64, 7, Vector2f(1e-30f, 15), 150, 3, false},
    };
    for (const Row& row : rows)
    {
        const SplatSampler s = MakeSplatSampler(row.side, row.side, row.mips, 1, row.tile, Vector2f(3, 4),
                                                row.terrain, row.terrain, 512);
        EXPECT_EQ(s.mipLevel, row.mip) << row.name;
        EXPECT_EQ(s.xStep != 0 && s.yStep != 0, row.steps) << row.name;
        if (!row.steps)
            EXPECT_TRUE(s.xStart == 0 && s.y == 0) << row.name;
    }
}

// A base-map resolution change resizes and rebuilds; the usage mode follows the layers'.
TEST_F(SplatBasemapTest, ResolutionChangeRebuildsAndTheUsageModeFollowsTheLayers)
{
    TerrainData* data = MakeTerrainData();
    SplatDatabase& s = data->GetSplatDatabase();
    s.SetAlphamapResolution(16);
    Texture2D* texture = MakeSolidTexture(8, 8, ColorRGBA32{200, 100, 50, 255});
    texture->SetLightmapFormatNoApply(1);
    s.SetSplatPrototypes(Layers({texture}));
    Texture2D* map = s.GetBasemap();
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->GetInstanceID(), 0);
    EXPECT_EQ(map->GetHideFlags(), 13);
    EXPECT_EQ(map->GetWrapMode(), int(kTexWrapClamp));
    EXPECT_EQ(map->GetLightmapFormat(), 1);
    EXPECT_EQ(map->GetTextureFormat(), kTexFormatRGBA32);
    s.SetBaseMapResolution(40);
    EXPECT_EQ(s.GetBasemap(), map);
    EXPECT_EQ(map->GetDataWidth(), 40);
    EXPECT_EQ(map->GetDataHeight(), 40);
    EXPECT_TRUE(map->HasMipMap());
    const std::vector<uint8_t> level = Level0(*map);
    EXPECT_EQ(level[40 * 40 * 4 - 4], 199); // 200 * 255 >> 8
    texture->SetLightmapFormatNoApply(0);
    s.SetBaseMapResolution(4000);
    EXPECT_EQ(map->GetDataWidth(), 2048);
    EXPECT_EQ(map->GetLightmapFormat(), 0);
}

// Built without upload (the loading thread's build) the base map has no instance ID; the main
// thread's after-load registers it with hide flags 13 and clamp and uploads it.
TEST_F(SplatBasemapTest, ALoadingThreadBuildStaysUnregisteredUntilTheMainThreadsAfterLoad)
{
    // As read from a file: produced and reset, its stored part filled, nothing awakened yet.
    TerrainData* data = ProduceTerrainData();
    data->Reset();
    SplatDatabase& s = data->GetSplatDatabase();
    s.GetSplatPrototypesForWriting() = Layers({MakeSolidTexture(4, 4, ColorRGBA32{10, 20, 30, 255})});
    s.AfterLoad(kAwakeDidLoadFromDisk); // the maps made whole, no base map yet
    ASSERT_EQ(s.GetBasemap(), nullptr);
    data->AwakeOnLoadingThread();
    Texture2D* map = s.GetBasemap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetInstanceID(), 0);
    EXPECT_FALSE(map->IsUploaded());
    EXPECT_FALSE(s.IsBasemapDirty());
    data->AfterLoad(kAwakeDidLoadFromDisk | kAwakeDidLoadThreaded);
    EXPECT_NE(map->GetInstanceID(), 0);
    EXPECT_EQ(InstanceIDToObjectNoLock(map->GetInstanceID()), map);
    EXPECT_EQ(map->GetHideFlags(), 13);
    EXPECT_EQ(map->GetWrapMode(), int(kTexWrapClamp));
    EXPECT_TRUE(map->IsUploaded());
    EXPECT_EQ(Level0(*map)[0], (255 * 10) >> 8);
}
