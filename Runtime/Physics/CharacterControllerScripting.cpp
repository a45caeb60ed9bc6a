// The script's ControllerColliderHit of one controller hit: the controller and the collider
// (references, through the write barrier), point, normal, move direction, move length and a push
// flag of 0, each at Mono's offset of its field.

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Physics/CharacterController.h"

#include <cstdint>
#include <cstring>

namespace
{
struct ControllerHitLayout
{
    ScriptingClassPtr klass = nullptr;
    size_t controller = SIZE_MAX, collider = SIZE_MAX, point = SIZE_MAX, normal = SIZE_MAX, moveDirection = SIZE_MAX,
           moveLength = SIZE_MAX, push = SIZE_MAX;
    bool Complete() const
    {
        return controller != SIZE_MAX && collider != SIZE_MAX && point != SIZE_MAX && normal != SIZE_MAX &&
               moveDirection != SIZE_MAX && moveLength != SIZE_MAX && push != SIZE_MAX;
    }
};

size_t ControllerHitFieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetField(klass, name);
    return field ? ScriptingFieldGetOffset(field) : SIZE_MAX;
}

// Found again when the class changes (a reloaded domain).
const ControllerHitLayout* GetControllerHitLayout()
{
    static ControllerHitLayout cached;
    ScriptingClassPtr klass = GetCommonScriptingClass(kCommonControllerColliderHit);
    if (!klass)
        return nullptr;
    if (cached.klass != klass)
    {
        cached.klass = klass;
        cached.controller = ControllerHitFieldOffset(klass, "m_Controller");
        cached.collider = ControllerHitFieldOffset(klass, "m_Collider");
        cached.point = ControllerHitFieldOffset(klass, "m_Point");
        cached.normal = ControllerHitFieldOffset(klass, "m_Normal");
        cached.moveDirection = ControllerHitFieldOffset(klass, "m_MoveDirection");
        cached.moveLength = ControllerHitFieldOffset(klass, "m_MoveLength");
        cached.push = ControllerHitFieldOffset(klass, "m_Push");
    }
    return cached.Complete() ? &cached : nullptr;
}
}

_MonoObject* CreateScriptControllerHit(CharacterController& controller, const ControllerHitRecord& hit)
{
    const ControllerHitLayout* l = GetControllerHitLayout();
    if (!l)
        return nullptr;
    ScriptingObjectPtr object = NewScriptingObject(l->klass);
    if (!object)
        return nullptr;
    char* base = reinterpret_cast<char*>(object);
    StoreScriptingReference(base + l->controller, ObjectToManagedWrapper(&controller));
    StoreScriptingReference(base + l->collider, ObjectToManagedWrapper(hit.collider.Get()));
    std::memcpy(base + l->point, &hit.point, sizeof(Vector3f));
    std::memcpy(base + l->normal, &hit.normal, sizeof(Vector3f));
    std::memcpy(base + l->moveDirection, &hit.moveDirection, sizeof(Vector3f));
    std::memcpy(base + l->moveLength, &hit.moveLength, sizeof(float));
    const int32_t push = 0;
    std::memcpy(base + l->push, &push, sizeof(push));
    return object;
}
