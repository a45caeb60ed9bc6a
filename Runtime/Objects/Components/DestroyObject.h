#pragma once

// Immediate destruction of any engine object with the engine's guards: a component alone (after
// the removal check, its deactivation and its will-destroy notification), a whole game-object
// hierarchy (deactivated, notified parent first, detached, then deleted children first in one
// batch under the object-creation lock), or any other object. Refusals are logged as errors and
// leave the object untouched. Script code run by a notification may destroy the object itself:
// every such step is followed by a check, and the operation stops quietly. Main thread only.
//
// Callers use DestroyObjectImmediate (GameManager.h), which runs this form once the object model's
// start-up has called InstallDestroyObjectRules. The batch goes through DeleteObjectBatch
// (Persistence/UnloadUnusedAssets.h).

#include "Runtime/Objects/GameObject.h"

#include <cstddef>
#include <vector>

// skipDependencyCheck: destroy a component even when others on its game object require it.
void DestroyObjectImmediateWithRules(Object* object, bool skipDependencyCheck);
void InstallDestroyObjectRules();

// Destroys a game object, its components and all descendants.
void DestroyGameObjectHierarchy(GameObject& gameObject);

// The objects of one batch deletion, in deletion order, reserved once from the notification pass's
// count (a component that a notification added meanwhile still finds room).
typedef std::vector<Object*> DeletionList;

// Notification pass, parent first: sets each game object's destroying flag and runs its
// components' will-destroy notifications; count grows by components + 1 per game object marked.
void MarkHierarchyForDestruction(GameObject& gameObject, size_t& count);
// Collection pass, children first; only game objects the marking pass reached are collected.
void CollectHierarchyForDeletion(GameObject& gameObject, DeletionList& list);
// Detaches a persistent object from its serialized file (mode 1), then appends it.
void AddObjectToDeletionList(Object& object, DeletionList& list);
// Called with each game object of a destroyed hierarchy before its components are notified; none
// by default.
typedef void (*GameObjectDestroyHook)(GameObject& gameObject);
void SetGameObjectDestroyHook(GameObjectDestroyHook hook);
