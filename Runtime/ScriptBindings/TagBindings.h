#pragma once

// The tag conversions the Component and GameObject bindings share. Main thread only.

#include <cstdint>

#include <mono/metadata/object.h>

class GameObject;

// The tag of the name, raising for a name the tag manager does not define (null reads as "").
uint16_t TagOfNameOrThrow(MonoString* name);
// The name of the object's tag, raising when the tag manager has none for it.
MonoString* TagNameOrThrow(const GameObject& gameObject);
