#pragma once

// The bodies behind the script API's searches: loaded objects of a managed type, the components of
// a game object (and its hierarchy) by type or by name, and messages sent by method name. Every
// engine object answered is its managed wrapper. Main thread only.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstddef>

class Component;
class GameObject;

// How a managed type is matched against components: an engine class (the exact class index knows
// it) by class ID, anything else as a script class by its managed class.
struct ClassifiedScriptingClass
{
    enum Kind
    {
        kEngineClass = 0,
        kScriptClass = 1
    };
    int kind;
    int classID;
    ScriptingClassPtr klass;
};
ClassifiedScriptingClass ClassifyScriptingClass(ScriptingClassPtr klass);
// Transform, Camera and Animation match only their exact class; other classes also match derived ones.
bool ComponentClassMatches(int searchedClassID, int componentClassID);
bool ComponentMatchesClassified(const ClassifiedScriptingClass& searched, int componentClassID, Component* component);

// Modes of FindAllObjectsOfType.
enum FindObjectsMode
{
    kFindIncludingAssets = 0,  // loaded assets too, not hide-flag-4 objects
    kFindSceneObjects = 1,     // active scene objects only
    kFindAll = 2               // everything loaded
};
// Null (logged) for an invalid type or one that is not an engine object type; otherwise an array
// of the type's class in ascending instance-ID order.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingSystemTypeObjectPtr type, int mode);
// Whether the search buffer for that many objects stays on the stack (under 2,000 bytes with its
// alignment slack); larger ones come from the temporary label.
bool FindObjectsBufferFitsOnStack(size_t count);

Component* FindFirstComponentOfScriptingClass(GameObject& gameObject, ScriptingClassPtr klass);
// A null type raises ArgumentException "Type cannot be null." (a ScriptingRaise).
ScriptingObjectPtr FindFirstOfScriptingType(GameObject& gameObject, ScriptingSystemTypeObjectPtr type);
ScriptingObjectPtr FindFirstOfScriptingClass(GameObject& gameObject, ScriptingClassPtr klass);
// An array of the searched class (typed) or of VorelEngine.Component, in collection order.
ScriptingArrayPtr GetComponentsOfType(GameObject& gameObject, ScriptingSystemTypeObjectPtr type, bool typedArray,
                                      bool recursive, bool includeInactive, bool searchParents);
ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* name);

// Messages by method name; true when some behaviour had a method of that name. Inactive game
// objects receive nothing; disabled behaviours do. The walk stops when a call destroys the game
// object.
bool SendMessageToGameObject(GameObject& gameObject, const char* name, ScriptingObjectPtr value);
bool SendMessageToAncestors(GameObject& gameObject, const char* name, ScriptingObjectPtr value);
bool BroadcastMessageToHierarchy(GameObject& gameObject, const char* name, ScriptingObjectPtr value);
