// Script calls of layer names, the profiler (not part of this player: fixed answers and an error
// for its setters, the memory manager's totals), the editor-only asset path load and the
// editor-only dirty mark of scriptable objects.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/TagManager.h"

#include "ICallPrototypes.gen.h"

#include <string>

MonoString* ICall_VorelEngine_LayerMask_LayerToName(int32_t layer) { return StdStringToScriptingString(TagManager::LayerToName(layer)); }

int32_t ICall_VorelEngine_LayerMask_NameToLayer(MonoString* layerName)
{
    return LayerMask::NameToLayer(layerName ? MonoStringToUTF8String(layerName) : std::string());
}

namespace
{
void ProfilerNotSupported() { VOREL_ERROR("Profiler is not supported in this build"); }
}

MonoBoolean ICall_VorelEngine_Profiler_get_supported() { return false; }
MonoBoolean ICall_VorelEngine_Profiler_get_enableBinaryLog() { return false; }
MonoBoolean ICall_VorelEngine_Profiler_get_enabled() { return false; }
MonoString* ICall_VorelEngine_Profiler_get_logFile() { return nullptr; }
void ICall_VorelEngine_Profiler_set_logFile(MonoString*) { ProfilerNotSupported(); }
void ICall_VorelEngine_Profiler_set_enableBinaryLog(MonoBoolean) { ProfilerNotSupported(); }
void ICall_VorelEngine_Profiler_set_enabled(MonoBoolean) { ProfilerNotSupported(); }
void ICall_VorelEngine_Profiler_AddFramesFromFile(MonoString*) {}
void ICall_VorelEngine_Profiler_BeginSample(MonoString*, MonoObject*) {}
void ICall_VorelEngine_Profiler_BeginSampleOnly(MonoString*) {}
void ICall_VorelEngine_Profiler_EndSample() {}
uint32_t ICall_VorelEngine_Profiler_get_usedHeapSize() { return 0; }
int32_t ICall_VorelEngine_Profiler_GetRuntimeMemorySize(MonoObject*) { return 0; }
uint32_t ICall_VorelEngine_Profiler_GetMonoHeapSize() { return 0; }
uint32_t ICall_VorelEngine_Profiler_GetMonoUsedSize() { return 0; }
uint32_t ICall_VorelEngine_Profiler_GetTotalAllocatedMemory() { return uint32_t(GetTotalAllocatedMemory()); }
uint32_t ICall_VorelEngine_Profiler_GetTotalReservedMemory() { return uint32_t(GetTotalReservedMemory()); }
uint32_t ICall_VorelEngine_Profiler_GetTotalUnusedReservedMemory() { return uint32_t(Profiler::GetTotalUnusedReservedMemory()); }

MonoObject* ICall_VorelEngine_Resources_LoadAssetAtPath(MonoString*, MonoObject*) { return nullptr; }

void ICall_VorelEngine_ScriptableObject_INTERNAL_CALL_SetDirty(MonoObject* self)
{
    if (!ScriptingObjectToObject(self))
        RaiseNullReferenceForConverter();
}

void ICall_VorelEngineInternal_Reproduction_CaptureScreenshot()
{
    RaiseEngineException("This method only works with internal development builds.");
}
