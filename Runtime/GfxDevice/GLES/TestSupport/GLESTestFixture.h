#pragma once

// The GL ES test fixture: a Mesa context of level 2 or 3 (EGL surfaceless, llvmpipe through
// LIBGL_ALWAYS_SOFTWARE=1), framebuffer-object targets of a given size (RGBA8 colour, 24-bit depth
// with 8-bit stencil), destruction and re-creation of the context, readback into top-down RGBA8
// rows, PNG output and comparison with golden PNGs. Every test ends with glGetError answering
// GL_NO_ERROR (checked in TearDown).
//
// Goldens live in Runtime/GfxDevice/GLES/Tests/Goldens. Running the tests with
// VOREL_UPDATE_GOLDENS=1 rewrites every golden a test compares with. On a mismatch the actual
// image and a difference image go to the test's output folder: $VOREL_TEST_OUTPUT_DIR, else
// "gles-test-output" in the working folder, one sub-folder per test.

#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// An RGBA8 + D24S8 framebuffer object.
class GLESTestTarget
{
public:
    GLESTestTarget() = default;
    ~GLESTestTarget() { Destroy(); }
    GLESTestTarget(const GLESTestTarget&) = delete;
    GLESTestTarget& operator=(const GLESTestTarget&) = delete;

    bool Create(int width, int height);
    void Destroy();
    void Bind() const;
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    unsigned Framebuffer() const { return m_Framebuffer; }
    // The whole target as top-down RGBA8 rows (binds it).
    std::vector<uint8_t> ReadTopDown() const;

private:
    int m_Width = 0, m_Height = 0;
    unsigned m_Framebuffer = 0, m_Color = 0, m_Depth = 0;
};

// Reads the bound framebuffer's rectangle into top-down RGBA8 rows.
std::vector<uint8_t> ReadPixelsTopDown(int x, int y, int width, int height);

bool WriteRGBA8PNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
bool ReadRGBA8PNG(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
// Largest per-channel difference, and the difference image (|a - b| per channel, alpha 255).
int CompareRGBA8(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::vector<uint8_t>* diff);

class GLESContextTest : public ::testing::Test
{
protected:
    void TearDown() override;

    // Makes a context of the level current (skips the test when EGL cannot make one).
    bool CreateContext(int esLevel);
    // Destroys the context and makes a new one of the same level (the lost-context case).
    bool RecreateContext();
    void DestroyContext() { m_Context.Destroy(); }
    GLTestContext& Context() { return m_Context; }
    int Level() const { return m_Level; }

    // A test that provokes GL errors on purpose: the driver's error reports do not fail it.
    void ExpectGLErrors() { m_GLErrorsExpected = true; }

    // The folder of this test's output, created on demand.
    std::string OutputFolder() const;
    // Compares rows with the golden PNG "<name>.png" (per-channel tolerance); on a mismatch writes
    // "<name>-actual.png" and "<name>-diff.png" to the output folder. Rewrites the golden instead
    // under VOREL_UPDATE_GOLDENS=1.
    ::testing::AssertionResult MatchesGolden(const std::string& name, int width, int height,
                                             const std::vector<uint8_t>& rgba, int tolerance = 2);

private:
    GLTestContext m_Context;
    int m_Level = 0;
    // GL errors the driver had reported when the context was made (the devices report them
    // through the debug output, which the tests ask for).
    int64_t m_GLErrorsAtStart = -1;
    bool m_GLErrorsExpected = false;
};

// Compiles and links a program from two texts with raw GL; 0 (and the log in error) on failure.
unsigned CompileTestProgram(const char* vertexSource, const char* fragmentSource, std::string& error,
                            const char* const* attributes = nullptr, int attributeCount = 0);

class GfxDevice;

// For benchmarks: makes a Mesa context of the level (2 or 3) current in context and a device of
// that level on it, with logs silenced, fresh capabilities and no program-binary cache. Aborts when
// no context can be made.
GfxDevice* CreateBenchmarkDeviceGLES(GLTestContext& context, int level);
struct GraphicsCaps;
// For benchmarks whose fixtures each keep a device of their own: makes the fixture's context
// current and puts back everything process-wide the device reads (capabilities, the extension
// table of its level, the current device) with its cached GL state invalidated, so that a
// benchmark starts from the same state whichever fixture ran before it.
void MakeBenchmarkDeviceCurrentGLES(GLTestContext& context, GfxDevice* device, const GraphicsCaps& caps, int level);
