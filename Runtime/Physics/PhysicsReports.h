#pragma once

// The records the kit's callbacks queue during a simulation step and the three report objects
// the physics manager installs in the active scene. The objects record only while the manager has
// the recording window open (around its simulate and fetch calls): the kit also reports ends and
// leaves at once when a shape or actor is released, while its collider is being destroyed, and
// such records would name it after it is gone. PhysicsManager::SendQueuedMessages empties them.

#include "Platform/PhysicsKit/NxPhysics.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>
#include <vector>

class Collider;
class Rigidbody;

struct TriggerRecord
{
    int32_t status; // kit trigger status: 1 enter, 2 leave, 4 stay
    Collider* trigger;
    Collider* other;
};

struct ContactPointRecord
{
    Collider* colliderA;
    Collider* colliderB;
    Vector3f point;
    Vector3f normal;
};

// A record's points: a run of the queue's point pool, valid from the end of the step until the
// queue is emptied.
struct ContactPointSpan
{
    const ContactPointRecord* first = nullptr;
    uint32_t count = 0;
    const ContactPointRecord* begin() const { return first; }
    const ContactPointRecord* end() const { return first + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
};

struct ContactRecord
{
    uint32_t events; // kit contact events: 2 start touch, 4 end touch, 8 touch
    uint8_t side;    // the body the message is delivered to: 0 body A, 1 body B
    Rigidbody* rigidbodyA;
    Rigidbody* rigidbodyB;
    Collider* colliderA;
    Collider* colliderB;
    Vector3f sumNormalForce;
    Vector3f sumFrictionForce;
    Vector3f relativeVelocity;
    uint32_t firstPoint; // in the queue's point pool
    ContactPointSpan points;
};

struct BrokenJointRecord
{
    float impulse;
    int32_t jointInstanceID;
};

// The recording window of the report objects.
void SetPhysicsReportsRecording(bool recording);
bool GetPhysicsReportsRecording();

typedef std::vector<TriggerRecord> TriggerQueue;
// The step's contact records and their points in one pool each: emptying keeps the storage, so a
// step with no more contacts than before allocates nothing.
struct ContactQueue
{
    std::vector<ContactRecord> records;
    std::vector<ContactPointRecord> points;
    bool empty() const { return records.empty(); }
    void clear()
    {
        records.clear();
        points.clear();
    }
    // Points every record's span at the pool, once recording is over.
    void Seal()
    {
        for (ContactRecord& record : records)
            record.points.first = points.data() + record.firstPoint;
    }
};
typedef std::vector<BrokenJointRecord> BrokenJointQueue;

// The active scene's user trigger report, bound to the manager's trigger queue.
class TriggerMessage : public NxUserTriggerReport
{
public:
    explicit TriggerMessage(TriggerQueue& queue) : m_Queue(&queue) {}
    void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) override;
    TriggerQueue& GetQueue() const { return *m_Queue; }

private:
    TriggerQueue* m_Queue;
};

// The active scene's user contact report, bound to the manager's contact queue.
class ContactMessage : public NxUserContactReport
{
public:
    explicit ContactMessage(ContactQueue& queue) : m_Queue(&queue) {}
    void onContactNotify(NxContactPair& pair, NxU32 events) override;
    ContactQueue& GetQueue() const { return *m_Queue; }

private:
    ContactQueue* m_Queue;
};

// The active scene's user notify, bound to the manager's joint-break queue; wake and sleep
// notifications do nothing.
class BrokenJointMessage : public NxUserNotify
{
public:
    explicit BrokenJointMessage(BrokenJointQueue& queue) : m_Queue(&queue) {}
    bool onJointBreak(NxReal breakingImpulse, NxJoint& brokenJoint) override;
    void onWake(NxActor**, NxU32) override {}
    void onSleep(NxActor**, NxU32) override {}
    BrokenJointQueue& GetQueue() const { return *m_Queue; }

private:
    BrokenJointQueue* m_Queue;
};
