// Bodies of VorelTests.SceneApiCalls: engine components by class ID, a component without a game
// object and raw tags for the hosted scene script API tests.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <string>

// In LifecycleAddComponent.cpp, apart from the runtime's headers.
Component* AddEngineComponentForTests(GameObject& gameObject, int classID, std::string& error);

MonoBoolean ICall_VorelTests_SceneApiCalls_ClassExists(int32_t classID) { return IsClassRegistered(classID); }

MonoObject* ICall_VorelTests_SceneApiCalls_AddEngineComponent(MonoObject* target, int32_t classID)
{
    GameObject* gameObject = ScriptingObjectToGameObject(target);
    if (!gameObject)
        return nullptr;
    std::string error;
    return ObjectToManagedWrapper(AddEngineComponentForTests(*gameObject, classID, error));
}

MonoObject* ICall_VorelTests_SceneApiCalls_MakeLooseComponent()
{
    return ObjectToManagedWrapper(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
}

void ICall_VorelTests_SceneApiCalls_DeleteLooseComponent(MonoObject* loose)
{
    if (Object* object = ScriptingObjectToObject(loose))
        DestroyObjectImmediate(object, false);
}

void ICall_VorelTests_SceneApiCalls_SetRawTag(MonoObject* target, int32_t tag)
{
    if (GameObject* gameObject = ScriptingObjectToGameObject(target))
        gameObject->SetTag(uint16_t(tag));
}

int32_t ICall_VorelTests_SceneApiCalls_ClassIDOf(MonoObject* target)
{
    Object* object = ScriptingObjectToObject(target);
    return object ? object->GetClassID() : -1;
}
