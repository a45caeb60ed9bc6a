// Bodies of VorelTests.RenderCalls: device capabilities, the temporary pool's frames, camera and
// light probes and the screen state for the camera, light, render-texture and screen tests.

#include "Classes/ScreenManager.h"
#include "Platform/Host/HostDevice.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/HostServices/DeviceInfo.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Mono/Tests/TestSharedRecords.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/ScriptBindings/GraphicsBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>

#include <GL/glu.h>

#include <chrono>
#include <cstring>
#include <vector>
#include <limits>

namespace RenderCallsDetail
{
bool s_CapsSaved = false;
GraphicsCaps s_Caps;
// The player settings' colour space before SetColorSpace, put back by RestoreCaps (-1: unchanged).
int s_SavedColorSpace = -1;

void SaveCaps()
{
    if (!s_CapsSaved)
    {
        s_Caps = GetGraphicsCaps();
        s_CapsSaved = true;
    }
}

ScreenTextureRecord s_LastScreenTexture;
int s_ScreenTextureCount = 0;

void RecordScreenTexture(const ScriptingDrawTextureArguments& arguments)
{
    ScreenTextureRecord& record = s_LastScreenTexture;
    record.screenRect = arguments.screenRect;
    record.textureID = ScriptingObjectToInstanceID(arguments.texture);
    record.sourceRect = arguments.sourceRect;
    record.leftBorder = arguments.leftBorder;
    record.rightBorder = arguments.rightBorder;
    record.topBorder = arguments.topBorder;
    record.bottomBorder = arguments.bottomBorder;
    record.color = arguments.color;
    record.materialID = ScriptingObjectToInstanceID(arguments.mat);
    ++s_ScreenTextureCount;
}
} // namespace RenderCallsDetail

using namespace RenderCallsDetail;

void ICall_VorelTests_RenderCalls_SetRenderTextureCaps(MonoBoolean renderToTexture, MonoBoolean cube, int32_t maxSize, MonoBoolean stencil)
{
    SaveCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = renderToTexture != 0;
    caps.hasRenderToCubemap = cube != 0;
    caps.maxRenderTextureSize = maxSize;
    caps.hasStencil = stencil != 0;
    // The colour format every case uses, at any size.
    caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    caps.npotRT = 2;
}

void ICall_VorelTests_RenderCalls_RestoreCaps()
{
    if (s_CapsSaved)
        GetGraphicsCaps() = s_Caps;
    s_CapsSaved = false;
    if (s_SavedColorSpace >= 0)
        GetPlayerSettings().m_ActiveColorSpace = s_SavedColorSpace;
    s_SavedColorSpace = -1;
}

void ICall_VorelTests_RenderCalls_SetMipMappedRenderTextureCap(MonoBoolean mipMapped)
{
    SaveCaps();
    GetGraphicsCaps().hasMipMappedRenderTextures = mipMapped != 0;
}

void ICall_VorelTests_RenderCalls_SetColorSpace(MonoBoolean sRGBTargets, int32_t colorSpace)
{
    SaveCaps();
    GetGraphicsCaps().gles.hasSRGB = sRGBTargets != 0;
    PlayerSettings& settings = GetPlayerSettings();
    if (s_SavedColorSpace < 0)
        s_SavedColorSpace = settings.m_ActiveColorSpace;
    settings.m_ActiveColorSpace = colorSpace;
}

void ICall_VorelTests_RenderCalls_RecordScreenTextures(MonoBoolean record)
{
    s_ScreenTextureCount = 0;
    s_LastScreenTexture = ScreenTextureRecord();
    g_ScriptDrawTextureObserver = record ? &RecordScreenTexture : nullptr;
}

int32_t ICall_VorelTests_RenderCalls_LastScreenTexture(ScreenTextureRecord* record)
{
    *record = s_LastScreenTexture;
    return s_ScreenTextureCount;
}

void ICall_VorelTests_RenderCalls_PoolFrames(int32_t frames)
{
    for (int i = 0; i < frames; ++i)
        GetRenderBufferManager().GarbageCollect(15);
}

int32_t ICall_VorelTests_RenderCalls_ProjectionRecomputes(MonoObject* camera)
{
    return ScriptingObjectToCameraOrThrow(camera)->GetRecomputeCounts().projection;
}

MonoBoolean ICall_VorelTests_RenderCalls_LightDescriptionValid(MonoObject* light)
{
    return ScriptingObjectToLightOrThrow(light)->IsVertexLightCacheValid();
}

void ICall_VorelTests_RenderCalls_UseLightDescription(MonoObject* light)
{
    ScriptingObjectToLightOrThrow(light)->SetupVertexLight(GetGfxDevice(), 0, 1.0f);
}

void ICall_VorelTests_RenderCalls_CheckLightConsistency(MonoObject* light) { ScriptingObjectToLightOrThrow(light)->CheckConsistency(); }

MonoObject* ICall_VorelTests_RenderCalls_MakeTexture(int32_t width, int32_t height, MonoBoolean cube)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(cube ? ClassID::Cubemap : ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    texture->InitTexture(width, cube ? width : height, kTexFormatARGB32, 0, cube ? Cubemap::kFaceCount : 1);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return ObjectToManagedWrapper(texture);
}

void ICall_VorelTests_RenderCalls_SetWindowRect(ScriptingRect rect)
{
    Rectf r;
    std::memcpy(&r, &rect, sizeof(r));
    GetRenderManager().SetWindowRect(r);
}

ScriptingRect ICall_VorelTests_RenderCalls_GetWindowRect()
{
    ScriptingRect result;
    std::memcpy(&result, &GetRenderManager().GetWindowRect(), sizeof(result));
    return result;
}

void ICall_VorelTests_RenderCalls_RequestedRenderingSize(int32_t* width, int32_t* height)
{
    const IPhoneScreenState& state = GetIPhoneScreenState();
    *width = state.requestedWidth;
    *height = state.requestedHeight;
}

void ICall_VorelTests_RenderCalls_SetScreenScale(float scale)
{
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    profile.screenScale = scale;
    HostDevice::Current().SetProfile(profile);
    ResetDeviceInfoCaches();
}

void ICall_VorelTests_RenderCalls_SetScreenSize(int32_t width, int32_t height) { SetCurrentScreenSize(width, height); }

int32_t ICall_VorelTests_RenderCalls_DeviceDrawCalls() { return GetGfxDevice().GetFrameStats().counters.drawCalls; }

int32_t ICall_VorelTests_RenderCalls_TargetColorBufferCount(MonoObject* camera)
{
    return ScriptingObjectToCameraOrThrow(camera)->GetTargetColorBufferCount();
}

double ICall_VorelTests_RenderCalls_NativeTemporaryPairNanoseconds(int32_t count)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    const auto pair = [&pool]() {
        pool.ReleaseTempBuffer(pool.GetTempBuffer(128, 128, 1, kRTFormatDefault, kTempBufferContentsNeedNotSurvive, 0, 1));
    };
    for (int i = 0; i < 1000; ++i)
        pair();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        pair();
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / count;
}

namespace RenderCallsDetail
{
// The host's device as the recording device; a VorelException on the real device, whose calls
// leave no log.
GfxDeviceRecording& RecordingDeviceOrThrow()
{
    GfxDeviceRecording* recording = dynamic_cast<GfxDeviceRecording*>(&GetGfxDevice());
    if (recording == nullptr)
        RaiseEngineException("The device log needs the recording device (the host runs on a real device)");
    return *recording;
}
} // namespace RenderCallsDetail

void ICall_VorelTests_RenderCalls_ClearDeviceLog() { RecordingDeviceOrThrow().ClearLog(); }

int32_t ICall_VorelTests_RenderCalls_DeviceLogCount(MonoString* entry)
{
    GfxDeviceRecording& device = RecordingDeviceOrThrow();
    const std::string text = ScriptingStringToUTF8(entry);
    int count = 0;
    for (const std::string& line : device.Log())
        count += line == text ? 1 : 0;
    return count;
}

MonoArray* ICall_VorelTests_RenderCalls_DeviceLog() { return StringVectorToScriptingArray(RecordingDeviceOrThrow().Log()); }

Vector3f ICall_VorelTests_RenderCalls_GluProject(MonoObject* cameraObject, Vector3f point)
{
    const Camera& camera = *ScriptingObjectToCameraOrThrow(cameraObject);
    GLdouble view[16], projection[16];
    for (int i = 0; i < 16; ++i)
    {
        view[i] = camera.GetWorldToCameraMatrix().m_Data[i];
        projection[i] = camera.GetProjectionMatrix().m_Data[i];
    }
    const RectInt r = RectRoundToInt(camera.GetScreenViewportRect(true));
    const GLint viewport[4] = {GLint(r.x), GLint(r.y), GLint(r.width), GLint(r.height)};
    GLdouble x = 0, y = 0, z = 0;
    if (gluProject(point.x, point.y, point.z, view, projection, viewport, &x, &y, &z) != GL_TRUE)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(float(x), float(y), float(z));
}

int32_t ICall_VorelTests_RenderCalls_RealDeviceLevel()
{
    switch (GetGfxDevice().GetRenderer())
    {
    case kGfxRendererGLES30:
        return 3;
    case kGfxRendererGLES20:
    case kGfxRendererGLES20Alt:
        return 2;
    default:
        return 0;
    }
}

void ICall_VorelTests_RenderCalls_SetInstancingCap(MonoBoolean instancing)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    if (!s_CapsSaved)
    {
        s_Caps = caps;
        s_CapsSaved = true;
    }
    caps.hasInstancing = instancing != 0;
}

namespace RenderCallsDetail
{
MonoArray* ToByteArray(const std::vector<uint8_t>& bytes)
{
    MonoArray* array = NewScriptingArray(mono_get_byte_class(), bytes.size());
    if (!bytes.empty())
        std::memcpy(GetScriptingArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    return array;
}
} // namespace RenderCallsDetail

MonoArray* ICall_VorelTests_RenderCalls_ReadPixels(MonoObject* textureObject, int32_t face)
{
    RenderTexture* texture = ScriptingObjectToRenderTexture(textureObject);
    RenderTexture* previous = RenderTexture::GetActive();
    const Rectf window = GetRenderManager().GetWindowRect();
    const int width = texture ? texture->GetWidth() : int(window.width);
    const int height = texture ? texture->GetHeight() : int(window.height);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    const bool read = RenderTexture::SetActive(texture, 0, face) &&
                      GetGfxDevice().CaptureScreenshot(0, 0, width, height, pixels.data());
    RenderTexture::SetActive(previous);
    return ToByteArray(read ? pixels : std::vector<uint8_t>());
}

MonoArray* ICall_VorelTests_RenderCalls_ReadBoundPixel(int32_t x, int32_t y)
{
    std::vector<uint8_t> pixel(4);
    return ToByteArray(GetGfxDevice().CaptureScreenshot(x, y, 1, 1, pixel.data()) ? pixel : std::vector<uint8_t>());
}

namespace RenderCallsDetail
{
IntermediateRendererList& QueuedList(MonoObject* camera)
{
    Camera* target = ScriptingObjectToCamera(camera);
    return target ? target->GetIntermediateRenderers() : GetRendererScene().GetIntermediateRenderers();
}

MeshIntermediateRenderer& QueuedRenderer(MonoObject* camera, int32_t index)
{
    IntermediateRendererList& list = QueuedList(camera);
    if (index < 0 || size_t(index) >= list.GetCount())
        RaiseIndexOutOfRange("Index was outside the bounds of the array.");
    return *static_cast<MeshIntermediateRenderer*>(list.GetNodes()[index].renderer);
}
} // namespace RenderCallsDetail

int32_t ICall_VorelTests_RenderCalls_QueuedRendererCount(MonoObject* camera) { return int32_t(QueuedList(camera).GetCount()); }

int32_t ICall_VorelTests_RenderCalls_QueuedRendererLayer(MonoObject* camera, int32_t index)
{
    return QueuedRenderer(camera, index).GetLayer();
}

int32_t ICall_VorelTests_RenderCalls_QueuedRendererSubmesh(MonoObject* camera, int32_t index)
{
    return QueuedRenderer(camera, index).GetSubmeshIndex();
}

float ICall_VorelTests_RenderCalls_QueuedRendererFloat(MonoObject* camera, int32_t index, int32_t nameID)
{
    const MaterialPropertyBlock* block = QueuedRenderer(camera, index).GetPropertyBlockPtr();
    const float* value = block ? block->GetFloat(nameID) : nullptr;
    return value ? *value : std::numeric_limits<float>::quiet_NaN();
}

int32_t ICall_VorelTests_RenderCalls_QueuedRendererShadows(MonoObject* camera, int32_t index)
{
    const MeshIntermediateRenderer& renderer = QueuedRenderer(camera, index);
    return (renderer.GetCastShadows() ? 1 : 0) | (renderer.GetReceiveShadows() ? 2 : 0);
}

void ICall_VorelTests_RenderCalls_ClearQueuedRenderers(MonoObject* camera) { QueuedList(camera).Clear(); }

ScriptingMatrix4x4 ICall_VorelTests_RenderCalls_DeviceProjection()
{
    ScriptingMatrix4x4 result;
    std::memcpy(result.Data(), GetGfxDevice().GetProjectionMatrix(), sizeof(float) * 16);
    return result;
}

ScriptingRect ICall_VorelTests_RenderCalls_DeviceViewport()
{
    int viewport[4];
    GetGfxDevice().GetViewport(viewport);
    return ScriptingRect{float(viewport[0]), float(viewport[1]), float(viewport[2]), float(viewport[3])};
}

void ICall_VorelTests_RenderCalls_SetDeviceLogEnabled(MonoBoolean enabled)
{
    RecordingDeviceOrThrow().SetLogEnabled(enabled != 0);
}

double ICall_VorelTests_RenderCalls_NativeImmediateVertexNanoseconds(int32_t batches)
{
    GfxDevice& device = GetGfxDevice();
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < batches; ++b)
    {
        device.ImmediateBegin(kPrimitiveTriangles);
        for (int i = 0; i < 1000; ++i)
            device.ImmediateVertex(float(i), 0.0f, 0.0f);
        device.ImmediateEnd();
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / (double(batches) * 1000.0);
}
