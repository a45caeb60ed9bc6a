#include "Runtime/Particles/WindZoneList.h"

namespace
{
const WindZoneProvider* s_Provider = nullptr;
}

void SetWindZoneProvider(const WindZoneProvider* provider) { s_Provider = provider; }

WindZoneList GetWindZoneList() { return WindZoneList(s_Provider); }
