#include "Runtime/Objects/Components/DestroyObject.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Persistence/UnloadUnusedAssets.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The deactivation operation of a component destroyed on its own (its game object stays).
const int kComponentDestroyedDeactivate = 2;

const char kDestroyedTwiceMessage[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectBeingActivatedMessage[] = "Cannot destroy GameObject while it is being activated or deactivated.";

GameObjectDestroyHook s_GameObjectDestroyHook = nullptr;

bool IsStillAlive(int instanceID, const Object* object) { return InstanceIDToObjectNoLock(instanceID) == object; }

void DestroyComponentImmediate(Component& component, bool skipDependencyCheck)
{
    ComponentScripting* scripting = GetComponentScripting();
    if (scripting && component.GetClassID() == ClassID::MonoBehaviour &&
        scripting->HasBehaviourWillDestroyRun(component))
    {
        VOREL_ERROR(kDestroyedTwiceMessage);
        return;
    }

    GameObject* gameObject = component.GetGameObjectPtr();
    if (!gameObject)
    {
        component.WillDestroyGameObject();
        DeleteObjectAndUnpersist(&component);
        return;
    }
    if (GetDisableImmediateDestruction())
    {
        VOREL_ERROR_OBJECT("Destroying components immediately is not permitted during physics trigger/contact, "
                           "animation event callbacks or OnValidate. You must use Destroy instead.",
                           component.GetInstanceID());
        return;
    }
    if (gameObject->IsBeingDestroyed())
    {
        VOREL_ERROR(kDestroyedTwiceMessage);
        return;
    }
    if (gameObject->IsActivating())
    {
        VOREL_ERROR_OBJECT("Cannot destroy Component while GameObject is being activated or deactivated.",
                           gameObject->GetInstanceID());
        return;
    }
    if (!skipDependencyCheck)
    {
        std::string error;
        if (!CanRemoveComponent(component, -1, error))
        {
            VOREL_ERROR_OBJECT(error, component.GetInstanceID());
            return;
        }
    }

    const int instanceID = component.GetInstanceID();
    if (gameObject->IsActiveInHierarchy())
    {
        component.Deactivate(kComponentDestroyedDeactivate);
        if (!IsStillAlive(instanceID, &component))
            return;
    }
    component.WillDestroyGameObject();
    if (!IsStillAlive(instanceID, &component))
        return;

    // The notifications may have changed the list: look the component up again.
    gameObject = component.GetGameObjectPtr();
    const int index = gameObject ? gameObject->GetComponentIndex(&component) : -1;
    if (index == -1)
        VOREL_ERROR("Component Removing internal failure");
    else
        gameObject->RemoveComponentAtIndex(index);
    DeleteObjectAndUnpersist(&component);
}

bool IsParentBeingActivated(GameObject& gameObject)
{
    Transform* transform = gameObject.GetTransformPtr();
    Transform* parent = transform ? transform->GetParent() : nullptr;
    GameObject* parentObject = parent ? parent->GetGameObjectPtr() : nullptr;
    return parentObject && parentObject->IsActivating();
}

void DestroyGameObjectImmediate(GameObject& gameObject)
{
    if (GetDisableImmediateDestruction())
    {
        VOREL_ERROR_OBJECT("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                           "animation event callbacks or OnValidate. You must use Destroy instead.",
                           gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsBeingDestroyed())
    {
        VOREL_ERROR(kDestroyedTwiceMessage);
        return;
    }
    if (gameObject.IsActivating() || IsParentBeingActivated(gameObject))
    {
        VOREL_ERROR_OBJECT(kGameObjectBeingActivatedMessage, gameObject.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}

// Marks one game object; false when it is refused (then its subtree is not marked either).
bool MarkGameObjectForDestruction(GameObject& gameObject, size_t& count)
{
    if (gameObject.IsActivating())
    {
        VOREL_ERROR_OBJECT(kGameObjectBeingActivatedMessage, gameObject.GetInstanceID());
        return false;
    }
    if (s_GameObjectDestroyHook)
        s_GameObjectDestroyHook(gameObject);
    gameObject.NotifyWillDestroy();
    count += size_t(gameObject.GetComponentCount()) + 1;
    return true;
}

// Whether the collection pass takes the game object (and walks below it). One the marking pass
// refused (or that started activating since) survives with its whole subtree: it leaves the dying
// parent, and none of its children is deleted under it.
bool IsCollectedForDeletion(GameObject& gameObject) { return !gameObject.IsActivating() && gameObject.IsBeingDestroyed(); }

bool EnterForDeletion(GameObject& gameObject)
{
    if (IsCollectedForDeletion(gameObject))
        return true;
    if (Transform* transform = gameObject.GetTransformPtr())
    {
        transform->RemoveFromParent();
        transform->GetParentReferenceInternal().Set(nullptr);
    }
    VOREL_ERROR_OBJECT(kGameObjectBeingActivatedMessage, gameObject.GetInstanceID());
    return false;
}

void AppendGameObjectForDeletion(GameObject& gameObject, DeletionList& list)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            AddObjectToDeletionList(*component, list);
    AddObjectToDeletionList(gameObject, list);
}
}

void SetGameObjectDestroyHook(GameObjectDestroyHook hook) { s_GameObjectDestroyHook = hook; }

void MarkHierarchyForDestruction(GameObject& gameObject, size_t& count)
{
    if (!MarkGameObjectForDestruction(gameObject, count))
        return;
    if (Transform* transform = gameObject.GetTransformPtr())
        Transform::WalkSubtree(
            *transform,
            [&count](Transform& child) {
                // A game object met twice (damaged data) is marked once.
                GameObject* childObject = child.GetGameObjectPtr();
                return childObject && !childObject->IsBeingDestroyed() &&
                       MarkGameObjectForDestruction(*childObject, count);
            },
            [](Transform&) {});
}

void CollectHierarchyForDeletion(GameObject& gameObject, DeletionList& list)
{
    if (!EnterForDeletion(gameObject))
        return;
    if (Transform* transform = gameObject.GetTransformPtr())
        Transform::WalkSubtree(
            *transform,
            [](Transform& child) {
                GameObject* childObject = child.GetGameObjectPtr();
                return childObject && EnterForDeletion(*childObject);
            },
            [&list](Transform& child) {
                GameObject* childObject = child.GetGameObjectPtr();
                if (childObject && IsCollectedForDeletion(*childObject))
                    AppendGameObjectForDeletion(*childObject, list);
            });
    AppendGameObjectForDeletion(gameObject, list);
}

void AddObjectToDeletionList(Object& object, DeletionList& list)
{
    if (object.IsPersistent())
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->MakeObjectUnpersistent(object.GetInstanceID(), 1);
    list.push_back(&object);
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.DeactivateSelf(kWillDestroyGameObjectDeactivate);

    size_t count = 0;
    MarkHierarchyForDestruction(gameObject, count);
    if (count == 0)
        return;

    if (Transform* transform = gameObject.GetTransformPtr())
        transform->RemoveFromParent();

    DeletionList list;
    list.reserve(count);
    CollectHierarchyForDeletion(gameObject, list);
    DeleteObjectBatch(list);
}

void DestroyObjectImmediateWithRules(Object* object, bool skipDependencyCheck)
{
    if (!object)
        return;
    if (object->IsDerivedFromClassID(ClassID::Component))
        DestroyComponentImmediate(*static_cast<Component*>(object), skipDependencyCheck);
    else if (object->IsDerivedFromClassID(ClassID::GameObject))
        DestroyGameObjectImmediate(*static_cast<GameObject*>(object));
    else if (object->IsDerivedFromClassID(ClassID::AssetBundle))
        VOREL_ERROR_OBJECT("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
                           "an asset bundle.",
                           object->GetInstanceID());
    else
        DeleteObjectAndUnpersist(object);
}

void InstallDestroyObjectRules() { SetDestroyObjectImmediateFunction(&DestroyObjectImmediateWithRules); }
