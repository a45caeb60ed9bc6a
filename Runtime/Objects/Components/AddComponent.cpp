#include "Runtime/Objects/Components/AddComponent.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/ComponentRequirements.h"

#include <algorithm>
#include <cstring>

namespace
{
ComponentScripting* s_ComponentScripting = nullptr;

const char kEnginePrefix[] = "VorelEngine.";
const size_t kEnginePrefixLength = sizeof(kEnginePrefix) - 1;

bool IsScriptComponent(const Component& component) { return component.GetClassID() == ClassID::MonoBehaviour; }

bool IsAbstractClass(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record && record->isAbstract;
}

ScriptingClassPtr BehaviourClassOf(Component& component)
{
    ComponentScripting* scripting = GetComponentScripting();
    return scripting && IsScriptComponent(component) ? scripting->GetBehaviourClass(component) : nullptr;
}

// The managed class a request or component stands for: its script class, else the class mapped to
// its engine class ID.
ScriptingClassPtr ManagedClassOf(int classID, ScriptingClassPtr scriptClass)
{
    if (scriptClass)
        return scriptClass;
    ComponentScripting* scripting = GetComponentScripting();
    return scripting ? scripting->GetClassForClassID(classID) : nullptr;
}

bool ManagedClassSatisfies(ScriptingClassPtr managedClass, ScriptingClassPtr required)
{
    ComponentScripting* scripting = GetComponentScripting();
    return scripting && managedClass && required && scripting->IsSubclassOf(managedClass, required);
}

// "Adding component failed. Add required component of type 'A' or 'B' to the game object 'G' first."
std::string MissingRequirementMessage(int abstractClassID, const GameObject& gameObject)
{
    std::vector<int> concrete;
    FindDerivedClassIDs(abstractClassID, concrete, true);
    std::string choices;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i > 0)
            choices += " or ";
        choices += "'";
        choices += GetClassName(concrete[i]);
        choices += "'";
    }
    return FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                        choices.c_str(), gameObject.GetName());
}

// The refusal for a script asset that cannot be attached, or the empty text.
std::string ScriptStatusRefusal(ComponentScripting& scripting, Object& script)
{
    const int status = scripting.GetScriptStatus(script);
    if (status == kScriptUsable)
        return std::string();
    const char* name = script.GetName();
    if (status == kScriptClassNameMismatch)
        return FormatString("Can't add script behaviour %s. The scripts file name does not match the name of the "
                            "class defined in the script!",
                            name);
    if (scripting.IsEditorScript(script))
        return FormatString("Can't add script behaviour %s because it is an editor script. Editor scripts cannot "
                            "be attached to game objects.",
                            name);
    if (status == kScriptClassIsInterface)
        return FormatString("Can't add script behaviour %s. The script can't be an interface!", name);
    if (status == kScriptClassIsAbstract)
        return FormatString("Can't add script behaviour %s. The script class can't be abstract!", name);
    if (status == kScriptNotLoaded)
        return FormatString("Can't add script behaviour %s because its script class is not loaded.", name);
    if (status == kScriptClassIsGeneric)
        return FormatString("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name);
    return FormatString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
}

bool PendingDerivesFrom(const ComponentRequestList& pending, int classID)
{
    for (const ComponentRequest& entry : pending)
        if (IsDerivedFrom(entry.classID, classID))
            return true;
    return false;
}

// The script requirements of a script class (step 10 of the rules); false with the error text on
// a refusal.
bool CollectScriptRequirements(GameObject& gameObject, ComponentScripting& scripting, ScriptingClassPtr scriptClass,
                               ComponentRequestList& toAdd, ComponentRequestList& pending, std::string& error)
{
    if (ScriptingClassPtr disallowing = scripting.GetParentTypeDisallowingMultipleInclusion(scriptClass))
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* existing = gameObject.GetComponentPtrAtIndex(i);
            ScriptingClassPtr existingClass = existing ? BehaviourClassOf(*existing) : nullptr;
            if (existingClass && scripting.IsSubclassOf(existingClass, disallowing))
            {
                error = FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                     scripting.GetClassName(scriptClass).c_str(), gameObject.GetName(),
                                     scripting.GetClassName(disallowing).c_str());
                return false;
            }
        }
    }

    for (ScriptingClassPtr required : scripting.GetRequiredComponents(scriptClass))
    {
        if (!required)
            continue;
        bool satisfied = false;
        for (const ComponentRequest& entry : pending)
            satisfied = satisfied || ManagedClassSatisfies(ManagedClassOf(entry.classID, entry.scriptClass), required);
        for (int i = 0; i < gameObject.GetComponentCount() && !satisfied; ++i)
        {
            Component* existing = gameObject.GetComponentPtrAtIndex(i);
            satisfied = existing && ComponentMatchesScriptClass(*existing, required);
        }
        if (satisfied)
            continue;

        int addClassID = -1;
        ScriptingClassPtr addScriptClass = nullptr;
        const int engineClassID = scripting.GetClassNamespace(required) == "VorelEngine"
                                      ? StringToClassID(scripting.GetClassName(required).c_str())
                                      : -1;
        if (engineClassID != -1 && IsDerivedFrom(engineClassID, ClassID::Component))
            addClassID = engineClassID;
        else if (Object* script = scripting.FindScriptForClass(required))
        {
            addClassID = ClassID::MonoBehaviour;
            addScriptClass = scripting.GetScriptClass(*script);
        }
        else
            continue;

        if (!addScriptClass && IsAbstractClass(addClassID))
        {
            error = MissingRequirementMessage(addClassID, gameObject);
            return false;
        }
        if (!CollectComponentsToAdd(gameObject, addClassID, addScriptClass, toAdd, pending, error))
            return false;
    }
    return true;
}
}

Component* FindConflictingComponent(const GameObject& gameObject, int classID)
{
    const std::vector<int>& conflicting = GetConflictingComponentClasses(classID);
    if (conflicting.empty())
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const int existingClassID = gameObject.GetComponentClassIDAtIndex(i);
        for (int conflict : conflicting)
            if (IsDerivedFrom(existingClassID, conflict))
                return gameObject.GetComponentPtrAtIndex(i);
    }
    return nullptr;
}

bool CanAddComponentWithoutDuplicate(GameObject& gameObject, int classID)
{
    if (gameObject.CountComponentsDerivedFrom(classID) > 0 && !IsMultipleComponentAllowed(classID))
        return false;
    return FindConflictingComponent(gameObject, classID) == nullptr;
}

bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                            ComponentRequestList& toAdd, ComponentRequestList& pending, std::string& error)
{
    const char* className = GetClassName(classID);
    const char* objectName = gameObject.GetName();

    if (!IsDerivedFrom(classID, ClassID::Component))
    {
        error = FormatString("Can't add component because '%s' is not derived from Component.", className);
        return false;
    }
    if (Component* conflict = FindConflictingComponent(gameObject, classID))
    {
        error = FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                             "component!",
                             className, objectName, conflict->GetClassName());
        return false;
    }
    const std::vector<int>& conflicting = GetConflictingComponentClasses(classID);
    for (const ComponentRequest& entry : pending)
        for (int conflict : conflicting)
            if (IsDerivedFrom(entry.classID, conflict))
            {
                error = FormatString("Can't add component '%s' to %s because it conflicts with the '%s' derived "
                                     "component!",
                                     className, objectName, GetClassName(conflict));
                return false;
            }
    if (!CanAddComponentWithoutDuplicate(gameObject, classID))
    {
        error = FormatString("Can't add component '%s' to %s because such a component is already added to the game "
                             "object!",
                             className, objectName);
        return false;
    }
    // Hide flag value 8: the game object was generated when its prefab was built.
    if (gameObject.IsPersistent() && gameObject.GetHideFlags() == 8)
    {
        error = FormatString("Can't add component '%s' to %s because the game object is a generated prefab, whose "
                             "components are fixed when the prefab is built.",
                             className, objectName);
        return false;
    }
    if (IsAbstractClass(classID))
    {
        error = FormatString("Cannot add component of type '%s' because it is abstract. Add component of type that "
                             "is derived from '%s' instead.",
                             className, className);
        return false;
    }

    pending.push_back(ComponentRequest{classID, scriptClass});

    for (int required : GetRequiredComponentClasses(classID))
    {
        if (gameObject.CountComponentsDerivedFrom(required) > 0 || PendingDerivesFrom(pending, required))
            continue;
        if (IsAbstractClass(required))
        {
            error = MissingRequirementMessage(required, gameObject);
            return false;
        }
        if (!CollectComponentsToAdd(gameObject, required, nullptr, toAdd, pending, error))
            return false;
    }

    if (classID != ClassID::MonoBehaviour)
    {
        toAdd.push_back(ComponentRequest{classID, scriptClass});
        return true;
    }

    if (ComponentScripting* scripting = GetComponentScripting())
    {
        if (Object* script = scriptClass ? scripting->FindScriptForClass(scriptClass) : nullptr)
        {
            const std::string refusal = ScriptStatusRefusal(*scripting, *script);
            if (!refusal.empty())
            {
                error = refusal;
                return false;
            }
        }
        if (scriptClass && !CollectScriptRequirements(gameObject, *scripting, scriptClass, toAdd, pending, error))
            return false;
    }
    toAdd.push_back(ComponentRequest{ClassID::MonoBehaviour, scriptClass});
    return true;
}

Component* CreateAndAttachComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                    Object* scriptAsset, std::string& error)
{
    Object* produced = IsDerivedFrom(classID, ClassID::Component)
                           ? Object::Produce(classID, 0, kMemDefault, kCreateObjectDefault)
                           : nullptr;
    if (!produced)
    {
        error = FormatString("Can't add component because the component '%s' can't be produced.",
                             GetClassName(classID));
        return nullptr;
    }
    Component* component = static_cast<Component*>(produced);
    const int instanceID = component->GetInstanceID();
    component->Reset();
    gameObject.AddComponentInternal(*component);

    if (classID == ClassID::MonoBehaviour)
    {
        if (ComponentScripting* scripting = GetComponentScripting())
        {
            if (scriptAsset)
                scripting->SetBehaviourScript(*component, scriptAsset->GetInstanceID());
            else if (scriptClass)
                scripting->CreateBehaviourScriptInstance(*component, scriptClass);
        }
        // Script code run by the set-up may have destroyed the behaviour.
        if (InstanceIDToObjectNoLock(instanceID) != component)
            return nullptr;
    }

    component->Reset();
    component->ResetAfterCreate();
    component->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return component;
}

Component* CreateAndAttachComponentForScriptClass(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                                  std::string& error)
{
    ComponentScripting* scripting = GetComponentScripting();
    Object* script = scripting && scriptClass ? scripting->FindScriptForClass(scriptClass) : nullptr;
    return CreateAndAttachComponent(gameObject, classID, scriptClass, script, error);
}

Component* AddComponentToGameObject(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                    std::string& error)
{
    ComponentRequestList toAdd;
    ComponentRequestList pending;
    if (!CollectComponentsToAdd(gameObject, classID, scriptClass, toAdd, pending, error))
        return nullptr;

    for (size_t i = 0; i + 1 < toAdd.size(); ++i)
    {
        std::string requirementError;
        if (!CreateAndAttachComponentForScriptClass(gameObject, toAdd[i].classID, toAdd[i].scriptClass,
                                                    requirementError))
            VOREL_ERROR_OBJECT(requirementError, gameObject.GetInstanceID());
    }
    const ComponentRequest& requested = toAdd.back();
    return CreateAndAttachComponentForScriptClass(gameObject, requested.classID, requested.scriptClass, error);
}

Component* AddComponentToGameObjectByName(GameObject& gameObject, const char* className, std::string& error)
{
    if (!className)
        className = "";
    if (std::strncmp(className, kEnginePrefix, kEnginePrefixLength) == 0)
        className += kEnginePrefixLength;

    const int classID = StringToClassID(className);
    if (classID != -1 && IsDerivedFrom(classID, ClassID::Component))
        return AddComponentToGameObject(gameObject, classID, nullptr, error);

    if (ComponentScripting* scripting = GetComponentScripting())
        if (Object* script = scripting->FindScriptByClassName(className))
            return AddComponentToGameObject(gameObject, ClassID::MonoBehaviour, scripting->GetScriptClass(*script),
                                            error);

    if (classID == -1)
        error = FormatString("Can't add component because class '%s' doesn't exist!", className);
    else
        error = FormatString("Can't add component because '%s' is not derived from Component.", className);
    return nullptr;
}

void AddComponentsToGameObjectByName(GameObject& gameObject, std::initializer_list<const char*> classNames)
{
    for (const char* className : classNames)
    {
        std::string error;
        if (!AddComponentToGameObjectByName(gameObject, className, error))
            VOREL_ERROR_OBJECT(error, gameObject.GetInstanceID());
    }
}

bool ComponentMatchesScriptClass(Component& component, ScriptingClassPtr scriptClass)
{
    ScriptingClassPtr managedClass =
        IsScriptComponent(component) ? BehaviourClassOf(component) : ManagedClassOf(component.GetClassID(), nullptr);
    return ManagedClassSatisfies(managedClass, scriptClass);
}

std::string GetComponentDisplayName(Component& component)
{
    if (IsScriptComponent(component))
        if (ScriptingClassPtr scriptClass = BehaviourClassOf(component))
            return GetComponentScripting()->GetClassName(scriptClass) + " (Script)";
    return component.GetClassName();
}

bool CanRemoveComponent(Component& component, int replacementClassID, std::string& error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (!gameObject || gameObject->GetComponentIndex(&component) == -1)
        return false;
    if (component.GetClassID() == ClassID::Transform)
    {
        error = FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                             "please call 'Destroy' on the game object instead. Destroying the transform component "
                             "is not allowed.",
                             gameObject->GetName());
        return false;
    }

    ComponentScripting* scripting = GetComponentScripting();
    const int classID = component.GetClassID();
    ScriptingClassPtr scriptClass = BehaviourClassOf(component);
    ScriptingClassPtr replacementClass =
        replacementClassID != -1 && scripting ? scripting->GetClassForClassID(replacementClassID) : nullptr;

    std::string dependents;
    int sameKind = 0;
    auto appendDependent = [&dependents](const std::string& name) {
        if (!dependents.empty())
            dependents += ", ";
        dependents += name;
    };

    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (!other)
            continue;
        const int otherClassID = gameObject->GetComponentClassIDAtIndex(i);
        const std::vector<int>& required = GetRequiredComponentClasses(otherClassID);
        if (std::binary_search(required.begin(), required.end(), classID))
            appendDependent(GetClassName(otherClassID));

        ScriptingClassPtr otherScriptClass = BehaviourClassOf(*other);
        if (otherScriptClass)
        {
            for (ScriptingClassPtr needed : scripting->GetRequiredComponents(otherScriptClass))
            {
                if (!needed || !ComponentMatchesScriptClass(component, needed))
                    continue;
                bool stillMet = false;
                for (int j = 0; j < gameObject->GetComponentCount() && !stillMet; ++j)
                {
                    Component* candidate = gameObject->GetComponentPtrAtIndex(j);
                    stillMet = candidate && candidate != &component && candidate != other &&
                               ComponentMatchesScriptClass(*candidate, needed);
                }
                if (stillMet || (replacementClass && scripting->IsSubclassOf(replacementClass, needed)))
                    continue;
                appendDependent(scripting->GetClassName(otherScriptClass) + " (Script)");
            }
        }

        if (IsScriptComponent(component) ? (otherScriptClass && otherScriptClass == scriptClass)
                                         : (!IsScriptComponent(*other) && otherClassID == classID))
            ++sameKind;
    }

    if (!dependents.empty() && sameKind < 2)
    {
        error = FormatString("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(),
                             dependents.c_str());
        return false;
    }
    error.clear();
    return true;
}

void SetComponentScripting(ComponentScripting* scripting) { s_ComponentScripting = scripting; }
ComponentScripting* GetComponentScripting() { return s_ComponentScripting; }

std::string GetScriptFullClassName(ScriptingClassPtr scriptClass)
{
    ComponentScripting* scripting = GetComponentScripting();
    if (!scripting || !scriptClass)
        return std::string();
    const std::string nameSpace = scripting->GetClassNamespace(scriptClass);
    const std::string name = scripting->GetClassName(scriptClass);
    return nameSpace.empty() ? name : nameSpace + "." + name;
}
