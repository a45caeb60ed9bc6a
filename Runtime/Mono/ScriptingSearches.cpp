#include "Runtime/Mono/ScriptingSearches.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <vector>

namespace ScriptingSearchesDetail
{
enum : size_t
{
    kStackBufferBytes = 2000,
    kBufferAlignment = 16
};

bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass && base && (klass == base || mono_class_is_subclass_of(klass, base, false));
}

ScriptingClassPtr ComponentClass()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? manager->GetClassForClassID(ClassID::Component) : nullptr;
}

template<class Visit>
void ForEachResolvedComponent(GameObject& gameObject, Visit visit)
{
    // Get resolves a slot still holding an instance ID and writes the pointer back.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            if (!visit(gameObject.GetComponentClassIDAtIndex(i), component))
                return;
}

void CollectOn(GameObject& gameObject, const ClassifiedScriptingClass& searched, bool includeInactive,
               std::vector<ScriptingObjectPtr>& out)
{
    if (!includeInactive && !gameObject.IsActiveInHierarchy())
        return;
    ForEachResolvedComponent(gameObject, [&](int classID, Component* component) {
        if (ComponentMatchesClassified(searched, classID, component))
            if (ScriptingObjectPtr wrapper = ObjectToManagedWrapper(component))
                out.push_back(wrapper);
        return true;
    });
}

// Depth first in transform order, with an explicit stack: hierarchies may be deep.
void CollectInChildren(GameObject& root, const ClassifiedScriptingClass& searched, bool includeInactive,
                       std::vector<ScriptingObjectPtr>& out)
{
    std::vector<Transform*> stack;
    CollectOn(root, searched, includeInactive, out);
    if (Transform* transform = root.GetTransformPtr())
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(transform->GetChild(i));
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        if (!transform)
            continue;
        if (GameObject* gameObject = transform->GetGameObjectPtr())
            CollectOn(*gameObject, searched, includeInactive, out);
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(transform->GetChild(i));
    }
}

void CollectInParents(GameObject& start, const ClassifiedScriptingClass& searched, bool includeInactive,
                      std::vector<ScriptingObjectPtr>& out)
{
    CollectOn(start, searched, includeInactive, out);
    Transform* transform = start.GetTransformPtr();
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
        if (GameObject* gameObject = parent->GetGameObjectPtr())
            CollectOn(*gameObject, searched, includeInactive, out);
}

bool PassesMode(Object& object, int mode)
{
    if (mode == kFindAll)
        return true;
    if (object.GetHideFlags() & 4)
        return false;
    if (mode != kFindSceneObjects)
        return true;
    if (object.IsPersistent())
        return false;
    if (GameObject* gameObject = dynamic_cast<GameObject*>(&object))
        return gameObject->IsActiveInHierarchy();
    if (Component* component = dynamic_cast<Component*>(&object))
    {
        GameObject* owner = component->GetGameObjectPtr();
        if (owner && owner->IsActiveInHierarchy())
            return true;
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component);
        return !owner && behaviour && behaviour->GetScriptStatus() == kScriptStatusScriptableObject;
    }
    return true;
}

GameObject* GameObjectByID(int instanceID) { return dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(instanceID)); }
}

using namespace ScriptingSearchesDetail;

ClassifiedScriptingClass ClassifyScriptingClass(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    const int exact = manager && klass ? manager->ExactClassIDForScriptingClass(klass) : -1;
    if (exact >= 0)
        return {ClassifiedScriptingClass::kEngineClass, exact, klass};
    return {ClassifiedScriptingClass::kScriptClass, ClassID::MonoBehaviour, klass};
}

bool ComponentClassMatches(int searchedClassID, int componentClassID)
{
    if (searchedClassID == componentClassID)
        return true;
    if (searchedClassID == ClassID::Transform || searchedClassID == ClassID::Camera || searchedClassID == ClassID::Animation)
        return false;
    return IsDerivedFrom(componentClassID, searchedClassID);
}

bool ComponentMatchesClassified(const ClassifiedScriptingClass& searched, int componentClassID, Component* component)
{
    if (searched.kind == ClassifiedScriptingClass::kEngineClass)
        return ComponentClassMatches(searched.classID, componentClassID);
    if (componentClassID != ClassID::MonoBehaviour || !searched.klass)
        return false;
    const MonoScriptCache* cache = static_cast<MonoBehaviour*>(component)->GetScriptCache();
    return cache && cache->IsSameOrSubclassOf(searched.klass);
}

bool FindObjectsBufferFitsOnStack(size_t count)
{
    return count * sizeof(ScriptingObjectPtr) + (kBufferAlignment - 1) < kStackBufferBytes;
}

ScriptingArrayPtr FindAllObjectsOfType(ScriptingSystemTypeObjectPtr type, int mode)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (!klass)
    {
        VOREL_ERROR("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const int classID = ClassIDForScriptingClass(klass);
    if (classID < 0)
    {
        VOREL_ERROR_FORMAT("FindAllObjectsOfType: The type has to be derived from VorelEngine.Object. Type is %s.",
                           mono_class_get_name(klass));
        return nullptr;
    }
    std::vector<int> ids;
    FindObjectIDsOfClassID(classID, &ids, true);

    // Wrappers are pinned by their engine objects' handles: the buffer may hold them across the
    // allocations that make new wrappers.
    alignas(kBufferAlignment) char stackBuffer[kStackBufferBytes];
    ScriptingObjectPtr* kept = reinterpret_cast<ScriptingObjectPtr*>(stackBuffer);
    const bool onStack = FindObjectsBufferFitsOnStack(ids.size());
    if (!onStack)
        kept = static_cast<ScriptingObjectPtr*>(
            VOREL_MALLOC_ALIGNED(kMemTempAlloc, ids.size() * sizeof(ScriptingObjectPtr), kBufferAlignment));
    size_t count = 0;
    for (int id : ids)
    {
        Object* object = InstanceIDToObjectNoLock(id);
        if (!object || !PassesMode(*object, mode))
            continue;
        ScriptingObjectPtr wrapper = ObjectToManagedWrapper(object);
        if (!wrapper)
            continue;
        const int objectClass = object->GetCachedClassID();
        if ((IsDerivedFrom(objectClass, ClassID::MonoBehaviour) || IsDerivedFrom(objectClass, ClassID::Cubemap)) &&
            !IsSameOrSubclass(mono_object_get_class(wrapper), klass))
            continue;
        kept[count++] = wrapper;
    }
    ScriptingArrayPtr array = NewScriptingArray(klass, count);
    for (size_t i = 0; i < count; ++i)
        SetScriptingArrayElement(array, i, kept[i]);
    if (!onStack)
        VOREL_FREE(kMemTempAlloc, kept);
    return array;
}

Component* FindFirstComponentOfScriptingClass(GameObject& gameObject, ScriptingClassPtr klass)
{
    if (!klass)
        return nullptr;
    const ClassifiedScriptingClass searched = ClassifyScriptingClass(klass);
    Component* found = nullptr;
    ForEachResolvedComponent(gameObject, [&](int classID, Component* component) {
        if (!ComponentMatchesClassified(searched, classID, component))
            return true;
        found = component;
        return false;
    });
    return found;
}

ScriptingObjectPtr FindFirstOfScriptingClass(GameObject& gameObject, ScriptingClassPtr klass)
{
    Component* component = FindFirstComponentOfScriptingClass(gameObject, klass);
    return component ? ObjectToManagedWrapper(component) : nullptr;
}

ScriptingObjectPtr FindFirstOfScriptingType(GameObject& gameObject, ScriptingSystemTypeObjectPtr type)
{
    if (!type)
        RaiseArgumentException("Type cannot be null.");
    return FindFirstOfScriptingClass(gameObject, ScriptingClassFromSystemType(type));
}

ScriptingArrayPtr GetComponentsOfType(GameObject& gameObject, ScriptingSystemTypeObjectPtr type, bool typedArray,
                                      bool recursive, bool includeInactive, bool searchParents)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    std::vector<ScriptingObjectPtr> found;
    if (klass)
    {
        const ClassifiedScriptingClass searched = ClassifyScriptingClass(klass);
        if (!recursive)
            CollectOn(gameObject, searched, true, found);
        else if (!searchParents)
            CollectInChildren(gameObject, searched, includeInactive, found);
        else
            CollectInParents(gameObject, searched, includeInactive, found);
    }
    // Without a class the empty array is one of Component, typed or not.
    ScriptingClassPtr element = typedArray && klass ? klass : ComponentClass();
    ScriptingArrayPtr array = NewScriptingArray(element, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        SetScriptingArrayElement(array, i, found[i]);
    return array;
}

ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* name)
{
    if (!name || !*name)
        return nullptr;
    const int classID = StringToClassID(name);
    if (classID >= 0 && IsDerivedFrom(classID, ClassID::Component))
    {
        Component* component = gameObject.QueryComponentByDerivedClass(classID);
        return component ? ObjectToManagedWrapper(component) : nullptr;
    }
    ScriptingClassPtr klass = nullptr;
    if (MonoScript* script = FindScriptByClassName(name))
        klass = script->GetScriptClass();
    else
        ForEachResolvedComponent(gameObject, [&](int componentClass, Component* component) {
            if (componentClass == ClassID::MonoBehaviour)
            {
                MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
                if (behaviour->GetScriptFullClassName() == name)
                    klass = behaviour->GetClass();
            }
            return true;
        });
    if (!klass)
        return nullptr;
    ScriptingObjectPtr answer = nullptr;
    ForEachResolvedComponent(gameObject, [&](int componentClass, Component* component) {
        if (componentClass != ClassID::MonoBehaviour)
            return true;
        ScriptingObjectPtr instance = static_cast<MonoBehaviour*>(component)->GetInstance();
        if (!instance || !IsSameOrSubclass(mono_object_get_class(instance), klass))
            return true;
        answer = instance;
        return false;
    });
    return answer;
}

bool SendMessageToGameObject(GameObject& gameObject, const char* name, ScriptingObjectPtr value)
{
    if (!gameObject.IsActiveInHierarchy() || !name)
        return false;
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // The list is read again at every step: a called method may change it or destroy the object.
    for (int i = 0;; ++i)
    {
        GameObject* current = GameObjectByID(gameObjectID);
        if (!current || i >= current->GetComponentCount())
            break;
        if (current->GetComponentClassIDAtIndex(i) != ClassID::MonoBehaviour)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(current->GetComponentPtrAtIndex(i));
        if (!behaviour || !behaviour->GetInstance())
            continue;
        ScriptingMethod* method = behaviour->FindMethodByName(name);
        if (!method)
            continue;
        behaviour->CallMethodOrStartCoroutine(method, value);
        received = true;
        if (!GameObjectByID(gameObjectID))
            return true;
    }
    return received;
}

bool SendMessageToAncestors(GameObject& gameObject, const char* name, ScriptingObjectPtr value)
{
    std::vector<int> chain;
    chain.push_back(gameObject.GetInstanceID());
    Transform* transform = gameObject.GetTransformPtr();
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
        if (GameObject* owner = parent->GetGameObjectPtr())
            chain.push_back(owner->GetInstanceID());
    bool received = false;
    for (int id : chain)
        if (GameObject* current = GameObjectByID(id))
            received |= SendMessageToGameObject(*current, name, value);
    return received;
}

bool BroadcastMessageToHierarchy(GameObject& gameObject, const char* name, ScriptingObjectPtr value)
{
    // Depth first in child order; each game object is looked up again before its turn.
    bool received = false;
    std::vector<int> stack(1, gameObject.GetInstanceID());
    while (!stack.empty())
    {
        GameObject* current = GameObjectByID(stack.back());
        stack.pop_back();
        if (!current)
            continue;
        const int id = current->GetInstanceID();
        received |= SendMessageToGameObject(*current, name, value);
        current = GameObjectByID(id);
        Transform* transform = current ? current->GetTransformPtr() : nullptr;
        if (!transform)
            continue;
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            if (Transform* child = transform->GetChild(i))
                if (GameObject* owner = child->GetGameObjectPtr())
                    stack.push_back(owner->GetInstanceID());
    }
    return received;
}

// ---- internal calls ----

namespace ScriptingSearchesDetail
{
GameObject& GameObjectOrRaise(MonoObject* self)
{
    GameObject* gameObject = dynamic_cast<GameObject*>(ScriptingObjectToObjectOrThrow(self));
    if (!gameObject)
        RaiseNullReferenceExceptionEmpty();
    return *gameObject;
}

Component& ComponentOrRaise(MonoObject* self)
{
    Component* component = dynamic_cast<Component*>(ScriptingObjectToObjectOrThrow(self));
    if (!component)
        RaiseNullReferenceExceptionEmpty();
    return *component;
}

GameObject& OwnerOrRaise(MonoObject* self)
{
    GameObject* owner = ComponentOrRaise(self).GetGameObjectPtr();
    if (!owner)
        RaiseEngineException("The component is not attached to any game object!");
    return *owner;
}

ScriptingSystemTypeObjectPtr AsType(MonoObject* type) { return reinterpret_cast<ScriptingSystemTypeObjectPtr>(type); }

Transform& TransformOrRaise(MonoObject* self)
{
    Transform* transform = dynamic_cast<Transform*>(ScriptingObjectToObjectOrThrow(self));
    if (!transform)
        RaiseNullReferenceExceptionEmpty();
    return *transform;
}
}

MonoArray* ICall_VorelEngine_Object_FindObjectsOfType(MonoObject* type) { return FindAllObjectsOfType(AsType(type), kFindSceneObjects); }
MonoArray* ICall_VorelEngine_Object_FindSceneObjectsOfType(MonoObject* type)
{
    return FindAllObjectsOfType(AsType(type), kFindSceneObjects);
}
MonoArray* ICall_VorelEngine_Object_FindObjectsOfTypeIncludingAssets(MonoObject* type)
{
    return FindAllObjectsOfType(AsType(type), kFindIncludingAssets);
}

MonoObject* ICall_VorelEngine_Component_InternalGetTransform(MonoObject* self)
{
    return ObjectToManagedWrapper(OwnerOrRaise(self).GetTransformPtr());
}

MonoObject* ICall_VorelEngine_Component_InternalGetGameObject(MonoObject* self)
{
    return ObjectToManagedWrapper(ComponentOrRaise(self).GetGameObjectPtr());
}

MonoObject* ICall_VorelEngine_Component_GetComponent(MonoObject* self, MonoObject* type)
{
    return FindFirstOfScriptingType(OwnerOrRaise(self), AsType(type));
}

MonoArray* ICall_VorelEngine_Component_GetComponents(MonoObject* self, MonoObject* type)
{
    return GetComponentsOfType(OwnerOrRaise(self), AsType(type), false, false, true, false);
}

MonoArray* ICall_VorelEngine_Component_GetComponentsWithCorrectReturnType(MonoObject* self, MonoObject* type)
{
    return GetComponentsOfType(OwnerOrRaise(self), AsType(type), true, false, true, false);
}

void ICall_VorelEngine_Component_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    SendMessageToGameObject(OwnerOrRaise(self), ICallString(methodName).c_str(), value);
}

void ICall_VorelEngine_Component_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    SendMessageToAncestors(OwnerOrRaise(self), ICallString(methodName).c_str(), value);
}

void ICall_VorelEngine_Component_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* parameter, int32_t)
{
    BroadcastMessageToHierarchy(OwnerOrRaise(self), ICallString(methodName).c_str(), parameter);
}

void ICall_VorelEngine_GameObject_Internal_CreateGameObject(MonoObject* mono, MonoString* name)
{
    const ICallString text(name);
    GameObject* gameObject = GameObject::Internal_CreateGameObject(name ? text.c_str() : nullptr);
    if (gameObject && mono)
        BindManagedWrapper(mono, gameObject);
}

MonoObject* ICall_VorelEngine_GameObject_Internal_AddComponentWithType(MonoObject* self, MonoObject* componentType)
{
    GameObject& gameObject = GameObjectOrRaise(self);
    CheckNotNullOrRaise(componentType);
    Component* component = GameObject::Internal_AddComponentWithType(gameObject, ScriptingClassFromSystemType(AsType(componentType)));
    return component ? ObjectToManagedWrapper(component) : nullptr;
}

MonoObject* ICall_VorelEngine_GameObject_GetComponent(MonoObject* self, MonoObject* type)
{
    return FindFirstOfScriptingType(GameObjectOrRaise(self), AsType(type));
}

MonoObject* ICall_VorelEngine_GameObject_GetComponentByName(MonoObject* self, MonoString* type)
{
    return GetComponentByName(GameObjectOrRaise(self), ICallString(type).c_str());
}

MonoObject* ICall_VorelEngine_GameObject_GetComponentsInternal(MonoObject* self, MonoObject* type,
                                                              MonoBoolean useSearchTypeAsArrayReturnType,
                                                              MonoBoolean recursive, MonoBoolean includeInactive,
                                                              MonoBoolean reverse)
{
    return reinterpret_cast<MonoObject*>(GetComponentsOfType(GameObjectOrRaise(self), AsType(type), useSearchTypeAsArrayReturnType != 0, recursive != 0,
                               includeInactive != 0, reverse != 0));
}

void ICall_VorelEngine_GameObject_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    SendMessageToGameObject(GameObjectOrRaise(self), ICallString(methodName).c_str(), value);
}

void ICall_VorelEngine_GameObject_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    SendMessageToAncestors(GameObjectOrRaise(self), ICallString(methodName).c_str(), value);
}

void ICall_VorelEngine_GameObject_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* parameter, int32_t)
{
    BroadcastMessageToHierarchy(GameObjectOrRaise(self), ICallString(methodName).c_str(), parameter);
}

int32_t ICall_VorelEngine_Transform_GetChildCount(MonoObject* self) { return TransformOrRaise(self).GetChildrenCount(); }

int32_t ICall_VorelEngine_Transform_GetChildren(MonoObject* self, MonoArray* children, MonoArray* activeInHierarchy,
                                                MonoArray* localPositions)
{
    Transform& transform = TransformOrRaise(self);
    const int count = transform.GetChildrenCount();
    const int wrappers = children ? std::min<int>(count, int(mono_array_length(children))) : 0;
    const int flags = activeInHierarchy ? std::min<int>(count, int(mono_array_length(activeInHierarchy))) : 0;
    const int positions = localPositions ? std::min<int>(count, int(mono_array_length(localPositions))) : 0;
    // The elements are addressed from the first one: the arrays stay where they are while this
    // call holds them. A slot already holding the child's wrapper (a buffer refilled for the
    // same children) is left as it is, which spares the store's write barrier.
    MonoObject** wrapperSlots = wrappers ? mono_array_addr(children, MonoObject*, 0) : nullptr;
    MonoBoolean* flagSlots = flags ? mono_array_addr(activeInHierarchy, MonoBoolean, 0) : nullptr;
    Vector3f* positionSlots = positions ? mono_array_addr(localPositions, Vector3f, 0) : nullptr;
    for (int i = 0; i < count; ++i)
    {
        Transform* child = Transform::GetChildResolved(transform, i);
        if (i < wrappers)
        {
            // The wrapper a child already has, without the call that makes one.
            void* cached = child ? child->GetCachedScriptingObject() : nullptr;
            MonoObject* wrapper = cached ? static_cast<MonoObject*>(cached) : ObjectToManagedWrapper(child);
            if (wrapperSlots[i] != wrapper)
                mono_array_setref(children, i, wrapper);
        }
        if (i < flags)
        {
            // The answer the game object keeps, asked through the call only while it is unknown.
            const GameObject* owner = child->GetGameObjectReference().Get();
            const uint8_t known = owner ? owner->GetActiveInHierarchyCache() : 0;
            flagSlots[i] = owner && (known != 255 ? known != 0 : owner->IsActiveInHierarchy()) ? 1 : 0;
        }
        if (i < positions)
            positionSlots[i] = child->GetLocalPosition();
    }
    return count;
}

MonoObject* ICall_VorelEngine_Transform_GetChild(MonoObject* self, int32_t index)
{
    Transform& transform = TransformOrRaise(self);
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseEngineException("Transform child out of bounds");
    return ObjectToManagedWrapper(Transform::GetChildResolved(transform, index));
}
