// Screenshots on the real ES 2.0 device: the request rules, the file in the Documents folder read
// back with Pillow, super-sized captures over a fake camera list whose rendering depends on the
// projection (and over real cameras), the writer thread and the safe replacement of an existing file.

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Startup/PlayerHookOwners.h"
#include "Runtime/Player/HookOwners/RenderManagerPlayerHooks.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace
{
void RegisterScreenshotTestClasses()
{
    RegisterTextureClasses();
    RegisterCameraClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterScreenshotTestClasses));

enum { kWindow = 16 };

// A camera of the render manager's list. Rendering clears the window to a colour that encodes the
// sub-pixel shift of its projection: red the column offset j, green the row offset u (both times
// 60), and blue 255 over the left half of the window.
class FakeListedCamera : public RenderManagerCamera
{
public:
    explicit FakeListedCamera(int id, bool orthographic = false) : m_ID(id), m_Orthographic(orthographic)
    {
        ResetProjectionMatrix();
    }
    int GetInstanceID() const override { return m_ID; }
    Rectf GetNormalizedViewportRect() const override { return m_Normalized; }
    void SetNormalizedViewportRect(const Rectf& rect) override
    {
        m_Normalized = rect;
        ++viewportSets;
    }
    Rectf GetScreenViewportRect() const override { return Rectf(0, 0, kWindow, kWindow); }
    bool GetOrthographic() const override { return m_Orthographic; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        m_Projection = matrix;
        custom = true;
    }
    void ResetProjectionMatrix() override
    {
        m_Projection.SetIdentity();
        custom = false;
    }
    bool GetEnabled() const override { return true; }
    float GetDepth() const override { return 0.0f; }
    bool HasTargetTexture() const override { return false; }
    bool IsAspectAutomatic() const override { return false; }
    void ResetAspect() override {}
    bool GetStereoEnabled() const override { return false; }

    // The offsets (j / n, u / n) the projection carries, from the shift formula read backwards.
    void Offsets(float& column, float& row) const
    {
        const float dx = m_Orthographic ? -m_Projection.Get(0, 3) : m_Projection.Get(0, 2);
        const float dy = m_Orthographic ? -m_Projection.Get(1, 3) : m_Projection.Get(1, 2);
        column = dx * 0.5f * kWindow + 0.5f;
        row = dy * 0.5f * kWindow + 0.5f;
    }

    bool custom = false;
    int viewportSets = 0;
    Rectf m_Normalized = Rectf(0.0f, 0.0f, 1.0f, 1.0f);

private:
    int m_ID;
    bool m_Orthographic;
    Matrix4x4f m_Projection;
};

struct RenderLog
{
    FakeListedCamera* camera = nullptr;
    int n = 1;
    int renders = 0, repaints = 0;
    std::vector<std::pair<float, float>> offsets; // per render
    std::vector<float> biases;                    // the mip-mapped texture's bias per render
    Texture* mipMapped = nullptr;
    std::function<void()> afterFirstRender;
};
RenderLog* g_Log = nullptr;

void RenderFakeCameras()
{
    RenderLog& log = *g_Log;
    float column = 0, row = 0;
    log.camera->Offsets(column, row);
    log.offsets.push_back({column, row});
    if (log.mipMapped)
        log.biases.push_back(log.mipMapped->GetSettings().m_MipBias);
    // Offsets j / n map to j; the red and green channels carry j and u times 60.
    const float j = std::round(column * log.n), u = std::round(row * log.n);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(j * 60.0f / 255.0f, u * 60.0f / 255.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kWindow / 2, kWindow);
    glClearColor(j * 60.0f / 255.0f, u * 60.0f / 255.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    if (log.renders++ == 0 && log.afterFirstRender)
        log.afterFirstRender();
}

// Until the render manager renders cameras itself: every listed (real) camera records the shift its
// projection carries against the one its fields give, as tile offsets (j / n, u / n).
std::vector<std::pair<float, float>>* g_RealCameraOffsets = nullptr;

void RenderListedRealCameras()
{
    for (RenderManagerCamera* listed : GetRenderManager().GetCameras())
    {
        const Camera& camera = *static_cast<Camera*>(listed);
        const Matrix4x4f& projection = camera.GetProjectionMatrix();
        const Matrix4x4f field = camera.GetFieldProjectionMatrix(camera.GetNear(), camera.GetFar());
        const Rectf viewport = camera.GetScreenViewportRect();
        const float dx = projection.Get(0, 2) - field.Get(0, 2);
        const float dy = projection.Get(1, 2) - field.Get(1, 2);
        g_RealCameraOffsets->push_back({dx * 0.5f * viewport.width + 0.5f, dy * 0.5f * viewport.height + 0.5f});
    }
}

void RepaintFakeGUI()
{
    ++g_Log->repaints;
}

// A PNG read with Pillow: mode, size and the RGB of every pixel, top row first.
struct ReadImage
{
    std::string mode;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int yFromTop) const { return &rgb[(size_t(yFromTop) * width + x) * 3]; }
};

ReadImage ReadWithPillow(const std::string& path)
{
    ReadImage image;
    const std::string command = std::string(VOREL_PYTHON) + " -c \"import sys; from PIL import Image; "
                                "i = Image.open(sys.argv[1]); print(i.mode, i.width, i.height); "
                                "print(' '.join(str(v) for p in i.convert('RGB').getdata() for v in p))\" '" +
                                path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return image;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        text.append(buffer, got);
    pclose(pipe);
    std::istringstream in(text);
    in >> image.mode >> image.width >> image.height;
    int value;
    while (in >> value)
        image.rgb.push_back(uint8_t(value));
    return image;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ScreenshotTest : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        // An absolute data folder of the test's own (XDG ignores relative ones).
        char folder[] = "/tmp/vorel-screenshots-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Data = folder;
        m_Documents = m_Data + "/vorel";
        ASSERT_EQ(0, mkdir(m_Documents.c_str(), 0755));
        const char* previous = getenv("XDG_DATA_HOME");
        m_PreviousData = previous ? previous : "";
        m_HadData = previous != nullptr;
        setenv("XDG_DATA_HOME", m_Data.c_str(), 1);
        ASSERT_TRUE(StartDevice(kWindow));
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWindow, kWindow));
        GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, kWindow, kWindow)));
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        m_SavedRender = hooks.RenderManagerRenderCameras;
        m_SavedRepaint = hooks.GUIManagerDoRepaint;
        hooks.RenderManagerRenderCameras = &RenderFakeCameras;
        hooks.GUIManagerDoRepaint = &RepaintFakeGUI;
        g_Log = &m_Log;
        m_Log.camera = &m_Camera;
        GetRenderManager().AddCamera(&m_Camera);
    }

    void TearDown() override
    {
        SetScreenshotWriterHeld(false);
        WaitForScreenshotWriter();
        GetRenderManager().RemoveCamera(&m_Camera);
        GetRenderManager().SetWindowRect(Rectf(0, 0, 0, 0));
        GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, 0, 0)));
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks.RenderManagerRenderCameras = m_SavedRender;
        hooks.GUIManagerDoRepaint = m_SavedRepaint;
        g_Log = nullptr;
        if (!m_Data.empty())
            system(("rm -rf '" + m_Data + "'").c_str());
        if (m_HadData)
            setenv("XDG_DATA_HOME", m_PreviousData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        GLES20DeviceTest::TearDown();
    }

    // Renders the fake scene once into the back buffer (the single-image path reads what is there).
    void RenderOnce()
    {
        m_Log.n = 1;
        RenderFakeCameras();
    }

    void Capture(const std::string& name, int factor)
    {
        m_Log.n = std::min(std::max(factor, 1), 16);
        Application::CaptureScreenshot(name, factor);
        TakeScreenshot();
        WaitForScreenshotWriter();
    }

    std::string m_Data, m_Documents, m_PreviousData;
    bool m_HadData = false;
    RenderLog m_Log;
    FakeListedCamera m_Camera{-4242};
    void (*m_SavedRender)() = nullptr;
    void (*m_SavedRepaint)() = nullptr;
};

TEST_F(ScreenshotTest, FactorsAreClampedAndTheLastRequestOfAFrameWins)
{
    const struct
    {
        int requested, stored, side;
    } cases[] = {{0, 0, kWindow}, {1, 1, kWindow}, {17, 16, 16 * kWindow}, {-3, 0, kWindow}, {2, 2, 2 * kWindow}};
    for (const auto& c : cases)
    {
        Application::CaptureScreenshot("factor.png", c.requested);
        EXPECT_EQ(c.stored, GetPendingScreenshotSuperSize()) << c.requested;
        RenderOnce();
        m_Log.n = std::max(c.stored, 1);
        TakeScreenshot();
        EXPECT_FALSE(IsScreenshotPending());
        WaitForScreenshotWriter();
        const ReadImage image = ReadWithPillow(m_Documents + "/factor.png");
        EXPECT_EQ(c.side, image.width) << c.requested;
        EXPECT_EQ(c.side, image.height) << c.requested;
    }

    RenderOnce();
    Application::CaptureScreenshot("first.png", 0);
    Application::CaptureScreenshot("second.png", 0);
    TakeScreenshot();
    WaitForScreenshotWriter();
    EXPECT_FALSE(FileExists(m_Documents + "/first.png"));
    EXPECT_TRUE(FileExists(m_Documents + "/second.png"));
}

TEST_F(ScreenshotTest, TheFileIsAnUprightRGBImageOfTheRenderedPixels)
{
    RenderOnce();
    Capture("plain.png", 1);
    const ReadImage image = ReadWithPillow(m_Documents + "/plain.png");
    ASSERT_EQ("RGB", image.mode);
    ASSERT_EQ(kWindow, image.width);
    ASSERT_EQ(size_t(kWindow * kWindow * 3), image.rgb.size());
    // The rendered frame read back with GL, bottom row first.
    std::vector<uint8_t> frame(kWindow * kWindow * 4);
    glReadPixels(0, 0, kWindow, kWindow, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    for (int y = 0; y < kWindow; ++y)
        for (int x = 0; x < kWindow; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(frame[((kWindow - 1 - y) * kWindow + x) * 4 + c], image.At(x, y)[c])
                    << x << "," << y << " channel " << c;
    // Upright: the scissored blue half is the left one in the file.
    EXPECT_EQ(255, image.At(0, 0)[2]);
    EXPECT_EQ(0, image.At(kWindow - 1, 0)[2]);
}

// Every pixel of the window in a colour of its own (scissored clears), so that a flipped, mirrored
// or channel-swapped file differs from the golden in every row.
void RenderDistinctPixels()
{
    glEnable(GL_SCISSOR_TEST);
    for (int y = 0; y < kWindow; ++y)
        for (int x = 0; x < kWindow; ++x)
        {
            glScissor(x, y, 1, 1);
            glClearColor(float(x * 16 + 3) / 255.0f, float(y * 16 + 7) / 255.0f, float((x ^ y) * 15) / 255.0f,
                         float(255 - x - y) / 255.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    glDisable(GL_SCISSOR_TEST);
}

// The written file, byte for byte, against the file this writer produced for the same frame when
// the golden was made (VOREL_UPDATE_GOLDENS=1 rewrites it).
void ExpectSameBytesAsGolden(const std::string& written, const std::string& goldenName)
{
    const std::string golden = std::string(VOREL_SCREENSHOT_GOLDEN_DIR) + "/" + goldenName;
    const std::string bytes = ReadFileText(written);
    ASSERT_FALSE(bytes.empty()) << written;
    if (getenv("VOREL_UPDATE_GOLDENS"))
    {
        std::ofstream(golden, std::ios::binary) << bytes;
        return;
    }
    ASSERT_TRUE(FileExists(golden)) << golden;
    EXPECT_TRUE(bytes == ReadFileText(golden)) << written << " differs from " << golden;
}

TEST_F(ScreenshotTest, TheFilesOfAFixedFrameAreByteForByteTheGoldens)
{
    RenderDistinctPixels();
    Capture("fixed.png", 1);
    ExpectSameBytesAsGolden(m_Documents + "/fixed.png", "fixed-frame.png");

    Capture("fixed-x3.png", 3);
    ExpectSameBytesAsGolden(m_Documents + "/fixed-x3.png", "fixed-frame-x3.png");
}

TEST_F(ScreenshotTest, SuperSizedTilesInterleaveAndEverythingIsRestored)
{
    Texture2D* mipMapped = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    Texture2D* plain = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    ScopedObject keepMipMapped(mipMapped), keepPlain(plain);
    ASSERT_TRUE(mipMapped->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask));
    ASSERT_TRUE(plain->InitTexture(8, 8, kTexFormatRGBA32, 0));
    mipMapped->GetSettings().m_MipBias = 0.25f;
    plain->GetSettings().m_MipBias = 0.5f;
    m_Log.mipMapped = mipMapped;
    SetUserAnisoLimits(2, 9);
    Matrix4x4f custom;
    custom.SetIdentity();
    m_Camera.SetProjectionMatrix(custom); // a custom projection before: computed again after
    m_Camera.m_Normalized = Rectf(0.1f, 0.2f, 0.5f, 0.6f);

    for (int n : {2, 4})
    {
        m_Log.offsets.clear();
        m_Log.biases.clear();
        m_Log.renders = m_Log.repaints = 0;
        Capture("super.png", n);
        ASSERT_EQ(n * n, m_Log.renders);
        EXPECT_EQ(n * n, m_Log.repaints);
        // Offsets in floating point: every tile (j, u) in row order, j / n apart.
        for (int u = 0; u < n; ++u)
            for (int j = 0; j < n; ++j)
            {
                EXPECT_NEAR(float(j) / n, m_Log.offsets[u * n + j].first, 1e-4f) << n << " " << j << "," << u;
                EXPECT_NEAR(float(u) / n, m_Log.offsets[u * n + j].second, 1e-4f) << n << " " << j << "," << u;
            }
        for (float bias : m_Log.biases)
            EXPECT_NEAR(0.25f - (1.0f + std::log2(float(n))), bias, 1e-6f) << n;
        EXPECT_FLOAT_EQ(0.25f, mipMapped->GetSettings().m_MipBias);
        EXPECT_FLOAT_EQ(0.5f, plain->GetSettings().m_MipBias);
        int minimum = 0, maximum = 0;
        GetUserAnisoLimits(minimum, maximum);
        EXPECT_EQ(2, minimum);
        EXPECT_EQ(9, maximum);
        EXPECT_FALSE(m_Camera.custom);
        EXPECT_FLOAT_EQ(0.1f, m_Camera.m_Normalized.x);
        EXPECT_FLOAT_EQ(0.6f, m_Camera.m_Normalized.height);

        const ReadImage image = ReadWithPillow(m_Documents + "/super.png");
        ASSERT_EQ(n * kWindow, image.width);
        ASSERT_EQ(n * kWindow, image.height);
        // Result column X, row Y (bottom-up) holds tile (X mod n, Y mod n); the file is top-down.
        for (int yFromTop = 0; yFromTop < image.height; ++yFromTop)
            for (int x = 0; x < image.width; ++x)
            {
                const int y = image.height - 1 - yFromTop;
                const uint8_t* p = image.At(x, yFromTop);
                ASSERT_NEAR((x % n) * 60, p[0], 1) << n << " at " << x << "," << y;
                ASSERT_NEAR((y % n) * 60, p[1], 1) << n << " at " << x << "," << y;
                ASSERT_EQ(x / n < kWindow / 2 ? 255 : 0, p[2]) << n << " at " << x << "," << y;
            }
    }
}

TEST_F(ScreenshotTest, OrthographicCamerasShiftByTheTranslationAndVanishedCamerasAreSkipped)
{
    FakeListedCamera orthographic(-4343, true), vanishing(-4444);
    GetRenderManager().RemoveCamera(&m_Camera);
    GetRenderManager().AddCamera(&orthographic);
    GetRenderManager().AddCamera(&vanishing);
    m_Log.camera = &orthographic;
    m_Log.afterFirstRender = [&] { GetRenderManager().RemoveCamera(&vanishing); };
    Capture("ortho.png", 2);
    GetRenderManager().RemoveCamera(&orthographic);
    ASSERT_EQ(4u, m_Log.offsets.size());
    EXPECT_NEAR(0.5f, m_Log.offsets[1].first, 1e-4f);
    EXPECT_NEAR(0.5f, m_Log.offsets[2].second, 1e-4f);
    // The vanished camera was left alone after it left the list.
    EXPECT_EQ(0, vanishing.viewportSets);
    EXPECT_TRUE(vanishing.custom);
    EXPECT_FALSE(orthographic.custom);
    EXPECT_EQ(1, orthographic.viewportSets);
    GetRenderManager().AddCamera(&m_Camera);
}

TEST_F(ScreenshotTest, SuperSizedCapturesShiftRealCamerasAndRestoreThem)
{
    GetRenderManager().RemoveCamera(&m_Camera);
    GameObject* gameObject = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    ASSERT_NE(nullptr, gameObject);
    Camera* camera = static_cast<Camera*>(gameObject->QueryComponentExactClass(ClassID::Camera));
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(1u, GetRenderManager().GetCameras().size());
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    std::vector<std::pair<float, float>> offsets;
    g_RealCameraOffsets = &offsets;
    GetPlayerLoopHooks().RenderManagerRenderCameras = &RenderListedRealCameras;
    Capture("real.png", 2);
    ASSERT_EQ(4u, offsets.size());
    for (int u = 0; u < 2; ++u)
        for (int j = 0; j < 2; ++j)
        {
            EXPECT_NEAR(float(j) / 2, offsets[size_t(u * 2 + j)].first, 1e-4f) << j << "," << u;
            EXPECT_NEAR(float(u) / 2, offsets[size_t(u * 2 + j)].second, 1e-4f) << j << "," << u;
        }
    EXPECT_TRUE(camera->IsProjectionAutomatic());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.5f, 1.0f), camera->GetNormalizedViewportRect());
    g_RealCameraOffsets = nullptr;
    DestroyGameObjectHierarchy(*gameObject);
    EXPECT_TRUE(GetRenderManager().GetCameras().empty());
    GetRenderManager().AddCamera(&m_Camera);
}

namespace
{
std::vector<int>* g_PassRenders = nullptr;
void NoCameraCulling(RenderManagerCamera&, CullResults&) {}
void RecordPassRender(RenderManagerCamera& camera, CullResults&, int)
{
    g_PassRenders->push_back(camera.GetInstanceID());
}
} // namespace

TEST_F(ScreenshotTest, SuperSizedCapturesThroughTheRenderManagerDrawOnlyScreenCameras)
{
    GetRenderManager().RemoveCamera(&m_Camera);
    GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    GameObject* mirror = CreateGameObjectWithComponents("Mirror", {"Transform", "Camera"});
    ASSERT_TRUE(eye && mirror);
    Camera* screen = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
    Camera* textured = static_cast<Camera*>(mirror->QueryComponentExactClass(ClassID::Camera));
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(8);
    texture->SetHeight(8);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    textured->SetTargetTexture(texture);
    ASSERT_EQ(2u, GetRenderManager().GetCameras().size());

    std::vector<int> renders;
    g_PassRenders = &renders;
    RenderManagerCameraHooks& rows = GetRenderManagerCameraHooks();
    const RenderManagerCameraHooks savedRows = rows;
    rows.CameraCull = &NoCameraCulling;
    rows.CameraRender = &RecordPassRender;
    GetPlayerLoopHooks().RenderManagerRenderCameras = &RenderManagerRenderCameras;
    Capture("passes.png", 2);
    EXPECT_EQ(std::vector<int>(4, screen->GetInstanceID()), renders);
    EXPECT_TRUE(screen->IsProjectionAutomatic());
    rows = savedRows;
    g_PassRenders = nullptr;
    DestroyGameObjectHierarchy(*eye);
    DestroyGameObjectHierarchy(*mirror);
    DeleteObjectLocked(texture);
    GetRenderManager().AddCamera(&m_Camera);
}

TEST_F(ScreenshotTest, NamesStayInsideTheDocumentsFolder)
{
    RenderOnce();
    Capture("/rooted.png", 0);
    EXPECT_TRUE(FileExists(m_Documents + "/rooted.png"));
    LogRecorder log;
    for (const char* name : {"../escape.png", "a/../../escape.png", "..", ""})
    {
        Application::CaptureScreenshot(name, 0);
        EXPECT_FALSE(IsScreenshotPending()) << name;
        EXPECT_TRUE(log.Contains(std::string("Failed to capture screen shot: ") + name)) << name;
    }
    EXPECT_FALSE(FileExists(m_Data + "/escape.png"));
}

TEST_F(ScreenshotTest, ImagesBeyondTheLargestTextureSideAreRefused)
{
    GetRenderManager().SetWindowRect(Rectf(0, 0, 1100, 8));
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, 1100, 8)));
    LogRecorder log;
    Application::CaptureScreenshot("huge.png", 16);
    TakeScreenshot();
    WaitForScreenshotWriter();
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_EQ(0, m_Log.renders);
    EXPECT_TRUE(log.Contains("Failed to capture screen shot"));
    EXPECT_FALSE(FileExists(m_Documents + "/huge.png"));
}

TEST_F(ScreenshotTest, TheWriterRunsOffTheMainThreadAndIsJoinedAtCleanUp)
{
    RenderOnce();
    SetScreenshotWriterHeld(true);
    Application::CaptureScreenshot("later.png", 0);
    TakeScreenshot();
    // The capture returned while the writer is held: no file yet.
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_FALSE(FileExists(m_Documents + "/later.png"));
    SetScreenshotWriterHeld(false);
    WaitForScreenshotWriter();
    EXPECT_TRUE(FileExists(m_Documents + "/later.png"));

    RegisterPlayerHookOwners();
    RegisterPlatformPlayerHooks();
    EXPECT_EQ(&WaitForScreenshotWriter, GetPlayerLoopHooks().WaitForScreenshotWriter);
}

TEST_F(ScreenshotTest, AFailedWriteKeepsTheExistingFile)
{
    const std::string path = m_Documents + "/kept.png";
    {
        std::ofstream old(path, std::ios::binary);
        old << "the previous screenshot";
    }
    // The temporary file cannot be made: a folder holds its name.
    ASSERT_EQ(0, mkdir((path + ".tmp").c_str(), 0755));
    RenderOnce();
    LogRecorder log;
    Capture("kept.png", 0);
    EXPECT_TRUE(log.Contains("Failed to store screen shot"));
    EXPECT_EQ("the previous screenshot", ReadFileText(path));
}
} // namespace
