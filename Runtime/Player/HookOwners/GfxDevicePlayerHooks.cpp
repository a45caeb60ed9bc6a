#include "Runtime/Player/HookOwners/GfxDevicePlayerHooks.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoopHooks.h"

namespace
{
bool DeviceExistsHook() { return IsGfxDeviceCreated(); }
bool DeviceHandleInvalidStateHook() { return !IsGfxDeviceCreated() || GetGfxDevice().HandleInvalidState(); }
// The device's IsReadyToBeginFrame answer (its frame-query slot).
bool DeviceIsReadyToBeginFrameHook() { return !IsGfxDeviceCreated() || GetGfxDevice().ReservedFrameQuery(); }
bool DeviceIsValidStateHook() { return !IsGfxDeviceCreated() || GetGfxDevice().IsValidState(); }
bool DeviceIsInsideFrameHook() { return IsGfxDeviceCreated() && GetGfxDevice().IsInsideFrame(); }
void DeviceSetMaxBufferedFramesHook(int frames)
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetMaxBufferedFrames(frames);
}
int DeviceGetMaxBufferedFramesHook() { return IsGfxDeviceCreated() ? GetGfxDevice().GetMaxBufferedFrames() : 1; }

template<void (GfxDevice::*Operation)()>
void DeviceOperationHook()
{
    if (IsGfxDeviceCreated())
        (GetGfxDevice().*Operation)();
}
}

void RegisterGfxDevicePlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.GfxDeviceExists = &DeviceExistsHook;
    hooks.GfxDeviceHandleInvalidState = &DeviceHandleInvalidStateHook;
    hooks.GfxDeviceIsValidState = &DeviceIsValidStateHook;
    hooks.GfxDeviceIsReadyToBeginFrame = &DeviceIsReadyToBeginFrameHook;
    hooks.GfxDeviceIsInsideFrame = &DeviceIsInsideFrameHook;
    hooks.GfxDeviceResetFrameStats = &DeviceOperationHook<&GfxDevice::ResetFrameStats>;
    hooks.GfxDeviceBeginFrame = &DeviceOperationHook<&GfxDevice::BeginFrame>;
    hooks.GfxDeviceEndFrame = &DeviceOperationHook<&GfxDevice::EndFrame>;
    hooks.GfxDevicePresentFrame = &DeviceOperationHook<&GfxDevice::PresentFrame>;
    hooks.GfxDeviceInvalidateState = &DeviceOperationHook<&GfxDevice::InvalidateState>;
    hooks.GfxDeviceFinishRendering = &DeviceOperationHook<&GfxDevice::FinishRendering>;
    hooks.GfxDeviceSetMaxBufferedFrames = &DeviceSetMaxBufferedFramesHook;
    hooks.GfxDeviceGetMaxBufferedFrames = &DeviceGetMaxBufferedFramesHook;
}
