#include "Runtime/Mono/ScriptingNeighbourHooks.h"

namespace ScriptingNeighbourHooksDetail
{
ScriptingNeighbourHooks s_ScriptingNeighbourHooks = {};

const char* const kScriptingNeighbourHookNames[] = {
#define VOREL_SCRIPTING_HOOK_NAME(group, name, result, parameters, arguments, whenEmpty) #name,
    VOREL_SCRIPTING_HOOK_LIST(VOREL_SCRIPTING_HOOK_NAME)
#undef VOREL_SCRIPTING_HOOK_NAME
};
}  // namespace ScriptingNeighbourHooksDetail

ScriptingNeighbourHooks& GetScriptingNeighbourHooks() { return ScriptingNeighbourHooksDetail::s_ScriptingNeighbourHooks; }

void ClearScriptingNeighbourHooks() { ScriptingNeighbourHooksDetail::s_ScriptingNeighbourHooks = ScriptingNeighbourHooks(); }

const char* GetScriptingNeighbourHookName(int row)
{
    return row >= 0 && row < kScriptingNeighbourHookCount ? ScriptingNeighbourHooksDetail::kScriptingNeighbourHookNames[row]
                                                          : nullptr;
}
