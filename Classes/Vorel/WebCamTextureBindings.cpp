// The script calls of VorelEngine.WebCamTexture (and the texture size the managed GetPixels
// uses): each converts its handle and arguments and calls one operation of the camera texture.
// A null or destroyed handle, or one that is not a camera texture, raises NullReferenceException;
// the pixel reads log their errors and answer zero colours instead of raising. The reads take the
// capture's frame lock, since a readable camera's frames are copied on "cameraQueue".

#if VOREL_HAS_SCRIPTING

#include "Classes/Vorel/VideoTexture.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImagePixel.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace
{
Texture& ToTextureOrThrow(MonoObject* handle)
{
    Object* object = handle ? ScriptingObjectToObject(handle) : nullptr;
    if (!object || !object->IsDerivedFromClassID(ClassID::Texture))
        RaiseNullReferenceExceptionEmpty();
    return *static_cast<Texture*>(object);
}

BaseWebCamTexture& ToCameraOrThrow(MonoObject* handle)
{
    BaseWebCamTexture* camera = dynamic_cast<BaseWebCamTexture*>(&ToTextureOrThrow(handle));
    if (!camera)
        RaiseNullReferenceExceptionEmpty();
    return *camera;
}

// Holds a readable capture's frame lock while the frame buffer is read.
std::unique_lock<std::mutex> LockFrame(const BaseWebCamTexture& camera)
{
    const WebCamTexture* webcam = dynamic_cast<const WebCamTexture*>(&camera);
    MyAVController* controller = webcam ? webcam->GetController() : nullptr;
    return controller ? std::unique_lock<std::mutex>(controller->GetFrameLock()) : std::unique_lock<std::mutex>();
}

// Logs why pixels cannot be read; true when they can.
bool CanReadPixels(const BaseWebCamTexture& camera)
{
    if (!camera.HasCaptureSource())
    {
        VOREL_ERROR("Cannot get pixels when webcam is not running");
        return false;
    }
    if (!camera.IsReadable())
    {
        VOREL_ERROR("Cannot get pixels when webcam is non-readable");
        return false;
    }
    return true;
}

MonoClass* CommonClass(int index)
{
    return reinterpret_cast<MonoClass*>(GetCommonScriptingClass(index));
}
}

int32_t ICall_VorelEngine_Texture_Internal_GetWidth(MonoObject* texture)
{
    return ToTextureOrThrow(texture).GetDataWidth();
}

int32_t ICall_VorelEngine_Texture_Internal_GetHeight(MonoObject* texture)
{
    return ToTextureOrThrow(texture).GetDataHeight();
}

void ICall_VorelEngine_WebCamTexture_Internal_CreateWebCamTexture(MonoObject* self, MonoString* scriptingDevice,
                                                                  int32_t requestedWidth, int32_t requestedHeight,
                                                                  int32_t maxFramerate)
{
    const std::string device = ICallStringToStdString(&scriptingDevice);
    BaseWebCamTexture* texture = nullptr;
    if (IsExtraCameraDevice(device))
        texture = CreateExtraCameraTexture(device);
    else
        texture = static_cast<BaseWebCamTexture*>(
            Object::Produce(ClassID::WebCamTexture, 0, kMemTexture, kCreateObjectDefault));
    if (!texture)
        return;
    texture->Reset();
    BindManagedWrapper(self, texture);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    texture->SetRequestedFPS(float(maxFramerate));
    texture->SetRequestedWidth(requestedWidth);
    texture->SetRequestedHeight(requestedHeight);
    texture->SetDeviceName(device);
}

void ICall_VorelEngine_WebCamTexture_INTERNAL_CALL_Play(MonoObject* self) { ToCameraOrThrow(self).Play(); }
void ICall_VorelEngine_WebCamTexture_INTERNAL_CALL_Pause(MonoObject* self) { ToCameraOrThrow(self).Pause(); }
void ICall_VorelEngine_WebCamTexture_INTERNAL_CALL_Stop(MonoObject* self) { ToCameraOrThrow(self).Stop(); }

MonoBoolean ICall_VorelEngine_WebCamTexture_get_isPlaying(MonoObject* self)
{
    return ToCameraOrThrow(self).IsPlaying();
}

MonoString* ICall_VorelEngine_WebCamTexture_get_deviceName(MonoObject* self)
{
    BaseWebCamTexture& camera = ToCameraOrThrow(self);
    const WebCamTexture* webcam = dynamic_cast<const WebCamTexture*>(&camera);
    return StdStringToScriptingString(webcam ? webcam->GetDeviceName() : camera.GetStoredDeviceName());
}

void ICall_VorelEngine_WebCamTexture_set_deviceName(MonoObject* self, MonoString* value)
{
    ToCameraOrThrow(self).SetDeviceName(ICallStringToStdString(&value));
}

float ICall_VorelEngine_WebCamTexture_get_requestedFPS(MonoObject* self) { return ToCameraOrThrow(self).GetRequestedFPS(); }
void ICall_VorelEngine_WebCamTexture_set_requestedFPS(MonoObject* self, float value) { ToCameraOrThrow(self).SetRequestedFPS(value); }
int32_t ICall_VorelEngine_WebCamTexture_get_requestedWidth(MonoObject* self) { return ToCameraOrThrow(self).GetRequestedWidth(); }
void ICall_VorelEngine_WebCamTexture_set_requestedWidth(MonoObject* self, int32_t value) { ToCameraOrThrow(self).SetRequestedWidth(value); }
int32_t ICall_VorelEngine_WebCamTexture_get_requestedHeight(MonoObject* self) { return ToCameraOrThrow(self).GetRequestedHeight(); }
void ICall_VorelEngine_WebCamTexture_set_requestedHeight(MonoObject* self, int32_t value) { ToCameraOrThrow(self).SetRequestedHeight(value); }
MonoBoolean ICall_VorelEngine_WebCamTexture_get_isReadable(MonoObject* self) { return ToCameraOrThrow(self).IsReadable(); }
void ICall_VorelEngine_WebCamTexture_MarkNonReadable(MonoObject* self) { ToCameraOrThrow(self).ChangeReadable(false); }

MonoArray* ICall_VorelEngine_WebCamTexture_get_devices()
{
    std::vector<CameraDevice> list;
    EnumerateCameraDevices(list);
    AppendExtraCameraDevices(list);
    MonoArray* array = NewScriptingArray(CommonClass(kCommonWebCamDevice), list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        ScriptingWebCamDevice* element = reinterpret_cast<ScriptingWebCamDevice*>(
            GetScriptingArrayElementAddress(array, i, sizeof(ScriptingWebCamDevice)));
        // The name goes through the write barrier; the flags are plain data.
        mono_gc_wbarrier_set_arrayref(array, &element->m_Name,
                                      reinterpret_cast<MonoObject*>(StdStringToScriptingString(list[i].name)));
        element->m_Flags = list[i].frontFacing ? 1 : 0;
    }
    return array;
}

ColorRGBA ICall_VorelEngine_WebCamTexture_GetPixel(MonoObject* self, int32_t x, int32_t y)
{
    BaseWebCamTexture& camera = ToCameraOrThrow(self);
    if (!CanReadPixels(camera))
        return ColorRGBA(0, 0, 0, 0);
    std::unique_lock<std::mutex> lock = LockFrame(camera);
    if (!camera.GetFrameBuffer())
        return ColorRGBA(0, 0, 0, 0);
    ColorRGBA32 c;
    GetImagePixelColor(c, reinterpret_cast<const uint8_t*>(camera.GetFrameBuffer()), camera.GetPaddedWidth(),
                       camera.GetPaddedHeight(), camera.GetFrameFormat(), camera.GetWrapMode(), x, y);
    return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

MonoArray* ICall_VorelEngine_WebCamTexture_GetPixels(MonoObject* self, int32_t x, int32_t y, int32_t blockWidth,
                                                     int32_t blockHeight)
{
    BaseWebCamTexture& camera = ToCameraOrThrow(self);
    if (blockWidth < 0 || blockHeight < 0 || (blockWidth > 0 && blockHeight > (1 << 28) / blockWidth))
    {
        VOREL_ERROR("Invalid block size");
        return NewScriptingArray(CommonClass(kCommonColor), 0);
    }
    const size_t count = size_t(blockWidth) * size_t(blockHeight);
    MonoArray* array = NewScriptingArray(CommonClass(kCommonColor), count);
    if (count == 0 || !CanReadPixels(camera))
        return array;
    std::unique_lock<std::mutex> lock = LockFrame(camera);
    if (!camera.GetFrameBuffer())
        return array;
    ColorRGBAf* colors = reinterpret_cast<ColorRGBAf*>(GetScriptingArrayElementAddress(array, 0, sizeof(ColorRGBAf)));
    GetImagePixelBlock(reinterpret_cast<const uint8_t*>(camera.GetFrameBuffer()), camera.GetPaddedWidth(),
                       camera.GetPaddedHeight(), camera.GetFrameFormat(), x, y, blockWidth, blockHeight, colors);
    return array;
}

MonoArray* ICall_VorelEngine_WebCamTexture_GetPixels32(MonoObject* self, MonoArray* colors)
{
    BaseWebCamTexture& camera = ToCameraOrThrow(self);
    const int w = camera.GetDataWidth(), h = camera.GetDataHeight();
    const size_t count = size_t(w) * size_t(h);
    if (colors)
    {
        const size_t length = GetScriptingArrayLength(colors);
        if (length != count)
        {
            VOREL_ERROR(FormatString("Input color array length needs to match width * height, but %d != %d * %d",
                                     int(length), w, h));
            return nullptr;
        }
    }
    else
        colors = NewScriptingArray(CommonClass(kCommonColor32), count);
    if (!CanReadPixels(camera))
        return colors;
    std::unique_lock<std::mutex> lock = LockFrame(camera);
    if (!camera.GetFrameBuffer())
        return colors;
    if (GetScriptingArrayLength(colors) * sizeof(ColorRGBA32) < size_t(w) * 4 * size_t(h))
    {
        VOREL_ERROR("Buffer is too small to get image data");
        return colors;
    }
    uint8_t* destination = count ? reinterpret_cast<uint8_t*>(GetScriptingArrayElementAddress(colors, 0, 4)) : nullptr;
    ImageReference target(w, h, w * 4, kTexFormatRGBA32, destination);
    ImageReference source(w, h, camera.GetPaddedWidth() * 4, camera.GetFrameFormat(), camera.GetFrameBuffer());
    target.BlitImage(source);
    return colors;
}

int32_t ICall_VorelEngine_WebCamTexture_get_videoRotationAngle(MonoObject* self)
{
    return ToCameraOrThrow(self).GetRotationAngle();
}

MonoBoolean ICall_VorelEngine_WebCamTexture_get_videoVerticallyMirrored(MonoObject* self)
{
    return ToCameraOrThrow(self).IsVerticallyMirrored();
}

MonoBoolean ICall_VorelEngine_WebCamTexture_get_didUpdateThisFrame(MonoObject* self)
{
    return ToCameraOrThrow(self).DidUpdateThisFrame();
}

#endif
