#include "Runtime/Camera/CameraGUILayerHook.h"

namespace CameraGUILayerHookDetail
{
CameraGUILayerRenderer g_Renderer = nullptr;
}

void SetCameraGUILayerRenderer(CameraGUILayerRenderer renderer)
{
    CameraGUILayerHookDetail::g_Renderer = renderer;
}

CameraGUILayerRenderer GetCameraGUILayerRenderer()
{
    return CameraGUILayerHookDetail::g_Renderer;
}

void RenderCameraGUILayer(Camera& camera)
{
    if (CameraGUILayerHookDetail::g_Renderer)
        CameraGUILayerHookDetail::g_Renderer(camera);
}
