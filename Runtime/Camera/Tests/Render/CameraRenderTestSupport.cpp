#include "Runtime/Camera/Tests/Render/CameraRenderTestSupport.h"

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/RenderTexture.h"

namespace CameraRenderTestDetail
{
std::vector<std::string> g_Events;
std::vector<RecordedLoopCall> g_LoopCalls;
std::function<void()> g_OnPreCull, g_OnPreRender, g_DuringLoop;
std::vector<int> g_Textures;

void OnPreCullHandler(Object*, int, MessageData&)
{
    g_Events.push_back("OnPreCull");
    if (g_OnPreCull)
        g_OnPreCull();
}

void OnPreRenderHandler(Object*, int, MessageData&)
{
    g_Events.push_back("OnPreRender");
    if (g_OnPreRender)
        g_OnPreRender();
}

void OnPostRenderHandler(Object*, int, MessageData&)
{
    g_Events.push_back("OnPostRender");
}

void RegisterReceiverHandlers()
{
    using CameraRenderTestClasses::Halo;
    RegisterMessageHandler(Halo::kClassID, Messages::OnPreCull, &OnPreCullHandler, kMessageParamNone);
    RegisterMessageHandler(Halo::kClassID, Messages::OnPreRender, &OnPreRenderHandler, kMessageParamNone);
    RegisterMessageHandler(Halo::kClassID, Messages::OnPostRender, &OnPostRenderHandler, kMessageParamNone);
}

void RegisterTestClasses()
{
    RegisterClassImplementation(CameraRenderTestClasses::Halo::GetClassImplementation());
    RegisterClassImplementation(CameraRenderTestClasses::ParticleRenderer::GetClassImplementation());
}

const bool s_Registered = (RegisterCameraClasses(), AddModuleClassRegistrationHook(&RegisterTestClasses), true);
} // namespace CameraRenderTestDetail

using namespace CameraRenderTestDetail;

namespace CameraRenderTestClasses
{
VOREL_IMPLEMENT_CLASS(Halo, &RegisterReceiverHandlers, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(ParticleRenderer, nullptr, nullptr, nullptr)
} // namespace CameraRenderTestClasses

std::vector<std::string>& Events() { return g_Events; }
std::vector<RecordedLoopCall>& LoopCalls() { return g_LoopCalls; }
std::function<void()>& OnPreCullAction() { return g_OnPreCull; }
std::function<void()>& OnPreRenderAction() { return g_OnPreRender; }
std::function<void()>& DuringLoopAction() { return g_DuringLoop; }

void RecordForwardLoop(CameraRenderLoop& loop, RenderObjectQueue& queue, bool opaque, bool afterPrePass,
                       RenderTexture* screenShadow, const ActiveLights&, bool linear, bool clear)
{
    RecordedLoopCall call;
    call.opaque = opaque;
    call.afterPrePass = afterPrePass;
    call.linear = linear;
    call.clear = clear;
    call.queueFirst = loop.queueFirst;
    call.queueLast = loop.queueLast;
    call.entries.assign(queue.begin(), queue.end());
    for (const RenderObjectEntry& entry : queue)
        call.renderers.push_back(entry.node->renderer);
    call.cameraPosition = loop.cameraPosition;
    call.screenShadow = screenShadow;
    g_LoopCalls.push_back(call);
    g_Events.push_back(opaque ? "forward(opaque)" : "forward(transparent)");
    if (g_DuringLoop)
        g_DuringLoop();
}

void CameraRenderTest::SetUp()
{
    RenderersTest::SetUp();
    g_Events.clear();
    g_LoopCalls.clear();
    g_OnPreCull = g_OnPreRender = g_DuringLoop = nullptr;
    MaterialsTestDevice().CreateBackBuffer(160, 120);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 160, 120));
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, 160, 120)));
    ClearCameraRenderHooks();
    GetRenderLoopEntries() = RenderLoopEntries();
    GetRenderLoopEntries().forward = &RecordForwardLoop;
    GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera", "Halo"});
    gameObjects.push_back(eye->GetInstanceID());
    camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
    receiver = static_cast<CameraRenderTestClasses::Halo*>(eye->QueryComponentExactClass(ClassID::Halo));
    camera->SetClearFlags(kCameraClearSolidColor);
    m_SavedCaps = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.maxRenderTextureSize = 1 << 20;
    caps.npot = caps.npotRT = 2;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = true;
}

void CameraRenderTest::TearDown()
{
    g_OnPreCull = g_OnPreRender = g_DuringLoop = nullptr;
    GetRenderLoopEntries() = RenderLoopEntries();
    ClearCameraRenderHooks();
    GetRenderManagerCameraHooks() = RenderManagerCameraHooks();
    GetCameraServices() = CameraServices();
    GetRenderManager().SetCurrentCamera(nullptr);
    RenderTexture::SetActive(nullptr);
    GetGraphicsCaps() = m_SavedCaps;
    RenderersTest::TearDown();
    for (int id : g_Textures)
        if (Object* texture = InstanceIDToObjectNoLock(id))
            DeleteObjectLocked(texture);
    g_Textures.clear();
}

CameraRenderTestClasses::ParticleRenderer* CameraRenderTest::MakeRenderer(const Vector3f& position,
                                                                         const std::vector<Material*>& materials,
                                                                         bool inScene)
{
    GameObject* go = MakeGameObject("Drawn");
    auto* renderer =
        static_cast<CameraRenderTestClasses::ParticleRenderer*>(AddComponentOfClass(*go, ClassID::ParticleRenderer));
    renderer->SetMaterialCount((int)materials.size());
    for (size_t i = 0; i < materials.size(); ++i)
        renderer->SetMaterial(PPtr<Material>(materials[i]), (int)i);
    go->GetTransformPtr()->SetPosition(position);
    if (!inScene)
        renderer->SetEnabled(false);
    UpdateAllPendingRenderers();
    return renderer;
}

Material* CameraRenderTest::MakeQueuedMaterial(int customQueue)
{
    Material* material = MakeMaterial(MakeShader(ShaderText("Test/Plain", "SubShader { Pass { } }")));
    material->SetCustomRenderQueue(customQueue);
    return material;
}

RenderTexture* CameraRenderTest::MakeRenderTexture(int width, int height)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    g_Textures.push_back(texture->GetInstanceID());
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return texture;
}

std::vector<std::string> CameraRenderTest::EventsFrom(size_t first) const
{
    return std::vector<std::string>(g_Events.begin() + (long)std::min(first, g_Events.size()), g_Events.end());
}

void CameraRenderTest::CullAndRender(int flags)
{
    CullResults results;
    camera->Cull(results);
    camera->Render(results, flags);
}
