// Bodies of the VorelEngine.GameObject internal calls beyond the searches, messages and creation
// that the scripting runtime owns: the transform, the typed component properties, layers,
// activity, tags and tag searches, adding components by name, primitives and path searches.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ScriptBindings/TagBindings.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <vector>

namespace
{
GameObject& GameObjectSelf(MonoObject* self) { return *ScriptingObjectToGameObjectOrThrow(self); }

MonoObject* ExactOnGameObject(MonoObject* self, int classID) { return ObjectToManagedWrapperForComponent(GameObjectSelf(self).QueryComponentExactClass(classID)); }
MonoObject* DerivedOnGameObject(MonoObject* self, int classID)
{
    return ObjectToManagedWrapperForComponent(GameObjectSelf(self).QueryComponentByDerivedClass(classID));
}

// Emptied at the start of every tag search and kept between them.
std::vector<GameObject*>& TagSearchResults()
{
    static std::vector<GameObject*> results;
    return results;
}
}

MonoObject* ICall_VorelEngine_GameObject_CreatePrimitive(int32_t type) { return ObjectToManagedWrapper(CreatePrimitive(type)); }

MonoBoolean ICall_VorelEngine_GameObject_get_isStatic(MonoObject* self)
{
    GameObjectSelf(self);
    return false;
}

void ICall_VorelEngine_GameObject_set_isStatic(MonoObject* self, MonoBoolean) { GameObjectSelf(self); }

MonoBoolean ICall_VorelEngine_GameObject_get_isStaticBatchable(MonoObject* self)
{
    GameObjectSelf(self);
    return false;
}

MonoObject* ICall_VorelEngine_GameObject_get_transform(MonoObject* self) { return ExactOnGameObject(self, 4); }
MonoObject* ICall_VorelEngine_GameObject_get_rigidbody(MonoObject* self) { return DerivedOnGameObject(self, 54); }
MonoObject* ICall_VorelEngine_GameObject_get_rigidbody2D(MonoObject* self) { return DerivedOnGameObject(self, 50); }
MonoObject* ICall_VorelEngine_GameObject_get_camera(MonoObject* self) { return ExactOnGameObject(self, 20); }
MonoObject* ICall_VorelEngine_GameObject_get_light(MonoObject* self) { return ExactOnGameObject(self, 108); }
MonoObject* ICall_VorelEngine_GameObject_get_animation(MonoObject* self) { return ExactOnGameObject(self, 111); }
MonoObject* ICall_VorelEngine_GameObject_get_constantForce(MonoObject* self) { return DerivedOnGameObject(self, 75); }
MonoObject* ICall_VorelEngine_GameObject_get_renderer(MonoObject* self) { return DerivedOnGameObject(self, 25); }
MonoObject* ICall_VorelEngine_GameObject_get_audio(MonoObject* self) { return DerivedOnGameObject(self, 82); }
MonoObject* ICall_VorelEngine_GameObject_get_guiText(MonoObject* self) { return DerivedOnGameObject(self, 132); }
MonoObject* ICall_VorelEngine_GameObject_get_networkView(MonoObject* self) { return DerivedOnGameObject(self, 148); }
MonoObject* ICall_VorelEngine_GameObject_get_guiElement(MonoObject* self) { return DerivedOnGameObject(self, 133); }
MonoObject* ICall_VorelEngine_GameObject_get_guiTexture(MonoObject* self) { return DerivedOnGameObject(self, 131); }
MonoObject* ICall_VorelEngine_GameObject_get_collider(MonoObject* self) { return DerivedOnGameObject(self, 56); }
MonoObject* ICall_VorelEngine_GameObject_get_collider2D(MonoObject* self) { return DerivedOnGameObject(self, 53); }
MonoObject* ICall_VorelEngine_GameObject_get_hingeJoint(MonoObject* self) { return DerivedOnGameObject(self, 59); }
MonoObject* ICall_VorelEngine_GameObject_get_particleEmitter(MonoObject* self) { return DerivedOnGameObject(self, 88); }
MonoObject* ICall_VorelEngine_GameObject_get_particleSystem(MonoObject* self) { return DerivedOnGameObject(self, 198); }

int32_t ICall_VorelEngine_GameObject_get_layer(MonoObject* self) { return int32_t(GameObjectSelf(self).GetLayer()); }

void ICall_VorelEngine_GameObject_set_layer(MonoObject* self, int32_t value) { GameObjectSelf(self).SetLayer(uint32_t(value)); }

MonoBoolean ICall_VorelEngine_GameObject_get_active(MonoObject* self) { return GameObjectSelf(self).IsActiveInHierarchy(); }
void ICall_VorelEngine_GameObject_set_active(MonoObject* self, MonoBoolean value) { GameObjectSelf(self).Activate(value != 0); }
void ICall_VorelEngine_GameObject_SetActive(MonoObject* self, MonoBoolean value) { GameObjectSelf(self).Activate(value != 0); }
MonoBoolean ICall_VorelEngine_GameObject_get_activeSelf(MonoObject* self) { return GameObjectSelf(self).IsSelfActive(); }
MonoBoolean ICall_VorelEngine_GameObject_get_activeInHierarchy(MonoObject* self) { return GameObjectSelf(self).IsActiveInHierarchy(); }
void ICall_VorelEngine_GameObject_SetActiveRecursively(MonoObject* self, MonoBoolean state) { GameObjectSelf(self).SetActiveRecursively(state != 0); }

MonoString* ICall_VorelEngine_GameObject_get_tag(MonoObject* self) { return TagNameOrThrow(GameObjectSelf(self)); }

void ICall_VorelEngine_GameObject_set_tag(MonoObject* self, MonoString* value)
{
    GameObject& gameObject = GameObjectSelf(self);
    gameObject.SetTag(TagOfNameOrThrow(value));
}

MonoBoolean ICall_VorelEngine_GameObject_CompareTag(MonoObject* self, MonoString* tag)
{
    const uint16_t wanted = TagOfNameOrThrow(tag);
    return GameObjectSelf(self).GetTag() == wanted;
}

MonoObject* ICall_VorelEngine_GameObject_FindGameObjectWithTag(MonoString* tag)
{
    return ObjectToManagedWrapper(FindGameObjectWithTag(TagOfNameOrThrow(tag)));
}

MonoArray* ICall_VorelEngine_GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    const uint16_t wanted = TagOfNameOrThrow(tag);
    std::vector<GameObject*>& found = TagSearchResults();
    found.clear();
    FindGameObjectsWithTag(wanted, found);
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr gameObjectClass = manager ? manager->GetClassForClassID(1) : nullptr;
    if (!gameObjectClass)
        return nullptr;
    MonoArray* result = NewScriptingArray(gameObjectClass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        SetScriptingArrayElement(result, i, ObjectToManagedWrapper(found[i]));
    return result;
}

MonoObject* ICall_VorelEngine_GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    GameObject& gameObject = GameObjectSelf(self);
    const ICallString name(className);
    return ObjectToManagedWrapper(GameObject::AddComponent(gameObject, name.c_str()));
}

void ICall_VorelEngine_GameObject_PlayAnimation(MonoObject* self, MonoObject*)
{
    GameObjectSelf(self);
    VOREL_ERROR("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();");
}

void ICall_VorelEngine_GameObject_StopAnimation(MonoObject* self)
{
    GameObjectSelf(self);
    VOREL_ERROR("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

MonoObject* ICall_VorelEngine_GameObject_Find(MonoString* name)
{
    const ICallString path(name);
    Transform* found = FindGameObjectByPath(path.c_str());
    return found ? ObjectToManagedWrapper(found->GetGameObjectPtr()) : nullptr;
}
