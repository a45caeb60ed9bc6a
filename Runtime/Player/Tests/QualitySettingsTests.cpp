// The quality settings: the stored form of the six default levels and its type tree, the
// consistency clamps, level selection with the preference, the setters of the current level and
// what each pushes into the subsystems (recorded through the player-loop rows).

#include "Runtime/Player/QualitySettings.h"

#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_QualityCalls;
std::map<std::string, int> s_QualityPrefs;
int s_RequestedWidth = -1;
int s_RequestedFullScreen = -1;
int s_BufferedFrames = 1;

std::string QualityCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string QualityCall(const char* format, ...)
{
    char text[128];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

int FakeGetInt(const char* key, int defaultValue)
{
    auto found = s_QualityPrefs.find(key);
    return found == s_QualityPrefs.end() ? defaultValue : found->second;
}
void FakeSetInt(const char* key, int value)
{
    s_QualityPrefs[key] = value;
    s_QualityCalls.push_back(QualityCall("SetInt(%s,%d)", key, value));
}
void FakeAniso(int mode) { s_QualityCalls.push_back(QualityCall("Aniso(%d)", mode)); }
void FakeMasterLimit(int limit, bool reload) { s_QualityCalls.push_back(QualityCall("MasterLimit(%d,%d)", limit, int(reload))); }
void FakeLODBias(float bias) { s_QualityCalls.push_back(QualityCall("LODBias(%g)", double(bias))); }
void FakeMaximumLOD(int level) { s_QualityCalls.push_back(QualityCall("MaximumLOD(%d)", level)); }
void FakeRequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    s_QualityCalls.push_back(QualityCall("RequestResolution(%d,%d,%d,%d)", width, height, int(fullScreen), refreshRate));
}
int FakeRequestedWidth() { return s_RequestedWidth; }
int FakeRequestedFullScreen() { return s_RequestedFullScreen; }
int FakeWidth() { return 640; }
int FakeHeight() { return 960; }
bool FakeIsFullScreen() { return true; }
int FakeRefreshRate() { return 60; }
void FakeSetBufferedFrames(int frames)
{
    s_BufferedFrames = frames;
    s_QualityCalls.push_back(QualityCall("BufferedFrames(%d)", frames));
}
int FakeGetBufferedFrames() { return s_BufferedFrames; }

class QualitySettingsTest : public ::testing::Test
{
protected:
    QualitySettingsTest() : m_Saved(GetPlayerLoopHooks()), m_Quality(ManagerSlot::QualitySettings)
    {
        s_QualityCalls.clear();
        s_QualityPrefs.clear();
        s_RequestedWidth = -1;
        s_RequestedFullScreen = -1;
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks.PlayerPrefsGetInt = &FakeGetInt;
        hooks.PlayerPrefsSetInt = &FakeSetInt;
        hooks.TextureSetAnisoLimit = &FakeAniso;
        hooks.TextureSetMasterTextureLimit = &FakeMasterLimit;
        hooks.LODGroupManagerSetLODBias = &FakeLODBias;
        hooks.LODGroupManagerSetMaximumLOD = &FakeMaximumLOD;
        hooks.ScreenManagerRequestResolution = &FakeRequestResolution;
        hooks.ScreenManagerGetRequestedWidth = &FakeRequestedWidth;
        hooks.ScreenManagerGetRequestedFullScreen = &FakeRequestedFullScreen;
        hooks.ScreenManagerGetWidth = &FakeWidth;
        hooks.ScreenManagerGetHeight = &FakeHeight;
        hooks.ScreenManagerIsFullScreen = &FakeIsFullScreen;
        hooks.ScreenManagerGetCurrentRefreshRate = &FakeRefreshRate;
        hooks.GfxDeviceSetMaxBufferedFrames = &FakeSetBufferedFrames;
        hooks.GfxDeviceGetMaxBufferedFrames = &FakeGetBufferedFrames;
        m_Quality->Reset();
    }
    ~QualitySettingsTest() override { GetPlayerLoopHooks() = m_Saved; }

    size_t Count(const std::string& prefix) const
    {
        size_t count = 0;
        for (const std::string& call : s_QualityCalls)
            count += call.compare(0, prefix.size(), prefix) == 0;
        return count;
    }

    PlayerLoopHooks m_Saved;
    ScopedManager<QualitySettings> m_Quality;
};

StoredBytes& AppendLevel(StoredBytes& bytes, const QualitySetting& level)
{
    bytes.Str(level.name)
        .I32(level.pixelLightCount)
        .I32(level.shadows)
        .I32(level.shadowResolution)
        .I32(level.shadowProjection)
        .I32(level.shadowCascades)
        .F32(level.shadowDistance)
        .I32(level.blendWeights)
        .I32(level.textureQuality)
        .I32(level.anisotropicTextures)
        .I32(level.antiAliasing)
        .U8(level.softParticles)
        .U8(level.softVegetation)
        .Align()
        .I32(level.vSyncCount)
        .F32(level.lodBias)
        .I32(level.maximumLODLevel)
        .I32(level.particleRaycastBudget);
    return bytes;
}
}

TEST_F(QualitySettingsTest, TheSixDefaultLevelsHaveTheirGoldenBytesAndReadBackByteEqual)
{
    // Golden values of the table, written out by hand (not from the defaults the code holds).
    StoredBytes golden;
    golden.I32(3).I32(6);
    auto level = [&](const char* name, std::vector<int> words, float distance, std::vector<int> words2, bool soft,
                     bool vegetation, int vSync, float bias, int budget) {
        golden.Str(name).I32(words[0]).I32(words[1]).I32(words[2]).I32(words[3]).I32(words[4]).F32(distance);
        golden.I32(words2[0]).I32(words2[1]).I32(words2[2]).I32(words2[3]);
        golden.U8(soft).U8(vegetation).Align().I32(vSync).F32(bias).I32(0).I32(budget);
    };
    level("Fastest", {0, 0, 0, 1, 1}, 15.0f, {1, 1, 0, 0}, false, false, 0, 0.3f, 4);
    level("Fast", {0, 0, 0, 1, 1}, 20.0f, {2, 0, 0, 0}, false, false, 0, 0.4f, 16);
    level("Simple", {1, 1, 0, 1, 1}, 20.0f, {2, 0, 1, 0}, false, false, 0, 0.7f, 64);
    level("Good", {2, 2, 1, 1, 2}, 40.0f, {2, 0, 1, 0}, false, true, 1, 1.0f, 256);
    level("Beautiful", {3, 2, 2, 1, 2}, 70.0f, {4, 0, 2, 2}, true, true, 1, 1.5f, 1024);
    level("Fantastic", {4, 2, 2, 1, 4}, 150.0f, {4, 0, 2, 2}, true, true, 1, 2.0f, 4096);
    golden.I32(0);
    EXPECT_EQ(WriteObjectBytes(*m_Quality), golden.data);

    ScopedManager<QualitySettings> read(ManagerSlot::QualitySettings);
    ASSERT_TRUE(ReadObjectBytes(*read, golden.data));
    EXPECT_EQ(read->GetLevelCount(), 6);
    EXPECT_EQ(read->GetCurrentIndex(), 3);
    EXPECT_EQ(read->GetLevels()[4].name, "Beautiful");
    EXPECT_EQ(WriteObjectBytes(*read), golden.data);

    // A fresh level is the "Fastest" row.
    StoredBytes fastest;
    AppendLevel(fastest, QualitySetting());
    StoredBytes first;
    AppendLevel(first, m_Quality->GetLevels()[0]);
    EXPECT_EQ(fastest.data, first.data);
}

TEST_F(QualitySettingsTest, TypeTreeHasTheVersionsFlagsAndFieldOrder)
{
    TypeTree tree;
    GenerateTypeTree(*m_Quality, tree, 0);
    EXPECT_EQ(tree.version, 5);
    std::vector<std::string> lines = FlattenTypeTree(tree);
    // The tree's alignment markers (0x4000 on a field aligned after, 0x8000 on its parents) are not
    // part of the stored meta flags.
    for (std::string& line : lines)
    {
        const size_t space = line.rfind(' ');
        unsigned flags = unsigned(std::stoul(line.substr(space + 1), nullptr, 16)) & ~0xC000u;
        char text[16];
        std::snprintf(text, sizeof(text), "%x", flags);
        line = line.substr(0, space + 1) + text;
    }
    const std::vector<std::string> expected = {
        "Base QualitySettings 0",
        "  m_CurrentQuality int 800",
        "  m_QualitySettings vector 800",
        "    Array Array 800",
        "      size int 800",
        "      data QualitySetting 800",
        "        name string 800",
        "          Array Array 801",  // the string's own aligned characters
        "            size int 801",
        "            data char 801",
        "        pixelLightCount int 800",
        "        shadows int 800",
        "        shadowResolution int 800",
        "        shadowProjection int 800",
        "        shadowCascades int 800",
        "        shadowDistance float 800",
        "        blendWeights int 800",
        "        textureQuality int 800",
        "        anisotropicTextures int 800",
        "        antiAliasing int 800",
        "        softParticles bool 800",
        "        softVegetation bool 801",
        "        vSyncCount int 800",
        "        lodBias float 800",
        "        maximumLODLevel int 800",
        "        particleRaycastBudget int 800",
        "  m_StrippedMaximumLODLevel int 0",
    };
    EXPECT_EQ(lines, expected);
    const TypeTree* levels = &*std::next(tree.children.begin());
    const TypeTree& element = *std::next(levels->children.front().children.begin());
    EXPECT_EQ(element.version, 2);
}

namespace
{
struct ClampCase
{
    const char* name;
    void (*spoil)(QualitySetting& level);
    bool (*check)(const QualitySetting& level);
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

#define QUALITY_CLAMP(label, field, stored, expected)                                 \
    ClampCase                                                                         \
    {                                                                                 \
        label, [](QualitySetting& level) { level.field = stored; },                   \
            [](const QualitySetting& level) { return level.field == expected; }       \
    }

const ClampCase kClampCases[] = {
    QUALITY_CLAMP("AntiAliasingOne", antiAliasing, 1, 0),
    QUALITY_CLAMP("AntiAliasingThree", antiAliasing, 3, 2),
    QUALITY_CLAMP("AntiAliasingSix", antiAliasing, 6, 4),
    QUALITY_CLAMP("AntiAliasingTwelve", antiAliasing, 12, 8),
    QUALITY_CLAMP("AntiAliasingNegative", antiAliasing, -4, 0),
    QUALITY_CLAMP("ShadowCascadesThree", shadowCascades, 3, 2),
    QUALITY_CLAMP("ShadowCascadesNine", shadowCascades, 9, 4),
    QUALITY_CLAMP("ShadowCascadesZero", shadowCascades, 0, 1),
    QUALITY_CLAMP("BlendWeightsThree", blendWeights, 3, 2),
    QUALITY_CLAMP("BlendWeightsZero", blendWeights, 0, 1),
    QUALITY_CLAMP("PixelLightsNegative", pixelLightCount, -1, 0),
    QUALITY_CLAMP("ShadowsHigh", shadows, 7, 2),
    QUALITY_CLAMP("ShadowResolutionHigh", shadowResolution, 5, 3),
    QUALITY_CLAMP("ShadowProjectionNegative", shadowProjection, -1, 0),
    QUALITY_CLAMP("ShadowDistanceNegative", shadowDistance, -3.0f, 0.0f),
    QUALITY_CLAMP("ShadowDistanceNaN", shadowDistance, kNaN, 0.0f),
    QUALITY_CLAMP("TextureQualityHigh", textureQuality, 11, 10),
    QUALITY_CLAMP("AnisotropicHigh", anisotropicTextures, 4, 3),
    QUALITY_CLAMP("VSyncHigh", vSyncCount, 3, 2),
    QUALITY_CLAMP("LodBiasNaN", lodBias, kNaN, 0.0f),
    QUALITY_CLAMP("LodBiasNegative", lodBias, -1.0f, 0.0f),
    QUALITY_CLAMP("MaximumLODHigh", maximumLODLevel, 8, 7),
    QUALITY_CLAMP("RaycastBudgetUntouched", particleRaycastBudget, -7, -7),
};
#undef QUALITY_CLAMP

class QualityClampTest : public QualitySettingsTest, public ::testing::WithParamInterface<ClampCase>
{
};
}

TEST_P(QualityClampTest, CheckConsistencyClampsEveryLevel)
{
    for (QualitySetting& level : m_Quality->GetLevelsForWriting())
        GetParam().spoil(level);
    m_Quality->CheckConsistency();
    for (const QualitySetting& level : m_Quality->GetLevels())
        EXPECT_TRUE(GetParam().check(level)) << level.name;
}

INSTANTIATE_TEST_SUITE_P(Fields, QualityClampTest, ::testing::ValuesIn(kClampCases),
                         [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST_F(QualitySettingsTest, AnEmptyListBecomesOneGoodLevelAndTheIndexIsClamped)
{
    m_Quality->GetLevelsForWriting().clear();
    m_Quality->SetCurrentIndexForWriting(4);
    m_Quality->CheckConsistency();
    ASSERT_EQ(m_Quality->GetLevelCount(), 1);
    EXPECT_EQ(m_Quality->GetLevels()[0].name, "Good");
    EXPECT_EQ(m_Quality->GetLevels()[0].shadowDistance, 40.0f);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);

    m_Quality->GetLevelsForWriting().clear();
    m_Quality->SetCurrentIndexForWriting(-3);
    m_Quality->AfterLoad(kAwakeDidLoadFromDisk);  // repaired before a level is selected
    EXPECT_EQ(m_Quality->GetLevelCount(), 1);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, SetQualityLevelClampsStoresThePreferenceAndApplies)
{
    const struct
    {
        int request;
        int selected;
    } cases[] = {{-5, 0}, {100, 5}, {2, 2}};
    for (const auto& c : cases)
    {
        s_QualityCalls.clear();
        m_Quality->SetQualityLevel(c.request, false);
        EXPECT_EQ(m_Quality->GetCurrentIndex(), c.selected);
        EXPECT_EQ(s_QualityPrefs["VorelGraphicsQuality"], c.selected);
        const QualitySetting& level = m_Quality->GetLevels()[size_t(c.selected)];
        const std::vector<std::string> expected = {
            QualityCall("SetInt(VorelGraphicsQuality,%d)", c.selected), QualityCall("Aniso(%d)", level.anisotropicTextures),
            QualityCall("MasterLimit(%d,1)", level.textureQuality), QualityCall("LODBias(%g)", double(level.lodBias)),
            "MaximumLOD(0)"};
        EXPECT_EQ(s_QualityCalls, expected) << c.request;
    }
    // Stepping past either end keeps the level and writes the preference again.
    m_Quality->SetQualityLevel(5, false);
    s_QualityCalls.clear();
    m_Quality->SetQualityLevel(m_Quality->GetCurrentIndex() + 1, false);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
    m_Quality->SetQualityLevel(0, false);
    m_Quality->SetQualityLevel(m_Quality->GetCurrentIndex() - 1, false);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);
    EXPECT_EQ(Count("SetInt(VorelGraphicsQuality"), 3u);
}

TEST_F(QualitySettingsTest, AfterLoadTakesTheClampedPreference)
{
    const struct
    {
        bool stored;
        int preference;
        int selected;
    } cases[] = {{true, 9, 5}, {true, -1, 0}, {false, 0, 2}, {true, 4, 4}};
    for (const auto& c : cases)
    {
        s_QualityPrefs.clear();
        if (c.stored)
            s_QualityPrefs["VorelGraphicsQuality"] = c.preference;
        m_Quality->SetCurrentIndexForWriting(2);  // the index from the data
        s_QualityCalls.clear();
        m_Quality->AfterLoad(kAwakeDidLoadFromDisk);
        EXPECT_EQ(m_Quality->GetCurrentIndex(), c.selected);
        EXPECT_EQ(Count("Aniso("), 1u);
        EXPECT_EQ(Count("RequestResolution"), 0u);
        EXPECT_EQ(Count("SetInt"), 0u);
    }
}

namespace
{
struct SetterCase
{
    const char* name;
    void (*set)(QualitySettings& settings);
    bool (*check)(const QualitySetting& level);
    size_t applies;    // ApplySettings calls (one anisotropy row each)
    size_t requests;   // screen-resolution requests
};

#define QUALITY_SETTER(label, call, condition, applies, requests)                              \
    SetterCase                                                                                 \
    {                                                                                          \
        label, [](QualitySettings& settings) { settings.call; },                               \
            [](const QualitySetting& level) { return condition; }, applies, requests           \
    }

// The current level is "Good" (pixel lights 2, cascades 2, distance 40, bones 2, texture 0,
// anisotropic 1, multisampling 0, sync 1, bias 1.0, LOD 0, budget 256).
const SetterCase kSetterCases[] = {
    QUALITY_SETTER("PixelLightsNegativeIsStored", SetPixelLightCount(-1), level.pixelLightCount == -1, 0, 0),
    QUALITY_SETTER("ShadowProjectionClamped", SetShadowProjection(4), level.shadowProjection == 1, 0, 0),
    QUALITY_SETTER("ShadowCascadesThree", SetShadowCascades(3), level.shadowCascades == 2, 0, 0),
    QUALITY_SETTER("ShadowCascadesMany", SetShadowCascades(17), level.shadowCascades == 4, 0, 0),
    QUALITY_SETTER("ShadowDistanceNegative", SetShadowDistance(-3.0f), level.shadowDistance == 0.0f, 0, 0),
    QUALITY_SETTER("SoftVegetationOff", SetSoftVegetation(false), !level.softVegetation, 0, 0),
    QUALITY_SETTER("VSyncChanged", SetVSyncCount(2), level.vSyncCount == 2, 0, 1),
    QUALITY_SETTER("VSyncSame", SetVSyncCount(1), level.vSyncCount == 1, 0, 0),
    QUALITY_SETTER("AntiAliasingThree", SetAntiAliasing(3), level.antiAliasing == 2, 0, 1),
    QUALITY_SETTER("AntiAliasingSame", SetAntiAliasing(0), level.antiAliasing == 0, 0, 0),
    QUALITY_SETTER("AnisotropicChanged", SetAnisotropicFiltering(2), level.anisotropicTextures == 2, 1, 0),
    QUALITY_SETTER("AnisotropicSame", SetAnisotropicFiltering(1), level.anisotropicTextures == 1, 0, 0),
    QUALITY_SETTER("LodBiasChanged", SetLodBias(2.5f), level.lodBias == 2.5f, 1, 0),
    QUALITY_SETTER("LodBiasSame", SetLodBias(1.0f), level.lodBias == 1.0f, 0, 0),
    QUALITY_SETTER("MaximumLODClamped", SetMaximumLODLevel(9), level.maximumLODLevel == 7, 1, 0),
    QUALITY_SETTER("RaycastBudget", SetParticleRaycastBudget(12), level.particleRaycastBudget == 12, 1, 0),
    QUALITY_SETTER("BlendWeightsThree", SetBlendWeights(3), level.blendWeights == 2, 1, 0),
    QUALITY_SETTER("MasterTextureLimit", SetMasterTextureLimit(12), level.textureQuality == 10, 1, 0),
};
#undef QUALITY_SETTER

class QualitySetterTest : public QualitySettingsTest, public ::testing::WithParamInterface<SetterCase>
{
};
}

TEST_P(QualitySetterTest, SettersStoreTheirResultAndRequestOnlyWhatChanged)
{
    GetParam().set(*m_Quality);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 3);
    EXPECT_TRUE(GetParam().check(m_Quality->GetCurrent()));
    EXPECT_EQ(Count("Aniso("), GetParam().applies);
    EXPECT_EQ(Count("RequestResolution"), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Fields, QualitySetterTest, ::testing::ValuesIn(kSetterCases),
                         [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

TEST_F(QualitySettingsTest, APixelLightCountBelowZeroIsRepairedByTheNextConsistencyPass)
{
    m_Quality->SetPixelLightCount(-1);
    EXPECT_EQ(m_Quality->GetCurrent().pixelLightCount, -1);
    m_Quality->SetBlendWeights(4);
    EXPECT_EQ(m_Quality->GetCurrent().pixelLightCount, 0);
}

TEST_F(QualitySettingsTest, ExpensiveChangesRequestTheResolutionOnlyWhenMultisamplingOrSyncDiffer)
{
    m_Quality->SetQualityLevel(3, true);  // Good
    s_QualityCalls.clear();
    m_Quality->SetQualityLevel(4, true);  // Beautiful: multisampling 0 -> 2
    m_Quality->SetQualityLevel(3, true);
    EXPECT_EQ(Count("RequestResolution(640,960,1,60)"), 2u);

    m_Quality->SetQualityLevel(1, false);  // Fast
    s_QualityCalls.clear();
    m_Quality->SetQualityLevel(2, true);  // Simple: same multisampling and sync
    m_Quality->SetQualityLevel(1, true);
    EXPECT_EQ(Count("RequestResolution"), 0u);
    // Without expensive changes nothing is requested either.
    m_Quality->SetQualityLevel(4, false);
    EXPECT_EQ(Count("RequestResolution"), 0u);

    // A pending request is repeated with its own values; a pending full-screen value counts as
    // true only when it is 1.
    s_RequestedWidth = 320;
    s_RequestedFullScreen = 0;
    m_Quality->SetQualityLevel(3, true);
    EXPECT_EQ(Count("RequestResolution(320,960,0,60)"), 1u);
}

TEST_F(QualitySettingsTest, TheStrippedMaximumLODLevelRaisesButNeverLowersTheMaximum)
{
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    m_Quality->SetStrippedMaximumLODLevel(3);
    m_Quality->SetMaximumLODLevel(1);
    EXPECT_EQ(s_QualityCalls.back(), "MaximumLOD(3)");
    m_Quality->SetMaximumLODLevel(5);
    EXPECT_EQ(s_QualityCalls.back(), "MaximumLOD(5)");
    SetIsWorldPlaying(false);
    m_Quality->SetMaximumLODLevel(2);
    EXPECT_EQ(s_QualityCalls.back(), "MaximumLOD(2)");
    SetIsWorldPlaying(wasPlaying);
}

TEST_F(QualitySettingsTest, MaxQueuedFramesIsClampedAndReachesTheDevice)
{
    const struct
    {
        int value;
        int stored;
    } cases[] = {{-5, -1}, {-1, -1}, {3, 3}, {10, 10}, {11, 10}};
    for (const auto& c : cases)
    {
        SetMaxQueuedFrames(c.value);
        EXPECT_EQ(GetMaxQueuedFrames(), c.stored);
    }
}

TEST_F(QualitySettingsTest, NamesAndShadowDistanceAreTheCurrentLevels)
{
    const std::vector<std::string> names = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    EXPECT_EQ(m_Quality->GetNames(), names);
    EXPECT_EQ(GetCurrentShadowDistance(), 40.0f);
    m_Quality->SetQualityLevel(5, false);
    EXPECT_EQ(GetCurrentShadowDistance(), 150.0f);
}
