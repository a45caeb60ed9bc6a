#include "Runtime/Objects/Components/ComponentModelStartup.h"

#include "Runtime/Objects/Components/ComponentRequirements.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"

void CreateComponentModelTables()
{
    CreateComponentRequirementTables();
    InstallDestroyObjectRules();
}

void DestroyComponentModelTables()
{
    SetDestroyObjectImmediateFunction(nullptr);
    DestroyComponentRequirementTables();
}
