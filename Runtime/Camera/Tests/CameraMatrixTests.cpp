// The camera's matrices, conversions and culling values against independent computations in
// double precision (the classic perspective and orthographic formulas, GLU's projection, the
// Gribb-Hartmann plane extraction), and the caches' recomputation counts.

#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullingParameters.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <cstddef>
#include <random>

namespace
{
struct Matrix4d
{
    double m[16] = {}; // column-major
    double& At(int row, int column) { return m[row + column * 4]; }
};

void ExpectRelative(const Matrix4d& expected, const Matrix4x4f& actual, double tolerance, const char* what)
{
    for (int i = 0; i < 16; ++i)
    {
        const double scale = std::max(1.0, std::fabs(expected.m[i]));
        EXPECT_NEAR(expected.m[i], actual[i], tolerance * scale) << what << " element " << i;
    }
}

Matrix4d ToDouble(const Matrix4x4f& m)
{
    Matrix4d d;
    for (int i = 0; i < 16; ++i)
        d.m[i] = m[i];
    return d;
}

Matrix4d Multiply(const Matrix4d& a, const Matrix4d& b)
{
    Matrix4d out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[r + k * 4] * b.m[k + c * 4];
            out.m[r + c * 4] = sum;
        }
    return out;
}

// Row sums of Gribb and Hartmann: left r3 + r0, right r3 - r0, bottom r3 + r1, top r3 - r1,
// near r3 + r2, far r3 - r2; normalized.
void GribbHartmann(const Matrix4d& m, double planes[6][4])
{
    const int rows[6] = {0, 0, 1, 1, 2, 2};
    const double signs[6] = {1, -1, 1, -1, 1, -1};
    for (int p = 0; p < 6; ++p)
    {
        double length = 0.0;
        for (int c = 0; c < 4; ++c)
            planes[p][c] = m.m[3 + c * 4] + signs[p] * m.m[rows[p] + c * 4];
        length = std::sqrt(planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] + planes[p][2] * planes[p][2]);
        for (double& value : planes[p])
            value /= length;
    }
}

class CameraMatrixTest : public CameraTest
{
protected:
    void Place(const Vector3f& position, const Quaternionf& rotation)
    {
        TransformOf(*camera).SetPosition(position);
        TransformOf(*camera).SetRotation(rotation);
    }
};
} // namespace

TEST_F(CameraMatrixTest, PerspectiveAndOrthographicEqualTheirFormulas)
{
    struct Case
    {
        float fov, aspect, nearClip, farClip;
    } cases[] = {{60, 4.0f / 3.0f, 0.3f, 1000}, {90, 1, 0.01f, 100}, {20, 2.5f, 1, 5000}, {150, 0.5f, 0.1f, 10}};
    for (const Case& c : cases)
    {
        camera->SetAspect(c.aspect);
        camera->SetFieldOfView(c.fov);
        camera->SetNearClipPlane(c.nearClip);
        camera->SetFarClipPlane(c.farClip);
        camera->SetOrthographic(false);
        const double f = 1.0 / std::tan(double(c.fov) * M_PI / 360.0);
        const double n = c.nearClip, fa = c.farClip;
        Matrix4d expected;
        expected.At(0, 0) = f / double(c.aspect);
        expected.At(1, 1) = f;
        expected.At(2, 2) = (fa + n) / (n - fa);
        expected.At(2, 3) = 2.0 * fa * n / (n - fa);
        expected.At(3, 2) = -1.0;
        ExpectRelative(expected, camera->GetProjectionMatrix(), 1e-6, "perspective");

        camera->SetOrthographic(true);
        camera->SetOrthographicSize(c.fov / 10.0f);
        const double s = c.fov / 10.0, a = c.aspect;
        const double l = -s * a, r = s * a, b = -s, t = s;
        Matrix4d ortho;
        ortho.At(0, 0) = 2.0 / (r - l);
        ortho.At(0, 3) = -(r + l) / (r - l);
        ortho.At(1, 1) = 2.0 / (t - b);
        ortho.At(1, 3) = -(t + b) / (t - b);
        ortho.At(2, 2) = -2.0 / (fa - n);
        ortho.At(2, 3) = -(fa + n) / (fa - n);
        ortho.At(3, 3) = 1.0;
        ExpectRelative(ortho, camera->GetProjectionMatrix(), 1e-6, "orthographic");
    }
}

TEST_F(CameraMatrixTest, ViewIsTheFlippedInverseOfPositionAndRotationWhateverTheScale)
{
    Camera* scaled = MakeCamera("Scaled");
    const Vector3f position(3, -2, 7);
    const Quaternionf rotation = Normalize(Quaternionf(0.2f, 0.5f, -0.1f, 0.8f));
    Place(position, rotation);
    TransformOf(*scaled).SetPosition(position);
    TransformOf(*scaled).SetRotation(rotation);
    TransformOf(*scaled).SetLocalScale(Vector3f(2, 3, 4));
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    EXPECT_TRUE(CompareApproximately(view, scaled->GetWorldToCameraMatrix(), 1e-6f));
    // The camera's own +z axis looks down camera-space -z, and its position maps to the origin.
    const Vector3f forward = TransformOf(*camera).TransformDirection(Vector3f(0, 0, 1));
    const Vector3f ahead = view.MultiplyPoint3(position + forward * 5.0f);
    EXPECT_NEAR(0.0f, ahead.x, 1e-5f);
    EXPECT_NEAR(0.0f, ahead.y, 1e-5f);
    EXPECT_NEAR(-5.0f, ahead.z, 1e-5f);
}

TEST_F(CameraMatrixTest, WorldToScreenEqualsGluProjectAndScreenToWorldInvertsIt)
{
    camera->SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.7f, 0.6f));
    Place(Vector3f(1, 2, -3), Normalize(Quaternionf(0.1f, -0.3f, 0.05f, 0.9f)));
    const Matrix4d view = ToDouble(camera->GetWorldToCameraMatrix());
    const Matrix4d projection = ToDouble(camera->GetProjectionMatrix());
    const RectInt rounded = RectRoundToInt(camera->GetScreenViewportRect(true));
    const GLint viewport[4] = {GLint(rounded.x), GLint(rounded.y), GLint(rounded.width), GLint(rounded.height)};
    const Vector3f position = camera->GetPosition();
    const Vector3f forward = TransformOf(*camera).TransformDirection(Vector3f(0, 0, 1));

    const Vector3f right = TransformOf(*camera).TransformDirection(Vector3f(1, 0, 0));
    const Vector3f up = TransformOf(*camera).TransformDirection(Vector3f(0, 1, 0));
    const float halfHeight = std::tan(60.0f * float(M_PI) / 360.0f);
    const float halfWidth = halfHeight * camera->GetAspect();

    // Points inside the frustum (and a little around it), 0.5 to 200 units ahead.
    std::mt19937 random(61);
    std::uniform_real_distribution<float> unit(-1.2f, 1.2f);
    std::uniform_real_distribution<float> depth(0.5f, 200.0f);
    int compared = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const float d = depth(random);
        const Vector3f p = position + right * (unit(random) * halfWidth * d) + up * (unit(random) * halfHeight * d) +
                           forward * d;
        GLdouble wx, wy, wz;
        ASSERT_EQ(GL_TRUE, gluProject(p.x, p.y, p.z, view.m, projection.m, viewport, &wx, &wy, &wz));
        bool ok = false;
        const Vector3f screen = camera->WorldToScreenPoint(p, &ok);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(wx, screen.x, 1e-3) << i;
        EXPECT_NEAR(wy, screen.y, 1e-3) << i;
        const float distance = Dot(p - position, forward);
        EXPECT_NEAR(distance, screen.z, 1e-4f * distance) << i;
        const Vector3f back = camera->ScreenToWorldPoint(screen);
        const float tolerance = 1e-4f * Magnitude(p - position);
        EXPECT_NEAR(p.x, back.x, tolerance) << i;
        EXPECT_NEAR(p.y, back.y, tolerance) << i;
        EXPECT_NEAR(p.z, back.z, tolerance) << i;
        ++compared;
    }
    EXPECT_EQ(10000, compared);
}

// The conversions keep the rounded viewport between calls: after each change of what the viewport
// is made from, a conversion answers as the viewport made afresh gives (the cache compared with the
// uncached computation, bit for bit). The rows run in order, each from the state the one before
// left: the window's size changes while the camera draws elsewhere, its target texture is resized
// and destroyed under it, its rectangle is written by CopyFrom and its target texture by reading
// stored bytes, outside the setters.
TEST_F(CameraMatrixTest, ConversionsFollowEveryInputOfTheViewport)
{
    Place(Vector3f(1, 2, -10), Quaternionf::identity);
    RenderTexture* texture = MakeTexture(256, 128);
    RenderTexture* other = MakeTexture(100, 300);
    RenderTexture* doomed = MakeTexture(64, 48);
    const CameraRenderBuffer surface{nullptr, MakeSurface(320, 200)};
    const CameraRenderBuffer surfaceDepth{nullptr, MakeSurface(320, 200, false)};
    const CameraRenderBuffer backBuffer{};
    Camera* source = MakeCamera("Source");
    source->SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    // Stored bytes that differ from the camera's state at their row only in the target texture:
    // reading writes the field directly and leaves the colour buffers alone.
    const Rectf pastTheTarget(0.5f, -0.5f, 1, 1);
    Camera* stranger = MakeCamera("Stored");
    stranger->SetTargetTexture(texture);
    stranger->SetNormalizedViewportRect(pastTheTarget);
    const std::vector<uint8_t> stored = WriteObjectBytes(*stranger);
    ServiceAnswers().display1HasSurface = true;
    ServiceAnswers().displayCount = 2;
    struct Case
    {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"normalized rectangle", [&] { camera->SetNormalizedViewportRect(Rectf(0.25f, 0.1f, 0.5f, 0.8f)); }},
        {"window size", [&] { GetRenderManager().SetWindowRect(Rectf(0, 0, 800, 300)); }},
        {"window origin only", [&] { GetRenderManager().SetWindowRect(Rectf(30, 40, 800, 300)); }},
        {"target texture", [&] { camera->SetTargetTexture(texture); }},
        {"another texture", [&] { camera->SetTargetTexture(other); }},
        {"target texture resized", [&] { other->SetWidth(150); }},
        {"window resized while drawing to a texture", [&] { GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480)); }},
        {"back to the window", [&] { camera->SetTargetTexture(nullptr); }},
        {"a texture whose surfaces are not made yet", [&] { camera->SetTargetTexture(texture); }},
        {"back to the window again", [&] { camera->SetTargetTexture(nullptr); }},
        {"colour surface of its own", [&] { camera->SetTargetBuffers(1, &surface, surfaceDepth); }},
        {"window resized while drawing to the surface", [&] { GetRenderManager().SetWindowRect(Rectf(0, 0, 900, 600)); }},
        {"back to the back buffer", [&] { camera->SetTargetBuffers(1, &backBuffer, backBuffer); }},
        {"rectangle copied from another camera", [&] { camera->CopyFrom(*source); }},
        {"target display", [&] { camera->SetTargetDisplay(1); }},
        {"display loses its surface", [&] { ServiceAnswers().display1HasSurface = false; }},
        {"normalized rectangle past the target", [&] { camera->SetNormalizedViewportRect(pastTheTarget); }},
        {"back to the main display", [&] { camera->SetTargetDisplay(0); }},
        {"target texture read from stored bytes", [&] { ASSERT_TRUE(ReadObjectBytes(*camera, stored)); }},
        {"back to the window once more", [&] { camera->SetTargetTexture(nullptr); }},
        {"a texture to be destroyed", [&] { camera->SetTargetTexture(doomed); }},
        {"target texture destroyed", [&] { DeleteObjectLocked(doomed); }},
        {"window resized after the target was destroyed", [&] { GetRenderManager().SetWindowRect(Rectf(0, 0, 500, 700)); }},
    };
    const Vector3f point(3, 1, 4);
    for (Case& c : cases)
    {
        camera->WorldToScreenPoint(point);
        c.change();
        const RectInt r = RectRoundToInt(camera->GetScreenViewportRect(true));
        const int viewport[4] = {r.x, r.y, r.width, r.height};
        Vector3f expected;
        ASSERT_TRUE(ProjectPointToViewport(point, camera->GetCameraToWorldMatrix(), camera->GetWorldToClipMatrix(), viewport,
                                           expected))
            << c.what;
        const Vector3f screen = camera->WorldToScreenPoint(point);
        EXPECT_EQ(expected.x, screen.x) << c.what;
        EXPECT_EQ(expected.y, screen.y) << c.what;
        EXPECT_EQ(expected.z, screen.z) << c.what;
        const Vector3f viewportPoint = camera->WorldToViewportPoint(point);
        EXPECT_EQ((expected.x - float(viewport[0])) / float(viewport[2]), viewportPoint.x) << c.what;
    }
    camera->SetTargetDisplay(0);
}

// The conversions keep the view's inverse between calls: after each write of the view matrix, the
// inverse and a conversion answer as a fresh inverse of the current view gives, bit for bit.
TEST_F(CameraMatrixTest, ConversionsFollowEveryWriteOfTheViewMatrix)
{
    Place(Vector3f(1, 2, -10), Quaternionf::identity);
    Camera* source = MakeCamera("Source");
    TransformOf(*source).SetPosition(Vector3f(-3, 7, 2));
    TransformOf(*source).SetRotation(Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f)));
    Matrix4x4f explicitView;
    explicitView.SetTRInverse(Vector3f(5, -1, 3), Normalize(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f)));
    Matrix4x4f otherView;
    otherView.SetTRInverse(Vector3f(0, 4, -6), Normalize(Quaternionf(0.3f, 0.0f, 0.0f, 0.95f)));
    const Vector3f point(3, 1, 4);
    struct Case
    {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"transform moved", [&] { TransformOf(*camera).SetPosition(Vector3f(2, -1, -8)); }},
        {"transform turned", [&] { TransformOf(*camera).SetRotation(Normalize(Quaternionf(0.1f, 0.2f, 0, 0.97f))); }},
        {"explicit view", [&] { camera->SetWorldToCameraMatrix(explicitView); }},
        {"another explicit view", [&] { camera->SetWorldToCameraMatrix(otherView); }},
        {"view reset to the transform", [&] { camera->ResetWorldToCameraMatrix(); }},
        {"explicit view again", [&] { camera->SetWorldToCameraMatrix(explicitView); }},
        {"copied from another camera with a current view", [&] {
             source->WorldToScreenPoint(point);
             camera->CopyFrom(*source);
         }},
    };
    for (Case& c : cases)
    {
        camera->WorldToScreenPoint(point);
        c.change();
        Matrix4x4f cameraToWorld;
        ASSERT_TRUE(InvertMatrix4x4Full(camera->GetWorldToCameraMatrix(), cameraToWorld)) << c.what;
        EXPECT_EQ(0, std::memcmp(cameraToWorld.m_Data, camera->GetCameraToWorldMatrix().m_Data, sizeof(cameraToWorld.m_Data)))
            << c.what;
        const RectInt r = RectRoundToInt(camera->GetScreenViewportRect(true));
        const int viewport[4] = {r.x, r.y, r.width, r.height};
        Vector3f expected;
        ASSERT_TRUE(ProjectPointToViewport(point, cameraToWorld, camera->GetWorldToClipMatrix(), viewport, expected))
            << c.what;
        const Vector3f screen = camera->WorldToScreenPoint(point);
        EXPECT_EQ(expected.x, screen.x) << c.what;
        EXPECT_EQ(expected.y, screen.y) << c.what;
        EXPECT_EQ(expected.z, screen.z) << c.what;
    }
}

TEST_F(CameraMatrixTest, PointInTheCameraPlaneProjectsToZeroAndFails)
{
    Place(Vector3f(0, 0, 0), Quaternionf::identity);
    bool ok = true;
    const Vector3f screen = camera->WorldToScreenPoint(Vector3f(3, 4, 0), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(0.0f, screen.x);
    EXPECT_EQ(0.0f, screen.y);
    EXPECT_EQ(0.0f, screen.z);
}

TEST_F(CameraMatrixTest, ScreenPointRayRunsFromNearToNearPlusOneAndFallsBackWhenUnprojectionFails)
{
    Place(Vector3f(1, 1, 1), Normalize(Quaternionf(0.0f, 0.3f, 0.0f, 0.95f)));
    const Vector3f pixel(100, 300, 0);
    const CameraRay ray = camera->ScreenPointToRay(pixel);
    const Vector3f nearPoint = camera->ScreenToWorldPoint(Vector3f(pixel.x, pixel.y, camera->GetNear()));
    const Vector3f farPoint = camera->ScreenToWorldPoint(Vector3f(pixel.x, pixel.y, camera->GetNear() + 1.0f));
    EXPECT_NEAR(0.0f, Magnitude(ray.origin - nearPoint), 1e-5f);
    EXPECT_NEAR(0.0f, Magnitude(ray.direction - Normalize(farPoint - nearPoint)), 1e-5f);
    EXPECT_NEAR(1.0f, Magnitude(ray.direction), 1e-6f);

    // A projection that cannot be inverted fails every unprojection.
    Matrix4x4f singular;
    singular.SetZero();
    camera->SetProjectionMatrix(singular);
    const CameraRay fallback = camera->ScreenPointToRay(pixel);
    EXPECT_EQ(camera->GetPosition(), fallback.origin);
    EXPECT_EQ(Vector3f(0, 0, 1), fallback.direction);
    const Vector3f none = camera->ScreenToWorldPoint(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(0, 0, 0), none);
}

TEST_F(CameraMatrixTest, ViewportToCameraPointAndProjectedPixelScaleFollowTheirFormulas)
{
    camera->SetNearClipPlane(0.5f);
    camera->SetFarClipPlane(50.0f);
    const Vector3f v(0.25f, 0.75f, 10.0f);
    // Independently: the clip point through the inverse projection in double precision.
    const Matrix4d projection = ToDouble(camera->GetProjectionMatrix());
    GLdouble inverse[16];
    {
        // gluUnProject with identity view inverts the projection for one point: use it on the
        // normalized coordinates mapped to a unit viewport.
        const GLdouble identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const GLint unit[4] = {0, 0, 1, 1};
        const double t = (v.z - 0.5) / 50.0;
        GLdouble x, y, z;
        ASSERT_EQ(GL_TRUE, gluUnProject(v.x, v.y, t, identity, projection.m, unit, &x, &y, &z));
        const Vector3f point = camera->ViewportToCameraPoint(v);
        EXPECT_NEAR(x, point.x, 1e-4);
        EXPECT_NEAR(y, point.y, 1e-4);
        EXPECT_EQ(v.z, point.z);
        (void)inverse;
    }
    // Width of the pixel rectangle at the far distance: 2 * far * tan(fov / 2) * aspect.
    const double expected = 2.0 * 50.0 * std::tan(60.0 * M_PI / 360.0) * camera->GetAspect();
    EXPECT_NEAR(expected, camera->GetProjectedPixelScale(), expected * 1e-4);
}

TEST_F(CameraMatrixTest, EachCacheIsRebuiltOncePerChange)
{
    auto readAll = [&]() {
        for (int i = 0; i < 3; ++i)
            camera->GetWorldToClipMatrix();
        camera->GetProjectionMatrix();
        camera->GetWorldToCameraMatrix();
    };
    readAll();
    Camera::RecomputeCounts before = camera->GetRecomputeCounts();
    readAll();
    EXPECT_EQ(before.view, camera->GetRecomputeCounts().view);
    EXPECT_EQ(before.projection, camera->GetRecomputeCounts().projection);
    EXPECT_EQ(before.clip, camera->GetRecomputeCounts().clip);

    // Moving the Transform reaches the camera through the transform-changed message.
    TransformOf(*camera).SetPosition(Vector3f(1, 2, 3));
    readAll();
    EXPECT_EQ(before.view + 1, camera->GetRecomputeCounts().view);
    EXPECT_EQ(before.projection, camera->GetRecomputeCounts().projection);
    EXPECT_EQ(before.clip + 1, camera->GetRecomputeCounts().clip);

    const std::function<void()> setters[] = {
        [&] { camera->SetFieldOfView(45.0f); }, [&] { camera->SetNearClipPlane(0.5f); },
        [&] { camera->SetFarClipPlane(500.0f); }, [&] { camera->SetOrthographicSize(3.0f); },
        [&] { camera->SetOrthographic(true); },    [&] { camera->SetAspect(1.5f); },
        [&] { camera->ResetAspect(); },            [&] { camera->ResetProjectionMatrix(); }};
    for (const auto& set : setters)
    {
        before = camera->GetRecomputeCounts();
        set();
        readAll();
        EXPECT_EQ(before.view, camera->GetRecomputeCounts().view);
        EXPECT_EQ(before.projection + 1, camera->GetRecomputeCounts().projection);
        EXPECT_EQ(before.clip + 1, camera->GetRecomputeCounts().clip);
    }
    before = camera->GetRecomputeCounts();
    camera->ResetWorldToCameraMatrix();
    readAll();
    EXPECT_EQ(before.view + 1, camera->GetRecomputeCounts().view);
    EXPECT_EQ(before.clip + 1, camera->GetRecomputeCounts().clip);
}

TEST_F(CameraMatrixTest, ObliqueCustomProjectionKeepsThePreviousFrustumForTheSkybox)
{
    camera->SetAspect(1.0f);
    const Matrix4x4f fieldSkybox = camera->GetSkyboxProjectionMatrix(0.1f);
    Matrix4x4f fieldExpected;
    fieldExpected.SetPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(fieldExpected, fieldSkybox, 1e-6f));

    // A standard off-centre frustum becomes the skybox's, re-planed to the asked near distance.
    Matrix4x4f offCentre;
    offCentre.SetFrustum(-0.2f, 0.4f, 0.3f, -0.1f, 0.3f, 1000.0f);
    camera->SetProjectionMatrix(offCentre);
    EXPECT_FALSE(camera->IsFrustumAutomatic());
    Matrix4x4f replanned;
    replanned.SetFrustum(-0.2f * 2.0f, 0.4f * 2.0f, 0.3f * 2.0f, -0.1f * 2.0f, 0.6f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(replanned, camera->GetSkyboxProjectionMatrix(0.6f), 1e-5f));

    // An oblique matrix changes the projection but not the skybox's frustum.
    Matrix4x4f oblique = offCentre;
    oblique[2] = 0.25f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_EQ(0.25f, camera->GetProjectionMatrix()[2]);
    EXPECT_TRUE(CompareApproximately(replanned, camera->GetSkyboxProjectionMatrix(0.6f), 1e-5f));
    oblique[2] = 0.0f;
    oblique[6] = 0.5f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_TRUE(CompareApproximately(replanned, camera->GetSkyboxProjectionMatrix(0.6f), 1e-5f));

    camera->ResetProjectionMatrix();
    EXPECT_TRUE(camera->IsFrustumAutomatic());
    EXPECT_TRUE(CompareApproximately(fieldExpected, camera->GetSkyboxProjectionMatrix(0.1f), 1e-6f));
    EXPECT_TRUE(CompareApproximately(camera->GetFieldProjectionMatrix(0.3f, 1000.0f), camera->GetProjectionMatrix(), 1e-6f));
}

TEST_F(CameraMatrixTest, CustomViewHoldsUntilReset)
{
    Matrix4x4f custom;
    custom.SetTranslate(Vector3f(5, 6, 7));
    camera->SetWorldToCameraMatrix(custom);
    TransformOf(*camera).SetPosition(Vector3f(-4, 0, 9));
    EXPECT_TRUE(CompareApproximately(custom, camera->GetWorldToCameraMatrix(), 0.0f + 1e-9f));
    camera->ResetWorldToCameraMatrix();
    EXPECT_NEAR(4.0f, camera->GetWorldToCameraMatrix()[12], 1e-6f);
    EXPECT_NEAR(9.0f, camera->GetWorldToCameraMatrix()[14], 1e-6f); // z flipped
}

TEST_F(CameraMatrixTest, ProjectionPlanesComeFromADiagonalCustomMatrixOnly)
{
    EXPECT_EQ(0.3f, camera->GetProjectionNear());
    Matrix4x4f custom;
    custom.SetPerspective(50.0f, 1.2f, 2.0f, 300.0f);
    camera->SetProjectionMatrix(custom);
    EXPECT_NEAR(2.0f, camera->GetProjectionNear(), 1e-3f);
    EXPECT_NEAR(300.0f, camera->GetProjectionFar(), 0.5f);
    Matrix4x4f rotated = custom;
    rotated.Get(0, 1) = 0.1f;
    camera->SetProjectionMatrix(rotated);
    EXPECT_EQ(0.3f, camera->GetProjectionNear());
    EXPECT_EQ(1000.0f, camera->GetProjectionFar());
}

TEST_F(CameraMatrixTest, CullingPlanesEqualAnIndependentExtractionWithExactNearAndFar)
{
    Place(Vector3f(2, -1, 4), Normalize(Quaternionf(0.3f, 0.1f, -0.2f, 0.9f)));
    camera->SetNearClipPlane(0.5f);
    camera->SetFarClipPlane(200.0f);
    CullingParameters parameters;
    camera->FillCullingParameters(parameters);
    ASSERT_EQ(6, parameters.cullingPlaneCount);

    const Matrix4d clip = Multiply(ToDouble(camera->GetProjectionMatrix()), ToDouble(camera->GetWorldToCameraMatrix()));
    double planes[6][4];
    GribbHartmann(clip, planes);
    for (int p = 0; p < 4; ++p)
    {
        const Plane& plane = parameters.cullingPlanes[p];
        EXPECT_NEAR(planes[p][0], plane.normal.x, 1e-5) << p;
        EXPECT_NEAR(planes[p][1], plane.normal.y, 1e-5) << p;
        EXPECT_NEAR(planes[p][2], plane.normal.z, 1e-5) << p;
        EXPECT_NEAR(planes[p][3], plane.distance, 1e-4) << p;
    }
    const Vector3f position(2, -1, 4);
    const Vector3f forward = TransformOf(*camera).TransformDirection(Vector3f(0, 0, 1));
    const Plane& nearPlane = parameters.cullingPlanes[kPlaneFrustumNear];
    const Plane& farPlane = parameters.cullingPlanes[kPlaneFrustumFar];
    EXPECT_NEAR(0.0f, Magnitude(nearPlane.normal - forward), 1e-5f);
    EXPECT_NEAR(0.0f, nearPlane.GetDistanceToPoint(position + forward * 0.5f), 1e-4f);
    EXPECT_NEAR(0.0f, Magnitude(farPlane.normal + forward), 1e-5f);
    EXPECT_NEAR(0.0f, farPlane.GetDistanceToPoint(position + forward * 200.0f), 1e-3f);
    // The extracted near plane agrees with the exact one in direction.
    EXPECT_NEAR(planes[4][0], nearPlane.normal.x, 1e-4);
    EXPECT_NEAR(planes[5][2], farPlane.normal.z, 1e-4);
}

TEST_F(CameraMatrixTest, LayerDistancesArePlanarOffsetsOrSphericalValuesAsStored)
{
    Place(Vector3f(0, 0, 10), Quaternionf::identity);
    float distances[Camera::kLayerCount] = {};
    distances[3] = 40.0f;
    distances[31] = 7.0f;
    camera->SetLayerCullDistances(distances);
    CullingParameters planar;
    camera->FillCullingParameters(planar);
    EXPECT_EQ(kLayerCullPlanar, planar.layerCull);
    // Forward is +z, so B = F . P = 10.
    EXPECT_NEAR(10.0f + 1000.0f, planar.layerFarCullDistances[0], 1e-3f);
    EXPECT_NEAR(10.0f + 40.0f, planar.layerFarCullDistances[3], 1e-4f);
    EXPECT_NEAR(10.0f + 7.0f, planar.layerFarCullDistances[31], 1e-4f);
    // The far plane's offset is the base plus the far distance.
    EXPECT_NEAR(planar.layerFarCullDistances[0], planar.cullingPlanes[kPlaneFrustumFar].distance, 1e-3f);

    camera->SetLayerCullSpherical(true);
    CullingParameters spherical;
    camera->FillCullingParameters(spherical);
    EXPECT_EQ(kLayerCullSpherical, spherical.layerCull);
    EXPECT_EQ(0.0f, spherical.layerFarCullDistances[0]);
    EXPECT_EQ(40.0f, spherical.layerFarCullDistances[3]);
    EXPECT_EQ(7.0f, spherical.layerFarCullDistances[31]);
}

TEST_F(CameraMatrixTest, CustomViewKeepsTheExtractedPlanesUnlessForcedExact)
{
    Place(Vector3f(0, 0, 0), Quaternionf::identity);
    Matrix4x4f view;
    view.SetTRInverse(Vector3f(0, 0, -50), Quaternionf::identity);
    view.Get(2, 2) = -1.0f;
    camera->SetWorldToCameraMatrix(view);
    const Matrix4x4f& clip = camera->GetWorldToClipMatrix();
    Plane extracted[6];
    ExtractProjectionPlanes(clip, extracted);
    Plane planes[6];
    float base = 0.0f;
    camera->ComputeCullingPlanes(clip, 1000.0f, false, planes, base);
    for (int p = 0; p < 6; ++p)
    {
        EXPECT_EQ(extracted[p].normal, planes[p].normal) << p;
        EXPECT_EQ(extracted[p].distance, planes[p].distance) << p;
    }
    EXPECT_FLOAT_EQ(extracted[kPlaneFrustumFar].distance - 1000.0f, base);
    camera->ComputeCullingPlanes(clip, 1000.0f, true, planes, base);
    // Exact planes from the Transform at the origin looking down +z.
    EXPECT_EQ(Vector3f(0, 0, 1), planes[kPlaneFrustumNear].normal);
    EXPECT_NEAR(-0.3f, planes[kPlaneFrustumNear].distance, 1e-6f);
    EXPECT_NEAR(1000.0f, planes[kPlaneFrustumFar].distance, 1e-3f);
    EXPECT_EQ(0.0f, base);
}

TEST_F(CameraMatrixTest, CameraValuesAreWrittenInTheirOrder)
{
    Place(Vector3f(1, 2, 3), Quaternionf::identity);
    camera->SetFieldOfView(70.0f);
    camera->SetOrthographicSize(4.0f);
    camera->SetCullingMask(0x00F0F00Fu);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 0.5f));
    Plane planes[8];
    for (int i = 0; i < 8; ++i)
        planes[i] = Plane(Vector3f(float(i), 0, 0), float(-i));
    CullingParameters parameters;
    parameters.layerCull = 7;
    camera->WriteCullingCameraValues(parameters, planes, 8);
    // The members in the order the camera writes them.
    const size_t offsets[] = {offsetof(CullingParameters, lodPosition),      offsetof(CullingParameters, lodFieldOfView),
                              offsetof(CullingParameters, orthoSize),        offsetof(CullingParameters, cameraPixelHeight),
                              offsetof(CullingParameters, cullingPlanes),    offsetof(CullingParameters, cullingPlaneCount),
                              offsetof(CullingParameters, layerCull),        offsetof(CullingParameters, isOrthographic),
                              offsetof(CullingParameters, cullingMask),      offsetof(CullingParameters, worldToClipMatrix),
                              offsetof(CullingParameters, position)};
    for (size_t i = 1; i < sizeof(offsets) / sizeof(offsets[0]); ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << i;
    EXPECT_EQ(Vector3f(1, 2, 3), parameters.lodPosition);
    EXPECT_EQ(70.0f, parameters.lodFieldOfView);
    EXPECT_EQ(4.0f, parameters.orthoSize);
    EXPECT_EQ(240, parameters.cameraPixelHeight);
    EXPECT_EQ(8, parameters.cullingPlaneCount);
    EXPECT_EQ(7.0f, parameters.cullingPlanes[7].normal.x);
    EXPECT_EQ(kLayerCullNone, parameters.layerCull);
    EXPECT_FALSE(parameters.isOrthographic);
    EXPECT_EQ(0x00F0F00Fu, parameters.cullingMask);
    EXPECT_EQ(0, std::memcmp(&camera->GetWorldToClipMatrix(), &parameters.worldToClipMatrix, sizeof(Matrix4x4f)));
    EXPECT_EQ(Vector3f(1, 2, 3), parameters.position);
}

TEST(CameraUtility, ViewportHelpersFollowTheirRules)
{
    // An orthographic camera at the origin looking down -z: unprojection keeps the asked depth.
    Matrix4x4f projection;
    projection.SetOrtho(-2, 2, -1, 1, 0.5f, 20.0f);
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetIdentity();
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(projection, clipToWorld);
    const int viewport[4] = {10, 20, 200, 100};
    Vector3f world;
    ASSERT_TRUE(UnprojectViewportPoint(Vector3f(110, 70, 6.0f), cameraToWorld, clipToWorld, viewport, world));
    EXPECT_NEAR(0.0f, world.x, 1e-5f);
    EXPECT_NEAR(0.0f, world.y, 1e-5f);
    EXPECT_NEAR(-6.0f, world.z, 1e-5f);
    Vector3f screen;
    ASSERT_TRUE(ProjectPointToViewport(Vector3f(1, 0.5f, -3), cameraToWorld, projection, viewport, screen));
    EXPECT_NEAR(10 + 200 * 0.75f, screen.x, 1e-4f);
    EXPECT_NEAR(20 + 100 * 0.75f, screen.y, 1e-4f);
    EXPECT_NEAR(3.0f, screen.z, 1e-6f);
    // The near plane alone is the extraction's near plane.
    Plane planes[6], nearPlane;
    ExtractProjectionPlanes(projection, planes);
    ExtractProjectionNearPlane(projection, nearPlane);
    EXPECT_EQ(planes[kPlaneFrustumNear].normal, nearPlane.normal);
    EXPECT_EQ(planes[kPlaneFrustumNear].distance, nearPlane.distance);
    EXPECT_NEAR(1.0f, Magnitude(planes[kPlaneFrustumLeft].normal), 1e-6f);
}
