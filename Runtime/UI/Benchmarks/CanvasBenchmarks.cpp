// The batch builder over 100, 300 and 1,000 quads (layering is quadratic in the element count),
// a canvas gather of 1,000 UI renderers in a four-level hierarchy, and a root rect transform's
// update after a size change above a 1,000-node tree.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchBuilder.h"
#include "Runtime/UI/RectTransform.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
GfxDeviceRecording* s_Device = nullptr;

void StartObjectModel()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterObjectModelStartupCallbacks();
    AddModuleClassRegistrationHook(&RegisterScriptingClasses);
    RegisterMaterialClasses();
    RegisterMeshClass();
    RegisterRendererClasses();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    s_Device = new GfxDeviceRecording();
    s_Device->SetLogEnabled(false);
    SetGfxDevice(s_Device);
}

UIVertex Vertex(float x, float y)
{
    return UIVertex{Vector3f(x, y, 0), ColorRGBA32{255, 255, 255, 255}, Vector2f(0, 0)};
}

Component* Add(GameObject& go, int classID)
{
    Component* c = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    c->Reset();
    go.AddComponentInternal(*c);
    c->AfterLoad(0);
    return c;
}

void BM_BuildBatchedMesh(benchmark::State& state)
{
    StartObjectModel();
    const int count = int(state.range(0));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    std::vector<UIVertex> vertices;
    std::vector<CanvasElement> elements;
    vertices.reserve(size_t(count) * 4);
    for (int i = 0; i < count; ++i)
    {
        const float x = place(rng), y = place(rng);
        for (const UIVertex& v : {Vertex(x, y), Vertex(x, y + 20), Vertex(x + 40, y + 20), Vertex(x + 40, y)})
            vertices.push_back(v);
        CanvasElement e = CanvasElement::MakeEmpty();
        e.material = 1 + i % 3;
        e.texture = i % 2;
        e.vertexCount = 4;
        e.boundsMin[0] = x, e.boundsMin[1] = y, e.boundsMin[2] = 0;
        e.boundsMax[0] = x + 40, e.boundsMax[1] = y + 20, e.boundsMax[2] = 0;
        ComputeElementCanvasRect(e.matrix, e.boundsMin, e.boundsMax, e.rect);
        elements.push_back(e);
    }
    for (int i = 0; i < count; ++i)
        elements[size_t(i)].vertices = &vertices[size_t(i) * 4];
    CanvasBatchedMesh out;
    for (auto _ : state)
    {
        BuildBatchedMesh(elements.data(), count, 1.0f, false, false, out);
        benchmark::DoNotOptimize(out.mesh);
    }
    ReleaseBatchedMesh(out);
}
BENCHMARK(BM_BuildBatchedMesh)->Arg(100)->Arg(300)->Arg(1000)->ArgName("elements")->Unit(benchmark::kMicrosecond);

// 10 groups of 10 groups of 10 leaves under the canvas: 1,000 renderers at the fourth level.
void BM_CanvasGatherThousand(benchmark::State& state)
{
    StartObjectModel();
    GameObject* root = GameObject::Internal_CreateGameObject("Canvas");
    Add(*root, ClassID::RectTransform);
    UI::Canvas* canvas = static_cast<UI::Canvas*>(Add(*root, ClassID::Canvas));
    const std::vector<UIVertex> quad = {Vertex(0, 0), Vertex(0, 1), Vertex(1, 1), Vertex(1, 0)};
    for (int a = 0; a < 10; ++a)
    {
        GameObject* ga = GameObject::Internal_CreateGameObject("A");
        ga->GetTransformPtr()->SetParent(root->GetTransformPtr(), 0);
        for (int b = 0; b < 10; ++b)
        {
            GameObject* gb = GameObject::Internal_CreateGameObject("B");
            gb->GetTransformPtr()->SetParent(ga->GetTransformPtr(), 0);
            for (int c = 0; c < 10; ++c)
            {
                GameObject* gc = GameObject::Internal_CreateGameObject("C");
                gc->GetTransformPtr()->SetParent(gb->GetTransformPtr(), 0);
                auto* r = static_cast<UI::UIRenderer*>(Add(*gc, ClassID::UIRenderer));
                r->SetVertices(quad.data(), 4);
            }
        }
    }
    for (auto _ : state)
    {
        canvas->GetElementList().gather = 1;
        canvas->Gather();
        benchmark::DoNotOptimize(canvas->GetElementList().elements.data());
    }
    state.counters["elements"] = double(canvas->GetElementList().elements.size());
    DestroyGameObjectHierarchy(*root);
}
BENCHMARK(BM_CanvasGatherThousand)->Unit(benchmark::kMicrosecond);

// A root whose children stretch over it: every node's rect changes with the root's size.
void BM_UpdateRectAndNotifyThousand(benchmark::State& state)
{
    StartObjectModel();
    GameObject* root = GameObject::Internal_CreateGameObject("Root");
    UI::RectTransform* rootRect = static_cast<UI::RectTransform*>(Add(*root, ClassID::RectTransform));
    std::vector<GameObject*> level = {root};
    int nodes = 0;
    while (nodes < 1000)
    {
        std::vector<GameObject*> next;
        for (GameObject* parent : level)
            for (int i = 0; i < 10 && nodes < 1000; ++i, ++nodes)
            {
                GameObject* go = GameObject::Internal_CreateGameObject("Node");
                go->GetTransformPtr()->SetParent(parent->GetTransformPtr(), 0);
                auto* r = static_cast<UI::RectTransform*>(Add(*go, ClassID::RectTransform));
                r->SetAnchorMinRaw(Vector2f(0.1f, 0.1f));
                r->SetAnchorMaxRaw(Vector2f(0.9f, 0.9f));
                r->SetSizeDelta(Vector2f(0, 0));
                next.push_back(go);
            }
        level.swap(next);
    }
    float size = 1000.0f;
    for (auto _ : state)
    {
        size = size == 1000.0f ? 1200.0f : 1000.0f;
        rootRect->SetSizeDelta(Vector2f(size, size));
    }
    DestroyGameObjectHierarchy(*root);
}
BENCHMARK(BM_UpdateRectAndNotifyThousand)->Unit(benchmark::kMicrosecond);
} // namespace
