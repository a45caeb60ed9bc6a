#include "Runtime/Physics/PhysicsReports.h"

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
bool s_Recording = false;

Collider* ColliderOfShape(const NxShape* shape) { return shape ? static_cast<Collider*>(shape->userData) : nullptr; }

Collider* FirstCollider(const NxActor* actor)
{
    return actor && actor->getNbShapes() ? ColliderOfShape(actor->getShapes()[0]) : nullptr;
}

Vector3f DynamicVelocity(const NxActor* actor)
{
    if (!actor || !actor->isDynamic())
        return Vector3f(0, 0, 0);
    const NxVec3 v = actor->getLinearVelocity();
    return Vector3f(v.x, v.y, v.z);
}
}

void SetPhysicsReportsRecording(bool recording) { s_Recording = recording; }
bool GetPhysicsReportsRecording() { return s_Recording; }

void TriggerMessage::onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status)
{
    Collider* trigger = ColliderOfShape(&triggerShape);
    Collider* other = ColliderOfShape(&otherShape);
    // A shape without a collider (made by other code) has nobody to tell.
    if (!s_Recording || !trigger || !other)
        return;
    m_Queue->push_back(TriggerRecord{int32_t(status), trigger, other});
}

void ContactMessage::onContactNotify(NxContactPair& pair, NxU32 events)
{
    if (!s_Recording)
        return;
    NxActor* a = pair.actors[0];
    NxActor* b = pair.actors[1];
    m_Queue->records.emplace_back();
    ContactRecord& record = m_Queue->records.back();
    record.events = events;
    record.side = 0;
    record.rigidbodyA = a && !pair.isDeletedActor[0] ? static_cast<Rigidbody*>(a->userData) : nullptr;
    record.rigidbodyB = b && !pair.isDeletedActor[1] ? static_cast<Rigidbody*>(b->userData) : nullptr;
    record.colliderA = pair.isDeletedActor[0] ? nullptr : FirstCollider(a);
    record.colliderB = pair.isDeletedActor[1] ? nullptr : FirstCollider(b);
    record.sumNormalForce = Vector3f(pair.sumNormalForce.x, pair.sumNormalForce.y, pair.sumNormalForce.z);
    record.sumFrictionForce = Vector3f(pair.sumFrictionForce.x, pair.sumFrictionForce.y, pair.sumFrictionForce.z);
    record.relativeVelocity = DynamicVelocity(a) - DynamicVelocity(b);
    record.firstPoint = uint32_t(m_Queue->points.size());
    record.points = ContactPointSpan();
    if (!pair.patches)
        return;
    for (NxU32 p = 0; p < pair.patchCount; ++p)
    {
        const NxContactPatch& patch = pair.patches[p];
        Collider* colliderA = pair.isDeletedActor[0] ? nullptr : ColliderOfShape(patch.shapes[0]);
        Collider* colliderB = pair.isDeletedActor[1] ? nullptr : ColliderOfShape(patch.shapes[1]);
        const Vector3f normal(patch.normal.x, patch.normal.y, patch.normal.z);
        for (NxU32 i = 0; i < patch.pointCount && patch.points; ++i)
        {
            const NxVec3& point = patch.points[i].point;
            m_Queue->points.push_back(ContactPointRecord{colliderA, colliderB, Vector3f(point.x, point.y, point.z), normal});
            ++record.points.count;
        }
    }
}

// The kit releases the joint when this answers true: the component only forgets it, and is told
// (and destroyed) after the step.
bool BrokenJointMessage::onJointBreak(NxReal breakingImpulse, NxJoint& brokenJoint)
{
    Joint* joint = static_cast<Joint*>(brokenJoint.userData);
    if (joint)
        joint->ForgetBrokenKitJoint();
    m_Queue->push_back(BrokenJointRecord{breakingImpulse, joint ? joint->GetInstanceID() : 0});
    return true;
}
