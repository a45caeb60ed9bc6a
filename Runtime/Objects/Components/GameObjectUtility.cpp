#include "Runtime/Objects/Components/GameObjectUtility.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>

namespace
{
GameObject* ChildGameObjectAt(Transform& transform, int index)
{
    Transform* child = transform.GetChild(index);
    return child ? child->GetGameObjectPtr() : nullptr;
}

GameObject* ParentGameObjectOf(GameObject& gameObject)
{
    Transform* transform = gameObject.GetTransformPtr();
    Transform* parent = transform ? transform->GetParent() : nullptr;
    return parent ? parent->GetGameObjectPtr() : nullptr;
}

void AppendComponentsDerivedFrom(GameObject& gameObject, int classID, std::vector<Component*>& output)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), classID))
            if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                output.push_back(component);
}

void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                                 std::vector<Component*>& output)
{
    if (includeInactive || gameObject.IsActiveInHierarchy())
        AppendComponentsDerivedFrom(gameObject, classID, output);
    if (Transform* transform = gameObject.GetTransformPtr())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = ChildGameObjectAt(*transform, i))
                CollectComponentsInChildren(*child, includeInactive, classID, output);
}

// Calls visit on each active game object with the tag, tagged list first, until it answers false.
template<class Visit>
void ForEachActiveGameObjectWithTag(int tag, Visit visit)
{
    ActiveGameObjectLists* lists = GameObject::GetActiveObjectLists();
    if (!lists)
        return;
    for (GameObjectListNode* list : {&lists->tagged, &lists->untagged})
        for (GameObjectListNode* node = list->First(); node != list; node = node->Next())
        {
            GameObject* gameObject = node->GetOwner();
            if (gameObject && gameObject->GetTag() == tag && !visit(*gameObject))
                return;
        }
}
}

GameObject* CreateGameObject(const char* name, bool activate, int hideFlags,
                             std::initializer_list<const char*> componentClassNames)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(ClassID::GameObject, 0, kMemDefault, kCreateObjectDefault));
    if (!gameObject)
        return nullptr;
    gameObject->SetHideFlags(hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    if (activate)
        gameObject->ActivateSelf();
    AddComponentsToGameObjectByName(*gameObject, componentClassNames);
    return gameObject;
}

GameObject* CreateGameObjectWithComponents(const char* name, std::initializer_list<const char*> componentClassNames)
{
    return CreateGameObject(name, true, 0, componentClassNames);
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    std::vector<Object*> gameObjects;
    FindObjectsOfClassID(ClassID::GameObject, &gameObjects, false);
    std::vector<int> receivers;
    receivers.reserve(gameObjects.size());
    for (Object* object : gameObjects)
        if (static_cast<GameObject*>(object)->IsActiveInHierarchy())
            receivers.push_back(object->GetInstanceID());
    std::sort(receivers.begin(), receivers.end());

    for (int instanceID : receivers)
    {
        Object* object = InstanceIDToObjectNoLock(instanceID);
        if (!object || !object->IsDerivedFromClassID(ClassID::GameObject))
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        if (gameObject->IsActiveInHierarchy())
            gameObject->SendMessage(message, data);
    }
}

GameObject* FindGameObjectWithTag(int tag)
{
    GameObject* found = nullptr;
    ForEachActiveGameObjectWithTag(tag, [&found](GameObject& gameObject) {
        found = &gameObject;
        return false;
    });
    return found;
}

void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& output)
{
    ForEachActiveGameObjectWithTag(tag, [&output](GameObject& gameObject) {
        output.push_back(&gameObject);
        return true;
    });
}

Component* FindMainCamera()
{
    Component* found = nullptr;
    ForEachActiveGameObjectWithTag(kMainCameraTag, [&found](GameObject& gameObject) {
        Component* camera = gameObject.QueryComponentExactClass(ClassID::Camera);
        if (camera && static_cast<Behaviour*>(camera)->GetEnabled())
            found = camera;
        return found == nullptr;
    });
    return found;
}

Component* QueryComponentWithScript(GameObject& gameObject, int classID, Object* scriptAsset)
{
    if (classID != ClassID::MonoBehaviour)
        return gameObject.QueryComponentByDerivedClass(classID);
    ComponentScripting* scripting = GetComponentScripting();
    ScriptingClassPtr scriptClass = scripting && scriptAsset ? scripting->GetScriptClass(*scriptAsset) : nullptr;
    if (!scriptClass)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID::MonoBehaviour)
            continue;
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        ScriptingClassPtr behaviourClass = component ? scripting->GetBehaviourClass(*component) : nullptr;
        if (behaviourClass && scripting->IsSubclassOf(behaviourClass, scriptClass))
            return component;
    }
    return nullptr;
}

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                             std::vector<Component*>& output)
{
    CollectComponentsInChildren(gameObject, includeInactive, classID, output);
}

void GetAllComponentsInChildren(GameObject& gameObject, int classID, std::vector<Component*>& output)
{
    CollectComponentsInChildren(gameObject, true, classID, output);
}

Component* QueryComponentInParentsExactClass(GameObject& gameObject, int classID)
{
    for (GameObject* walk = &gameObject; walk; walk = ParentGameObjectOf(*walk))
        if (Component* component = walk->QueryComponentExactClass(classID))
            return component;
    return nullptr;
}

Component* QueryComponentInParents(GameObject& gameObject, int classID)
{
    for (GameObject* walk = &gameObject; walk; walk = ParentGameObjectOf(*walk))
        if (Component* component = walk->QueryComponentByDerivedClass(classID))
            return component;
    return nullptr;
}

std::string ObjectToString(Object* object)
{
    if (!object)
        return "null";
    std::string type;
    if (object->GetClassID() == ClassID::MonoBehaviour)
        if (ComponentScripting* scripting = GetComponentScripting())
            type = GetScriptFullClassName(scripting->GetBehaviourClass(*static_cast<Component*>(object)));
    if (type.empty())
        type = std::string("VorelEngine.") + object->GetClassName();
    return FormatString("%s (%s)", object->GetName(), type.c_str());
}

void ResetAndAwakeCreatedObject(Object& object)
{
    object.Reset();
    object.ResetAfterCreate();
    object.AfterLoad(kAwakeDefault);
}

int TagFromStringOrThrow(const std::string& name)
{
    const int tag = StringToTag(name);
    if (tag != -1)
        return tag;
    const std::string message = FormatString("Tag: %s is not defined!", name.c_str());
    if (ComponentScripting* scripting = GetComponentScripting())
        scripting->RaiseEngineException(message);
    else
        VOREL_ERROR(message);
    return -1;
}

Component* CastToMonoBehaviour(Object* object)
{
    return object && object->IsDerivedFromClassID(ClassID::MonoBehaviour) ? static_cast<Component*>(object) : nullptr;
}

void DebugOpenConsoleFile() { VOREL_ERROR("Opening Console File is not supported on this platform."); }
