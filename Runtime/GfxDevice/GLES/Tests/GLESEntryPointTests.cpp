// Optional entry points: the extension gate, the suffix order and the multisampling detection.
#include "Runtime/GfxDevice/GLES/Tests/GLESTestHelpers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"

#include <EGL/egl.h>
#include <algorithm>

namespace
{
class GLESEntryPoints : public GLESContextTest
{
protected:
    void TearDown() override
    {
        RefreshGlesExtensionString();
        GetGles2ExtensionFunctions().Clear();
        GetGles3ExtensionFunctions().Clear();
        SetCurrentGlesExtensions(nullptr);
        GLESContextTest::TearDown();
    }
};

bool Asked(const RecordingEntryPointLoader& loader, const std::string& name)
{
    return std::find(loader.asked.begin(), loader.asked.end(), name) != loader.asked.end();
}
} // namespace

TEST_F(GLESEntryPoints, MesaAnswersEveryNameSoTheExtensionStringGatesTheLookUp)
{
    ASSERT_TRUE(CreateContext(2));
    EXPECT_NE(nullptr, reinterpret_cast<void*>(eglGetProcAddress("glBogusFooEXT")));
    RefreshGlesExtensionString();
    EXPECT_EQ(nullptr, LoadGlesEntryPoint("glBogusFooEXT"));
    // A listed extension's function resolves; an unlisted vendor's does not.
    ASSERT_TRUE(GlesHasExtension("GL_OES_mapbuffer"));
    EXPECT_NE(nullptr, LoadGlesEntryPoint("glMapBufferOES"));
    ASSERT_FALSE(GlesHasExtension("GL_QCOM_alpha_test"));
    EXPECT_EQ(nullptr, LoadGlesEntryPoint("glAlphaFuncQCOM"));
}

TEST_F(GLESEntryPoints, TheES2InstanceNeverTakesAnUnsuffixedCoreNameOnAnES32Context)
{
    ASSERT_TRUE(CreateContext(2));
    RefreshGlesExtensionString();
    RecordingEntryPointLoader loader(false);
    LoadGles2EntryPoints();
    for (const char* core : {"glGenQueries", "glMapBufferRange", "glUnmapBuffer", "glFlushMappedBufferRange",
                             "glGetProgramBinary", "glDrawBuffers", "glDebugMessageControl"})
        EXPECT_FALSE(Asked(loader, core)) << core;
    EXPECT_TRUE(Asked(loader, "glMapBufferRangeEXT"));
    EXPECT_EQ(&GetGles2ExtensionFunctions(), &GetGlesExtensions());
    // The suffixed names go through the gate in order: the vendor-suffixed forms of a suffixed name
    // are never listed, so the loader is asked for the listed name only.
    EXPECT_FALSE(Asked(loader, "glDiscardFramebufferEXTKHR"));
}

TEST_F(GLESEntryPoints, TheES3InstanceHoldsTheCoreFunctionsAndBecomesCurrent)
{
    ASSERT_TRUE(CreateContext(3));
    RefreshGlesExtensionString();
    FillGLES30EntryPoints();
    const GlesExtensionFunctions& f = GetGlesExtensions();
    EXPECT_EQ(&GetGles3ExtensionFunctions(), &f);
    for (int i = 2; i <= 17; ++i)
        EXPECT_NE(nullptr, f.GetEntry(i)) << GetGlesExtensionEntryName(i);
    for (int i = 23; i <= 27; ++i)
        EXPECT_EQ(nullptr, f.GetEntry(i)) << GetGlesExtensionEntryName(i);
    EXPECT_EQ(nullptr, GetGles2ExtensionFunctions().GetEntry(9));
}

struct MultisampleCase
{
    const char* extensions;
    std::vector<std::string> missing;
    const char* entry17;  // null: the entry is null
    const char* entry25;
    const char* entry26;
    bool resolve, renderToTexture;
    int maxSamplesEnum;
};

class GLESMultisampleDetection : public GLESEntryPoints, public ::testing::WithParamInterface<MultisampleCase>
{
};

TEST_P(GLESMultisampleDetection, FillsThePairsOfTheListedExtensions)
{
    const MultisampleCase& c = GetParam();
    ASSERT_TRUE(CreateContext(2));
    FakeGLESDriver driver;
    driver.extensions = c.extensions;
    RefreshGlesExtensionString();
    RecordingEntryPointLoader loader;
    for (const std::string& m : c.missing)
        loader.missing.insert(m);
    LoadGles2EntryPoints();
    bool resolve = true, renderToTexture = true;
    int maxSamplesEnum = -1;
    DetectGles2Multisampling(resolve, renderToTexture, maxSamplesEnum);
    const GlesExtensionFunctions& f = GetGles2ExtensionFunctions();
    auto expected = [](const char* name) { return name ? RecordingEntryPointLoader::AddressOf(name) : nullptr; };
    EXPECT_EQ(expected(c.entry17), f.GetEntry(17));
    EXPECT_EQ(expected(c.entry25), f.GetEntry(25));
    EXPECT_EQ(expected(c.entry26), f.GetEntry(26));
    EXPECT_EQ(c.resolve, resolve);
    EXPECT_EQ(c.renderToTexture, renderToTexture);
    if (c.resolve || c.renderToTexture)
    {
        EXPECT_EQ(c.maxSamplesEnum, maxSamplesEnum);
    }
    // Without the discard extension its entry stays null.
    if (strstr(c.extensions, "GL_EXT_discard_framebuffer") == nullptr)
        EXPECT_EQ(nullptr, f.GetEntry(23));
    else
        EXPECT_EQ(expected("glDiscardFramebufferEXT"), f.GetEntry(23));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GLESMultisampleDetection,
    ::testing::Values(
        MultisampleCase{"GL_EXT_multisampled_render_to_texture", {}, "glRenderbufferStorageMultisampleEXT", nullptr,
                        "glFramebufferTexture2DMultisampleEXT", false, true, 0x8D57},
        MultisampleCase{"GL_APPLE_framebuffer_multisample GL_IMG_multisampled_render_to_texture", {},
                        "glRenderbufferStorageMultisampleIMG", "glResolveMultisampleFramebufferAPPLE",
                        "glFramebufferTexture2DMultisampleIMG", true, true, 0x9135},
        MultisampleCase{"GL_APPLE_framebuffer_multisample", {"glResolveMultisampleFramebufferAPPLE"}, nullptr, nullptr,
                        nullptr, false, false, 0},
        MultisampleCase{"GL_APPLE_framebuffer_multisample GL_EXT_discard_framebuffer", {},
                        "glRenderbufferStorageMultisampleAPPLE", "glResolveMultisampleFramebufferAPPLE", nullptr, true,
                        false, 0x8D57},
        MultisampleCase{"GL_OES_mapbuffer", {}, nullptr, nullptr, nullptr, false, false, 0}));

TEST_F(GLESEntryPoints, WithoutTheDiscardExtensionTheDiscardCapabilityIsOff)
{
    ASSERT_TRUE(CreateContext(2));
    FakePlatformAnswers platform;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps = GraphicsCaps();
    {
        FakeGLESDriver driver;
        driver.extensions = "GL_OES_mapbuffer GL_OES_packed_depth_stencil";
        LogRecorder console(LogRecorder::kConsole);
        RecordingEntryPointLoader loader;
        DetectGles20Caps(caps);
        EXPECT_EQ(nullptr, GetGlesExtensions().GetEntry(23));
        EXPECT_FALSE(caps.gles.hasDiscardFramebuffer);
        EXPECT_TRUE(caps.gles.hasMapBuffer);
    }
    caps = GraphicsCaps();
}

TEST(GLESEntryPointGate, ListsTheDefiningExtensionsOfSuffixedNamesOnly)
{
    ASSERT_NE(nullptr, GetGlesEntryPointExtensions("glDrawBuffersNV"));
    EXPECT_STREQ("GL_NV_draw_buffers", GetGlesEntryPointExtensions("glDrawBuffersNV")[0]);
    EXPECT_EQ(nullptr, GetGlesEntryPointExtensions("glDrawBuffers"));
    EXPECT_EQ(nullptr, GetGlesEntryPointExtensions("glMapBufferRange"));
}
