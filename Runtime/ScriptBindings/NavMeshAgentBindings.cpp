// Script calls of the navigation agent. Each converts its receiver (a dead handle or one of another
// class raises NullReferenceException with an empty message and does nothing) and calls the
// component, which logs and answers the neutral value while the agent has no crowd slot.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Navigation/NavMeshAgent.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace NavMeshAgentBindingsDetail
{
NavMeshAgent& AgentSelf(MonoObject* self) { return *ScriptingObjectToNavMeshAgentOrThrow(self); }
} // namespace NavMeshAgentBindingsDetail

using namespace NavMeshAgentBindingsDetail;

MonoBoolean ICall_VorelEngine_NavMeshAgent_INTERNAL_CALL_SetDestination(MonoObject* self, Vector3f* target)
{
    return AgentSelf(self).SetDestination(*target);
}

void ICall_VorelEngine_NavMeshAgent_INTERNAL_get_destination(MonoObject* self, Vector3f* value)
{
    *value = AgentSelf(self).GetDestination();
}

void ICall_VorelEngine_NavMeshAgent_INTERNAL_set_destination(MonoObject* self, Vector3f* value)
{
    AgentSelf(self).SetDestination(*value);
}

float ICall_VorelEngine_NavMeshAgent_get_stoppingDistance(MonoObject* self) { return AgentSelf(self).GetStoppingDistance(); }
void ICall_VorelEngine_NavMeshAgent_set_stoppingDistance(MonoObject* self, float value) { AgentSelf(self).SetStoppingDistance(value); }
void ICall_VorelEngine_NavMeshAgent_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = AgentSelf(self).GetVelocity(); }
void ICall_VorelEngine_NavMeshAgent_INTERNAL_set_velocity(MonoObject* self, Vector3f* value) { AgentSelf(self).SetVelocity(*value); }
float ICall_VorelEngine_NavMeshAgent_get_remainingDistance(MonoObject* self) { return AgentSelf(self).GetRemainingDistance(); }
MonoBoolean ICall_VorelEngine_NavMeshAgent_get_hasPath(MonoObject* self) { return AgentSelf(self).HasPath(); }
MonoBoolean ICall_VorelEngine_NavMeshAgent_get_pathPending(MonoObject* self) { return AgentSelf(self).PathPending(); }
MonoBoolean ICall_VorelEngine_NavMeshAgent_get_isPathStale(MonoObject* self) { return AgentSelf(self).IsPathStale(); }
int32_t ICall_VorelEngine_NavMeshAgent_get_pathStatus(MonoObject* self) { return AgentSelf(self).GetPathStatus(); }
float ICall_VorelEngine_NavMeshAgent_get_speed(MonoObject* self) { return AgentSelf(self).GetSpeed(); }
void ICall_VorelEngine_NavMeshAgent_set_speed(MonoObject* self, float value) { AgentSelf(self).SetSpeed(value); }

MonoBoolean ICall_VorelEngine_NavMeshAgent_INTERNAL_CALL_Warp(MonoObject* self, Vector3f* position)
{
    return AgentSelf(self).Warp(*position);
}

void ICall_VorelEngine_NavMeshAgent_Stop(MonoObject* self, MonoBoolean stopUpdates) { AgentSelf(self).Stop(stopUpdates != 0); }
void ICall_VorelEngine_NavMeshAgent_Resume(MonoObject* self) { AgentSelf(self).Resume(); }
void ICall_VorelEngine_NavMeshAgent_ResetPath(MonoObject* self) { AgentSelf(self).ResetPath(); }
