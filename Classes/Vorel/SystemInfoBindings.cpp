// The native bodies of VorelEngine.SystemInfo's internal calls: the device facts of the platform
// services and the graphics device's capabilities. "RT" below: render textures are supported.

#if VOREL_HAS_SCRIPTING
#include "Classes/Input/MotionSensors.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/HostServices/DeviceInfo.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Player/RuntimePlatform.h"
#include "Runtime/Textures/RenderTexture.h"

#include "ICallPrototypes.gen.h"

namespace
{
MonoString* TextOrEmpty(const char* text) { return StdStringToScriptingString(text ? text : ""); }
bool RT() { return RenderTexture::IsSupported(); }
const GraphicsCaps& Caps() { return GetGraphicsCaps(); }
}

MonoString* ICall_VorelEngine_SystemInfo_get_operatingSystem() { return TextOrEmpty(GetOperatingSystemName()); }
MonoString* ICall_VorelEngine_SystemInfo_get_processorType() { return TextOrEmpty(GetProcessorType()); }
// The processors the process may run on, read once: the count cannot change while it runs.
int32_t ICall_VorelEngine_SystemInfo_get_processorCount()
{
    static const int32_t count = ::GetProcessorCount();
    return count;
}
int32_t ICall_VorelEngine_SystemInfo_get_systemMemorySize() { return GetPhysicalMemoryMB(); }
int32_t ICall_VorelEngine_SystemInfo_get_graphicsMemorySize() { return int32_t(Caps().videoMemoryMB); }
MonoString* ICall_VorelEngine_SystemInfo_get_graphicsDeviceName() { return StdStringToScriptingString(Caps().rendererString); }
MonoString* ICall_VorelEngine_SystemInfo_get_graphicsDeviceVendor() { return StdStringToScriptingString(Caps().vendorString); }
int32_t ICall_VorelEngine_SystemInfo_get_graphicsDeviceID() { return Caps().rendererID; }
int32_t ICall_VorelEngine_SystemInfo_get_graphicsDeviceVendorID() { return Caps().vendorID; }
MonoString* ICall_VorelEngine_SystemInfo_get_graphicsDeviceVersion() { return StdStringToScriptingString(Caps().fixedVersionString); }
int32_t ICall_VorelEngine_SystemInfo_get_graphicsShaderLevel() { return Caps().shaderCaps; }
int32_t ICall_VorelEngine_SystemInfo_get_graphicsPixelFillrate() { return -1; }
// Shadow support is the shadow renderer's answer; this player has none yet, so false.
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsShadows() { return false; }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsRenderTextures() { return RT(); }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsRenderToCubemap() { return RT() && Caps().hasRenderToCubemap; }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsImageEffects() { return RT() && Caps().npotRT > 0; }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supports3DTextures() { return Caps().has3DTexture; }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsComputeShaders() { return Caps().hasComputeShaders; }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsInstancing() { return Caps().hasInstancing; }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsSparseTextures() { return Caps().hasSparseTextures; }
int32_t ICall_VorelEngine_SystemInfo_get_supportedRenderTargetCount() { return RT() ? Caps().maxMRTs : 0; }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsStencil() { return Caps().hasStencil; }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsVertexPrograms() { return true; }

MonoBoolean ICall_VorelEngine_SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    if (format < 0 || format >= kRTFormatCount)
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    return RT() && Caps().supportsRenderTextureFormat[format];
}

int32_t ICall_VorelEngine_SystemInfo_get_npotSupport() { return Caps().npot; }
MonoString* ICall_VorelEngine_SystemInfo_get_deviceUniqueIdentifier() { return TextOrEmpty(GetDeviceUniqueIdentifier()); }
MonoString* ICall_VorelEngine_SystemInfo_get_deviceName() { return TextOrEmpty(GetDeviceName()); }
MonoString* ICall_VorelEngine_SystemInfo_get_deviceModel() { return TextOrEmpty(GetDeviceModel()); }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsAccelerometer() { return SystemInfo::GetSupportsAccelerometer(); }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsGyroscope() { return IsGyroAvailable(); }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsLocationService() { return SystemInfo::GetSupportsLocationService(); }
MonoBoolean ICall_VorelEngine_SystemInfo_get_supportsVibration() { return SupportsVibration(); }
int32_t ICall_VorelEngine_SystemInfo_get_deviceType() { return SystemInfo::GetDeviceType(); }
int32_t ICall_VorelEngine_SystemInfo_get_maxTextureSize() { return Caps().maxTextureSize; }
#endif
