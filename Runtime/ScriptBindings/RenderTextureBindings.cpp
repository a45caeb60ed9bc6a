// Script calls of render textures: creation from script, the temporary pool, the description
// setters (refused with a message once the device surfaces exist), surfaces and their buffers,
// the active target and the process-wide switch. Also the check of script-made RenderBuffer
// records that every binding taking one applies.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/ScriptBindings/RenderBufferRecords.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

bool ResolveScriptRenderBuffer(const ScriptingRenderBuffer& record, RenderTexture*& texture, RenderSurfaceHandle& surface)
{
    RenderSurfaceHandle given = static_cast<RenderSurfaceHandle>(record.m_BufferPtr);
    if (record.m_RenderTextureInstanceID == 0)
    {
        GfxDevice& device = GetGfxDevice();
        if (given == nullptr || given == device.GetBackBufferColorSurface() || given == device.GetBackBufferDepthSurface())
        {
            texture = nullptr;
            surface = given;
            return true;
        }
        WriteLogEntry("RenderBuffer refused: its buffer is not a back-buffer surface", 0, "", 0, kLogModeError);
        return false;
    }
    RenderTexture* owner = InstanceIDToObjectOfClass<RenderTexture>(record.m_RenderTextureInstanceID);
    if (!owner)
    {
        WriteLogEntry("RenderBuffer refused: its instance ID names no render texture", 0, "", 0, kLogModeError);
        return false;
    }
    if (given == nullptr || (given != owner->GetColorSurfaceHandle() && given != owner->GetDepthSurfaceHandle() &&
                             given != owner->GetResolvedColorSurfaceHandle()))
    {
        WriteLogEntry("RenderBuffer refused: its buffer is not a surface of its render texture", 0, "", 0, kLogModeError);
        return false;
    }
    texture = owner;
    surface = given;
    return true;
}

namespace RenderTextureBindingsDetail
{
RenderTexture& Self(MonoObject* self) { return *ScriptingObjectToRenderTextureOrThrow(self); }

// Script depth bits to the depth format: none, 16-bit or 24-bit.
int DepthFormatForBits(int bits) { return bits <= 0 ? 0 : (bits <= 16 ? 1 : 2); }

bool IsPowerOfTwoOrZero(int value) { return value >= 0 && (value & (value - 1)) == 0; }

void GetBuffer(MonoObject* self, ScriptingRenderBuffer* out, bool depth)
{
    out->m_RenderTextureInstanceID = 0;
    out->m_BufferPtr = nullptr;
    RenderTexture* texture = ScriptingObjectToRenderTexture(self);
    if (!texture)
        return;
    if (!texture->IsCreated())
        texture->Create();
    out->m_RenderTextureInstanceID = texture->GetInstanceID();
    out->m_BufferPtr = depth ? texture->GetDepthSurfaceHandle() : texture->GetColorSurfaceHandle();
}
} // namespace RenderTextureBindingsDetail

using namespace RenderTextureBindingsDetail;

void ICall_VorelEngine_RenderTexture_Internal_CreateRenderTexture(MonoObject* self)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    if (!texture)
        return;
    texture->Reset();
    BindManagedWrapper(self, texture);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
}

MonoObject* ICall_VorelEngine_RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                                         int32_t readWrite, int32_t antiAliasing)
{
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, DepthFormatForBits(depthBuffer), format,
                                                                    kTempBufferContentsNeedNotSurvive, readWrite, antiAliasing);
    return ObjectToManagedWrapper(texture);
}

void ICall_VorelEngine_RenderTexture_ReleaseTemporary(MonoObject* temp)
{
    GetRenderBufferManager().ReleaseTempBuffer(ScriptingObjectToRenderTexture(temp));
}

int32_t ICall_VorelEngine_RenderTexture_Internal_GetWidth(MonoObject* self) { return Self(self).GetWidth(); }
void ICall_VorelEngine_RenderTexture_Internal_SetWidth(MonoObject* self, int32_t width) { Self(self).SetWidth(width); }
int32_t ICall_VorelEngine_RenderTexture_Internal_GetHeight(MonoObject* self) { return Self(self).GetHeight(); }
void ICall_VorelEngine_RenderTexture_Internal_SetHeight(MonoObject* self, int32_t height) { Self(self).SetHeight(height); }
void ICall_VorelEngine_RenderTexture_Internal_SetSRGBReadWrite(MonoObject* self, MonoBoolean sRGB) { Self(self).SetSRGBReadWrite(sRGB != 0); }

int32_t ICall_VorelEngine_RenderTexture_get_depth(MonoObject* self)
{
    static const int kBits[3] = {0, 16, 24};
    const int format = Self(self).GetDepthFormat();
    return format >= 0 && format < 3 ? kBits[format] : 0;
}
void ICall_VorelEngine_RenderTexture_set_depth(MonoObject* self, int32_t bits) { Self(self).SetDepthFormat(DepthFormatForBits(bits)); }

MonoBoolean ICall_VorelEngine_RenderTexture_get_isPowerOfTwo(MonoObject* self)
{
    const RenderTexture& texture = Self(self);
    return IsPowerOfTwoOrZero(texture.GetWidth()) && IsPowerOfTwoOrZero(texture.GetHeight());
}
void ICall_VorelEngine_RenderTexture_set_isPowerOfTwo(MonoObject* self, MonoBoolean) { Self(self); }

MonoBoolean ICall_VorelEngine_RenderTexture_get_sRGB(MonoObject* self) { return Self(self).GetSRGBReadWrite(); }
int32_t ICall_VorelEngine_RenderTexture_get_format(MonoObject* self) { return Self(self).GetColorFormat(); }
void ICall_VorelEngine_RenderTexture_set_format(MonoObject* self, int32_t format) { Self(self).SetColorFormat(format); }
MonoBoolean ICall_VorelEngine_RenderTexture_get_useMipMap(MonoObject* self) { return Self(self).GetMipMap(); }
void ICall_VorelEngine_RenderTexture_set_useMipMap(MonoObject* self, MonoBoolean value) { Self(self).SetMipMap(value != 0); }
MonoBoolean ICall_VorelEngine_RenderTexture_get_generateMips(MonoObject* self) { return Self(self).GetGenerateMips(); }
void ICall_VorelEngine_RenderTexture_set_generateMips(MonoObject* self, MonoBoolean value) { Self(self).SetGenerateMips(value != 0); }
MonoBoolean ICall_VorelEngine_RenderTexture_get_isCubemap(MonoObject* self) { return Self(self).GetDimension() == kTexDimCube; }
void ICall_VorelEngine_RenderTexture_set_isCubemap(MonoObject* self, MonoBoolean value)
{
    Self(self).SetDimension(value ? kTexDimCube : kTexDim2D);
}
MonoBoolean ICall_VorelEngine_RenderTexture_get_isVolume(MonoObject* self) { return Self(self).GetDimension() == kTexDim3D; }
void ICall_VorelEngine_RenderTexture_set_isVolume(MonoObject* self, MonoBoolean value)
{
    Self(self).SetDimension(value ? kTexDim3D : kTexDim2D);
}
int32_t ICall_VorelEngine_RenderTexture_get_volumeDepth(MonoObject* self) { return Self(self).GetVolumeDepth(); }
void ICall_VorelEngine_RenderTexture_set_volumeDepth(MonoObject* self, int32_t value) { Self(self).SetVolumeDepth(value); }
int32_t ICall_VorelEngine_RenderTexture_get_antiAliasing(MonoObject* self) { return Self(self).GetAntiAliasing(); }
void ICall_VorelEngine_RenderTexture_set_antiAliasing(MonoObject* self, int32_t value) { Self(self).SetAntiAliasing(value); }
MonoBoolean ICall_VorelEngine_RenderTexture_get_enableRandomWrite(MonoObject* self) { return Self(self).GetEnableRandomWrite(); }
void ICall_VorelEngine_RenderTexture_set_enableRandomWrite(MonoObject* self, MonoBoolean value) { Self(self).SetEnableRandomWrite(value != 0); }

MonoBoolean ICall_VorelEngine_RenderTexture_INTERNAL_CALL_Create(MonoObject* self) { return Self(self).Create(); }
void ICall_VorelEngine_RenderTexture_INTERNAL_CALL_Release(MonoObject* self) { Self(self).Release(); }
MonoBoolean ICall_VorelEngine_RenderTexture_INTERNAL_CALL_IsCreated(MonoObject* self) { return Self(self).IsCreated(); }
void ICall_VorelEngine_RenderTexture_INTERNAL_CALL_DiscardContents(MonoObject* self) { Self(self).DiscardContentsAll(); }
void ICall_VorelEngine_RenderTexture_DiscardContents(MonoObject* self, MonoBoolean color, MonoBoolean depth)
{
    RenderTexture::DiscardContents(&Self(self), color != 0, depth != 0);
}
void ICall_VorelEngine_RenderTexture_INTERNAL_CALL_MarkRestoreExpected(MonoObject* self) { Self(self).MarkRestoreExpected(); }

void ICall_VorelEngine_RenderTexture_GetColorBuffer(MonoObject* self, ScriptingRenderBuffer* buffer) { GetBuffer(self, buffer, false); }
void ICall_VorelEngine_RenderTexture_GetDepthBuffer(MonoObject* self, ScriptingRenderBuffer* buffer) { GetBuffer(self, buffer, true); }

void ICall_VorelEngine_RenderTexture_SetGlobalShaderProperty(MonoObject* self, MonoString* propertyName)
{
    RenderTexture& texture = Self(self);
    const std::string name = ScriptingStringToUTF8(propertyName);
    texture.SetGlobalShaderProperty(name.c_str());
}

MonoObject* ICall_VorelEngine_RenderTexture_get_active() { return ObjectToManagedWrapper(RenderTexture::GetActive()); }

void ICall_VorelEngine_RenderTexture_set_active(MonoObject* value)
{
    RenderTexture* texture = ScriptingObjectToRenderTexture(value);
    RenderTexture::SetActive(texture, 0, -1, 0);
    RenderTexture::SetSRGBWriteForActive(texture);
}

MonoBoolean ICall_VorelEngine_RenderTexture_get_enabled() { return RenderTexture::IsSupported(); }
void ICall_VorelEngine_RenderTexture_set_enabled(MonoBoolean value) { RenderTexture::SetEnabled(value != 0); }

void ICall_VorelEngine_RenderTexture_Internal_GetTexelOffset(MonoObject* self, Vector2f* output)
{
    if (!GetGfxDevice().NeedsHalfTexelOffset())
    {
        *output = Vector2f(0.0f, 0.0f);
        return;
    }
    const RenderTexture& texture = Self(self);
    *output = Vector2f(texture.GetTexelSizeX() * 0.5f, texture.GetTexelSizeY() * 0.5f);
}

MonoBoolean ICall_VorelEngine_RenderTexture_SupportsStencil(MonoObject* texture)
{
    return RenderTexture::SupportsStencil(ScriptingObjectToRenderTexture(texture));
}
