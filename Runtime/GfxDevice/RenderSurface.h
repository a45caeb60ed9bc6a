#pragma once

// The render-surface record every caller of the device sees through a RenderSurfaceHandle: one
// colour or depth target (a render texture's colour, resolve or depth buffer, or one of the
// display's own buffers). Devices derive their surface classes from it; callers only read it.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderSurfaceBase
{
    TextureID textureID = 0; // 0 when the surface has no texture
    int width = 0, height = 0;
    int samples = 1;         // 1 when not multisampled
    uint32_t flags = 0;      // creation flags (devices may leave them 0)
    bool colorSurface = false;
    bool backBuffer = false; // one of the display's own surfaces
    bool reservedA = false, reservedB = false;
};
