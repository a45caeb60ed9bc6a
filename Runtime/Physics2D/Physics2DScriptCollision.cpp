// The script's Collision2D built from a queued 2D contact record for one handler, seen from the
// record's current receiver: the other side's rigidbody and collider, one ContactPoint2D per
// manifold point and the relative velocity. Fields are written at Mono's offsets, array elements
// at Mono's element size, and every reference through the write barrier.

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <cstdint>
#include <cstring>

namespace
{
struct Collision2DLayout
{
    ScriptingClassPtr collisionClass = nullptr;
    ScriptingClassPtr contactClass = nullptr;
    ScriptingValueLayout contact{nullptr};
    size_t rigidbody = 0, collider = 0, contacts = 0, relativeVelocity = 0;
    size_t point = 0, normal = 0, contactCollider = 0, otherCollider = 0;
};

size_t FieldOffsetOf(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetField(klass, name);
    return field ? ScriptingFieldGetOffset(field) : SIZE_MAX;
}

// Found again when the classes change (a reloaded domain); missing classes make no collision.
const Collision2DLayout* GetCollision2DLayout()
{
    static Collision2DLayout cached;
    ScriptingClassPtr collision = GetCommonScriptingClass(kCommonCollision2D);
    ScriptingClassPtr contact = GetCommonScriptingClass(kCommonContactPoint2D);
    if (!collision || !contact)
        return nullptr;
    if (cached.collisionClass != collision || cached.contactClass != contact)
    {
        cached.collisionClass = collision;
        cached.contactClass = contact;
        cached.rigidbody = FieldOffsetOf(collision, "m_Rigidbody");
        cached.collider = FieldOffsetOf(collision, "m_Collider");
        cached.contacts = FieldOffsetOf(collision, "m_Contacts");
        cached.relativeVelocity = FieldOffsetOf(collision, "m_RelativeVelocity");
        cached.contact = ScriptingValueLayout(contact);
        cached.point = cached.contact.FieldOffset("m_Point");
        cached.normal = cached.contact.FieldOffset("m_Normal");
        cached.contactCollider = cached.contact.FieldOffset("m_Collider");
        cached.otherCollider = cached.contact.FieldOffset("m_OtherCollider");
    }
    const Collision2DLayout& l = cached;
    const bool complete = l.rigidbody != SIZE_MAX && l.collider != SIZE_MAX && l.contacts != SIZE_MAX &&
                          l.relativeVelocity != SIZE_MAX && l.point != SIZE_MAX && l.normal != SIZE_MAX &&
                          l.contactCollider != SIZE_MAX && l.otherCollider != SIZE_MAX;
    return complete ? &cached : nullptr;
}

ScriptingObjectPtr CreateCollision2DObject(const void* contact)
{
    const ContactRecord2D* record = static_cast<const ContactRecord2D*>(contact);
    const Collision2DLayout* l = record ? GetCollision2DLayout() : nullptr;
    if (!l)
        return nullptr;
    const Collision2DView view = ViewOfContact(*record);
    // Each handle is looked up once per record; they stay reachable from this frame's stack (the
    // collector scans it conservatively) until they are stored.
    ScriptingObjectPtr collider = ObjectToManagedWrapper(view.collider);
    ScriptingObjectPtr otherCollider = view.pointCount > 0 ? ObjectToManagedWrapper(view.otherCollider) : nullptr;
    ScriptingArrayPtr contacts = NewScriptingArray(l->contactClass, size_t(view.pointCount));
    for (int i = 0; i < view.pointCount; ++i)
    {
        char* element = GetScriptingArrayElementAddress(contacts, size_t(i), l->contact.elementSize);
        std::memcpy(element + l->point, &view.points[i], sizeof(Vector2f));
        std::memcpy(element + l->normal, &view.normal, sizeof(Vector2f));
        StoreScriptingReference(element + l->contactCollider, collider);
        StoreScriptingReference(element + l->otherCollider, otherCollider);
    }
    // Made after the array, which stays reachable from this frame's stack while it is filled.
    ScriptingObjectPtr collision = NewScriptingObject(l->collisionClass);
    char* base = reinterpret_cast<char*>(collision);
    StoreScriptingReference(base + l->rigidbody, ObjectToManagedWrapper(view.rigidbody));
    StoreScriptingReference(base + l->collider, collider);
    StoreScriptingReference(base + l->contacts, reinterpret_cast<ScriptingObjectPtr>(contacts));
    std::memcpy(base + l->relativeVelocity, &view.relativeVelocity, sizeof(Vector2f));
    return collision;
}
}

void RegisterPhysics2DScriptingHooks() { GetScriptingNeighbourHooks().CreateCollision2D = &CreateCollision2DObject; }
