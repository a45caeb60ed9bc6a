// The draw batcher's Add and Flush of 1,000 cube entries on the recording device with its log off
// (dynamic batches, static batches, batching off; the device's append of the same cubes alone as the
// dynamic mode's reference), 100 cubes batched against the same cubes drawn
// singly on the ES 2.0 device (glFinish each iteration; the empty frame as reference),
// UpdateAllPendingRenderers over 10,000 queued mesh renderers, and the property-block hash of a
// 16-entry block; the skinned renderers' frame pass over fifty renderers on none, one and two workers
// and on the ES 3.0 device by transform feedback against the CPU path, and the palette of 100
// bones against 200 matrix products; ComputeLODMasks over 10,000 groups next to a plain loop of the
// same points' squared camera distances, and PrepareRenderersForFrame with 10,000 renderers joining
// the scene next to 10,000 RendererScene::AddRenderer calls. Compare medians of interleaved repetitions
// (--benchmark_enable_random_interleaving --benchmark_repetitions=5). Also 1,000 sprite renderers
// of one atlas per frame on the ES 2.0 device, collected by the draw batcher against drawn singly.

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Rendering/ObjectMatrix.h"
#include "Runtime/Player/HookOwners/RenderManagerPlayerHooks.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
bool s_Batching = true;
bool BatchingQuery() { return s_Batching; }

void StartObjectModel()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterObjectModelStartupCallbacks();
    AddModuleClassRegistrationHook(&RegisterScriptingClasses);
    RegisterMaterialClasses();
    RegisterTextureClasses();
    RegisterMeshClass();
    RegisterRendererClasses();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    Tintscript::InitShaderRuntime();
    SetDynamicBatchingQuery(&BatchingQuery);
}

// A cube of 24 vertices with position, normal and UV only (dynamically batchable).
Mesh* MakeCube()
{
    Mesh* built = Mesh::ConstructComplete(kMemBaseObject);
    BuildPrimitiveMesh("cube", *built);
    Mesh* cube = Mesh::ConstructComplete(kMemBaseObject);
    std::vector<Vector3f> positions(built->GetVertexCount()), normals(positions.size());
    std::vector<Vector2f> uvs(positions.size());
    built->CopyVertexPositions(positions.data());
    built->GetUv(0, uvs.data());
    StrideIterator<Vector3f> in = built->GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    for (size_t i = 0; i < normals.size(); ++i)
        normals[i] = in[i];
    std::vector<uint32_t> indices;
    built->GetIndices(indices, 0);
    cube->SetVertices(positions.data(), positions.size());
    cube->SetNormals(normals.data(), normals.size());
    cube->SetUv(0, uvs.data(), uvs.size());
    cube->SetIndices(indices.data(), indices.size(), 0, 0);
    DeleteObjectLocked(built);
    return cube;
}

Component* AddComponentOfClass(GameObject& go, int classID)
{
    Component* c = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    c->Reset();
    c->ResetAfterCreate();
    go.AddComponentInternal(*c);
    return c;
}

MeshRenderer* MakeCubeObject(Mesh* mesh, const Vector3f& position, Material* material)
{
    GameObject* go = GameObject::Internal_CreateGameObject("Cube");
    Transform* t = go->QueryComponent<Transform>();
    t->SetPosition(position);
    t->SetRotation(EulerToQuaternion(Vector3f(0.6f, 0.8f, 0.1f)));
    static_cast<MeshFilter*>(AddComponentOfClass(*go, ClassID::MeshFilter))->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* r = static_cast<MeshRenderer*>(AddComponentOfClass(*go, ClassID::MeshRenderer));
    if (material)
        r->SetMaterial(PPtr<Material>(material), 0);
    return r;
}

struct Entry
{
    MeshRenderer* renderer;
    Matrix4x4f matrix;
    int type;
};

std::vector<Entry> EntriesOf(const std::vector<MeshRenderer*>& renderers)
{
    UpdateAllPendingRenderers();
    std::vector<Entry> entries;
    for (MeshRenderer* r : renderers)
    {
        AABB unused;
        r->GetWorldAABB(unused);
        entries.push_back({r, r->GetWorldMatrix(), r->GetTransformType()});
    }
    return entries;
}

// The recording device with its log off; 1,000 cubes, once with their own cube mesh each drawing
// from one shared mesh, once as submeshes of one combined mesh (a static batch).
struct RecordingWorld
{
    enum { kCubes = 1000 };
    GfxDeviceRecording device;
    GraphicsCaps caps;
    Mesh* cube = nullptr;
    Mesh* combined = nullptr;
    std::vector<MeshRenderer*> dynamicCubes, staticCubes;
    std::vector<Entry> dynamicEntries, staticEntries;
    ChannelAssigns channels;

    static RecordingWorld& Get()
    {
        static RecordingWorld* world = new RecordingWorld();
        GetGraphicsCaps() = world->caps;
        SetGfxDevice(&world->device);
        return *world;
    }

    RecordingWorld()
    {
        StartObjectModel();
        GetGraphicsCaps() = GraphicsCaps();
        caps = GetGraphicsCaps();
        SetGfxDevice(&device);
        device.SetLogEnabled(false);
        channels.Bind(kShaderChannelVertex, 1);
        channels.Bind(kShaderChannelNormal, 2);
        channels.Bind(kShaderChannelTexCoord0, 3);
        cube = MakeCube();
        std::vector<CombineInstance> inputs(kCubes);
        for (int i = 0; i < kCubes; ++i)
        {
            const Vector3f position(float(i % 40), float(i / 40), 0.0f);
            dynamicCubes.push_back(MakeCubeObject(cube, position, nullptr));
            staticCubes.push_back(MakeCubeObject(cube, position, nullptr));
        }
        for (int i = 0; i < kCubes; ++i)
        {
            inputs[i].mesh = cube;
            inputs[i].transform = staticCubes[i]->GetLocalToWorldMatrix();
            inputs[i].vertexOffset = int32_t(i * cube->GetVertexCount());
        }
        combined = StaticBatching::InternalCombineVertices(inputs.data(), inputs.size(), "Combined");
        StaticBatching::InternalCombineIndices(inputs.data(), inputs.size(), *combined);
        for (int i = 0; i < kCubes; ++i)
        {
            staticCubes[i]->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(combined));
            staticCubes[i]->SetSubsetIndex(0, i);
        }
        dynamicEntries = EntriesOf(dynamicCubes);
        staticEntries = EntriesOf(staticCubes);
        // First uploads outside the timing.
        for (auto* entries : {&dynamicEntries, &staticEntries})
            for (const Entry& e : *entries)
                e.renderer->Render(e.renderer->GetSubsetIndex(0), channels);
    }
};

// 0: dynamic batches, 1: static batches, 2: dynamic batching off (each cube drawn alone).
void BM_DrawBatcherAddFlushThousand(benchmark::State& state)
{
    RecordingWorld& world = RecordingWorld::Get();
    const int mode = int(state.range(0));
    const std::vector<Entry>& entries = mode == 1 ? world.staticEntries : world.dynamicEntries;
    s_Batching = mode != 2;
    DrawBatcher batcher;
    for (auto _ : state)
    {
        for (const Entry& e : entries)
            batcher.Add(*e.renderer, e.renderer->GetSubsetIndex(0), world.channels, e.matrix, e.type);
        batcher.Flush();
    }
    s_Batching = true;
    state.SetItemsProcessed(state.iterations() * int64_t(entries.size()));
    state.SetLabel(mode == 0 ? "dynamic" : mode == 1 ? "static" : "batching off");
}
BENCHMARK(BM_DrawBatcherAddFlushThousand)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMicrosecond);

// The reference for the dynamic mode: the device's share alone, the same 1,000 cubes appended to
// one dynamic batch by one call with their matrices (no renderers, no entries collected).
void BM_DynamicBatchThousandCubesDeviceReference(benchmark::State& state)
{
    RecordingWorld& world = RecordingWorld::Get();
    GfxDevice& device = GetGfxDevice();
    Mesh& cube = *world.cube;
    const uint32_t masked = cube.GetChannelsInVBO() & world.channels.GetSourceMap();
    VertexBufferData vertices;
    cube.GetVertexBufferData(vertices, masked);
    IndexBufferData indices = {};
    cube.GetIndexBufferData(indices);
    const SubMesh& sub = cube.GetSubMesh(0);
    const uint32_t count = uint32_t(world.dynamicEntries.size());
    for (auto _ : state)
    {
        device.BeginDynamicBatching(world.channels, masked, sub.vertexCount * count, sub.indexCount * count,
                                    kPrimitiveTriangles);
        device.DynamicBatchMeshInstances(world.dynamicEntries[0].matrix.m_Data, sizeof(Entry), count, vertices,
                                         sub.firstVertex, sub.vertexCount, indices, sub.firstByte, sub.indexCount);
        device.EndDynamicBatching(0);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}
BENCHMARK(BM_DynamicBatchThousandCubesDeviceReference)->Unit(benchmark::kMicrosecond);

void BM_UpdateAllPendingRenderersTenThousand(benchmark::State& state)
{
    RecordingWorld::Get();
    static std::vector<MeshRenderer*> renderers;
    if (renderers.empty())
    {
        Mesh* cube = MakeCube();
        for (int i = 0; i < 10000; ++i)
            renderers.push_back(MakeCubeObject(cube, Vector3f(float(i % 100), float(i / 100), 2.0f), nullptr));
        UpdateAllPendingRenderers();
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        // What a transform change does: bounds dirty, queued for the pending-update walk.
        for (MeshRenderer* r : renderers)
        {
            r->SetTransformDirty();
            r->SetInUpdateList(true);
        }
        state.ResumeTiming();
        UpdateAllPendingRenderers();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(renderers.size()));
}
BENCHMARK(BM_UpdateAllPendingRenderersTenThousand)->Unit(benchmark::kMicrosecond);

void BM_ComputePropertiesHashSixteen(benchmark::State& state)
{
    RecordingWorld& world = RecordingWorld::Get();
    MeshRenderer* r = world.dynamicCubes[0];
    MaterialPropertyBlock block;
    const float v[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const char* names[16] = {"_A", "_B", "_C", "_D", "_E", "_F", "_G", "_H",
                             "_I", "_J", "_K", "_L", "_M", "_N", "_O", "_P"};
    // Eight floats, six vectors, two matrices.
    for (int i = 0; i < 16; ++i)
    {
        const int name = FastPropertyName(names[i]).index;
        if (i < 8)
            block.AddFloat(name, v[i]);
        else if (i < 14)
            block.AddVector(name, v + i - 8);
        else
            block.AddMatrix(name, v);
    }
    r->SetPropertyBlock(block);
    for (auto _ : state)
        benchmark::DoNotOptimize(r->ComputePropertiesHash());
    r->ClearPropertyBlock();
}
BENCHMARK(BM_ComputePropertiesHashSixteen);

// The ES 2.0 device on its own Mesa context with a 128 x 128 target; 100 cubes on a 10 x 10 grid
// under one material.
#define VOREL_BENCH_PASS                                                                                     \
    "  Pass { Cull Off ZTest LEqual ZWrite On\n"                                                           \
    "    Program \"vp\" { SubProgram \"gles \" { Bind \"vertex\" Vertex Bind \"normal\" Normal "          \
    "Bind \"texcoord\" TexCoord0\n"                                                                       \
    "\"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\n"                \
    "attribute vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\nvarying lowp vec3 n;\n" \
    "void main () { gl_Position = glstate_matrix_mvp * _glesVertex;\n"                                   \
    "  n = _glesNormal * 0.5 + 0.5 + _glesMultiTexCoord0.xyz * 0.0; }\n#endif\n"                          \
    "#ifdef FRAGMENT\nvarying lowp vec3 n;\nvoid main () { gl_FragColor = vec4(n, 1.0); }\n#endif\n"     \
    "\" } }\n"                                                                                            \
    "    Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n"                                        \
    "  }\n"
const char kBenchShader[] = "Shader \"Bench/Cubes\" {\nSubShader {\n" VOREL_BENCH_PASS "}\n}\n";
#undef VOREL_BENCH_PASS

struct DeviceWorld
{
    enum { kSize = 128 };
    GLTestContext context;
    std::unique_ptr<GfxDevice> device;
    GraphicsCaps caps;
    GLESTestTarget target;
    Material* material = nullptr;
    Mesh* cube = nullptr;
    std::vector<MeshRenderer*> cubes;
    std::vector<Entry> entries;

    static DeviceWorld& Get()
    {
        static DeviceWorld* world = new DeviceWorld();
        MakeBenchmarkDeviceCurrentGLES(world->context, world->device.get(), world->caps, 2);
        return *world;
    }

    DeviceWorld()
    {
        StartObjectModel();
        device.reset(CreateBenchmarkDeviceGLES(context, 2));
        caps = GetGraphicsCaps();
        SetGfxDevice(device.get());
        target.Create(kSize, kSize);
        material = Material::CreateFromShaderText(kBenchShader, 0);
        cube = MakeCube();
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                cubes.push_back(MakeCubeObject(cube, Vector3f(-8.1f + 1.8f * x, -8.1f + 1.8f * y, 0.0f), material));
        entries = EntriesOf(cubes);
    }

    const ChannelAssigns* Begin()
    {
        Matrix4x4f view, projection;
        view.SetIdentity();
        projection.SetOrtho(-10, 10, -10, 10, -10, 10);
        const float clear[4] = {0, 0, 0, 1};
        target.Bind();
        device->SetViewport(0, 0, kSize, kSize);
        device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        device->SetViewMatrix(view.m_Data);
        device->SetProjectionMatrix(projection.m_Data);
        return material->SetPass(0, 0);
    }
};

void BM_HundredCubesBatchedES2(benchmark::State& state)
{
    DeviceWorld& world = DeviceWorld::Get();
    DrawBatcher batcher;
    for (auto _ : state)
    {
        const ChannelAssigns* channels = world.Begin();
        for (const Entry& e : world.entries)
            batcher.Add(*e.renderer, e.renderer->GetSubsetIndex(0), *channels, e.matrix, e.type);
        batcher.Flush();
        glFinish();
    }
}
BENCHMARK(BM_HundredCubesBatchedES2)->Unit(benchmark::kMicrosecond);

void BM_HundredCubesSinglyES2(benchmark::State& state)
{
    DeviceWorld& world = DeviceWorld::Get();
    for (auto _ : state)
    {
        const ChannelAssigns* channels = world.Begin();
        for (const Entry& e : world.entries)
        {
            SetupObjectMatrix(e.matrix, e.type);
            e.renderer->Render(e.renderer->GetSubsetIndex(0), *channels);
        }
        glFinish();
    }
}
BENCHMARK(BM_HundredCubesSinglyES2)->Unit(benchmark::kMicrosecond);

// The frame without cubes: clear, camera, pass and glFinish (what both of the above pay).
void BM_EmptyFrameES2Reference(benchmark::State& state)
{
    DeviceWorld& world = DeviceWorld::Get();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(world.Begin());
        glFinish();
    }
}
BENCHMARK(BM_EmptyFrameES2Reference)->Unit(benchmark::kMicrosecond);

// ---- level of detail and the frame's renderer preparation ----

// 10,000 records of 1-4 levels (a third with a cross-fade band) spread around the camera (about
// half of them show a level), filled
// from one template component into a manager of the benchmark's own.
struct LODWorld
{
    LODGroupManager manager;
    std::vector<Vector3f> points;
    static LODWorld& Get()
    {
        static LODWorld* world = nullptr;
        if (world)
            return *world;
        StartObjectModel();
        world = new LODWorld();
        LODGroup* shape = static_cast<LODGroup*>(Object::Produce(ClassID::LODGroup, 0, kMemBaseObject, kCreateObjectDefault));
        shape->Reset();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < 10000; ++i)
        {
            LODGroup::LODArray lods;
            const int levels = 1 + i % 4;
            float height = 0.6f;
            for (int l = 0; l < levels; ++l, height *= 0.5f)
                lods.push_back(LOD(height));
            shape->SetScreenRelativeTransitionHeight(i % 3 == 0 ? 0.1f : 0.0f);
            shape->SetLODS(lods);
            const Vector3f point(unit(random) * 80.0f - 40.0f, unit(random) * 20.0f, unit(random) * 80.0f - 40.0f);
            world->points.push_back(point);
            shape->SetLODGroupIndex(world->manager.AddGroup(*shape));
            world->manager.UpdateGroup(*shape, point, 1.0f + unit(random) * 4.0f);
        }
        shape->SetLODGroupIndex(-1);
        return *world;
    }
};

void BM_ComputeLODMasksTenThousand(benchmark::State& state)
{
    LODWorld& world = LODWorld::Get();
    std::vector<uint32_t> masks(world.manager.GetGroupCount());
    std::vector<float> fades(world.manager.GetGroupCount());
    LODParameters params;
    params.worldPosition = Vector3f(3.0f, 10.0f, -4.0f);
    params.fieldOfView = 60.0f;
    for (auto _ : state)
    {
        world.manager.ComputeLODMasks(params, masks.data(), fades.data());
        benchmark::DoNotOptimize(masks.data());
        benchmark::ClobberMemory();
    }
    uint32_t shown = 0;
    for (uint32_t m : masks)
        shown += m != 0;
    state.counters["shown"] = double(shown);
    state.SetItemsProcessed(state.iterations() * int64_t(world.points.size()));
}
BENCHMARK(BM_ComputeLODMasksTenThousand)->Unit(benchmark::kMicrosecond);

// The reference: the squared camera distance of the same 10,000 points into a float array.
void BM_CameraDistanceLoopTenThousand(benchmark::State& state)
{
    LODWorld& world = LODWorld::Get();
    std::vector<float> out(world.points.size());
    const Vector3f camera(3.0f, 10.0f, -4.0f);
    for (auto _ : state)
    {
        for (size_t i = 0; i < world.points.size(); ++i)
        {
            const Vector3f d = world.points[i] - camera;
            out[i] = d.x * d.x + d.y * d.y + d.z * d.z;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(world.points.size()));
}
BENCHMARK(BM_CameraDistanceLoopTenThousand)->Unit(benchmark::kMicrosecond);

// The same distances read from the manager's point columns, as the selection reads them.
void BM_CameraDistanceLoopOverRecordsTenThousand(benchmark::State& state)
{
    LODWorld& world = LODWorld::Get();
    std::vector<float> out(world.manager.GetGroupCount());
    const Vector3f camera(3.0f, 10.0f, -4.0f);
    const int count = world.manager.GetGroupCount();
    for (auto _ : state)
    {
        for (int i = 1; i < count; ++i)
        {
            const Vector3f d = world.manager.GetWorldReferencePoint(i) - camera;
            out[i] = d.x * d.x + d.y * d.y + d.z * d.z;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(count - 1));
}
BENCHMARK(BM_CameraDistanceLoopOverRecordsTenThousand)->Unit(benchmark::kMicrosecond);

std::vector<MeshRenderer*>& TenThousandOutOfScene()
{
    static std::vector<MeshRenderer*> renderers;
    if (renderers.empty())
    {
        RecordingWorld::Get();
        Mesh* cube = MakeCube();
        for (int i = 0; i < 10000; ++i)
            renderers.push_back(MakeCubeObject(cube, Vector3f(float(i % 100), float(i / 100), 4.0f), nullptr));
        UpdateAllPendingRenderers();
    }
    for (MeshRenderer* r : renderers)
        r->RemoveFromScene();
    return renderers;
}

// The frame step with 10,000 renderers on the update list, each joining the scene.
void BM_PrepareRenderersForFrameTenThousand(benchmark::State& state)
{
    std::vector<MeshRenderer*>& renderers = TenThousandOutOfScene();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (MeshRenderer* r : renderers)
        {
            r->RemoveFromScene();
            r->SetInUpdateList(true);
        }
        state.ResumeTiming();
        PrepareRenderersForFrame();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(renderers.size()));
}
BENCHMARK(BM_PrepareRenderersForFrameTenThousand)->Unit(benchmark::kMicrosecond);

// The scene's own share: 10,000 AddRenderer calls for the same renderers.
void BM_RendererSceneAddRendererTenThousand(benchmark::State& state)
{
    std::vector<MeshRenderer*>& renderers = TenThousandOutOfScene();
    RendererScene& scene = GetRendererScene();
    std::vector<int> handles;
    handles.reserve(renderers.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto it = handles.rbegin(); it != handles.rend(); ++it)
            scene.RemoveRenderer(*it);
        handles.clear();
        state.ResumeTiming();
        for (MeshRenderer* r : renderers)
            handles.push_back(scene.AddRenderer(r));
    }
    for (auto it = handles.rbegin(); it != handles.rend(); ++it)
        scene.RemoveRenderer(*it);
    state.SetItemsProcessed(state.iterations() * int64_t(renderers.size()));
}
BENCHMARK(BM_RendererSceneAddRendererTenThousand)->Unit(benchmark::kMicrosecond);
} // namespace

// ---- skinned renderers

namespace
{
// Fifty skinned renderers of 2,000 vertices (positions, normals, tangents; four bones of 100),
// made on the current device. Only the renderers of the world in use are visible, so that a pass
// skins only them.
struct SkinnedRenderers
{
    enum { kRenderers = 50, kVertices = 2000, kBones = 100 };
    std::vector<SkinnedMeshRenderer*> renderers;
    Mesh* mesh = nullptr;

    void Make()
    {
        mesh = Mesh::ConstructComplete(kMemBaseObject);
        std::vector<Vector3f> positions(kVertices), normals(kVertices, Vector3f(0, 0, 1));
        std::vector<Vector4f> tangents(kVertices, Vector4f(1, 0, 0, 1));
        std::vector<BoneInfluence> weights(kVertices);
        for (int i = 0; i < kVertices; ++i)
        {
            positions[i] = Vector3f(float(i % 10), float(i / 10) * 0.05f, 0.0f);
            weights[i] = BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f},
                                       {i % kBones, (i + 7) % kBones, (i + 13) % kBones, (i + 29) % kBones}};
        }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetTangents(tangents.data(), tangents.size());
        std::vector<uint32_t> indices;
        for (uint32_t i = 0; i + 2 < uint32_t(kVertices); i += 3)
            indices.insert(indices.end(), {i, i + 1, i + 2});
        mesh->SetIndices(indices.data(), indices.size(), 0, 0);
        std::vector<Matrix4x4f> bind(kBones);
        for (int b = 0; b < kBones; ++b)
            bind[b].SetTranslate(Vector3f(0, -0.1f * float(b), 0));
        mesh->SetBindposes(bind.data(), bind.size());
        mesh->SetBoneWeights(weights.data(), weights.size());
        DynamicArray<PPtr<Transform>> bones;
        for (int b = 0; b < kBones; ++b)
        {
            GameObject* bone = GameObject::Internal_CreateGameObject("Bone");
            bone->GetTransformPtr()->SetPosition(Vector3f(0.01f * float(b), 0.1f * float(b), 0));
            bones.push_back(PPtr<Transform>(bone->GetTransformPtr()->GetInstanceID()));
        }
        for (int r = 0; r < kRenderers; ++r)
        {
            GameObject* go = GameObject::Internal_CreateGameObject("Skinned");
            auto* renderer =
                static_cast<SkinnedMeshRenderer*>(AddComponentOfClass(*go, ClassID::SkinnedMeshRenderer));
            renderer->SetMesh(mesh);
            renderer->SetBones(bones);
            renderer->SetQuality(4);
            renderers.push_back(renderer);
        }
    }

    void SetVisible(bool visible)
    {
        for (SkinnedMeshRenderer* r : renderers)
            visible ? r->BecameVisible() : r->BecameInvisible();
    }
};

SkinnedRenderers* g_VisibleSkinned = nullptr;

void ShowOnly(SkinnedRenderers& renderers)
{
    if (g_VisibleSkinned == &renderers)
        return;
    if (g_VisibleSkinned)
        g_VisibleSkinned->SetVisible(false);
    renderers.SetVisible(true);
    g_VisibleSkinned = &renderers;
}

// On the recording device.
struct SkinnedWorld : SkinnedRenderers
{
    static SkinnedWorld& Get()
    {
        RecordingWorld::Get();
        static SkinnedWorld* world = [] {
            SkinnedWorld* w = new SkinnedWorld();
            w->Make();
            return w;
        }();
        ShowOnly(*world);
        return *world;
    }
};

bool s_GPUSkinning = false;
bool GPUSkinningQuery() { return s_GPUSkinning; }
int FourBlendWeights() { return 4; }

// On the ES 3.0 device, whose renderers carry transform-feedback skinning objects.
struct SkinnedWorldES3 : SkinnedRenderers
{
    GLTestContext context;
    std::unique_ptr<GfxDevice> device;
    GraphicsCaps caps;

    static SkinnedWorldES3& Get()
    {
        static SkinnedWorldES3* world = new SkinnedWorldES3();
        // The ES 3.0 extension table too: a fixture of the ES 2.0 device made since would leave
        // its own, without the transform-feedback entry points.
        MakeBenchmarkDeviceCurrentGLES(world->context, world->device.get(), world->caps, 3);
        ShowOnly(*world);
        return *world;
    }

    SkinnedWorldES3()
    {
        StartObjectModel();
        device.reset(CreateBenchmarkDeviceGLES(context, 3));
        caps = GetGraphicsCaps();
        SetGfxDevice(device.get());
        Make();
    }
};

// The frame pass over the fifty renderers; arg: workers besides the main thread, which prepares
// the jobs and then runs those still queued while it waits, so workers:0 skins on one thread and
// workers:1 on two (run pinned to two cores: taskset -c 0,1).
void BM_SkinnedFramePassFifty(benchmark::State& state)
{
    SkinnedWorld& world = SkinnedWorld::Get();
    DestroyJobScheduler();
    CreateJobScheduler(int(state.range(0)));
    for (auto _ : state)
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    DestroyJobScheduler();
    state.SetItemsProcessed(state.iterations() * SkinnedRenderers::kRenderers * SkinnedRenderers::kVertices);
    benchmark::DoNotOptimize(world.renderers.data());
}
BENCHMARK(BM_SkinnedFramePassFifty)->Arg(0)->Arg(1)->Arg(2)->ArgName("workers")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The frame pass over the fifty renderers on the ES 3.0 device, finished by glFinish: arg 1 skins
// by transform feedback ("gpuSkinning" on), arg 0 on the CPU (the default workers).
void BM_SkinnedFramePassFiftyES3(benchmark::State& state)
{
    SkinnedWorldES3& world = SkinnedWorldES3::Get();
    s_GPUSkinning = state.range(0) == 1;
    SetSkinnedMeshSettingsQueries(&GPUSkinningQuery, &FourBlendWeights);
    CreateJobScheduler();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr); // buffers of the chosen kind
    for (auto _ : state)
    {
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
        glFinish();
    }
    DestroyJobScheduler();
    SetSkinnedMeshSettingsQueries(nullptr, nullptr);
    state.SetItemsProcessed(state.iterations() * SkinnedRenderers::kRenderers * SkinnedRenderers::kVertices);
    benchmark::DoNotOptimize(world.renderers.data());
}
BENCHMARK(BM_SkinnedFramePassFiftyES3)->Arg(0)->Arg(1)->ArgName("transformFeedback")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CalculateSkinMatricesHundred(benchmark::State& state)
{
    SkinnedWorld& world = SkinnedWorld::Get();
    SkinnedMeshRenderer& renderer = *world.renderers.front();
    std::vector<Matrix4x4f> palette(SkinnedWorld::kBones);
    Matrix4x4f root;
    root.SetTranslate(Vector3f(1, 2, 3));
    for (auto _ : state)
    {
        renderer.CalculateSkinMatrices(root, palette.data(), SkinnedWorld::kBones);
        benchmark::DoNotOptimize(palette.data());
    }
}
BENCHMARK(BM_CalculateSkinMatricesHundred);

// The reference: 200 products of 4x4 matrices.
void BM_MultiplyMatrixTwoHundredReference(benchmark::State& state)
{
    std::vector<Matrix4x4f> a(200), b(200), out(200);
    for (int i = 0; i < 200; ++i)
    {
        a[i].SetTranslate(Vector3f(float(i), 1, 2));
        b[i].SetTranslate(Vector3f(1, float(i), 2));
    }
    for (auto _ : state)
    {
        for (int i = 0; i < 200; ++i)
            MultiplyMatrix4x4(&a[i], &b[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MultiplyMatrixTwoHundredReference);

// ---- sprites ----

// Texture times vertex colour; the texture comes from each renderer's property block.
const char kSpriteBenchShader[] =
    "Shader \"Bench/Sprites\" {\nProperties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
    "SubShader { Pass { Cull Off ZWrite Off ZTest Always\n"
    "  Program \"vp\" { SubProgram \"gles \" { Bind \"vertex\" Vertex Bind \"color\" Color Bind \"texcoord\" TexCoord0\n"
    "\"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\n"
    "attribute vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\nvarying lowp vec4 tint;\n"
    "varying highp vec2 uv;\nvoid main () { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor; "
    "uv = _glesMultiTexCoord0.xy; }\n#endif\n#ifdef FRAGMENT\nvarying lowp vec4 tint;\nvarying highp vec2 uv;\n"
    "uniform sampler2D _MainTex;\nvoid main () { gl_FragColor = texture2D(_MainTex, uv) * tint; }\n#endif\n"
    "\" } }\n  Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n} }\n}\n";

// 1,000 sprite renderers over the four 16 x 16 cells of one 32 x 32 atlas, on a 40 x 25 grid with
// varying tints, drawn into the ES 2.0 world's target.
struct SpriteWorld
{
    enum { kSprites = 1000 };
    Material* material = nullptr;
    Texture2D* atlas = nullptr;
    std::vector<SpriteRenderer*> sprites;

    static SpriteWorld& Get()
    {
        DeviceWorld::Get();
        static SpriteWorld* world = new SpriteWorld();
        return *world;
    }

    SpriteWorld()
    {
        material = Material::CreateFromShaderText(kSpriteBenchShader, 0);
        atlas = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        atlas->Reset();
        atlas->InitTexture(32, 32, kTexFormatRGBA32, 0);
        std::vector<ColorRGBA32> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[size_t(y * 32 + x)] = ColorRGBA32{uint8_t(x * 8), uint8_t(y * 8), 128, 255};
        atlas->SetPixels32(0, pixels.data(), pixels.size());
        atlas->UpdateImageDataKeepMipmaps();
        std::vector<Sprite*> cells;
        for (int cell = 0; cell < 4; ++cell)
        {
            Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID::Sprite, 0, kMemTexture, kCreateObjectDefault));
            sprite->Create(atlas, Rectf(float(cell % 2) * 16, float(cell / 2) * 16, 16, 16), Vector2f(0.5f, 0.5f),
                           16.0f, 0, false, Vector4f(0, 0, 0, 0));
            sprite->AfterLoad(kAwakeInstantiateOrCreateFromCode);
            cells.push_back(sprite);
        }
        for (int i = 0; i < kSprites; ++i)
        {
            GameObject* go = GameObject::Internal_CreateGameObject("Sprite");
            go->QueryComponent<Transform>()->SetPosition(Vector3f(-9.75f + 0.5f * float(i % 40), -9.6f + 0.8f * float(i / 40), 0));
            go->QueryComponent<Transform>()->SetLocalScale(Vector3f(0.45f, 0.45f, 1));
            SpriteRenderer* r = static_cast<SpriteRenderer*>(AddComponentOfClass(*go, ClassID::SpriteRenderer));
            r->SetMaterial(PPtr<Material>(material), 0);
            r->SetSprite(PPtr<Sprite>(cells[size_t(i % 4)]));
            r->SetColor(ColorRGBA(1.0f, float(i % 10) * 0.1f, 1.0f - float(i % 7) * 0.1f, 1.0f));
            sprites.push_back(r);
        }
        UpdateAllPendingRenderers();
        for (SpriteRenderer* r : sprites)
        {
            AABB unused;
            r->GetWorldAABB(unused);
        }
    }

    const ChannelAssigns* Begin()
    {
        DeviceWorld& device = DeviceWorld::Get();
        device.Begin();
        return material->SetPass(0, 0);
    }
};

void BM_ThousandSpritesBatchedES2(benchmark::State& state)
{
    SpriteWorld& world = SpriteWorld::Get();
    DrawBatcher batcher;
    for (auto _ : state)
    {
        const ChannelAssigns* channels = world.Begin();
        for (SpriteRenderer* r : world.sprites)
            batcher.Add(*r, 0, *channels, r->GetWorldMatrix(), r->GetTransformType());
        batcher.Flush();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(world.sprites.size()));
}
BENCHMARK(BM_ThousandSpritesBatchedES2)->Unit(benchmark::kMicrosecond);

void BM_ThousandSpritesSinglyES2(benchmark::State& state)
{
    SpriteWorld& world = SpriteWorld::Get();
    for (auto _ : state)
    {
        const ChannelAssigns* channels = world.Begin();
        for (SpriteRenderer* r : world.sprites)
        {
            SetupObjectMatrix(r->GetWorldMatrix(), r->GetTransformType());
            r->Render(0, *channels);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(world.sprites.size()));
}
BENCHMARK(BM_ThousandSpritesSinglyES2)->Unit(benchmark::kMicrosecond);
} // namespace
