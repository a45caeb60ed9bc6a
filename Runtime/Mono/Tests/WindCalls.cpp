// Bodies of VorelTests.WindCalls: the wind-zone list and the wind it sums.

#include "Runtime/Terrain/WindZone.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <vector>

MonoArray* ICall_VorelTests_WindCalls_ListedZones()
{
    std::vector<int32_t> ids;
    const WindZoneListNode& list = WindZone::GetWindZoneList();
    for (const WindZoneListNode* n = list.First(); n != &list; n = n->Next())
        ids.push_back(n->GetOwner()->GetInstanceID());
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        mono_array_set(array, int32_t, i, ids[i]);
    return array;
}

MonoArray* ICall_VorelTests_WindCalls_WindAt(float cx, float cy, float cz, float ex, float ey, float ez)
{
    const Vector4f wind = ComputeWindForce(WindZone::GetWindZoneList(), AABB(Vector3f(cx, cy, cz), Vector3f(ex, ey, ez)));
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), 4);
    const float values[4] = {wind.x, wind.y, wind.z, wind.w};
    for (size_t i = 0; i < 4; ++i)
        mono_array_set(array, float, i, values[i]);
    return array;
}
