// The vertex-lit loop and replacement-shader rendering on the recording device: the pass filter,
// the draw order of both vertex-lit calls against comparators written from the ordering tables,
// runs of equal state, the vertex-light limit, the queue hooks (each at most once per camera
// render), the property-block restore; the replacement order, passes, layers and tag choice.

#include "Runtime/Camera/Tests/ForwardLoop/RenderLoopTest.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

// A named namespace: the forward loop's tests share unity batches with these.
namespace VertexLitLoopTests
{
const bool s_CameraRegistered = (RegisterCameraClasses(), true);

using namespace RenderLoopTestSupport;

const char kVertexShader[] = "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Lighting On Color (1,1,1,1) } }";
const char kTwoVertexPasses[] = "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Color (1,0,0,1) } "
                                "Pass { Color (0,1,0,1) } }";

class VertexLitLoopTest : public RenderLoopTest
{
protected:
    VertexLitLoopTest() : RenderLoopTest("Test/VertexLit") {}

    void Run(RenderObjectQueue& queue, bool opaque, bool clear = false)
    {
        SetQueueRange(opaque);
        RunVertexLitLoop(*loop, queue, opaque, results.activeLights, false, clear);
    }
};

TEST(VertexLitPassFilter, LightModeLightmapRGBMAndOptions)
{
    using namespace Tintscript;
    struct Row
    {
        uint32_t mask, options;
        int mode;
        bool lightmapped, rgbm, drawn;
    };
    const Row rows[] = {
        {0, 0, kLightModeAlways, false, false, true},
        {0, 0, kLightModeAlways, true, true, true},
        {0, 0, kLightModeVertex, false, false, true},
        {0, 0, kLightModeVertex, true, false, false},
        {0, 0, kLightModeVertexLM, true, false, true},
        {0, 0, kLightModeVertexLM, true, true, false},
        {0, 0, kLightModeVertexLM, false, false, false},
        {0, 0, kLightModeVertexLMRGBM, true, false, false},
        {0, 0, kLightModeVertexLMRGBM, true, true, true},
        {0, 0, kLightModeVertexLMRGBM, false, true, false},
        {0, 0, kLightModeForwardBase, false, false, false},
        {0, 0, kLightModeForwardAdd, false, false, false},
        {0, 1, kLightModeAlways, false, false, false},
        {1, 1, kLightModeVertex, false, false, true},
        {1, 0, kLightModeVertex, false, false, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.drawn, VertexLitPassFilter(r.mask, r.options, r.mode, r.lightmapped, r.rgbm))
            << r.mask << r.options << " mode " << r.mode << " lm " << r.lightmapped << " rgbm " << r.rgbm;
}

// The device shaders of the ES devices report no RGBM lightmaps: a lightmapped object with all three
// lightmap passes draws the "VERTEXLM" one only; an unlit one the "VERTEX" one; a pass that needs soft
// vegetation only when the quality level has it.
TEST_F(VertexLitLoopTest, LightmappedObjectsDrawTheLightmapPassOnly)
{
    ASSERT_FALSE(GetGraphicsCaps().hasRGBMLightmaps);
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(MakeTexture(4, 4));
    lightmapSettings->SetLightmaps({data});
    Material* material = Make("SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Color (1,0,0,1) } "
                              "Pass { Tags { \"LightMode\" = \"VertexLM\" } Color (0,1,0,1) } "
                              "Pass { Tags { \"LightMode\" = \"VertexLMRGBM\" } Color (0,0,1,1) } "
                              "Pass { Tags { \"REQUIREOPTIONS\" = \"SoftVegetation\" } Color (1,1,0,1) } }");
    struct Row
    {
        int lightmap;
        bool soft;
        std::vector<std::string> colors;
    };
    const Row rows[] = {
        {255, false, {"SetColor(1, 0, 0, 1)"}},
        {0, false, {"SetColor(0, 1, 0, 1)"}},
        {1, false, {"SetColor(1, 0, 0, 1)"}}, // index beyond the scene's lightmaps: not lightmapped
        {0, true, {"SetColor(0, 1, 0, 1)", "SetColor(1, 1, 0, 1)"}},
    };
    for (const Row& row : rows)
    {
        quality.softVegetation = row.soft;
        std::vector<Object> objects(1);
        objects[0].renderer = MakeRenderer();
        objects[0].material = material;
        objects[0].lightmapIndex = row.lightmap;
        RenderObjectQueue queue;
        Build(objects, queue);
        Device().ClearLog();
        Run(queue, true);
        EXPECT_EQ(row.colors, Lines({"SetColor"})) << row.lightmap << " " << row.soft;
    }
}

TEST_F(VertexLitLoopTest, DrawOrderFollowsTheOrderingTables)
{
    std::vector<Material*> materials;
    for (int s = 0; s < 4; ++s)
    {
        Shader* shader =
            MakeShader(ShaderText("Test/VLSort " + std::to_string(s), s % 2 ? kTwoVertexPasses : kVertexShader));
        for (int m = 0; m < 3; ++m)
            materials.push_back(MakeMaterial(shader));
    }
    for (int opaque = 1; opaque >= 0; --opaque)
    {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        std::mt19937 random(opaque ? 5u : 17u);
        std::vector<Object> objects;
        for (int i = 0; i < 600; ++i)
        {
            Object o;
            o.renderer = MakeRenderer();
            o.material = materials[random() % materials.size()];
            o.queue = opaque ? int(1000 + 500 * (random() % 3)) : int(2600 + 400 * (random() % 3));
            o.lightmapIndex = random() % 3 == 0 ? int(random() % 3) : 255;
            o.staticBatch = random() % 4 == 0 ? uint32_t(random() % 3) : 0u;
            o.distance = -float(random() % 30);
            o.layering = uint32_t(uint16_t(int16_t(int(random() % 3) - 1))) |
                         (uint32_t(uint16_t(int16_t(int(random() % 3) - 1))) << 16);
            o.materialIndex = int(random() % 3);
            objects.push_back(o);
        }
        RenderObjectQueue queue;
        Build(objects, queue);
        Device().ClearLog();
        Run(queue, opaque != 0);

        struct Pass
        {
            int object, pass;
        };
        std::vector<Pass> expected;
        for (int i = 0; i < 600; ++i)
        {
            const Shader* shader = objects[size_t(i)].material->GetShader();
            const int count = shader->GetRuntimeShader()->GetSubShader(0).GetPassCount();
            for (int p = 0; p < count; ++p)
                expected.push_back({i, p});
        }
        auto cmp = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
        auto less = [&](const Pass& pa, const Pass& pb) {
            const RenderObjectEntry& a = queue[size_t(pa.object)];
            const RenderObjectEntry& b = queue[size_t(pb.object)];
            const bool bothUnbatched = a.staticBatchIndex == 0 && b.staticBatchIndex == 0;
            std::vector<int> steps = {cmp(int16_t(a.layeringValue & 0xFFFF), int16_t(b.layeringValue & 0xFFFF)),
                                      cmp(int16_t(a.layeringValue >> 16), int16_t(b.layeringValue >> 16)),
                                      cmp(a.renderQueue, b.renderQueue)};
            const std::vector<int> group = {
                cmp(pa.pass != 0, pb.pass != 0), cmp(a.lightmapIndex, b.lightmapIndex),
                cmp(a.staticBatchIndex, b.staticBatchIndex),
                bothUnbatched ? cmp(a.materialIndex, b.materialIndex) : 0,
                cmp(a.material->GetInstanceID(), b.material->GetInstanceID())};
            if (opaque)
            {
                steps.insert(steps.end(), group.begin(), group.end());
                steps.push_back(cmp(pa.pass, pb.pass));
                steps.push_back(-cmp(a.sortDistance, b.sortDistance));
            }
            else
            {
                steps.push_back(cmp(a.sortDistance, b.sortDistance));
                steps.insert(steps.end(), group.begin(), group.end());
                steps.push_back(cmp(pa.pass, pb.pass));
            }
            steps.push_back(cmp(pa.object, pb.object));
            for (int s : steps)
                if (s != 0)
                    return s < 0;
            return false;
        };
        std::sort(expected.begin(), expected.end(), less);
        std::vector<std::string> draws;
        for (const Pass& p : expected)
            draws.push_back("Draw " +
                            std::to_string(static_cast<LoggingRenderer*>(objects[size_t(p.object)].renderer)->id));
        EXPECT_EQ(draws, Lines({"Draw "}));
    }
}

// Runs: equal state within the LOD fade tolerance goes through one batch; a two-pass object that
// is not statically batched starts a run (one set-up, one direct draw) for each of its passes.
TEST_F(VertexLitLoopTest, RunsOfEqualStateAndTheirLimits)
{
    SetDynamicBatchingQuery(&BatchingOn);
    MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(50, -30, 0));
    Mesh* mesh = MakeMesh();
    Material* single = Make(kVertexShader);
    Material* twoPasses = Make(kTwoVertexPasses);
    struct Row
    {
        const char* what;
        Material* material;
        float fadeB;
        std::vector<std::string> draws;
        int passSetups;
    };
    const std::string dynamic = "DynamicVBO::DrawChunk", direct = "VBO::DrawVBO";
    const Row rows[] = {
        {"same state", single, 0.5f, {dynamic}, 1},
        {"LOD fade 0.55", single, 0.55f, {dynamic}, 1},
        {"LOD fade 0.6", single, 0.6f, {direct, direct}, 2},
        {"two passes", twoPasses, 0.5f, {direct, direct, direct, direct}, 4},
    };
    for (const Row& row : rows)
    {
        std::vector<Object> objects(2);
        objects[0].renderer = MakeMeshObject(mesh, Vector3f(0, 0, -10));
        objects[1].renderer = MakeMeshObject(mesh, Vector3f(1, 0, -10));
        objects[0].material = objects[1].material = row.material;
        objects[0].lodFade = 0.5f;
        objects[1].lodFade = row.fadeB;
        objects[1].position = Vector3f(1, 0, -10);
        RenderObjectQueue queue;
        Build(objects, queue);
        Device().ClearLog();
        Run(queue, true);
        EXPECT_EQ(row.draws, MeshDraws()) << row.what;
        EXPECT_EQ(row.passSetups, int(Lines({"SetColor"}).size())) << row.what;
    }
}

// Ten point lights near the object: the device gets at most 8 vertex lights, the rest disabled.
TEST_F(VertexLitLoopTest, AtMostEightVertexLightsPerObject)
{
    for (int i = 0; i < 10; ++i)
        MakeLight(kLightPoint, Vector3f(float(i) * 0.1f, 0, -9));
    std::vector<Object> objects(1);
    objects[0].renderer = MakeRenderer();
    objects[0].material = Make(kVertexShader);
    RenderObjectQueue queue;
    Build(objects, queue);
    ASSERT_EQ(10u, results.activeLights.lights.size());
    Device().ClearLog();
    Run(queue, true);
    const std::vector<std::string> lights = Lines({"SetLight(", "DisableLights("});
    ASSERT_FALSE(lights.empty());
    int set = 0;
    for (const std::string& l : lights)
        set += l.rfind("SetLight(", 0) == 0;
    EXPECT_EQ(std::min(8, GetGraphicsCaps().maxLights), set);
    EXPECT_EQ("DisableLights(" + std::to_string(set) + ")", lights.back());
}

// Queue hooks: one walk per camera render. A hook at 2000 runs before the first object of 2450 in
// the opaque call; the transparent call does not run it again (objects above 2501 or none), and
// hooks at 3000 run at the end of the transparent call even without transparent objects.
TEST_F(VertexLitLoopTest, QueueHooksRunOncePerCameraRender)
{
    Material* material = Make(kVertexShader);
    AddHook("2000", 2000);
    AddHook("3000", 3000);
    struct Row
    {
        int transparentQueue; // 0: no transparent object
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {0, {"Hook 2000", "Draw 0", "Hook 3000"}},
        {2600, {"Hook 2000", "Draw 0", "Draw 1", "Hook 3000"}},
        {3100, {"Hook 2000", "Draw 0", "Hook 3000", "Draw 1"}},
    };
    for (const Row& row : rows)
    {
        renderers.clear();
        loop->queueHookCursor = INT_MIN;
        std::vector<Object> opaqueObjects(1), transparentObjects;
        opaqueObjects[0].renderer = MakeRenderer();
        opaqueObjects[0].material = material;
        opaqueObjects[0].queue = 2450;
        if (row.transparentQueue)
        {
            transparentObjects.resize(1);
            transparentObjects[0].renderer = MakeRenderer();
            transparentObjects[0].material = material;
            transparentObjects[0].queue = row.transparentQueue;
        }
        RenderObjectQueue opaque, transparent;
        Build(opaqueObjects, opaque);
        Device().ClearLog();
        Run(opaque, true);
        Build(transparentObjects, transparent);
        Run(transparent, false);
        EXPECT_EQ(row.lines, Lines({"Draw ", "Hook "})) << row.transparentQueue;
    }
}

// What a property block wrote into a material shows in the draw and is gone after the loop.
TEST_F(VertexLitLoopTest, PropertyBlockRestoredAtTheEnd)
{
    Material* material = Make("Properties { _Color (\"c\", Color) = (1,1,1,1) } "
                              "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Color [_Color] } }");
    Mesh* mesh = MakeMesh();
    MeshRenderer* renderer = MakeMeshObject(mesh, Vector3f(0, 0, -10));
    MaterialPropertyBlock block;
    const float green[4] = {0, 1, 0, 1};
    block.AddVector(FastPropertyName("_Color").index, green);
    renderer->SetPropertyBlock(block);
    std::vector<Object> objects(1);
    objects[0].renderer = renderer;
    objects[0].material = material;
    RenderObjectQueue queue;
    Build(objects, queue);
    Device().ClearLog();
    Run(queue, true);
    EXPECT_EQ(std::vector<std::string>{"SetColor(0, 1, 0, 1)"}, Lines({"SetColor"}));
    EXPECT_EQ(1.0f, material->GetColor(FastPropertyName("_Color")).r);
}

// ---- replacement-shader rendering ----

TEST(ReplacementEntryOrder, LayerOrderSubshaderThenNearestFirst)
{
    auto entry = [](int16_t layer, int16_t order, int sub, float distance) {
        ReplacementRenderEntry e = {};
        e.layeringValue = uint32_t(uint16_t(layer)) | (uint32_t(uint16_t(order)) << 16);
        e.subShaderIndex = sub;
        e.distance = distance;
        return e;
    };
    struct Row
    {
        const char* what;
        ReplacementRenderEntry a, b;
        bool aFirst;
    };
    const Row rows[] = {
        {"layer -1 before 0", entry(-1, 5, 3, -100), entry(0, -5, 0, -1), true},
        {"layer 1 after 0 whatever the distance", entry(1, 0, 0, -1), entry(0, 0, 0, -100), false},
        {"order -2 before 1", entry(0, -2, 2, -50), entry(0, 1, 0, -1), true},
        {"subshader 0 before 1", entry(0, 0, 0, -50), entry(0, 0, 1, -1), true},
        {"nearer (larger z) first", entry(0, 0, 1, -2), entry(0, 0, 1, -8), true},
        {"farther after", entry(0, 0, 1, -9), entry(0, 0, 1, -8), false},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.aFirst, ReplacementEntryLess(r.a, r.b)) << r.what;
        EXPECT_EQ(!r.aFirst, ReplacementEntryLess(r.b, r.a)) << r.what;
    }
    const ReplacementRenderEntry same = entry(0, 0, 0, -3);
    EXPECT_FALSE(ReplacementEntryLess(same, same));
}

class ReplacementRenderTest : public VertexLitLoopTest
{
protected:
    void SetUp() override
    {
        VertexLitLoopTest::SetUp();
        GetRenderManager().SetCurrentCamera(camera);
        Transform* t = camera->GetGameObject().QueryComponent<Transform>();
        t->SetPosition(Vector3f(0, 0, 0));
        replacement = MakeShader(ShaderText(
            "Test/ReplacementThree", "SubShader { Tags { \"RenderType\" = \"Opaque\" } "
                                     "Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } Pass { Color (0,0,1,1) } }\n"
                                     "SubShader { Tags { \"RenderType\" = \"Transparent\" } "
                                     "Pass { Color (1,1,1,1) } }"));
        opaque = Make("SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } }");
        transparent = Make("SubShader { Tags { \"RenderType\" = \"Transparent\" } Pass { } }");
        untagged = Make("SubShader { Pass { } }");
        cutout = Make("SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { } }");
    }
    // One visible node per renderer, at the distance in front of the camera (which looks along +z).
    void Nodes(const std::vector<std::pair<LoggingRenderer*, float>>& list)
    {
        results.visibleRenderers.clear();
        for (const auto& item : list)
        {
            VisibleRenderer v = {};
            v.worldMatrix.SetTranslate(Vector3f(0, 0, item.second));
            v.transformType = 0;
            v.worldAABB = AABB(Vector3f(0, 0, item.second), Vector3f(0.5f, 0.5f, 0.5f));
            v.invScale = 1.0f;
            v.renderer = item.first;
            results.visibleRenderers.push_back(v);
        }
    }
    Shader* replacement = nullptr;
    Material *opaque = nullptr, *transparent = nullptr, *untagged = nullptr, *cutout = nullptr;
};

// Three passes draw each object three times; the tag value chooses the subshader; untagged and
// unmatched materials draw nothing; an empty tag draws every slot with subshader 0.
TEST_F(ReplacementRenderTest, TagsChooseSubshadersAndEveryPassDraws)
{
    LoggingRenderer* a = MakeRenderer(opaque);
    LoggingRenderer* b = MakeRenderer(transparent);
    LoggingRenderer* c = MakeRenderer(untagged);
    LoggingRenderer* d = MakeRenderer(cutout);
    d->materials.push_back(nullptr); // the default empty material, untagged
    Nodes({{a, 5.0f}, {b, 3.0f}, {c, 4.0f}, {d, 6.0f}});
    auto three = [](const char* draw) { return std::vector<std::string>(3, draw); };
    std::vector<std::string> noTag;
    for (const char* draw : {"Draw 1", "Draw 2", "Draw 0"})
        for (const std::string& l : three(draw))
            noTag.push_back(l);
    struct Row
    {
        std::string tag;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        // Subshader 0 (a) before subshader 1 (b), though b is nearer.
        {"RenderType",
         {"SetColor(1, 0, 0, 1)", "Draw 0", "SetColor(0, 1, 0, 1)", "Draw 0", "SetColor(0, 0, 1, 1)", "Draw 0",
          "SetColor(1, 1, 1, 1)", "Draw 1"}},
        // Subshader 0 for every slot, nearest first; d's two slots at the same distance.
        {"", noTag},
    };
    for (const Row& row : rows)
    {
        Device().ClearLog();
        RenderNodeListShaderReplacement(results.visibleRenderers, replacement, row.tag);
        std::vector<std::string> lines = Lines({"Draw ", "SetColor"});
        if (row.tag.empty())
        {
            lines = Lines({"Draw "});
            ASSERT_EQ(15u, lines.size());
            // d's two slots keep no particular order between them; each draws its three passes.
            std::vector<std::string> last(lines.begin() + 9, lines.end());
            if (last[0] == "Draw 3.1")
                std::rotate(last.begin(), last.begin() + 3, last.end());
            EXPECT_EQ((std::vector<std::string>{"Draw 3", "Draw 3", "Draw 3", "Draw 3.1", "Draw 3.1", "Draw 3.1"}),
                      last);
            lines.resize(9);
        }
        EXPECT_EQ(row.lines, lines) << "tag '" << row.tag << "'";
    }
}

TEST_F(ReplacementRenderTest, SortingLayerOneDrawsAfterLayerZeroWhateverTheDistance)
{
    LoggingRenderer* nearLayer1 = MakeRenderer(opaque);
    nearLayer1->SetLayeringValue(1);
    LoggingRenderer* far = MakeRenderer(opaque);
    LoggingRenderer* nearer = MakeRenderer(opaque);
    Nodes({{nearLayer1, 1.0f}, {far, 50.0f}, {nearer, 10.0f}});
    Device().ClearLog();
    RenderNodeListShaderReplacement(results.visibleRenderers, replacement, "RenderType");
    const std::vector<std::string> expected = {"Draw 2", "Draw 2", "Draw 2", "Draw 1", "Draw 1", "Draw 1",
                                               "Draw 0", "Draw 0", "Draw 0"};
    EXPECT_EQ(expected, Lines({"Draw "}));

    // The queue form orders by the entries' sort distances instead.
    RenderObjectQueue queue;
    const float distances[] = {-1.0f, -2.0f, -30.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        RenderObjectEntry& e = *queue.Append();
        e = RenderObjectEntry();
        e.node = &results.visibleRenderers[i];
        e.materialIndex = 0;
        e.sortDistance = distances[i];
    }
    Device().ClearLog();
    RenderQueueShaderReplacement(queue, replacement, "RenderType");
    const std::vector<std::string> byQueue = {"Draw 1", "Draw 1", "Draw 1", "Draw 2", "Draw 2", "Draw 2",
                                              "Draw 0", "Draw 0", "Draw 0"};
    EXPECT_EQ(byQueue, Lines({"Draw "}));
}
} // namespace VertexLitLoopTests
