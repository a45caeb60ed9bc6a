// The scripting rows of the platform hooks in builds with the managed runtime: the runtime start,
// the static script methods of the common table and the display list handed to scripts.
#include "Classes/Vorel/PlatformEntryPoints.h"

#if VOREL_HAS_SCRIPTING
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include <sys/stat.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace PlatformScriptingDetail
{
bool StartRuntime(const std::string& assemblyFolder, const std::string& configFolder)
{
    // The runtime starts on a missing folder too and fails only at the first assembly load: a
    // player without its assemblies cannot run, so that is a failed start.
    struct stat st;
    if (stat(assemblyFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        PrintConsole("No Managed folder (the scripts' assemblies) at \"%s\"\n", assemblyFolder.c_str());
        return false;
    }
    return InitializeScriptingRuntime(std::vector<std::string>(1, assemblyFolder), configFolder);
}

void InvokeCommon(int entry)
{
    ScriptingMethod* method = GetCommonScriptingMethod(entry);
    if (!method)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.logException = true;
    ScriptingInvocationInvoke(invocation);
}

void RecreateDisplayList(void* const* screens, int count)
{
    ScriptingMethod* method = GetCommonScriptingMethod(121);
    MonoDomain* domain = mono_domain_get();
    if (!method || !domain)
        return;
    MonoArray* array = mono_array_new(domain, mono_get_intptr_class(), (uintptr_t)count);
    for (int i = 0; i < count; ++i)
        mono_array_set(array, void*, i, screens[i]);
    ScriptingInvocation invocation(method);
    invocation.arguments.AddArray((ScriptingArrayPtr)array);
    ScriptingInvocationInvoke(invocation);
}
}

void RegisterPlatformScriptingHooks()
{
    PlatformEngineHooks& hooks = GetPlatformEngineHooks();
    hooks.InitializeScriptingRuntime = &PlatformScriptingDetail::StartRuntime;
    hooks.InvokeCommonScriptMethod = &PlatformScriptingDetail::InvokeCommon;
    hooks.RecreateDisplayListInScripts = &PlatformScriptingDetail::RecreateDisplayList;
}
#else
void RegisterPlatformScriptingHooks()
{
}
#endif
