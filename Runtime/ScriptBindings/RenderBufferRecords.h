#pragma once

// The check of a script-made RenderBuffer record: its surface is a native pointer of unknown
// origin, so it is accepted only as a surface of the render texture its instance ID names (or,
// with ID 0, as the back buffer: no surface or the device's own back-buffer surfaces).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mono/SharedRecords.h"

class RenderTexture;

// Fills texture and surface and answers true for a valid record; else logs an error and answers false.
bool ResolveScriptRenderBuffer(const ScriptingRenderBuffer& record, RenderTexture*& texture, RenderSurfaceHandle& surface);
