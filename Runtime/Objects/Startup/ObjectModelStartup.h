#pragma once

// The object model's share of engine start-up and shut-down, called by the player in this order:
// the start-up callbacks (RegisterObjectModelStartupCallbacks before RunStaticInitCallbacks) create
// the registry tables; InitializeObjectModel registers the classes, builds the derivation table,
// numbers the messages and fills the manager slots' class IDs; the player then runs
// RunClassStaticInitializers last; InitializeObjectModelGraphics runs the graphics initialisers and
// finalises the message handlers; CleanupObjectModel runs the class clean-ups.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"

void RegisterObjectModelStartupCallbacks();
void CreateObjectModelTables();
void DestroyObjectModelTables();

void InitializeObjectModel();
void InitializeObjectModelGraphics();
void CleanupObjectModel();
