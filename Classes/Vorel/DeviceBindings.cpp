// The script calls of the device services: Handheld's movies, vibration, activity indicator and
// shader cache (its player-settings calls are with the other settings bindings), iPhoneUtils,
// iPhone, iPhoneInput and iPhoneSettings. Each forwards to one platform function; the bodies add
// the index checks, the movie colour conversion and the orientation mapping.

#if VOREL_HAS_SCRIPTING

#include "Classes/Input/LocationService.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchSlots.h"
#include "Classes/ScreenManager.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/Vorel/FullScreenMovie.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/HostServices/DeviceInfo.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Textures/ImagePixel.h"

#include "ICallPrototypes.gen.h"

#include <string>

namespace
{
// The colour as four bytes (each channel clamped to 0..1, scaled and rounded), then the player.
MonoBoolean PlayMovie(MonoString* path, const ColorRGBA* color, int32_t controlMode, int32_t scalingMode)
{
    const std::string text = MonoStringToUTF8String(path);
    const ColorRGBA32 bytes = ToColorRGBA32(*CheckArgNotNullOrRaise(color));
    const unsigned char rgba[4] = {bytes.r, bytes.g, bytes.b, bytes.a};
    PlayFullScreenMovie(text.c_str(), rgba, controlMode, scalingMode);
    return true;
}

MonoString* ToScriptString(const char* text) { return StdStringToScriptingString(text ? std::string(text) : std::string()); }
} // namespace

// Handheld.

MonoBoolean ICall_VorelEngine_Handheld_INTERNAL_CALL_PlayFullScreenMovie(MonoString* path, ColorRGBA* bgColor, int32_t controlMode,
                                                                      int32_t scalingMode)
{
    return PlayMovie(path, bgColor, controlMode, scalingMode);
}
void ICall_VorelEngine_Handheld_Vibrate() { VibrateDevice(); }
void ICall_VorelEngine_Handheld_StartActivityIndicator() { ShowLoadingActivityIndicator(); }
void ICall_VorelEngine_Handheld_StopActivityIndicator() { HideLoadingActivityIndicator(); }
void ICall_VorelEngine_Handheld_ClearShaderCache() { ClearShaderBinaryCache(); }

// iPhoneUtils: the same movie and vibration calls.

MonoBoolean ICall_VorelEngine_iPhoneUtils_INTERNAL_CALL_PlayMovie(MonoString* path, ColorRGBA* bgColor, int32_t controlMode,
                                                                int32_t scalingMode)
{
    return PlayMovie(path, bgColor, controlMode, scalingMode);
}
MonoBoolean ICall_VorelEngine_iPhoneUtils_INTERNAL_CALL_PlayMovieURL(MonoString* url, ColorRGBA* bgColor, int32_t controlMode,
                                                                   int32_t scalingMode)
{
    return PlayMovie(url, bgColor, controlMode, scalingMode);
}
void ICall_VorelEngine_iPhoneUtils_Vibrate() { VibrateDevice(); }

// iPhone.

int32_t ICall_VorelEngine_iPhone_get_generation() { return GetDeviceGeneration(); }
void ICall_VorelEngine_iPhone_SetNoBackupFlag(MonoString* path)
{
    SetNoBackupFileAttribute(MonoStringToUTF8String(path).c_str());
}
void ICall_VorelEngine_iPhone_ResetNoBackupFlag(MonoString* path)
{
    ClearNoBackupFileAttribute(MonoStringToUTF8String(path).c_str());
}
MonoString* ICall_VorelEngine_iPhone_get_vendorIdentifier() { return ToScriptString(GetVendorIdentifier()); }
MonoString* ICall_VorelEngine_iPhone_get_advertisingIdentifier() { return ToScriptString(GetAdvertisingIdentifier()); }
MonoBoolean ICall_VorelEngine_iPhone_get_advertisingTrackingEnabled() { return IsAdvertisingTrackingEnabled(); }

// iPhoneInput: the records of Input under the older layouts, with the same checks.

ScriptingiPhoneTouch ICall_VorelEngine_iPhoneInput_GetTouch(int32_t index)
{
    ScriptingiPhoneTouch result{};
    if (index < 0 || index >= GetTouchCount())
        RaiseEngineException("Index out of bounds.");
    Touch touch{};
    if (!GetTouch(index, touch))
        RaiseEngineException("Internal error.");
    result.m_FingerId = touch.touchId;
    result.m_Position = touch.position;
    result.m_PositionDelta = touch.positionDelta;
    result.m_TimeDelta = touch.timeDelta;
    result.m_TapCount = touch.tapCount;
    result.m_Phase = touch.phase;
    return result;
}
int32_t ICall_VorelEngine_iPhoneInput_get_touchCount() { return GetTouchCount(); }
MonoBoolean ICall_VorelEngine_iPhoneInput_get_multiTouchEnabled() { return IsMultiTouchEnabled(); }
void ICall_VorelEngine_iPhoneInput_set_multiTouchEnabled(MonoBoolean value) { SetMultiTouchEnabled(value != 0); }

ScriptingiPhoneAccelerationEvent ICall_VorelEngine_iPhoneInput_GetAccelerationEvent(int32_t index)
{
    ScriptingiPhoneAccelerationEvent result{};
    if (index < 0 || index >= GetAccelerationEventCount())
        RaiseEngineException("Index out of bounds.");
    AccelerationEvent event{};
    if (GetAccelerationEvent(index, event))
    {
        result.m_Acceleration = event.acceleration;
        result.m_TimeDelta = event.timeDelta;
    }
    return result;
}
int32_t ICall_VorelEngine_iPhoneInput_get_accelerationEventCount() { return GetAccelerationEventCount(); }
Vector3f ICall_VorelEngine_iPhoneInput_get_acceleration()
{
    float a[3];
    GetAcceleration(a);
    return Vector3f(a[0], a[1], a[2]);
}
int32_t ICall_VorelEngine_iPhoneInput_get_orientation() { return GetDeviceOrientation(); }
LocationInfo ICall_VorelEngine_iPhoneInput_get_lastLocation()
{
    if (GetLocationServiceStatus() != 2)
        PrintConsole("Location service updates are not enabled. Check Handheld.locationServiceStatus before querying "
                     "last location.\n");
    return GetLastLocation();
}

// iPhoneSettings.

int32_t ICall_VorelEngine_iPhoneSettings_get_screenOrientation()
{
    const ScreenManager* screen = GetScreenManager();
    return screen ? screen->GetScreenOrientation() : 0;
}
void ICall_VorelEngine_iPhoneSettings_set_screenOrientation(int32_t orientation)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->RequestOrientation(orientation);
}
MonoBoolean ICall_VorelEngine_iPhoneSettings_get_verticalOrientation()
{
    return ICall_VorelEngine_iPhoneSettings_get_screenOrientation() == 1;
}
// The screen manager's direct setter refuses on this platform (it prints and changes nothing).
void ICall_VorelEngine_iPhoneSettings_set_verticalOrientation(MonoBoolean vertical)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->SetScreenOrientation(vertical ? 1 : 3);
}
MonoBoolean ICall_VorelEngine_iPhoneSettings_get_screenCanDarken() { return GetScreenCanDarken(); }
void ICall_VorelEngine_iPhoneSettings_set_screenCanDarken(MonoBoolean value) { SetScreenCanDarken(value != 0); }
MonoString* ICall_VorelEngine_iPhoneSettings_get_uniqueIdentifier() { return ToScriptString(GetDeviceUniqueIdentifier()); }
MonoString* ICall_VorelEngine_iPhoneSettings_get_name() { return ToScriptString(GetDeviceName()); }
MonoString* ICall_VorelEngine_iPhoneSettings_get_model() { return ToScriptString(GetDeviceModel()); }
MonoString* ICall_VorelEngine_iPhoneSettings_get_systemName() { return ToScriptString(GetSystemName()); }
MonoString* ICall_VorelEngine_iPhoneSettings_get_systemVersion() { return ToScriptString(GetSystemVersion()); }
int32_t ICall_VorelEngine_iPhoneSettings_get_internetReachability() { return GetInternetReachability(); }
int32_t ICall_VorelEngine_iPhoneSettings_get_generation() { return GetDeviceGeneration(); }
int32_t ICall_VorelEngine_iPhoneSettings_get_locationServiceStatus() { return GetLocationServiceStatus(); }
MonoBoolean ICall_VorelEngine_iPhoneSettings_get_locationServiceEnabledByUser() { return IsLocationServiceEnabledByUser(); }
void ICall_VorelEngine_iPhoneSettings_StartLocationServiceUpdates(float desiredAccuracy, float updateDistance)
{
    SetLocationDesiredAccuracy(desiredAccuracy);
    SetLocationDistanceFilter(updateDistance);
    StartLocationUpdates();
}
void ICall_VorelEngine_iPhoneSettings_StopLocationServiceUpdates() { StopLocationUpdates(); }

#endif
