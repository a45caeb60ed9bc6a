#include "Runtime/Mono/SerializedWrappers.h"

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/RectOffset.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GUIStyle.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "ICallPrototypes.gen.h"

void* GetWrappedNativePointer(ScriptingObjectPtr handle) { return handle ? *GetPointerWrapperSlot(handle) : nullptr; }

// A second Init on one handle (a constructor run again through reflection, or a chain of
// constructors) replaces the record.
void InstallWrappedNativePointer(ScriptingObjectPtr handle, void* record, void (*release)(void*))
{
    if (!handle)
    {
        release(record);
        return;
    }
    void** slot = GetPointerWrapperSlot(handle);
    void* previous = *slot;
    *slot = record;
    if (previous)
        PushDeferredRelease(release, previous);
}

void CleanupWrappedNativePointer(ScriptingObjectPtr handle, void (*release)(void*))
{
    if (!handle)
        return;
    void** slot = GetPointerWrapperSlot(handle);
    void* record = *slot;
    *slot = nullptr;
    if (record)
        PushDeferredRelease(release, record);
}

namespace
{
std::atomic<uint32_t> s_ReleasedScriptCurves{0};

void ReleaseScriptCurve(void* record)
{
    delete static_cast<AnimationCurve*>(record);
    s_ReleasedScriptCurves.fetch_add(1, std::memory_order_relaxed);
}
}

uint32_t GetReleasedScriptCurveCount() { return s_ReleasedScriptCurves.load(std::memory_order_relaxed); }

void ICall_VorelEngine_AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = new AnimationCurve();
    if (keys)
    {
        const uintptr_t count = mono_array_length(keys);
        const Keyframe* first = reinterpret_cast<const Keyframe*>(mono_array_addr_with_size(keys, sizeof(Keyframe), 0));
        curve->Assign(first, int(count), kCurveWrapClamp, kCurveWrapClamp);
        curve->SortKeys();
    }
    InstallWrappedNativePointer(self, curve, &ReleaseScriptCurve);
}

void ICall_VorelEngine_AnimationCurve_Cleanup(MonoObject* self) { CleanupWrappedNativePointer(self, &ReleaseScriptCurve); }
void ICall_VorelEngine_Gradient_Init(MonoObject* self) { InstallWrappedNative(self, new GradientNEW()); }
void ICall_VorelEngine_Gradient_Cleanup(MonoObject* self) { CleanupWrappedNative<GradientNEW>(self); }
void ICall_VorelEngine_RectOffset_Init(MonoObject* self) { InstallWrappedNative(self, new RectOffset()); }
void ICall_VorelEngine_RectOffset_Cleanup(MonoObject* self) { CleanupWrappedNative<RectOffset>(self); }
void ICall_VorelEngine_GUIStyle_Init(MonoObject* self) { InstallWrappedNative(self, new GUIStyle()); }
void ICall_VorelEngine_GUIStyle_Cleanup(MonoObject* self) { CleanupWrappedNative<GUIStyle>(self); }
