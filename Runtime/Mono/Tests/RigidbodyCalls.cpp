// Bodies of VorelTests.RigidbodyCalls: fixed steps of the physics manager, the queued
// joint-break records a test joint stands for, and the timed deliveries of the benchmarks.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/TimeManager.h"

#include "ICallPrototypes.gen.h"

#include <chrono>
#include <vector>

namespace
{
std::vector<GameObject*> GameObjectsOf(MonoArray* array)
{
    std::vector<GameObject*> objects;
    for (size_t i = 0, n = GetScriptingArrayLength(array); i < n; ++i)
        if (GameObject* go = ScriptingObjectTo<GameObject>(GetScriptingArrayObjectElement(array, i)))
            objects.push_back(go);
    return objects;
}

// The contact records of one simulated step, kept for replaying their delivery.
ContactQueue s_ContactSnapshot;

double NowNanoseconds()
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}
}

MonoBoolean ICall_VorelTests_RigidbodyCalls_FixedSteps(int32_t count)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager || !GetTimeManagerPtr())
        return false;
    for (int32_t i = 0; i < count; ++i)
        manager->FixedUpdate();
    return true;
}

void ICall_VorelTests_RigidbodyCalls_AdvanceFrame(float seconds)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->AdvanceFrameClockTo(time->GetCurTime() + double(seconds));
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

double ICall_VorelTests_RigidbodyCalls_DeliverContactRecordsNanoseconds(MonoArray* array, int32_t rounds)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const std::vector<GameObject*> objects = GameObjectsOf(array);
    if (!manager || rounds <= 0)
        return 0;
    double total = 0;
    for (int32_t r = 0; r < rounds; ++r)
    {
        ContactQueue& queue = manager->GetContactQueue();
        for (GameObject* go : objects)
        {
            ContactRecord record{};
            record.events = NX_NOTIFY_ON_START_TOUCH;
            record.rigidbodyA = go->QueryComponent<Rigidbody>();
            queue.records.push_back(record);
        }
        const double start = NowNanoseconds();
        manager->SendQueuedMessages();
        total += NowNanoseconds() - start;
    }
    return total / rounds;
}

double ICall_VorelTests_RigidbodyCalls_SendNullCollisionsNanoseconds(MonoArray* array, int32_t rounds)
{
    const std::vector<GameObject*> objects = GameObjectsOf(array);
    if (rounds <= 0)
        return 0;
    const double start = NowNanoseconds();
    for (int32_t r = 0; r < rounds; ++r)
        for (GameObject* go : objects)
        {
            MessageData data(kMessageParamCollision, 0);
            go->SendMessage(Messages::OnCollisionEnter, data);
        }
    return (NowNanoseconds() - start) / rounds;
}

int32_t ICall_VorelTests_RigidbodyCalls_SnapshotContacts()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    NxScene* scene = GetPhysicsScene();
    if (!manager || !scene || !GetTimeManagerPtr())
        return -1;
    // One step as the manager simulates it, its records kept instead of delivered.
    {
        PhysicsSceneMutation lock;
        SetPhysicsReportsRecording(true);
        scene->simulate(GetTimeManager().GetFixedDeltaTime());
        scene->flushStream();
        scene->fetchResults(NX_RIGID_BODY_FINISHED, true, nullptr);
        SetPhysicsReportsRecording(false);
    }
    s_ContactSnapshot = manager->GetContactQueue();
    manager->GetContactQueue().clear();
    manager->GetTriggerQueue().clear();
    return int32_t(s_ContactSnapshot.records.size());
}

void ICall_VorelTests_RigidbodyCalls_ClearContactSnapshot() { s_ContactSnapshot = ContactQueue(); }

double ICall_VorelTests_RigidbodyCalls_DeliverSnapshotNanoseconds(int32_t rounds)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager || rounds <= 0)
        return 0;
    double total = 0;
    for (int32_t r = 0; r < rounds; ++r)
    {
        manager->GetContactQueue() = s_ContactSnapshot;
        const double start = NowNanoseconds();
        manager->SendQueuedMessages();
        total += NowNanoseconds() - start;
    }
    return total / rounds;
}
