#include "Runtime/Player/HookOwners/GLESPlayerHooks.h"

#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/Player/PlayerLoopHooks.h"

void RegisterGlesPlayerHooks()
{
    GetPlayerLoopHooks().GraphicsCapsHasSRGBReadWrite = &GlesSRGBCapabilityQuery;
}
