// Light culling: the active-light groups and their flags, screen rectangles and scissors, the
// per-renderer candidate lists (checked against the plain intersection functions over seeded
// scenes), occlusion, and the light step of the scene culling.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Platform/Occlusion/OcclusionRuntime.h"
#include "Runtime/Core/Math/Frustum.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RendererScene.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
const ActiveLight* FindActive(const ActiveLights& lights, const Light* light)
{
    for (const ActiveLight& a : lights.lights)
        if (a.light == light)
            return &a;
    return nullptr;
}

int g_QualityShadows = 1;
int QualityShadows()
{
    return g_QualityShadows;
}

class LightCullingTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        // Lights of other tests are gone; only this test's lights are culled.
        ASSERT_EQ(0, GetLightManager().Count());
    }
};
} // namespace

TEST_F(LightCullingTest, EdgeCasesOfTheActiveLights)
{
    struct Case
    {
        const char* what;
        std::function<void(LightCullingTest&, std::vector<Light*>&)> make;
        std::function<void(const ActiveLights&, const std::vector<Light*>&)> check;
    };
    const Case cases[] = {
        {"no lights", [](LightCullingTest&, std::vector<Light*>&) {},
         [](const ActiveLights& a, const std::vector<Light*>&) {
             EXPECT_TRUE(a.lights.empty());
             EXPECT_FALSE(a.hasMainDirectional);
         }},
        {"two equal directional lights: the first is main",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightTypeDirectional));
             l.push_back(t.MakeLight(kLightTypeDirectional));
         },
         [](const ActiveLights& a, const std::vector<Light*>& l) {
             ASSERT_EQ(2u, a.lights.size());
             EXPECT_TRUE(a.hasMainDirectional);
             EXPECT_EQ(l[0], a.lights[0].light);
             EXPECT_EQ(2, a.numDirLights);
             EXPECT_EQ(Rectf(0, 0, 1, 1), a.lights[0].screenRect);
             EXPECT_TRUE(std::isinf(a.lights[0].bounds.GetExtent().x));
         }},
        {"a brighter second directional light is main and entered first",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightTypeDirectional));
             l.push_back(t.MakeLight(kLightTypeDirectional));
             l[1]->SetIntensity(2.0f);
         },
         [](const ActiveLights& a, const std::vector<Light*>& l) {
             ASSERT_EQ(2u, a.lights.size());
             EXPECT_EQ(l[1], a.lights[0].light);
             EXPECT_EQ(l[0], a.lights[1].light);
         }},
        {"black and NotImportant directional lights are entered, never main",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightTypeDirectional));
             l[0]->SetColor(ColorRGBA(0, 0, 0, 1));
             l.push_back(t.MakeLight(kLightTypeDirectional));
             l[1]->SetRenderMode(kLightRenderNotImportant);
         },
         [](const ActiveLights& a, const std::vector<Light*>&) {
             EXPECT_EQ(2u, a.lights.size());
             EXPECT_FALSE(a.hasMainDirectional);
             EXPECT_EQ(2, a.numDirLights);
         }},
        {"point light 1.5 radii beyond the far plane: off-screen, fade 0.5",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -103)));
             l[0]->SetRange(2.0f);
         },
         [](const ActiveLights& a, const std::vector<Light*>&) {
             ASSERT_EQ(1u, a.lights.size());
             EXPECT_EQ(1, a.numOffScreenPointLights);
             EXPECT_TRUE(a.lights[0].offScreen);
             EXPECT_FALSE(a.lights[0].onScreen);
             EXPECT_NEAR(0.5f, a.lights[0].fade, 2e-3f) << "the far plane is extracted in single precision";
             EXPECT_EQ(Rectf(0, 0, 0, 0), a.lights[0].screenRect);
         }},
        {"point light 2 radii beyond: dropped",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -104)));
             l[0]->SetRange(2.0f);
         },
         [](const ActiveLights& a, const std::vector<Light*>&) { EXPECT_TRUE(a.lights.empty()); }},
        {"spot whose nearest cone point is beyond the far clip",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             // Pointing away from the camera (+z of the light along world -z).
             l.push_back(t.MakeLight(kLightSpot, Vector3f(0, 0, -101), Vector3f(0, 180, 0)));
         },
         [](const ActiveLights& a, const std::vector<Light*>&) {
             ASSERT_EQ(1u, a.lights.size());
             EXPECT_EQ(1, a.numOnScreenSpotLights);
             EXPECT_FALSE(a.lights[0].onScreen);
             EXPECT_FALSE(a.lights[0].offScreen) << "entered as on-screen";
             EXPECT_EQ(Rectf(0, 0, 0, 0), a.lights[0].screenRect);
         }},
        {"area, baked-only, dim, masked and degenerate lights are skipped",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightArea, Vector3f(0, 0, -5)));
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -5)));
             l[1]->SetAlreadyLightmapped(true);
             l[1]->SetLightmappingMode(kLightmappingBakedOnly);
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -5)));
             l[2]->SetIntensity(0.005f);
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -5)));
             l[3]->SetCullingMask(0);
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -5)));
             l[4]->SetRange(0.0f);
         },
         [](const ActiveLights& a, const std::vector<Light*>&) { EXPECT_TRUE(a.lights.empty()); }},
        {"near and far flags of a point light",
         [](LightCullingTest& t, std::vector<Light*>& l) {
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -1)));
             l.push_back(t.MakeLight(kLightPoint, Vector3f(0, 0, -50)));
             l[1]->SetRange(2.0f);
         },
         [](const ActiveLights& a, const std::vector<Light*>& l) {
             const ActiveLight* nearLight = FindActive(a, l[0]);
             const ActiveLight* middle = FindActive(a, l[1]);
             ASSERT_TRUE(nearLight && middle);
             EXPECT_TRUE(nearLight->intersectsNear);
             EXPECT_FALSE(middle->intersectsNear);
             EXPECT_FALSE(middle->intersectsFar);
             EXPECT_EQ(AABB(Vector3f(0, 0, -50), Vector3f(2, 2, 2)).GetExtent(), middle->bounds.GetExtent());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Light*> lights;
        c.make(*this, lights);
        ActiveLights active;
        CullLights(LightingTestCameraParameters(), active);
        c.check(active, lights);
        for (Light* light : lights)
            light->SetEnabled(false);
    }
}

TEST_F(LightCullingTest, RendererCandidateRules)
{
    Light* directional = MakeLight(kLightTypeDirectional);
    Light* baked = MakeLight(kLightTypeDirectional);
    baked->SetAlreadyLightmapped(true); // baking mode Auto
    Light* masked = MakeLight(kLightPoint, Vector3f(0, 0, -10));
    masked->SetCullingMask(1u << 3);
    ActiveLights active;
    CullLights(LightingTestCameraParameters(), active);
    ASSERT_EQ(3u, active.lights.size());
    const AABB box(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    Matrix4x4f m;
    m.SetTranslate(box.GetCenter());
    const AABB local(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Row
    {
        uint32_t layerMask;
        bool baked, dual;
        std::vector<const Light*> expected;
    } rows[] = {
        {1u << 0, false, false, {directional, baked}},
        {1u << 3, false, false, {directional, baked, masked}},
        {1u << 0, true, false, {directional}},
        {1u << 0, true, true, {directional, baked}},
    };
    for (const Row& row : rows)
    {
        DynamicArray<uint32_t> out;
        ComputeRendererLightIndices(active, box, local, m, 1.0f, kRendererMesh, row.layerMask, row.baked, row.dual, out);
        std::vector<const Light*> got;
        for (uint32_t i : out)
            got.push_back(active.lights[i].light);
        std::vector<const Light*> expected = row.expected;
        auto byIndex = [&](const Light* l) { return FindActive(active, l) - active.lights.data(); };
        std::sort(expected.begin(), expected.end(), [&](const Light* a, const Light* b) { return byIndex(a) < byIndex(b); });
        EXPECT_EQ(expected, got) << row.layerMask << " " << row.baked << row.dual;
    }
}

TEST_F(LightCullingTest, SeededScenesGiveOrderedGroupsAndExactCandidates)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto range = [&](float a, float b) { return a + (b - a) * unit(rng); };
    const CullingParameters params = LightingTestCameraParameters();
    std::vector<Light*> lights;
    for (int i = 0; i < 64; ++i)
        lights.push_back(MakeLight(kLightPoint));
    int compared = 0, ambiguous = 0;
    for (int scene = 0; scene < 200; ++scene)
    {
        for (Light* light : lights)
        {
            const int types[3] = {kLightSpot, kLightPoint, kLightTypeDirectional};
            const int type = types[rng() % 3];
            Transform* t = light->GetGameObject().QueryComponent<Transform>();
            t->SetPosition(Vector3f(range(-60, 60), range(-60, 60), range(-130, 20)));
            t->SetRotation(EulerToQuaternion(Vector3f(range(0, 6.28f), range(0, 6.28f), range(0, 6.28f))));
            light->SetType(type);
            light->SetRange(range(1, 25));
            light->SetSpotAngle(range(10, 120));
            light->SetIntensity(range(0, 2));
            light->SetRenderMode(int(rng() % 3));
        }
        ActiveLights active;
        CullLights(params, active);
        const int groups[5] = {active.numDirLights, active.numOnScreenSpotLights, active.numOnScreenPointLights,
                               active.numOffScreenSpotLights, active.numOffScreenPointLights};
        const int groupType[5] = {kLightTypeDirectional, kLightSpot, kLightPoint, kLightSpot, kLightPoint};
        int at = 0;
        for (int g = 0; g < 5; ++g)
            for (int k = 0; k < groups[g]; ++k, ++at)
            {
                ASSERT_LT(size_t(at), active.lights.size());
                EXPECT_EQ(groupType[g], active.lights[size_t(at)].type) << scene << " " << at;
                EXPECT_EQ(g >= 3, active.lights[size_t(at)].offScreen) << scene << " " << at;
            }
        ASSERT_EQ(size_t(at), active.lights.size()) << scene;
        if (active.hasMainDirectional)
            for (int k = 1; k < active.numDirLights; ++k)
            {
                const Light& main = *active.lights[0].light;
                const Light& other = *active.lights[size_t(k)].light;
                auto importance = [](const Light& l) {
                    const ColorRGBA& c = l.GetColor();
                    return l.GetRenderMode() == kLightRenderNotImportant
                               ? 0.0f
                               : l.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
                };
                EXPECT_GE(importance(main), importance(other));
            }

        // Renderers without rotation or scale: the list is exactly what the plain tests say.
        for (int r = 0; r < 10; ++r)
        {
            const AABB local(Vector3f(0, 0, 0), Vector3f(range(0.2f, 6), range(0.2f, 6), range(0.2f, 6)));
            const Vector3f center(range(-50, 50), range(-50, 50), range(-110, 10));
            const AABB world(center, local.GetExtent());
            Matrix4x4f m;
            m.SetTranslate(center);
            DynamicArray<uint32_t> out;
            ComputeRendererLightIndices(active, world, local, m, 1.0f, kRendererMesh, 1u, false, false, out);
            EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
            // The spot frustum's near plane sits at range x 1e-5, so the engine's single-precision
            // far plane carries cancellation: a box within a hair of a face may go either way.
            // Those lights are left out of the comparison (and counted).
            auto plainTest = [](const ActiveLight& a, const AABB& box) {
                if (a.type == kLightTypeDirectional)
                    return true;
                if (!IntersectAABBAABB(box, a.bounds))
                    return false;
                const Light& l = *a.light;
                if (a.type == kLightPoint)
                    return IntersectAABBSphere(box, Sphere(l.GetWorldPosition(), l.GetRange()));
                // The spot frustum in world space, built in double precision: projection with the
                // half-angle cotangent, near range x 1e-5, far range, after z flipped.
                const double n = std::max(double(l.GetRange()) * 0.00001, 0.0001), f = l.GetRange();
                const double cot = l.GetCotanHalfSpotAngle();
                double proj[4][4] = {{cot, 0, 0, 0}, {0, cot, 0, 0}, {0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)},
                                     {0, 0, -1, 0}};
                double view[4][4];
                const Matrix4x4f& w2l = l.GetWorldToLocalMatrix();
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        view[r][c] = (r == 2 ? -1.0 : 1.0) * w2l.Get(r, c);
                double clip[4][4];
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                    {
                        clip[r][c] = 0;
                        for (int k = 0; k < 4; ++k)
                            clip[r][c] += proj[r][k] * view[k][c];
                    }
                Plane planes[6];
                for (int i = 0; i < 6; ++i)
                {
                    const int row = i / 2;
                    const double sign = (i % 2) ? -1.0 : 1.0;
                    double e[4];
                    for (int c = 0; c < 4; ++c)
                        e[c] = clip[3][c] + sign * clip[row][c];
                    const double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                    planes[i] = Plane(Vector3f(float(e[0] / len), float(e[1] / len), float(e[2] / len)), float(e[3] / len));
                }
                return IntersectAABBPlaneBoundsMasked(box, planes, 0x3F);
            };
            const Vector3f hair(0.25f, 0.25f, 0.25f);
            const AABB grown(world.GetCenter(), world.GetExtent() + hair);
            const AABB shrunk(world.GetCenter(), world.GetExtent() - hair);
            std::vector<uint32_t> expected, got;
            for (size_t i = 0; i < active.lights.size(); ++i)
            {
                const ActiveLight& a = active.lights[i];
                const bool outer = plainTest(a, grown), inner = plainTest(a, shrunk);
                if (outer != inner)
                {
                    ++ambiguous;
                    continue;
                }
                ++compared;
                if (plainTest(a, world))
                    expected.push_back(uint32_t(i));
                if (std::find(out.begin(), out.end(), uint32_t(i)) != out.end())
                    got.push_back(uint32_t(i));
            }
            EXPECT_EQ(expected, got) << scene << " " << r;
        }
    }
    EXPECT_LT(ambiguous * 100, compared) << "borderline boxes stay rare";
}

TEST_F(LightCullingTest, ScreenRectangleOfAPointLightAndTheScissor)
{
    const CullingParameters params = LightingTestCameraParameters();
    Light* light = MakeLight(kLightPoint, Vector3f(3, -2, -20));
    light->SetRange(4.0f);
    Rectf rect;
    ASSERT_TRUE(CalculateLightScreenRect(params.worldToClipMatrix, *light, light->GetLocalToWorldMatrixNoScale(), rect));
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f corner(3 + ((i & 1) ? 4.0f : -4.0f), -2 + ((i & 2) ? 4.0f : -4.0f), -20 + ((i & 4) ? 4.0f : -4.0f));
        const Matrix4x4f& m = params.worldToClipMatrix;
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = double(m.Get(r, 0)) * corner.x + double(m.Get(r, 1)) * corner.y + double(m.Get(r, 2)) * corner.z +
                      m.Get(r, 3);
        minX = std::min(minX, float(clip[0] / clip[3]));
        maxX = std::max(maxX, float(clip[0] / clip[3]));
        minY = std::min(minY, float(clip[1] / clip[3]));
        maxY = std::max(maxY, float(clip[1] / clip[3]));
    }
    EXPECT_NEAR((minX + 1) / 2, rect.x, 1e-5f);
    EXPECT_NEAR((minY + 1) / 2, rect.y, 1e-5f);
    EXPECT_NEAR((maxX - minX) / 2, rect.width, 1e-5f);
    EXPECT_NEAR((maxY - minY) / 2, rect.height, 1e-5f);

    // Crossing the near plane: clamped to the viewport.
    Light* crossing = MakeLight(kLightPoint, Vector3f(0, 0, 0.5f));
    crossing->SetRange(3.0f);
    ASSERT_TRUE(CalculateLightScreenRect(params.worldToClipMatrix, *crossing, crossing->GetLocalToWorldMatrixNoScale(), rect));
    EXPECT_GE(rect.x, 0.0f);
    EXPECT_GE(rect.y, 0.0f);
    EXPECT_LE(rect.x + rect.width, 1.0f + 1e-6f);
    EXPECT_LE(rect.y + rect.height, 1.0f + 1e-6f);
    EXPECT_GT(rect.width, 0.5f);

    // Wholly behind the camera: nothing is left.
    Light* behind = MakeLight(kLightPoint, Vector3f(0, 0, 20));
    behind->SetRange(2.0f);
    EXPECT_FALSE(CalculateLightScreenRect(params.worldToClipMatrix, *behind, behind->GetLocalToWorldMatrixNoScale(), rect));

    // The scissor: pixels of the viewport, rounded, origin unless drawing into a texture, flipped.
    GfxDeviceRecording device;
    const struct
    {
        bool intoTexture;
        RectInt expected;
    } rows[] = {{false, {60, 71, 101, 25}}, {true, {50, 51, 101, 25}}};
    for (const auto& row : rows)
    {
        device.ClearLog();
        SetLightScissorRect(Rectf(0.25f, 0.5125f, 0.503f, 0.248f), Rectf(10, 20, 200, 100), row.intoTexture, device);
        RectInt flipped = row.expected;
        FlipRectForDevice(device, flipped);
        const std::string expected = "SetScissorRect(" + std::to_string(flipped.x) + ", " + std::to_string(flipped.y) +
                                     ", " + std::to_string(flipped.width) + ", " + std::to_string(flipped.height) + ")";
        ASSERT_EQ(1u, device.Log().size());
        EXPECT_EQ(expected, device.Log()[0]);
    }
    device.ClearLog();
    SetOrDisableScissor(1, RectInt{1, 2, 3, 4}, device);
    SetOrDisableScissor(0, RectInt{1, 2, 3, 4}, device);
    EXPECT_EQ((std::vector<std::string>{"SetScissorRect(1, 2, 3, 4)", "DisableScissor()"}), device.Log());
}

TEST_F(LightCullingTest, OcclusionHidesALightWhoseBoxIsHidden)
{
    Light* left = MakeLight(kLightPoint, Vector3f(-5, 0, -20));
    Light* right = MakeLight(kLightPoint, Vector3f(5, 0, -20));
    left->SetRange(1.0f);
    right->SetRange(1.0f);
    std::vector<uint8_t> bytes = BuildOcclusionTome({}, {}, {});
    OcclusionTome* tome = LoadOcclusionTome(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(nullptr, tome);
    std::vector<uint8_t> block(kOcclusionQueryBlockSize);
    OcclusionQuery* query = CreateOcclusionQuery(block.data(), block.size(), tome);
    ASSERT_NE(nullptr, query);
    CullingParameters params = LightingTestCameraParameters();
    // The visibility query keeps x <= 0 only (an extra plane), so the right light's box is hidden.
    OcclusionQueryCamera camera;
    const float extra[4] = {-1, 0, 0, 0};
    SetOcclusionQueryCamera(camera, params.worldToClipMatrix.m_Data, extra, 1, Vector3f(0, 0, 0));
    OcclusionVisibility visibility;
    ASSERT_EQ(0, OcclusionQueryVisibility(query, camera, 0, visibility));
    params.useOcclusionCulling = true;
    params.occlusionQuery = query;
    ActiveLights active;
    CullLights(params, active);
    EXPECT_NE(nullptr, FindActive(active, left));
    EXPECT_EQ(nullptr, FindActive(active, right));
    params.useOcclusionCulling = false;
    CullLights(params, active);
    EXPECT_NE(nullptr, FindActive(active, right));
    DestroyOcclusionQuery(query);
    FreeOcclusionTome(tome);
}

TEST_F(LightCullingTest, LightStepOfTheSceneCulling)
{
    ASSERT_EQ(&SetupLightsAndShadows, GetSetupLightsAndShadowsHook());
    LightingServices saved = GetLightingServices();
    GetLightingServices().GetShadows = &QualityShadows;
    Light* sun = MakeLight(kLightTypeDirectional);
    sun->SetShadows(1);
    Light* unshadowed = MakeLight(kLightTypeDirectional);
    Light* point = MakeLight(kLightPoint, Vector3f(0, 0, -10));
    point->SetRange(5.0f);
    const Vector3f positions[3] = {Vector3f(0, 0, -10), Vector3f(2, 0, -12), Vector3f(-10, 0, -40)};
    for (const Vector3f& p : positions)
        MakeTestRenderer()->GetGameObject().QueryComponent<Transform>()->SetPosition(p);
    UpdateAllPendingRenderers();
    RendererScene& scene = GetRendererScene();
    auto cull = [&](CullResults& results) {
        CullingParameters p = LightingTestCameraParameters();
        scene.ApplyPendingBoundsUpdates();
        SetRendererSceneSources(p, scene);
        results.AllocateVisibleLists(p);
        CullScene(p, results);
    };
    {
        g_QualityShadows = 1;
        CullResults results;
        cull(results);
        ASSERT_EQ(3u, results.visibleRenderers.size());
        ASSERT_EQ(4u, results.lightOffsets.size());
        EXPECT_EQ(results.lightIndices.size(), size_t(results.lightOffsets[3]));
        EXPECT_EQ(0u, results.lightOffsets[0]);
        // Each renderer gets both directional lights; the two near ones also the point light.
        EXPECT_EQ(3u + 3u + 2u, results.lightIndices.size());
        ASSERT_EQ(1u, results.shadowedLights.size());
        const ActiveLight* sunEntry = FindActive(results.activeLights, sun);
        const ActiveLight* plainEntry = FindActive(results.activeLights, unshadowed);
        ASSERT_TRUE(sunEntry && plainEntry);
        EXPECT_EQ(sunEntry - results.activeLights.lights.data(), long(results.shadowedLights[0]));
        EXPECT_EQ(&results.shadowedLights[0], sunEntry->shadow);
        EXPECT_TRUE(plainEntry->onScreen && plainEntry->shadowVisible);
        EXPECT_EQ(nullptr, plainEntry->shadow) << "shadow type none: not listed";
    }
    {
        g_QualityShadows = 0;
        CullResults results;
        cull(results);
        EXPECT_TRUE(results.shadowedLights.empty());
        for (const ActiveLight& a : results.activeLights.lights)
            EXPECT_EQ(nullptr, a.shadow);
    }
    GetLightingServices() = saved;
}

// With a shadow-culling sphere in the parameters, a light casts shadows only when its sphere
// overlaps that sphere and its bounds reach into it.
TEST_F(LightCullingTest, TheShadowSphereDecidesWhichLightsCastShadows)
{
    struct Row
    {
        const char* what;
        Vector3f position;
        float range;
        bool hasSphere;
        bool shadowVisible;
    };
    // The sphere 10 ahead of the camera (radius 8); shadow distance 40.
    const Row rows[] = {
        {"inside the sphere", Vector3f(0, 0, -12), 2.0f, true, true},
        {"reaching into it", Vector3f(11, 0, -10), 4.0f, true, true},
        {"beyond it, within the distance", Vector3f(-5, 0, -25), 2.0f, true, false},
        {"beyond it, no sphere", Vector3f(-5, 0, -25), 2.0f, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Light* light = MakeLight(kLightPoint, row.position);
        light->SetRange(row.range);
        light->SetShadows(1);
        CullingParameters p = LightingTestCameraParameters();
        p.shadowDistance = 40.0f;
        p.hasShadowCullSphere = row.hasSphere;
        p.shadowCullCenter = Vector3f(0, 0, -10);
        p.shadowCullRadius = 8.0f;
        ActiveLights active;
        CullLights(p, active);
        const ActiveLight* entry = FindActive(active, light);
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(row.shadowVisible, entry->shadowVisible);
    }
}
