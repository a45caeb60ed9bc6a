// Script calls of the line and trail renderers. A line's points, widths and space go through the
// line renderer's own setters (which queue it for the pending update and keep its scene
// membership: in the scene only with two or more points); its colours are stored as 32-bit
// colours without further effect. Trail fields are stored as given.

#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Textures/ImagePixel.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace LineTrailRendererBindingsDetail
{
LineRenderer& LineSelf(MonoObject* self) { return *ScriptingObjectToLineRendererOrThrow(self); }
TrailRenderer& TrailSelf(MonoObject* self) { return *ScriptingObjectToTrailRendererOrThrow(self); }
} // namespace LineTrailRendererBindingsDetail

using namespace LineTrailRendererBindingsDetail;

// ---- LineRenderer ----

void ICall_VorelEngine_LineRenderer_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    LineSelf(self).SetWidth(start, end);
}

void ICall_VorelEngine_LineRenderer_INTERNAL_CALL_SetColors(MonoObject* self, ColorRGBA* start, ColorRGBA* end)
{
    LineSelf(self).StoreColors(ToColorRGBA32(*start), ToColorRGBA32(*end));
}

void ICall_VorelEngine_LineRenderer_INTERNAL_CALL_SetVertexCount(MonoObject* self, int32_t count)
{
    LineSelf(self).SetVertexCount(count);
}

void ICall_VorelEngine_LineRenderer_INTERNAL_CALL_SetPosition(MonoObject* self, int32_t index, Vector3f* position)
{
    LineSelf(self).SetPosition(index, *position);
}

MonoBoolean ICall_VorelEngine_LineRenderer_get_useWorldSpace(MonoObject* self) { return LineSelf(self).GetUseWorldSpace(); }

void ICall_VorelEngine_LineRenderer_set_useWorldSpace(MonoObject* self, MonoBoolean value)
{
    LineSelf(self).SetUseWorldSpace(value != 0);
}

// ---- TrailRenderer ----

float ICall_VorelEngine_TrailRenderer_get_time(MonoObject* self) { return TrailSelf(self).GetTime(); }
void ICall_VorelEngine_TrailRenderer_set_time(MonoObject* self, float value) { TrailSelf(self).SetTime(value); }
float ICall_VorelEngine_TrailRenderer_get_startWidth(MonoObject* self) { return TrailSelf(self).GetStartWidth(); }
void ICall_VorelEngine_TrailRenderer_set_startWidth(MonoObject* self, float value) { TrailSelf(self).SetStartWidth(value); }
float ICall_VorelEngine_TrailRenderer_get_endWidth(MonoObject* self) { return TrailSelf(self).GetEndWidth(); }
void ICall_VorelEngine_TrailRenderer_set_endWidth(MonoObject* self, float value) { TrailSelf(self).SetEndWidth(value); }
MonoBoolean ICall_VorelEngine_TrailRenderer_get_autodestruct(MonoObject* self) { return TrailSelf(self).GetAutodestruct(); }

void ICall_VorelEngine_TrailRenderer_set_autodestruct(MonoObject* self, MonoBoolean value)
{
    TrailSelf(self).SetAutodestruct(value != 0);
}
