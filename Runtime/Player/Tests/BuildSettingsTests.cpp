// The stored build settings (golden bytes with three scenes, type tree, round trip, truncated and
// flipped data), the level files, level names and the look-up by name.

#include "Runtime/Player/BuildSettings.h"

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char* const kThreeScenes[] = {"Scenes/Menu.scene", "Scenes/World.scene", "Scenes/Extra.scene"};

std::vector<uint8_t> ThreeSceneBytes()
{
    StoredBytes bytes;
    bytes.U32(3);
    for (const char* scene : kThreeScenes)
        bytes.Str(scene);
    bytes.U8(1).U8(0).U8(0).U8(1).Align();
    bytes.Str("4.5.1f3");
    bytes.U32(2).I32(1).U32(0x11111111u).I32(114).U32(0xCAFEF00Du);
    return bytes.data;
}

class StoredBuildSettings : public ::testing::Test
{
protected:
    StoredBuildSettings() : m_Settings(ManagerSlot::BuildSettings) {}

    void SetLevels(std::vector<std::string> levels)
    {
        m_Settings->levels = std::move(levels);
        m_Settings->AfterLoad(kAwakeDidLoadFromDisk);
    }

    ScopedManager<BuildSettings> m_Settings;
};
}

TEST_F(StoredBuildSettings, ThreeScenesWriteTheGoldenBytesAndReadBackByteEqual)
{
    m_Settings->levels.assign(std::begin(kThreeScenes), std::end(kThreeScenes));
    m_Settings->isEmbedded = true;
    m_Settings->enableDynamicBatching = false;
    m_Settings->isDebugBuild = false;
    m_Settings->m_Version = "4.5.1f3";
    m_Settings->runtimeClassHashes = {{114, 0xCAFEF00Du}, {1, 0x11111111u}};
    const std::vector<uint8_t> fixture = ThreeSceneBytes();
    EXPECT_EQ(WriteObjectBytes(*m_Settings), fixture);

    ScopedManager<BuildSettings> read(ManagerSlot::BuildSettings);
    ASSERT_TRUE(ReadObjectBytes(*read, fixture));
    EXPECT_EQ(read->levels, m_Settings->levels);
    EXPECT_TRUE(read->isEmbedded);
    EXPECT_FALSE(read->enableDynamicBatching);
    EXPECT_FALSE(read->isDebugBuild);
    EXPECT_TRUE(read->usesOnMouseEvents);
    EXPECT_EQ(read->m_Version, "4.5.1f3");
    EXPECT_EQ(read->GetRuntimeClassHash(114), 0xCAFEF00Du);
    EXPECT_EQ(read->GetRuntimeClassHash(1), 0x11111111u);
    EXPECT_EQ(read->GetRuntimeClassHash(4), 0u);
    EXPECT_EQ(WriteObjectBytes(*read), fixture);
}

TEST_F(StoredBuildSettings, DefaultsWriteNoScenesAndVersionOneSixZero)
{
    EXPECT_EQ(WriteObjectBytes(*m_Settings), StoredBytes().U32(0).U8(0).U8(1).U8(1).U8(1).Str("1.6.0").U32(0).data);
}

TEST_F(StoredBuildSettings, TypeTreeListsTheStoredFields)
{
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree, 0);
    EXPECT_EQ(tree.version, 2);
    const std::vector<std::string> lines = FlattenTypeTree(tree);
    const std::vector<std::string> expected = {
        "Base BuildSettings 8000",
        "  levels vector 8000",
        "    Array Array 8000",
        "      size int 0",
        "      data string 8000",
        "        Array Array 4001",
        "          size int 1",
        "          data char 1",
        "  isEmbedded bool 0",
        "  enableDynamicBatching bool 0",
        "  isDebugBuild bool 0",
        "  usesOnMouseEvents bool 4000",
        "  m_Version string c000",
        "    Array Array 4001",
        "      size int 1",
        "      data char 1",
        "  runtimeClassHashes map 0",
        "    Array Array 0",
        "      size int 0",
        "      data pair 0",
        "        first int 0",
        "        second unsigned int 0",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(StoredBuildSettings, TruncatedDataIsAnErrorAndLeavesTheSettingsUnchanged)
{
    const std::vector<uint8_t> fixture = ThreeSceneBytes();
    for (size_t length = 0; length < fixture.size(); ++length)
    {
        LogRecorder log;
        EXPECT_FALSE(ReadObjectBytes(*m_Settings, std::vector<uint8_t>(fixture.begin(), fixture.begin() + long(length))));
        EXPECT_TRUE(log.Contains("BuildSettings data is corrupted")) << length;
        EXPECT_TRUE(m_Settings->levels.empty()) << length;
        EXPECT_EQ(m_Settings->m_Version, "1.6.0") << length;
        EXPECT_TRUE(m_Settings->runtimeClassHashes.empty()) << length;
    }
}

// Stored-form fuzzing: every byte flipped (counts and lengths become huge or negative) must read
// without a crash or a huge allocation, and whatever was read must write and read back.
TEST_F(StoredBuildSettings, FlippedBytesReadWithoutHarm)
{
    const std::vector<uint8_t> fixture = ThreeSceneBytes();
    for (size_t index = 0; index < fixture.size(); ++index)
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)})
        {
            std::vector<uint8_t> data = fixture;
            data[index] ^= mask;
            LogRecorder log;
            ScopedManager<BuildSettings> settings(ManagerSlot::BuildSettings);
            ReadObjectBytes(*settings, data);
            settings->AfterLoad(kAwakeDidLoadFromDisk);
            EXPECT_EQ(settings->levelFiles.size(), settings->levels.size());
            ScopedManager<BuildSettings> again(ManagerSlot::BuildSettings);
            EXPECT_TRUE(ReadObjectBytes(*again, WriteObjectBytes(*settings))) << index;
        }
}

TEST_F(StoredBuildSettings, LevelFilesAreMainDataThenNumberedFromZero)
{
    SetLevels({kThreeScenes[0], kThreeScenes[1], kThreeScenes[2]});
    EXPECT_EQ(m_Settings->levelFiles, (std::vector<std::string>{"mainData", "level0", "level1"}));
    EXPECT_EQ(m_Settings->GetLevelPathName(0), "mainData");
    EXPECT_EQ(m_Settings->GetLevelPathName(2), "level1");
    EXPECT_EQ(m_Settings->GetLevelName(0), "Menu");
    EXPECT_EQ(m_Settings->GetLevelName(1), "World");
    EXPECT_EQ(m_Settings->GetLevelCount(), 3);
    for (int outOfRange : {-1, 3, 1000})
    {
        EXPECT_EQ(m_Settings->GetLevelPathName(outOfRange), "") << outOfRange;
        EXPECT_EQ(m_Settings->GetLevelName(outOfRange), "") << outOfRange;
    }
}

TEST_F(StoredBuildSettings, NoScenesIsOneUnnamedSceneInMainData)
{
    SetLevels({});
    EXPECT_EQ(m_Settings->levelFiles, std::vector<std::string>{"mainData"});
    EXPECT_EQ(m_Settings->levels, std::vector<std::string>{""});
    EXPECT_EQ(Application::FindLevelIndexByName(""), 0);
}

namespace
{
struct FindLevelCase
{
    const char* name;
    int expected;
};

class FindLevelIndexByName : public StoredBuildSettings, public ::testing::WithParamInterface<FindLevelCase>
{
};
}

TEST_P(FindLevelIndexByName, ComparesTheShortNameIgnoringAsciiCase)
{
    SetLevels({"Scenes/Menu.scene", "Scenes/World.scene", "Other/world.scene", "Extra", "a/b.c/Two.Dots.scene"});
    EXPECT_EQ(Application::FindLevelIndexByName(GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, FindLevelIndexByName,
                         ::testing::Values(FindLevelCase{"world", 1}, FindLevelCase{"WORLD", 1}, FindLevelCase{"Menu", 0},
                                           FindLevelCase{"extra", 3}, FindLevelCase{"Two.Dots", 4},
                                           FindLevelCase{"Menu.scene", -1}, FindLevelCase{"Scenes/Menu", -1},
                                           FindLevelCase{"Nowhere", -1}, FindLevelCase{"", -1},
                                           FindLevelCase{"Worl", -1}));

TEST(BuildSettingsLookup, WithoutBuildSettingsNoLevelIsFound)
{
    ASSERT_EQ(GetBuildSettingsPtr(), nullptr);
    EXPECT_EQ(Application::FindLevelIndexByName(""), -1);
}
