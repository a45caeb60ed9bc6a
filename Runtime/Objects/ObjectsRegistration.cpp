// The classes the object model implements, registered with the class registry.

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/SharedNameString.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"

// The classes this folder implements. A class added to the object model is named here once.
#define VOREL_OBJECTS_IMPLEMENTED_CLASSES(X) \
    X(EditorExtension)                       \
    X(GameManager)                           \
    X(LevelGameManager)                      \
    X(GlobalGameManager)                     \
    X(NamedObject)                           \
    X(TagManager)                            \
    X(GameObject)                            \
    X(Component)                             \
    X(Transform)                             \
    X(Behaviour)                             \
    X(DelayedCallManager)

VOREL_IMPLEMENT_CLASS(EditorExtension, nullptr, nullptr, nullptr)

void RegisterObjectsClassImplementations()
{
#define VOREL_REGISTER_IMPLEMENTATION(name) RegisterClassImplementation(name::GetClassImplementation());
    VOREL_OBJECTS_IMPLEMENTED_CLASSES(VOREL_REGISTER_IMPLEMENTATION)
#undef VOREL_REGISTER_IMPLEMENTATION
}
