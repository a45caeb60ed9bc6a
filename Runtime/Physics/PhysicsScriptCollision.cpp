// The script's Collision built from a contact record, seen from the body on the record's side:
// the other body's rigidbody and collider, the relative velocity, and one ContactPoint per point.
// Fields are written at Mono's offsets, array elements at Mono's element size, and every
// reference through the write barrier.

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsReports.h"
#include "Runtime/Physics/Rigidbody.h"

#include <cstring>

namespace
{
struct CollisionLayout
{
    ScriptingClassPtr collisionClass = nullptr;
    ScriptingClassPtr contactClass = nullptr;
    ScriptingValueLayout contact{nullptr};
    size_t relativeVelocity = 0, rigidbody = 0, collider = 0, contacts = 0;
    size_t point = 0, normal = 0, thisCollider = 0, otherCollider = 0;
};

size_t ObjectFieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetField(klass, name);
    return field ? ScriptingFieldGetOffset(field) : SIZE_MAX;
}

// Found again when the classes change (a reloaded domain); null classes make no collision.
const CollisionLayout* GetCollisionLayout()
{
    static CollisionLayout cached;
    ScriptingClassPtr collision = GetCommonScriptingClass(kCommonCollision);
    ScriptingClassPtr contact = GetCommonScriptingClass(kCommonContactPoint);
    if (!collision || !contact)
        return nullptr;
    if (cached.collisionClass != collision || cached.contactClass != contact)
    {
        cached.collisionClass = collision;
        cached.contactClass = contact;
        cached.relativeVelocity = ObjectFieldOffset(collision, "m_RelativeVelocity");
        cached.rigidbody = ObjectFieldOffset(collision, "m_Rigidbody");
        cached.collider = ObjectFieldOffset(collision, "m_Collider");
        cached.contacts = ObjectFieldOffset(collision, "m_Contacts");
        cached.contact = ScriptingValueLayout(contact);
        cached.point = cached.contact.FieldOffset("m_Point");
        cached.normal = cached.contact.FieldOffset("m_Normal");
        cached.thisCollider = cached.contact.FieldOffset("m_ThisCollider");
        cached.otherCollider = cached.contact.FieldOffset("m_OtherCollider");
    }
    const CollisionLayout& l = cached;
    const bool complete = l.relativeVelocity != SIZE_MAX && l.rigidbody != SIZE_MAX && l.collider != SIZE_MAX &&
                          l.contacts != SIZE_MAX && l.point != SIZE_MAX && l.normal != SIZE_MAX &&
                          l.thisCollider != SIZE_MAX && l.otherCollider != SIZE_MAX;
    return complete ? &cached : nullptr;
}
}

_MonoObject* PhysicsModule::CreateScriptCollision(const void* contactPair)
{
    const ContactRecord* record = static_cast<const ContactRecord*>(contactPair);
    const CollisionLayout* l = record ? GetCollisionLayout() : nullptr;
    if (!l)
        return nullptr;
    const bool fromB = record->side == 1;
    // The other body is the one of the opposite side.
    Rigidbody* otherBody = fromB ? record->rigidbodyA : record->rigidbodyB;
    Collider* otherCollider = fromB ? record->colliderA : record->colliderB;
    const Vector3f velocity = fromB ? record->relativeVelocity : -record->relativeVelocity;

    ScriptingArrayPtr contacts = NewScriptingArray(l->contactClass, record->points.size());
    size_t index = 0;
    for (const ContactPointRecord& point : record->points)
    {
        char* element = GetScriptingArrayElementAddress(contacts, index++, l->contact.elementSize);
        const Vector3f normal = fromB ? -point.normal : point.normal;
        std::memcpy(element + l->point, &point.point, sizeof(Vector3f));
        std::memcpy(element + l->normal, &normal, sizeof(Vector3f));
        StoreScriptingReference(element + l->thisCollider, ObjectToManagedWrapper(fromB ? point.colliderB : point.colliderA));
        StoreScriptingReference(element + l->otherCollider, ObjectToManagedWrapper(fromB ? point.colliderA : point.colliderB));
    }
    // Made after the array, which stays reachable from this frame's stack while it is filled.
    ScriptingObjectPtr collision = NewScriptingObject(l->collisionClass);
    char* base = reinterpret_cast<char*>(collision);
    std::memcpy(base + l->relativeVelocity, &velocity, sizeof(Vector3f));
    StoreScriptingReference(base + l->rigidbody, ObjectToManagedWrapper(otherBody));
    StoreScriptingReference(base + l->collider, ObjectToManagedWrapper(otherCollider));
    StoreScriptingReference(base + l->contacts, reinterpret_cast<ScriptingObjectPtr>(contacts));
    return collision;
}
