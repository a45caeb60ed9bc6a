#include "Runtime/Mono/SerializedWrappers.h"

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/RectOffset.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GUIStyle.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <vector>

#include "ICallPrototypes.gen.h"

namespace SerializedWrappersDetail
{
inline void** PointerSlot(MonoObject* handle) { return GetPointerWrapperSlot(handle); }

template<class T>
void Release(void* record)
{
    delete static_cast<T*>(record);
}

// A second Init on one handle (a constructor run again through reflection, or a chain of
// constructors) replaces the record: the one it held is released as Cleanup releases it.
template<class T>
void Install(MonoObject* handle, T* record)
{
    if (!handle)
    {
        delete record;
        return;
    }
    void* previous = *PointerSlot(handle);
    *PointerSlot(handle) = record;
    if (previous)
        PushDeferredRelease(&Release<T>, previous);
}

// Finalizer thread: detach the record and release it on the main thread.
template<class T>
void Cleanup(MonoObject* handle)
{
    if (!handle)
        return;
    void* record = *PointerSlot(handle);
    *PointerSlot(handle) = nullptr;
    if (record)
        PushDeferredRelease(&Release<T>, record);
}
}

using namespace SerializedWrappersDetail;

void* GetWrappedNativePointer(ScriptingObjectPtr handle) { return handle ? *PointerSlot(handle) : nullptr; }

void ICall_VorelEngine_AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = new AnimationCurve();
    if (keys)
    {
        const uintptr_t count = mono_array_length(keys);
        const Keyframe* first = reinterpret_cast<const Keyframe*>(mono_array_addr_with_size(keys, sizeof(Keyframe), 0));
        std::vector<Keyframe> sorted(first, first + count);
        std::stable_sort(sorted.begin(), sorted.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        curve->Assign(sorted.data(), int(sorted.size()), kCurveWrapClamp, kCurveWrapClamp);
    }
    Install(self, curve);
}

void ICall_VorelEngine_AnimationCurve_Cleanup(MonoObject* self) { Cleanup<AnimationCurve>(self); }
void ICall_VorelEngine_Gradient_Init(MonoObject* self) { Install(self, new GradientNEW()); }
void ICall_VorelEngine_Gradient_Cleanup(MonoObject* self) { Cleanup<GradientNEW>(self); }
void ICall_VorelEngine_RectOffset_Init(MonoObject* self) { Install(self, new RectOffset()); }
void ICall_VorelEngine_RectOffset_Cleanup(MonoObject* self) { Cleanup<RectOffset>(self); }
void ICall_VorelEngine_GUIStyle_Init(MonoObject* self) { Install(self, new GUIStyle()); }
void ICall_VorelEngine_GUIStyle_Cleanup(MonoObject* self) { Cleanup<GUIStyle>(self); }
