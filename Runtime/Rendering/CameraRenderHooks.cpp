#include "Runtime/Rendering/CameraRenderHooks.h"

namespace
{
CameraRenderHooks s_CameraRenderHooks = {};

const char* const kCameraRenderHookNames[] = {
#define VOREL_CAMERA_RENDER_HOOK_NAME(group, name, result, parameters, arguments, whenEmpty) #name,
    VOREL_CAMERA_RENDER_HOOK_LIST(VOREL_CAMERA_RENDER_HOOK_NAME)
#undef VOREL_CAMERA_RENDER_HOOK_NAME
};
}  // namespace

CameraRenderHooks& GetCameraRenderHooks() { return s_CameraRenderHooks; }

void ClearCameraRenderHooks() { s_CameraRenderHooks = CameraRenderHooks(); }

const char* GetCameraRenderHookName(int row)
{
    return row >= 0 && row < kCameraRenderHookCount ? kCameraRenderHookNames[row] : nullptr;
}
