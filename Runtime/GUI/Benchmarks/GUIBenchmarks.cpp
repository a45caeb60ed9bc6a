// GUI drawing on the ES 2.0 device on its own Mesa context with a 128 x 128 target: DrawGUITexture
// with all four borders (nine slices) per call, next to a raw immediate-mode quad of the same
// texture under the same shader in the same run; and GUILayer::Render of a camera's layer over 100
// GUI textures, next to the frame without them. Each iteration draws into the cleared target and
// waits with glFinish; each reports the draw calls of its last iteration. Compare medians of interleaved repetitions
// (--benchmark_enable_random_interleaving --benchmark_repetitions=5).

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"
#include "Runtime/GUI/DrawGUITexture.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIRegistration.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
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
    RegisterCameraClasses();
    RegisterFontClass();
    RegisterGUIClasses();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    Tintscript::InitShaderRuntime();
}

// Texture (with its scale and offset) times vertex colour, blending off.
const char kGUIBenchShader[] =
    "Shader \"Bench/GUITexture\" {\nProperties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
    "SubShader { Pass { Cull Off ZWrite Off ZTest Always\n"
    "  Program \"vp\" { SubProgram \"gles \" { Bind \"vertex\" Vertex Bind \"color\" Color Bind \"texcoord\" TexCoord0\n"
    "\"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\n"
    "attribute vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\nuniform highp vec4 _MainTex_ST;\n"
    "varying lowp vec4 tint;\nvarying highp vec2 uv;\nvoid main () { gl_Position = glstate_matrix_mvp * _glesVertex; "
    "tint = _glesColor; uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n#endif\n"
    "#ifdef FRAGMENT\nvarying lowp vec4 tint;\nvarying highp vec2 uv;\nuniform sampler2D _MainTex;\n"
    "void main () { gl_FragColor = texture2D(_MainTex, uv) * tint; }\n#endif\n"
    "\" } }\n  Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n} }\n}\n";

struct GUIWorld
{
    enum { kSize = 128, kElements = 100, kCallsPerIteration = 100 };
    GLTestContext context;
    std::unique_ptr<GfxDevice> device;
    GraphicsCaps caps;
    GLESTestTarget target;
    Shader* shader = nullptr;
    Material* rawMaterial = nullptr;
    Texture2D* texture = nullptr;
    GUILayer* layer = nullptr;
    std::vector<GUITexture*> elements;

    static GUIWorld& Get()
    {
        static GUIWorld* world = new GUIWorld();
        world->context.MakeCurrent();
        GetGraphicsCaps() = world->caps;
        SetGfxDevice(world->device.get());
        world->device->InvalidateState();
        return *world;
    }

    GUIWorld()
    {
        StartObjectModel();
        device.reset(CreateBenchmarkDeviceGLES(context, 2));
        caps = GetGraphicsCaps();
        SetGfxDevice(device.get());
        target.Create(kSize, kSize);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));

        rawMaterial = Material::CreateFromShaderText(kGUIBenchShader, 0);
        shader = rawMaterial->GetShaderPPtr().Get();
        SetGUITextureShader(shader);
        texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(16, 16, kTexFormatRGBA32, 0);
        std::vector<ColorRGBA32> pixels(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[size_t(y * 16 + x)] = ColorRGBA32{uint8_t(x * 16), uint8_t(y * 16), 200, 255};
        texture->SetPixels32(0, pixels.data(), pixels.size());
        texture->UpdateImageDataKeepMipmaps();
        rawMaterial->SetTexture(FastPropertyName("_MainTex"), texture);

        GameObject* eye = GameObject::Internal_CreateGameObject("GUI Camera");
        Camera* camera = static_cast<Camera*>(AddComponent(*eye, ClassID::Camera));
        (void)camera;
        layer = static_cast<GUILayer*>(AddComponent(*eye, ClassID::GUILayer));
        // A 10 x 10 grid of 12 x 12 pixel elements with three-pixel borders, at rising depths.
        for (int i = 0; i < kElements; ++i)
        {
            GameObject* go = GameObject::Internal_CreateGameObject("GUI Texture");
            Transform* t = go->QueryComponent<Transform>();
            t->SetLocalScale(Vector3f(0, 0, 1));
            t->SetLocalPosition(Vector3f(0.05f + 0.1f * float(i % 10), 0.05f + 0.1f * float(i / 10), float(i % 7)));
            GUITexture* element = static_cast<GUITexture*>(AddComponent(*go, ClassID::GUITexture));
            element->SetPixelInset(Rectf(-6, -6, 12, 12));
            element->SetBorders(3, 3, 3, 3);
            element->SetColor(ColorRGBA(1, 1, 1, 1));
            element->SetTexture(texture);
            elements.push_back(element);
        }
        // First uploads and the shared material outside the timing.
        Begin();
        layer->Render();
        glFinish();
    }

    static Component* AddComponent(GameObject& go, int classID)
    {
        Component* c = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        c->Reset();
        c->ResetAfterCreate();
        go.AddComponentInternal(*c);
        c->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        return c;
    }

    void Begin()
    {
        const float clear[4] = {0, 0, 0, 1};
        target.Bind();
        device->SetViewport(0, 0, kSize, kSize);
        device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        device->ResetFrameStats();
    }

    // The draw calls since Begin (each benchmark shows them: what it measured did draw).
    double Draws() const { return double(device->GetFrameStats().counters.drawCalls); }

    void BeginPixels()
    {
        Begin();
        LoadPixelMatrix(Rectf(0, 0, kSize, kSize), *device, true, false);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity.m_Data);
    }

    static Rectf CallRect(int i) { return Rectf(float(i % 10) * 12.0f + 4.0f, float(i / 10) * 12.0f + 4.0f, 11.0f, 11.0f); }
};

benchmark::Counter PerCall()
{
    return benchmark::Counter(double(GUIWorld::kCallsPerIteration), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}

// 100 nine-slice rectangles (borders 3, 3, 3, 3) through the shared GUI texture material.
void BM_DrawGUITextureWithBordersES2(benchmark::State& state)
{
    GUIWorld& world = GUIWorld::Get();
    const ColorRGBA32 white{255, 255, 255, 255};
    for (auto _ : state)
    {
        world.BeginPixels();
        for (int i = 0; i < GUIWorld::kCallsPerIteration; ++i)
            DrawGUITextureWithBorders(GUIWorld::CallRect(i), world.texture, 3, 3, 3, 3, white, nullptr);
        glFinish();
    }
    state.counters["per_call"] = PerCall();
    state.counters["draws"] = world.Draws();
}
BENCHMARK(BM_DrawGUITextureWithBordersES2)->Unit(benchmark::kMicrosecond);

// The reference: the same 100 rectangles as single quads of four immediate-mode vertices, the pass
// of a material holding the same texture under the same shader set before each.
void BM_ImmediateQuadSameTextureES2Reference(benchmark::State& state)
{
    GUIWorld& world = GUIWorld::Get();
    GfxDevice& device = *world.device;
    for (auto _ : state)
    {
        world.BeginPixels();
        for (int i = 0; i < GUIWorld::kCallsPerIteration; ++i)
        {
            const Rectf r = GUIWorld::CallRect(i);
            world.rawMaterial->SetPass(0, 0);
            device.ImmediateBegin(kPrimitiveQuads);
            device.ImmediateColor(1, 1, 1, 1);
            device.ImmediateTexCoordAll(0, 0, 0);
            device.ImmediateVertex(r.x, r.y, 0);
            device.ImmediateTexCoordAll(0, 1, 0);
            device.ImmediateVertex(r.x, r.y + r.height, 0);
            device.ImmediateTexCoordAll(1, 1, 0);
            device.ImmediateVertex(r.x + r.width, r.y + r.height, 0);
            device.ImmediateTexCoordAll(1, 0, 0);
            device.ImmediateVertex(r.x + r.width, r.y, 0);
            device.ImmediateEnd();
        }
        glFinish();
    }
    state.counters["per_call"] = PerCall();
    state.counters["draws"] = world.Draws();
}
BENCHMARK(BM_ImmediateQuadSameTextureES2Reference)->Unit(benchmark::kMicrosecond);

// The camera's GUI layer over 100 GUI textures (sorted by depth, each a nine-slice rectangle).
void BM_GUILayerRenderHundredTexturesES2(benchmark::State& state)
{
    GUIWorld& world = GUIWorld::Get();
    for (auto _ : state)
    {
        world.Begin();
        world.layer->Render();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(world.elements.size()));
    state.counters["draws"] = world.Draws();
}
BENCHMARK(BM_GUILayerRenderHundredTexturesES2)->Unit(benchmark::kMicrosecond);

// The frame without GUI: clear and glFinish (what every benchmark above pays).
void BM_EmptyFrameES2Reference(benchmark::State& state)
{
    GUIWorld& world = GUIWorld::Get();
    for (auto _ : state)
    {
        world.Begin();
        glFinish();
    }
}
BENCHMARK(BM_EmptyFrameES2Reference)->Unit(benchmark::kMicrosecond);
} // namespace
