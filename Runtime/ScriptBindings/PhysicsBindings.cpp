// Bodies of the VorelEngine.Physics settings calls over the physics manager of slot 9. Without a
// manager the getters answer what the manager answers without a kit and the setters do nothing.
// Main thread only.

#include "Runtime/Physics/PhysicsManager.h"

#include "ICallPrototypes.gen.h"

namespace
{
template<class Read, class Fallback>
auto ReadPhysics(Read read, Fallback fallback) -> decltype(fallback)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager ? read(*manager) : fallback;
}

template<class Write>
void WritePhysics(Write write)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        write(*manager);
}
}

void ICall_VorelEngine_Physics_INTERNAL_get_gravity(Vector3f* value)
{
    *value = ReadPhysics([](const PhysicsManager& m) { return m.GetGravity(); }, Vector3f(0, -9.81f, 0));
}
void ICall_VorelEngine_Physics_INTERNAL_set_gravity(Vector3f* value)
{
    WritePhysics([&](PhysicsManager& m) { m.SetGravity(*value); });
}

float ICall_VorelEngine_Physics_get_minPenetrationForPenalty()
{
    return ReadPhysics([](const PhysicsManager& m) { return m.GetMinPenetrationForPenalty(); },
                       PhysicsManager::kNoKitMinPenetration);
}
void ICall_VorelEngine_Physics_set_minPenetrationForPenalty(float value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetMinPenetrationForPenalty(value); });
}

float ICall_VorelEngine_Physics_get_bounceThreshold()
{
    return ReadPhysics([](const PhysicsManager& m) { return m.GetBounceThreshold(); }, PhysicsManager::kNoKitBounceThreshold);
}
void ICall_VorelEngine_Physics_set_bounceThreshold(float value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetBounceThreshold(value); });
}

float ICall_VorelEngine_Physics_get_sleepVelocity()
{
    return ReadPhysics([](const PhysicsManager& m) { return m.GetSleepVelocity(); }, PhysicsManager::kNoKitSleepVelocity);
}
void ICall_VorelEngine_Physics_set_sleepVelocity(float value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetSleepVelocity(value); });
}

float ICall_VorelEngine_Physics_get_sleepAngularVelocity()
{
    return ReadPhysics([](const PhysicsManager& m) { return m.GetSleepAngularVelocity(); },
                       PhysicsManager::kNoKitSleepAngularVelocity);
}
void ICall_VorelEngine_Physics_set_sleepAngularVelocity(float value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetSleepAngularVelocity(value); });
}

float ICall_VorelEngine_Physics_get_maxAngularVelocity()
{
    return ReadPhysics([](const PhysicsManager& m) { return m.GetMaxAngularVelocity(); },
                       PhysicsManager::kNoKitMaxAngularVelocity);
}
void ICall_VorelEngine_Physics_set_maxAngularVelocity(float value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetMaxAngularVelocity(value); });
}

int32_t ICall_VorelEngine_Physics_get_solverIterationCount()
{
    return ReadPhysics([](const PhysicsManager& m) { return int32_t(m.GetSolverIterationCount()); },
                       int32_t(PhysicsManager::kDefaultSolverIterations));
}
void ICall_VorelEngine_Physics_set_solverIterationCount(int32_t value)
{
    WritePhysics([=](PhysicsManager& m) { m.SetSolverIterationCount(value); });
}

// The penalty force has no kit counterpart: it reads 0 and setting it does nothing.
float ICall_VorelEngine_Physics_get_penetrationPenaltyForce() { return 0.0f; }
void ICall_VorelEngine_Physics_set_penetrationPenaltyForce(float) {}

void ICall_VorelEngine_Physics_IgnoreLayerCollision(int32_t layer1, int32_t layer2, MonoBoolean ignore)
{
    WritePhysics([=](PhysicsManager& m) { m.IgnoreLayerCollision(layer1, layer2, ignore != 0); });
}

MonoBoolean ICall_VorelEngine_Physics_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    return ReadPhysics([=](const PhysicsManager& m) { return m.GetIgnoreLayerCollision(layer1, layer2); }, false);
}
