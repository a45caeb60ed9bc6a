// Bodies of VorelTests.PhysicsComponentCalls: fixed steps that run the fixed behaviours too.

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/TimeManager.h"

#include "ICallPrototypes.gen.h"

MonoBoolean ICall_VorelTests_PhysicsComponentCalls_FixedStepsWithBehaviours(int32_t count)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager || !GetTimeManagerPtr())
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        GetFixedBehaviourManager().Tick();
        manager->FixedUpdate();
    }
    return true;
}
