#include "Classes/AppState/PlatformEngineHooks.h"

namespace PlatformEngineHooksDetail
{
PlatformEngineHooks gHooks;
}

PlatformEngineHooks& GetPlatformEngineHooks()
{
    return PlatformEngineHooksDetail::gHooks;
}
