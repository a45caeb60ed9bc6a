// Per-object forward lights: the roles (main, pixel, vertex, SH) and their fades, the SH of a
// directional light against the irradiance formula, and the values the passes write.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"

#include <cmath>
#include <random>

namespace
{
struct Scene
{
    ActiveLights active;
    std::vector<uint32_t> candidates;
    VisibleRenderer renderer;
    DynamicArray<uint8_t> buffer;
};

class ForwardLightsTest : public LightingTest
{
public:
    // Culls the current lights and makes a renderer record at (0, 0, -10) with every light a
    // candidate.
    void Cull(Scene& scene)
    {
        CullLights(LightingTestCameraParameters(), scene.active);
        scene.candidates.clear();
        for (size_t i = 0; i < scene.active.lights.size(); ++i)
            scene.candidates.push_back(uint32_t(i));
        if (!rendererObject)
        {
            rendererObject = MakeTestRenderer();
            rendererObject->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -10));
        }
        VisibleRenderer& r = scene.renderer;
        r.worldMatrix.SetTranslate(Vector3f(0, 0, -10));
        r.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        r.worldAABB = AABB(Vector3f(0, 0, -10), Vector3f(0.5f, 0.5f, 0.5f));
        r.invScale = 1.0f;
        r.transformType = 0;
        r.renderer = rendererObject;
        r.lodFade = 0.0f;
    }
    const ForwardLightsBlock& Compute(Scene& scene, int limit, bool lightmapped = false, bool disableAdd = false,
                                      ColorRGBA ambient = ColorRGBA(0, 0, 0, 0))
    {
        scene.buffer.clear();
        const size_t at = ComputeForwardLights(scene.buffer, scene.candidates.data(), int(scene.candidates.size()),
                                               scene.active, scene.renderer, lightmapped, false, false, limit,
                                               disableAdd, ambient);
        return GetForwardLightsBlock(scene.buffer, at);
    }
    Light* PointAt(const Vector3f& p, float intensity = 1.0f, int mode = kLightRenderAuto)
    {
        Light* l = MakeLight(kLightPoint, p);
        l->SetIntensity(intensity);
        l->SetRenderMode(mode);
        return l;
    }
    RendererTestClasses::ClothRenderer* rendererObject = nullptr;
};

bool HasNonAmbientSH(const float sh[27])
{
    for (int i = 3; i < 27; ++i)
        if (sh[i] != 0.0f)
            return true;
    return false;
}

// Real SH in double precision, the same signs as the engine's basis.
void RealSH(double x, double y, double z, double out[9])
{
    const double pi = 3.14159265358979323846;
    out[0] = 0.5 * std::sqrt(1 / pi);
    out[1] = -std::sqrt(3 / (4 * pi)) * y;
    out[2] = std::sqrt(3 / (4 * pi)) * z;
    out[3] = -std::sqrt(3 / (4 * pi)) * x;
    out[4] = 0.5 * std::sqrt(15 / pi) * x * y;
    out[5] = -0.5 * std::sqrt(15 / pi) * y * z;
    out[6] = 0.25 * std::sqrt(5 / pi) * (3 * z * z - 1);
    out[7] = -0.5 * std::sqrt(15 / pi) * x * z;
    out[8] = 0.25 * std::sqrt(15 / pi) * (x * x - y * y);
}
} // namespace

TEST_F(ForwardLightsTest, RolesAndFadesEdgeCases)
{
    struct Case
    {
        const char* what;
        std::function<void(ForwardLightsTest&)> make;
        int limit;
        bool lightmapped, disableAdd;
        std::function<void(const ForwardLightsBlock&, const Scene&)> check;
    };
    const Case cases[] = {
        {"pixel limit 0 with Auto point lights",
         [](ForwardLightsTest& t) {
             for (int i = 0; i < 6; ++i)
                 t.PointAt(Vector3f(float(i) - 2.5f, 1, -10), 1.0f + 0.1f * float(i));
         },
         0, false, false,
         [](const ForwardLightsBlock& b, const Scene&) {
             EXPECT_EQ(0, b.addLightCount);
             EXPECT_EQ(4, b.vertexLightCount);
             EXPECT_TRUE(HasNonAmbientSH(b.sh)) << "the last two go to the SH";
             EXPECT_EQ(nullptr, b.mainLight);
         }},
        {"an Important light beyond the limit is still a pixel light",
         [](ForwardLightsTest& t) {
             t.PointAt(Vector3f(1, 0, -10), 2.0f);
             t.PointAt(Vector3f(-1, 0, -10), 0.2f, kLightRenderImportant);
         },
         0, false, false,
         [](const ForwardLightsBlock& b, const Scene&) {
             ASSERT_EQ(1, b.addLightCount);
             EXPECT_EQ(kLightRenderImportant, b.GetLights()[0]->renderMode);
             EXPECT_EQ(1, b.vertexLightCount);
         }},
        {"no additional pixel lights: the Important one becomes a vertex light",
         [](ForwardLightsTest& t) { t.PointAt(Vector3f(-1, 0, -10), 0.2f, kLightRenderImportant); }, 4, false, true,
         [](const ForwardLightsBlock& b, const Scene&) {
             EXPECT_EQ(0, b.addLightCount);
             EXPECT_EQ(1, b.vertexLightCount);
         }},
        {"a lightmapped renderer gets no vertex or SH light from realtime lights",
         [](ForwardLightsTest& t) {
             for (int i = 0; i < 6; ++i)
                 t.PointAt(Vector3f(float(i) - 2.5f, 1, -10), 1.0f + 0.1f * float(i));
         },
         1, true, false,
         [](const ForwardLightsBlock& b, const Scene&) {
             EXPECT_EQ(1, b.addLightCount);
             EXPECT_EQ(0, b.vertexLightCount);
             EXPECT_FALSE(HasNonAmbientSH(b.sh));
         }},
        {"close importances at the pixel limit fade the last pixel light",
         [](ForwardLightsTest& t) {
             t.PointAt(Vector3f(1, 0, -10), 1.2f);
             t.PointAt(Vector3f(-1, 0, -10), 1.0f);
             t.PointAt(Vector3f(0, 1, -10), 0.9f);
         },
         2, false, false,
         [](const ForwardLightsBlock& b, const Scene&) {
             EXPECT_EQ(2, b.addLightCount);
             EXPECT_LT(b.lastAddLightBlend, 1.0f);
             EXPECT_GT(b.lastAddLightBlend, 0.0f);
             // The transition light also shades per vertex, in front of the others.
             ASSERT_EQ(2, b.vertexLightCount);
             EXPECT_EQ(b.GetLights()[1], b.GetLights()[2]);
         }},
        {"importances 1000 apart suppress the fade",
         [](ForwardLightsTest& t) {
             t.PointAt(Vector3f(1, 0, -10), 1.0f, kLightRenderImportant);
             t.PointAt(Vector3f(-1, 0, -10), 1.0f);
             t.PointAt(Vector3f(0, 1, -10), 1.0f, kLightRenderNotImportant);
         },
         2, false, false,
         [](const ForwardLightsBlock& b, const Scene&) {
             EXPECT_EQ(2, b.addLightCount);
             EXPECT_EQ(1.0f, b.lastAddLightBlend);
             EXPECT_EQ(1, b.vertexLightCount);
         }},
        {"a directional light without a cookie is the main light",
         [](ForwardLightsTest& t) {
             t.MakeLight(kLightTypeDirectional);
             t.PointAt(Vector3f(1, 0, -10));
         },
         4, false, false,
         [](const ForwardLightsBlock& b, const Scene& s) {
             ASSERT_NE(nullptr, b.mainLight);
             EXPECT_EQ(&s.active.lights[0], b.mainLight);
             EXPECT_EQ(1, b.addLightCount);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.make(*this);
        Scene scene;
        Cull(scene);
        const ForwardLightsBlock& block = Compute(scene, c.limit, c.lightmapped, c.disableAdd);
        c.check(block, scene);
        for (const ActiveLight& a : scene.active.lights)
            a.light->GetGameObject().Activate(false);
    }
}

TEST_F(ForwardLightsTest, AmbientOnlyAndTheVertexLanes)
{
    Scene scene;
    Cull(scene);
    LightRecordingDevice device;
    const ForwardLightsBlock& ambient = Compute(scene, 4, false, false, ColorRGBA(0.2f, 0.2f, 0.2f, 1.0f));
    SetupForwardBasePassLights(ambient, device);
    for (const char* name : {"vorel_SHAr", "vorel_SHAg", "vorel_SHAb"})
    {
        const Vector4f v = BuiltinVector(device, name);
        EXPECT_EQ(0.0f, v.x);
        EXPECT_EQ(0.0f, v.y);
        EXPECT_EQ(0.0f, v.z);
        EXPECT_NEAR(0.2f, v.w, 1e-6f) << name;
    }
    for (const char* name : {"vorel_SHBr", "vorel_SHBg", "vorel_SHBb"})
        EXPECT_EQ(Vector4f(0, 0, 0, 0), BuiltinVector(device, name)) << name;
    EXPECT_EQ(Vector4f(0, 0, 0, 1), BuiltinVector(device, "vorel_SHC"));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), BuiltinVector(device, "_LightColor0")) << "no main light";

    // Three vertex lights: lanes 0-2 carry them, lane 3 attenuation 1 and colour 0.
    Light* lights[3] = {PointAt(Vector3f(1, 0, -10), 1.5f), PointAt(Vector3f(-1, 2, -10), 1.0f),
                        PointAt(Vector3f(0, 1, -12), 0.5f)};
    lights[0]->SetRange(5.0f);
    Cull(scene);
    const ForwardLightsBlock& block = Compute(scene, 0);
    ASSERT_EQ(3, block.vertexLightCount);
    SetupForwardBasePassLights(block, device);
    const Vector4f atten = BuiltinVector(device, "vorel_4LightAtten0");
    EXPECT_EQ(1.0f, atten.w);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), BuiltinVector(device, "vorel_LightColor3"));
    const ActiveLight* const* vertex = block.GetLights() + block.addLightCount;
    for (int i = 0; i < 3; ++i)
    {
        const Light& l = *vertex[i]->light;
        EXPECT_FLOAT_EQ(25.0f / (l.GetRange() * l.GetRange()), atten[i]);
        EXPECT_FLOAT_EQ(l.GetWorldPosition().x, BuiltinVector(device, "vorel_4LightPosX0")[i]);
        EXPECT_FLOAT_EQ(l.GetWorldPosition().z, BuiltinVector(device, "vorel_4LightPosZ0")[i]);
    }
    const char* colors[3] = {"vorel_LightColor0", "vorel_LightColor1", "vorel_LightColor2"};
    // Lane 0 has no fade from a transition here; the last lane takes the vertex fade.
    EXPECT_FLOAT_EQ(2.0f * vertex[0]->light->GetIntensity(), BuiltinVector(device, colors[0]).x);
    EXPECT_FLOAT_EQ(2.0f * vertex[2]->light->GetIntensity() * block.lastVertexLightBlend,
                    BuiltinVector(device, colors[2]).x);
    EXPECT_TRUE(GetGlobalShaderKeywords().IsEnabled(ShaderKeywordMap::Create("VERTEXLIGHT_ON")));
}

TEST_F(ForwardLightsTest, DirectionalSHMatchesTheIrradianceFormula)
{
    Light* light = MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(35, 60, 10));
    light->SetColor(ColorRGBA(1.0f, 0.6f, 0.3f, 1.0f));
    light->SetIntensity(0.8f);
    Scene scene;
    Cull(scene);
    float sh[27] = {};
    AddLightToSH(scene.renderer, scene.active.lights[0], sh, 1.0f);
    LightRecordingDevice device;
    SetSHConstants(sh, device);
    const Vector4f a[3] = {BuiltinVector(device, "vorel_SHAr"), BuiltinVector(device, "vorel_SHAg"),
                           BuiltinVector(device, "vorel_SHAb")};
    const Vector4f b[3] = {BuiltinVector(device, "vorel_SHBr"), BuiltinVector(device, "vorel_SHBg"),
                           BuiltinVector(device, "vorel_SHBb")};
    const Vector4f c = BuiltinVector(device, "vorel_SHC");
    const double pi = 3.14159265358979323846;
    const double band[9] = {pi, 2 * pi / 3, 2 * pi / 3, 2 * pi / 3, pi / 4, pi / 4, pi / 4, pi / 4, pi / 4};
    std::mt19937 rng(5);
    std::normal_distribution<double> gauss;
    for (int n = 0; n < 1000; ++n)
    {
        double x = gauss(rng), y = gauss(rng), z = gauss(rng);
        const double len = std::sqrt(x * x + y * y + z * z);
        x /= len;
        y /= len;
        z /= len;
        double basis[9];
        RealSH(x, y, z, basis);
        for (int ch = 0; ch < 3; ++ch)
        {
            // As a shader evaluates the constants.
            const double shader = a[ch].x * x + a[ch].y * y + a[ch].z * z + a[ch].w +
                                  b[ch].x * x * y + b[ch].y * y * z + b[ch].z * z * z + b[ch].w * x * z +
                                  c[ch] * (x * x - y * y);
            double irradiance = 0;
            for (int k = 0; k < 9; ++k)
                irradiance += band[k] * sh[3 * k + ch] * basis[k];
            irradiance /= pi;
            ASSERT_NEAR(irradiance, shader, 1e-5) << n << " " << ch;
        }
    }
    // The brightest direction faces the light.
    const Vector3f toLight = light->GetForward() * -1.0f;
    float best[9];
    EvaluateSHBasis(toLight, best);
    double along = 0;
    for (int k = 0; k < 9; ++k)
        along += sh[3 * k] * best[k];
    EXPECT_GT(along, 0.0);
}

TEST_F(ForwardLightsTest, AddPassAndVertexLitPaths)
{
    Light* point = PointAt(Vector3f(2, 1, -9), 1.5f);
    Light* sun = MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(90, 0, 0));
    Scene scene;
    Cull(scene);
    LightRecordingDevice device;
    const ActiveLight* pointEntry = nullptr;
    const ActiveLight* sunEntry = nullptr;
    for (const ActiveLight& a : scene.active.lights)
        (a.light == point ? pointEntry : sunEntry) = &a;
    ASSERT_TRUE(pointEntry && sunEntry);
    SetupForwardAddPassLight(*pointEntry, 0.5f, device);
    EXPECT_EQ(Vector4f(2, 1, -9, 1), BuiltinVector(device, "_WorldSpaceLightPos0"));
    EXPECT_FLOAT_EQ(0.75f, BuiltinVector(device, "_LightColor0").x);
    EXPECT_TRUE(GetGlobalShaderKeywords().IsEnabled(3)) << "POINT";
    Matrix4x4f expected;
    point->GetLightMatrix(point->GetWorldToLocalMatrix(), expected);
    EXPECT_TRUE(CompareApproximately(expected, BuiltinMatrix(device, "_LightMatrix0"), 1e-6f));
    SetupForwardAddPassLight(*sunEntry, 1.0f, device);
    const Vector4f dir = BuiltinVector(device, "_WorldSpaceLightPos0");
    EXPECT_NEAR(1.0f, dir.y, 1e-5f) << "pitched down: the light comes from above";
    EXPECT_EQ(0.0f, dir.w);
    EXPECT_TRUE(GetGlobalShaderKeywords().IsEnabled(1)) << "DIRECTIONAL";
    EXPECT_FALSE(GetGlobalShaderKeywords().IsEnabled(3));

    // Vertex-lit: the most important lights, each set with its fade, then the count.
    const size_t at = CollectVertexLitLights(scene.buffer, scene.candidates.data(), int(scene.candidates.size()),
                                             scene.active, scene.renderer);
    int32_t count = 0;
    std::memcpy(&count, scene.buffer.data() + at, 4);
    ASSERT_EQ(2, count);
    const ActiveLight* const* list = reinterpret_cast<const ActiveLight* const*>(scene.buffer.data() + at + sizeof(void*));
    EXPECT_EQ(sun, list[0]->light) << "intensity 1 x 1 beats 1.5 attenuated";
    device.ClearLog();
    SetVertexLightsForObject(device, count, list);
    EXPECT_EQ((std::vector<std::string>{"SetLight(0)", "SetLight(1)", "DisableLights(2)"}), device.Log());
}
