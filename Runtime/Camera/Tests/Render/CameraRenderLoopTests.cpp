// The per-camera loop: how visible renderers become the opaque and transparent queues (queues,
// slots, replacement tags, sort distances, skipped nodes), which loop each queue goes to per
// rendering path, and what runs between the queues (skybox, after-opaque image effects).

#include "Runtime/Camera/Tests/Render/CameraRenderTestSupport.h"

#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <limits>

namespace
{
typedef CameraRenderTest CameraRenderLoopTest;
using CameraRenderTestClasses::ParticleRenderer;

TEST_F(CameraRenderLoopTest, SlotsBecomeEntriesInTheQueueOfTheirRenderQueue)
{
    Material* opaqueEdge = MakeQueuedMaterial(2500);
    Material* transparentEdge = MakeQueuedMaterial(2501);
    ParticleRenderer* renderer = MakeRenderer(Vector3f(0, 0, 5), {opaqueEdge, nullptr, transparentEdge});
    renderer->SetSubsetIndex(0, 2);
    renderer->SetSubsetIndex(1, 0);
    renderer->SetSubsetIndex(2, 1);
    renderer->SetLightmapIndex(3);
    renderer->staticBatch = 7;
    renderer->SetSortingOrder(4);
    CullAndRender();
    ASSERT_EQ(2u, LoopCalls().size());
    const std::vector<RenderObjectEntry>& opaque = LoopCalls()[0].entries;
    const std::vector<RenderObjectEntry>& transparent = LoopCalls()[1].entries;
    ASSERT_EQ(2u, opaque.size());
    ASSERT_EQ(1u, transparent.size());
    struct Expected
    {
        const RenderObjectEntry& entry;
        BaseRenderer* renderer;
        Material* material;
        int queue, materialIndex, subset;
    } expected[] = {{opaque[0], LoopCalls()[0].renderers[0], opaqueEdge, 2500, 0, 2},
                    {opaque[1], LoopCalls()[0].renderers[1], GetDefaultEmptyMaterial(), 2000, 1, 0},
                    {transparent[0], LoopCalls()[1].renderers[0], transparentEdge, 2501, 2, 1}};
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.materialIndex);
        EXPECT_EQ(e.material, e.entry.material);
        EXPECT_EQ(e.material->GetShader(), e.entry.shader);
        EXPECT_EQ(e.queue, e.entry.renderQueue);
        EXPECT_EQ(e.materialIndex, e.entry.materialIndex);
        EXPECT_EQ(e.subset, e.entry.subsetIndex);
        EXPECT_EQ(-1, e.entry.subShaderIndex);
        EXPECT_EQ(3, e.entry.lightmapIndex);
        EXPECT_EQ(7u, e.entry.staticBatchIndex);
        EXPECT_EQ(renderer->GetLayeringValue(), e.entry.layeringValue);
        EXPECT_EQ(renderer, e.renderer);
    }
    EXPECT_NE(0u, renderer->GetLayeringValue());
    renderer->SetLightmapIndex(-1);
    LoopCalls().clear();
    CullAndRender();
    EXPECT_EQ(255, LoopCalls().at(0).entries.at(0).lightmapIndex);
}

TEST_F(CameraRenderLoopTest, AReplacementTagPicksTheSubshaderByTheMaterialShadersValue)
{
    Shader* replacement = MakeShader(ShaderText(
        "Test/Replacement", "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } }\n"
                            "SubShader { Tags { \"RenderType\" = \"Transparent\" \"Queue\" = \"Transparent\" } Pass { } }"));
    auto material = [&](const char* name, const char* tags) {
        return MakeMaterial(MakeShader(ShaderText(name, std::string("SubShader { ") + tags + " Pass { } }")));
    };
    Material* opaque = material("Test/Opaque", "Tags { \"RenderType\" = \"Opaque\" }");
    Material* transparent = material("Test/Transparent", "Tags { \"RenderType\" = \"Transparent\" }");
    Material* untagged = material("Test/Untagged", "");
    Material* unmatched = material("Test/Unmatched", "Tags { \"RenderType\" = \"Cutout\" }");
    MakeRenderer(Vector3f(0, 0, 5), {opaque, transparent, untagged, unmatched});
    struct Slot
    {
        int materialIndex, subShader, queue;
    };
    struct Case
    {
        const char* tag;
        std::vector<Slot> opaqueSlots, transparentSlots;
    } cases[] = {
        {"RenderType", {{0, 0, 2000}}, {{1, 1, 3000}}},
        {"", {{0, 0, 2000}, {1, 0, 2000}, {2, 0, 2000}, {3, 0, 2000}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        LoopCalls().clear();
        camera->StandaloneRender(RenderManager::kPassRenderFlags, replacement, c.tag);
        ASSERT_EQ(2u, LoopCalls().size());
        for (int q = 0; q < 2; ++q)
        {
            const std::vector<Slot>& slots = q == 0 ? c.opaqueSlots : c.transparentSlots;
            const std::vector<RenderObjectEntry>& entries = LoopCalls()[q].entries;
            ASSERT_EQ(slots.size(), entries.size()) << q;
            for (size_t i = 0; i < slots.size(); ++i)
            {
                EXPECT_EQ(slots[i].materialIndex, entries[i].materialIndex);
                EXPECT_EQ(slots[i].subShader, entries[i].subShaderIndex);
                EXPECT_EQ(slots[i].queue, entries[i].renderQueue);
                EXPECT_EQ(replacement, entries[i].shader);
            }
        }
    }
    // The camera's own replacement shader and tag serve the render manager's renders.
    camera->SetReplacementShader(PPtr<Shader>(replacement), "RenderType");
    LoopCalls().clear();
    CullAndRender();
    EXPECT_EQ(1u, LoopCalls().at(0).entries.size());
    EXPECT_EQ(1u, LoopCalls().at(1).entries.size());
    camera->SetReplacementShader(PPtr<Shader>(), "");
}

TEST_F(CameraRenderLoopTest, SortDistanceIsCameraSpaceDepthOrMinusSquaredDistanceLessTheBias)
{
    ParticleRenderer* renderer = MakeRenderer(Vector3f(3, 0, 10), {MakeQueuedMaterial()});
    renderer->sortingFudge = 0.5f;
    struct Case
    {
        bool orthographic;
        int sortMode;
        float sortDistance;
    } cases[] = {{false, 0, -109.5f}, {true, 0, -10.5f}, {false, 2, -10.5f}, {true, 1, -109.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orthographic << " " << c.sortMode);
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(20);
        camera->SetSortMode(c.sortMode);
        LoopCalls().clear();
        CullAndRender();
        const RenderObjectEntry& entry = LoopCalls().at(0).entries.at(0);
        EXPECT_FLOAT_EQ(c.sortDistance, entry.sortDistance);
        EXPECT_FLOAT_EQ(10.0f, entry.viewDepth);
    }
}

TEST_F(CameraRenderLoopTest, NodesWithANonFiniteScaleAreSkipped)
{
    ParticleRenderer* renderer = MakeRenderer(Vector3f(0, 0, 5), {MakeQueuedMaterial()});
    CullResults results;
    const float values[] = {1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::infinity(), 0.5f};
    for (float invScale : values)
    {
        VisibleRenderer node = {};
        node.renderer = renderer;
        node.invScale = invScale;
        node.worldAABB = AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
        results.visibleRenderers.push_back(node);
    }
    CameraRenderLoop& loop = camera->GetRenderLoop();
    CameraRenderLoop::RenderCulledScene(loop, kRenderPathForward, results, false);
    ASSERT_EQ(2u, LoopCalls().size());
    ASSERT_EQ(2u, LoopCalls()[0].entries.size());
    EXPECT_EQ(&results.visibleRenderers[0], LoopCalls()[0].entries[0].node);
    EXPECT_EQ(&results.visibleRenderers[4], LoopCalls()[0].entries[1].node);
    EXPECT_EQ(nullptr, loop.cullResults) << "the results are the loop's for the call only";
}

void RecordVertexLit(CameraRenderLoop&, RenderObjectQueue&, bool opaque, const ActiveLights&, bool, bool clear)
{
    Events().push_back(std::string(opaque ? "vertexLit(opaque" : "vertexLit(transparent") + (clear ? ", clear)" : ")"));
}

TEST_F(CameraRenderLoopTest, EachPathSendsItsQueuesToItsLoop)
{
    GetCameraRenderHooks().RenderSkybox = [](Material*, const Camera&) { Events().push_back("skybox"); };
    static Material* s_Sky;
    s_Sky = MakeQueuedMaterial();
    GetCameraRenderHooks().GetSkyboxMaterial = [](const Camera&) { return s_Sky; };
    camera->SetClearFlags(kCameraClearSkybox);
    MakeRenderer(Vector3f(0, 0, 5), {MakeQueuedMaterial(), MakeQueuedMaterial(3000)});
    // The pre-pass row leaves one entry to the forward loop.
    static RenderObjectQueue* s_LeftOver;
    auto prePass = [](CameraRenderLoop&, RenderObjectQueue& opaque, RenderObjectQueue*& leftOver, RenderTexture*&,
                      RenderTexture*&, RenderTexture*&, const ActiveLights&, bool, bool&) {
        Events().push_back("prePass(" + std::to_string(opaque.size()) + ")");
        leftOver = s_LeftOver = new RenderObjectQueue();
        *leftOver->Append() = opaque[0];
    };
    struct Case
    {
        int path;
        int vertexLitLoop; // 0 none, 1 the recorder, 2 the loop as start-up registers it
        bool prePassLoop;
        std::vector<std::string> events;
        bool opaqueClear, opaqueAfterPrePass;
    } cases[] = {
        {1, 0, false, {"forward(opaque)", "skybox", "forward(transparent)"}, true, false},
        // Path 0 is the vertex-lit loop's: the forward loop sees neither queue.
        {0, 2, false, {"skybox"}, true, false},
        {0, 1, false, {"vertexLit(opaque, clear)", "skybox", "vertexLit(transparent)"}, true, false},
        {2, 0, false, {"forward(opaque)", "skybox", "forward(transparent)"}, true, false},
        {2, 0, true, {"prePass(1)", "forward(opaque)", "skybox", "forward(transparent)"}, false, true},
    };
    GetGraphicsCaps().hasPrePassRenderLoop = true;
    GetGraphicsCaps().shaderCaps = 30;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.path << c.vertexLitLoop << c.prePassLoop);
        GetRenderLoopEntries().vertexLit = c.vertexLitLoop == 1 ? &RecordVertexLit : nullptr;
        if (c.vertexLitLoop == 2)
            RegisterVertexLitRenderLoop();
        GetCameraRenderHooks().RunPrePassLoop = c.prePassLoop ? +prePass : nullptr;
        camera->SetRenderingPath(c.path);
        CullResults results;
        camera->Cull(results);
        EXPECT_EQ(c.path == 2 && !c.prePassLoop ? 1 : c.path, results.renderingPath);
        Events().clear();
        LoopCalls().clear();
        camera->Render(results, RenderManager::kPassRenderFlags);
        std::vector<std::string> events = Events();
        events.erase(std::remove_if(events.begin(), events.end(),
                                    [](const std::string& e) { return e.compare(0, 2, "On") == 0; }),
                     events.end());
        EXPECT_EQ(c.events, events);
        if (c.vertexLitLoop == 2)
        {
            EXPECT_TRUE(LoopCalls().empty());
        }
        if (!c.vertexLitLoop)
        {
            ASSERT_EQ(2u, LoopCalls().size());
            EXPECT_EQ(c.opaqueClear, LoopCalls()[0].clear);
            EXPECT_EQ(c.opaqueAfterPrePass, LoopCalls()[0].afterPrePass);
            EXPECT_EQ(1u, LoopCalls()[0].entries.size());
            EXPECT_EQ(0, LoopCalls()[0].queueFirst);
            EXPECT_EQ(2501, LoopCalls()[0].queueLast);
            EXPECT_FALSE(LoopCalls()[1].clear);
            EXPECT_FALSE(LoopCalls()[1].afterPrePass);
            EXPECT_EQ(2501, LoopCalls()[1].queueFirst);
            EXPECT_EQ(5000, LoopCalls()[1].queueLast);
            EXPECT_EQ(3000, LoopCalls()[1].entries.at(0).renderQueue);
        }
    }
}

TEST_F(CameraRenderLoopTest, TheSkyboxIsDrawnBetweenTheQueuesWithSRGBWritesInLinearSpace)
{
    static GfxDeviceRecording* s_Device;
    s_Device = &MaterialsTestDevice();
    // Each row notes the sRGB state the device was last given.
    auto lastSRGB = [] {
        const std::vector<std::string>& log = s_Device->Log();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->compare(0, 13, "SetSRGBWrite(") == 0)
                return it->substr(13, it->size() - 14);
        return std::string("none");
    };
    static std::function<std::string()> s_LastSRGB;
    s_LastSRGB = lastSRGB;
    GetCameraRenderHooks().RenderSkybox = [](Material*, const Camera&) {
        Events().push_back(s_LastSRGB() == "true" ? "skybox(sRGB on)" : "skybox(sRGB off)");
    };
    GetCameraRenderHooks().ImageFiltersRender = [](ImageFilters&, RenderTexture*, bool, bool afterOpaque, bool,
                                                   bool) {
        Events().push_back(afterOpaque ? "filters(after opaque)" : "filters(final)");
    };
    static Material* s_Sky;
    s_Sky = MakeQueuedMaterial();
    GetCameraRenderHooks().GetSkyboxMaterial = [](const Camera&) { return s_Sky; };
    camera->SetClearFlags(kCameraClearSkybox);
    for (bool linear : {false, true})
    {
        SCOPED_TRACE(linear);
        SetLinear(linear);
        Events().clear();
        LoopCalls().clear();
        CullAndRender();
        const std::string sky = linear ? "skybox(sRGB on)" : "skybox(sRGB off)";
        EXPECT_EQ(std::vector<std::string>({"OnPreCull", "OnPreRender", "forward(opaque)", sky,
                                            "filters(after opaque)", "forward(transparent)", "OnPostRender",
                                            "filters(final)"}),
                  Events());
        EXPECT_EQ("false", s_LastSRGB());
        EXPECT_EQ(linear, LoopCalls().at(0).linear);
        MaterialsTestDevice().Log().clear();
    }
}

TEST_F(CameraRenderLoopTest, ScreenGrabsOnlyForEffectsOnTheBackBufferAndWithinTheTexture)
{
    RenderTexture* small = MakeRenderTexture(32, 16);
    static RenderTexture* s_Small;
    s_Small = small;
    GetCameraRenderHooks().ImageFiltersPrepare = [](ImageFilters& filters, bool, bool, int) {
        filters.firstTexture = s_Small;
    };
    GfxDeviceRecording& device = MaterialsTestDevice();
    camera->SetClearFlags(kCameraClearDepth); // straight to the back buffer
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.5f, 0.5f));
    MakeRenderer(Vector3f(0, 0, 5), {MakeQueuedMaterial()});

    device.Log().clear();
    CullAndRender();
    EXPECT_EQ(0, device.CountCalls("GrabIntoRenderTexture")) << "no effects, no grab";

    camera->AddImageFilter(ImageFilter{receiver, nullptr, false, false});
    device.Log().clear();
    CullAndRender();
    std::vector<std::string> grabs;
    for (const std::string& line : device.Log())
        if (line.compare(0, 21, "GrabIntoRenderTexture") == 0)
            grabs.push_back(line);
    // Both stages grab the camera's rectangle (40, 60, 80, 60), cut to the 32 x 16 texture.
    EXPECT_EQ(std::vector<std::string>(2, "GrabIntoRenderTexture(40, 60, 32, 16)"), grabs);
}

TEST_F(CameraRenderLoopTest, AfterOpaqueEffectsHandTheRestOfTheRenderToTheirTexture)
{
    RenderTexture* first = MakeRenderTexture(160, 120);
    RenderTexture* second = MakeRenderTexture(160, 120);
    static RenderTexture *s_First, *s_Second;
    s_First = first;
    s_Second = second;
    GetCameraRenderHooks().ImageFiltersPrepare = [](ImageFilters& filters, bool, bool, int) {
        filters.firstTexture = s_First;
        filters.secondTexture = s_Second;
    };
    static Camera* s_Camera;
    s_Camera = camera;
    static std::vector<RenderTexture*> s_Seen;
    s_Seen.clear();
    DuringLoopAction() = [] { s_Seen.push_back(s_Camera->GetCurrentTargetTexture()); };
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->AddImageFilter(ImageFilter{receiver, nullptr, false, true});
    MakeRenderer(Vector3f(0, 0, 5), {MakeQueuedMaterial()});
    CullAndRender();
    // Opaque into the first texture; after the opaque effects the second (the opaque texture is
    // in use); the render ends on the camera's own target.
    EXPECT_EQ(std::vector<RenderTexture*>({first, second}), s_Seen);
    EXPECT_EQ(nullptr, camera->GetCurrentTargetTexture());
}
} // namespace
