#include "Platform/Occlusion/OcclusionRuntime.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/SceneCulling.h"
#include "Runtime/Rendering/Tests/CullingTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Nodes only need a non-null renderer for culling; it is never called.
BaseRenderer* const kSomeRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(0x1000));

SceneNode Node(int layer, uint32_t lodMask = 0, int lodGroup = 0)
{
    SceneNode node;
    node.renderer = kSomeRenderer;
    node.layer = layer;
    node.lodMask = lodMask;
    node.lodGroup = lodGroup;
    return node;
}

// A camera at the origin looking down -z (the view is the identity), 60 degrees, near 1, far 100.
CullingParameters CameraParams()
{
    return PerspectiveCullingParameters(60.0f, 1.0f, 1.0f, 100.0f);
}

struct Lists
{
    explicit Lists(const CullingParameters& p)
    {
        for (int s = 0; s < kVisibleListCount; ++s)
        {
            storage[s].resize(size_t(std::max(1, p.sources[s].count)));
            lists[s].indices = storage[s].data();
            lists[s].capacity = p.sources[s].count;
        }
    }
    std::vector<int> storage[kVisibleListCount];
    VisibleNodeList lists[kVisibleListCount];
    std::vector<int> Of(int s) const { return std::vector<int>(lists[s].indices, lists[s].indices + lists[s].count); }
};
} // namespace

TEST(SceneCulling, IsNodeVisible)
{
    const uint32_t lodMasks[] = {0, 0x2, 0x1};
    struct Case
    {
        const char* name;
        SceneNode node;
        uint32_t mask;
        int layerCull;
        float distance;   // for the node's layer
        Vector3f center;
        bool visible;
    } cases[] = {
        {"in mask", Node(3), 1u << 3, kLayerCullNone, 0, Vector3f(0, 0, -10), true},
        {"outside mask", Node(3), ~(1u << 3), kLayerCullNone, 0, Vector3f(0, 0, -10), false},
        {"no renderer", [] { SceneNode n = Node(0); n.renderer = nullptr; return n; }(), ~0u, kLayerCullNone, 0,
         Vector3f(0, 0, -10), false},
        {"removal pending", [] { SceneNode n = Node(0); n.removalPending = true; return n; }(), ~0u, kLayerCullNone, 0,
         Vector3f(0, 0, -10), false},
        {"LOD mask 0 is never culled", Node(0, 0, 1), ~0u, kLayerCullNone, 0, Vector3f(0, 0, -10), true},
        {"LOD matching", Node(0, 0x6, 1), ~0u, kLayerCullNone, 0, Vector3f(0, 0, -10), true},
        {"LOD not matching", Node(0, 0x2, 2), ~0u, kLayerCullNone, 0, Vector3f(0, 0, -10), false},
        {"LOD group past the array", Node(0, 0x2, 9), ~0u, kLayerCullNone, 0, Vector3f(0, 0, -10), false},
        {"spherical, distance 0", Node(4), ~0u, kLayerCullSpherical, 0, Vector3f(0, 0, -1000), true},
        {"spherical, inside", Node(4), ~0u, kLayerCullSpherical, 20, Vector3f(0, 0, -19), true},
        {"spherical, outside", Node(4), ~0u, kLayerCullSpherical, 20, Vector3f(0, 0, -21), false},
        // Planar: the far plane's distance term is view direction . position + distance (-z view).
        {"planar, before the layer's far plane", Node(5), ~0u, kLayerCullPlanar, 20, Vector3f(0, 0, -18), true},
        {"planar, beyond it", Node(5), ~0u, kLayerCullPlanar, 20, Vector3f(0, 0, -22), false},
        {"layer 40 is outside every mask", Node(40), ~0u, kLayerCullNone, 0, Vector3f(0, 0, -10), false},
    };
    for (const Case& c : cases)
    {
        CullingParameters p = CameraParams();
        p.cullingMask = c.mask;
        p.layerCull = c.layerCull;
        p.lodMasks = lodMasks;
        p.lodGroupCount = 3;
        if (c.node.layer < 32)
            p.layerFarCullDistances[c.node.layer] = c.distance;
        const AABB box(c.center, Vector3f(0.5f, 0.5f, 0.5f));
        EXPECT_EQ(c.visible, IsNodeVisible(c.node, box, p)) << c.name;
    }
}

TEST(SceneCulling, PlaneCullingEqualsBruteForce)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coordinate(-120.0f, 120.0f), size(0.1f, 8.0f);
    const int counts[kVisibleListCount] = {2000, 3000, 1500, 2500, 1000};
    std::vector<AABB> bounds[kVisibleListCount];
    std::vector<SceneNode> nodes[kVisibleListCount];
    CullingParameters base = CameraParams();
    for (int s = 0; s < kVisibleListCount; ++s)
    {
        for (int k = 0; k < counts[s]; ++k)
        {
            bounds[s].push_back(AABB(Vector3f(coordinate(random), coordinate(random), -std::fabs(coordinate(random))),
                                     Vector3f(size(random), size(random), size(random))));
            SceneNode n = Node(int(random() % 32), random() % 4 ? 0u : uint32_t(random() % 4), 1);
            n.removalPending = random() % 50 == 0;
            nodes[s].push_back(n);
        }
        base.sources[s].bounds = bounds[s].data();
        base.sources[s].nodes = nodes[s].data();
        base.sources[s].count = counts[s];
    }
    const uint32_t lodMasks[] = {0, 0x1};
    base.lodMasks = lodMasks;
    base.lodGroupCount = 2;
    base.cullingMask = 0x7FFF7FFFu;
    base.layerCull = kLayerCullSpherical;
    for (int l = 0; l < 32; ++l)
        base.layerFarCullDistances[l] = l % 3 == 0 ? 0.0f : 40.0f + float(l);
    for (int planeCount : {6, 10})
    {
        CullingParameters p = base;
        for (int i = 6; i < planeCount; ++i)
            p.cullingPlanes[i] = Plane(Normalize(Vector3f(float(i) - 7.5f, 1.0f, 0.3f)), 30.0f);
        p.cullingPlaneCount = planeCount;
        Lists lists(p);
        CullNodesAgainstPlanes(p, lists.lists);
        for (int s = 0; s < kVisibleListCount; ++s)
        {
            std::vector<int> expected;
            for (int k = 0; k < counts[s]; ++k)
                if (IntersectAABBPlaneBounds(bounds[s][size_t(k)], p.cullingPlanes, planeCount) &&
                    IsNodeVisible(nodes[s][size_t(k)], bounds[s][size_t(k)], p))
                    expected.push_back(k);
            EXPECT_EQ(expected, lists.Of(s)) << s << " " << planeCount;
            EXPECT_FALSE(expected.empty());
        }
    }
}

TEST(SceneCulling, OcclusionThroughTheRuntime)
{
    // Static objects: 0 in view, 1 in view behind closed gate 0, 2 behind open gate 1, 3 out of view.
    const OcclusionBox inView{Vector3f(-1, -1, -11), Vector3f(1, 1, -9)};
    const OcclusionBox outOfView{Vector3f(50, -1, -11), Vector3f(52, 1, -9)};
    const std::vector<OcclusionObjectDesc> objects = {
        {0, inView, -1, -1}, {1, inView, -1, 0}, {2, inView, -1, 1}, {3, outOfView, -1, -1}};
    const std::vector<OcclusionGateDesc> gates = {{10, inView}, {11, inView}};
    const std::vector<uint8_t> bytes = BuildOcclusionTome(objects, gates, {inView});
    OcclusionTome* tome = LoadOcclusionTome(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(nullptr, tome);
    std::vector<uint8_t> block(kOcclusionQueryBlockSize);
    OcclusionQuery* query = CreateOcclusionQuery(block.data(), block.size(), tome);
    ASSERT_NE(nullptr, query);
    EXPECT_EQ(nullptr, CreateOcclusionQuery(block.data(), 4, tome));
    uint32_t gateStates[1] = {0};
    SetOcclusionGateState(gateStates, 1, true);

    std::vector<AABB> staticBounds(4, AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)));
    std::vector<SceneNode> staticNodes(4, Node(0));
    std::vector<AABB> dynamicBounds = {AABB(Vector3f(0, 0, -20), Vector3f(1, 1, 1)),
                                       AABB(Vector3f(0, 0, 200), Vector3f(1, 1, 1))};
    std::vector<SceneNode> dynamicNodes(2, Node(0));
    CullingParameters p = CameraParams();
    p.sources[kStaticRenderers] = {staticBounds.data(), staticNodes.data(), 4};
    p.sources[kDynamicRenderers] = {dynamicBounds.data(), dynamicNodes.data(), 2};
    p.useOcclusionCulling = p.useShadowCasterOcclusion = true;
    p.occlusionQuery = query;
    p.gateStates = gateStates;

    int objectsOut[8], clustersOut[4];
    OcclusionVisibility visibility;
    visibility.objects = objectsOut;
    visibility.objectCapacity = 8;
    visibility.clusters = clustersOut;
    visibility.clusterCapacity = 4;
    {
        Lists lists(p);
        CullNodesWithOcclusion(p, visibility, lists.lists);
        EXPECT_EQ((std::vector<int>{0, 2}), lists.Of(kStaticRenderers));
        EXPECT_EQ((std::vector<int>{0}), lists.Of(kDynamicRenderers));
        EXPECT_EQ(1, visibility.clusterCount);
        EXPECT_TRUE(p.useOcclusionCulling);
    }
    // A list too short answers error 5: both flags go off and the planes cull this render.
    visibility.objectCapacity = 1;
    {
        Lists lists(p);
        CullNodesWithOcclusion(p, visibility, lists.lists);
        EXPECT_FALSE(p.useOcclusionCulling);
        EXPECT_FALSE(p.useShadowCasterOcclusion);
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), lists.Of(kStaticRenderers));
        EXPECT_EQ((std::vector<int>{0}), lists.Of(kDynamicRenderers));
    }
    // The recording runtime forces the error and logs the call with the query flags (bit 2 added).
    OcclusionRuntimeRecorder recorder;
    recorder.forcedVisibilityError = kOcclusionErrorOutOfMemory;
    SetOcclusionRuntime(&recorder);
    p.useOcclusionCulling = true;
    visibility.objectCapacity = 8;
    {
        Lists lists(p);
        CullNodesWithOcclusion(p, visibility, lists.lists);
        EXPECT_FALSE(p.useOcclusionCulling);
        ASSERT_EQ(1u, recorder.log.size());
        EXPECT_EQ("QueryVisibility(planes 6, flags 2)", recorder.log[0]);
    }
    SetOcclusionRuntime(nullptr);
    DestroyOcclusionQuery(query);
    FreeOcclusionTome(tome);
}

TEST(SceneCulling, ShadowCastersMapDynamicIndicesBySourceTotals)
{
    const OcclusionBox inView{Vector3f(-1, -1, -11), Vector3f(1, 1, -9)};
    const std::vector<uint8_t> bytes =
        BuildOcclusionTome({{0, inView, -1, -1}, {1, inView, -1, 0}}, {{5, inView}}, {});
    OcclusionTome* tome = LoadOcclusionTome(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(nullptr, tome);
    std::vector<uint8_t> block(kOcclusionQueryBlockSize);
    OcclusionQuery* query = CreateOcclusionQuery(block.data(), block.size(), tome);
    uint32_t gateStates[1] = {0}; // gate 0 closed

    // Dynamic sources of 3, 0, 5 and 2 nodes; only concatenated index 7 is in view.
    const AABB away(Vector3f(0, 0, 500), Vector3f(1, 1, 1));
    const AABB seen(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    std::vector<AABB> bounds[kVisibleListCount];
    std::vector<SceneNode> nodes[kVisibleListCount];
    const int counts[kVisibleListCount] = {2, 3, 0, 5, 2};
    CullingParameters p = CameraParams();
    int concatenated = 0;
    for (int s = 0; s < kVisibleListCount; ++s)
    {
        for (int k = 0; k < counts[s]; ++k)
        {
            const bool dynamic = s != kStaticRenderers;
            bounds[s].push_back(dynamic && concatenated == 7 ? seen : away);
            nodes[s].push_back(Node(0));
            concatenated += dynamic;
        }
        p.sources[s] = {bounds[s].data(), nodes[s].data(), counts[s]};
    }
    p.occlusionQuery = query;
    p.gateStates = gateStates;
    p.lightDir = Vector3f(0, -1, 0);
    Lists lists(p);
    CullShadowCastersWithOcclusion(p, lists.lists);
    EXPECT_EQ((std::vector<int>{0}), lists.Of(kStaticRenderers)); // object 1 is behind the closed gate
    EXPECT_TRUE(lists.Of(kDynamicRenderers).empty());
    EXPECT_EQ((std::vector<int>{4}), lists.Of(kCameraIntermediates)); // 7 - 3 - 0 = node 4 of the 5-node source
    EXPECT_TRUE(lists.Of(kTreeRenderers).empty());
    DestroyOcclusionQuery(query);
    FreeOcclusionTome(tome);
}
