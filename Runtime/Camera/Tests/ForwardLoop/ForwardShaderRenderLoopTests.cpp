// The forward render loop on the recording device: the pass filter, the draw order of both calls
// against a comparator written from the ordering tables, draw-state keys and batching, additive
// passes with their scissors, the batcher's flushes, the render manager's queue hooks (each at most
// once per camera render), the shadow rows' order and the property-block restore at the end.

#include "Runtime/Camera/Tests/ForwardLoop/RenderLoopTest.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
const bool s_CameraRegistered = (RegisterCameraClasses(), true);

using namespace RenderLoopTestSupport;

// Recording shadow rows: every call is marked; the shadow map row hands out a temporary texture
// for lights whose name is not "nomap".
bool ShadowsSupported() { return true; }
bool SoftAllowed() { return false; }
bool WithinShadowRange(const ShadowCullData&, const AABB&) { return true; }
void ShadowKeywords(int type, int shadowType, bool screenSpace, bool)
{
    Mark("SetShadowKeywords " + std::to_string(type) + " " + std::to_string(shadowType) + " " +
         std::to_string(int(screenSpace)));
}
void NoShadowKeywords() { Mark("SetNoShadowsKeywords"); }
void ShadowMap(ForwardLoopCall&, ShadowingLight& light, ShadowCullData&, bool, bool dual, bool clear)
{
    Mark("RenderLightShadowMap " + std::to_string(light.light->type) + " " + std::to_string(int(dual)) + " " +
         std::to_string(int(clear)));
    light.shadowTexture = GetRenderBufferManager().GetTempBuffer(16, 16, 0, 0, 0, 0, 1);
}
void ReceiverProperties(Camera&, Light& light, RenderTexture* texture, const Matrix4x4f&, bool)
{
    Mark(std::string("SetupShadowReceiverProperties ") + std::to_string(light.GetType()) +
         (texture ? " texture" : " none"));
}

const char kAlwaysShader[] = "SubShader { Pass { Color (1,1,1,1) } }";
const char kTwoAlwaysPasses[] = "SubShader { Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } }";
const char kForwardShader[] = "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } "
                              "Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Color (1,1,1,1) } }";

class ForwardLoopTest : public RenderLoopTest
{
protected:
    ForwardLoopTest() : RenderLoopTest("Test/Forward") {}

    void Run(RenderObjectQueue& queue, bool opaque, bool afterPrePass = false, bool clear = false, bool linear = false)
    {
        SetQueueRange(opaque);
        RunForwardLoop(*loop, queue, opaque, afterPrePass, nullptr, results.activeLights, linear, clear);
    }
};

TEST(ForwardPassFilter, LightModeLightmapFallbackAddLightsAndOptions)
{
    using namespace Tintscript;
    struct Row
    {
        int mode;
        bool lightmapped, rgbm, fallback, addLights;
        uint32_t options, required;
        bool used;
    };
    const Row rows[] = {
        // The forward path: "ALWAYS" and "FORWARDBASE" always, "FORWARDADD" with additional lights.
        {kLightModeAlways, false, false, false, false, 0, 0, true},
        {kLightModeForwardBase, false, false, false, false, 0, 0, true},
        {kLightModeForwardBase, true, false, false, true, 0, 0, true},
        {kLightModeForwardAdd, false, false, false, false, 0, 0, false},
        {kLightModeForwardAdd, false, false, false, true, 0, 0, true},
        {kLightModeVertex, false, false, false, false, 0, 0, false},
        {kLightModeVertexLM, true, false, false, false, 0, 0, false},
        {kLightModePrePassBase, false, false, false, false, 0, 0, false},
        {kLightModePrePassFinal, false, false, false, false, 0, 0, false},
        {kLightModeShadowCaster, false, false, false, false, 0, 0, false},
        {kLightModeShadowCollector, false, false, false, false, 0, 0, false},
        // The vertex-lit fallback: "VERTEX" unlightmapped, "VERTEXLM" / "VERTEXLMRGBM" lightmapped by RGBM.
        {kLightModeAlways, true, false, true, false, 0, 0, true},
        {kLightModeVertex, false, false, true, false, 0, 0, true},
        {kLightModeVertex, true, false, true, false, 0, 0, false},
        {kLightModeVertexLM, true, false, true, false, 0, 0, true},
        {kLightModeVertexLM, false, false, true, false, 0, 0, false},
        {kLightModeVertexLM, true, true, true, false, 0, 0, false},
        {kLightModeVertexLMRGBM, true, true, true, false, 0, 0, true},
        {kLightModeVertexLMRGBM, true, false, true, false, 0, 0, false},
        {kLightModeVertexLMRGBM, false, true, true, false, 0, 0, false},
        {kLightModeForwardBase, false, false, true, true, 0, 0, false},
        {kLightModeForwardAdd, false, false, true, true, 0, 0, false},
        // Required options: soft vegetation (bit 0) must be on.
        {kLightModeForwardBase, false, false, false, false, 0, 1, false},
        {kLightModeForwardBase, false, false, false, false, 1, 1, true},
        {kLightModeAlways, false, false, true, false, 0, 1, false},
        {kLightModeForwardAdd, false, false, false, true, 1, 3, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.used, IsForwardPassUsed(r.options, r.required, r.mode, r.lightmapped, r.rgbm, r.fallback, r.addLights))
            << GetPassLightModeName(r.mode) << " lightmapped " << r.lightmapped << " rgbm " << r.rgbm << " fallback "
            << r.fallback << " add " << r.addLights << " options " << r.options << "/" << r.required;
}

// Two keys over two light blocks in one buffer; each row changes one field of the second.
TEST(ForwardStateKeyEquals, FieldsAndTolerances)
{
    ActiveLight lights[3];
    std::vector<uint8_t> storage(2 * (sizeof(ForwardLightsBlock) + 3 * sizeof(void*)) + 16);
    auto makeBlock = [&](size_t at) {
        ForwardLightsBlock* b = reinterpret_cast<ForwardLightsBlock*>(storage.data() + at);
        std::memset(b, 0, sizeof(*b));
        for (int i = 0; i < 27; ++i)
            b->sh[i] = 0.1f * float(i);
        b->mainLight = &lights[0];
        b->addLightCount = 1;
        b->vertexLightCount = 1;
        b->lastAddLightBlend = 0.5f;
        b->lastVertexLightBlend = 1.0f;
        const ActiveLight** list = reinterpret_cast<const ActiveLight**>(b + 1);
        list[0] = &lights[1];
        list[1] = &lights[2];
        return b;
    };
    const size_t second = sizeof(ForwardLightsBlock) + 3 * sizeof(void*);
    ForwardLightsBlock* blockA = makeBlock(0);
    ForwardLightsBlock* blockB = makeBlock(second);
    int materialDummy = 0, shaderDummy = 0;
    ForwardStateKey base;
    std::memset(&base, 0, sizeof(base));
    base.rendererType = kRendererMesh;
    base.material = reinterpret_cast<const Material*>(&materialDummy);
    base.shader = reinterpret_cast<const Shader*>(&shaderDummy);
    base.invScale = 1.0f;
    base.lodFade = 0.5f;
    base.lightMode = Tintscript::kLightModeForwardBase;
    base.lightmapIndex = 255;
    base.lightmapST = Vector4f(1, 1, 0, 0);
    base.lightBlock = blockA;

    struct Row
    {
        const char* what;
        std::function<void(ForwardStateKey&, ForwardLightsBlock&)> change;
        bool equal;
    };
    const Row rows[] = {
        {"own block, same lights", [](ForwardStateKey&, ForwardLightsBlock&) {}, true},
        {"last add fade within 1e-6", [](ForwardStateKey&, ForwardLightsBlock& b) { b.lastAddLightBlend += 5e-7f; }, true},
        {"last add fade beyond 1e-6", [](ForwardStateKey&, ForwardLightsBlock& b) { b.lastAddLightBlend += 1e-5f; }, false},
        {"last vertex fade beyond 1e-6", [](ForwardStateKey&, ForwardLightsBlock& b) { b.lastVertexLightBlend -= 1e-5f; }, false},
        {"one SH coefficient", [](ForwardStateKey&, ForwardLightsBlock& b) { b.sh[26] += 1e-5f; }, false},
        {"main light", [&](ForwardStateKey&, ForwardLightsBlock& b) { b.mainLight = &lights[2]; }, false},
        {"light order",
         [&](ForwardStateKey&, ForwardLightsBlock& b) {
             const ActiveLight** list = reinterpret_cast<const ActiveLight**>(&b + 1);
             std::swap(list[0], list[1]);
         },
         false},
        {"light counts",
         [](ForwardStateKey&, ForwardLightsBlock& b) {
             b.addLightCount = 2;
             b.vertexLightCount = 0;
         },
         false},
        {"no block", [](ForwardStateKey& k, ForwardLightsBlock&) { k.lightBlock = nullptr; }, false},
        {"LOD fade within 0.0625", [](ForwardStateKey& k, ForwardLightsBlock&) { k.lodFade += 0.06f; }, true},
        {"LOD fade beyond 0.0625", [](ForwardStateKey& k, ForwardLightsBlock&) { k.lodFade += 0.07f; }, false},
        {"scale within 1e-6", [](ForwardStateKey& k, ForwardLightsBlock&) { k.invScale += 5e-7f; }, true},
        {"scale beyond 1e-6", [](ForwardStateKey& k, ForwardLightsBlock&) { k.invScale += 1e-4f; }, false},
        {"property-block hash", [](ForwardStateKey& k, ForwardLightsBlock&) { k.propertiesHash = 7; }, false},
        {"renderer type", [](ForwardStateKey& k, ForwardLightsBlock&) { k.rendererType = kRendererSkinnedMesh; }, false},
        {"transform type", [](ForwardStateKey& k, ForwardLightsBlock&) { k.transformType = 1; }, false},
        {"material", [](ForwardStateKey& k, ForwardLightsBlock&) { k.material = nullptr; }, false},
        {"shader", [](ForwardStateKey& k, ForwardLightsBlock&) { k.shader = nullptr; }, false},
        {"subshader", [](ForwardStateKey& k, ForwardLightsBlock&) { k.subShaderIndex = 1; }, false},
        {"light mode", [](ForwardStateKey& k, ForwardLightsBlock&) { k.lightMode = 0; }, false},
        {"pass", [](ForwardStateKey& k, ForwardLightsBlock&) { k.passIndex = 1; }, false},
        {"receives shadows", [](ForwardStateKey& k, ForwardLightsBlock&) { k.receiveShadows = 1; }, false},
        {"lightmap", [](ForwardStateKey& k, ForwardLightsBlock&) { k.lightmapIndex = 0; }, false},
        {"lightmap tiling", [](ForwardStateKey& k, ForwardLightsBlock&) { k.lightmapST.w = 0.5f; }, false},
    };
    for (const Row& row : rows)
    {
        makeBlock(second);
        ForwardStateKey other = base;
        other.lightBlock = blockB;
        row.change(other, *blockB);
        EXPECT_EQ(row.equal, ForwardStateKey::Equals(base, other)) << row.what;
        EXPECT_EQ(row.equal, ForwardStateKey::Equals(other, base)) << row.what;
    }
    EXPECT_TRUE(ForwardStateKey::Equals(base, base));
    ForwardStateKey empty;
    std::memset(&empty, 0, sizeof(empty));
    EXPECT_FALSE(ForwardStateKey::Equals(empty, base)) << "the key before the first pass never matches";
}

// 1,000 objects over layers, orders, queues, lightmaps, static batches, materials, shaders,
// multi-pass shaders and distances, drawn by both calls: the draws follow a comparator written
// here from the two ordering tables.
TEST_F(ForwardLoopTest, DrawOrderFollowsTheOrderingTables)
{
    std::vector<Material*> materials;
    for (int s = 0; s < 6; ++s)
    {
        Shader* shader = MakeShader(ShaderText("Test/Sort " + std::to_string(s), s % 3 == 0 ? kTwoAlwaysPasses : kAlwaysShader));
        for (int m = 0; m < 3; ++m)
            materials.push_back(MakeMaterial(shader));
    }
    for (int opaque = 1; opaque >= 0; --opaque)
    {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        std::mt19937 random(opaque ? 11u : 23u);
        std::vector<Object> objects;
        for (int i = 0; i < 1000; ++i)
        {
            Object o;
            o.renderer = MakeRenderer();
            o.material = materials[random() % materials.size()];
            o.queue = opaque ? int(1000 + 500 * (random() % 3)) : int(2600 + 400 * (random() % 3));
            o.lightmapIndex = random() % 3 == 0 ? int(random() % 3) : 255;
            o.staticBatch = random() % 4 == 0 ? uint32_t(random() % 3) : 0u;
            if (random() % 50 == 0)
                o.staticBatch = 0x80000001u; // negative as a signed value
            o.distance = -float(random() % 40); // ties on purpose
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
            int object, pass, passCount;
        };
        std::vector<Pass> expected;
        for (int i = 0; i < 1000; ++i)
        {
            const int count = objects[size_t(i)].material->GetShader()->GetRuntimeShader()->GetSubShader(0).GetPassCount();
            for (int p = 0; p < count; ++p)
                expected.push_back({i, p, count});
        }
        auto key = [&](const Pass& p) { return queue[size_t(p.object)]; };
        // The tables' steps, each answering -1, 0 or 1.
        auto signedCompare = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
        auto less = [&](const Pass& pa, const Pass& pb) {
            const RenderObjectEntry a = key(pa), b = key(pb);
            std::vector<int> steps;
            steps.push_back(signedCompare(int16_t(a.layeringValue & 0xFFFF), int16_t(b.layeringValue & 0xFFFF)));
            steps.push_back(signedCompare(int16_t(a.layeringValue >> 16), int16_t(b.layeringValue >> 16)));
            steps.push_back(signedCompare(a.renderQueue, b.renderQueue));
            const int first = signedCompare(pa.pass != 0, pb.pass != 0); // first entry (pass 0) before
            const bool bothUnbatched = a.staticBatchIndex == 0 && b.staticBatchIndex == 0;
            const int group[] = {signedCompare(a.lightmapIndex, b.lightmapIndex),
                                 -signedCompare(int32_t(a.staticBatchIndex), int32_t(b.staticBatchIndex)),
                                 bothUnbatched ? signedCompare(a.materialIndex, b.materialIndex) : 0,
                                 signedCompare(a.shader->GetInstanceID(), b.shader->GetInstanceID()),
                                 signedCompare(a.material->GetInstanceID(), b.material->GetInstanceID())};
            if (opaque)
            {
                steps.push_back(first);
                steps.insert(steps.end(), std::begin(group), std::end(group));
                steps.push_back(signedCompare(pa.pass, pb.pass));
                steps.push_back(-signedCompare(a.sortDistance, b.sortDistance));
            }
            else
            {
                steps.push_back(signedCompare(a.sortDistance, b.sortDistance));
                steps.push_back(first);
                steps.insert(steps.end(), std::begin(group), std::end(group));
                steps.push_back(signedCompare(pa.pass, pb.pass));
            }
            steps.push_back(signedCompare(pa.object, pb.object));
            for (int s : steps)
                if (s != 0)
                    return s < 0;
            return false;
        };
        std::sort(expected.begin(), expected.end(), less);
        std::vector<std::string> expectedDraws;
        for (const Pass& p : expected)
            expectedDraws.push_back("Draw " + std::to_string(static_cast<LoggingRenderer*>(objects[size_t(p.object)].renderer)->id));
        EXPECT_EQ(expectedDraws, Lines({"Draw "}));
    }
}

// The packed-key sort and the two comparators agree, also where a lightmap index too large for
// the packed keys makes the sort use the comparators themselves.
TEST_F(ForwardLoopTest, SortAgreesWithTheComparators)
{
    std::vector<Material*> materials;
    for (int s = 0; s < 3; ++s)
    {
        Shader* shader = MakeShader(ShaderText("Test/Keys " + std::to_string(s), kAlwaysShader));
        materials.push_back(MakeMaterial(shader));
        materials.push_back(MakeMaterial(shader));
    }
    std::mt19937 random(5);
    for (int largeLightmap = 0; largeLightmap < 2; ++largeLightmap)
        for (int opaque = 0; opaque < 2; ++opaque)
        {
            RenderObjectQueue queue;
            std::vector<ForwardPassEntry> passes;
            for (int i = 0; i < 2000; ++i)
            {
                RenderObjectEntry& e = *queue.Append();
                std::memset(&e, 0, sizeof(e));
                e.material = materials[random() % materials.size()];
                e.shader = e.material->GetShader();
                e.renderQueue = int16_t(int(random() % 5) * 1000 - 1000);
                e.materialIndex = uint16_t(random() % 2);
                e.lightmapIndex = uint16_t(random() % 2 ? 255 : random() % 2);
                if (largeLightmap && i == 7)
                    e.lightmapIndex = 40000;
                e.staticBatchIndex = random() % 3 == 0 ? uint32_t(random() % 2 ? 0x90000000u : 2u) : 0u;
                e.sortDistance = float(int(random() % 7) - 3) * (random() % 2 ? 1.0f : 0.0f);
                e.layeringValue = uint32_t(random() % 4) * 0x7FFFu;
                for (int p = 0; p < int(1 + random() % 2); ++p)
                    passes.push_back({i, uint32_t(p) | (p == 0 ? uint32_t(ForwardPassEntry::kFirstPassOfObject) : 0u)});
            }
            std::shuffle(passes.begin(), passes.end(), random);
            std::vector<ForwardPassEntry> sorted = passes;
            SortForwardPasses(sorted.data(), sorted.size(), queue.data(), opaque != 0);
            if (opaque)
                EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), ForwardOpaquePassLess{queue.data()}));
            else
                EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), ForwardTransparentPassLess{queue.data()}));
            auto byObject = [](const ForwardPassEntry& a, const ForwardPassEntry& b) {
                return a.objectIndex != b.objectIndex ? a.objectIndex < b.objectIndex : a.flags < b.flags;
            };
            std::sort(passes.begin(), passes.end(), byObject);
            std::vector<ForwardPassEntry> same = sorted;
            std::sort(same.begin(), same.end(), byObject);
            EXPECT_TRUE(std::equal(passes.begin(), passes.end(), same.begin(), [](const ForwardPassEntry& a, const ForwardPassEntry& b) {
                return a.objectIndex == b.objectIndex && a.flags == b.flags;
            })) << "a permutation of the input";
        }
}

// Opaque: equal distances keep queue order, nearer first otherwise; transparent: farther first;
// a higher sorting layer draws after every lower one whatever its queue.
TEST_F(ForwardLoopTest, DistanceAndLayerEdgeCases)
{
    Material* material = Make(kAlwaysShader);
    struct Row
    {
        bool opaque;
        std::vector<std::pair<float, uint32_t>> objects; // distance, layering
        std::vector<int> queues;
        std::vector<std::string> draws;
    };
    const Row rows[] = {
        {true, {{-5, 0}, {-1, 0}, {-5, 0}}, {2000, 2000, 2000}, {"Draw 1", "Draw 0", "Draw 2"}},
        {false, {{-5, 0}, {-1, 0}, {-5, 0}}, {3000, 3000, 3000}, {"Draw 0", "Draw 2", "Draw 1"}},
        {true, {{0, 1}, {0, 0}, {0, 0}}, {1000, 2450, 2000}, {"Draw 2", "Draw 1", "Draw 0"}},
    };
    for (const Row& row : rows)
    {
        renderers.clear();
        std::vector<Object> objects;
        for (size_t i = 0; i < row.objects.size(); ++i)
        {
            Object o;
            o.renderer = MakeRenderer();
            o.material = material;
            o.distance = row.objects[i].first;
            o.layering = row.objects[i].second;
            o.queue = row.queues[i];
            objects.push_back(o);
        }
        RenderObjectQueue queue;
        Build(objects, queue);
        Device().ClearLog();
        Run(queue, row.opaque);
        EXPECT_EQ(row.draws, Lines({"Draw "})) << (row.opaque ? "opaque" : "transparent");
    }
}

// Mesh renderers lit by the same directional light, each with its own light block, batch into one
// draw; a LOD fade within 0.0625 still batches, a different property block breaks the run, as do
// the after-pre-pass call and an object that draws two passes.
TEST_F(ForwardLoopTest, EqualStatesBatchAndTheFlushRules)
{
    SetDynamicBatchingQuery(&BatchingOn);
    MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(50, -30, 0));
    Mesh* mesh = MakeMesh();
    Material* forward = Make(kForwardShader);
    Material* twoPasses = Make("SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } "
                               "Pass { Color (1,1,1,1) } }");
    struct Row
    {
        const char* what;
        Material* material;
        float fadeB;
        bool blockB;
        bool afterPrePass;
        std::vector<std::string> draws;
    };
    const std::string dynamic = "DynamicVBO::DrawChunk", single = "VBO::DrawVBO";
    const Row rows[] = {
        {"same state", forward, 0.5f, false, false, {dynamic}},
        {"LOD fade within 0.0625", forward, 0.55f, false, false, {dynamic}},
        {"LOD fade beyond 0.0625", forward, 0.6f, false, false, {single, single}},
        {"property block", forward, 0.5f, true, false, {single, single}},
        {"after the pre-pass", forward, 0.5f, false, true, {single, single}},
        {"two passes each", twoPasses, 0.5f, false, false, {single, single, single, single}},
    };
    for (const Row& row : rows)
    {
        MeshRenderer* a = MakeMeshObject(mesh, Vector3f(0, 0, -10));
        MeshRenderer* b = MakeMeshObject(mesh, Vector3f(1, 0, -10));
        if (row.blockB)
        {
            MaterialPropertyBlock block;
            block.AddFloat(FastPropertyName("_Cutoff").index, 0.25f);
            b->SetPropertyBlock(block);
        }
        std::vector<Object> objects(2);
        objects[0].renderer = a;
        objects[1].renderer = b;
        objects[0].material = objects[1].material = row.material;
        objects[0].lodFade = 0.5f;
        objects[1].lodFade = row.fadeB;
        objects[1].position = Vector3f(1, 0, -10);
        RenderObjectQueue queue;
        Build(objects, queue);
        Device().ClearLog();
        Run(queue, true, row.afterPrePass);
        EXPECT_EQ(row.draws, MeshDraws()) << row.what;
    }
}

// Each additional per-pixel light draws the add pass once, directly; local lights within their
// screen rectangle, a directional one without a scissor; the saved scissor state comes back.
TEST_F(ForwardLoopTest, AddPassPerAdditionalLightWithScissors)
{
    MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(50, -30, 0));
    Light* second = MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(20, 10, 0));
    second->SetRenderMode(kLightRenderImportant);
    Light* pointA = MakeLight(kLightPoint, Vector3f(1, 0, -9));
    Light* pointB = MakeLight(kLightPoint, Vector3f(-1, 0, -9));
    pointA->SetRenderMode(kLightRenderImportant);
    pointB->SetRenderMode(kLightRenderImportant);
    Material* forward = Make(kForwardShader);
    Material* baseOnly = Make("SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } }");

    for (Material* material : {forward, baseOnly})
    {
        std::vector<Object> objects(1);
        objects[0].renderer = MakeRenderer();
        objects[0].material = material;
        RenderObjectQueue queue;
        Build(objects, queue);
        const int id = static_cast<LoggingRenderer*>(objects[0].renderer)->id;
        const std::string draw = "Draw " + std::to_string(id);
        Device().ClearLog();
        Run(queue, true);
        if (material == baseOnly)
        {
            EXPECT_EQ(std::vector<std::string>{draw}, Lines({"Draw "})) << "no add pass: the lights go elsewhere";
            continue;
        }
        // Base, then one add draw per additional light: the point lights each within a scissor.
        const std::vector<std::string> lines = Lines({"Draw ", "SetScissorRect", "DisableScissor"});
        int draws = 0, scissors = 0;
        for (const std::string& l : lines)
        {
            draws += l.rfind("Draw ", 0) == 0;
            scissors += l.rfind("SetScissorRect", 0) == 0;
        }
        EXPECT_EQ(4, draws) << "base and three additional lights";
        EXPECT_EQ(2, scissors) << "the two point lights";
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("DisableScissor()", lines.back()) << "the scissor was off before the loop";
    }
}

// Queue hooks: one walk per camera render. The first queue crossing also runs the hooks below the
// call's range; a hook at 1000 runs before the first object at 1000 or above; one at 2001 runs in
// the opaque call only (not again in the transparent call); one at 3000 at the end of the transparent call
// with no transparent object; none when the camera loop suppresses them.
TEST_F(ForwardLoopTest, QueueHooksRunOncePerCameraRender)
{
    Material* material = Make(kAlwaysShader);
    AddHook("below", -5);
    AddHook("1000", 1000);
    AddHook("2001", 2001);
    AddHook("2600", 2600);
    AddHook("3000", 3000);
    AddHook("beyond", 6000);
    std::vector<Object> objects(3);
    for (Object& o : objects)
    {
        o.renderer = MakeRenderer();
        o.material = material;
    }
    objects[0].queue = 500;
    objects[1].queue = 1000;
    objects[2].queue = 2000;
    RenderObjectQueue opaque, transparent;
    Build(objects, opaque);

    for (int suppressed = 0; suppressed < 2; ++suppressed)
    {
        loop->queueHookCursor = INT_MIN;
        loop->skipQueuePositionedRenderables = suppressed != 0;
        Device().ClearLog();
        Run(opaque, true);
        Run(transparent, false);
        const std::vector<std::string> expected =
            suppressed ? std::vector<std::string>{"Draw 0", "Draw 1", "Draw 2"}
                       : std::vector<std::string>{"Hook below", "Draw 0", "Hook 1000", "Draw 1", "Draw 2",
                                                  "Hook 2001", "Hook 2600", "Hook 3000"};
        EXPECT_EQ(expected, Lines({"Draw ", "Hook "})) << (suppressed ? "suppressed" : "walked");
    }

    // A transparent object at 2501 crosses no queue; one at 2800 does, and the walk goes on from
    // where the opaque call stopped: the hooks below 2501 do not run again.
    loop->skipQueuePositionedRenderables = false;
    const std::vector<std::string> opaqueLines = {"Hook below", "Draw 0", "Hook 1000", "Draw 1", "Draw 2", "Hook 2001"};
    struct Row
    {
        int queue;
        std::vector<std::string> transparentLines;
    };
    const Row rows[] = {
        {2501, {"Draw 3", "Hook 2600", "Hook 3000"}},
        {2800, {"Hook 2600", "Draw 4", "Hook 3000"}},
    };
    for (const Row& row : rows)
    {
        loop->queueHookCursor = INT_MIN;
        std::vector<Object> late(1);
        late[0].renderer = MakeRenderer();
        late[0].material = material;
        late[0].queue = row.queue;
        Build(objects, opaque);
        Device().ClearLog();
        Run(opaque, true);
        Build(late, transparent);
        Run(transparent, false);
        std::vector<std::string> expected = opaqueLines;
        expected.insert(expected.end(), row.transparentLines.begin(), row.transparentLines.end());
        EXPECT_EQ(expected, Lines({"Draw ", "Hook "})) << row.queue;
    }
}

// The shadow rows: none is called while they are empty; with recording rows the order is shadow
// maps, the camera's target again, no-shadows keywords, view, sRGB and clear, then the draws;
// receiver constants and keywords are set for the receiving base pass and cleared after it; a spot
// light whose view depth minus range exceeds the shadow distance gets no map.
TEST_F(ForwardLoopTest, ShadowRowsOrderAndReceivers)
{
    Light* sun = MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(50, -30, 0));
    sun->SetShadows(1);
    Light* nearSpot = MakeLight(kLightSpot, Vector3f(0, 2, -8), Vector3f(90, 0, 0));
    nearSpot->SetShadows(2);
    nearSpot->SetRenderMode(kLightRenderImportant);
    nearSpot->SetRange(10.0f);
    // 60 deep with a range of 52: it reaches the object 50 away, but 60 - 52 exceeds the shadow
    // distance of 5.
    Light* farSpot = MakeLight(kLightSpot, Vector3f(0, 0, -60), Vector3f(0, 0, 0));
    farSpot->SetShadows(1);
    farSpot->SetRenderMode(kLightRenderImportant);
    farSpot->SetRange(52.0f);
    Material* forward = Make("SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } "
                             "Pass { Tags { \"LightMode\" = \"ForwardAdd\" \"SHADOWSUPPORT\" = \"true\" } Color (1,1,1,1) } }");
    std::vector<Object> objects(1);
    objects[0].renderer = MakeRenderer();
    objects[0].material = forward;
    objects[0].position = Vector3f(0, 0, -10);
    RenderObjectQueue queue;

    // Empty rows: shadows are not supported, nothing shadow-related is called.
    Build(objects, queue);
    quality.shadows = 2;
    quality.shadowDistance = 5.0f;
    Device().ClearLog();
    Run(queue, true);
    EXPECT_TRUE(Lines({"RenderLightShadowMap", "SetShadowKeywords", "SetNoShadowsKeywords", "SetupShadowReceiver"}).empty());

    CameraRenderHooks& hooks = GetCameraRenderHooks();
    hooks.SystemSupportsShadows = &ShadowsSupported;
    hooks.AreSoftShadowsAllowed = &SoftAllowed;
    hooks.IsObjectWithinShadowRange = &WithinShadowRange;
    hooks.SetShadowKeywords = &ShadowKeywords;
    hooks.SetNoShadowsKeywords = &NoShadowKeywords;
    hooks.RenderLightShadowMap = &ShadowMap;
    hooks.SetupShadowReceiverProperties = &ReceiverProperties;
    int cullDataStandIn = 0;
    loop->shadowCullData = reinterpret_cast<ShadowCullData*>(&cullDataStandIn);
    Build(objects, queue);
    Device().ClearLog();
    Run(queue, true, false, true);
    // Device calls by name, repeats of one call in a row counted once.
    std::vector<std::string> order;
    for (std::string line : Lines({"RenderLightShadowMap", "SetViewport", "SetNoShadowsKeywords", "SetViewMatrix",
                                   "Clear(", "Draw ", "SetShadowKeywords", "SetupShadowReceiverProperties"}))
    {
        if (line.find('(') != std::string::npos)
            line = line.substr(0, line.find('('));
        if (order.empty() || order.back() != line || line.rfind("Set", 0) != 0 || line == "SetNoShadowsKeywords")
            order.push_back(line);
    }
    const std::vector<std::string> expected = {
        "SetNoShadowsKeywords",
        "RenderLightShadowMap 1 0 1", // the sun: its own map on this device, then the near spot
        "RenderLightShadowMap 0 0 1",
        "SetViewport", // Camera::SetupRender(2): viewport and matrices
        "SetViewMatrix",
        "SetNoShadowsKeywords",
        "SetViewMatrix",
        "Clear",
        "SetupShadowReceiverProperties 1 texture",
        "SetShadowKeywords 1 1 1",
        "Draw 0", // base pass
        "SetNoShadowsKeywords",
        "SetupShadowReceiverProperties 0 texture",
        "SetShadowKeywords 0 2 0",
        "Draw 0", // the near spot's add pass
        "SetNoShadowsKeywords",
        "Draw 0", // the far spot lights the object unshadowed; its keywords are cleared all the same
        "SetNoShadowsKeywords",
        "SetNoShadowsKeywords", // the end of the call
        "SetViewMatrix",
    };
    EXPECT_EQ(expected, order);

    // The transparent call renders no shadow maps and marks no receivers.
    Device().ClearLog();
    objects[0].queue = 3000;
    Build(objects, queue);
    Run(queue, false);
    EXPECT_TRUE(Lines({"RenderLightShadowMap", "SetShadowKeywords", "SetupShadowReceiver"}).empty());
    loop->shadowCullData = nullptr;
}

// While the call has a main shadow light with a map, shadow casters do not batch across objects;
// without casting (or without shadows) the same two objects draw as one batch.
TEST_F(ForwardLoopTest, ShadowCastersFlushWhileAMainShadowLightExists)
{
    SetDynamicBatchingQuery(&BatchingOn);
    Light* sun = MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(50, -30, 0));
    sun->SetShadows(1);
    Mesh* mesh = MakeMesh();
    Material* forward = Make(kForwardShader);
    CameraRenderHooks& hooks = GetCameraRenderHooks();
    hooks.SystemSupportsShadows = &ShadowsSupported;
    hooks.IsObjectWithinShadowRange = &WithinShadowRange;
    hooks.RenderLightShadowMap = &ShadowMap;
    int cullDataStandIn = 0;
    loop->shadowCullData = reinterpret_cast<ShadowCullData*>(&cullDataStandIn);
    quality.shadows = 1;
    quality.shadowDistance = 50.0f;
    const std::string dynamic = "DynamicVBO::DrawChunk", single = "VBO::DrawVBO";
    struct Row
    {
        bool castShadows;
        bool receiveShadows;
        std::vector<std::string> draws;
    };
    // Receivers of the shadowed light differ in nothing here: both receive or neither does.
    const Row rows[] = {
        {true, true, {single, single}},
        {false, true, {dynamic}},
        {true, false, {single, single}},
        {false, false, {dynamic}},
    };
    for (const Row& row : rows)
    {
        MeshRenderer* a = MakeMeshObject(mesh, Vector3f(0, 0, -10));
        MeshRenderer* b = MakeMeshObject(mesh, Vector3f(1, 0, -10));
        // Another receiver keeps the main shadow light chosen when these two do not receive.
        MeshRenderer* receiver = MakeMeshObject(mesh, Vector3f(-1, 0, -10));
        receiver->SetCastShadows(false);
        for (MeshRenderer* r : {a, b})
        {
            r->SetCastShadows(row.castShadows);
            r->SetReceiveShadows(row.receiveShadows);
        }
        std::vector<Object> objects(3);
        objects[0].renderer = a;
        objects[1].renderer = b;
        objects[2].renderer = receiver;
        for (Object& o : objects)
            o.material = forward;
        objects[1].position = Vector3f(1, 0, -10);
        objects[2].position = Vector3f(-1, 0, -10);
        objects[2].queue = 2450; // drawn after the two
        RenderObjectQueue queue;
        Build(objects, queue);
        Device().ClearLog();
        Run(queue, true);
        std::vector<std::string> draws = MeshDraws();
        ASSERT_FALSE(draws.empty());
        draws.pop_back(); // the receiver
        EXPECT_EQ(row.draws, draws) << "cast " << row.castShadows << " receive " << row.receiveShadows;
    }
    loop->shadowCullData = nullptr;
}

// Linear lighting: the ambient reaches the spherical harmonics converted to linear, and sRGB writes
// are on for the draws when the target is the back buffer or an sRGB texture, off at the end.
TEST_F(ForwardLoopTest, LinearLightingAmbientAndSRGBWrites)
{
    renderSettings->SetAmbientLight(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    Material* base = Make("SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } }");
    SetLinear(true); // sRGB textures exist in linear colour space only
    RenderTexture* linearTarget = GetRenderBufferManager().GetTempBuffer(16, 16, 0, 0, 0, kTempBufferReadWriteLinear, 1);
    RenderTexture* sRGBTarget = GetRenderBufferManager().GetTempBuffer(16, 16, 0, 0, 0, kTempBufferReadWriteSRGB, 1);
    ASSERT_TRUE(linearTarget && sRGBTarget);
    ASSERT_TRUE(sRGBTarget->GetSRGBReadWrite());
    ASSERT_FALSE(linearTarget->GetSRGBReadWrite());
    struct Row
    {
        bool linear;
        RenderTexture* target;
        float shR, shG, shB; // the constant terms of "vorel_SHAr/g/b"
        std::vector<std::string> writes;
    };
    const float r = GammaToLinearSpace(0.5f), g = GammaToLinearSpace(0.25f);
    const Row rows[] = {
        {false, nullptr, 0.5f, 0.25f, 1.0f, {"SetSRGBWrite(false)"}},
        {true, nullptr, r, g, 1.0f, {"SetSRGBWrite(true)", "Draw 0", "SetSRGBWrite(false)"}},
        {true, sRGBTarget, r, g, 1.0f, {"SetSRGBWrite(true)", "Draw 0", "SetSRGBWrite(false)"}},
        {true, linearTarget, r, g, 1.0f, {"SetSRGBWrite(false)"}},
    };
    for (const Row& row : rows)
    {
        renderers.clear();
        std::vector<Object> objects(1);
        objects[0].renderer = MakeRenderer();
        objects[0].material = base;
        RenderObjectQueue queue;
        Build(objects, queue);
        camera->SetCurrentTargetTexture(row.target);
        SetLinear(row.linear);
        Device().ClearLog();
        Run(queue, true, false, false, row.linear);
        std::vector<std::string> writes = Lines({"SetSRGBWrite", "Draw "});
        if (row.writes.size() == 1)
            writes.erase(std::remove(writes.begin(), writes.end(), "Draw 0"), writes.end());
        EXPECT_EQ(row.writes, writes) << row.linear << " " << row.target;
        EXPECT_NEAR(row.shR, BuiltinVector(Device(), "vorel_SHAr").w, 1e-5f);
        EXPECT_NEAR(row.shG, BuiltinVector(Device(), "vorel_SHAg").w, 1e-5f);
        EXPECT_NEAR(row.shB, BuiltinVector(Device(), "vorel_SHAb").w, 1e-5f);
    }
    camera->SetCurrentTargetTexture(nullptr);
    SetLinear(false);
    GetRenderBufferManager().ReleaseTempBuffer(linearTarget);
    GetRenderBufferManager().ReleaseTempBuffer(sRGBTarget);
}

// A shader without a forward base pass draws its "VERTEX" pass unlightmapped and its "VERTEXLM"
// pass lightmapped (no RGBM on this device); "SOFTVEGETATION" passes need the quality switch.
TEST_F(ForwardLoopTest, VertexLitFallbackAndSoftVegetation)
{
    // The passes tell themselves apart by their lighting switch.
    Material* vertexLit = Make("SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Lighting On Color (1,0,0,1) } "
                               "Pass { Tags { \"LightMode\" = \"VertexLM\" } Lighting Off Color (0,1,0,1) } "
                               "Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Lighting On Color (0,0,1,1) } }");
    Material* vegetation = Make("SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } "
                                "Pass { Tags { \"REQUIREOPTIONS\" = \"SoftVegetation\" } Color (1,1,1,1) } }");
    struct Row
    {
        Material* material;
        int lightmap;
        bool soft;
        int draws;
        int lit; // passes applied with fixed-function lighting on (the "VERTEX" one)
    };
    const Row rows[] = {
        {vertexLit, 255, false, 1, 1},
        {vertexLit, 0, false, 1, 0},
        {vegetation, 255, false, 1, 0},
        {vegetation, 255, true, 2, 0},
    };
    for (const Row& row : rows)
    {
        quality.softVegetation = row.soft;
        std::vector<Object> objects(1);
        objects[0].renderer = MakeRenderer();
        objects[0].material = row.material;
        objects[0].lightmapIndex = row.lightmap;
        RenderObjectQueue queue;
        Build(objects, queue);
        Device().ClearLog();
        Run(queue, true);
        EXPECT_EQ(row.draws, int(Lines({"Draw "}).size())) << row.lightmap << " " << row.soft;
        EXPECT_EQ(row.lit, int(Lines({"SetFFLighting(true"}).size())) << row.lightmap << " " << row.soft;
    }
}
// What a property block wrote into a material shows in the draw and is gone after the loop.
TEST_F(ForwardLoopTest, PropertyBlockRestoredAtTheEnd)
{
    Material* material = Make("Properties { _Color (\"c\", Color) = (1,1,1,1) } SubShader { Pass { Color [_Color] } }");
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
    const ColorRGBA after = material->GetColor(FastPropertyName("_Color"));
    EXPECT_EQ(1.0f, after.r);
    EXPECT_EQ(1.0f, after.b);
}
} // namespace
