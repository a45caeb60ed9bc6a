// The stored player settings (golden bytes, type tree, round trip, the old target-resolution
// values through every visitor, truncated and flipped data), CheckConsistency, the field renames,
// the auto-rotation query, the active colour space and the default cursor.

#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The default settings as stored, group by group.
std::vector<uint8_t> DefaultPlayerSettingsBytes()
{
    StoredBytes bytes;
    bytes.U8(0).Align();                                        // reservedProfilerFlag
    bytes.I32(4).I32(2).I32(1).I32(0).I32(60).Align();          // orientation .. accelerometer
    bytes.Str("").Align().Str("").Align();                      // company, product
    bytes.I32(0).I32(0);                                        // defaultCursor
    bytes.F32(0.0f).F32(0.0f);                                  // cursorHotspot
    bytes.I32(1024).I32(768).I32(960).I32(600).I32(1).I32(1).I32(0);
    bytes.U8(1).U8(0).U8(1).U8(0).Align();
    bytes.I32(-1).I32(-1).I32(1);
    bytes.U8(1).U8(1).U8(1).U8(1).U8(1).U8(1).U8(1).Align();
    for (uint8_t flag : {1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        bytes.U8(flag);
    bytes.Align();
    bytes.I32(2).U32(0).U8(0).U8(0).Align();
    bytes.I32(0);
    bytes.U8(1).U8(1).U8(1).U8(1).U8(1).Align();                // aspect ratios
    bytes.Str("com.Company.ProductName").Align();
    bytes.U8(0).U8(0).Align();
    return bytes.data;
}

// Every field distinct from its default; the fields that are read back are checked by name.
std::vector<uint8_t> ChangedPlayerSettingsBytes(int32_t targetResolution = 5)
{
    StoredBytes bytes;
    bytes.U8(1).Align();
    bytes.I32(3).I32(1).I32(-1).I32(targetResolution).I32(100).Align();
    bytes.Str("Vorel Works").Align().Str("Blocks").Align();
    bytes.I32(0).I32(0);
    bytes.F32(1.5f).F32(2.5f);
    bytes.I32(800).I32(600).I32(640).I32(480).I32(2).I32(0).I32(1);
    bytes.U8(0).U8(1).U8(0).U8(1).Align();
    bytes.I32(3).I32(2).I32(0);
    bytes.U8(1).U8(0).U8(1).U8(0).U8(0).U8(0).U8(1).Align();
    for (uint8_t flag : {0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})
        bytes.U8(flag);
    bytes.Align();
    bytes.I32(1).U32(0xDEADBEEFu).U8(1).U8(1).Align();
    bytes.I32(64);
    bytes.U8(0).U8(1).U8(0).U8(1).U8(0).Align();
    bytes.Str("org.vorel.blocks").Align();
    bytes.U8(1).U8(0).Align();
    return bytes.data;
}

class StoredPlayerSettings : public ::testing::Test
{
protected:
    StoredPlayerSettings() : m_Settings(ManagerSlot::PlayerSettings) {}
    ScopedManager<PlayerSettings> m_Settings;
};
}

TEST_F(StoredPlayerSettings, DefaultsWriteTheGoldenBytes)
{
    EXPECT_EQ(WriteObjectBytes(*m_Settings), DefaultPlayerSettingsBytes());
}

TEST_F(StoredPlayerSettings, ReadsEveryGroupAndWritesItBackByteEqual)
{
    const std::vector<uint8_t> fixture = ChangedPlayerSettingsBytes();
    ASSERT_TRUE(ReadObjectBytes(*m_Settings, fixture));
    const PlayerSettings& s = *m_Settings;
    EXPECT_TRUE(s.androidProfiler);
    EXPECT_EQ(s.defaultScreenOrientation, 3);
    EXPECT_EQ(s.targetGlesGraphics, -1);
    EXPECT_EQ(s.targetResolution, 5);
    EXPECT_EQ(s.accelerometerFrequency, 100);
    EXPECT_EQ(s.companyName, "Vorel Works");
    EXPECT_EQ(s.productName, "Blocks");
    EXPECT_EQ(s.cursorHotspot, Vector2f(1.5f, 2.5f));
    EXPECT_EQ(s.defaultScreenWidthWeb, 640);
    EXPECT_EQ(s.m_MobileRenderingPath, 0);
    EXPECT_EQ(s.GetRenderingPath(), 0);
    EXPECT_EQ(s.m_ActiveColorSpace, 1);
    EXPECT_FALSE(s.m_MTRendering);
    EXPECT_TRUE(s.m_Stereoscopic3D);
    EXPECT_EQ(s.iosShowActivityIndicatorOnLoading, 3);
    EXPECT_EQ(s.androidShowActivityIndicatorOnLoading, 2);
    EXPECT_FALSE(s.allowedAutorotateToPortraitUpsideDown);
    EXPECT_TRUE(s.use24BitDepthBuffer);
    EXPECT_FALSE(s.defaultIsFullScreen);
    EXPECT_TRUE(s.runInBackground);
    EXPECT_TRUE(s.overrideIPodMusic);
    EXPECT_FALSE(s.enableHWStatistics);
    EXPECT_TRUE(s.reservedFlag);
    EXPECT_TRUE(s.xboxEnableFitness);
    EXPECT_EQ(s.macFullscreenMode, 1);
    EXPECT_EQ(s.xboxSpeechDB, 0xDEADBEEFu);
    EXPECT_TRUE(s.xboxEnableGuest);
    EXPECT_EQ(s.videoMemoryForVertexBuffers, 64);
    EXPECT_TRUE(s.m_SupportedAspectRatios.others == false && s.m_SupportedAspectRatios.ratio4x3 == false);
    EXPECT_TRUE(s.m_SupportedAspectRatios.ratio5x4 && s.m_SupportedAspectRatios.ratio16x9);
    EXPECT_FALSE(s.m_SupportedAspectRatios.ratio16x10);
    EXPECT_EQ(s.iPhoneBundleIdentifier, "org.vorel.blocks");
    EXPECT_TRUE(s.metroEnableIndependentInputSource);
    EXPECT_FALSE(s.metroEnableLowLatencyPresentationAPI);
    EXPECT_EQ(WriteObjectBytes(*m_Settings), fixture);
}

TEST_F(StoredPlayerSettings, TypeTreeListsTheStoredFieldsWithTheirAlignment)
{
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree, 0);
    EXPECT_EQ(tree.version, 3);
    const std::vector<std::string> lines = FlattenTypeTree(tree);
    const std::vector<std::string> expected = {
        "Base PlayerSettings 8000",
        "  reservedProfilerFlag bool 4000",
        "  defaultScreenOrientation int 0",
        "  targetDevice int 0",
        "  targetGlesGraphics int 0",
        "  targetResolution int 0",
        "  accelerometerFrequency int 4000",
        "  companyName string c000",
        "    Array Array 4001",
        "      size int 1",
        "      data char 1",
        "  productName string c000",
        "    Array Array 4001",
        "      size int 1",
        "      data char 1",
        "  defaultCursor PPtr<Texture2D> 0",
        "    m_FileID int 0",
        "    m_PathID int 0",
        "  cursorHotspot Vector2f 200000",
        "    x float 200000",
        "    y float 200000",
        "  defaultScreenWidth int 0",
        "  defaultScreenHeight int 0",
        "  defaultScreenWidthWeb int 0",
        "  defaultScreenHeightWeb int 0",
        "  m_RenderingPath int 0",
        "  m_MobileRenderingPath int 0",
        "  m_ActiveColorSpace int 0",
        "  m_MTRendering bool 0",
        "  m_MobileMTRendering bool 0",
        "  m_ReservedRendererFlag bool 0",
        "  m_Stereoscopic3D bool 4000",
        "  iosShowActivityIndicatorOnLoading int 0",
        "  reservedActivityIndicatorOnLoading int 0",
        "  displayResolutionDialog int 0",
        "  allowedAutorotateToPortrait bool 0",
        "  allowedAutorotateToPortraitUpsideDown bool 0",
        "  allowedAutorotateToLandscapeRight bool 0",
        "  allowedAutorotateToLandscapeLeft bool 0",
        "  useOSAutorotation bool 0",
        "  use32BitDisplayBuffer bool 0",
        "  use24BitDepthBuffer bool 4000",
        "  defaultIsFullScreen bool 0",
        "  defaultIsNativeResolution bool 0",
        "  runInBackground bool 0",
        "  captureSingleScreen bool 0",
        "  Override Device Music bool 0",
        "  Prepare IOS For Recording bool 0",
        "  enableHWStatistics bool 0",
        "  usePlayerLog bool 0",
        "  stripPhysics bool 0",
        "  forceSingleInstance bool 0",
        "  resizableWindow bool 0",
        "  reservedFlag bool 0",
        "  gpuSkinning bool 0",
        "  reservedConsoleFlag0 bool 0",
        "  reservedConsoleFlag1 bool 0",
        "  reservedConsoleFlag2 bool 0",
        "  reservedConsoleFlag3 bool 0",
        "  reservedConsoleFlag4 bool 4000",
        "  reservedFullscreenMode int 0",
        "  reservedConsoleWord unsigned int 0",
        "  reservedConsoleFlag5 bool 0",
        "  reservedConsoleFlag6 bool 4000",
        "  videoMemoryForVertexBuffers int 0",
        "  m_SupportedAspectRatios AspectRatios 8000",
        "    4:3 bool 0",
        "    5:4 bool 0",
        "    16:10 bool 0",
        "    16:9 bool 0",
        "    Others bool 4000",
        "  iPhoneBundleIdentifier string c000",
        "    Array Array 4001",
        "      size int 1",
        "      data char 1",
        "  reservedInputSourceFlag bool 0",
        "  reservedLowLatencyFlag bool 4000",
    };
    EXPECT_EQ(lines, expected);
}

namespace
{
enum class Visitor
{
    Read,
    Write,
    Remap,
    TypeTree
};

struct TargetResolutionCase
{
    const char* name;
    Visitor visitor;
    int32_t stored;
    int32_t expected;
};

class OldTargetResolution : public StoredPlayerSettings, public ::testing::WithParamInterface<TargetResolutionCase>
{
};
}

TEST_P(OldTargetResolution, IsReplacedAfterEveryTransfer)
{
    const TargetResolutionCase& c = GetParam();
    switch (c.visitor)
    {
    case Visitor::Read:
        ASSERT_TRUE(ReadObjectBytes(*m_Settings, ChangedPlayerSettingsBytes(c.stored)));
        break;
    case Visitor::Write:
        m_Settings->targetResolution = c.stored;
        WriteObjectBytes(*m_Settings);
        break;
    case Visitor::Remap:
    {
        m_Settings->targetResolution = c.stored;
        PPtrRemapTransfer remap(0, true);
        m_Settings->TransferRemap(remap);
        break;
    }
    case Visitor::TypeTree:
    {
        m_Settings->targetResolution = c.stored;
        TypeTree tree;
        GenerateTypeTree(*m_Settings, tree, 0);
        break;
    }
    }
    EXPECT_EQ(m_Settings->targetResolution, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, OldTargetResolution,
    ::testing::Values(TargetResolutionCase{"Read2", Visitor::Read, 2, 0}, TargetResolutionCase{"Read1", Visitor::Read, 1, 6},
                      TargetResolutionCase{"Read5", Visitor::Read, 5, 5}, TargetResolutionCase{"Read0", Visitor::Read, 0, 0},
                      TargetResolutionCase{"Write2", Visitor::Write, 2, 0}, TargetResolutionCase{"Write1", Visitor::Write, 1, 6},
                      TargetResolutionCase{"Write6", Visitor::Write, 6, 6},
                      TargetResolutionCase{"Remap2", Visitor::Remap, 2, 0}, TargetResolutionCase{"Remap1", Visitor::Remap, 1, 6},
                      TargetResolutionCase{"Remap3", Visitor::Remap, 3, 3},
                      TargetResolutionCase{"TypeTree2", Visitor::TypeTree, 2, 0},
                      TargetResolutionCase{"TypeTree1", Visitor::TypeTree, 1, 6},
                      TargetResolutionCase{"TypeTree4", Visitor::TypeTree, 4, 4}),
    [](const ::testing::TestParamInfo<TargetResolutionCase>& info) { return std::string(info.param.name); });

namespace
{
class AddOneToIDs : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        ++calls;
        return oldInstanceID + 1;
    }
    int calls = 0;
};
}

TEST_F(StoredPlayerSettings, RemapVisitsTheDefaultCursorAndStoresOnlyWhenWritingBack)
{
    m_Settings->defaultCursor.SetInstanceID(40);
    for (bool writeBack : {false, true})
    {
        AddOneToIDs functor;
        PPtrRemapTransfer remap(0, writeBack);
        remap.SetFunctor(&functor);
        m_Settings->TransferRemap(remap);
        EXPECT_EQ(functor.calls, 1);
        EXPECT_EQ(m_Settings->defaultCursor.GetInstanceID(), writeBack ? 41 : 40);
    }
}

TEST_F(StoredPlayerSettings, TruncatedDataIsAnErrorAndLeavesTheSettingsUnchanged)
{
    const std::vector<uint8_t> fixture = ChangedPlayerSettingsBytes();
    for (size_t length = 0; length < fixture.size(); ++length)
    {
        LogRecorder log;
        EXPECT_FALSE(ReadObjectBytes(*m_Settings, std::vector<uint8_t>(fixture.begin(), fixture.begin() + long(length))));
        EXPECT_TRUE(log.Contains("PlayerSettings data is corrupted")) << length;
        EXPECT_EQ(WriteObjectBytes(*m_Settings), DefaultPlayerSettingsBytes()) << length;
    }
}

// Stored-form fuzzing: every byte flipped in several ways, and string lengths made huge, must read
// without a crash (the sanitizer build checks memory use) and leave consistent settings.
TEST_F(StoredPlayerSettings, FlippedBytesReadWithoutHarm)
{
    const std::vector<uint8_t> fixture = ChangedPlayerSettingsBytes();
    for (size_t index = 0; index < fixture.size(); ++index)
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)})
        {
            std::vector<uint8_t> data = fixture;
            data[index] ^= mask;
            LogRecorder log;
            ScopedManager<PlayerSettings> settings(ManagerSlot::PlayerSettings);
            ReadObjectBytes(*settings, data);
            settings->CheckConsistency();
            EXPECT_GE(settings->m_RenderingPath, 0);
            EXPECT_LE(settings->m_RenderingPath, 2);
            EXPECT_GE(settings->m_ActiveColorSpace, 0);
            EXPECT_LE(settings->m_ActiveColorSpace, 1);
            const std::vector<uint8_t> written = WriteObjectBytes(*settings);
            ScopedManager<PlayerSettings> again(ManagerSlot::PlayerSettings);
            EXPECT_TRUE(ReadObjectBytes(*again, written)) << index;
        }
}

namespace
{
struct ConsistencyCase
{
    int32_t renderingPath, colorSpace;
    int32_t expectedRenderingPath, expectedColorSpace;
};

class PlayerSettingsConsistency : public StoredPlayerSettings, public ::testing::WithParamInterface<ConsistencyCase>
{
};
}

TEST_P(PlayerSettingsConsistency, ClampsRenderingPathAndColorSpace)
{
    const ConsistencyCase& c = GetParam();
    m_Settings->m_RenderingPath = c.renderingPath;
    m_Settings->m_ActiveColorSpace = c.colorSpace;
    m_Settings->CheckConsistency();
    EXPECT_EQ(m_Settings->m_RenderingPath, c.expectedRenderingPath);
    EXPECT_EQ(m_Settings->m_ActiveColorSpace, c.expectedColorSpace);
}

INSTANTIATE_TEST_SUITE_P(Values, PlayerSettingsConsistency,
                         ::testing::Values(ConsistencyCase{5, 3, 2, 1}, ConsistencyCase{-1, -1, 0, 0},
                                           ConsistencyCase{1, 1, 1, 1}, ConsistencyCase{2, 0, 2, 0},
                                           ConsistencyCase{0, 2, 0, 1}));

TEST(PlayerSettingsRenames, OldWebScreenSizeNamesAreRegistered)
{
    EXPECT_STREQ(GetSerializedFieldRename("PlayerSettings", "defaultWebScreenWidth"), "defaultScreenWidthWeb");
    EXPECT_STREQ(GetSerializedFieldRename("PlayerSettings", "defaultWebScreenHeight"), "defaultScreenHeightWeb");
    EXPECT_EQ(GetSerializedFieldRename("PlayerSettings", "defaultScreenWidth"), nullptr);
    EXPECT_EQ(GetSerializedFieldRename("BuildSettings", "defaultWebScreenWidth"), nullptr);
}

namespace
{
struct AutorotationCase
{
    int index;
    bool portrait, upsideDown, right, left;
    bool expected;
};

class PlayerSettingsAutorotation : public StoredPlayerSettings, public ::testing::WithParamInterface<AutorotationCase>
{
};
}

TEST_P(PlayerSettingsAutorotation, AnswersTheMatchingFlag)
{
    const AutorotationCase& c = GetParam();
    m_Settings->allowedAutorotateToPortrait = c.portrait;
    m_Settings->allowedAutorotateToPortraitUpsideDown = c.upsideDown;
    m_Settings->allowedAutorotateToLandscapeRight = c.right;
    m_Settings->allowedAutorotateToLandscapeLeft = c.left;
    LogRecorder log;
    EXPECT_EQ(m_Settings->GetAutorotationAllowed(c.index), c.expected);
    EXPECT_EQ(log.Contains("orientation out of range"), c.index < 0 || c.index > 3);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PlayerSettingsAutorotation,
    ::testing::Values(AutorotationCase{0, true, false, false, false, true}, AutorotationCase{0, false, true, true, true, false},
                      AutorotationCase{1, false, true, false, false, true}, AutorotationCase{1, true, false, true, true, false},
                      AutorotationCase{2, false, false, true, false, true}, AutorotationCase{2, true, true, false, true, false},
                      AutorotationCase{3, false, false, false, true, true}, AutorotationCase{3, true, true, true, false, false},
                      AutorotationCase{4, true, true, true, true, false}, AutorotationCase{-1, true, true, true, true, false}));

namespace
{
bool s_SRGB = false;
bool FakeSRGBCapability() { return s_SRGB; }
}

TEST(PlayerSettingsColorSpace, IsMinusOneWithoutSettingsAndGammaWithoutSRGB)
{
    SetSRGBCapabilityQuery(&FakeSRGBCapability);
    s_SRGB = true;
    EXPECT_EQ(GetActiveColorSpace(), -1);
    {
        ScopedManager<PlayerSettings> settings(ManagerSlot::PlayerSettings);
        settings->m_ActiveColorSpace = 1;
        EXPECT_EQ(GetActiveColorSpace(), 1);
        s_SRGB = false;
        EXPECT_EQ(GetActiveColorSpace(), 0);
        EXPECT_EQ(settings->m_ActiveColorSpace, 1);  // the desired colour space stays
        SetSRGBCapabilityQuery(nullptr);
        s_SRGB = true;
        EXPECT_EQ(GetActiveColorSpace(), 0);
    }
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

// The default cursor: applied after a load from disk or the loading thread once a device exists,
// only when the reference resolves to a texture.
namespace
{
int s_CursorCalls = 0;
Object* s_CursorTexture = nullptr;
Vector2f s_CursorHotspot;
void RecordDefaultCursor(Object* texture, Vector2f hotspot)
{
    ++s_CursorCalls;
    s_CursorTexture = texture;
    s_CursorHotspot = hotspot;
}
bool s_DeviceExists = false;
bool FakeDeviceExists() { return s_DeviceExists; }

enum CursorReference
{
    kNoCursor,
    kTextureCursor,
    kNotATexture
};
struct CursorCase
{
    int mode;
    bool device;
    CursorReference reference;
    bool applied;
};

class PlayerSettingsCursor : public ::testing::TestWithParam<CursorCase>
{
protected:
    void SetUp() override
    {
        m_SavedHooks = GetPlayerLoopHooks();
        GetPlayerLoopHooks().CursorManagerSetDefaultCursor = &RecordDefaultCursor;
        GetPlayerLoopHooks().GfxDeviceExists = &FakeDeviceExists;
        s_CursorCalls = 0;
        s_CursorTexture = nullptr;
    }
    void TearDown() override { GetPlayerLoopHooks() = m_SavedHooks; }
    PlayerLoopHooks m_SavedHooks;
};
}

TEST_P(PlayerSettingsCursor, IsAppliedAfterLoadsFromDiskOnceADeviceExists)
{
    const CursorCase& c = GetParam();
    s_DeviceExists = c.device;
    ScopedManager<PlayerSettings> settings(ManagerSlot::PlayerSettings);
    Object* target = nullptr;
    if (c.reference == kTextureCursor)
        target = Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault);
    else if (c.reference == kNotATexture)
        target = Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault);
    if (c.reference != kNoCursor)
    {
        ASSERT_NE(target, nullptr);
    }
    settings->defaultCursor = PPtr<Texture2DReference>(target ? target->GetInstanceID() : 0);
    settings->cursorHotspot = Vector2f(3.0f, 5.0f);

    settings->AfterLoad(c.mode);
    EXPECT_EQ(s_CursorCalls, c.applied ? 1 : 0);
    if (c.applied)
    {
        EXPECT_EQ(s_CursorTexture, target);
        EXPECT_EQ(s_CursorHotspot.x, 3.0f);
        EXPECT_EQ(s_CursorHotspot.y, 5.0f);
    }
    DeleteObjectLocked(target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerSettingsCursor,
    ::testing::Values(CursorCase{kAwakeDidLoadFromDisk, true, kTextureCursor, true},
                      CursorCase{kAwakeDidLoadThreaded, true, kTextureCursor, true},
                      CursorCase{kAwakeDefault, true, kTextureCursor, false},
                      CursorCase{kAwakeDidLoadFromDisk | kAwakeDidLoadThreaded, true, kTextureCursor, false},
                      CursorCase{kAwakeInstantiateOrCreateFromCode, true, kTextureCursor, false},
                      CursorCase{kAwakeDidLoadFromDisk, false, kTextureCursor, false},
                      CursorCase{kAwakeDidLoadFromDisk, true, kNoCursor, false},
                      CursorCase{kAwakeDidLoadFromDisk, true, kNotATexture, false}));
