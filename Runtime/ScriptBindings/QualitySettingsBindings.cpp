// Script calls of the quality settings: the level names and index, level selection and the
// fields of the current level. Before the global managers exist the getters answer the fields of
// a default level and the setters do nothing.

#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Player/QualitySettings.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
const QualitySetting& CurrentQualityLevel()
{
    static const QualitySetting fallback;
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings ? settings->GetCurrent() : fallback;
}
}

MonoArray* ICall_VorelEngine_QualitySettings_get_names()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    const std::vector<std::string> names = settings ? settings->GetNames() : std::vector<std::string>();
    ScriptingArrayPtr array = NewScriptingArray(reinterpret_cast<ScriptingClassPtr>(mono_get_string_class()), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        SetScriptingArrayStringElement(array, i, StdStringToScriptingString(names[i]));
    return reinterpret_cast<MonoArray*>(array);
}

int32_t ICall_VorelEngine_QualitySettings_GetQualityLevel()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings ? settings->GetCurrentIndex() : 0;
}

int32_t ICall_VorelEngine_QualitySettings_get_currentLevel() { return ICall_VorelEngine_QualitySettings_GetQualityLevel(); }

void ICall_VorelEngine_QualitySettings_SetQualityLevel(int32_t index, MonoBoolean applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetQualityLevel(index, applyExpensiveChanges != 0);
}

void ICall_VorelEngine_QualitySettings_set_currentLevel(int32_t value)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetQualityLevel(value, true);
}

void ICall_VorelEngine_QualitySettings_IncreaseLevel(MonoBoolean applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetQualityLevel(settings->GetCurrentIndex() + 1, applyExpensiveChanges != 0);
}

void ICall_VorelEngine_QualitySettings_DecreaseLevel(MonoBoolean applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetQualityLevel(settings->GetCurrentIndex() - 1, applyExpensiveChanges != 0);
}

#define VOREL_QUALITY_FIELD_CALLS(property, Type, ManagedType, field, Setter)                 \
    ManagedType ICall_VorelEngine_QualitySettings_get_##property() { return ManagedType(CurrentQualityLevel().field); } \
    void ICall_VorelEngine_QualitySettings_set_##property(ManagedType value)                   \
    {                                                                                          \
        if (QualitySettings* settings = GetQualitySettingsPtr())                               \
            settings->Setter(Type(value));                                                     \
    }
VOREL_QUALITY_FIELD_CALLS(pixelLightCount, int, int32_t, pixelLightCount, SetPixelLightCount)
VOREL_QUALITY_FIELD_CALLS(shadowProjection, int, int32_t, shadowProjection, SetShadowProjection)
VOREL_QUALITY_FIELD_CALLS(shadowCascades, int, int32_t, shadowCascades, SetShadowCascades)
VOREL_QUALITY_FIELD_CALLS(shadowDistance, float, float, shadowDistance, SetShadowDistance)
VOREL_QUALITY_FIELD_CALLS(masterTextureLimit, int, int32_t, textureQuality, SetMasterTextureLimit)
VOREL_QUALITY_FIELD_CALLS(anisotropicFiltering, int, int32_t, anisotropicTextures, SetAnisotropicFiltering)
VOREL_QUALITY_FIELD_CALLS(lodBias, float, float, lodBias, SetLodBias)
VOREL_QUALITY_FIELD_CALLS(maximumLODLevel, int, int32_t, maximumLODLevel, SetMaximumLODLevel)
VOREL_QUALITY_FIELD_CALLS(particleRaycastBudget, int, int32_t, particleRaycastBudget, SetParticleRaycastBudget)
VOREL_QUALITY_FIELD_CALLS(vSyncCount, int, int32_t, vSyncCount, SetVSyncCount)
VOREL_QUALITY_FIELD_CALLS(antiAliasing, int, int32_t, antiAliasing, SetAntiAliasing)
VOREL_QUALITY_FIELD_CALLS(blendWeights, int, int32_t, blendWeights, SetBlendWeights)
#undef VOREL_QUALITY_FIELD_CALLS

MonoBoolean ICall_VorelEngine_QualitySettings_get_softVegetation() { return CurrentQualityLevel().softVegetation; }

void ICall_VorelEngine_QualitySettings_set_softVegetation(MonoBoolean value)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetSoftVegetation(value != 0);
}

int32_t ICall_VorelEngine_QualitySettings_get_maxQueuedFrames() { return GetMaxQueuedFrames(); }

void ICall_VorelEngine_QualitySettings_set_maxQueuedFrames(int32_t value) { SetMaxQueuedFrames(value); }
