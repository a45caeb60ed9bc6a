#include "Runtime/GraphicsDevice/GLESPlayerHooks.h"

#include "Runtime/GraphicsDevice/GLESCaps.h"
#include "Runtime/Player/PlayerLoopHooks.h"

void RegisterGlesPlayerHooks()
{
    GetPlayerLoopHooks().GraphicsCapsHasSRGBReadWrite = &GlesSRGBCapabilityQuery;
}
