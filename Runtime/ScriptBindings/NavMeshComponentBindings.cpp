// Script calls of the off-mesh link and the nav-mesh obstacle. The receiver is converted first: a
// dead handle or one of another class raises NullReferenceException with an empty message and the
// call does nothing else.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/Transform.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace NavMeshComponentBindingsDetail
{
OffMeshLink& LinkSelf(MonoObject* self) { return *ScriptingObjectToOffMeshLinkOrThrow(self); }
NavMeshObstacle& ObstacleSelf(MonoObject* self) { return *ScriptingObjectToNavMeshObstacleOrThrow(self); }
} // namespace NavMeshComponentBindingsDetail

using namespace NavMeshComponentBindingsDetail;

// ---- OffMeshLink ----

MonoBoolean ICall_VorelEngine_OffMeshLink_get_activated(MonoObject* self) { return LinkSelf(self).GetActivated(); }
void ICall_VorelEngine_OffMeshLink_set_activated(MonoObject* self, MonoBoolean value) { LinkSelf(self).SetActivated(value != 0); }
MonoBoolean ICall_VorelEngine_OffMeshLink_get_occupied(MonoObject* self) { return LinkSelf(self).GetOccupied(); }
float ICall_VorelEngine_OffMeshLink_get_costOverride(MonoObject* self) { return LinkSelf(self).GetCostOverride(); }
void ICall_VorelEngine_OffMeshLink_set_costOverride(MonoObject* self, float value) { LinkSelf(self).SetCostOverride(value); }
MonoBoolean ICall_VorelEngine_OffMeshLink_get_biDirectional(MonoObject* self) { return LinkSelf(self).GetBiDirectional(); }
void ICall_VorelEngine_OffMeshLink_set_biDirectional(MonoObject* self, MonoBoolean value) { LinkSelf(self).SetBiDirectional(value != 0); }
void ICall_VorelEngine_OffMeshLink_UpdatePositions(MonoObject* self) { LinkSelf(self).UpdatePositions(); }

// The layer crosses as a signed word; a negative one is a large index, which the link stores as
// given (the connection it makes then uses no known area).
int32_t ICall_VorelEngine_OffMeshLink_get_navMeshLayer(MonoObject* self) { return static_cast<int32_t>(LinkSelf(self).GetNavMeshLayer()); }
void ICall_VorelEngine_OffMeshLink_set_navMeshLayer(MonoObject* self, int32_t value) { LinkSelf(self).SetNavMeshLayer(static_cast<uint32_t>(value)); }

MonoBoolean ICall_VorelEngine_OffMeshLink_get_autoUpdatePositions(MonoObject* self) { return LinkSelf(self).GetAutoUpdatePositions(); }

void ICall_VorelEngine_OffMeshLink_set_autoUpdatePositions(MonoObject* self, MonoBoolean value)
{
    LinkSelf(self).SetAutoUpdatePositions(value != 0);
}

MonoObject* ICall_VorelEngine_OffMeshLink_get_startTransform(MonoObject* self)
{
    return ObjectToManagedWrapper(LinkSelf(self).GetStartTransform());
}

MonoObject* ICall_VorelEngine_OffMeshLink_get_endTransform(MonoObject* self)
{
    return ObjectToManagedWrapper(LinkSelf(self).GetEndTransform());
}

// A new end is only stored when it differs from the one the link resolves now; the connection is
// not made again here (UpdatePositions or the link's own update does that).
void ICall_VorelEngine_OffMeshLink_set_startTransform(MonoObject* self, MonoObject* value)
{
    OffMeshLink& link = LinkSelf(self);
    Transform* transform = ScriptingObjectToTransform(value);
    if (transform != link.GetStartTransform())
        link.SetStartTransform(transform);
}

void ICall_VorelEngine_OffMeshLink_set_endTransform(MonoObject* self, MonoObject* value)
{
    OffMeshLink& link = LinkSelf(self);
    Transform* transform = ScriptingObjectToTransform(value);
    if (transform != link.GetEndTransform())
        link.SetEndTransform(transform);
}

// ---- NavMeshObstacle ----

float ICall_VorelEngine_NavMeshObstacle_get_height(MonoObject* self) { return ObstacleSelf(self).GetHeight(); }
void ICall_VorelEngine_NavMeshObstacle_set_height(MonoObject* self, float value) { ObstacleSelf(self).SetHeight(value); }
float ICall_VorelEngine_NavMeshObstacle_get_radius(MonoObject* self) { return ObstacleSelf(self).GetRadius(); }
void ICall_VorelEngine_NavMeshObstacle_set_radius(MonoObject* self, float value) { ObstacleSelf(self).SetRadius(value); }
void ICall_VorelEngine_NavMeshObstacle_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = ObstacleSelf(self).GetVelocity(); }
void ICall_VorelEngine_NavMeshObstacle_INTERNAL_set_velocity(MonoObject* self, Vector3f* value) { ObstacleSelf(self).SetVelocity(*value); }
MonoBoolean ICall_VorelEngine_NavMeshObstacle_get_carving(MonoObject* self) { return ObstacleSelf(self).GetCarving(); }
void ICall_VorelEngine_NavMeshObstacle_set_carving(MonoObject* self, MonoBoolean value) { ObstacleSelf(self).SetCarving(value != 0); }
float ICall_VorelEngine_NavMeshObstacle_get_carvingMoveThreshold(MonoObject* self) { return ObstacleSelf(self).GetCarvingMoveThreshold(); }

void ICall_VorelEngine_NavMeshObstacle_set_carvingMoveThreshold(MonoObject* self, float value)
{
    ObstacleSelf(self).SetCarvingMoveThreshold(value);
}

// ---- OffMeshLinkData ----

// The script object of the link with the ID (made when it has none yet); null for 0, an ID that
// resolves to nothing or an object of another class.
MonoObject* ICall_VorelEngine_OffMeshLinkData_GetOffMeshLinkInternal(int32_t instanceID)
{
    return ObjectToManagedWrapper(PPtr<OffMeshLink>::DerefBindingsCopy(instanceID));
}
