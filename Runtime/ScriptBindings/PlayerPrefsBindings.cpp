// Bodies of the VorelEngine.PlayerPrefs internal calls over the player preferences (regular calls:
// the store takes its lock, Save writes a file and logs a failure naming it).

#include "Runtime/HostServices/PlayerPrefs.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include "ICallPrototypes.gen.h"

MonoBoolean ICall_VorelEngine_PlayerPrefs_TrySetInt(MonoString* key, int32_t value)
{
    return PlayerPrefsSetInt(ICallStringToStdString(&key), value);
}

MonoBoolean ICall_VorelEngine_PlayerPrefs_TrySetFloat(MonoString* key, float value)
{
    return PlayerPrefsSetFloat(ICallStringToStdString(&key), value);
}

MonoBoolean ICall_VorelEngine_PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefsSetString(ICallStringToStdString(&key), ICallStringToStdString(&value));
}

int32_t ICall_VorelEngine_PlayerPrefs_GetInt(MonoString* key, int32_t defaultValue)
{
    return PlayerPrefsGetInt(ICallStringToStdString(&key), defaultValue);
}

float ICall_VorelEngine_PlayerPrefs_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefsGetFloat(ICallStringToStdString(&key), defaultValue);
}

MonoString* ICall_VorelEngine_PlayerPrefs_GetString(MonoString* key, MonoString* defaultValue)
{
    return StdStringToScriptingString(PlayerPrefsGetString(ICallStringToStdString(&key), ICallStringToStdString(&defaultValue)));
}

MonoBoolean ICall_VorelEngine_PlayerPrefs_HasKey(MonoString* key) { return PlayerPrefsHasKey(ICallStringToStdString(&key)); }
void ICall_VorelEngine_PlayerPrefs_DeleteKey(MonoString* key) { PlayerPrefsDeleteKey(ICallStringToStdString(&key)); }
void ICall_VorelEngine_PlayerPrefs_DeleteAll() { PlayerPrefsDeleteAll(); }
void ICall_VorelEngine_PlayerPrefs_Save() { PlayerPrefsSync(); }
