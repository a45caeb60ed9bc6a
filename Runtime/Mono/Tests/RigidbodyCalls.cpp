// Bodies of VorelTests.RigidbodyCalls: fixed steps of the physics manager and the queued
// joint-break records a test joint stands for.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/TimeManager.h"

#include "ICallPrototypes.gen.h"

MonoBoolean ICall_VorelTests_RigidbodyCalls_FixedSteps(int32_t count)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager || !GetTimeManagerPtr())
        return false;
    for (int32_t i = 0; i < count; ++i)
        manager->FixedUpdate();
    return true;
}

void ICall_VorelTests_RigidbodyCalls_QueueJointBreak(MonoObject* joint, float impulse)
{
    const Object* object = ScriptingObjectToObject(joint);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->GetBrokenJointQueue().push_back(BrokenJointRecord{impulse, object ? object->GetInstanceID() : 0});
}

void ICall_VorelTests_RigidbodyCalls_SendQueuedMessages()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SendQueuedMessages();
}
