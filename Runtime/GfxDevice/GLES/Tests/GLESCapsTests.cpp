// Capability detection on Mesa and over injected driver strings, limits and platform answers.
#include "Runtime/GfxDevice/GLES/Tests/GLESTestHelpers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/Core/Files/FileSystem.h"

#include <EGL/egl.h>
#include <fstream>
#include <regex>
#include <unistd.h>

namespace
{
// Runs every detection with an own temporary-cache folder and resets the shared records after.
class GLESCaps : public GLESContextTest
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorel-gles-caps-XXXXXX";
        m_Folder = mkdtemp(pattern);
        m_SavedCache = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
        setenv("XDG_CACHE_HOME", m_Folder.c_str(), 1);
        GetGraphicsCaps() = GraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = GraphicsCaps();
        GetGles2ExtensionFunctions().Clear();
        GetGles3ExtensionFunctions().Clear();
        SetCurrentGlesExtensions(nullptr);
        if (m_SavedCache.empty())
            unsetenv("XDG_CACHE_HOME");
        else
            setenv("XDG_CACHE_HOME", m_SavedCache.c_str(), 1);
        DeleteFileOrDirectory(m_Folder);
        GLESContextTest::TearDown();
    }
    std::string ShaderCacheFolder() const { return m_Folder + "/vorel/VorelShaderCache/"; }

    // Detection at the level with the console captured.
    GraphicsCaps& Detect(int level)
    {
        LogRecorder console(LogRecorder::kConsole);
        GraphicsCaps& caps = GetGraphicsCaps();
        if (level == 3)
            DetectGles30Caps(caps);
        else
            DetectGles20Caps(caps);
        m_Console = console.Text();
        return caps;
    }
    std::string m_Console;

private:
    std::string m_Folder, m_SavedCache;
};

std::string MaskedDump(const GraphicsCaps& caps)
{
    std::string dump = DumpGraphicsCaps(caps);
    dump = std::regex_replace(dump, std::regex("\\(LLVM [^)]*\\)"), "(LLVM *)");
    dump = std::regex_replace(dump, std::regex("videoMemoryMB=[^\n]*"), "videoMemoryMB=*");
    return dump;
}

void CompareWithTextGolden(const std::string& name, const std::string& text)
{
    const std::string path = std::string(VOREL_GLES_GOLDEN_DIR) + "/" + name;
    const char* update = getenv("VOREL_UPDATE_GOLDENS");
    if (update && strcmp(update, "1") == 0)
    {
        std::ofstream(path) << text;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "no golden " << path << " (run with VOREL_UPDATE_GOLDENS=1)";
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(golden.str(), text);
}
} // namespace

TEST_F(GLESCaps, Level2OnMesaMatchesTheDumpAndGivesES2CapabilitiesOnly)
{
    ASSERT_TRUE(CreateContext(2));
    GraphicsCaps& caps = Detect(2);
    CompareWithTextGolden("caps-es2.txt", MaskedDump(caps));

    // The context was asked for and created at level 2, although GL_VERSION names 3.2.
    EGLint clientVersion = 0;
    eglQueryContext(eglGetCurrentDisplay(), eglGetCurrentContext(), EGL_CONTEXT_CLIENT_VERSION, &clientVersion);
    EXPECT_EQ(2, clientVersion);
    EXPECT_EQ("OpenGL ES 3.2 Mesa 22.3.6", caps.driverVersionString);
    EXPECT_EQ(16, caps.maxTexUnits); // Mesa reports 192
    EXPECT_EQ(16, caps.maxVertexAttributes);
    for (int f : {10, 11, 12, 34, 14})
        EXPECT_TRUE(caps.supportsTextureFormat[f]) << f;
    for (int f : {30, 31, 32, 33, 35, 36, 41, 48})
        EXPECT_FALSE(caps.supportsTextureFormat[f]) << f;
    for (int f = 0; f <= 16; ++f)
    {
        const bool unsupported = f == 3 || f == 8 || f == 10 || f == 11;
        EXPECT_EQ(!unsupported, caps.supportsRenderTextureFormat[f]) << "render-texture format " << f;
    }
    EXPECT_TRUE(caps.gles.hasDiscardFramebuffer);
    EXPECT_TRUE(caps.gles.hasMapBuffer);
    EXPECT_TRUE(caps.gles.hasMapBufferRange);
    EXPECT_TRUE(caps.gles.hasDrawBuffers);
    EXPECT_EQ(4, caps.maxMRTs);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_FALSE(caps.hasNativeShadowMap);
    EXPECT_FALSE(caps.hasRGBMLightmaps);
    EXPECT_FALSE(caps.gles.hasSRGB);
    EXPECT_FALSE(caps.hasUniformBuffers);
    EXPECT_TRUE(caps.gles.hasProgramBinaryCache);
    EXPECT_TRUE(IsDirectoryCreated(ShaderCacheFolder()));
    EXPECT_FALSE(caps.gles.isPvrGpu || caps.gles.isMaliGpu || caps.gles.isAdrenoGpu || caps.gles.isTegraGpu);
    EXPECT_FALSE(caps.gles.skipSmallGreaterAlphaTests);
    EXPECT_EQ(0x8D61, caps.gles.halfFloatVertexType);
}

TEST_F(GLESCaps, Level3OnMesaMatchesTheDump)
{
    ASSERT_TRUE(CreateContext(3));
    GraphicsCaps& caps = Detect(3);
    CompareWithTextGolden("caps-es3.txt", MaskedDump(caps));
    EXPECT_EQ(11, caps.maxVertexAttributes);
    EXPECT_TRUE(caps.hasUniformBuffers);
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_FALSE(caps.hasRGBMLightmaps);
    EXPECT_EQ(4, caps.gles.maxSamples);
    for (int f = 41; f <= 59; ++f)
        EXPECT_TRUE(caps.supportsTextureFormat[f]) << f;
    const bool floatBuffers = GlesHasExtension("GL_EXT_color_buffer_float");
    for (int f = 0; f < kRTFormatCount; ++f)
    {
        const bool always = f <= 1 || (f >= 3 && f <= 8) || (f >= 16 && f <= 19);
        const bool withFloat = f == 2 || f == 9 || (f >= 11 && f <= 15);
        EXPECT_EQ(always || (withFloat && floatBuffers), caps.supportsRenderTextureFormat[f]) << f;
    }
    EXPECT_TRUE(caps.gles.useES30ShaderForm);
    EXPECT_TRUE(caps.gles.hasHighPrecisionFragment);
    EXPECT_TRUE(caps.hasHalfFloat);
    EXPECT_EQ(0x140B, caps.gles.halfFloatVertexType);
}

TEST_F(GLESCaps, TheConsoleReportLinesAreExact)
{
    ASSERT_TRUE(CreateContext(2));
    FakeGLESDriver driver;
    driver.renderer = "Adreno (TM) 320";
    driver.vendor = "Qualcomm";
    driver.version = "OpenGL ES 2.0 V@14.0";
    driver.extensions = "GL_OES_mapbuffer GL_EXT_discard_framebuffer";
    Detect(2);
    EXPECT_NE(std::string::npos,
              m_Console.find("Renderer: Adreno (TM) 320\nVendor:   Qualcomm\nVersion:  OpenGL ES 2.0 V@14.0\n"
                             "GL_OES_mapbuffer GL_EXT_discard_framebuffer"))
        << m_Console;
}

struct DriverVersionCase
{
    const char* version;
    const char* driver;
};

class GLESDriverVersion : public ::testing::TestWithParam<DriverVersionCase>
{
};

TEST_P(GLESDriverVersion, IsTheTextAfterTheThirdWord)
{
    EXPECT_EQ(GetParam().driver, ParseGlesDriverVersion(GetParam().version));
}

INSTANTIATE_TEST_SUITE_P(Table, GLESDriverVersion,
                         ::testing::Values(DriverVersionCase{"OpenGL ES 2.0 IMGSGX543-97.3", "IMGSGX543-97.3"},
                                           DriverVersionCase{"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6"},
                                           DriverVersionCase{"OpenGL ES v2.0 build", "n/a"},
                                           DriverVersionCase{"OpenGL ES 2.0", "n/a"},
                                           DriverVersionCase{"WebGL ES 2.0 x", "n/a"}));

struct GpuClassCase
{
    const char* renderer;
    bool adreno, highPrecision, flushLevels, alphaSkip, clientStreaming, pvr, mali, tegra;
};

class GLESGpuClasses : public GLESCaps, public ::testing::WithParamInterface<GpuClassCase>
{
};

TEST_P(GLESGpuClasses, ComeFromTheRendererStringWithTheirPolicies)
{
    const GpuClassCase& c = GetParam();
    ASSERT_TRUE(CreateContext(2));
    FakeGLESDriver driver;
    driver.renderer = c.renderer;
    FakePlatformAnswers platform;
    const GraphicsCaps& caps = Detect(2);
    EXPECT_EQ(c.adreno, caps.gles.isAdrenoGpu);
    EXPECT_EQ(c.pvr, caps.gles.isPvrGpu);
    EXPECT_EQ(c.mali, caps.gles.isMaliGpu);
    EXPECT_EQ(c.tegra, caps.gles.isTegraGpu);
    EXPECT_EQ(c.highPrecision, caps.gles.hasHighPrecisionFragment);
    EXPECT_EQ(c.flushLevels, caps.gles.flushAfterTextureLevel);
    EXPECT_EQ(c.alphaSkip, caps.gles.skipSmallGreaterAlphaTests);
    EXPECT_EQ(c.clientStreaming, caps.gles.useClientStreamingArrays);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GLESGpuClasses,
    ::testing::Values(GpuClassCase{"Adreno (TM) 320", true, true, true, true, true, false, false, false},
                      GpuClassCase{"Mali-400 MP", false, false, false, false, true, false, true, false},
                      GpuClassCase{"PowerVR SGX 543", false, false, false, true, true, true, false, false},
                      GpuClassCase{"NVIDIA Tegra 3", false, true, false, false, false, false, false, true},
                      GpuClassCase{"llvmpipe (LLVM 15.0.6, 256 bits)", false, false, false, false, false, false,
                                   false, false}));

TEST_F(GLESCaps, MissingStringsBecomeUnknownAndAMissingExtensionStringFailsEveryTest)
{
    ASSERT_TRUE(CreateContext(2));
    FakeGLESDriver driver;
    driver.renderer = nullptr;
    driver.vendor = nullptr;
    driver.version = nullptr;
    driver.extensions = nullptr;
    const GraphicsCaps& caps = Detect(2);
    EXPECT_EQ("<unknown>", caps.rendererString);
    EXPECT_EQ("<unknown>", caps.vendorString);
    EXPECT_EQ("<unknown>", caps.driverVersionString);
    EXPECT_EQ("n/a", caps.driverLibraryString);
    EXPECT_NE(std::string::npos, m_Console.find("glGetString(GL_EXTENSIONS) - failure"));
    EXPECT_FALSE(GlesHasExtension("GL_OES_mapbuffer"));
    EXPECT_FALSE(caps.gles.hasMapBuffer || caps.gles.hasDiscardFramebuffer || caps.supportsTextureFormat[10] ||
                 caps.gles.hasProgramBinaryCache || caps.gles.hasTextureRG);
    for (int i = 0; i < kGlesExtensionEntryCount; ++i)
        EXPECT_EQ(nullptr, GetGlesExtensions().GetEntry(i)) << GetGlesExtensionEntryName(i);
}

TEST_F(GLESCaps, GraphicsMemoryIsAQuarterOfThePhysicalMemoryRoundedUp)
{
    EXPECT_EQ(512.0f, GraphicsMemoryFromPhysicalMB(2048));
    EXPECT_EQ(512.0f, GraphicsMemoryFromPhysicalMB(1500));
    EXPECT_EQ(256.0f, GraphicsMemoryFromPhysicalMB(1024));
    ASSERT_TRUE(CreateContext(2));
    FakePlatformAnswers platform;
    FakePlatformAnswers::Memory() = 1500;
    EXPECT_EQ(512.0f, Detect(2).videoMemoryMB);
    FakePlatformAnswers::Memory() = 1024;
}

struct BinaryCacheCase
{
    const char* renderer;
    int formats;
};

class GLESProgramBinaryCacheOff : public GLESCaps, public ::testing::WithParamInterface<BinaryCacheCase>
{
};

TEST_P(GLESProgramBinaryCacheOff, ForTheRenderersAndWithoutFormats)
{
    ASSERT_TRUE(CreateContext(2));
    FakeGLESDriver driver;
    driver.renderer = GetParam().renderer;
    driver.extensions = "GL_OES_get_program_binary";
    driver.ints[GL_NUM_PROGRAM_BINARY_FORMATS_OES] = GetParam().formats;
    RecordingEntryPointLoader loader;
    const GraphicsCaps& caps = Detect(2);
    EXPECT_NE(nullptr, GetGlesExtensions().GetProgramBinary);
    EXPECT_FALSE(caps.gles.hasProgramBinaryCache);
    EXPECT_FALSE(IsDirectoryCreated(ShaderCacheFolder()));
    EXPECT_TRUE(GetProgramBinaryCachePath().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, GLESProgramBinaryCacheOff,
                         ::testing::Values(BinaryCacheCase{"Vivante GC1000core", 1},
                                           BinaryCacheCase{"Immersion.16", 1}, BinaryCacheCase{"PowerVR SGX 543", 0}));

TEST_F(GLESCaps, TheProgramBinaryCacheNeedsATemporaryCacheFolder)
{
    ASSERT_TRUE(CreateContext(2));
    FakeGLESDriver driver;
    driver.extensions = "GL_OES_get_program_binary";
    driver.ints[GL_NUM_PROGRAM_BINARY_FORMATS_OES] = 1;
    RecordingEntryPointLoader loader;
    EXPECT_TRUE(Detect(2).gles.hasProgramBinaryCache);
    EXPECT_EQ(ShaderCacheFolder(), GetProgramBinaryCachePath());
    // No caches folder at all: refused rather than "/VorelShaderCache/" at the root.
    const char* home = getenv("HOME");
    const std::string savedHome = home ? home : "";
    unsetenv("XDG_CACHE_HOME");
    unsetenv("HOME");
    GetGraphicsCaps() = GraphicsCaps();
    const bool on = Detect(2).gles.hasProgramBinaryCache;
    if (!savedHome.empty())
        setenv("HOME", savedHome.c_str(), 1);
    EXPECT_FALSE(on);
}

TEST_F(GLESCaps, WithoutTextureRGTheRedFormatsStayOffEvenWithFloatBuffers)
{
    ASSERT_TRUE(CreateContext(2));
    FakeGLESDriver driver;
    driver.extensions = "GL_OES_texture_float GL_EXT_color_buffer_float GL_OES_texture_half_float "
                        "GL_EXT_color_buffer_half_float";
    const GraphicsCaps& caps = Detect(2);
    for (int f = 12; f <= 16; ++f)
        EXPECT_FALSE(caps.supportsRenderTextureFormat[f]) << f;
    EXPECT_TRUE(caps.supportsRenderTextureFormat[2]); // half-float RGBA still probes renderable
}

TEST_F(GLESCaps, ES3ClampsVertexAttributesTo11)
{
    ASSERT_TRUE(CreateContext(3));
    for (int reported : {16, 8})
    {
        FakeGLESDriver driver;
        driver.renderer = "Mesa";
        driver.version = "OpenGL ES 3.0 x";
        driver.extensions = "GL_EXT_color_buffer_float";
        driver.ints[GL_MAX_VERTEX_ATTRIBS] = reported;
        GetGraphicsCaps() = GraphicsCaps();
        EXPECT_EQ(std::min(reported, 11), Detect(3).maxVertexAttributes);
    }
}

TEST_F(GLESCaps, ES3WithoutColorBufferFloatHasNoHalfFloatTargets)
{
    ASSERT_TRUE(CreateContext(3));
    FakeGLESDriver driver;
    driver.extensions = "GL_KHR_texture_compression_astc_ldr";
    const GraphicsCaps& caps = Detect(3);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[2]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
}

TEST_F(GLESCaps, AdrenoOnES3MapsNoVertexBuffersAndSkinsWithoutUniformBuffers)
{
    ASSERT_TRUE(CreateContext(3));
    FakeGLESDriver driver;
    driver.renderer = "Adreno (TM) 330";
    const GraphicsCaps& caps = Detect(3);
    EXPECT_FALSE(caps.gles.hasMappedVertexBufferWrites);
    EXPECT_FALSE(caps.gles.useUniformBufferSkinning);
    EXPECT_TRUE(caps.gles.isAdrenoES3);
}

TEST_F(GLESCaps, DeviceGeneration10WidensPartialColorMasksBelowSystem5)
{
    ASSERT_TRUE(CreateContext(2));
    FakeGLESDriver driver;
    FakePlatformAnswers platform;
    FakePlatformAnswers::Generation() = 10;
    FakePlatformAnswers::Version() = "4.3";
    EXPECT_TRUE(Detect(2).gles.widenPartialColorMasksOnMSAA);
    FakePlatformAnswers::Version() = "5.0";
    EXPECT_FALSE(Detect(2).gles.widenPartialColorMasksOnMSAA);
    FakePlatformAnswers::Generation() = 11;
    FakePlatformAnswers::Version() = "4.3";
    EXPECT_FALSE(Detect(2).gles.widenPartialColorMasksOnMSAA);
    FakePlatformAnswers::Generation() = 0;
    FakePlatformAnswers::Version() = "7.0";
}

// The ES 3.0 detection decides the two ES 2.0 workarounds itself: off, whatever the GPU class.
TEST_F(GLESCaps, TheES3DetectionTurnsTheES2WorkaroundsOff)
{
    ASSERT_TRUE(CreateContext(3));
    FakeGLESDriver driver;
    driver.renderer = "Adreno (TM) 330";
    FakePlatformAnswers platform;
    FakePlatformAnswers::Generation() = 10;
    FakePlatformAnswers::Version() = "4.3";
    const GraphicsCaps& caps = Detect(3);
    EXPECT_FALSE(caps.gles.widenPartialColorMasksOnMSAA);
    EXPECT_FALSE(caps.gles.skipSmallGreaterAlphaTests);
    FakePlatformAnswers::Generation() = 0;
    FakePlatformAnswers::Version() = "7.0";
}

TEST_F(GLESCaps, TheSRGBQueryAnswersTheCapability)
{
    GetGraphicsCaps().gles.hasSRGB = true;
    EXPECT_TRUE(GlesSRGBCapabilityQuery());
    GetGraphicsCaps().gles.hasSRGB = false;
    EXPECT_FALSE(GlesSRGBCapabilityQuery());
}

TEST(GLESFindSubstring, FindsAnywhereAndTheEmptyTextAtTheStart)
{
    EXPECT_EQ(8, FindSubstring("Vivante GC1000", "GC1000", 0, 6));
    EXPECT_EQ(3, FindSubstring("abcGC1000x", "GC1000", 2, 6));
    EXPECT_EQ(-1, FindSubstring("abc", "abcd", 0, 4));
    EXPECT_EQ(2, FindSubstring("abc", "", 2, 0));
    EXPECT_EQ(-1, FindSubstring("abc", "", 4, 0));
}
