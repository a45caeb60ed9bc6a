// Script calls over the player settings and the fixed platform answers: Application,
// Handheld, QualitySettings.

#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/RuntimePlatform.h"

#include "ICallPrototypes.gen.h"

namespace
{
// Read when the settings are not loaded: the defaults the settings start with.
const PlayerSettingsFields& DefaultPlayerSettingsFields()
{
    static const PlayerSettingsFields defaults;
    return defaults;
}

const PlayerSettingsFields& PlayerSettingsFieldsOrDefaults()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? static_cast<const PlayerSettingsFields&>(*settings) : DefaultPlayerSettingsFields();
}
}

MonoBoolean ICall_VorelEngine_Application_get_runInBackground() { return Application::GetRunInBackground(); }

void ICall_VorelEngine_Application_set_runInBackground(MonoBoolean value)
{
    Application::SetRunInBackground(value != 0);
}

MonoString* ICall_VorelEngine_Application_get_absoluteURL()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return StdStringToScriptingString(settings ? settings->GetAbsoluteURL() : std::string());
}

MonoString* ICall_VorelEngine_Application_get_srcValue()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return StdStringToScriptingString(settings ? settings->GetSrcValue() : std::string());
}

MonoBoolean ICall_VorelEngine_Application_get_isWebPlayer() { return IsWebPlayerPlatform(GetRuntimePlatform()); }

MonoBoolean ICall_VorelEngine_Handheld_get_use32BitDisplayBuffer()
{
    return PlayerSettingsFieldsOrDefaults().use32BitDisplayBuffer;
}

void ICall_VorelEngine_Handheld_set_use32BitDisplayBuffer(MonoBoolean value)
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->use32BitDisplayBuffer = value != 0;
}

int32_t ICall_VorelEngine_Handheld_GetActivityIndicatorStyle()
{
    return PlayerSettingsFieldsOrDefaults().iosShowActivityIndicatorOnLoading;
}

void ICall_VorelEngine_Handheld_SetActivityIndicatorStyleImpl(int32_t style)
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->iosShowActivityIndicatorOnLoading = style;
}

// -1 (uninitialised) while the settings are not loaded, as the active colour space answers.
int32_t ICall_VorelEngine_QualitySettings_get_desiredColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->m_ActiveColorSpace : -1;
}

int32_t ICall_VorelEngine_QualitySettings_get_activeColorSpace() { return GetActiveColorSpace(); }
