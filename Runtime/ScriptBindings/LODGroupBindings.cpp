// Script calls of level-of-detail groups: their reference point, size, enabled flag, bounds, levels
// and forced level. A null or destroyed group raises NullReferenceException with an empty message
// before any effect, and so does a null level array. SetLODS builds the whole new level list first
// and replaces the group's only when every level passed, so a refused call leaves the group as it
// was. Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Renderers/LODGroup.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace LODGroupBindingsDetail
{
LODGroup& GroupSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<LODGroup>(self); }

const char kTooManyLODs[] = "SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping";
const char kHeightNotDecreasing[] =
    "SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a higher detail LOD level.";

// 0 .. 1, NaN as 0.
inline float ClampHeight(float height)
{
    return height > 0.0f ? (height > 1.0f ? 1.0f : height) : 0.0f;
}
} // namespace LODGroupBindingsDetail

using namespace LODGroupBindingsDetail;

void ICall_VorelEngine_LODGroup_INTERNAL_get_localReferencePoint(MonoObject* self, Vector3f* value)
{
    *value = GroupSelf(self).GetLocalReferencePoint();
}

void ICall_VorelEngine_LODGroup_INTERNAL_set_localReferencePoint(MonoObject* self, Vector3f* value)
{
    GroupSelf(self).SetLocalReferencePoint(*value);
}

float ICall_VorelEngine_LODGroup_get_size(MonoObject* self) { return GroupSelf(self).GetSize(); }
void ICall_VorelEngine_LODGroup_set_size(MonoObject* self, float value) { GroupSelf(self).SetSize(value); }
int32_t ICall_VorelEngine_LODGroup_get_lodCount(MonoObject* self) { return GroupSelf(self).GetLODCount(); }
MonoBoolean ICall_VorelEngine_LODGroup_get_enabled(MonoObject* self) { return GroupSelf(self).GetEnabled() ? 1 : 0; }
void ICall_VorelEngine_LODGroup_set_enabled(MonoObject* self, MonoBoolean value) { GroupSelf(self).SetEnabled(value != 0); }
void ICall_VorelEngine_LODGroup_RecalculateBounds(MonoObject* self) { GroupSelf(self).RecalculateBounds(); }
void ICall_VorelEngine_LODGroup_ForceLOD(MonoObject* self, int32_t index) { GroupSelf(self).ForceLOD(index); }

void ICall_VorelEngine_LODGroup_SetLODS(MonoObject* self, MonoArray* scriptingLODs)
{
    LODGroup& group = GroupSelf(self);
    if (!scriptingLODs)
        RaiseNullReferenceExceptionEmpty();
    size_t count = GetScriptingArrayLength(scriptingLODs);
    if (count > size_t(kMaximumLODLevels))
    {
        VOREL_WARNING_OBJECT(FormatString(kTooManyLODs, int(kMaximumLODLevels)), group.GetInstanceID());
        count = kMaximumLODLevels;
    }
    const ScriptingLOD* source =
        reinterpret_cast<const ScriptingLOD*>(mono_array_addr_with_size(scriptingLODs, int(sizeof(ScriptingLOD)), 0));
    LODGroup::LODArray lods(count);
    for (size_t i = 0; i < count; ++i)
    {
        const float height = ClampHeight(source[i].screenRelativeTransitionHeight);
        if (i > 0 && height >= lods[i - 1].screenRelativeHeight)
        {
            VOREL_ERROR_OBJECT(kHeightNotDecreasing, group.GetInstanceID());
            return;
        }
        lods[i].screenRelativeHeight = height;
        ScriptingArrayPtr renderers = source[i].renderers;
        const size_t rendererCount = renderers ? GetScriptingArrayLength(renderers) : 0;
        lods[i].renderers.resize(rendererCount);
        for (size_t r = 0; r < rendererCount; ++r)
        {
            // Null, destroyed and non-renderer elements keep instance ID 0.
            Renderer* renderer = ScriptingObjectToRenderer(GetScriptingArrayObjectElement(renderers, r));
            lods[i].renderers[r].renderer = PPtr<Renderer>(renderer ? renderer->GetInstanceID() : 0);
        }
    }
    group.SetLODS(lods);
    group.RecalculateBounds();
}
