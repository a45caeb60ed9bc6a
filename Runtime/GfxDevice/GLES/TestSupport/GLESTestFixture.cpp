#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GLES/GLErrorReportingGLES.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GLES/ES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <GLES3/gl3.h>
#include <png.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace GLESTestFixtureDetail
{
void MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
}
} // namespace GLESTestFixtureDetail

bool GLESTestTarget::Create(int width, int height)
{
    Destroy();
    m_Width = width;
    m_Height = height;
    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glGenRenderbuffers(1, &m_Color);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
    glGenRenderbuffers(1, &m_Depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, width, height);
    return complete;
}

void GLESTestTarget::Destroy()
{
    if (m_Framebuffer)
        glDeleteFramebuffers(1, &m_Framebuffer);
    if (m_Color)
        glDeleteRenderbuffers(1, &m_Color);
    if (m_Depth)
        glDeleteRenderbuffers(1, &m_Depth);
    m_Framebuffer = m_Color = m_Depth = 0;
}

void GLESTestTarget::Bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glViewport(0, 0, m_Width, m_Height);
}

std::vector<uint8_t> GLESTestTarget::ReadTopDown() const
{
    Bind();
    return ReadPixelsTopDown(0, 0, m_Width, m_Height);
}

std::vector<uint8_t> ReadPixelsTopDown(int x, int y, int width, int height)
{
    std::vector<uint8_t> bottomUp((size_t)width * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> rows(bottomUp.size());
    const size_t stride = (size_t)width * 4;
    for (int r = 0; r < height; ++r)
        memcpy(&rows[(size_t)r * stride], &bottomUp[(size_t)(height - 1 - r) * stride], stride);
    return rows;
}

bool WriteRGBA8PNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    if (rgba.size() < (size_t)width * height * 4)
        return false;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)width;
    image.height = (png_uint_32)height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

bool ReadRGBA8PNG(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    width = (int)image.width;
    height = (int)image.height;
    return true;
}

int CompareRGBA8(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::vector<uint8_t>* diff)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    if (diff)
        diff->assign(a.size(), 0);
    for (size_t i = 0; i < a.size(); ++i)
    {
        const int d = std::abs((int)a[i] - (int)b[i]);
        worst = std::max(worst, d);
        if (diff)
            (*diff)[i] = (i % 4 == 3) ? 255 : (uint8_t)std::min(255, d * 16);
    }
    return worst;
}

void GLESContextTest::TearDown()
{
    if (m_Context.IsCreated())
    {
        m_Context.MakeCurrent();
        EXPECT_EQ((unsigned)GL_NO_ERROR, (unsigned)glGetError()) << "the test left a GL error";
    }
    if (m_GLErrorsAtStart >= 0 && !m_GLErrorsExpected)
    {
        EXPECT_EQ(m_GLErrorsAtStart, GetReportedGLErrorCountGLES())
            << "the driver reported GL errors, the last: " << GetLastReportedGLErrorGLES();
    }
    m_Context.Destroy();
}

bool GLESContextTest::CreateContext(int esLevel)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::string error;
    m_Level = esLevel;
    if (!m_Context.Create(esLevel, error))
    {
        ADD_FAILURE() << "no GL ES " << esLevel << " context: " << error;
        return false;
    }
    RequestGLErrorReportingGLES(true);
    if (m_GLErrorsAtStart < 0)
        m_GLErrorsAtStart = GetReportedGLErrorCountGLES();
    return true;
}

bool GLESContextTest::RecreateContext()
{
    m_Context.Destroy();
    return CreateContext(m_Level);
}

std::string GLESContextTest::OutputFolder() const
{
    const char* root = getenv("VOREL_TEST_OUTPUT_DIR");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string(root && *root ? root : "gles-test-output") + "/" +
                         (info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("unknown"));
    for (char& c : folder)
        if (c == '\\')
            c = '_';
    GLESTestFixtureDetail::MakeFolders(folder);
    return folder;
}

::testing::AssertionResult GLESContextTest::MatchesGolden(const std::string& name, int width, int height,
                                                          const std::vector<uint8_t>& rgba, int tolerance)
{
    const std::string golden = std::string(VOREL_GLES_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = getenv("VOREL_UPDATE_GOLDENS");
    if (update && strcmp(update, "1") == 0)
    {
        if (!WriteRGBA8PNG(golden, width, height, rgba))
            return ::testing::AssertionFailure() << "cannot write the golden " << golden;
        return ::testing::AssertionSuccess();
    }
    int gw = 0, gh = 0;
    std::vector<uint8_t> expected;
    if (!ReadRGBA8PNG(golden, gw, gh, expected))
        return ::testing::AssertionFailure() << "no golden " << golden << " (run with VOREL_UPDATE_GOLDENS=1)";
    std::vector<uint8_t> diff;
    const int worst = (gw == width && gh == height) ? CompareRGBA8(rgba, expected, &diff) : 256;
    if (worst <= tolerance)
        return ::testing::AssertionSuccess();
    const std::string folder = OutputFolder();
    WriteRGBA8PNG(folder + "/" + name + "-actual.png", width, height, rgba);
    if (!diff.empty())
        WriteRGBA8PNG(folder + "/" + name + "-diff.png", width, height, diff);
    return ::testing::AssertionFailure() << name << ": largest channel difference " << worst << " above "
                                         << tolerance << "; images in " << folder;
}

unsigned CompileTestProgram(const char* vertexSource, const char* fragmentSource, std::string& error,
                            const char* const* attributes, int attributeCount)
{
    auto compile = [&](GLenum type, const char* source) -> GLuint {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
        {
            char log[2048] = {0};
            glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            error += log;
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs)
    {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    for (int i = 0; i < attributeCount; ++i)
        glBindAttribLocation(program, (GLuint)i, attributes[i]);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        char log[2048] = {0};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        error += log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

namespace
{
int SilentLogOutput(int, const char*, va_list)
{
    return 0;
}
}

GfxDevice* CreateBenchmarkDeviceGLES(GLTestContext& context, int level)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::string error;
    if (!context.Create(level, error))
        abort();
    SetLogOutputCallback(&SilentLogOutput);
    InitBuiltinShaderParamNames();
    GetGraphicsCaps() = GraphicsCaps();
    SetCurrentGlesExtensions(nullptr);
    GfxDevice* device = level == 3 ? CreateGfxDeviceGLES30() : CreateGfxDeviceGLES20();
    GetGraphicsCaps().gles.hasProgramBinaryCache = false;
    return device;
}

void MakeBenchmarkDeviceCurrentGLES(GLTestContext& context, GfxDevice* device, const GraphicsCaps& caps, int level)
{
    context.MakeCurrent();
    GetGraphicsCaps() = caps;
    SetCurrentGlesExtensions(level == 3 ? &GetGles3ExtensionFunctions() : &GetGles2ExtensionFunctions());
    // The binding mirror is process-wide: what it holds was bound in the context current before.
    ResetBufferMirrorForContextGLES(level == 3);
    SetGfxDevice(device);
    device->InvalidateState();
}
