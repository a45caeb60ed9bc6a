#include "Runtime/Rendering/ModuleHooks.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"

// Each module defines its registration function.
#define VOREL_MODULE_DECLARE(name) void name();
VOREL_ENGINE_MODULE_LIST(VOREL_MODULE_DECLARE)
#undef VOREL_MODULE_DECLARE

namespace ModuleHooks
{
namespace
{
#define VOREL_MODULE_ENTRY(name) &::name,
const ModuleRegistration kBuiltModules[] = {VOREL_ENGINE_MODULE_LIST(VOREL_MODULE_ENTRY) nullptr};
#undef VOREL_MODULE_ENTRY

HookPair s_Table[kMaxModules];
int s_Count = 0;
const ModuleRegistration* s_TestList = nullptr;
int s_TestCount = 0;

void FillWhenEmpty()
{
    if (s_Count == 0)
        RegisterAllModules();
}

struct Installer
{
    Installer() { AddModuleClassRegistrationHook(&RunClassRegistrations); }
} s_Installer;
} // namespace

bool Append(const HookPair& pair)
{
    if (s_Count >= kMaxModules)
    {
        VOREL_ERROR("Too many engine modules: the module hook table holds 10");
        return false;
    }
    s_Table[s_Count++] = pair;
    return true;
}

void RegisterAllModules()
{
    if (s_TestList)
    {
        for (int i = 0; i < s_TestCount; ++i)
            s_TestList[i]();
        return;
    }
    for (ModuleRegistration registration : kBuiltModules)
        if (registration)
            registration();
}

void RunClassRegistrations()
{
    FillWhenEmpty();
    for (int i = 0; i < s_Count; ++i)
        if (s_Table[i].classRegistration)
            s_Table[i].classRegistration();
}

void RunInternalCallRegistrations()
{
    FillWhenEmpty();
    for (int i = 0; i < s_Count; ++i)
        if (s_Table[i].internalCalls)
            s_Table[i].internalCalls();
}

int GetCount()
{
    return s_Count;
}

int GetBuiltModuleCount()
{
    return int(sizeof(kBuiltModules) / sizeof(kBuiltModules[0])) - 1;
}

void SetModuleListForTests(const ModuleRegistration* list, int count)
{
    s_TestList = list;
    s_TestCount = list ? count : 0;
}

void ResetForTests()
{
    s_Count = 0;
}
} // namespace ModuleHooks
