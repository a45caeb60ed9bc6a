// The object model's start-up list: its tables (the component rules' among them), class
// registration and the graphics initialisers, in the order ObjectModelStartup.h states.

#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Components/ComponentModelStartup.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/SharedNameString.h"
#include "Runtime/Objects/TagManager.h"

void CreateObjectModelTables()
{
    CreateObjectRegistries();
    EventList::CreateEventManager();
    CreateSharedNameTable();
    CreateTagManagerTables();
    CreateComponentModelTables();
}

void DestroyObjectModelTables()
{
    DestroyComponentModelTables();
    DestroyTagManagerTables();
    DestroySharedNameTable();
    EventList::DestroyEventManager();
    DestroyObjectRegistries();
}

void RegisterObjectModelStartupCallbacks()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddStaticInitCleanupCallbacks(&CreateObjectModelTables, &DestroyObjectModelTables, 0);
}

namespace
{
bool s_ObjectModelInitialized = false;
}

void InitializeObjectModel()
{
    // Every class is registered once per start-up: a second call before the clean-up would
    // register them all again (a fatal duplicate); modules must be registered before the first.
    if (s_ObjectModelInitialized)
    {
        VOREL_ERROR("The object model is already initialized: a second initialization registers nothing; register "
                    "every module's classes before the first.");
        return;
    }
    s_ObjectModelInitialized = true;
    SetObjectModelMainThread();
    RegisterAllClasses();
    InitializeClassRegistry();
    CreateMessageHandlerRegistry();
    InitializeManagerClassIDs();
}

void InitializeObjectModelGraphics()
{
    RunClassGraphicsInitializers();
    FinalizeMessageHandlers();
}

void CleanupObjectModel()
{
    s_ObjectModelInitialized = false;
    RunClassStaticCleanups();
    DestroyMessageHandlerRegistry();
    DestroyMessageIdentifierList();
}
