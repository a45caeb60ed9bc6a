#include "Runtime/Core/Math/Frustum.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct DeviceFlags
{
    bool bottomUp;
    bool invertProjection;
    bool halfTexel;
    bool renderTexture;
};

class CameraUtilityDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
        GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, 640, 480)));
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        device.SetActiveRenderTexture(nullptr);
        SetGfxDevice(nullptr);
        GetRenderManager().SetWindowRect(m_SavedWindow);
        GetRenderManager().SetWindowPixelRect(RectRoundToInt(m_SavedWindow));
    }
    void Apply(const DeviceFlags& f)
    {
        device.SetUsesGLClipSpace(f.bottomUp);
        device.SetInvertProjectionMatrix(f.invertProjection);
        device.SetNeedsHalfTexelOffset(f.halfTexel);
        device.SetActiveRenderTexture(f.renderTexture ? &m_FakeTexture : nullptr);
        device.ClearLog();
    }
    Matrix4x4f Projection() const
    {
        Matrix4x4f m;
        memcpy(m.m_Data, device.GetProjectionMatrix(), sizeof(m.m_Data));
        return m;
    }
    std::vector<std::string> Setters() const
    {
        std::vector<std::string> out;
        for (const std::string& e : const_cast<GfxDeviceRecording&>(device).Log())
            if (e.compare(0, 3, "Set") == 0)
                out.push_back(e.substr(0, e.find('(')));
        return out;
    }

    GfxDeviceRecording device;
    int m_FakeTexture = 0;
    Rectf m_SavedWindow;
};
} // namespace

TEST_F(CameraUtilityDevice, FlipAndViewportFollowTheDeviceFlags)
{
    struct Case
    {
        DeviceFlags flags;
        Rectf rect;
        RectInt flipped;    // FlipRectForDevice of the rounded rect
        RectInt viewport;   // what SetGLViewport sets
    } cases[] = {
        // A top-down device flips against the 480-pixel screen.
        {{false, false, false, false}, Rectf(0, 0, 100, 50), RectInt(0, 430, 100, 50), RectInt(0, 430, 100, 50)},
        // Both GL ES devices (bottom-up, projection not inverted) leave it.
        {{true, false, false, false}, Rectf(0, 0, 100, 50), RectInt(0, 0, 100, 50), RectInt(0, 0, 100, 50)},
        {{true, false, true, false}, Rectf(0, 0, 100, 50), RectInt(0, 0, 100, 50), RectInt(0, 0, 100, 50)},
        // Bottom-up with an inverted projection flips again; a render texture never flips.
        {{true, true, false, false}, Rectf(10, 20, 30, 40), RectInt(10, 420, 30, 40), RectInt(10, 420, 30, 40)},
        {{false, false, false, true}, Rectf(10, 20, 30, 40), RectInt(10, 20, 30, 40), RectInt(10, 20, 30, 40)},
        // The viewport rounds width and height on their own; the flip then uses the rounded values.
        {{true, false, false, false}, Rectf(0.4f, 0, 10.4f, 10), RectInt(0, 0, 11, 10), RectInt(0, 0, 10, 10)},
        {{false, false, false, false}, Rectf(0.4f, 0, 10.4f, 10), RectInt(0, 470, 11, 10), RectInt(0, 470, 10, 10)},
        // A rectangle reaching above the screen is clamped at 0.
        {{false, false, false, false}, Rectf(0, 450, 10, 100), RectInt(0, 0, 10, 30), RectInt(0, 0, 10, 30)},
    };
    for (const Case& c : cases)
    {
        Apply(c.flags);
        RectInt r = RectRoundToInt(c.rect);
        FlipRectForDevice(device, r);
        EXPECT_EQ(c.flipped, r) << c.rect.y << " " << c.flags.bottomUp << c.flags.invertProjection;
        SetGLViewport(c.rect);
        int viewport[4];
        device.GetViewport(viewport);
        EXPECT_EQ(c.viewport, RectInt(viewport[0], viewport[1], viewport[2], viewport[3])) << c.rect.y;
    }
}

TEST_F(CameraUtilityDevice, PixelMatrixCarriesTheHalfTexelOffset)
{
    struct Case
    {
        DeviceFlags flags;
        bool flip;
        float dx, dy; // offsets in pixels that the translation moves by
    } cases[] = {
        {{true, false, false, false}, false, 0.0f, 0.0f},
        {{false, false, true, false}, false, -0.5f, -0.5f},
        {{false, false, true, false}, true, -0.5f, 0.5f},
        {{false, false, true, true}, false, 0.5f, 0.5f},
        {{false, false, true, true}, true, 0.5f, -0.5f},
    };
    const Rectf rect(0, 0, 200, 100);
    const Matrix4x4f plain = RectToOrthoMatrix(rect);
    Matrix4x4f expectedOrtho;
    expectedOrtho.SetOrtho(0, 200, 0, 100, -1, 100);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expectedOrtho[i], plain[i]);
    for (const Case& c : cases)
    {
        for (bool viewIdentity : {false, true})
        {
            Apply(c.flags);
            LoadPixelMatrix(rect, device, viewIdentity, c.flip);
            const Matrix4x4f m = Projection();
            EXPECT_FLOAT_EQ(plain[12] - c.dx * plain[0], m[12]) << c.flip;
            EXPECT_FLOAT_EQ(plain[13] - c.dy * plain[5], m[13]) << c.flip;
            EXPECT_EQ(plain[0], m[0]);
            const std::vector<std::string> expected =
                viewIdentity ? std::vector<std::string>{"SetProjectionMatrix", "SetViewMatrix"}
                             : std::vector<std::string>{"SetProjectionMatrix"};
            EXPECT_EQ(expected, Setters());
        }
    }
}

TEST_F(CameraUtilityDevice, FullScreenOrthoMatrix)
{
    // Without the half-texel flag: exactly the 0..1 orthographic matrix and an identity view.
    Apply({false, false, false, false});
    device.SetViewport(0, 0, 200, 100);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    Matrix4x4f expected;
    expected.SetOrtho(0, 1, 0, 1, -1, 100);
    Matrix4x4f m = Projection();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], m[i]) << i;
    const float* view = device.GetViewMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, view[i]);

    struct Case
    {
        bool renderTexture;
        bool ignoreOffset;
        float ox, oy;
    } cases[] = {{false, false, 0.5f / 200, -0.5f / 100},
                 {true, false, 0.5f / 200, 0.5f / 100},
                 {false, true, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Apply({false, false, true, c.renderTexture});
        device.SetViewport(0, 0, 200, 100);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, c.ignoreOffset);
        expected.SetOrtho(c.ox, c.ox + 1, c.oy, c.oy + 1, -1, 100);
        m = Projection();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(expected[i], m[i]) << i << " " << c.renderTexture;
    }
    // A zero viewport gives no offset instead of a division by zero.
    Apply({false, false, true, false});
    device.SetViewport(0, 0, 0, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    expected.SetOrtho(0, 1, 0, 1, -1, 100);
    m = Projection();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], m[i]) << i;
}

TEST_F(CameraUtilityDevice, ProjectingAPointInTheCameraPlaneFails)
{
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetIdentity();
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    const int viewport[4] = {0, 0, 100, 100};
    Vector3f out(7, 7, 7);
    // The view is the identity: a point at z = 0 has clip w = 0.
    EXPECT_FALSE(ProjectPointToViewport(Vector3f(3, 2, 0), cameraToWorld, projection, viewport, out));
    EXPECT_EQ(Vector3f(0, 0, 0), out);
    EXPECT_TRUE(ProjectPointToViewport(Vector3f(0, 0, -5), cameraToWorld, projection, viewport, out));
    EXPECT_FLOAT_EQ(50.0f, out.x);
    EXPECT_FLOAT_EQ(5.0f, out.z);
}

TEST_F(CameraUtilityDevice, FrustumPlanesAndMatrixRestoresFollowTheDevice)
{
    Apply({true, false, false, false});
    Matrix4x4f projection, view, world;
    projection.SetPerspective(50.0f, 1.5f, 0.5f, 40.0f);
    view.SetTRS(Vector3f(1, -2, 3), Normalize(Quaternionf(0.2f, 0.3f, -0.1f, 0.9f)), Vector3f(1, 1, 1));
    world.SetTranslate(Vector3f(4, 5, 6));
    device.SetProjectionMatrix(projection.m_Data);
    device.SetViewMatrix(view.m_Data);
    device.SetWorldMatrix(world.m_Data);

    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    SavedViewProjection savedViewProjection;
    SaveViewProjection(savedViewProjection);

    Matrix4x4f viewProjection;
    MultiplyMatrix4x4(&projection, &view, &viewProjection);
    Matrix4x4f clipToWorld;
    ASSERT_TRUE(InvertMatrix4x4Full(viewProjection, clipToWorld));
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(clipToWorld, corners);

    // Move everything away, then restore; the stored planes must be those of projection x view.
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.m_Data);
    device.SetProjectionMatrix(identity.m_Data);
    device.ClearLog();
    RestoreDeviceMatrices(saved);
    EXPECT_EQ((std::vector<std::string>{"SetViewMatrix", "SetWorldMatrix", "SetProjectionMatrix", "SetFrustumPlanes"}),
              Setters());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(world[i], device.GetWorldMatrix()[i]);
        EXPECT_EQ(view[i], device.GetViewMatrix()[i]);
        EXPECT_EQ(projection[i], device.GetProjectionMatrix()[i]);
    }
    float values[24];
    device.GetFrustumPlanes(values);
    Plane planes[6];
    for (int p = 0; p < 6; ++p)
        planes[p] = Plane(Vector3f(values[p * 4], values[p * 4 + 1], values[p * 4 + 2]), values[p * 4 + 3]);
    // Each corner lies on its three planes: left/right by x, bottom/top by y, near/far by z.
    for (int c = 0; c < 8; ++c)
    {
        int onPlanes = 0;
        for (int p = 0; p < 6; ++p)
            if (std::fabs(planes[p].GetDistanceToPoint(corners[c])) < 1e-4f * (1.0f + Magnitude(corners[c])))
                ++onPlanes;
        EXPECT_EQ(3, onPlanes) << c;
        for (int p = 0; p < 6; ++p)
            EXPECT_GT(planes[p].GetDistanceToPoint(corners[c]), -1e-3f) << c << " " << p;
    }

    device.SetViewMatrix(identity.m_Data);
    device.ClearLog();
    RestoreViewProjection(savedViewProjection);
    EXPECT_EQ((std::vector<std::string>{"SetViewMatrix", "SetProjectionMatrix", "SetFrustumPlanes"}), Setters());
    EXPECT_EQ(view[12], device.GetViewMatrix()[12]);
}
