// The component rules' add for the lifecycle test calls, compiled apart from the runtime's headers
// (the rules name a managed class by their own opaque handle).

#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/GameObject.h"

#include <string>

struct _MonoClass;

Component* AddScriptComponentForTests(GameObject& gameObject, _MonoClass* klass, std::string& error)
{
    return AddComponentToGameObject(gameObject, ClassID::MonoBehaviour, klass, error);
}

Component* AddEngineComponentForTests(GameObject& gameObject, int classID, std::string& error)
{
    return AddComponentToGameObject(gameObject, classID, nullptr, error);
}
