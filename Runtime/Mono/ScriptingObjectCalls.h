#pragma once

// Bodies of the script calls that destroy engine objects and create ScriptableObject instances.
// Main thread only; failures are logged and answered with null or nothing.

#include "Runtime/Mono/ScriptingTypes.h"

class GameObject;

// Destroy and DestroyObject: refused (logged) while the world is not playing. With a delay of 0
// or less a behaviour is disabled at once, a game object's behaviours and those of its direct
// children too; the destruction itself runs in a later delayed-call pass.
void ScriptingDestroyObject(int instanceID, float delay);
void DisableBehavioursOfGameObject(GameObject& gameObject);

// Whether InvokeRepeating accepts the rate: exactly 0, or above 0.00001.
bool IsValidInvokeRepeatRate(float repeatRate);

// ScriptableObject instances: by script class name (the script must be of the ScriptableObject
// kind), from a class (not checked), and the binding of an instance the script made with `new`.
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
ScriptingObjectPtr CreateScriptableObjectFromClass(ScriptingClassPtr klass);
void BindScriptableObjectMadeByNew(ScriptingObjectPtr instance);
