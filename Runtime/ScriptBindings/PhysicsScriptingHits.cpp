#include "Runtime/ScriptBindings/PhysicsScriptingHits.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingManager.h"

#include <cstring>

namespace
{
// The managed record's layout, found again when the class changes (a reloaded domain).
struct HitLayout
{
    ScriptingClassPtr klass = nullptr;
    ScriptingValueLayout layout{nullptr};
    size_t point = 0, normal = 0, face = 0, distance = 0, uv = 0, collider = 0;
};

const HitLayout& GetHitLayout(ScriptingClassPtr klass)
{
    static HitLayout cached;
    if (cached.klass != klass)
    {
        cached.klass = klass;
        cached.layout = ScriptingValueLayout(klass);
        cached.point = cached.layout.FieldOffset("m_Point");
        cached.normal = cached.layout.FieldOffset("m_Normal");
        cached.face = cached.layout.FieldOffset("m_FaceID");
        cached.distance = cached.layout.FieldOffset("m_Distance");
        cached.uv = cached.layout.FieldOffset("m_UV");
        cached.collider = cached.layout.FieldOffset("m_Collider");
    }
    return cached;
}
}

void WriteScriptingRaycastHit(const RaycastHit& hit, ScriptingObjectPtr collider, ScriptingRaycastHit& out)
{
    out.m_Point = hit.point;
    out.m_Normal = hit.normal;
    out.m_FaceID = int32_t(hit.faceID);
    out.m_Distance = hit.distance;
    out.m_UV = hit.barycentric;
    StoreScriptingReference(&out.m_Collider, collider);
}

ScriptingArrayPtr RaycastHitsToScriptArray(const std::vector<RaycastHit>& hits)
{
    const HitLayout& l = GetHitLayout(GetCommonScriptingClass(kCommonRaycastHit));
    return RecordVectorToScriptingValueArray(hits, l.layout, [&l](const RaycastHit& hit, char* element) {
        const int32_t face = int32_t(hit.faceID);
        std::memcpy(element + l.point, &hit.point, sizeof(Vector3f));
        std::memcpy(element + l.normal, &hit.normal, sizeof(Vector3f));
        std::memcpy(element + l.face, &face, sizeof(face));
        std::memcpy(element + l.distance, &hit.distance, sizeof(float));
        std::memcpy(element + l.uv, &hit.barycentric, sizeof(Vector2f));
        StoreScriptingReference(element + l.collider, ObjectToManagedWrapper(hit.collider));
    });
}
