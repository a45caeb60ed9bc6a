// Script calls of the baked light data: light probe assets (interpolation, positions and
// coefficients), the scene's lightmap settings (lightmaps as script LightmapData objects found by
// class name, their mode, the baked colour space, the probes) and the light probe group, which
// holds no positions on this platform. Wrong coefficient array lengths and lightmap modes raise
// ArgumentException with the state unchanged.

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Textures/Texture2D.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

namespace LightProbeBindingsDetail
{
enum
{
    kProbeElementVector3 = 4,
    kCoefficientsPerProbe = 27
};

LightProbes& ProbesSelf(MonoObject* self) { return *ScriptingObjectToLightProbesOrThrow(self); }

ScriptingArrayPtr NewFloatArray(size_t length) { return NewScriptingArray(GetCommonScriptingClass(kCommonFloatSingle), length); }

// The script class of a lightmap and its two texture fields, in the native entry's order.
struct LightmapDataClass
{
    ScriptingClassPtr klass;
    ScriptingFieldPtr far;
    ScriptingFieldPtr near;
};

LightmapDataClass GetLightmapDataClass()
{
    LightmapDataClass result{GetEngineClassByName("LightmapData", false), nullptr, nullptr};
    if (result.klass)
    {
        result.far = ScriptingClassGetField(result.klass, "m_Far");
        result.near = ScriptingClassGetField(result.klass, "m_Near");
    }
    if (!result.klass || !result.far || !result.near)
        RaiseNullException("VorelEngine.LightmapData is not loaded");
    return result;
}

MonoObject* ReadReferenceField(MonoObject* object, ScriptingFieldPtr field)
{
    MonoObject* value;
    std::memcpy(&value, reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), sizeof(value));
    return value;
}

PPtr<Texture2D> TextureReference(MonoObject* value) { return PPtr<Texture2D>(ScriptingObjectToTexture2D(value)); }
} // namespace LightProbeBindingsDetail

using namespace LightProbeBindingsDetail;

// ---- LightProbes ----

// The search starts from the renderer's remembered cell; the cell found is remembered in it.
void ICall_VorelEngine_LightProbes_INTERNAL_CALL_GetInterpolatedLightProbe(MonoObject* self, Vector3f* position, MonoObject* renderer,
                                                                         MonoArray* coefficients)
{
    const LightProbes& probes = ProbesSelf(self);
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(coefficients);
    if (GetScriptingArrayLength(array) != kCoefficientsPerProbe)
        RaiseArgumentException("Coefficients array must have 9*3 elements");
    float* out = reinterpret_cast<float*>(GetScriptingArrayElementAddress(array, 0, sizeof(float)));
    int cellIndex = -1;
    float weights[4];
    float t = 0.0f;
    probes.GetInterpolatedLightProbe(*position, ScriptingObjectToRenderer(renderer), out, cellIndex, weights, t);
}

MonoArray* ICall_VorelEngine_LightProbes_get_positions(MonoObject* self)
{
    const LightProbeArray<Vector3f>& positions = ProbesSelf(self).GetPositions();
    ScriptingArrayPtr array = NewScriptingArray(GetCommonScriptingClass(kProbeElementVector3), positions.size());
    if (!positions.empty())
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(Vector3f)), positions.data(), positions.size() * sizeof(Vector3f));
    return array;
}

MonoArray* ICall_VorelEngine_LightProbes_get_coefficients(MonoObject* self)
{
    const LightProbeArray<LightProbeCoefficients>& sets = ProbesSelf(self).GetCoefficients();
    const size_t count = sets.size() * kCoefficientsPerProbe;
    ScriptingArrayPtr array = NewFloatArray(count);
    if (count)
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(float)), sets.data(), count * sizeof(float));
    return array;
}

void ICall_VorelEngine_LightProbes_set_coefficients(MonoObject* self, MonoArray* value)
{
    LightProbes& probes = ProbesSelf(self);
    const ScriptingArrayRange<float> range = GetScriptingArrayRange<float>(value);
    if (range.length != size_t(probes.GetProbeCount()) * kCoefficientsPerProbe)
        RaiseArgumentException("Coefficients array must have probeCount*9*3 elements");
    // No probes and no coefficients is a valid (empty) set.
    static const float kNone = 0.0f;
    probes.SetCoefficients(range.elements ? range.elements : &kNone, int(range.length));
}

int32_t ICall_VorelEngine_LightProbes_get_count(MonoObject* self) { return ProbesSelf(self).GetProbeCount(); }

int32_t ICall_VorelEngine_LightProbes_get_cellCount(MonoObject* self) { return ProbesSelf(self).GetCellCount(); }

// ---- LightmapSettings ----
// Without a scene's settings the getters answer empty values and the setters do nothing.

MonoArray* ICall_VorelEngine_LightmapSettings_get_lightmaps()
{
    const LightmapDataClass data = GetLightmapDataClass();
    LightmapSettings* settings = GetLightmapSettings();
    const std::vector<LightmapData> none;
    return RecordVectorToScriptingArray(settings ? settings->GetLightmaps() : none, data.klass,
                                        [&](const LightmapData& entry, MonoObject* element) {
                                            SetScriptingObjectReferenceField(element, data.far, ObjectToManagedWrapper(entry.m_Lightmap.Get()));
                                            SetScriptingObjectReferenceField(element, data.near,
                                                                             ObjectToManagedWrapper(entry.m_IndirectLightmap.Get()));
                                        });
}

// A null array clears the list; a null element raises NullReferenceException "(null)" and keeps it.
void ICall_VorelEngine_LightmapSettings_set_lightmaps(MonoArray* value)
{
    const LightmapDataClass data = GetLightmapDataClass();
    std::vector<LightmapData> lightmaps;
    ScriptingArrayToRecordVector(reinterpret_cast<ScriptingArrayPtr>(value), lightmaps, [&](MonoObject* element, LightmapData& entry) {
        entry.m_Lightmap = TextureReference(ReadReferenceField(element, data.far));
        entry.m_IndirectLightmap = TextureReference(ReadReferenceField(element, data.near));
    });
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmaps(lightmaps);
}

int32_t ICall_VorelEngine_LightmapSettings_get_lightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? settings->GetLightmapsMode() : 0;
}

void ICall_VorelEngine_LightmapSettings_set_lightmapsMode(int32_t value)
{
    if (value < 0 || value > 3)
        RaiseArgumentException("Invalid value for lightmapsmode");
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmapsMode(value);
}

int32_t ICall_VorelEngine_LightmapSettings_get_bakedColorSpace()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? settings->GetBakedColorSpace() : 0;
}

// The colour space belongs to the bake: a script cannot change it.
void ICall_VorelEngine_LightmapSettings_set_bakedColorSpace(int32_t) {}

MonoObject* ICall_VorelEngine_LightmapSettings_get_lightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? ObjectToManagedWrapper(settings->GetLightProbes()) : nullptr;
}

void ICall_VorelEngine_LightmapSettings_set_lightProbes(MonoObject* value)
{
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightProbes(ScriptingObjectToLightProbes(value));
}

// ---- LightProbeGroup ----

MonoArray* ICall_VorelEngine_LightProbeGroup_get_probePositions(MonoObject* self)
{
    ScriptingObjectToOrThrow<LightProbeGroup>(self);
    return NewScriptingArray(GetCommonScriptingClass(kProbeElementVector3), 0);
}

void ICall_VorelEngine_LightProbeGroup_set_probePositions(MonoObject* self, MonoArray*) { ScriptingObjectToOrThrow<LightProbeGroup>(self); }
