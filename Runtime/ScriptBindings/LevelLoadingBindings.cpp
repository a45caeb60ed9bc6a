// Script calls of level loading, the loading thread and its operations: Application's level
// queries and loads, the background-loading priority, DontDestroyOnLoad, the members of
// AsyncOperation and Resources.UnloadUnusedAssets.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/ScriptBindings/OperationHandles.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Index of VorelEngine.AsyncOperation among the common scripting classes.
const int kCommonAsyncOperationClass = 90;
}

MonoObject* ICall_VorelEngine_Application_LoadLevelAsync(MonoString* monoLevelName, int32_t index, MonoBoolean additive,
                                                         MonoBoolean mustCompleteNextFrame)
{
    const std::string name = monoLevelName ? ICallStringToStdString(&monoLevelName) : std::string();
    return WrapOperationInHandle(LoadLevelAsync(name, index, additive != 0, mustCompleteNextFrame != 0),
                                 kCommonAsyncOperationClass);
}

int32_t ICall_VorelEngine_Application_get_loadedLevel() { return Application::GetLoadedLevel(); }

MonoString* ICall_VorelEngine_Application_get_loadedLevelName()
{
    return StdStringToScriptingString(Application::GetLoadedLevelName());
}

int32_t ICall_VorelEngine_Application_get_levelCount() { return Application::GetLevelCount(); }

MonoBoolean ICall_VorelEngine_Application_get_isLoadingLevel() { return Application::GetIsLoadingLevel(); }

MonoBoolean ICall_VorelEngine_Application_CanStreamedLevelBeLoadedByName(MonoString* levelName)
{
    // A level of the build is always loadable; otherwise a downloaded stream of that name.
    const std::string name = levelName ? ICallStringToStdString(&levelName) : std::string();
    return Application::FindLevelIndexByName(name) != -1 || Application::IsLevelStreamed(name);
}

int32_t ICall_VorelEngine_Application_get_backgroundLoadingPriority()
{
    return Application::GetBackgroundLoadingPriority();
}

void ICall_VorelEngine_Application_set_backgroundLoadingPriority(int32_t value)
{
    Application::SetBackgroundLoadingPriority(value);
}

void ICall_VorelEngine_Application_DontDestroyOnLoad(MonoObject* target)
{
    DontDestroyOnLoadInstanceID(target ? ScriptingObjectToObject(target) : nullptr);
}

void ICall_VorelEngine_Object_DontDestroyOnLoad(MonoObject* target)
{
    DontDestroyOnLoadInstanceID(target ? ScriptingObjectToObject(target) : nullptr);
}

namespace
{
// The operation of a script request; a request without one raises NullReferenceException "GetRef".
AsyncOperation& OperationOrRaise(MonoObject* self)
{
    AsyncOperation* operation = OperationOfHandle(self);
    if (!operation)
        RaiseNullException("GetRef");
    return *operation;
}
}

MonoBoolean ICall_VorelEngine_AsyncOperation_get_isDone(MonoObject* self) { return OperationOrRaise(self).IsDone(); }
float ICall_VorelEngine_AsyncOperation_get_progress(MonoObject* self) { return OperationOrRaise(self).GetProgress(); }
int32_t ICall_VorelEngine_AsyncOperation_get_priority(MonoObject* self) { return OperationOrRaise(self).GetPriority(); }

void ICall_VorelEngine_AsyncOperation_set_priority(MonoObject* self, int32_t value)
{
    AsyncOperation& operation = OperationOrRaise(self);
    if (value < 0)
    {
        VOREL_ERROR("Priority can't be set to negative value");
        value = 0;
    }
    operation.SetPriority(value);
}

MonoBoolean ICall_VorelEngine_AsyncOperation_get_allowSceneActivation(MonoObject* self)
{
    return OperationOrRaise(self).GetAllowSceneActivation();
}

void ICall_VorelEngine_AsyncOperation_set_allowSceneActivation(MonoObject* self, MonoBoolean value)
{
    OperationOrRaise(self).SetAllowSceneActivation(value != 0);
}

MonoObject* ICall_VorelEngine_Resources_UnloadUnusedAssets() { return WrapOperationInHandle(Resources::UnloadUnusedAssets(), kCommonAsyncOperationClass);
}
