// Script calls of wind zones and tree components. A wind zone's setters store the value exactly as
// given (no range check, no effect on the zone list); the wind computation drops a non-finite
// share. A tree holds no data: its data reads null and a set keeps nothing, once the handle is
// known to be a live tree.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace WindZoneBindingsDetail
{
WindZone& ZoneSelf(MonoObject* self) { return *ScriptingObjectToWindZoneOrThrow(self); }
} // namespace WindZoneBindingsDetail

using namespace WindZoneBindingsDetail;

// ---- WindZone ----

int32_t ICall_VorelEngine_WindZone_get_mode(MonoObject* self) { return ZoneSelf(self).GetMode(); }
void ICall_VorelEngine_WindZone_set_mode(MonoObject* self, int32_t value) { ZoneSelf(self).SetMode(value); }
float ICall_VorelEngine_WindZone_get_radius(MonoObject* self) { return ZoneSelf(self).GetRadius(); }
void ICall_VorelEngine_WindZone_set_radius(MonoObject* self, float value) { ZoneSelf(self).SetRadius(value); }
float ICall_VorelEngine_WindZone_get_windMain(MonoObject* self) { return ZoneSelf(self).GetWindMain(); }
void ICall_VorelEngine_WindZone_set_windMain(MonoObject* self, float value) { ZoneSelf(self).SetWindMain(value); }
float ICall_VorelEngine_WindZone_get_windTurbulence(MonoObject* self) { return ZoneSelf(self).GetWindTurbulence(); }
void ICall_VorelEngine_WindZone_set_windTurbulence(MonoObject* self, float value) { ZoneSelf(self).SetWindTurbulence(value); }
float ICall_VorelEngine_WindZone_get_windPulseMagnitude(MonoObject* self) { return ZoneSelf(self).GetWindPulseMagnitude(); }

void ICall_VorelEngine_WindZone_set_windPulseMagnitude(MonoObject* self, float value)
{
    ZoneSelf(self).SetWindPulseMagnitude(value);
}

float ICall_VorelEngine_WindZone_get_windPulseFrequency(MonoObject* self) { return ZoneSelf(self).GetWindPulseFrequency(); }

void ICall_VorelEngine_WindZone_set_windPulseFrequency(MonoObject* self, float value)
{
    ZoneSelf(self).SetWindPulseFrequency(value);
}

// ---- Tree ----

MonoObject* ICall_VorelEngine_Tree_get_data(MonoObject* self)
{
    ScriptingObjectToTreeOrThrow(self);
    return nullptr;
}

void ICall_VorelEngine_Tree_set_data(MonoObject* self, MonoObject*) { ScriptingObjectToTreeOrThrow(self); }
