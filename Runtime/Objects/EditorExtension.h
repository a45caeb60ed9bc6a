#pragma once

// Class 18: the base of most scene and asset classes. Adds no fields or operations.

#include "Runtime/Objects/ObjectDefines.h"

class EditorExtension : public Object
{
    VOREL_OBJECT_CLASS(EditorExtension, Object)

public:
    EditorExtension(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
};
