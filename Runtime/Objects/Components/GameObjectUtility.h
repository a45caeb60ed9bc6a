#pragma once

// Small services on game objects shared by the player loop, engine modules and the script API:
// creating a game object with components, broadcasting to every active game object, searches by
// tag and for the main camera, component searches over the transform hierarchy, the text form of
// an object and the set-up of objects created from code. Main thread only.

#include "Runtime/Objects/GameObject.h"

#include <initializer_list>
#include <string>
#include <vector>

// An active game object: reset, named, awakened with mode 4 and activated before the named
// components are added through the component rules (a name that cannot be added is logged).
GameObject* CreateGameObjectWithComponents(const char* name, std::initializer_list<const char*> componentClassNames);
// The same, except that the hide flags are set before Reset and activation happens only when asked.
GameObject* CreateGameObject(const char* name, bool activate, int hideFlags,
                             std::initializer_list<const char*> componentClassNames);

// Sends the message to every game object active in the hierarchy when the broadcast starts, in
// ascending instance-ID order. A receiver destroyed or deactivated by an earlier receiver is
// skipped; game objects created during the broadcast get nothing.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);

// The active game objects (tagged list first, in list order) with the 16-bit tag.
GameObject* FindGameObjectWithTag(int tag);
void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& output);
// The enabled Camera component (exact class 20) of the first active game object tagged
// "MainCamera" that has one; null when none.
Component* FindMainCamera();

// A class other than 114: the first component derived from it. For 114: the first script component
// whose script class equals the script asset's class or derives from it (null without an asset).
Component* QueryComponentWithScript(GameObject& gameObject, int classID, Object* scriptAsset);
// The game object, then its children in transform order, recursively; components derived from the
// class, taken only from game objects active in the hierarchy unless includeInactive is set.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                             std::vector<Component*>& output);
void GetAllComponentsInChildren(GameObject& gameObject, int classID, std::vector<Component*>& output);
// The first component of the class (exact, or derived) on the game object or its nearest ancestor.
Component* QueryComponentInParentsExactClass(GameObject& gameObject, int classID);
Component* QueryComponentInParents(GameObject& gameObject, int classID);

// "null", or "name (VorelEngine.ClassName)"; a script component shows its script's full class name.
std::string ObjectToString(Object* object);
// Reset, ResetAfterCreate, AfterLoad(0): objects that scripts create directly.
void ResetAndAwakeCreatedObject(Object& object);
// The tag of the name; an undefined tag raises "Tag: %s is not defined!" into the calling script
// (logged when no scripting runtime is installed) and gives -1.
int TagFromStringOrThrow(const std::string& name);
// The object when its class derives from MonoBehaviour, else null.
Component* CastToMonoBehaviour(Object* object);
// The player keeps no console file: logs that it is not supported.
void DebugOpenConsoleFile();
