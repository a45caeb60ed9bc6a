#include "Tools/DataBuilder/DataBuilderScripts.h"

#if VOREL_DATA_BUILDER_SCRIPTS
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"

void RegisterDataBuilderScriptClasses() { AddModuleClassRegistrationHook(&RegisterScriptingClasses); }
bool IsDataBuilderScriptingAvailable() { return IsScriptingRuntimeStarted(); }

bool LoadDataBuilderAssemblies(Object& monoManager, const std::string& dataFolder)
{
    MonoManager* manager = dynamic_cast<MonoManager*>(&monoManager);
    if (!manager || GetMonoManagerPtr() != manager)
        return false;
    const std::string previousBase = GetBaseDirectoryString();
    SetBaseDirectoryString(dataFolder);
    const int loaded = manager->LoadAssembliesAfterLoad(kAwakeDefault);
    SetBaseDirectoryString(previousBase);
    return loaded == 0;
}

bool ResolveDataBuilderScript(Object& object, std::string& fullClassName, std::string& assemblyName)
{
    MonoScript& script = static_cast<MonoScript&>(object);
    script.Rebuild();
    fullClassName = script.GetScriptFullClassName();
    assemblyName = script.GetAssemblyName();
    return script.GetScriptClass() != nullptr;
}

void* GetDataBuilderScriptClass(Object& script) { return static_cast<MonoScript&>(script).GetScriptClass(); }

bool SetDataBuilderBehaviourScript(Object& object, int scriptInstanceID)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    behaviour.SetScript(scriptInstanceID, nullptr);
    return behaviour.GetInstance() != nullptr;
}

std::string GetDataBuilderBehaviourClassName(Object& behaviour)
{
    return static_cast<MonoBehaviour&>(behaviour).GetScriptClassName();
}

std::string GetDataBuilderBehaviourFullClassName(Object& behaviour)
{
    return static_cast<MonoBehaviour&>(behaviour).GetScriptFullClassName();
}
#else
void RegisterDataBuilderScriptClasses() {}
bool IsDataBuilderScriptingAvailable() { return false; }
bool LoadDataBuilderAssemblies(Object&, const std::string&) { return false; }
bool ResolveDataBuilderScript(Object&, std::string&, std::string&) { return false; }
void* GetDataBuilderScriptClass(Object&) { return nullptr; }
bool SetDataBuilderBehaviourScript(Object&, int) { return false; }
std::string GetDataBuilderBehaviourClassName(Object&) { return std::string(); }
std::string GetDataBuilderBehaviourFullClassName(Object&) { return std::string(); }
#endif
