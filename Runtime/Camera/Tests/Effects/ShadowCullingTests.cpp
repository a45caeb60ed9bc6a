// Shadow support and keywords, the per-camera shadow-cull record and its sphere, the range test,
// the caster planes of a light (a property over seeded frusta), and which renderers become casters.

#include "Runtime/Camera/Tests/Effects/EffectsTestSupport.h"

#include "Runtime/Core/Math/Frustum.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

#include <cmath>
#include <random>

namespace
{
class ShadowCullingTest : public EffectsTest
{
};

struct KeywordRow
{
    int lightType, shadowType;
    bool screenSpace, softAllowed;
    bool native, preferFiltered, noSpotNative;
    int projection;
    // Expected: depth, screen, cube, soft, splitSpheres, native.
    bool depth, screen, cube, soft, split, nativeOn;
};

TEST_F(ShadowCullingTest, ShadowKeywordsFollowTheLightShadowScreenSoftAndDeviceFlags)
{
    const KeywordRow rows[] = {
        // spot: depth, native unless flagged against spot lights
        {kLightSpot, 1, false, true, false, false, false, 1, true, false, false, false, false, false},
        {kLightSpot, 1, false, true, true, false, false, 1, true, false, false, false, false, true},
        {kLightSpot, 1, false, true, true, false, true, 1, true, false, false, false, false, false},
        // soft only when allowed
        {kLightSpot, 2, false, true, false, false, false, 1, true, false, false, true, false, false},
        {kLightSpot, 2, false, false, false, false, false, 1, true, false, false, false, false, false},
        // point: cube, never native
        {kLightPoint, 2, false, true, true, false, false, 1, false, false, true, true, false, false},
        // directional: split spheres with stable fit; screen space with native unless filtered
        {kLightTypeDirectional, 1, false, true, false, false, false, 1, true, false, false, false, true, false},
        {kLightTypeDirectional, 1, false, true, false, false, false, 0, true, false, false, false, false, false},
        {kLightTypeDirectional, 1, true, true, true, false, false, 1, false, true, false, false, true, true},
        {kLightTypeDirectional, 2, true, true, true, true, false, 0, false, true, false, true, false, false},
        {kLightTypeDirectional, 0, true, true, false, false, false, 1, false, true, false, false, false, false},
        // spot flagged against native maps still takes native when screen space (flag only for depth maps)
        {kLightSpot, 1, true, true, true, false, true, 1, false, true, false, false, false, true},
    };
    const ShadowKeywordIDs& k = GetShadowKeywordIDs();
    GraphicsCaps& caps = GetGraphicsCaps();
    for (const KeywordRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "light " << row.lightType << " shadow " << row.shadowType << " screen "
                                        << row.screenSpace << " native " << row.native);
        caps.hasNativeShadowMap = row.native;
        caps.preferFilteredNativeShadowMap = row.preferFiltered;
        caps.noSpotNativeShadowMap = row.noSpotNative;
        Quality().projection = row.projection;
        SetNoShadowsKeywords();
        SetShadowKeywords(row.lightType, row.shadowType, row.screenSpace, row.softAllowed);
        const ShaderKeywordSet& set = GetGlobalShaderKeywords();
        EXPECT_FALSE(set.IsEnabled(k.off));
        EXPECT_EQ(row.depth, set.IsEnabled(k.depth));
        EXPECT_EQ(row.screen, set.IsEnabled(k.screen));
        EXPECT_EQ(row.cube, set.IsEnabled(k.cube));
        EXPECT_EQ(row.soft, set.IsEnabled(k.soft));
        EXPECT_EQ(row.split, set.IsEnabled(k.splitSpheres));
        EXPECT_EQ(row.nativeOn, set.IsEnabled(k.native));
    }
    SetNoShadowsKeywords();
    const ShaderKeywordSet& set = GetGlobalShaderKeywords();
    EXPECT_TRUE(set.IsEnabled(k.off));
    for (int id : {k.depth, k.screen, k.cube, k.soft, k.splitSpheres, k.native})
        EXPECT_FALSE(set.IsEnabled(id));
    EXPECT_EQ(k.projectionParams, FastPropertyName("_ShadowProjectionParams").index);
}

TEST_F(ShadowCullingTest, ShadowSupportNeedsEveryCapabilityAndSoftShadowsTheQualityAndRange)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    auto full = [&] {
        caps.shaderCaps = 20;
        caps.hasRenderToTexture = true;
        caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
        caps.hasRenderToCubemap = true;
        caps.npotRT = 1;
    };
    full();
    EXPECT_TRUE(SystemSupportsShadows());
    caps.shaderCaps = 19;
    EXPECT_FALSE(SystemSupportsShadows()) << "shader level";
    full();
    caps.hasRenderToTexture = false;
    EXPECT_FALSE(SystemSupportsShadows()) << "render textures";
    full();
    caps.supportsRenderTextureFormat[kRTFormatDepth] = false;
    EXPECT_FALSE(SystemSupportsShadows()) << "depth render textures";
    full();
    caps.hasRenderToCubemap = false;
    EXPECT_FALSE(SystemSupportsShadows()) << "cube targets";
    full();
    caps.npotRT = 0;
    EXPECT_FALSE(SystemSupportsShadows()) << "npot render textures";

    caps.disableSoftShadows = false;
    Quality().shadows = 2;
    Quality().distance = 10.0f;
    EXPECT_TRUE(AreSoftShadowsAllowed());
    Quality().shadows = 1;
    EXPECT_FALSE(AreSoftShadowsAllowed());
    Quality().shadows = 2;
    Quality().distance = 0.0f;
    EXPECT_FALSE(AreSoftShadowsAllowed());
    Quality().distance = 10.0f;
    caps.disableSoftShadows = true;
    EXPECT_FALSE(AreSoftShadowsAllowed());
}

TEST_F(ShadowCullingTest, CullDataTakesTheSphereRangeAndPlanesOfTheCamera)
{
    camera->SetFieldOfView(60.0f);
    camera->SetFarClipPlane(1000.0f);
    Quality().distance = 50.0f;
    Quality().projection = 1;
    EXPECT_NEAR(0.26667f, CalculateShadowSphereOffset(60.0f), 1e-5f);
    EXPECT_EQ(0.0f, CalculateShadowSphereOffset(200.0f));
    EXPECT_NEAR(0.4f, CalculateShadowSphereOffset(0.0f), 1e-6f);
    ShadowCullData data = MakeCullData();
    EXPECT_TRUE(data.useSphere);
    EXPECT_NEAR(36.667f, data.sphereRadius, 1e-3f);
    EXPECT_NEAR(36.667f * 36.667f, data.sphereRadiusSq, 0.1f);
    EXPECT_NEAR(0.0f, data.sphereCentre.x, 1e-4f);
    EXPECT_NEAR(13.333f, data.sphereCentre.z, 1e-3f) << "ahead of the camera, which looks down +z";
    EXPECT_FLOAT_EQ(50.0f, data.shadowRange);
    EXPECT_FLOAT_EQ(0.05f, data.rangeOverFar);
    EXPECT_FLOAT_EQ(640.0f, data.viewWidth);
    EXPECT_NEAR(1.0f, data.viewDir.z, 1e-6f);
    // The far plane sits at the shadow range, the near plane at the near clip.
    EXPECT_NEAR(0.0f, data.cullPlanes[kPlaneFrustumFar].GetDistanceToPoint(Vector3f(0, 0, 50)), 1e-4f);
    EXPECT_NEAR(0.0f, data.cullPlanes[kPlaneFrustumNear].GetDistanceToPoint(Vector3f(0, 0, 0.3f)), 1e-5f);
    EXPECT_NEAR(1000.0f, data.farClipPlaneDistance, 1e-3f);

    // The range test: inside the sphere, a box reaching into it, and one beyond it.
    struct RangeRow
    {
        Vector3f centre, extent;
        bool within;
    };
    const RangeRow sphereRows[] = {{Vector3f(0, 0, 13), Vector3f(1, 1, 1), true},
                                   {Vector3f(0, 0, 13.333f + 37.0f), Vector3f(1, 1, 1), true},
                                   {Vector3f(0, 0, 13.333f + 38.0f), Vector3f(0.5f, 0.5f, 0.5f), false},
                                   {Vector3f(40, 0, 0), Vector3f(1, 1, 1), false}};
    for (const RangeRow& row : sphereRows)
        EXPECT_EQ(row.within, IsObjectWithinShadowRange(data, AABB(row.centre, row.extent))) << row.centre.z;

    // Close fit: no sphere; the far plane alone decides.
    Quality().projection = 0;
    data = MakeCullData();
    EXPECT_FALSE(data.useSphere);
    EXPECT_EQ(Vector3f(0, 0, 0), data.sphereCentre);
    EXPECT_FLOAT_EQ(1e15f, data.sphereRadius);
    const RangeRow planeRows[] = {{Vector3f(0, 0, 49), Vector3f(0.5f, 0.5f, 0.5f), true},
                                  {Vector3f(0, 0, 51), Vector3f(1.5f, 1.5f, 1.5f), true},
                                  {Vector3f(0, 0, 52), Vector3f(1, 1, 1), false},
                                  // far to the side but inside the far plane: in range
                                  {Vector3f(500, 0, 10), Vector3f(1, 1, 1), true}};
    for (const RangeRow& row : planeRows)
        EXPECT_EQ(row.within, IsObjectWithinShadowRange(data, AABB(row.centre, row.extent))) << row.centre.z;
}

TEST_F(ShadowCullingTest, ObliqueProjectionCullsWithTheImplicitOneAndPlainCamerasKeepTheirOwn)
{
    Quality().distance = 100.0f;
    ShadowCullData plain = MakeCullData();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(plain.worldToClip[i], plain.worldToClipShadow[i]);
    // Oblique near plane: the projection's third row tilted towards a clip plane.
    Matrix4x4f oblique = camera->GetProjectionMatrix();
    oblique.Get(2, 0) = 0.4f;
    oblique.Get(2, 1) = 0.3f;
    camera->SetProjectionMatrix(oblique);
    ShadowCullData data = MakeCullData();
    EXPECT_NE(data.worldToClip[2], data.worldToClipShadow[2]);
    Matrix4x4f expected;
    const Matrix4x4f implicitProjection = camera->GetFieldProjectionMatrix(camera->GetNear(), camera->GetFar());
    MultiplyMatrix4x4(&implicitProjection, &camera->GetWorldToCameraMatrix(), &expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], data.worldToClipShadow[i], 1e-5f) << i;
}

// Every box that meets the segment from a point of the receiving volume towards the light must
// pass every caster plane: no caster that can shadow the volume is lost.
TEST_F(ShadowCullingTest, CasterPlanesNeverLoseACasterOverSeededFrustaAndLights)
{
    std::mt19937 random(84);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), zero1(0.0f, 1.0f);
    int farBoxes = 0, rejectedFar = 0, maxCount = 0;
    for (int trial = 0; trial < 1000; ++trial)
    {
        // A random camera frustum: view and projection.
        Matrix4x4f projection, view;
        const float nearPlane = 0.1f + zero1(random), farPlane = nearPlane + 5.0f + 50.0f * zero1(random);
        projection.SetPerspective(30.0f + 60.0f * zero1(random), 0.75f + zero1(random), nearPlane, farPlane);
        const Vector3f eye(10 * unit(random), 10 * unit(random), 10 * unit(random));
        Vector3f forward = Normalize(Vector3f(unit(random), unit(random), unit(random)) + Vector3f(0, 0, 0.01f));
        Vector3f up = Normalize(Cross(forward, Vector3f(0.3f, 1, 0.2f)));
        Vector3f right = Cross(forward, up);
        view.SetIdentity();
        const Vector3f rows[3] = {right, up, -forward};
        for (int r = 0; r < 3; ++r)
        {
            view.Get(r, 0) = rows[r].x;
            view.Get(r, 1) = rows[r].y;
            view.Get(r, 2) = rows[r].z;
            view.Get(r, 3) = -Dot(rows[r], eye);
        }
        Matrix4x4f worldToClip, clipToWorld;
        MultiplyMatrix4x4(&projection, &view, &worldToClip);
        InvertMatrix4x4Full(worldToClip, clipToWorld);
        Plane volume[6];
        ExtractProjectionPlanes(worldToClip, volume);
        const int lightType = trial % 3 == 0 ? kLightTypeDirectional : (trial % 3 == 1 ? kLightSpot : kLightPoint);
        Vector3f light = lightType == kLightTypeDirectional
                             ? Normalize(Vector3f(unit(random), unit(random), unit(random)) + Vector3f(0, -0.01f, 0))
                             : Vector3f(40 * unit(random), 40 * unit(random), 40 * unit(random));
        ShadowCullPlanes planes;
        const bool skip[6] = {};
        CalculateShadowCasterCullPlanes(volume, clipToWorld, eye, 1.0f, 1.0f, lightType, light, planes, skip);
        maxCount = std::max(maxCount, planes.count);
        ASSERT_LE(planes.count, 10);
        Vector3f corners[8];
        GetFrustumCornersFromMatrix(clipToWorld, corners);
        for (int sample = 0; sample < 8; ++sample)
        {
            // A point of the volume: trilinear in the corners.
            const float a = zero1(random), b = zero1(random), c = zero1(random);
            const Vector3f nearPoint = Lerp(Lerp(corners[0], corners[1], a), Lerp(corners[3], corners[2], a), b);
            const Vector3f farPoint = Lerp(Lerp(corners[4], corners[5], a), Lerp(corners[7], corners[6], a), b);
            const Vector3f p = Lerp(nearPoint, farPoint, c);
            // A point on the way to the light.
            const float t = zero1(random);
            const Vector3f q = lightType == kLightTypeDirectional ? p - light * (100.0f * t) : Lerp(p, light, t * 0.999f);
            const AABB box(q, Vector3f(0.05f, 0.05f, 0.05f));
            EXPECT_TRUE(IntersectAABBPlaneBounds(box, planes.planes, planes.count))
                << "trial " << trial << " light " << lightType;
        }
        // A box far from the volume and off the light's way: counted when rejected.
        const AABB farBox(eye + forward * -500.0f + right * 300.0f, Vector3f(1, 1, 1));
        ++farBoxes;
        rejectedFar += IntersectAABBPlaneBounds(farBox, planes.planes, planes.count) ? 0 : 1;
    }
    RecordProperty("rejectedFarBoxShare", std::to_string(double(rejectedFar) / farBoxes));
    std::printf("caster planes: %d of %d far boxes rejected (%.1f %%), at most %d planes\n", rejectedFar, farBoxes,
                100.0 * rejectedFar / farBoxes, maxCount);
    EXPECT_GT(rejectedFar, farBoxes / 2);
}

TEST_F(ShadowCullingTest, TheEleventhPlaneIsNeverAddedAndPlanesThroughThePointLightJoinNoSilhouette)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    const bool skip[6] = {};
    // A volume whose side planes alternate in facing the light (left and right face it, bottom and
    // top do not) while near and far face it: four facing planes, four side silhouettes and two
    // each from near and far make twelve candidates.
    const Plane alternating[6] = {Plane(Vector3f(1, 0, 0), 0),   Plane(Vector3f(-1, 0, 0), 10),
                                  Plane(Vector3f(0, 1, 0), 0),   Plane(Vector3f(0, -1, 0), -10),
                                  Plane(Vector3f(0, 0, 1), 0),   Plane(Vector3f(0, 0, -1), 10)};
    ShadowCullPlanes planes;
    CalculateShadowCasterCullPlanes(alternating, identity, Vector3f(0, 0, 0), 1.0f, 1.0f, kLightPoint,
                                    Vector3f(5, -5, 5), planes, skip);
    EXPECT_EQ(10, planes.count);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(alternating[i < 2 ? i : i + 2].normal, planes.planes[i].normal) << "the facing planes come first";

    // The unit cube (clip space is world space), a point light 0.005 behind the right face and
    // beyond the far face: the right plane is moved onto the light and added, but it forms no
    // silhouette with the far plane; left, bottom and top do (3), and five planes face the light.
    Plane cube[6];
    ExtractProjectionPlanes(identity, cube);
    const Vector3f light(1.005f, 0.0f, 1.5f);
    ShadowCullPlanes onPlane;
    CalculateShadowCasterCullPlanes(cube, identity, Vector3f(0, 0, 0), 1.0f, 1.0f, kLightPoint, light, onPlane, skip);
    EXPECT_EQ(8, onPlane.count);
    int throughLight = 0;
    for (int i = 0; i < onPlane.count; ++i)
        if (std::fabs(onPlane.planes[i].normal.x + 1.0f) < 1e-5f)
        {
            EXPECT_NEAR(0.0f, onPlane.planes[i].GetDistanceToPoint(light), 1e-5f);
            ++throughLight;
        }
    EXPECT_EQ(1, throughLight);
}

TEST_F(ShadowCullingTest, CandidatesFollowCastingLightmapLayerAndCullDistances)
{
    ShadowCullData data = MakeCullData();
    RendererTestClasses::ClothRenderer* renderer = AddCaster(Vector3f(0, 0, 20), {casterMaterial});
    SceneNode node = nodes.back();
    const AABB box = bounds.back();
    struct Row
    {
        const char* what;
        bool cast;
        int lightmap;
        bool exclude;
        uint32_t mask;
        float distance;
        bool spherical;
        bool expected;
    };
    const Row rows[] = {
        {"casts", true, 255, false, ~0u, 0.0f, false, true},
        {"no cast shadows", false, 255, false, ~0u, 0.0f, false, false},
        {"lightmapped, excluded", true, 3, true, ~0u, 0.0f, false, false},
        {"lightmapped, kept", true, 3, false, ~0u, 0.0f, false, true},
        {"layer not in mask", true, 255, false, ~1u, 0.0f, false, false},
        {"spherical distance reaches", true, 255, false, ~0u, 20.0f, true, true},
        {"spherical distance short", true, 255, false, ~0u, 19.0f, true, false},
        {"planar distance reaches the box", true, 255, false, ~0u, 19.6f, false, true},
        {"planar distance short", true, 255, false, ~0u, 19.0f, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        renderer->SetCastShadows(row.cast);
        renderer->SetLightmapIndexInt(row.lightmap);
        data.layerCullDistances[0] = row.distance;
        data.layerCullSpherical = row.spherical;
        EXPECT_EQ(row.expected, IsShadowCasterCandidate(data, row.exclude, row.mask, node, box));
    }
}

TEST_F(ShadowCullingTest, CollectedCastersHaveOnePartPerCasterMaterialAndFollowTheReplacementTag)
{
    Shader* noCaster = MakeShader(ShaderText("Test/NoCaster", kNoCasterShaderBody));
    Material* plain = MakeMaterial(noCaster);
    Material* second = MakeMaterial(casterShader);
    Light* light = MakeLight(kLightTypeDirectional);
    AddCaster(Vector3f(0, 0, 5), {plain});
    AddCaster(Vector3f(1, 0, 5), {casterMaterial, second});
    AddCaster(Vector3f(2, 0, 5), {nullptr, casterMaterial});
    ShadowCullData data = MakeCullData();
    VisibleNodeList lists[kVisibleListCount] = {};
    std::vector<int> indices = {0, 1, 2};
    lists[kDynamicRenderers].indices = indices.data();
    lists[kDynamicRenderers].count = 3;
    MinMaxAABB casterBounds;
    ShadowCasters casters(kMemTempAlloc);
    ShadowCasterParts parts(kMemTempAlloc);
    CollectShadowCasters(*light, data, lists, casterBounds, casters, parts);
    ASSERT_EQ(2u, casters.size()) << "the renderer without a caster pass is no caster";
    EXPECT_EQ(&nodes[1], casters[0].node);
    EXPECT_EQ(0, casters[0].firstPart);
    EXPECT_EQ(2, casters[0].endPart);
    EXPECT_EQ(1, casters[0].cascadeMask);
    EXPECT_EQ(second, parts[1].material);
    EXPECT_EQ(1, parts[2].subsetIndex) << "the missing material is skipped, the subset kept";
    EXPECT_TRUE(casterBounds.IsValid()) << "directional casters inside the shadow planes grow the bounds";
    EXPECT_FLOAT_EQ(2.5f, casterBounds.m_Max.x);

    // A replacement shader with a tag: the subshader whose tag has the material shader's value.
    Shader* tagged = MakeShader(ShaderText(
        "Test/Tagged", "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } }\n"
                       "SubShader { Tags { \"RenderType\" = \"Glass\" } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } }"));
    Shader* glass = MakeShader(ShaderText(
        "Test/Glass", "SubShader { Tags { \"RenderType\" = \"Glass\" } Pass { } }"));
    Shader* stone = MakeShader(ShaderText(
        "Test/Stone", "SubShader { Tags { \"RenderType\" = \"Stone\" } Pass { } }"));
    nodes.clear();
    bounds.clear();
    AddCaster(Vector3f(0, 0, 5), {MakeMaterial(glass)});
    AddCaster(Vector3f(1, 0, 5), {MakeMaterial(stone)});
    data = MakeCullData();
    data.replacementShader = tagged;
    data.replacementTag = GetShaderTagID("RenderType");
    data.hasReplacementTag = true;
    lists[kDynamicRenderers].count = 2;
    casters.clear();
    parts.clear();
    CollectShadowCasters(*light, data, lists, casterBounds, casters, parts);
    ASSERT_EQ(1u, casters.size()) << "no subshader of the replacement has the stone value";
    EXPECT_EQ(tagged, parts[0].shader);
    EXPECT_EQ(1, parts[0].subShaderIndex);
}
}
