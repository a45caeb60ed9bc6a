// Script calls of float curves. The handle owns its AnimationCurve through its first field (made by
// Init, released by Cleanup on the main thread, Runtime/Mono/SerializedWrappers.cpp); every regular
// call here raises NullReferenceException "GetRef" for a handle without one, and the key-index
// calls raise IndexOutOfRangeException naming the operation, before anything changes. Evaluate_Fast,
// the raw form of Evaluate, neither blocks, raises nor calls managed code: for a handle without a
// record it answers false and the script falls back to the regular call. Main thread only.

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/CurveKeyUtility.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"

#include "ICallPrototypes.gen.h"

#include <cstring>
#include <vector>

namespace AnimationCurveBindingsDetail
{
enum
{
    kCommonKeyframe = 66
};

// The managed AnimationCurve is sealed: its handles' m_Ptr offset is read once per layout read.
SealedPointerWrapperClass s_CurveClass("AnimationCurve");

AnimationCurve& CurveSelf(MonoObject* self) { return *s_CurveClass.RecordOrRaise<AnimationCurve>(self); }

void CheckKeyIndex(const AnimationCurve& curve, int32_t index, const char* operation)
{
    if (index < 0 || index >= curve.GetKeyCount())
        RaiseIndexOutOfRange("%s", operation);
}

Keyframe ToKeyframe(const ScriptingKeyframe& key)
{
    Keyframe k;
    std::memcpy(&k, &key, sizeof(k));
    return k;
}

ScriptingKeyframe ToScriptingKeyframe(const Keyframe& key)
{
    ScriptingKeyframe k;
    std::memcpy(&k, &key, sizeof(k));
    return k;
}
} // namespace AnimationCurveBindingsDetail

using namespace AnimationCurveBindingsDetail;

float ICall_VorelEngine_AnimationCurve_Evaluate(MonoObject* self, float time) { return CurveSelf(self).Evaluate(time); }

MonoBoolean ICall_VorelEngine_AnimationCurve_Evaluate_Fast(MonoObject* self, float time, float* value)
{
    AnimationCurve* curve = s_CurveClass.RecordIfCurrent<AnimationCurve>(self);
    if (!curve)
        return false;
    *value = curve->Evaluate(time);
    return true;
}

int32_t ICall_VorelEngine_AnimationCurve_AddKey(MonoObject* self, float time, float value)
{
    return AddKeySmoothTangents(CurveSelf(self), time, value);
}

int32_t ICall_VorelEngine_AnimationCurve_INTERNAL_CALL_AddKey_Internal(MonoObject* self, ScriptingKeyframe* key)
{
    AnimationCurve& curve = CurveSelf(self);
    return curve.AddKey(ToKeyframe(*key));
}

int32_t ICall_VorelEngine_AnimationCurve_INTERNAL_CALL_MoveKey(MonoObject* self, int32_t index, ScriptingKeyframe* key)
{
    AnimationCurve& curve = CurveSelf(self);
    CheckKeyIndex(curve, index, "MoveKey");
    return MoveCurveKey(curve, index, ToKeyframe(*key));
}

void ICall_VorelEngine_AnimationCurve_RemoveKey(MonoObject* self, int32_t index)
{
    AnimationCurve& curve = CurveSelf(self);
    CheckKeyIndex(curve, index, "RemoveKey");
    curve.RemoveKeys(index, index + 1);
}

int32_t ICall_VorelEngine_AnimationCurve_get_length(MonoObject* self) { return CurveSelf(self).GetKeyCount(); }

// One block copy in (the managed keys have the native key's layout); keys given out of order are
// sorted in the curve's own storage.
void ICall_VorelEngine_AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys)
{
    AnimationCurve& curve = CurveSelf(self);
    const ScriptingArrayRange<const Keyframe> given = GetScriptingArrayRange<const Keyframe>(keys);
    curve.Assign(given.elements, int(given.length), curve.GetPreInfinityCode(), curve.GetPostInfinityCode());
    curve.SortKeys();
}

ScriptingKeyframe ICall_VorelEngine_AnimationCurve_GetKey_Internal(MonoObject* self, int32_t index)
{
    const AnimationCurve& curve = CurveSelf(self);
    CheckKeyIndex(curve, index, "GetKey");
    return ToScriptingKeyframe(curve.GetKey(index));
}

// One block copy out into a new array (empty, never null, for a curve without keys).
MonoArray* ICall_VorelEngine_AnimationCurve_GetKeys(MonoObject* self)
{
    const AnimationCurve& curve = CurveSelf(self);
    const std::vector<Keyframe>& keys = curve.GetKeys();
    MonoArray* array = NewScriptingArray(GetCommonScriptingClass(kCommonKeyframe), keys.size());
    if (array && !keys.empty())
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(Keyframe)), keys.data(), keys.size() * sizeof(Keyframe));
    return array;
}

void ICall_VorelEngine_AnimationCurve_SmoothTangents(MonoObject* self, int32_t index, float weight)
{
    AnimationCurve& curve = CurveSelf(self);
    CheckKeyIndex(curve, index, "SmoothTangents");
    RecalculateSplineSlope(curve, index, weight);
}

int32_t ICall_VorelEngine_AnimationCurve_get_preWrapMode(MonoObject* self) { return CurveSelf(self).GetPreInfinity(); }
void ICall_VorelEngine_AnimationCurve_set_preWrapMode(MonoObject* self, int32_t value) { CurveSelf(self).SetPreInfinity(value); }
int32_t ICall_VorelEngine_AnimationCurve_get_postWrapMode(MonoObject* self) { return CurveSelf(self).GetPostInfinity(); }
void ICall_VorelEngine_AnimationCurve_set_postWrapMode(MonoObject* self, int32_t value) { CurveSelf(self).SetPostInfinity(value); }
