#pragma once

// The one road for putting a component on a game object at run time (scripts, game-object
// creation, the engine itself): decides whether the component may be added, adds its missing
// requirements first (native rules and script required-component attributes), then creates and
// attaches each component. Refusals go into the caller's error text in fixed words and leave the
// game object untouched. Also the check that guards removing a component others depend on.
// Main thread only.

#include "Runtime/Objects/Components/ComponentScripting.h"
#include "Runtime/Objects/GameObject.h"

#include <initializer_list>
#include <string>
#include <vector>

// A component accepted for a request: its class ID and, for a script component, its script class.
struct ComponentRequest
{
    int classID;
    ScriptingClassPtr scriptClass;
};
typedef std::vector<ComponentRequest> ComponentRequestList;

// Creates the requirements in dependency order, then the component; null with the reason in the
// error text when refused. A requirement whose creation fails is logged and skipped.
Component* AddComponentToGameObject(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                    std::string& error);
// An engine class name (an optional "VorelEngine." prefix is dropped) or a registered script's
// class name.
Component* AddComponentToGameObjectByName(GameObject& gameObject, const char* className, std::string& error);
// Adds each in turn; every failure is logged as an error and the rest are still tried.
void AddComponentsToGameObjectByName(GameObject& gameObject, std::initializer_list<const char*> classNames);

// The rules without creating anything: appends to toAdd in creation order (requirements first),
// using pending for the conflict and requirement tests of this request.
bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                            ComponentRequestList& toAdd, ComponentRequestList& pending, std::string& error);

// Produces, resets and attaches one component (for a script component, attaches the script), then
// resets and awakens it with mode 4. Null when it cannot be produced or its script destroyed it.
Component* CreateAndAttachComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                    Object* scriptAsset, std::string& error);
Component* CreateAndAttachComponentForScriptClass(GameObject& gameObject, int classID,
                                                  ScriptingClassPtr scriptClass, std::string& error);

// False when a component of the class (or derived) is there and the class is not allowed more
// than once, or when an existing component conflicts with the class.
bool CanAddComponentWithoutDuplicate(GameObject& gameObject, int classID);
// The first component whose class derives from a class the class conflicts with; null when none.
Component* FindConflictingComponent(const GameObject& gameObject, int classID);
// The component's managed class equals the class or derives from it; false when either is missing.
bool ComponentMatchesScriptClass(Component& component, ScriptingClassPtr scriptClass);

// False (with the reason, or silently for a detached component) when the component is the
// Transform or others on its game object still need it; true empties the error text. Pass -1 as
// the replacement class unless a component of that class is about to take its place.
bool CanRemoveComponent(Component& component, int replacementClassID, std::string& error);
// The class name; for a script component its script class name and " (Script)".
std::string GetComponentDisplayName(Component& component);
