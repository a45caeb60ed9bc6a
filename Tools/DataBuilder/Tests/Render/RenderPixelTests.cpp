// RenderPixelTests [--level 2|3] [gtest options]: the render test Data's scenes drawn by the player
// loop through the render manager, culling, the lights and the render loops on the real ES 2.0 and
// ES 3.0 devices (Mesa), read back with glReadPixels. Without --level the program runs itself once
// per level, each in its own process (the engine starts once per process).
//
// Goldens (Goldens/<case>.png, one per case, both levels compared with it) allow 2 per channel; a
// case that differs writes what it read to <bundle>/<case>-<level>.png (build/TestData/Render).
// VOREL_UPDATE_GOLDENS=1 rewrites the goldens instead. The lit faces of the small scene are
// checked against values computed here from the scene's description, not against a golden.

#include "Tools/DataBuilder/Tests/Render/RenderHost.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Platform/ProceduralKit/ProcKitGenerators.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using RenderHost::Picture;
using RenderHost::kHeight;
using RenderHost::kWidth;

namespace
{
struct V3
{
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
const double kDegrees = 3.14159265358979323846 / 180.0;

// Rotations of the left-handed engine frame: about x (positive pitches the view down) and about y.
V3 RotateX(V3 v, double degrees)
{
    const double c = std::cos(degrees * kDegrees), s = std::sin(degrees * kDegrees);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}
V3 RotateY(V3 v, double degrees)
{
    const double c = std::cos(degrees * kDegrees), s = std::sin(degrees * kDegrees);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

// A perspective camera of the description (field of view 60°, the window's aspect), standing at
// position with the pitch given, looking along +z before the pitch.
struct ViewCamera
{
    V3 position;
    double pitch;
    double left = 0, width = kWidth; // pixel columns of its viewport

    // Window pixel coordinates, x right and y down (the picture's rows), of a world point.
    void Project(V3 world, double& px, double& py) const
    {
        const V3 view = RotateX(world - position, -pitch);
        const double t = std::tan(30.0 * kDegrees);
        const double aspect = width / double(kHeight);
        const double nx = view.x / (view.z * t * aspect), ny = view.y / (view.z * t);
        px = left + (nx + 1.0) * 0.5 * width;
        py = kHeight - (ny + 1.0) * 0.5 * kHeight;
    }
    const uint8_t* PixelAt(const Picture& picture, V3 world) const
    {
        double px, py;
        Project(world, px, py);
        return picture.At(std::clamp(int(std::floor(px)), 0, kWidth - 1), std::clamp(int(std::floor(py)), 0, kHeight - 1));
    }
};

int Channel8(double value)
{
    return int(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

std::string Describe(const uint8_t* p)
{
    char text[48];
    snprintf(text, sizeof text, "(%d, %d, %d, %d)", p[0], p[1], p[2], p[3]);
    return text;
}

// The pixel within tolerance of (r, g, b) in each channel.
::testing::AssertionResult Near(const uint8_t* p, int r, int g, int b, int tolerance)
{
    if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(p) << " is not (" << r << ", " << g << ", " << b << ") within "
                                         << tolerance;
}

std::string GoldenPath(const std::string& name)
{
    return std::string(VOREL_RENDER_GOLDEN_DIR) + "/" + name + ".png";
}

// Compares the picture with the case's golden within 2 per channel; a difference writes the
// picture to the bundle folder as "<case>-<level>.png".
::testing::AssertionResult MatchesGolden(const std::string& name, const Picture& picture)
{
    const char* update = getenv("VOREL_UPDATE_GOLDENS");
    if (update && std::string(update) == "1")
    {
        if (!WriteRGBA8PNG(GoldenPath(name), picture.width, picture.height, picture.rgba))
            return ::testing::AssertionFailure() << "could not write " << GoldenPath(name);
        return ::testing::AssertionSuccess();
    }
    int width = 0, height = 0;
    std::vector<uint8_t> golden;
    const std::string actualPath = RenderHost::BundleFolder() + "/" + name + "-" + RenderHost::LevelName() + ".png";
    if (!ReadRGBA8PNG(GoldenPath(name), width, height, golden))
    {
        WriteRGBA8PNG(actualPath, picture.width, picture.height, picture.rgba);
        return ::testing::AssertionFailure() << "no golden " << GoldenPath(name) << "; the picture is in " << actualPath;
    }
    if (width != picture.width || height != picture.height)
        return ::testing::AssertionFailure() << "golden " << width << "x" << height << ", picture " << picture.width << "x"
                                             << picture.height;
    const int difference = CompareRGBA8(golden, picture.rgba, nullptr);
    if (difference <= 2)
        return ::testing::AssertionSuccess();
    WriteRGBA8PNG(actualPath, picture.width, picture.height, picture.rgba);
    return ::testing::AssertionFailure() << name << " differs from its golden by " << difference
                                         << " in some channel; the picture is in " << actualPath;
}

// A convex polygon of window points (the projected cube's hull) and the signed distance of a point
// from it: negative inside.
struct Hull
{
    std::vector<std::pair<double, double>> points; // counter-clockwise in (x, -y)

    static Hull Of(std::vector<std::pair<double, double>> points)
    {
        std::sort(points.begin(), points.end());
        std::vector<std::pair<double, double>> hull(points.size() * 2);
        auto cross = [](const std::pair<double, double>& o, const std::pair<double, double>& a,
                        const std::pair<double, double>& b) {
            return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
        };
        size_t k = 0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
                --k;
            hull[k++] = points[i];
        }
        for (size_t i = points.size() - 1, t = k + 1; i > 0; --i)
        {
            while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
                --k;
            hull[k++] = points[i - 1];
        }
        hull.resize(k - 1);
        return Hull{hull};
    }
    double SignedDistance(double x, double y) const
    {
        double outside = -1e9;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            const double ex = b.first - a.first, ey = b.second - a.second;
            const double length = std::sqrt(ex * ex + ey * ey);
            // Outward normal of a counter-clockwise edge.
            const double d = ((x - a.first) * ey - (y - a.second) * ex) / length;
            outside = std::max(outside, d);
        }
        return outside;
    }
};

// The unit cube's eight corners under a rotation about y and a translation.
std::vector<V3> CubeCorners(double yaw, V3 at)
{
    std::vector<V3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(at + RotateY({(i & 1) ? 0.5 : -0.5, (i & 2) ? 0.5 : -0.5, (i & 4) ? 0.5 : -0.5}, yaw));
    return corners;
}

Hull ProjectedHull(const ViewCamera& camera, const std::vector<V3>& corners)
{
    std::vector<std::pair<double, double>> points;
    for (const V3& corner : corners)
    {
        double px, py;
        camera.Project(corner, px, py);
        points.push_back({px, py});
    }
    return Hull::Of(points);
}

GameObject* FindGameObject(const char* name)
{
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::GameObject, &objects, false);
    for (Object* object : objects)
        if (std::strcmp(static_cast<GameObject*>(object)->GetName(), name) == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// The component of exactly the class on the named game object; null when either is missing.
template <class T>
T* FindComponent(const char* gameObject, int classID)
{
    GameObject* go = FindGameObject(gameObject);
    return go ? static_cast<T*>(go->QueryComponentExactClass(classID)) : nullptr;
}

class RenderPixelTest : public ::testing::Test
{
protected:
    void LoadAndDraw(int level)
    {
        ASSERT_TRUE(RenderHost::LoadLevel(level)) << "level " << level;
        ASSERT_TRUE(RenderHost::RunFrame());
        m_Picture = RenderHost::ReadBackBuffer();
    }
    void TearDown() override { EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()); }

    Picture m_Picture;
};

// The small scene: camera at (0, 1.5, -3) pitched down atan(1.5 / 3), the cube rotated 30° about y,
// the directional light rotated (50°, -30°, 0) in white at intensity 0.5, ambient 0.2 grey,
// "Diffuse" in (0.8, 0.4, 0.2), a clear of (0.1, 0.15, 0.3).
const ViewCamera kSmallCamera{{0.0, 1.5, -3.0}, std::atan2(1.5, 3.0) / kDegrees};
const double kCubeYaw = 30.0;

TEST_F(RenderPixelTest, TheSmallSceneShowsTheLitCubeOverTheClearColour)
{
    LoadAndDraw(0);
    const int clear[3] = {Channel8(0.1), Channel8(0.15), Channel8(0.3)};

    // Outside the projected cube (by more than a pixel and a half) every pixel is the clear colour;
    // well inside none is.
    const Hull hull = ProjectedHull(kSmallCamera, CubeCorners(kCubeYaw, {0, 0, 0}));
    int wrongOutside = 0, wrongInside = 0, inside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const double d = hull.SignedDistance(x + 0.5, y + 0.5);
            const uint8_t* p = m_Picture.At(x, y);
            if (d > 1.5)
                wrongOutside += !Near(p, clear[0], clear[1], clear[2], 1);
            else if (d < -1.5)
            {
                ++inside;
                wrongInside += bool(Near(p, clear[0], clear[1], clear[2], 8));
            }
        }
    EXPECT_EQ(0, wrongOutside) << "pixels outside the cube that are not the clear colour";
    EXPECT_EQ(0, wrongInside) << "pixels inside the cube that are the clear colour";
    EXPECT_GT(inside, 1000);

    // The three faces the camera sees: flat, each its lit value _Color · (ambient + N·L · light),
    // the light's shader colour being white × intensity 0.5 × 2.
    const V3 towardsLight = -1.0 * RotateY(RotateX({0, 0, 1}, 50.0), -30.0);
    const V3 material{0.8, 0.4, 0.2};
    const double ambient = 0.2, light = 2.0 * 0.5;
    const struct
    {
        const char* name;
        V3 normal, u, v; // the face's normal and two in-face axes, before the cube's rotation
    } faces[] = {{"top", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
                 {"right", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                 {"front", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (const auto& face : faces)
    {
        SCOPED_TRACE(face.name);
        const V3 normal = RotateY(face.normal, kCubeYaw), u = RotateY(face.u, kCubeYaw), v = RotateY(face.v, kCubeYaw);
        ASSERT_GT(Dot(normal, kSmallCamera.position - 0.5 * normal), 0.0) << "the camera sees the face";
        const V3 centre = 0.5 * normal;
        const double lit = std::max(0.0, Dot(normal, towardsLight)) * light + ambient;
        const uint8_t* middle = kSmallCamera.PixelAt(m_Picture, centre);
        EXPECT_TRUE(Near(middle, Channel8(material.x * lit), Channel8(material.y * lit), Channel8(material.z * lit), 2));
        for (double a = -0.3; a <= 0.301; a += 0.15)
            for (double b = -0.3; b <= 0.301; b += 0.15)
                EXPECT_TRUE(Near(kSmallCamera.PixelAt(m_Picture, centre + a * u + b * v), middle[0], middle[1], middle[2], 1))
                    << "at (" << a << ", " << b << ") of the face";
    }
    EXPECT_TRUE(MatchesGolden("small", m_Picture));
}

// The small scene as level 5 describes it, its camera on the vertex-lit path: "Diffuse"'s vertex
// pass lights each vertex with the ambient and the directional light (both counting twice, the
// ambient given halved), so each flat face shows the same Lambert value as the forward picture, and
// the picture its golden.
TEST_F(RenderPixelTest, TheSmallSceneThroughTheVertexLitPath)
{
    ASSERT_TRUE(RenderHost::LoadLevel(5));
    Camera* camera = FindComponent<Camera>("Camera", ClassID::Camera);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kRenderPathVertex, camera->CalculateRenderingPath()) << "the scene's camera is on path 0";
    ASSERT_TRUE(RenderHost::RunFrame());
    // The cube was the frame's last draw, with the vertex pass's program (eye-space vertex lights,
    // not the forward base pass's main light).
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_NE(0, program);
    EXPECT_GE(glGetUniformLocation(GLuint(program), "vorel_LightPosition0"), 0);
    EXPECT_LT(glGetUniformLocation(GLuint(program), "_LightColor0"), 0);
    m_Picture = RenderHost::ReadBackBuffer();

    const V3 towardsLight = -1.0 * RotateY(RotateX({0, 0, 1}, 50.0), -30.0);
    const V3 material{0.8, 0.4, 0.2};
    const struct
    {
        const char* name;
        V3 normal;
    } faces[] = {{"top", {0, 1, 0}}, {"right", {1, 0, 0}}, {"front", {0, 0, -1}}};
    for (const auto& face : faces)
    {
        SCOPED_TRACE(face.name);
        const V3 normal = RotateY(face.normal, kCubeYaw);
        // Per vertex: (ambient / 2 + N·L · white × 0.5) × 2.
        const double lit = (0.2 * 0.5 + std::max(0.0, Dot(normal, towardsLight)) * 0.5) * 2.0;
        const uint8_t* middle = kSmallCamera.PixelAt(m_Picture, 0.5 * normal);
        EXPECT_TRUE(Near(middle, Channel8(material.x * lit), Channel8(material.y * lit), Channel8(material.z * lit), 2));
    }
    EXPECT_TRUE(MatchesGolden("small", m_Picture)) << "equal to the forward picture";
    // A hundred frames on the vertex-lit path leave no GL error.
    for (int frame = 1; frame < 100; ++frame)
        ASSERT_TRUE(RenderHost::RunFrame());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// The room of level 7: the camera at the origin amid six unlit quads of distinct colours, 2 units
// out on each axis: +x red, -x green, +y blue, -y yellow, +z magenta, -z cyan. Each cube-map face's
// centre shows the quad on its axis, in a cube render texture and in a Cubemap read back from the
// device; the temporary pool is empty again after each.
TEST_F(RenderPixelTest, CubeMapRendersShowTheRoomOnEachFaceAxis)
{
    ASSERT_TRUE(RenderHost::LoadLevel(7));
    Camera* camera = FindComponent<Camera>("Camera", ClassID::Camera);
    ASSERT_NE(camera, nullptr);
    const struct
    {
        int r, g, b;
    } walls[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
    // The scene's white marker, up and to the right (world +x, +y) in front of the +z wall: on
    // face 4 (rows x (1, 0, 0), y (0, -1, 0)) it lies right of the centre and, world up being view
    // down, in the lower rows of GL's bottom-up image; the Cubemap form's rows are flipped when the
    // device inverts projections.
    ASSERT_NE(FindGameObject("Marker"), nullptr);
    ASSERT_TRUE(RenderHost::RunFrame());
    const int size = 64;
    // The mean column and row of the white texels of a face image (rows in memory order).
    auto markerAt = [size](const uint8_t* image, int r, int g, int b, double& column, double& row) {
        int count = 0;
        column = row = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const uint8_t* p = image + (y * size + x) * 4;
                if (p[r] > 250 && p[g] > 250 && p[b] > 250)
                {
                    column += x;
                    row += y;
                    ++count;
                }
            }
        if (count)
        {
            column /= count;
            row /= count;
        }
        return count;
    };

    RenderTexture* cube =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    cube->Reset();
    cube->SetWidth(size);
    cube->SetHeight(size);
    cube->SetDimension(kTexDimCube);
    cube->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    ASSERT_TRUE(camera->Internal_RenderToCubemapRT(cube, 0x3F));
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    // The ES 2.0 device binds a newly active target at its first draw, clear or read: GL code of
    // our own reads the face only after the device's hand-over (as a plug-in event gets it).
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        RenderTexture::SetActive(cube, 0, face);
        GetGfxDevice().InvalidateState();
        uint8_t pixel[4] = {};
        glReadPixels(size / 2, size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_TRUE(Near(pixel, walls[face].r, walls[face].g, walls[face].b, 1)) << "cube render texture";
        if (face == 4)
        {
            std::vector<uint8_t> image(size * size * 4);
            glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
            double column = 0, row = 0;
            ASSERT_GT(markerAt(image.data(), 0, 1, 2, column, row), 4);
            EXPECT_GT(column, size / 2.0);
            EXPECT_LT(row, size / 2.0) << "world up in GL's lower rows";
        }
    }
    RenderTexture::SetActive(nullptr);

    Cubemap* cubemap = static_cast<Cubemap*>(Object::Produce(ClassID::Cubemap, 0, kMemTexture, kCreateObjectDefault));
    ASSERT_TRUE(cubemap->InitTexture(size, size, kTexFormatARGB32, 0));
    ASSERT_TRUE(camera->Internal_RenderToCubemapTexture(cubemap, 0x3F));
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    EXPECT_TRUE(cubemap->IsUploaded());
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const uint8_t* texel = cubemap->GetRawImageData(face) + ((size / 2) * size + size / 2) * 4;
        const uint8_t rgb[4] = {texel[1], texel[2], texel[3], texel[0]}; // stored A, R, G, B
        EXPECT_TRUE(Near(rgb, walls[face].r, walls[face].g, walls[face].b, 1)) << "Cubemap";
        if (face == 4)
        {
            double column = 0, row = 0;
            ASSERT_GT(markerAt(cubemap->GetRawImageData(face), 1, 2, 3, column, row), 4);
            EXPECT_GT(column, size / 2.0);
            if (GetGfxDevice().GetInvertProjectionMatrix())
                EXPECT_GT(row, size / 2.0) << "flipped rows";
            else
                EXPECT_LT(row, size / 2.0) << "rows as GL reads them";
        }
    }
    DeleteObjectLocked(cubemap);
    DeleteObjectLocked(cube);
}

// The camera's depth texture (depthTextureMode 1) of level 6's plane, 5 units in front of the camera: read while the texture lives (from the GUI-layer row, the render's last step) with
// NV_read_depth, the centre's depth decodes to the wall's distance within 1e-3.
float g_DepthAtCentre = -1.0f;
bool g_DepthTextureSeen = false;
void ReadCameraDepth(Camera& camera)
{
    RenderTexture* depth = camera.GetDepthTexture();
    g_DepthTextureSeen = depth != nullptr;
    if (!depth)
        return;
    RenderTexture* active = RenderTexture::GetActive();
    RenderTexture::SetActive(depth);
    GLuint value = 0;
    glReadPixels(depth->GetWidth() / 2, depth->GetHeight() / 2, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &value);
    g_DepthAtCentre = glGetError() == GL_NO_ERROR ? float(double(value) / 4294967295.0) : -2.0f;
    RenderTexture::SetActive(active);
}

TEST_F(RenderPixelTest, TheDepthTextureHoldsTheDepthOfAPlaneAtAKnownDistance)
{
    ASSERT_TRUE(RenderHost::LoadLevel(6));
    Camera* camera = FindComponent<Camera>("Camera", ClassID::Camera);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(FindGameObject("Plane"), nullptr);
    camera->SetDepthTextureMode(1);
    CameraRenderHooks& hooks = GetCameraRenderHooks();
    auto saved = hooks.RenderGUILayer;
    hooks.RenderGUILayer = &ReadCameraDepth;
    g_DepthAtCentre = -1.0f;
    g_DepthTextureSeen = false;
    const bool ran = RenderHost::RunFrame();
    hooks.RenderGUILayer = saved;
    camera->SetDepthTextureMode(0);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(g_DepthTextureSeen) << "the camera made its depth texture";
    ASSERT_GE(g_DepthAtCentre, 0.0f) << "the depth could be read";
    // Window depth to eye distance for the camera's perspective projection.
    const double n = camera->GetNear(), f = camera->GetFar();
    const double ndc = 2.0 * double(g_DepthAtCentre) - 1.0;
    const double distance = 2.0 * n * f / (f + n - ndc * (f - n));
    EXPECT_NEAR(5.0, distance, 1e-3) << "depth " << g_DepthAtCentre;
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

// The blend scene (level 1) rendered on demand with "Test/Replacement" and the tag "RenderType": the
// red cube's "Opaque" shader takes the replacement's three-pass subshader (red, then green and blue
// added: white only if all three passes drew), the green cube's "Transparent" one the flat grey
// subshader; with no tag both take subshader 0 and show white.
TEST_F(RenderPixelTest, AReplacementRenderDrawsEachObjectWithTheSubshaderOfItsTag)
{
    LoadAndDraw(1);
    Camera* camera = FindComponent<Camera>("Camera", ClassID::Camera);
    ASSERT_NE(camera, nullptr);
    Shader* replacement = GetScriptMapperPtr()->FindShader("Test/Replacement");
    ASSERT_NE(replacement, nullptr);
    ASSERT_TRUE(replacement->IsSupported());
    const ViewCamera view{{0, 0, -5}, 0.0};
    const struct
    {
        const char* tag;
        int transparent; // the green cube's grey level
    } cases[] = {{"RenderType", 128}, {"", 255}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        camera->StandaloneRender(RenderManager::kPassRenderFlags, replacement, c.tag);
        const Picture picture = RenderHost::ReadBackBuffer();
        EXPECT_TRUE(Near(view.PixelAt(picture, {-0.3, -0.3, -0.5}), 255, 255, 255, 1)) << "the red cube, three passes";
        EXPECT_TRUE(Near(view.PixelAt(picture, {0.3, 0.15, -1.5}), c.transparent, c.transparent, c.transparent, 1))
            << "the green cube over the red";
        EXPECT_TRUE(Near(view.PixelAt(picture, {1.0, 0.8, -1.5}), c.transparent, c.transparent, c.transparent, 1))
            << "the green cube over the clear";
        EXPECT_TRUE(Near(picture.At(2, kHeight - 3), 0, 0, 255, 1)) << "the clear colour";
    }
}

// A blue clear, the unlit red cube at the origin and the 50% green cube in the transparent queue at
// (0.7, 0.4, -1), seen from (0, 0, -5).
TEST_F(RenderPixelTest, TheTransparentCubeBlendsOverTheOpaqueOneAndTheClear)
{
    LoadAndDraw(1);
    const ViewCamera camera{{0, 0, -5}, 0.0};
    // Points of the green cube's front face (z = -1.5): one in front of the red cube, one over the
    // clear; a point of the red cube's front face the green one leaves alone; a corner.
    EXPECT_TRUE(Near(camera.PixelAt(m_Picture, {0.3, 0.15, -1.5}), 127, 128, 0, 2)) << "green over red";
    EXPECT_TRUE(Near(camera.PixelAt(m_Picture, {1.0, 0.8, -1.5}), 0, 128, 127, 2)) << "green over blue";
    EXPECT_TRUE(Near(camera.PixelAt(m_Picture, {-0.3, -0.3, -0.5}), 255, 0, 0, 1)) << "red alone";
    EXPECT_TRUE(Near(m_Picture.At(2, kHeight - 3), 0, 0, 255, 1)) << "the clear colour";
    EXPECT_TRUE(MatchesGolden("blend", m_Picture));
}

// The cubes in "Diffuse" under a directional light and a point light: with the point light's
// additional pass the faces it reaches are brighter than without, and nothing is darker.
TEST_F(RenderPixelTest, ThePointLightsAdditionalPassBrightensTheFacesItReaches)
{
    LoadAndDraw(2);
    const Picture withLamp = m_Picture;
    Light* light = FindComponent<Light>("Lamp", ClassID::Light);
    ASSERT_NE(light, nullptr);
    light->SetEnabled(false);
    ASSERT_TRUE(RenderHost::RunFrame());
    const Picture withoutLamp = RenderHost::ReadBackBuffer();
    light->SetEnabled(true);

    int brighter = 0, darker = 0;
    for (size_t i = 0; i < withLamp.rgba.size(); i += 4)
    {
        int gain = 0;
        for (int c = 0; c < 3; ++c)
        {
            gain = std::max(gain, withLamp.rgba[i + c] - withoutLamp.rgba[i + c]);
            darker += withLamp.rgba[i + c] + 2 < withoutLamp.rgba[i + c];
        }
        brighter += gain > 16;
    }
    EXPECT_EQ(0, darker);
    EXPECT_GT(brighter, 200) << "pixels the point light brightens by more than 16";
    // The clear colour stays where no cube is.
    EXPECT_TRUE(Near(withLamp.At(2, 2), 0, 0, 255, 1));
    EXPECT_TRUE(MatchesGolden("lit", withLamp));
}

// Three cameras: "Left" (depth 0) clears the window red and shows the render texture on a quad in
// its left half; "Right" (depth 1, right half) clears blue and draws the yellow cube at its centre;
// "Offscreen" renders the cube over green into the render texture.
TEST_F(RenderPixelTest, CamerasDrawInDepthOrderIntoTheirViewportsAndTheRenderTexture)
{
    LoadAndDraw(3);
    EXPECT_TRUE(Near(m_Picture.At(3, 3), 255, 0, 0, 1)) << "left, top";
    EXPECT_TRUE(Near(m_Picture.At(3, kHeight - 4), 255, 0, 0, 1)) << "left, bottom";
    EXPECT_TRUE(Near(m_Picture.At(kWidth / 2 - 3, kHeight / 2), 255, 0, 0, 1)) << "left, by the middle";
    EXPECT_TRUE(Near(m_Picture.At(kWidth / 2 + 3, 3), 0, 0, 255, 1)) << "right, top";
    EXPECT_TRUE(Near(m_Picture.At(kWidth - 4, kHeight - 4), 0, 0, 255, 1)) << "right, bottom";
    EXPECT_TRUE(Near(m_Picture.At(kWidth * 3 / 4, kHeight / 2), 255, 255, 0, 1)) << "the cube in the right half";
    // The quad (2.4 wide at x = -1.45, seen from z = -5 over the whole window) shows the off-screen
    // picture: the cube at its centre, the green clear towards its corners.
    const ViewCamera left{{0, 0, -5}, 0.0};
    double x0, y0, x1, y1;
    left.Project({-1.45 - 1.2, -1.2, 0}, x0, y0);
    left.Project({-1.45 + 1.2, 1.2, 0}, x1, y1);
    const int cx = int((x0 + x1) / 2), cy = int((y0 + y1) / 2);
    EXPECT_TRUE(Near(m_Picture.At(cx, cy), 255, 255, 0, 1)) << "the quad's centre";
    EXPECT_TRUE(Near(m_Picture.At(int(x0 + 4), int(y1 + 4)), 0, 255, 0, 1)) << "near the quad's corner";
    EXPECT_TRUE(Near(m_Picture.At(int(x1 - 4), int(y0 - 4)), 0, 255, 0, 1)) << "near the opposite corner";
    EXPECT_TRUE(Near(m_Picture.At(int(x0 - 3), cy), 255, 0, 0, 1)) << "left of the quad";
    EXPECT_TRUE(MatchesGolden("cameras", m_Picture));
}

// The camera rests where it sees nothing; its script moves it onto the cube in OnPreCull and back
// after the render: the frame shows the white cube, so culling and drawing used the moved camera.
TEST_F(RenderPixelTest, ACameraMovedInOnPreCullIsSeenInTheSameFrame)
{
    LoadAndDraw(4);
    EXPECT_TRUE(Near(m_Picture.At(kWidth / 2, kHeight / 2), 255, 255, 255, 1));
    EXPECT_TRUE(Near(m_Picture.At(2, 2), 0, 0, 0, 1));
    // Between frames the camera is back where it rests.
    GameObject* camera = FindGameObject("Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(10.0f, camera->QueryComponent<Transform>()->GetPosition().x);
    ASSERT_TRUE(RenderHost::RunFrame());
    const Picture second = RenderHost::ReadBackBuffer();
    EXPECT_TRUE(Near(second.At(kWidth / 2, kHeight / 2), 255, 255, 255, 1));
}

// A hundred frames of the small scene leave no GL error, and its second frame sets no GL state to
// a value it already holds: the checking layer watches from the scene's first frame, which tells it
// what GL holds, and reports the second frame's calls.
TEST_F(RenderPixelTest, FramesOfTheSmallSceneMakeNoErrorAndNoRedundantCall)
{
    ASSERT_TRUE(RenderHost::LoadLevel(0));
    GLESCheckingLayer checking;
    checking.Install();
    ASSERT_TRUE(RenderHost::RunFrame());
    const int64_t firstFrameCalls = checking.CallCount();
    checking.ClearReports();
    ASSERT_TRUE(RenderHost::RunFrame());
    checking.Uninstall();
    EXPECT_GT(checking.CallCount() - firstFrameCalls, 10) << "the second frame draws";
    std::string reports;
    for (size_t i = 0; i < checking.Reports().size() && i < 20; ++i)
        reports += "\n  " + checking.Reports()[i];
    EXPECT_TRUE(checking.Reports().empty()) << checking.Reports().size() << " redundant calls:" << reports;
    EXPECT_TRUE(MatchesGolden("small", RenderHost::ReadBackBuffer())) << "the second frame";
    for (int frame = 2; frame < 100; ++frame)
        ASSERT_TRUE(RenderHost::RunFrame());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    EXPECT_TRUE(MatchesGolden("small", RenderHost::ReadBackBuffer())) << "the hundredth frame";
}

// A screenshot of super-size 2 renders the small scene's camera four times with shifted
// projections: twice as wide and high, and each 2 x 2 block averages to the frame's pixel away from
// the edges.
TEST_F(RenderPixelTest, ASuperSizedScreenshotOfTheSmallSceneIsTwiceAsWideAndHigh)
{
    LoadAndDraw(0);
    const std::string path = GetDocumentsFolderPath() + "/small-supersized.png";
    std::remove(path.c_str());
    Application::CaptureScreenshot("small-supersized.png", 2);
    ASSERT_TRUE(IsScreenshotPending());
    RenderHost::BindBackBuffer();
    TakeScreenshot();
    WaitForScreenshotWriter();
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(ReadRGBA8PNG(path, width, height, rgba)) << path;
    ASSERT_EQ(2 * kWidth, width);
    ASSERT_EQ(2 * kHeight, height);
    int far = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
            {
                int sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += rgba[(size_t(2 * y + (k >> 1)) * width + 2 * x + (k & 1)) * 4 + c];
                far += std::abs((sum + 2) / 4 - m_Picture.At(x, y)[c]) > 8;
            }
    // Only the silhouette's pixels (a few hundred of 19,200) may differ.
    EXPECT_LT(far, kWidth * kHeight / 30);
    // The face centres and the clear colour agree within 2.
    const V3 points[] = {RotateY({0, 0.5, 0}, kCubeYaw), RotateY({0.5, 0, 0}, kCubeYaw), RotateY({0, 0, -0.5}, kCubeYaw)};
    for (const V3& point : points)
    {
        double px, py;
        kSmallCamera.Project(point, px, py);
        const int x = int(px), y = int(py);
        const uint8_t* frame = m_Picture.At(x, y);
        const uint8_t* super = &rgba[(size_t(2 * y) * width + 2 * x) * 4];
        EXPECT_TRUE(Near(super, frame[0], frame[1], frame[2], 2));
    }
    EXPECT_TRUE(Near(&rgba[0], m_Picture.At(0, 0)[0], m_Picture.At(0, 0)[1], m_Picture.At(0, 0)[2], 1));
}

// The pre-pass loop run through the prePass row, counting its runs and the objects it leaves to the
// forward loop.
int g_PrePassRuns = 0;
size_t g_PrePassOpaque = 0, g_PrePassLeftOver = 0;
void CountingPrePassLoop(CameraRenderLoop& loop, RenderObjectQueue& opaque, RenderObjectQueue*& leftOver,
                         RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture,
                         RenderTexture*& screenShadow, const ActiveLights& lights, bool linear,
                         bool& separateDepthTexture)
{
    ++g_PrePassRuns;
    g_PrePassOpaque = opaque.size();
    RunPrePassLoop(loop, opaque, leftOver, depthTexture, depthNormalsTexture, screenShadow, lights, linear,
                   separateDepthTexture);
    g_PrePassLeftOver = leftOver ? leftOver->size() : 0;
}

// Level 8: two cubes on a floor in "Diffuse" under a directional, a point and a spot light, drawn
// on the forward path and on the pre-pass path. "Diffuse" lights alike on both, so the two pictures
// agree within 4 per channel (the LDR light buffer's 8-bit exp2 encoding) with all three lights and
// with each alone: the light buffer's volumes, stencil marks and constants against the forward
// passes. Each light alone visibly lights its part of the picture, so no case compares two unlit
// pictures.
TEST_F(RenderPixelTest, ThePrePassPathDrawsTheSamePictureAsTheForwardPath)
{
    ASSERT_TRUE(RenderHost::LoadLevel(8));
    Camera* camera = FindComponent<Camera>("Camera", ClassID::Camera);
    ASSERT_NE(camera, nullptr);
    Light* lights[3] = {};
    const char* names[3] = {"Sun", "Lamp", "Spot"};
    for (int i = 0; i < 3; ++i)
    {
        lights[i] = FindComponent<Light>(names[i], ClassID::Light);
        ASSERT_NE(lights[i], nullptr) << names[i];
    }
    auto draw = [&](int path, unsigned enabledLights, Picture& picture) {
        camera->SetRenderingPath(path);
        for (int i = 0; i < 3; ++i)
            lights[i]->SetEnabled((enabledLights >> i) & 1);
        ASSERT_EQ(path, camera->CalculateRenderingPath());
        ASSERT_TRUE(RenderHost::RunFrame());
        picture = RenderHost::ReadBackBuffer();
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "the pool is empty after the render";
    };
    CameraRenderHooks& hooks = GetCameraRenderHooks();
    ASSERT_EQ(hooks.RunPrePassLoop, &RunPrePassLoop);
    hooks.RunPrePassLoop = &CountingPrePassLoop;
    g_PrePassRuns = 0;
    Picture unlit;
    draw(kRenderPathForward, 0, unlit);
    EXPECT_EQ(0, g_PrePassRuns);

    const struct
    {
        const char* name;
        unsigned lights; // bit i: lights[i] on
    } cases[] = {{"all three", 7}, {"the directional light", 1}, {"the point light", 2}, {"the spot light", 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Picture forward, prePass;
        draw(kRenderPathForward, c.lights, forward);
        g_PrePassRuns = 0;
        draw(kRenderPathPrePass, c.lights, prePass);
        EXPECT_EQ(1, g_PrePassRuns);
        EXPECT_EQ(3u, g_PrePassOpaque) << "the floor and the cubes";
        EXPECT_EQ(0u, g_PrePassLeftOver) << "every object drawn by the pre-pass loop";
        int lit = 0, differing = 0, largest = 0, worstX = 0, worstY = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const uint8_t *f = forward.At(x, y), *p = prePass.At(x, y), *u = unlit.At(x, y);
                int difference = 0, gain = 0;
                for (int k = 0; k < 3; ++k)
                {
                    difference = std::max(difference, std::abs(f[k] - p[k]));
                    gain = std::max(gain, f[k] - u[k]);
                }
                lit += gain > 16;
                differing += difference > 4;
                if (difference > largest)
                {
                    largest = difference;
                    worstX = x;
                    worstY = y;
                }
            }
        EXPECT_GT(lit, 400) << "pixels the light brightens by more than 16 on the forward path";
        EXPECT_EQ(0, differing) << "pixels differing by more than 4; the largest, " << largest << ", at (" << worstX
                                << ", " << worstY << "): forward " << Describe(forward.At(worstX, worstY))
                                << ", pre-pass " << Describe(prePass.At(worstX, worstY));
        if (differing)
        {
            const std::string base = RenderHost::BundleFolder() + "/deferred-" + RenderHost::LevelName();
            WriteRGBA8PNG(base + "-forward.png", forward.width, forward.height, forward.rgba);
            WriteRGBA8PNG(base + "-prepass.png", prePass.width, prePass.height, prePass.rgba);
        }
        if (c.lights == 7)
        {
            EXPECT_TRUE(MatchesGolden("deferred", forward));
        }
    }
    // A hundred frames on the pre-pass path leave no GL error and an empty pool.
    for (int i = 0; i < 3; ++i)
        lights[i]->SetEnabled(true);
    camera->SetRenderingPath(kRenderPathPrePass);
    for (int frame = 0; frame < 100; ++frame)
        ASSERT_TRUE(RenderHost::RunFrame());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    camera->SetRenderingPath(-1);
    hooks.RunPrePassLoop = &RunPrePassLoop;
}

// Level 9: the unit cube on the floor on the pre-pass path, with one light at a time casting hard
// shadows: the directional light (a depth map sampled with the shadow comparison on ES 3.0, through
// the depth texture on ES 2.0), the spot light (a depth map in its perspective) and the point light
// (a cube map of distances). Each throws the cube's shadow to its left: there the floor shows the
// ambient alone and away from it the light as without shadows, shadows only darken, and both
// levels' pictures equal the case's golden. The forward path draws each light's shadow as the
// pre-pass path does.
TEST_F(RenderPixelTest, EachLightCastsTheCubesHardShadowOnTheFloor)
{
    ASSERT_TRUE(RenderHost::LoadLevel(9));
    Camera* camera = FindComponent<Camera>("Camera", ClassID::Camera);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(kRenderPathPrePass, camera->CalculateRenderingPath());
    const struct
    {
        const char* light;
        const char* golden;
    } cases[] = {{"Sun", "shadow-directional"}, {"Spot", "shadow-spot"}, {"Lamp", "shadow-point"}};
    Light* lights[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        lights[i] = FindComponent<Light>(cases[i].light, ClassID::Light);
        ASSERT_NE(lights[i], nullptr) << cases[i].light;
        ASSERT_EQ(1, lights[i]->GetShadows()) << "hard shadows";
    }
    const ViewCamera view{{0.0, 3.0, -5.196152}, 30.0};
    // In the shadow (left of the cube, seen past its front-left edge) and in the open on its right.
    const V3 inShadow{-0.95, 0.0, -0.25}, inLight{1.5, 0.0, -0.25};
    const int ambientOnly = Channel8(0.8 * 0.2);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(cases[i].light);
        for (int k = 0; k < 3; ++k)
            lights[k]->SetEnabled(k == i);
        ASSERT_TRUE(RenderHost::RunFrame());
        const Picture shadowed = RenderHost::ReadBackBuffer();
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "the shadow maps went back to the pool";
        lights[i]->SetShadows(0);
        ASSERT_TRUE(RenderHost::RunFrame());
        const Picture open = RenderHost::ReadBackBuffer();
        lights[i]->SetShadows(1);

        EXPECT_TRUE(Near(view.PixelAt(shadowed, inShadow), ambientOnly, ambientOnly, ambientOnly, 4))
            << "in the shadow";
        EXPECT_GT(view.PixelAt(open, inShadow)[0], ambientOnly + 40) << "the light reaches there without shadows";
        const uint8_t* lit = view.PixelAt(open, inLight);
        EXPECT_GT(lit[0], ambientOnly + 40);
        EXPECT_TRUE(Near(view.PixelAt(shadowed, inLight), lit[0], lit[1], lit[2], 2)) << "in the open";
        int darker = 0, brighter = 0;
        for (size_t p = 0; p < shadowed.rgba.size(); p += 4)
        {
            darker += shadowed.rgba[p] + 24 < open.rgba[p];
            brighter += shadowed.rgba[p] > open.rgba[p] + 2;
        }
        EXPECT_GT(darker, 80) << "pixels in the shadow";
        EXPECT_EQ(0, brighter) << "pixels a shadow brightens";
        EXPECT_TRUE(MatchesGolden(cases[i].golden, shadowed));
        {
            // The forward path's passes take the light's shadow from the same kind of map: the
            // same picture within 4 per channel.
            camera->SetRenderingPath(kRenderPathForward);
            ASSERT_TRUE(RenderHost::RunFrame());
            const Picture forward = RenderHost::ReadBackBuffer();
            camera->SetRenderingPath(kRenderPathPrePass);
            EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
            int differing = 0, largest = 0;
            for (size_t p = 0; p < forward.rgba.size(); ++p)
            {
                const int difference = std::abs(forward.rgba[p] - shadowed.rgba[p]);
                largest = std::max(largest, difference);
                differing += difference > 4;
            }
            EXPECT_EQ(0, differing) << "channels differing by more than 4 (the largest by " << largest << ")";
            EXPECT_TRUE(Near(view.PixelAt(forward, inShadow), ambientOnly, ambientOnly, ambientOnly, 4));
        }
    }
    for (Light* light : lights)
        light->SetEnabled(true);
    // A hundred frames with all three shadows leave no GL error and an empty pool.
    for (int frame = 0; frame < 100; ++frame)
        ASSERT_TRUE(RenderHost::RunFrame());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

// The procedural level: camera at the origin looking along +z, two quads scaled to 3 at z = 5 and
// x = -1.75 (material "Tiles", computed when the level loads) and x = 1.75 ("Fade", baked).
const ViewCamera kProceduralCamera{{0.0, 0.0, 0.0}, 0.0};
const V3 kComputedQuad{-1.75, 0.0, 5.0}, kBakedQuad{1.75, 0.0, 5.0};
const double kQuadSize = 3.0;
const int kTiles = 3;

ProceduralMaterial* FindProceduralMaterial(const std::string& prototype)
{
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::ProceduralMaterial, &objects, false);
    for (Object* object : objects)
        if (static_cast<ProceduralMaterial*>(object)->GetPrototypeName() == prototype)
            return static_cast<ProceduralMaterial*>(object);
    return nullptr;
}

// The world point at the centre of checker tile (i, j) of the computed quad. Flips of a 3 x 3
// checker map every tile onto one of its own colour, so the texel at the same tile of the kit's
// image is the one drawn there whichever way the quad's texture coordinates run.
V3 TileCentre(int i, int j)
{
    return {kComputedQuad.x + ((i + 0.5) / kTiles - 0.5) * kQuadSize,
            kComputedQuad.y + ((j + 0.5) / kTiles - 0.5) * kQuadSize, kComputedQuad.z};
}

// Each tile centre of the picture against the kit's own computation of the checker for the tint.
void ExpectTilesAsTheKitComputes(const Picture& picture, const float tint[4], int size, const char* when)
{
    ProcKitGeneratorInput input;
    input.generator = kProcKitChecker;
    std::copy(tint, tint + 4, input.params[0]);
    input.params[1][3] = 1.0f;
    input.params[2][0] = float(kTiles);
    std::vector<uint8_t> kit(size_t(size) * size * 4);
    ProcKitGenerate(input, uint32_t(size), uint32_t(size), kit.data());
    for (int j = 0; j < kTiles; ++j)
        for (int i = 0; i < kTiles; ++i)
        {
            const int tx = int((i + 0.5) * size / kTiles), ty = int((j + 0.5) * size / kTiles);
            const uint8_t* texel = &kit[(size_t(ty) * size + tx) * 4];
            EXPECT_TRUE(Near(kProceduralCamera.PixelAt(picture, TileCentre(i, j)), texel[0], texel[1], texel[2], 2))
                << when << ", tile (" << i << ", " << j << ")";
        }
}

// The level's load waits until the worker has computed "Tiles", so the first frame after it shows
// the checker of the tint and black; "Fade" shows the pixels the build baked without a computation.
// Both devices draw the golden. A new tint from here reaches the picture once the worker's image is
// uploaded, as the kit computes it, and leaves the baked quad alone.
TEST_F(RenderPixelTest, ProceduralMaterialsShowTheirComputedAndBakedTextures)
{
    LoadAndDraw(10);
    ProceduralMaterial* tiles = FindProceduralMaterial("Tiles");
    ProceduralMaterial* fade = FindProceduralMaterial("Fade");
    ASSERT_TRUE(tiles && fade);
    ASSERT_EQ(1u, tiles->GetTextures().size());
    ASSERT_EQ(1u, fade->GetTextures().size());
    ProceduralTexture* computed = tiles->GetTextures()[0];
    ProceduralTexture* baked = fade->GetTextures()[0];
    ASSERT_TRUE(computed && baked);
    EXPECT_EQ(int(kProceduralUploadGenerated), computed->GetUploadState()) << "computed before the first frame";
    EXPECT_EQ(int(kProceduralUploadBaked), baked->GetUploadState());
    const int size = computed->GetDataWidth();
    ASSERT_EQ(256, size) << "the kit's default output size";
    ASSERT_EQ(size, computed->GetDataHeight());

    float tint[4];
    tiles->GetProceduralVector("tint", tint);
    ASSERT_FLOAT_EQ(0.5f, tint[1]) << "the package's default tint";
    ExpectTilesAsTheKitComputes(m_Picture, tint, size, "after the load");
    EXPECT_TRUE(Near(kProceduralCamera.PixelAt(m_Picture, {0.0, 0.0, 5.0}), 0, 0, 0, 0))
        << "the clear between the quads";
    // The gradient runs from red to blue across the baked quad: its middle is half of each.
    EXPECT_TRUE(Near(kProceduralCamera.PixelAt(m_Picture, kBakedQuad), 128, 0, 128, 3));
    EXPECT_TRUE(MatchesGolden("procedural", m_Picture));
    const Picture before = m_Picture;

    const float changed[4] = {0.2f, 0.8f, 0.4f, 1.0f};
    tiles->SetProceduralVector("tint", changed);
    tiles->RebuildTextures();
    Picture after;
    // The worker computes the quad: a loaded machine may hold it for many frames.
    int frames = 0;
    for (; frames < 20000; ++frames)
    {
        ASSERT_TRUE(RenderHost::RunFrame());
        after = RenderHost::ReadBackBuffer();
        const V3 corner = TileCentre(0, 0);
        if (std::memcmp(kProceduralCamera.PixelAt(after, corner), kProceduralCamera.PixelAt(before, corner), 3))
            break;
        usleep(1000);
    }
    ASSERT_LT(frames, 20000) << "the new tint never reached the picture";
    ExpectTilesAsTheKitComputes(after, changed, size, "after the new tint");
    // Only the computed quad changed: every pixel right of the picture's centre is as before.
    int changedOnTheRight = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth / 2; x < kWidth; ++x)
            changedOnTheRight += std::memcmp(after.At(x, y), before.At(x, y), 4) != 0;
    EXPECT_EQ(0, changedOnTheRight);
}

// "Flicker" animates every 100 ms of game time: over a game second of frames 5 ms apart its noise
// changes several times but no more often than the rate allows, and it stays still once the rate
// is 0. It shares its archive, and so its kit handle, with the other two: its "$time" must reach
// its own input of the linked package.
TEST_F(RenderPixelTest, AnAnimatedProceduralMaterialChangesAtItsUpdateRate)
{
    ASSERT_TRUE(RenderHost::LoadLevel(10));
    ProceduralMaterial* flicker = FindProceduralMaterial("Flicker");
    GameObject* animated = FindGameObject("Animated");
    ASSERT_TRUE(flicker && animated);
    ASSERT_EQ(100, flicker->GetAnimationUpdateRate());
    Renderer* renderer = static_cast<Renderer*>(animated->QueryComponentExactClass(ClassID::MeshRenderer));
    ASSERT_NE(renderer, nullptr);
    renderer->SetEnabled(true);
    // The quad's middle third: 1.2 units at z = 5 around (0, 2.2).
    double left, top, right, bottom;
    kProceduralCamera.Project({-0.2, 2.4, 5.0}, left, top);
    kProceduralCamera.Project({0.2, 2.0, 5.0}, right, bottom);
    const auto region = [&](const Picture& picture) {
        std::vector<uint8_t> bytes;
        for (int y = int(top); y < int(bottom); ++y)
            bytes.insert(bytes.end(), picture.At(int(left), y), picture.At(int(right), y));
        return bytes;
    };
    // The frames whose region differs from the one before, over the game time given.
    int changes = 0;
    const auto runFrames = [&](double seconds) {
        changes = 0;
        ASSERT_TRUE(RenderHost::RunFrame());
        std::vector<uint8_t> last = region(RenderHost::ReadBackBuffer());
        const double start = GetTimeManager().GetCurTime();
        while (GetTimeManager().GetCurTime() - start < seconds)
        {
            usleep(5000);
            ASSERT_TRUE(RenderHost::RunFrame());
            std::vector<uint8_t> now = region(RenderHost::ReadBackBuffer());
            changes += now != last;
            last.swap(now);
        }
    };
    runFrames(1.0);
    EXPECT_GE(changes, 3) << "the noise moves with the game time";
    EXPECT_LE(changes, 12) << "at most once per 100 ms";
    flicker->SetAnimationUpdateRate(0);
    // The job in flight, if any, finishes and is uploaded; a loaded machine may hold the worker
    // for many frames.
    for (int frame = 0; frame < 20000 && flicker->GetIsProcessing(); ++frame)
    {
        usleep(1000);
        ASSERT_TRUE(RenderHost::RunFrame());
    }
    ASSERT_FALSE(flicker->GetIsProcessing());
    for (int frame = 0; frame < 5; ++frame)
        ASSERT_TRUE(RenderHost::RunFrame());
    runFrames(0.3);
    EXPECT_EQ(0, changes) << "a rate of 0 stops the animation";
}

// Level 11: one legacy particle of size 1, 10 units in front of the camera, drawn by its renderer
// with the first tile of a 4 x 2 sheet of one colour per tile: a small square of that tile's colour
// in the middle of the black clear. A hundred frames later it still stands there, with no GL error.
TEST_F(RenderPixelTest, ALegacyParticleShowsTheFirstTileOfItsSheet)
{
    ASSERT_TRUE(RenderHost::LoadLevel(11));
    for (int frame = 0; frame < 100; ++frame)
        ASSERT_TRUE(RenderHost::RunFrame());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    m_Picture = RenderHost::ReadBackBuffer();
    const uint8_t* middle = m_Picture.At(kWidth / 2, kHeight / 2);
    EXPECT_GT(int(middle[0]) + middle[1] + middle[2], 200) << "the particle covers the middle";
    EXPECT_TRUE(Near(m_Picture.At(kWidth / 2 + 20, kHeight / 2), 0, 0, 0, 1)) << "the clear beside it";
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            lit += m_Picture.At(x, y)[0] + m_Picture.At(x, y)[1] + m_Picture.At(x, y)[2] > 0 ? 1 : 0;
    // Side 1 at 10 units under a vertical field of view of 60°: 120 / (20 tan 30°), about 10 pixels.
    EXPECT_GE(lit, 9 * 9);
    EXPECT_LE(lit, 12 * 12);
    EXPECT_TRUE(MatchesGolden("legacyparticle", m_Picture));
}

// Level 12: particle systems before a camera at the origin (field of view 60°). Each test turns on
// the renderers of the systems it fills; every particle lives for a day and the systems stay
// paused, so what SetParticles put there is what is drawn.
const ViewCamera kParticleCamera{{0.0, 0.0, 0.0}, 0.0};

ParticleSystemParticle MakeParticle(Vector3f position, float size, ColorRGBA32 color)
{
    ParticleSystemParticle p{};
    p.position = position;
    p.rotationAxis = Vector3f(0.0f, 0.0f, 1.0f);
    p.size = size;
    p.color = color;
    p.randomSeed = 1234u;
    p.lifetime = p.startLifetime = 86400.0f;
    return p;
}

// The named system with its renderer on, filled with the particles and paused.
ParticleSystem* ShowParticles(const char* name, std::vector<ParticleSystemParticle> particles)
{
    GameObject* go = FindGameObject(name);
    if (go == nullptr)
        return nullptr;
    auto* system = static_cast<ParticleSystem*>(go->QueryComponentExactClass(ClassID::ParticleSystem));
    auto* renderer = static_cast<ParticleSystemRenderer*>(go->QueryComponentExactClass(ClassID::ParticleSystemRenderer));
    if (system == nullptr || renderer == nullptr)
        return nullptr;
    renderer->SetEnabled(true);
    system->Stop();
    system->Clear();
    system->SetParticles(particles.data(), int(particles.size()));
    system->Pause();
    return system;
}

// The columns and rows of pixels brighter than the clear, as a box; false when none is.
bool LitBox(const Picture& picture, int& left, int& top, int& right, int& bottom, int x0 = 0, int x1 = kWidth)
{
    left = kWidth, top = kHeight, right = -1, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t* p = picture.At(x, y);
            if (p[0] + p[1] + p[2] > 30)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return right >= 0;
}

// Side 1 at 10 units: 120 / (2 × 10 × tan 30°) = 10.39 pixels, in the particle's colour.
TEST_F(RenderPixelTest, AParticleOfSizeOneIsASquareOfItsColour)
{
    ASSERT_TRUE(RenderHost::LoadLevel(12));
    ASSERT_NE(ShowParticles("Single", {MakeParticle({0, 0, 10}, 1.0f, {200, 100, 50, 255})}), nullptr);
    for (int frame = 0; frame < 100; ++frame)
        ASSERT_TRUE(RenderHost::RunFrame());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << "after 100 frames";
    m_Picture = RenderHost::ReadBackBuffer();
    int left, top, right, bottom;
    ASSERT_TRUE(LitBox(m_Picture, left, top, right, bottom)) << "nothing drawn";
    const double side = kHeight / (2.0 * 10.0 * std::tan(30.0 * kDegrees));
    EXPECT_NEAR(right - left + 1, side, 1.0);
    EXPECT_NEAR(bottom - top + 1, side, 1.0);
    EXPECT_TRUE(Near(m_Picture.At(kWidth / 2, kHeight / 2), 200, 100, 50, 2));
    EXPECT_TRUE(MatchesGolden("particle-single", m_Picture));
}

// Nine particles of nine colours set in one call, two units apart: each centre pixel is its colour.
TEST_F(RenderPixelTest, AGridOfParticlesShowsEachColourAtItsCentre)
{
    ASSERT_TRUE(RenderHost::LoadLevel(12));
    std::vector<ParticleSystemParticle> grid;
    const ColorRGBA32 colors[9] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                   {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255},
                                   {255, 128, 0, 255}, {128, 0, 255, 255}, {255, 255, 255, 255}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            grid.push_back(MakeParticle({2.0f * (column - 1), 2.0f * (1 - row), 10.0f}, 1.0f, colors[row * 3 + column]));
    ASSERT_NE(ShowParticles("Grid", grid), nullptr);
    ASSERT_TRUE(RenderHost::RunFrame());
    m_Picture = RenderHost::ReadBackBuffer();
    for (const ParticleSystemParticle& p : grid)
        EXPECT_TRUE(Near(kParticleCamera.PixelAt(m_Picture, {p.position.x, p.position.y, p.position.z}), p.color.r,
                         p.color.g, p.color.b, 2))
            << "particle at (" << p.position.x << ", " << p.position.y << ")";
    EXPECT_TRUE(MatchesGolden("particle-grid", m_Picture));
}

// Left: a particle moving along +x stretched to twice its size behind its head (2 units, about 21
// pixels, by one unit across); right: a particle at sheet position 0.3 of the 4 x 2 sheet, frame 2,
// the top row's third tile (blue).
TEST_F(RenderPixelTest, AStretchedAndASheetAnimatedParticle)
{
    ASSERT_TRUE(RenderHost::LoadLevel(12));
    ParticleSystemParticle moving = MakeParticle({-2.0f, 0.0f, 10.0f}, 1.0f, {255, 255, 255, 255});
    moving.velocity = Vector3f(1.0f, 0.0f, 0.0f);
    ASSERT_NE(ShowParticles("Stretched", {moving}), nullptr);
    ParticleSystem* sheet = ShowParticles("Sheet", {MakeParticle({2.5f, 0.0f, 10.0f}, 1.0f, {255, 255, 255, 255})});
    ASSERT_NE(sheet, nullptr);
    sheet->uvModule.SetEnabled(true);
    sheet->uvModule.tilesX = 4;
    sheet->uvModule.tilesY = 2;
    sheet->uvModule.frameOverTime.SetScalar(0.3f);
    sheet->uvModule.CheckConsistency();
    ASSERT_TRUE(RenderHost::RunFrame());
    m_Picture = RenderHost::ReadBackBuffer();
    int left, top, right, bottom;
    ASSERT_TRUE(LitBox(m_Picture, left, top, right, bottom, 0, kWidth / 2)) << "no stretched particle";
    const double unit = kHeight / (2.0 * 10.0 * std::tan(30.0 * kDegrees));
    EXPECT_NEAR(right - left + 1, 2.0 * unit, 1.5) << "the stretch length";
    EXPECT_NEAR(bottom - top + 1, unit, 1.0) << "the width across";
    double headX, headY;
    kParticleCamera.Project({-2.0, 0.0, 10.0}, headX, headY);
    EXPECT_NEAR(right + 1, headX, 1.0) << "the head at the particle, the tail behind it";
    EXPECT_TRUE(Near(kParticleCamera.PixelAt(m_Picture, {2.5, 0.0, 10.0}), 0, 0, 255, 2)) << "frame 2 of the sheet";
    EXPECT_TRUE(MatchesGolden("particle-stretch-sheet", m_Picture));
}

// Two systems whose renderers share a material merge into one draw.
TEST_F(RenderPixelTest, TwoSystemsOfOneMaterialDrawInOneCall)
{
    ASSERT_TRUE(RenderHost::LoadLevel(12));
    ASSERT_NE(ShowParticles("TwinA", {MakeParticle({-2, 0, 10}, 1.0f, {255, 0, 0, 255}),
                                      MakeParticle({-2, 2, 10}, 1.0f, {255, 0, 0, 255})}),
              nullptr);
    ASSERT_NE(ShowParticles("TwinB", {MakeParticle({2, 0, 10}, 1.0f, {0, 255, 0, 255})}), nullptr);
    ASSERT_TRUE(RenderHost::RunFrame());
    {
        GLESCountingLayer counting;
        counting.Install();
        ASSERT_TRUE(RenderHost::RunFrame());
        counting.Uninstall();
        EXPECT_EQ(1, counting.Count(kGLESCall_DrawElements) + counting.Count(kGLESCall_DrawArrays))
            << "the frame's only draw holds both systems";
    }
    m_Picture = RenderHost::ReadBackBuffer();
    EXPECT_TRUE(Near(kParticleCamera.PixelAt(m_Picture, {-2, 2, 10}), 255, 0, 0, 2));
    EXPECT_TRUE(Near(kParticleCamera.PixelAt(m_Picture, {2, 0, 10}), 0, 255, 0, 2));
}

int RunLevel(int level, const std::string& bundle)
{
    if (!RenderHost::Start(level, bundle))
    {
        fprintf(stderr, "the engine did not start over %s on level %d\n", bundle.c_str(), level);
        return 1;
    }
    // The device of the level asked for, by renderer kind (8: ES 2.0, 11: ES 3.0).
    const int kind = int(GetGfxDevice().GetRenderer());
    printf("Render tests on the %s device (renderer kind %d)\n", RenderHost::LevelName(), kind);
    fflush(stdout);
    if (kind != (level == 3 ? kGfxRendererGLES30 : kGfxRendererGLES20))
    {
        fprintf(stderr, "level %d started the device of renderer kind %d\n", level, kind);
        RenderHost::Stop();
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    RenderHost::Stop();
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    int level = 0;
    std::string bundle = VOREL_RENDER_TEST_BUNDLE;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--level") == 0)
            level = atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--bundle") == 0)
            bundle = argv[++i];
    }
    if (level == 2 || level == 3)
        return RunLevel(level, bundle);
    // Each level in a process of its own, one after the other.
    int failed = 0;
    for (int each : {2, 3})
    {
        fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
        {
            const int result = RunLevel(each, bundle);
            fflush(stdout);
            fflush(stderr);
            _exit(result);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            fprintf(stderr, "the level %d run failed\n", each);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
