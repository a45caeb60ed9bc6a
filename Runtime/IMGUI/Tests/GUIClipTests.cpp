// The GUI clip stack: levels cut to their parents, the mouse re-expressed per level, the misuse
// reports, clipping and unclipping of points, and, during a repaint, the device state it loads
// (on the recording device) and the pixels it puts a quad on (on Mesa, both device levels).

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
int s_ScreenWidth = 160, s_ScreenHeight = 120;
int ScreenWidth() { return s_ScreenWidth; }
int ScreenHeight() { return s_ScreenHeight; }

const char kPushingMore[] = "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
const char kPoppingMore[] = "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)";
const char kInvalidPop[] = "Invalid GUIClip stack popping";
const char kEmptyPush[] = "GUIClip pushing empty stack not allowed.";
const char kBadMatrix[] =
    "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?";

// The screen rows answer 160 x 120 for the test and are restored afterwards.
class ScreenRows
{
public:
    ScreenRows()
    {
        m_Saved = GetPlayerLoopHooks();
        GetPlayerLoopHooks().ScreenManagerGetWidth = &ScreenWidth;
        GetPlayerLoopHooks().ScreenManagerGetHeight = &ScreenHeight;
    }
    ~ScreenRows() { GetPlayerLoopHooks() = m_Saved; }

private:
    PlayerLoopHooks m_Saved;
};

class GUIClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&m_Device);
        m_Device.SetStereoMode(0);
        // Counts from the bottom like both GL ES devices, so viewports are not flipped.
        m_Device.SetUsesGLClipSpace(true);
    }
    void TearDown() override { SetGfxDevice(m_Previous); }

    InputEvent MouseAt(int type, float x, float y, float dx = 0, float dy = 0)
    {
        InputEvent e;
        e.m_Type = type;
        e.m_MousePosition = Vector2f(x, y);
        e.m_Delta = Vector2f(dx, dy);
        return e;
    }

    ScreenRows m_Rows;
    GfxDeviceRecording m_Device;
    GfxDevice* m_Previous = nullptr;
    GUIClipState m_Clip;
};

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

// ---- the edge cases ----

class GUIClipEdgeTest;

struct ClipEdgeCase
{
    const char* label;
    std::function<void(GUIClipEdgeTest&, GUIClipState&)> check;
};
void PrintTo(const ClipEdgeCase& c, std::ostream* os) { *os << c.label; }

class GUIClipEdgeTest : public GUIClipTest, public ::testing::WithParamInterface<ClipEdgeCase>
{
public:
    using GUIClipTest::MouseAt;
};

TEST_P(GUIClipEdgeTest, Case) { GetParam().check(*this, m_Clip); }

INSTANTIATE_TEST_SUITE_P(
    Table, GUIClipEdgeTest,
    ::testing::Values(
        ClipEdgeCase{"GroupLeftOfItsParentKeepsTheParentEdgeAndLessScroll",
                     [](GUIClipEdgeTest& t, GUIClipState& c) {
                         InputEvent e = t.MouseAt(InputEvent::kMouseMove, 25, 30);
                         c.BeginOnGUI(e);
                         c.Push(e, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
                         c.Push(e, Rectf(-20, 10, 50, 40), Vector2f(3, 0), Vector2f(0, 0), false);
                         const GUIClipEntry& top = c.GetLevel(2);
                         EXPECT_EQ(top.m_PhysicalRect, Rectf(10, 20, 30, 40));
                         EXPECT_EQ(top.m_ScrollOffset, Vector2f(-17, 0));
                         EXPECT_EQ(top.m_GlobalScrollOffset, Vector2f(-17, 0));
                         EXPECT_EQ(top.m_Rect, Rectf(-20, 10, 50, 40));
                         // Content still lines up: local x 0 lies 20 left of the parent's edge (plus the scroll).
                         EXPECT_EQ(c.Unclip(Vector2f(0, 0)), Vector2f(-7, 20));
                         EXPECT_EQ(e.m_MousePosition, Vector2f(32, 10));
                         EXPECT_EQ(c.m_VisibleRect, Rectf(17, 0, 30, 40));
                         EXPECT_EQ(c.m_Enabled, 1);
                     }},
        ClipEdgeCase{"RectOutsideItsParentHasNoSizeAndNeverTheMouse",
                     [](GUIClipEdgeTest& t, GUIClipState& c) {
                         for (const Rectf& r : {Rectf(200, 10, 50, 50), Rectf(10, 150, 50, 50), Rectf(-80, 10, 50, 50)})
                         {
                             InputEvent e = t.MouseAt(InputEvent::kMouseDown, 20, 20);
                             c.BeginOnGUI(e);
                             c.Push(e, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
                             c.Push(e, r, Vector2f(0, 0), Vector2f(0, 0), false);
                             const Rectf p = c.GetTopmostRect();
                             EXPECT_TRUE(p.width == 0 || p.height == 0) << r.x << "," << r.y;
                             EXPECT_GE(p.width, 0);
                             EXPECT_GE(p.height, 0);
                             EXPECT_EQ(c.m_Enabled, 0);
                             for (float x = -100; x <= 300; x += 7)
                             {
                                 InputEvent m = t.MouseAt(InputEvent::kMouseDown, x, x * 0.5f);
                                 c.m_AbsoluteMousePosition = m.m_MousePosition;
                                 c.Reapply(m);
                                 EXPECT_EQ(c.m_Enabled, 0);
                             }
                         }
                     }},
        ClipEdgeCase{"OneExtraPushLogsOnceButNotForUsedOrIgnoredEvents",
                     [](GUIClipEdgeTest& t, GUIClipState& c) {
                         for (int type : {(int)InputEvent::kMouseDown, (int)InputEvent::kUsed, (int)InputEvent::kIgnore})
                         {
                             LogRecorder log(LogRecorder::kScriptLog);
                             InputEvent e = t.MouseAt(InputEvent::kMouseDown, 5, 5);
                             c.BeginOnGUI(e);
                             c.Push(e, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
                             e.m_Type = type;
                             c.EndOnGUI(e);
                             EXPECT_EQ(log.Count(kPushingMore), type == InputEvent::kMouseDown ? 1 : 0) << type;
                             EXPECT_EQ(log.Size(), type == InputEvent::kMouseDown ? 1u : 0u);
                             EXPECT_EQ(c.GetCount(), 1) << "one level removed";
                         }
                         LogRecorder balanced(LogRecorder::kScriptLog);
                         InputEvent e = t.MouseAt(InputEvent::kMouseDown, 5, 5);
                         c.BeginOnGUI(e);
                         c.EndOnGUI(e);
                         EXPECT_EQ(balanced.Size(), 0u);
                         c.ResetStack();
                         c.EndOnGUI(e);
                         EXPECT_EQ(balanced.Count(kPoppingMore), 1);
                     }},
        ClipEdgeCase{"PopOfTheBaseAndPushOnAnEmptyStackAreRefused",
                     [](GUIClipEdgeTest& t, GUIClipState& c) {
                         LogRecorder log(LogRecorder::kScriptLog);
                         InputEvent e = t.MouseAt(InputEvent::kMouseMove, 5, 5);
                         c.BeginOnGUI(e);
                         c.Pop(e);
                         EXPECT_EQ(log.Count(kInvalidPop), 1);
                         EXPECT_EQ(c.GetCount(), 1);
                         c.ResetStack();
                         c.Push(e, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
                         EXPECT_EQ(log.Count(kEmptyPush), 1);
                         EXPECT_EQ(c.GetCount(), 0);
                         EXPECT_EQ(c.Unclip(Vector2f(3, 4)), Vector2f(0, 0));
                         EXPECT_EQ(c.Clip(Rectf(1, 2, 3, 4)), Rectf(0, 0, 0, 0));
                         EXPECT_EQ(c.GetTopRect(), Rectf(0, 0, 0, 0));
                     }},
        ClipEdgeCase{"SingularMatrixIsRefusedAndThePreviousOneStays",
                     [](GUIClipEdgeTest& t, GUIClipState& c) {
                         LogRecorder log(LogRecorder::kScriptLog);
                         InputEvent e = t.MouseAt(InputEvent::kMouseMove, 40, 20);
                         c.BeginOnGUI(e);
                         c.SetMatrix(e, Scale(2, 2, 1));
                         EXPECT_EQ(e.m_MousePosition, Vector2f(20, 10));
                         c.SetMatrix(e, Scale(3, 3, 0));
                         EXPECT_EQ(log.Count(kBadMatrix), 1);
                         EXPECT_TRUE(CompareApproximately(c.m_Matrix, Scale(2, 2, 1), 1e-9f));
                         EXPECT_TRUE(CompareApproximately(c.m_InverseMatrix, Scale(0.5f, 0.5f, 1), 1e-7f));
                         EXPECT_EQ(e.m_MousePosition, Vector2f(20, 10));
                     }},
        ClipEdgeCase{"ScrollWheelKeepsItsDeltaOtherEventsGetLocalDeltas",
                     [](GUIClipEdgeTest& t, GUIClipState& c) {
                         for (int type : {(int)InputEvent::kScrollWheel, (int)InputEvent::kMouseDrag})
                         {
                             InputEvent e = t.MouseAt(type, 50, 50, 0, -3);
                             c.BeginOnGUI(e);
                             c.SetMatrix(e, Scale(2, 2, 1));
                             c.Push(e, Rectf(10, 10, 80, 80), Vector2f(0, 0), Vector2f(0, 0), false);
                             c.Push(e, Rectf(5, 5, 40, 40), Vector2f(-2, 0), Vector2f(0, 0), false);
                             // Under the matrix, 3 absolute pixels are 1.5 local ones.
                             EXPECT_EQ(e.m_Delta, type == InputEvent::kScrollWheel ? Vector2f(0, -3) : Vector2f(0, -1.5f));
                             c.Pop(e);
                             c.Pop(e);
                             EXPECT_EQ(e.m_Delta, type == InputEvent::kScrollWheel ? Vector2f(0, -3) : Vector2f(0, -1.5f));
                             c.EndOnGUI(e);
                             EXPECT_EQ(e.m_Delta, Vector2f(0, -3));
                             EXPECT_EQ(e.m_MousePosition, Vector2f(50, 50));
                         }
                     }}),
    [](const ::testing::TestParamInfo<ClipEdgeCase>& info) { return std::string(info.param.label); });

// ---- clip and unclip ----

struct NestedLevels
{
    Vector2f offset; // the top's scroll plus physical position
};

NestedLevels PushRandomLevels(GUIClipState& clip, InputEvent& e, std::mt19937& rng)
{
    std::uniform_real_distribution<float> position(-50.0f, 200.0f), size(10.0f, 400.0f), scroll(-30.0f, 30.0f);
    const int depth = 1 + int(rng() % 3);
    for (int i = 0; i < depth; ++i)
        clip.Push(e, Rectf(position(rng), position(rng), size(rng), size(rng)), Vector2f(scroll(rng), scroll(rng)),
                  Vector2f(0, 0), false);
    const GUIClipEntry& top = clip.GetLevel(clip.GetCount() - 1);
    return {top.m_ScrollOffset + Vector2f(top.m_PhysicalRect.x, top.m_PhysicalRect.y)};
}

TEST_F(GUIClipTest, UnclipUndoesClipUnderIdentityButNotUnderAScale)
{
    std::mt19937 rng(78);
    std::uniform_real_distribution<float> point(-500.0f, 500.0f);
    for (int i = 0; i < 1000; ++i)
    {
        InputEvent e = MouseAt(InputEvent::kLayout, 0, 0);
        m_Clip.BeginOnGUI(e);
        const bool scaled = i % 2 == 1;
        const float s = 1.0f + float(i % 5);
        if (scaled)
            m_Clip.SetMatrix(e, Scale(s, s, 1));
        const NestedLevels levels = PushRandomLevels(m_Clip, e, rng);
        const Vector2f p(point(rng), point(rng));
        const Vector2f back = m_Clip.Unclip(m_Clip.Clip(p));
        // Clip applies the inverse on the absolute side, Unclip the matrix on the local side: under
        // a scale s the offsets come back once instead of cancelling, p - (s - 1) * offset.
        const float k = scaled ? s - 1.0f : 0.0f;
        EXPECT_NEAR(back.x, p.x - k * levels.offset.x, 1e-3f) << i;
        EXPECT_NEAR(back.y, p.y - k * levels.offset.y, 1e-3f) << i;
        if (k != 0.0f && (levels.offset.x != 0 || levels.offset.y != 0))
        {
            EXPECT_GT(std::fabs(back.x - p.x) + std::fabs(back.y - p.y), 1e-3f) << i;
        }
        // Rectangles move without the matrix.
        const Rectf r(p.x, p.y, 7, 9);
        const Rectf u = m_Clip.Unclip(r);
        EXPECT_NEAR(u.x, p.x + levels.offset.x, 1e-3f);
        EXPECT_EQ(u.width, 7);
        m_Clip.ResetStack();
    }
}

// ---- the repaint state ----

// What a repaint of the top level must load: the orthographic projection over the level times the
// placement, built here from the level's values.
Matrix4x4f ExpectedProjection(const GUIClipEntry& level, const Matrix4x4f& gui, float hs, float vs, float tw, float th)
{
    auto round = [](float v) { return std::floor(v + 0.5f); };
    auto map = [&](float x, float y) {
        const Vector3f p = gui.MultiplyPoint3(Vector3f(x, y, 0));
        return Vector2f(p.x, p.y); // affine matrices only
    };
    const Rectf& r = level.m_PhysicalRect;
    const float sx = hs * round(std::max(0.0f, r.width)) / tw;
    const float sy = vs * round(std::max(0.0f, r.height)) / th;
    const Vector2f p = map(round(r.x - level.m_RenderOffset.x), round(r.y - level.m_RenderOffset.y));
    const Vector2f q = map(-level.m_ScrollOffset.x, -level.m_ScrollOffset.y);
    Matrix4x4f trs;
    trs.SetTRS(Vector3f(p.x * sx, p.y * sy, 0), Quaternionf(0, 0, 0, 1), Vector3f(sx, sy, 1));
    Matrix4x4f placement;
    MultiplyMatrix4x4(&trs, &gui, &placement);
    Matrix4x4f ortho;
    ortho.SetOrtho(q.x * sx, q.x * sx + round(r.width), q.y * sy + round(r.height), q.y * sy, -1, 100);
    Matrix4x4f result;
    MultiplyMatrix4x4(&ortho, &placement, &result);
    return result;
}

// The target pixel (x right, y down) a local point of the top level lands on.
Vector2f TargetPixel(const float* projection, const int viewport[4], const Vector2f& local)
{
    const float x = projection[0] * local.x + projection[4] * local.y + projection[12];
    const float y = projection[1] * local.x + projection[5] * local.y + projection[13];
    const float w = projection[3] * local.x + projection[7] * local.y + projection[15];
    return Vector2f(viewport[0] + (x / w + 1) * 0.5f * viewport[2], viewport[1] + (1 - (y / w + 1) * 0.5f) * viewport[3]);
}

struct RepaintCase
{
    const char* label;
    int stereo;
    Rectf group;
    Vector2f scroll, renderOffset;
    bool resetOffset;
    float scale;
};
void PrintTo(const RepaintCase& c, std::ostream* os) { *os << c.label; }

class GUIClipRepaintTest : public GUIClipTest, public ::testing::WithParamInterface<RepaintCase>
{
};

TEST_P(GUIClipRepaintTest, LoadsViewportProjectionWorldAndClipTexture)
{
    const RepaintCase& c = GetParam();
    m_Device.SetStereoMode(c.stereo);
    // The view of a camera far from the origin, as the last camera of a frame leaves it.
    Matrix4x4f cameraView;
    cameraView.SetIdentity();
    cameraView.m_Data[13] = 1000.0f;
    m_Device.SetViewMatrix(cameraView.m_Data);
    InputEvent e = MouseAt(InputEvent::kRepaint, 0, 0);
    m_Clip.BeginOnGUI(e);
    const float hs = c.stereo == 2 ? 0.5f : 1.0f, vs = c.stereo == 4 ? 0.5f : 1.0f;
    {
        const Matrix4x4f expected = ExpectedProjection(m_Clip.GetLevel(0), Scale(1, 1, 1), hs, vs, 160, 120);
        EXPECT_TRUE(CompareApproximately(expected, *reinterpret_cast<const Matrix4x4f*>(m_Device.GetProjectionMatrix()), 1e-6f));
        // The base level: local equals absolute, squeezed by the stereo scale.
        int viewport[4];
        m_Device.GetViewport(viewport);
        const Vector2f pixel = TargetPixel(m_Device.GetProjectionMatrix(), viewport, Vector2f(40, 30));
        EXPECT_NEAR(pixel.x, 40 * hs, 1e-2f);
        EXPECT_NEAR(pixel.y, 30 * vs, 1e-2f);
    }
    m_Clip.SetMatrix(e, Scale(c.scale, c.scale, 1));
    m_Device.ClearLog();
    m_Clip.Push(e, c.group, c.scroll, c.renderOffset, c.resetOffset);
    const GUIClipEntry& top = m_Clip.GetLevel(m_Clip.GetCount() - 1);

    int viewport[4];
    m_Device.GetViewport(viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 160);
    EXPECT_EQ(viewport[3], 120);
    const Matrix4x4f expected = ExpectedProjection(top, Scale(c.scale, c.scale, 1), 1, 1, 160, 120);
    const Matrix4x4f& loaded = *reinterpret_cast<const Matrix4x4f*>(m_Device.GetProjectionMatrix());
    EXPECT_TRUE(CompareApproximately(expected, loaded, 1e-6f));
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(CompareApproximately(*reinterpret_cast<const Matrix4x4f*>(m_Device.GetWorldMatrix()), identity, 1e-9f));
    EXPECT_TRUE(CompareApproximately(*reinterpret_cast<const Matrix4x4f*>(m_Device.GetViewMatrix()), identity, 1e-9f));

    // A local point lands where the GUI matrix puts (local + scroll + position - render offset).
    const Vector2f local(3, 4);
    const Vector2f pixel = TargetPixel(loaded.m_Data, viewport, local);
    EXPECT_NEAR(pixel.x, c.scale * (local.x + top.m_ScrollOffset.x + top.m_PhysicalRect.x - top.m_RenderOffset.x), 1e-2f);
    EXPECT_NEAR(pixel.y, c.scale * (local.y + top.m_ScrollOffset.y + top.m_PhysicalRect.y - top.m_RenderOffset.y), 1e-2f);

    // The clip texture matrix maps the visible rect onto the inner 14 x 14 texels.
    const Matrix4x4f& clipTexture = m_Device.GetBuiltinParamValues().GetMatrixParam(kShaderMatGUIClipTexture);
    const Rectf& v = m_Clip.m_VisibleRect;
    EXPECT_EQ(v, Rectf(-top.m_ScrollOffset.x, -top.m_ScrollOffset.y, top.m_PhysicalRect.width, top.m_PhysicalRect.height));
    const Vector3f corner = clipTexture.MultiplyPoint3(Vector3f(v.x, v.y, 0));
    const Vector3f far = clipTexture.MultiplyPoint3(Vector3f(v.x + v.width, v.y + v.height, 0));
    EXPECT_NEAR(corner.x, 0.0625f, 1e-5f);
    EXPECT_NEAR(corner.y, 0.0625f, 1e-5f);
    EXPECT_NEAR(far.x, 0.9375f, 1e-5f);
    EXPECT_NEAR(far.y, 0.9375f, 1e-5f);
    EXPECT_EQ(corner.z, 1.0f);
    EXPECT_EQ(clipTexture[3], 0.0f);
    EXPECT_EQ(clipTexture[15], 1.0f);
    EXPECT_EQ(m_Device.CountCalls("SetViewport"), 1);
    EXPECT_EQ(m_Device.CountCalls("SetProjectionMatrix"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GUIClipRepaintTest,
    ::testing::Values(RepaintCase{"Plain", 0, Rectf(20, 10, 60, 40), Vector2f(5, 0), Vector2f(0, 0), false, 1},
                      RepaintCase{"Scaled", 0, Rectf(20, 10, 60, 40), Vector2f(5, 0), Vector2f(0, 0), false, 2},
                      RepaintCase{"RenderOffset", 0, Rectf(30, 20, 50, 50), Vector2f(-4, 2), Vector2f(6, 8), false, 1},
                      RepaintCase{"ResetOffset", 0, Rectf(30, 20, 50, 50), Vector2f(-4, 2), Vector2f(6, 8), true, 1.5f},
                      RepaintCase{"StereoSideBySide", 2, Rectf(20, 10, 60, 40), Vector2f(0, 0), Vector2f(0, 0), false, 1},
                      RepaintCase{"StereoTopBottom", 4, Rectf(20, 10, 60, 40), Vector2f(0, 3), Vector2f(0, 0), false, 1}),
    [](const ::testing::TestParamInfo<RepaintCase>& info) { return std::string(info.param.label); });

TEST_F(GUIClipTest, OutsideARepaintNothingReachesTheDevice)
{
    InputEvent e = MouseAt(InputEvent::kMouseDown, 0, 0);
    m_Device.ClearLog();
    m_Clip.BeginOnGUI(e);
    m_Clip.Push(e, Rectf(1, 2, 3, 4), Vector2f(0, 0), Vector2f(0, 0), false);
    m_Clip.Pop(e);
    m_Clip.EndOnGUI(e);
    EXPECT_EQ(m_Device.CountCalls("SetViewport"), 0);
    EXPECT_EQ(m_Device.CountCalls("SetProjectionMatrix"), 0);
}

TEST(GUIClipTexture, EmptyRectsScaleToInfinity)
{
    const Matrix4x4f m = MakeGUIClipTextureMatrix(Rectf(0, 4, 0, -1));
    EXPECT_TRUE(std::isinf(m[0]) && m[0] > 0);
    EXPECT_TRUE(std::isinf(m[5]) && m[5] > 0);
    EXPECT_EQ(m[12], 0.0625f);
    EXPECT_STREQ(GetBuiltinMatrixParamName(kShaderMatGUIClipTexture), "_GUIClipTextureMatrix");
}

// ---- pixels ----

class GUIClipPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static const int kWidth = 160, kHeight = 120;

    bool CreateTarget()
    {
        m_Size = kWidth;
        glGenRenderbuffers(1, &m_ColorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_ColorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kWidth, kHeight);
        glGenRenderbuffers(1, &m_DepthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_DepthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, kWidth, kHeight);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ColorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
        if (GetParam() == 3)
        {
            m_BackColor30 = GLES30CreateColorSurface(nullptr, 0, m_ColorBuffer, kWidth, kHeight, true, 1, true);
            m_BackDepth30 = GLES30CreateDepthSurface(nullptr, 0, m_DepthBuffer, kWidth, kHeight, true, 1, true);
            GLES30GetFramebufferForSurfaces(m_BackColor30, m_BackDepth30, (int)m_Framebuffer);
            GLES30SetBackBufferSurfaces(m_BackColor30, m_BackDepth30);
        }
        else
        {
            m_BackColor = GLES20CreateColorSurface(nullptr, 0, m_ColorBuffer, kWidth, kHeight, true, 1, true);
            m_BackDepth = GLES20CreateDepthSurface(nullptr, 0, m_DepthBuffer, kWidth, kHeight, true, 1, true);
            GLES20GetFramebufferForSurfaces(m_BackColor, m_BackDepth, m_Framebuffer);
            GLES20SetBackBufferSurfaces(m_BackColor, m_BackDepth);
        }
        m_Device->InvalidateState();
        return true;
    }

    ScreenRows m_Rows;
};

TEST_P(GUIClipPixelTest, AQuadInAScrolledScaledGroupLandsOnItsPixels)
{
    ASSERT_TRUE(InstallDevice(GetParam(), GetParam() == 3 ? &CreateGfxDeviceGLES30 : &CreateGfxDeviceGLES20));
    ASSERT_TRUE(CreateTarget());
    struct Placement
    {
        Vector2f scroll;
        int left, top, right, bottom; // the white pixels, right and bottom exclusive
    };
    // The scroll moves content right: (5, 0) puts local 0 at 2 * (0 + 5 + 20) = 50.
    for (const Placement& p : {Placement{Vector2f(-5, 0), 30, 20, 50, 40}, Placement{Vector2f(5, 0), 50, 20, 70, 40}})
    {
        SCOPED_TRACE(p.scroll.x);
        DefaultState();
        const float black[4] = {0, 0, 0, 1};
        Gles().SetViewport(0, 0, kWidth, kHeight);
        Gles().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);

        GUIClipState clip;
        InputEvent e;
        e.m_Type = InputEvent::kRepaint;
        clip.BeginOnGUI(e);
        clip.SetMatrix(e, Scale(2, 2, 1));
        clip.Push(e, Rectf(20, 10, 60, 40), p.scroll, Vector2f(0, 0), false);
        std::vector<QuadVertex> quad;
        AppendQuad(quad, 0, 0, 10, 10, 0, 0xFFFFFFFF);
        DrawChunkQuads(quad);
        clip.Pop(e);
        clip.EndOnGUI(e);

        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        const std::vector<uint8_t> rgba = ReadPixelsTopDown(0, 0, kWidth, kHeight);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const bool white = rgba[(size_t(y) * kWidth + x) * 4] > 127;
                const bool edge = (std::abs(x - p.left) <= 1 || std::abs(x - (p.right - 1)) <= 1 ||
                                   std::abs(y - p.top) <= 1 || std::abs(y - (p.bottom - 1)) <= 1);
                const bool inside = x >= p.left && x < p.right && y >= p.top && y < p.bottom;
                if (!edge && white != inside)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(rgba[(size_t(p.top + 5) * kWidth + p.left + 5) * 4], 127);
        EXPECT_EQ(rgba[(size_t(p.top + 5) * kWidth + p.left - 5) * 4], 0);
        EXPECT_EQ(rgba[(size_t(p.bottom + 5) * kWidth + p.left + 5) * 4], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, GUIClipPixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param) + "0"; });
}
