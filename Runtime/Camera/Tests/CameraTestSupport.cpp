#include "Runtime/Camera/Tests/CameraTestSupport.h"

#include "Runtime/Rendering/CameraRenderHooks.h"

#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Texture.h"

namespace CameraTestDetail
{
void RegisterClasses()
{
    RegisterTextureClasses();
    RegisterCameraClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterClasses));

int AnswerRenderingPath() { return ServiceAnswers().renderingPath; }
int AntiAliasing() { return ServiceAnswers().antiAliasing; }
double Time() { return ServiceAnswers().time; }
float InverseDelta() { return ServiceAnswers().inverseDeltaTime; }
int Displays() { return ServiceAnswers().displayCount; }
bool DisplaySize(int index, int* width, int* height)
{
    if (index != 1 || !ServiceAnswers().display1HasSurface)
        return false;
    *width = ServiceAnswers().display1Width;
    *height = ServiceAnswers().display1Height;
    return true;
}
} // namespace CameraTestDetail

using namespace CameraTestDetail;

CameraServiceAnswers& ServiceAnswers()
{
    static CameraServiceAnswers answers;
    return answers;
}

void CameraTest::SetUp()
{
    savedCaps = GetGraphicsCaps();
    savedWindow = GetRenderManager().GetWindowRect();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.maxRenderTextureSize = 1 << 20;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = true;
    caps.shaderCaps = 30;
    caps.hasPrePassRenderLoop = true;
    // The device allows the pre-pass path; so does a registered (empty) pre-pass loop.
    GetCameraRenderHooks().RunPrePassLoop = [](CameraRenderLoop&, RenderObjectQueue&, RenderObjectQueue*&,
                                               RenderTexture*&, RenderTexture*&, RenderTexture*&,
                                               const ActiveLights&, bool, bool&) {};
    SetGfxDevice(&device);
    device.CreateBackBuffer(640, 480);
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    ServiceAnswers() = CameraServiceAnswers();
    CameraServices& services = GetCameraServices();
    services.GetPlayerRenderingPath = &AnswerRenderingPath;
    services.GetQualityAntiAliasing = &AntiAliasing;
    services.GetCurrentTime = &Time;
    services.GetInverseDeltaTime = &InverseDelta;
    services.GetDisplayCount = &Displays;
    services.GetTargetDisplaySize = &DisplaySize;
    log.emplace(LogRecorder::kPreprocess);
    camera = MakeCamera("Main");
}

void CameraTest::TearDown()
{
    log.reset();
    for (int id : gameObjects)
        if (GameObject* gameObject = InstanceIDToObjectOfClass<GameObject>(id))
            DestroyGameObjectHierarchy(*gameObject);
    gameObjects.clear();
    for (int id : textures)
        DeleteObjectLocked(InstanceIDToObjectNoLock(id));
    textures.clear();
    EXPECT_TRUE(GetRenderManager().GetCameras().empty());
    GetCameraServices() = CameraServices();
    GetCameraRenderHooks().RunPrePassLoop = nullptr;
    SetGfxDevice(nullptr);
    GetGraphicsCaps() = savedCaps;
    GetRenderManager().SetWindowRect(savedWindow);
    GetRenderManager().SetCurrentCamera(nullptr);
}

Camera* CameraTest::MakeCamera(const char* name)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, {"Transform", "Camera"});
    EXPECT_NE(nullptr, gameObject);
    gameObjects.push_back(gameObject->GetInstanceID());
    return static_cast<Camera*>(gameObject->QueryComponentExactClass(ClassID::Camera));
}

RenderTexture* CameraTest::MakeTexture(int width, int height)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    textures.push_back(texture->GetInstanceID());
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return texture;
}

RenderSurfaceHandle CameraTest::MakeSurface(int width, int height, bool color)
{
    if (color)
        return device.CreateRenderColorSurface(0, width, height, 1, 0, kTexDim2D, kRTFormatARGB32, 0);
    return device.CreateRenderDepthSurface(0, width, height, 1, kTexDim2D, kDepthFormat24, 0);
}

int CameraTest::CountLog(const std::string& message) const
{
    return int(log->CountExact(message));
}
