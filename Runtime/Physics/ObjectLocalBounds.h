#pragma once

// The bounds a component fits itself to when it is first added to a game object.

#include "Runtime/Core/Math/AABB.h"

class GameObject;

// An enabled, visible renderer's world bounds brought into the object's local space (rotated
// objects get the larger box the world bounds give), else the mesh filter's mesh bounds: true with
// them. False with an empty box when the object has neither.
bool GetGameObjectLocalBounds(GameObject& gameObject, AABB& bounds);
