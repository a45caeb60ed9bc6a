// The object model's start-up list: its tables (the component rules' among them), class
// registration and the graphics initialisers, in the order ObjectModelStartup.h states.

#include "Runtime/Objects/Startup/ObjectModelStartup.h"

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

void InitializeObjectModel()
{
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
    RunClassStaticCleanups();
    DestroyMessageHandlerRegistry();
    DestroyMessageIdentifierList();
}
