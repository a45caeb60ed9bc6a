#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/HostServices/DeviceInfo.h"

GraphicsCaps::GraphicsCaps()
{
    for (int i = 0; i < kTexFormatCount; ++i)
        supportsTextureFormat[i] = i <= 14;
    for (int i = 0; i < kRTFormatCount; ++i)
        supportsRenderTextureFormat[i] = (i == 7 || i == 9);
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}

void UpdateDerivedGraphicsCaps(GraphicsCaps& caps)
{
    const int memoryMB = GetPhysicalMemoryMB();
    caps.hasPrePassRenderLoop = caps.shaderCaps >= 30 && caps.hasRenderToTexture &&
                                caps.hasNativeDepthTexture && caps.hasRenderTargetStencil &&
                                caps.supportsRenderTextureFormat[0] && (memoryMB >= 450 || memoryMB == 0);
}

std::string GetGpuUnsupportedReason(const GraphicsCaps&)
{
    return std::string();
}
