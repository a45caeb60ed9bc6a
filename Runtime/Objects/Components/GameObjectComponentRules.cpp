// The members of GameObject that apply the component rules: the consistency repair after
// loading (it orphans extra transforms and adds a missing one through the rules), the conflict
// query, and creation and component adding for scripts. They live in the components layer, which
// builds on the game object; GameObject.cpp itself includes nothing of this folder.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/ComponentRequirements.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

Component* GameObject::FindComponentDerivedFromAny(int classID) const { return FindConflictingComponent(*this, classID); }

// Consistency repair after loading ---------------------------------------------------------------

namespace
{
// The recorded class ID is a copy of the component's own: queries trust it to cast.
void RepairRecordedClassID(const GameObject& gameObject, GameObject::ComponentPair& entry, const Component& component)
{
    const int actualClassID = component.GetClassID();
    if (entry.first == actualClassID)
        return;
    VOREL_ERROR_OBJECT(FormatString("CheckConsistency: the component list records class %s for a component of class "
                                    "%s. Fixing.",
                                    ::GetClassName(entry.first), ::GetClassName(actualClassID)),
                       gameObject.GetInstanceID());
    entry.first = actualClassID;
}
} // namespace

void GameObject::RepairRecordedClassIDs()
{
    for (ComponentPair& entry : m_Component)
    {
        const int id = entry.second.GetInstanceID();
        if (!entry.second.IsResolved() && (id == 0 || !::IsObjectAvailable(id)))
            continue;
        if (Component* component = entry.second.Get())
            RepairRecordedClassID(*this, entry, *component);
    }
}

bool GameObject::AcceptsUnlistedComponent(const Component& component)
{
    const int classID = component.GetClassID();
    if (IsDerivedFrom(classID, ClassID::Transform))
        return true;
    return CanAddComponentWithoutDuplicate(*this, classID);
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();

    // 1. Entries whose object can be neither found nor loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        const ImmediatePtr<Component>& reference = m_Component[i].second;
        const int id = reference.GetInstanceID();
        if (!reference.IsResolved() && id != 0 && !::IsObjectAvailable(id))
        {
            VOREL_ERROR_OBJECT(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                            ::GetClassName(m_Component[i].first)),
                               GetInstanceID());
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        ++i;
    }

    // 2. Resolve every entry and check its back reference.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second.Get();
        const std::string className = ::GetClassName(m_Component[i].first);
        if (!component)
        {
            VOREL_ERROR_OBJECT("Failed to load component (" + className + ")! Removing it!", GetInstanceID());
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        RepairRecordedClassID(*this, m_Component[i], *component);
        GameObject* owner = component->GetGameObjectPtr();
        if (owner == this || !owner)
        {
            if (!owner)
            {
                component->SetGameObjectInternal(this);
                VOREL_ERROR_OBJECT("Component (" + className + ") has a broken GameObject reference. Fixing!",
                                   GetInstanceID());
            }
            // A component listed more than once stays at its first entry.
            bool removed = false;
            for (size_t j = i + 1; j < m_Component.size();)
                if (m_Component[j].second.GetInstanceID() == component->GetInstanceID())
                {
                    m_Component.erase(m_Component.begin() + j);
                    removed = true;
                }
                else
                    ++j;
            if (removed)
                VOREL_ERROR_OBJECT("CheckConsistency: Component (" + className +
                                       ") is listed multiple times by its game object; removed extraneous entries.",
                                   GetInstanceID());
            ++i;
            continue;
        }
        VOREL_ERROR_OBJECT("Failed to load component (" + className + ")! Removing it!", GetInstanceID());
        component->SetHideFlags(13);
        m_Component.erase(m_Component.begin() + i);
    }

    // 3. One transform: a second one moves to a new game object of its own.
    bool haveTransform = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (m_Component[i].first != ClassID::Transform)
        {
            ++i;
            continue;
        }
        if (!haveTransform)
        {
            haveTransform = true;
            ++i;
            continue;
        }
        // A persistent game object with a second transform is repaired like any other: left as it
        // is, the second transform's subtree reaches this game object again, and walks and
        // destruction would visit it twice.
        if (IsPersistent())
            VOREL_ERROR_OBJECT("Object has multiple transform components!", GetInstanceID());
        Transform& orphan = static_cast<Transform&>(*m_Component[i].second.Get());
        orphan.SetParent(nullptr, Transform::kWorldPositionStays);
        m_Component.erase(m_Component.begin() + i);
        GameObject* holder = CreateNewGameObject(kAwakeInstantiateOrCreateFromCode, GetMemoryLabel());
        if (holder)
        {
            holder->SetName("!! ORPHAN TRANSFORM !!");
            holder->AddComponentInternal(orphan);
        }
        VOREL_ERROR_OBJECT("Object has multiple transform components. Created dummy GameObject and added transform to it!",
                           GetInstanceID());
    }

    // 4. No transform at all.
    if (!haveTransform)
    {
        VOREL_ERROR_OBJECT("Transform component could not be found on game object. Adding one!", GetInstanceID());
        std::string error;
        if (!AddComponentToGameObject(*this, ClassID::Transform, nullptr, error))
            VOREL_ERROR_OBJECT(error, GetInstanceID());
    }

    RefreshMessageMask();
}

GameObject* GameObject::Internal_CreateGameObject(const char* name)
{
    return CreateGameObject(name ? name : "New Game Object", true, 0, {"Transform"});
}

Component* GameObject::AddComponent(GameObject& gameObject, const char* className)
{
    std::string error;
    Component* component = AddComponentToGameObjectByName(gameObject, className, error);
    if (!component)
        VOREL_LOG_ENTRY(error, kLogModeLog, gameObject.GetInstanceID());
    return component;
}

Component* GameObject::Internal_AddComponentWithType(GameObject& gameObject, void* scriptingClass)
{
    ComponentScripting* scripting = GetComponentScripting();
    if (!scripting || !scriptingClass)
        return nullptr;
    int classID;
    ScriptingClassPtr scriptClass = nullptr;
    ScriptingClassPtr behaviourBase = scripting->GetClassForClassID(ClassID::MonoBehaviour);
    if (behaviourBase && scripting->IsSubclassOf(scriptingClass, behaviourBase))
    {
        classID = ClassID::MonoBehaviour;
        scriptClass = scriptingClass;
    }
    else
        classID = StringToClassID(scripting->GetClassName(scriptingClass).c_str());
    std::string error;
    Component* component = AddComponentToGameObject(gameObject, classID, scriptClass, error);
    if (!component)
        VOREL_LOG_ENTRY(error, kLogModeLog, gameObject.GetInstanceID());
    return component;
}
