// The native bodies of VorelEngine.Display's internal calls, over the display manager. A handle is
// the screen the platform reported for the display; one that is not among the manager's current
// displays (zero, a screen disconnected since, a made-up number) answers 0 x 0 and empty buffers
// and changes nothing.

#if VOREL_HAS_SCRIPTING
#include "Classes/Vorel/DisplayManager.h"
#include "Runtime/Mono/SharedRecords.h"

#include "ICallPrototypes.gen.h"

namespace
{
bool IsCurrentDisplay(void* handle)
{
    return handle && DisplayManager::Existing() && IsDisplayAvailable(handle);
}

void RenderingSize(void* handle, int32_t* width, int32_t* height)
{
    int w = 0, h = 0;
    if (IsCurrentDisplay(handle))
        GetDisplayRenderingSize(handle, &w, &h);
    *width = w;
    *height = h;
}
}

void ICall_VorelEngine_Display_GetSystemExtImpl(void* handle, int32_t* width, int32_t* height)
{
    RenderingSize(handle, width, height);
}

void ICall_VorelEngine_Display_GetRenderingExtImpl(void* handle, int32_t* width, int32_t* height)
{
    RenderingSize(handle, width, height);
}

// Only the pointer field of each record is written; the instance-ID field stays as it is.
void ICall_VorelEngine_Display_GetRenderingBuffersImpl(void* handle, ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth)
{
    void* colorBuffer = nullptr;
    void* depthBuffer = nullptr;
    if (IsCurrentDisplay(handle))
        GetDisplayRenderingBuffers(handle, &colorBuffer, &depthBuffer);
    color->m_BufferPtr = colorBuffer;
    depth->m_BufferPtr = depthBuffer;
}

void ICall_VorelEngine_Display_SetRenderingResolutionImpl(void* handle, int32_t width, int32_t height)
{
    if (IsCurrentDisplay(handle))
        SetDisplayRenderingResolution(handle, width, height);
}

void ICall_VorelEngine_Display_ActivateDisplayImpl(void* handle)
{
    if (IsCurrentDisplay(handle))
        ActivateDisplay();
}
#endif
