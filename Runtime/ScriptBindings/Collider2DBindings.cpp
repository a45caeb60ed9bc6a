// Bodies of the VorelEngine.Collider2D, CircleCollider2D, BoxCollider2D, EdgeCollider2D and
// PolygonCollider2D calls. Each converts its instance to its own class (NullReferenceException with
// an empty message for a null, destroyed or other-class handle). Values go to the colliders'
// setters, which clamp, repair or refuse them; edits of points and paths rebuild the shapes. Point
// arrays cross as new managed arrays of Vector2, one element per point. Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"

#include "ICallPrototypes.gen.h"

#include <cstring>
#include <vector>

namespace
{
// The common class row of VorelEngine.Vector2.
constexpr int kCommonVector2Row = 3;
// Path lists and primitives beyond these would only allocate memory no collider can use.
constexpr int kMaxScriptPathCount = 65536;
constexpr int kMaxPrimitiveSides = 1024;

Collider2D& Collider2DSelf(MonoObject* self) { return *ScriptingObjectToCollider2DOrThrow(self); }
CircleCollider2D& Circle2DSelf(MonoObject* self) { return *ScriptingObjectToCircleCollider2DOrThrow(self); }
BoxCollider2D& Box2DSelf(MonoObject* self) { return *ScriptingObjectToBoxCollider2DOrThrow(self); }
EdgeCollider2D& Edge2DSelf(MonoObject* self) { return *ScriptingObjectToEdgeCollider2DOrThrow(self); }
PolygonCollider2D& Polygon2DSelf(MonoObject* self) { return *ScriptingObjectToPolygonCollider2DOrThrow(self); }

ScriptingArrayPtr Points2DToArray(const Vector2f* points, size_t count)
{
    ScriptingArrayPtr array = NewScriptingArray(GetCommonScriptingClass(kCommonVector2Row), count);
    if (count)
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(Vector2f)), points, count * sizeof(Vector2f));
    return array;
}

[[noreturn]] void RaiseMissingPath2D(int index)
{
    if (index < 0)
        RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    RaiseArgumentException("Path %d does not exist.", index);
}
} // namespace

// ---- VorelEngine.Collider2D ----

MonoBoolean ICall_VorelEngine_Collider2D_get_isTrigger(MonoObject* self) { return Collider2DSelf(self).GetIsTrigger(); }
void ICall_VorelEngine_Collider2D_set_isTrigger(MonoObject* self, MonoBoolean value)
{
    Collider2DSelf(self).SetIsTrigger(value != 0);
}
int32_t ICall_VorelEngine_Collider2D_get_shapeCount(MonoObject* self) { return Collider2DSelf(self).GetShapeCount(); }

void ICall_VorelEngine_Collider2D_INTERNAL_get_bounds(MonoObject* self, ScriptingBounds* value)
{
    const AABB bounds = Collider2DSelf(self).GetBounds();
    value->m_Center = bounds.GetCenter();
    value->m_Extent = bounds.GetExtent();
}

MonoBoolean ICall_VorelEngine_Collider2D_INTERNAL_CALL_OverlapPoint(MonoObject* self, Vector2f* point)
{
    return Collider2DSelf(self).OverlapPoint(*point);
}

MonoObject* ICall_VorelEngine_Collider2D_get_sharedMaterial(MonoObject* self)
{
    const int id = Collider2DSelf(self).GetMaterial();
    return ObjectToManagedWrapper(id ? PPtr<PhysicsMaterial2D>(id).Get() : nullptr);
}

void ICall_VorelEngine_Collider2D_set_sharedMaterial(MonoObject* self, MonoObject* value)
{
    Collider2D& collider = Collider2DSelf(self);
    collider.SetMaterial(value ? ScriptingObjectToInstanceID(value) : 0);
}

// ---- VorelEngine.CircleCollider2D ----

void ICall_VorelEngine_CircleCollider2D_INTERNAL_get_center(MonoObject* self, Vector2f* value)
{
    *value = Circle2DSelf(self).GetCenter();
}
void ICall_VorelEngine_CircleCollider2D_INTERNAL_set_center(MonoObject* self, Vector2f* value)
{
    Circle2DSelf(self).SetCenter(*value);
}
float ICall_VorelEngine_CircleCollider2D_get_radius(MonoObject* self) { return Circle2DSelf(self).GetRadius(); }
void ICall_VorelEngine_CircleCollider2D_set_radius(MonoObject* self, float value)
{
    Circle2DSelf(self).SetRadius(value);
}

// ---- VorelEngine.BoxCollider2D ----

void ICall_VorelEngine_BoxCollider2D_INTERNAL_get_center(MonoObject* self, Vector2f* value)
{
    *value = Box2DSelf(self).GetCenter();
}
void ICall_VorelEngine_BoxCollider2D_INTERNAL_set_center(MonoObject* self, Vector2f* value)
{
    Box2DSelf(self).SetCenter(*value);
}
void ICall_VorelEngine_BoxCollider2D_INTERNAL_get_size(MonoObject* self, Vector2f* value)
{
    *value = Box2DSelf(self).GetSize();
}
void ICall_VorelEngine_BoxCollider2D_INTERNAL_set_size(MonoObject* self, Vector2f* value)
{
    Box2DSelf(self).SetSize(*value);
}

// ---- VorelEngine.EdgeCollider2D ----

// The stored points go back to their defaults and the shapes follow them.
void ICall_VorelEngine_EdgeCollider2D_Reset(MonoObject* self)
{
    EdgeCollider2D& edge = Edge2DSelf(self);
    edge.Reset();
    edge.Recreate(true, nullptr);
}

int32_t ICall_VorelEngine_EdgeCollider2D_get_edgeCount(MonoObject* self)
{
    const int points = Edge2DSelf(self).GetPointCount();
    return points > 0 ? points - 1 : 0;
}

int32_t ICall_VorelEngine_EdgeCollider2D_get_pointCount(MonoObject* self) { return Edge2DSelf(self).GetPointCount(); }

MonoArray* ICall_VorelEngine_EdgeCollider2D_get_points(MonoObject* self)
{
    const DynamicArray<Vector2f>& points = Edge2DSelf(self).GetPoints();
    return Points2DToArray(points.empty() ? nullptr : &points[0], points.size());
}

void ICall_VorelEngine_EdgeCollider2D_set_points(MonoObject* self, MonoArray* value)
{
    EdgeCollider2D& edge = Edge2DSelf(self);
    const ScriptingArrayRange<Vector2f> range = GetScriptingArrayRange<Vector2f>(value);
    if (range.length < 2 || range.length > size_t(INT32_MAX) || !edge.SetPoints(range.elements, int(range.length)))
        VOREL_ERROR_OBJECT("Invalid points assigned to 2D edge collider.", edge.GetInstanceID());
}

// ---- VorelEngine.PolygonCollider2D ----

MonoArray* ICall_VorelEngine_PolygonCollider2D_get_points(MonoObject* self)
{
    const Polygon2D& poly = Polygon2DSelf(self).GetPolygon();
    if (poly.GetPathCount() == 0)
        return Points2DToArray(nullptr, 0);
    const Polygon2D::Path& path = poly.GetPath(0);
    return Points2DToArray(path.data(), path.size());
}

void ICall_VorelEngine_PolygonCollider2D_set_points(MonoObject* self, MonoArray* value)
{
    PolygonCollider2D& polygon = Polygon2DSelf(self);
    const ScriptingArrayRange<Vector2f> range = GetScriptingArrayRange<Vector2f>(value);
    if (range.length > size_t(INT32_MAX))
        return;
    polygon.GetPoly().SetPoints(range.elements, int(range.length));
    polygon.RefreshShapes();
}

MonoArray* ICall_VorelEngine_PolygonCollider2D_GetPath(MonoObject* self, int32_t index)
{
    const Polygon2D& poly = Polygon2DSelf(self).GetPolygon();
    if (index < 0 || index >= poly.GetPathCount())
        RaiseMissingPath2D(index);
    const Polygon2D::Path& path = poly.GetPath(index);
    return Points2DToArray(path.data(), path.size());
}

void ICall_VorelEngine_PolygonCollider2D_SetPath(MonoObject* self, int32_t index, MonoArray* points)
{
    PolygonCollider2D& polygon = Polygon2DSelf(self);
    if (index < 0)
        RaiseMissingPath2D(index);
    const ScriptingArrayRange<Vector2f> range = GetScriptingArrayRange<Vector2f>(points);
    if (range.length > size_t(INT32_MAX))
        return;
    // Copied first: the array's memory may move once managed code runs again.
    const std::vector<Vector2f> copy(range.elements, range.elements + range.length);
    if (polygon.GetPoly().SetPath(index, copy.data(), int(copy.size())))
        polygon.RefreshShapes();
}

int32_t ICall_VorelEngine_PolygonCollider2D_get_pathCount(MonoObject* self)
{
    return Polygon2DSelf(self).GetPolygon().GetPathCount();
}

void ICall_VorelEngine_PolygonCollider2D_set_pathCount(MonoObject* self, int32_t value)
{
    PolygonCollider2D& polygon = Polygon2DSelf(self);
    if (value < 0)
        RaiseArgumentException("Path count %d is invalid; it must not be negative.", value);
    if (value > kMaxScriptPathCount)
        RaiseArgumentException("Path count %d is invalid; at most %d paths.", value, kMaxScriptPathCount);
    if (polygon.GetPoly().SetPathCount(value))
        polygon.RefreshShapes();
}

int32_t ICall_VorelEngine_PolygonCollider2D_GetTotalPointCount(MonoObject* self)
{
    const size_t total = Polygon2DSelf(self).GetPolygon().GetTotalPointCount();
    return total > size_t(INT32_MAX) ? INT32_MAX : int32_t(total);
}

void ICall_VorelEngine_PolygonCollider2D_INTERNAL_CALL_CreatePrimitive(MonoObject* self, int32_t sides, Vector2f* scale,
                                                                       Vector2f* offset)
{
    PolygonCollider2D& polygon = Polygon2DSelf(self);
    if (sides <= 2)
    {
        VOREL_ERROR_OBJECT("Cannot create a 2D polygon primitive collider with less than two sides.",
                           polygon.GetInstanceID());
        return;
    }
    if (sides > kMaxPrimitiveSides)
    {
        VOREL_ERROR_OBJECT("Cannot create a 2D polygon primitive collider with more than 1024 sides.",
                           polygon.GetInstanceID());
        return;
    }
    if (!(scale->x > 0) || !(scale->y > 0))
    {
        VOREL_ERROR_OBJECT(
            "Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.",
            polygon.GetInstanceID());
        return;
    }
    polygon.CreatePrimitive(sides, *scale, *offset);
}
