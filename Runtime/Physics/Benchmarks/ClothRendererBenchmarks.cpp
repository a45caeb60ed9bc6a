#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Geometry/VertexRecords.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Physics/Benchmarks/PhysicsBenchmarkSupport.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/InteractiveCloth.h"

#include <cstring>
#include <vector>

namespace
{
// A 32 x 32 sheet (1,024 vertices) with normals, UVs and colours.
Mesh* MakeClothMesh()
{
    const int n = 32;
    std::vector<Vector3f> p, nrm;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA32> colours;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            p.emplace_back(float(c) / (n - 1), float(r) / (n - 1), 0);
            nrm.emplace_back(0, 0, 1);
            uv.emplace_back(float(c) / (n - 1), float(r) / (n - 1));
            colours.push_back(ColorRGBA32{uint8_t(r * 8), uint8_t(c * 8), 128, 255});
        }
    std::vector<uint32_t> t;
    for (int r = 0; r + 1 < n; ++r)
        for (int c = 0; c + 1 < n; ++c)
        {
            uint32_t a = r * n + c, b = a + 1, d = a + n, e = d + 1;
            t.insert(t.end(), {a, b, d, b, e, d});
        }
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    mesh->SetVertices(p.data(), p.size());
    mesh->SetNormals(nrm.data(), nrm.size());
    mesh->SetUv(0, uv.data(), uv.size());
    mesh->SetColors32(colours.data(), colours.size());
    mesh->SetIndices(t.data(), t.size(), 0, 0);
    return mesh;
}

const uint32_t kUploadChannels = (1u << kVertexChannelVertex) | (1u << kVertexChannelNormal) | (1u << kVertexChannelColor) |
                                 (1u << kVertexChannelTexCoord0);

struct ClothScene
{
    GfxDeviceRecording device;
    Mesh* mesh;
    GameObject* go;
    ClothRenderer* renderer;
    ClothScene()
    {
        StartPhysics();
        SetGfxDevice(&device);
        mesh = MakeClothMesh();
        go = CreateGameObjectWithComponents("Cloth", {"Transform"});
        std::string error;
        InteractiveCloth* cloth = static_cast<InteractiveCloth*>(AddComponentToGameObjectByName(*go, "InteractiveCloth", error));
        cloth->SetMesh(mesh->GetInstanceID());
        renderer = static_cast<ClothRenderer*>(AddComponentToGameObjectByName(*go, "ClothRenderer", error));
    }
    ~ClothScene()
    {
        DestroyGameObjectHierarchy(*go);
        DestroyObjectImmediateWithRules(mesh, true);
        SetGfxDevice(nullptr);
    }
};
} // namespace

void BM_ClothRendererUpload(benchmark::State& state)
{
    ClothScene scene;
    for (auto _ : state)
        scene.renderer->UpdateVBO(kUploadChannels);
    state.counters["channels"] = double(scene.renderer->GetBufferChannels());
}
BENCHMARK(BM_ClothRendererUpload)->Unit(benchmark::kMicrosecond);

// The reference: the same 36-byte vertices, already interleaved, copied into the mapped stream.
void BM_ClothRendererUploadMemcpy(benchmark::State& state)
{
    ClothScene scene;
    scene.renderer->UpdateVBO(kUploadChannels); // the layout and storage
    VBO* vbo = scene.renderer->GetVBO();
    std::vector<uint8_t> source(1024 * 36, 7);
    for (auto _ : state)
    {
        VertexStreamData mapped;
        if (vbo->MapVertexStream(mapped, 0))
        {
            std::memcpy(mapped.buffer, source.data(), source.size());
            vbo->UnmapVertexStream(0);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClothRendererUploadMemcpy)->Unit(benchmark::kMicrosecond);
