// Script calls of the navigation agent. Each converts its receiver (a dead handle or one of another
// class raises NullReferenceException with an empty message and does nothing) and calls the
// component, which logs and answers the neutral value while the agent has no crowd slot.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/ScriptBindings/NavMeshBindings.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>

#include <cstddef>

static_assert(sizeof(ScriptingOffMeshLinkData) == sizeof(OffMeshLinkData) &&
                  offsetof(ScriptingOffMeshLinkData, m_Valid) == offsetof(OffMeshLinkData, valid) &&
                  offsetof(ScriptingOffMeshLinkData, m_Activated) == offsetof(OffMeshLinkData, activated) &&
                  offsetof(ScriptingOffMeshLinkData, m_InstanceID) == offsetof(OffMeshLinkData, instanceID) &&
                  offsetof(ScriptingOffMeshLinkData, m_LinkType) == offsetof(OffMeshLinkData, linkType) &&
                  offsetof(ScriptingOffMeshLinkData, m_StartPos) == offsetof(OffMeshLinkData, startPos) &&
                  offsetof(ScriptingOffMeshLinkData, m_EndPos) == offsetof(OffMeshLinkData, endPos),
              "the script link record has the layout of the agent's");

namespace NavMeshAgentBindingsDetail
{
NavMeshAgent& AgentSelf(MonoObject* self) { return *ScriptingObjectToNavMeshAgentOrThrow(self); }

// The record of a path argument; a null path, or one whose record was released, raises
// NullReferenceException "(null)".
NavMeshPath& PathArgument(MonoObject* path)
{
    NavMeshPath* record = ScriptNavMeshPathRecord(path);
    if (!record)
        RaiseNullException("(null)");
    return *record;
}

// Agent queries start from the reset hit, so a refused query leaves a defined record.
NavMeshHit& ResetHit(ScriptingNavMeshHit* hit)
{
    NavMeshHit& native = *reinterpret_cast<NavMeshHit*>(hit);
    native.Reset();
    return native;
}

ScriptingOffMeshLinkData ToScripting(const OffMeshLinkData& data)
{
    ScriptingOffMeshLinkData result;
    std::memcpy(&result, &data, sizeof result);
    return result;
}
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

void ICall_VorelEngine_NavMeshAgent_INTERNAL_get_nextPosition(MonoObject* self, Vector3f* value) { *value = AgentSelf(self).GetNextPosition(); }
void ICall_VorelEngine_NavMeshAgent_INTERNAL_set_nextPosition(MonoObject* self, Vector3f* value) { AgentSelf(self).SetNextPosition(*value); }
void ICall_VorelEngine_NavMeshAgent_INTERNAL_get_steeringTarget(MonoObject* self, Vector3f* value) { *value = AgentSelf(self).GetSteeringTarget(); }
void ICall_VorelEngine_NavMeshAgent_INTERNAL_get_desiredVelocity(MonoObject* self, Vector3f* value) { *value = AgentSelf(self).GetDesiredVelocity(); }
void ICall_VorelEngine_NavMeshAgent_INTERNAL_get_pathEndPosition(MonoObject* self, Vector3f* value) { *value = AgentSelf(self).GetPathEndPosition(); }
float ICall_VorelEngine_NavMeshAgent_get_baseOffset(MonoObject* self) { return AgentSelf(self).GetBaseOffset(); }
void ICall_VorelEngine_NavMeshAgent_set_baseOffset(MonoObject* self, float value) { AgentSelf(self).SetBaseOffset(value); }
MonoBoolean ICall_VorelEngine_NavMeshAgent_get_isOnOffMeshLink(MonoObject* self) { return AgentSelf(self).IsOnOffMeshLink(); }

void ICall_VorelEngine_NavMeshAgent_ActivateCurrentOffMeshLink(MonoObject* self, MonoBoolean activated)
{
    AgentSelf(self).ActivateCurrentOffMeshLink(activated != 0);
}

void ICall_VorelEngine_NavMeshAgent_CompleteOffMeshLink(MonoObject* self) { AgentSelf(self).CompleteOffMeshLink(); }
MonoBoolean ICall_VorelEngine_NavMeshAgent_get_autoTraverseOffMeshLink(MonoObject* self) { return AgentSelf(self).GetAutoTraverseOffMeshLink(); }

void ICall_VorelEngine_NavMeshAgent_set_autoTraverseOffMeshLink(MonoObject* self, MonoBoolean value)
{
    AgentSelf(self).SetAutoTraverseOffMeshLink(value != 0);
}

MonoBoolean ICall_VorelEngine_NavMeshAgent_get_autoBraking(MonoObject* self) { return AgentSelf(self).GetAutoBraking(); }
void ICall_VorelEngine_NavMeshAgent_set_autoBraking(MonoObject* self, MonoBoolean value) { AgentSelf(self).SetAutoBraking(value != 0); }
MonoBoolean ICall_VorelEngine_NavMeshAgent_get_autoRepath(MonoObject* self) { return AgentSelf(self).GetAutoRepath(); }
void ICall_VorelEngine_NavMeshAgent_set_autoRepath(MonoObject* self, MonoBoolean value) { AgentSelf(self).SetAutoRepath(value != 0); }
void ICall_VorelEngine_NavMeshAgent_INTERNAL_CALL_Move(MonoObject* self, Vector3f* offset) { AgentSelf(self).Move(*offset); }
void ICall_VorelEngine_NavMeshAgent_SetLayerCost(MonoObject* self, int32_t layer, float cost) { AgentSelf(self).SetLayerCost(layer, cost); }
float ICall_VorelEngine_NavMeshAgent_GetLayerCost(MonoObject* self, int32_t layer) { return AgentSelf(self).GetLayerCost(layer); }

// The mask crosses as a signed word: -1 is every layer.
int32_t ICall_VorelEngine_NavMeshAgent_get_walkableMask(MonoObject* self) { return static_cast<int32_t>(AgentSelf(self).GetWalkableMask()); }
void ICall_VorelEngine_NavMeshAgent_set_walkableMask(MonoObject* self, int32_t value) { AgentSelf(self).SetWalkableMask(static_cast<uint32_t>(value)); }

float ICall_VorelEngine_NavMeshAgent_get_angularSpeed(MonoObject* self) { return AgentSelf(self).GetAngularSpeed(); }
void ICall_VorelEngine_NavMeshAgent_set_angularSpeed(MonoObject* self, float value) { AgentSelf(self).SetAngularSpeed(value); }
float ICall_VorelEngine_NavMeshAgent_get_acceleration(MonoObject* self) { return AgentSelf(self).GetAcceleration(); }
void ICall_VorelEngine_NavMeshAgent_set_acceleration(MonoObject* self, float value) { AgentSelf(self).SetAcceleration(value); }
MonoBoolean ICall_VorelEngine_NavMeshAgent_get_updatePosition(MonoObject* self) { return AgentSelf(self).GetUpdatePosition(); }
void ICall_VorelEngine_NavMeshAgent_set_updatePosition(MonoObject* self, MonoBoolean value) { AgentSelf(self).SetUpdatePosition(value != 0); }
MonoBoolean ICall_VorelEngine_NavMeshAgent_get_updateRotation(MonoObject* self) { return AgentSelf(self).GetUpdateRotation(); }
void ICall_VorelEngine_NavMeshAgent_set_updateRotation(MonoObject* self, MonoBoolean value) { AgentSelf(self).SetUpdateRotation(value != 0); }
float ICall_VorelEngine_NavMeshAgent_get_radius(MonoObject* self) { return AgentSelf(self).GetRadius(); }
void ICall_VorelEngine_NavMeshAgent_set_radius(MonoObject* self, float value) { AgentSelf(self).SetRadius(value); }
float ICall_VorelEngine_NavMeshAgent_get_height(MonoObject* self) { return AgentSelf(self).GetHeight(); }
void ICall_VorelEngine_NavMeshAgent_set_height(MonoObject* self, float value) { AgentSelf(self).SetHeight(value); }
int32_t ICall_VorelEngine_NavMeshAgent_get_obstacleAvoidanceType(MonoObject* self) { return AgentSelf(self).GetObstacleAvoidanceType(); }
void ICall_VorelEngine_NavMeshAgent_set_obstacleAvoidanceType(MonoObject* self, int32_t value) { AgentSelf(self).SetObstacleAvoidanceType(value); }
int32_t ICall_VorelEngine_NavMeshAgent_get_avoidancePriority(MonoObject* self) { return AgentSelf(self).GetAvoidancePriority(); }
void ICall_VorelEngine_NavMeshAgent_set_avoidancePriority(MonoObject* self, int32_t value) { AgentSelf(self).SetAvoidancePriority(value); }

ScriptingOffMeshLinkData ICall_VorelEngine_NavMeshAgent_GetCurrentOffMeshLinkDataInternal(MonoObject* self)
{
    OffMeshLinkData data;
    AgentSelf(self).GetCurrentOffMeshLinkData(data);
    return ToScripting(data);
}

ScriptingOffMeshLinkData ICall_VorelEngine_NavMeshAgent_GetNextOffMeshLinkDataInternal(MonoObject* self)
{
    OffMeshLinkData data;
    AgentSelf(self).GetNextOffMeshLinkData(data);
    return ToScripting(data);
}

MonoBoolean ICall_VorelEngine_NavMeshAgent_SetPath(MonoObject* self, MonoObject* path)
{
    NavMeshAgent& agent = AgentSelf(self);
    return agent.SetPath(PathArgument(path));
}

void ICall_VorelEngine_NavMeshAgent_CopyPathTo(MonoObject* self, MonoObject* path)
{
    NavMeshAgent& agent = AgentSelf(self);
    agent.CopyPathTo(PathArgument(path));
}

MonoBoolean ICall_VorelEngine_NavMeshAgent_FindClosestEdge(MonoObject* self, ScriptingNavMeshHit* hit)
{
    NavMeshAgent& agent = AgentSelf(self);
    return agent.FindClosestEdge(ResetHit(hit));
}

MonoBoolean ICall_VorelEngine_NavMeshAgent_INTERNAL_CALL_Raycast(MonoObject* self, Vector3f* targetPosition, ScriptingNavMeshHit* hit)
{
    NavMeshAgent& agent = AgentSelf(self);
    return agent.Raycast(*targetPosition, ResetHit(hit));
}

// A null path (or one whose record was released) answers false without a query.
MonoBoolean ICall_VorelEngine_NavMeshAgent_INTERNAL_CALL_CalculatePathInternal(MonoObject* self, Vector3f* targetPosition, MonoObject* path)
{
    NavMeshAgent& agent = AgentSelf(self);
    NavMeshPath* record = ScriptNavMeshPathRecord(path);
    return record && agent.CalculatePolygonPath(*targetPosition, *record);
}

// The mask crosses as a signed word: -1 is every layer.
MonoBoolean ICall_VorelEngine_NavMeshAgent_SamplePathPosition(MonoObject* self, int32_t passableMask, float maxDistance,
                                                            ScriptingNavMeshHit* hit)
{
    NavMeshAgent& agent = AgentSelf(self);
    return agent.SamplePathPosition(static_cast<uint32_t>(passableMask), maxDistance, ResetHit(hit));
}
