// Output cache files in the download cache and the preset text of a material's inputs.

#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/ProceduralMaterials/ProceduralCacheServices.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"
#include "Runtime/Startup/ProceduralMaterialServices.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <unistd.h>

std::vector<std::string> ParsePresetAttribute(const std::string& line, const char* name);

namespace
{
const uint8_t kHash[16] = {1, 23, 0, 255};

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(GetFileLength(path), 0)));
    File file;
    if (!bytes.empty() && file.Open(path, kFileModeRead))
    {
        bytes.resize(file.Read(bytes.data(), bytes.size()));
        file.Close();
    }
    return bytes;
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    File file;
    ASSERT_TRUE(file.Open(path, kFileModeWrite));
    ASSERT_TRUE(bytes.empty() || file.Write(bytes.data(), bytes.size()));
    file.Close();
}
} // namespace

class ProceduralCacheTest : public ProceduralTest
{
protected:
    void SetUp() override
    {
        ProceduralTest::SetUp();
        RegisterProceduralMaterialServices();
        DestroyCachingManager();
        DeleteFileOrDirectory(GetCacheRootPath());
        GetCachingManager().SetCurrentCache("Shared", uint64_t(1) << 30, false);
        ASSERT_NE(GetCachingManager().GetCurrentCache(), nullptr);
    }
    void TearDown() override
    {
        ProceduralTest::TearDown();
        DestroyCachingManager();
        SetProceduralCacheServices(ProceduralCacheServices());
    }
    ProceduralMaterial* MakeCached(int behaviour)
    {
        ProceduralMaterial* material = MakeMaterial("Stone", 0, behaviour);
        std::copy(kHash, kHash + 16, material->GetHash().bytes);
        SubstanceInput* size = material->FindInput("$outputsize");
        size->value.scalar[0] = size->value.scalar[1] = 3;
        PlaceTheSecondOutputLower(*material);
        return material;
    }
    // Puts output 201's texture below output 200's in memory (the two objects trade outputs when
    // it is the other way round): a list of cache files made in the order of the addresses would
    // name 201 first, whatever the allocator did.
    static void PlaceTheSecondOutputLower(ProceduralMaterial& material)
    {
        std::vector<PPtr<ProceduralTexture>>& textures = material.GetTextures();
        ASSERT_EQ(textures.size(), 2u);
        ProceduralTexture* first = textures[0];
        ProceduralTexture* second = textures[1];
        if (std::less<ProceduralTexture*>()(second, first))
            return;
        const uint32_t uid = first->GetPackageUID();
        const int type = first->GetType();
        first->SetPackageUID(second->GetPackageUID());
        first->SetType(second->GetType());
        second->SetPackageUID(uid);
        second->SetType(type);
        first->UpdateFormat();
        second->UpdateFormat();
        std::swap(textures[0], textures[1]);
        material.ResolveTextures(false);
    }
};

TEST_F(ProceduralCacheTest, SecondRunTakesEveryOutputFromTheFiles)
{
    ProceduralMaterial* first = MakeCached(kProceduralCache);
    const std::string folder = first->GetCacheFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.substr(folder.size() - 19), "1230255000000000000") << "16 numbers without separators";
    EXPECT_FALSE(first->GetIsCachedDataAvailable());
    const uint32_t firstStarts = ProcKitTestControlsCallCount("HandleStart");
    LinkAndWait(first);
    EXPECT_EQ(ProcKitTestControlsCallCount("HandleStart"), firstStarts + 1) << "the first run computes";
    EXPECT_EQ(first->GetLoadingBehavior(), kProceduralGenerate);
    std::vector<std::string> names;
    ASSERT_TRUE(ReadCacheInfoFile(folder, nullptr, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"200.cache", "201.cache"}));
    const std::vector<uint8_t> file = ReadAll(folder + "/200.cache");
    ASSERT_EQ(file.size(), 16u + (64 + 16 + 4 + 1) * 4) << "an 8 x 8 RGBA chain of four levels";
    EXPECT_EQ(file[0] | file[1] | file[2] | file[3], 0) << "no pointer in the file";
    EXPECT_EQ(file[4], 8);
    EXPECT_TRUE(first->GetIsCachedDataAvailable());
    Destroy(first);

    // A new run over the same cache: new objects, the caching manager read again from disk.
    DestroyCachingManager();
    GetCachingManager().SetCurrentCache("Shared", uint64_t(1) << 30, false);
    ProceduralMaterial* second = MakeCached(kProceduralCache);
    const uint32_t starts = ProcKitTestControlsCallCount("HandleStart");
    LinkAndWait(second);
    EXPECT_EQ(ProcKitTestControlsCallCount("HandleStart"), starts) << "every output came from the files";
    EXPECT_EQ(second->GetLoadingBehavior(), kProceduralGenerate);
    for (ProceduralTexture* texture : second->GetResolvedTextures())
    {
        EXPECT_EQ(texture->GetUploadState(), kProceduralUploadGenerated);
        EXPECT_EQ(texture->GetUploadedParameters().width, 8);
    }
}

TEST_F(ProceduralCacheTest, DamagedCacheFilesAreDeletedAndComputedAgain)
{
    ProceduralMaterial* first = MakeCached(kProceduralCache);
    LinkAndWait(first);
    const std::string folder = first->GetCacheFolder();
    const std::string path = folder + "/201.cache";
    const std::vector<uint8_t> good = ReadAll(path);
    ASSERT_GT(good.size(), 16u);
    Destroy(first);

    // One byte short of n + 16: the check fails, the load deletes it, "__info" stays for the other.
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    WriteAll(path, shorter);
    ProceduralMaterial* second = MakeCached(kProceduralCache);
    EXPECT_FALSE(second->GetIsCachedDataAvailable());
    const uint32_t starts = ProcKitTestControlsCallCount("HandleStart");
    LinkAndWait(second);
    EXPECT_EQ(ProcKitTestControlsCallCount("HandleStart"), starts + 1) << "computed normally";
    EXPECT_TRUE(IsFileCreated(folder + "/__info"));
    EXPECT_EQ(ReadAll(path), good) << "written again after the computation";
    Destroy(second);

    // Truncated, grown and flipped files are refused before anything is allocated for them.
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t n = 0; n < 20; ++n)
        damaged.emplace_back(good.begin(), good.begin() + ptrdiff_t(n));
    std::vector<uint8_t> grown = good;
    grown.push_back(0);
    damaged.push_back(grown);
    for (size_t at : {4u, 5u, 6u, 10u, 12u, 13u, 15u})
    {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= 0x41;
        damaged.push_back(flipped);
    }
    ProceduralMaterial* reader = MakeCached(kProceduralCache);
    ProceduralTexture* texture = reader->GetResolvedTextures()[1];
    for (const std::vector<uint8_t>& bytes : damaged)
    {
        WriteAll(path, bytes);
        std::map<ProceduralTexture*, SubstanceOutputTexture> outputs;
        std::string read;
        EXPECT_FALSE(reader->ReadCacheFile(read, outputs, folder, *texture, 0)) << bytes.size() << " bytes";
        EXPECT_TRUE(outputs.empty());
    }
}

class ProceduralPresetTest : public ProceduralTest
{
protected:
    ProceduralMaterial* MakeStone()
    {
        ProceduralMaterial* stone = MakeMaterial("Stone");
        SubstanceInput* tint = stone->FindInput("tint");
        const float v[4] = {0.5f, 1, 0, 0.25f};
        std::copy(v, v + 4, tint->value.scalar);
        stone->FindInput("tiles")->value.scalar[0] = 2.7f;
        return stone;
    }
};

TEST_F(ProceduralPresetTest, PresetLinesAndTheirReadingBack)
{
    ProceduralMaterial* stone = MakeStone();
    const std::string text = stone->GetPreset();
    const struct
    {
        const char* line;
    } lines[] = {
        {"<presets formatversion=\"1.0\" count=\"1\">\n <preset pkgurl=\"\" description=\"\" label=\"\">\n"},
        {" <presetinput identifier=\"tint\" uid=\"7\" type=\"3\" value=\"0.500000,1.000000,0.000000,0.250000\"/>\n"},
        {" <presetinput identifier=\"tiles\" uid=\"8\" type=\"4\" value=\"2\"/>\n"},
        {" <presetinput identifier=\"$outputsize\""},
        {" </preset>\n</presets>\n"},
    };
    for (const auto& l : lines)
        EXPECT_NE(text.find(l.line), std::string::npos) << l.line << "\nin\n" << text;

    // Read back onto changed values: the four floats return; "$outputsize" is ignored.
    SubstanceInput* tint = stone->FindInput("tint");
    std::fill(tint->value.scalar, tint->value.scalar + 4, 0.0f);
    stone->FindInput("$outputsize")->value.scalar[0] = 5;
    ASSERT_TRUE(stone->SetPreset(text));
    EXPECT_FLOAT_EQ(tint->value.scalar[0], 0.5f);
    EXPECT_FLOAT_EQ(tint->value.scalar[3], 0.25f);
    EXPECT_FLOAT_EQ(stone->FindInput("tiles")->value.scalar[0], 2.0f);
    EXPECT_FLOAT_EQ(stone->FindInput("$outputsize")->value.scalar[0], 5.0f);

    const struct
    {
        const char* text;
        bool accepted;
        float tiles;
    } reads[] = {
        {"<presets formatversion=\"1.0\">\n <presetinput identifier=\"tiles\" type=\"4\" value=\"6\"/>\n", true, 6},
        {"<presets formatversion=\"1.0\">\n <presetinput identifier=\"tiles\" type=\"3\" value=\"1,2,3,4\"/>\n", true, 6},
        {"<presets formatversion=\"1.0\">\n <presetinput identifier=\"tiles\" type=\"4\" value=\"1,2\"/>\n", true, 6},
        {"<presets formatversion=\"2.0\">\n <presetinput identifier=\"tiles\" type=\"4\" value=\"3\"/>\n", false, 6},
        {"<presets>\n formatversion=\"1.0\" <presetinput identifier=\"tiles\" type=\"4\" value=\"3\"/>\n", false, 6},
        // The attribute token, not the name anywhere: "mytype" must not be read as "type".
        {"<presets formatversion=\"1.0\">\n <presetinput identifier=\"tiles\" xtype=\"3\" type=\"4\" value=\"7\"/>\n", true,
         7},
        {"<presets formatversion=\"1.0\">\n </preset>\n <presetinput identifier=\"tiles\" type=\"4\" value=\"1\"/>\n", true,
         7},
    };
    for (const auto& r : reads)
    {
        EXPECT_EQ(stone->SetPreset(r.text), r.accepted) << r.text;
        EXPECT_FLOAT_EQ(stone->FindInput("tiles")->value.scalar[0], r.tiles) << r.text;
    }
}

TEST_F(ProceduralPresetTest, AttributeItems)
{
    const struct
    {
        const char* line;
        std::vector<std::string> items;
    } cases[] = {
        {" value=\"a,,b\"", {"a", "", "b"}},
        {" value=\"a,\"", {"a"}},
        {" value=\"\"", {}},
        {" value=", {}},
        {"novalue=\"1\"", {}},
        {" value=\"1,2", {"1", "2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePresetAttribute(c.line, "value"), c.items) << c.line;
}

TEST_F(ProceduralPresetTest, PresetsAreWellFormedXMLWhateverTheNames)
{
    ProceduralMaterial* stone = MakeStone();
    stone->FindInput("tint")->name = "say \"a&b\" <now>";
    const std::string text = stone->GetPreset();
    const std::string path = "/tmp/vorel-preset-" + std::to_string(getpid()) + ".xml";
    {
        File file;
        ASSERT_TRUE(file.Open(path, kFileModeWrite));
        ASSERT_TRUE(file.Write(text.data(), text.size()));
        file.Close();
    }
    // Python's own XML parser reads it back (check_preset.py prints the identifiers it read).
    const std::string command =
        "python3 " VOREL_SOURCE_DIR "/Runtime/ProceduralMaterials/Tests/check_preset.py " + path;
    std::string identifiers;
    FILE* reader = popen(command.c_str(), "r");
    ASSERT_NE(reader, nullptr);
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, reader))
        identifiers += buffer;
    EXPECT_EQ(pclose(reader), 0) << text;
    std::string expected;
    for (const SubstanceInput& input : stone->GetInputs())
        expected += input.name + "\n";
    EXPECT_EQ(identifiers, expected) << text;
    DeleteFileOrDirectory(path);

    SubstanceInput* tint = stone->FindInput("say \"a&b\" <now>");
    tint->value.scalar[0] = 0.0f;
    ASSERT_TRUE(stone->SetPreset(text));
    EXPECT_FLOAT_EQ(tint->value.scalar[0], 0.5f) << "names are unescaped when read";
}

TEST_F(ProceduralPresetTest, DecimalCommaLocaleChangesNothing)
{
    ProceduralMaterial* stone = MakeStone();
    const std::string reference = stone->GetPreset();
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (./test.sh generates it)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the locale writes a decimal comma";
    const std::string text = stone->GetPreset();
    stone->FindInput("tint")->value.scalar[0] = 0;
    const bool accepted = stone->SetPreset(reference);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, reference);
    EXPECT_TRUE(accepted);
    EXPECT_FLOAT_EQ(stone->FindInput("tint")->value.scalar[0], 0.5f);
}

TEST_F(ProceduralPresetTest, FuzzedPresetsNeverCrash)
{
    ProceduralMaterial* stone = MakeStone();
    const std::string reference = stone->GetPreset();
    std::mt19937 random(5);
    const char alphabet[] = "\"=, <>/\n0123456789.-abcdefghijklmnopqrstuvwxyz$";
    for (int i = 0; i < 10000; ++i)
    {
        std::string text = reference;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            const size_t at = random() % text.size();
            switch (random() % 3)
            {
            case 0: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
            case 1: text.erase(at, 1 + random() % 8); break;
            default: text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
            }
        }
        const bool accepted = stone->SetPreset(text);
        EXPECT_EQ(accepted, text.substr(0, text.find('\n')).find("formatversion=\"1.0\"") != std::string::npos);
    }
}
