// The GLES test tools: the call layers, the context fixture's targets, readback, re-creation and
// golden comparison.
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"

#include <sys/stat.h>

namespace
{
class GLESTestTools : public GLESContextTest
{
};

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
} // namespace

TEST_F(GLESTestTools, LayersCountRecordAndSwallowCalls)
{
    ASSERT_TRUE(CreateContext(2));
    {
        GLESCountingLayer counts;
        counts.Install();
        GLES().Enable(GL_BLEND);
        GLES().Disable(GL_BLEND);
        GLES().Disable(GL_BLEND);
        EXPECT_EQ(1, counts.Count(kGLESCall_Enable));
        EXPECT_EQ(2, counts.Count(kGLESCall_Disable));
        EXPECT_EQ(3, counts.Total());
    }
    EXPECT_EQ(GetLinkedGLESFunctions().Enable, GLES().Enable); // destroying the layer restored the table
    {
        GLESRecordingLayer calls;
        calls.Install();
        GLES().BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
        GLES().PolygonOffset(1.5f, 2.0f);
        ASSERT_EQ(2u, calls.Calls().size());
        EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, calls.Calls()[0].args[1].i);
        EXPECT_EQ(1.5, calls.Calls()[1].args[0].f);
        EXPECT_EQ("glBlendFuncSeparate(770, 771, 1, 0)\nglPolygonOffset(1.5, 2)\n", calls.Describe());
    }
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ((GLint)GL_SRC_ALPHA, src); // the recording layer forwarded
    {
        GLESNoOpLayer none;
        none.Install();
        GLES().BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
        EXPECT_EQ(0, GLES().GetUniformLocation(1, "x")); // answers 0
        EXPECT_EQ(2, none.CallCount());
    }
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ((GLint)GL_SRC_ALPHA, src); // nothing reached GL
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
}

TEST_F(GLESTestTools, TargetsReadBackTopDownAndTheContextCanBeMadeAgain)
{
    ASSERT_TRUE(CreateContext(3));
    GLESTestTarget target;
    ASSERT_TRUE(target.Create(4, 2));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 1, 4, 1); // the top row
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const std::vector<uint8_t> rows = target.ReadTopDown();
    ASSERT_EQ(32u, rows.size());
    EXPECT_EQ(255, rows[2]);      // first row is the top: blue
    EXPECT_EQ(255, rows[16 + 0]); // second row: red
    GLint depthBits = 0, stencilBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depthBits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencilBits);
    EXPECT_EQ(24, depthBits);
    EXPECT_EQ(8, stencilBits);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_TRUE(glIsTexture(texture));
    target.Destroy();
    ASSERT_TRUE(RecreateContext());
    EXPECT_FALSE(glIsTexture(texture)); // a new context knows none of the old objects
    EXPECT_EQ(3, Level());
}

TEST_F(GLESTestTools, AGoldenMismatchWritesTheActualAndTheDifferenceImages)
{
    ASSERT_TRUE(CreateContext(2));
    std::vector<uint8_t> image(8 * 8 * 4, 0);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (uint8_t)(i % 4 == 3 ? 255 : (i * 7) % 256);
    const std::string folder = OutputFolder();
    ASSERT_TRUE(WriteRGBA8PNG(folder + "/roundtrip.png", 8, 8, image));
    int w = 0, h = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadRGBA8PNG(folder + "/roundtrip.png", w, h, back));
    EXPECT_EQ(8, w);
    EXPECT_EQ(image, back);

    // The texture-units golden is 24 x 8: a same-sized image two steps off passes, three fails.
    int gw = 0, gh = 0;
    std::vector<uint8_t> golden;
    ASSERT_TRUE(ReadRGBA8PNG(std::string(VOREL_GLES_GOLDEN_DIR) + "/texture-units.png", gw, gh, golden));
    std::vector<uint8_t> near = golden;
    near[0] = (uint8_t)(near[0] >= 2 ? near[0] - 2 : near[0] + 2);
    const char* update = getenv("VOREL_UPDATE_GOLDENS");
    if (update && strcmp(update, "1") == 0)
        return; // the switch rewrites goldens: nothing to compare
    EXPECT_TRUE(MatchesGolden("texture-units", gw, gh, near));
    std::vector<uint8_t> far = golden;
    far[5] = (uint8_t)(far[5] >= 3 ? far[5] - 3 : far[5] + 3);
    EXPECT_FALSE(MatchesGolden("texture-units", gw, gh, far));
    EXPECT_TRUE(FileExists(folder + "/texture-units-actual.png"));
    EXPECT_TRUE(FileExists(folder + "/texture-units-diff.png"));
    EXPECT_FALSE(MatchesGolden("no-such-golden", gw, gh, far));
}
