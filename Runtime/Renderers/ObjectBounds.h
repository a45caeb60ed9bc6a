#pragma once

// The box of whatever a game object draws, for components that fit themselves to their object
// (colliders, joints, level-of-detail groups) and for scripts' Renderer.bounds. Both queries
// answer whether a source was found; without one the box is zero at the origin. Main thread.

#include "Runtime/Core/Math/AABB.h"

class GameObject;

// In the object's local space, the box components size themselves to: its renderer's world box,
// when that renderer is enabled and visible, brought into the object's local space (a rotated
// object gets the larger box its world box gives), else its mesh filter's mesh bounds as they are.
bool GetObjectLocalBounds(GameObject& gameObject, AABB& out);
// In world space: that renderer's world box, else the mesh filter's mesh or the sprite
// renderer's sprite bounds carried by the object's local-to-world matrix.
bool GetObjectWorldBounds(GameObject& gameObject, AABB& out);
