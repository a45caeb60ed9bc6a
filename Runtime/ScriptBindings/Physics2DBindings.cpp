// Bodies of the VorelEngine.Physics2D calls: the 2D settings, the ignore rules and the queries in
// their single, All and NonAlloc shapes. Hits are written into the managed records member by
// member at Mono's offsets (a record is 40 bytes on 64-bit, the collider's handle at 32), the
// handle with the write barrier. Without a 2D world the queries find nothing. Main thread only.

#include "Runtime/ScriptBindings/Physics2DBindings.h"

#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

#include "ICallPrototypes.gen.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
Physics2DQueryArguments g_LastQuery;

void TraceQuery2D(const char* call, int32_t mask, float minDepth, float maxDepth, float distance, size_t capacity)
{
    g_LastQuery.call = call;
    g_LastQuery.layerMask = mask;
    g_LastQuery.minDepth = minDepth;
    g_LastQuery.maxDepth = maxDepth;
    g_LastQuery.distance = distance;
    g_LastQuery.capacity = capacity;
    ++g_LastQuery.calls;
}

// The managed hit's layout, found again when the class changes (a reloaded domain).
struct Hit2DLayout
{
    ScriptingClassPtr klass = nullptr;
    ScriptingValueLayout layout{nullptr};
    size_t centroid = 0, point = 0, normal = 0, fraction = 0, collider = 0;
};

const Hit2DLayout& GetHit2DLayout()
{
    static Hit2DLayout cached;
    ScriptingClassPtr klass = GetCommonScriptingClass(kCommonRaycastHit2D);
    if (cached.klass != klass)
    {
        cached.klass = klass;
        cached.layout = ScriptingValueLayout(klass);
        cached.centroid = cached.layout.FieldOffset("m_Centroid");
        cached.point = cached.layout.FieldOffset("m_Point");
        cached.normal = cached.layout.FieldOffset("m_Normal");
        cached.fraction = cached.layout.FieldOffset("m_Fraction");
        cached.collider = cached.layout.FieldOffset("m_Collider");
    }
    return cached;
}

void WriteHitElement(const Hit2DLayout& l, const Raycast2DHit& hit, char* element)
{
    std::memcpy(element + l.centroid, &hit.centroid, sizeof(Vector2f));
    std::memcpy(element + l.point, &hit.point, sizeof(Vector2f));
    std::memcpy(element + l.normal, &hit.normal, sizeof(Vector2f));
    std::memcpy(element + l.fraction, &hit.fraction, sizeof(float));
    StoreScriptingReference(element + l.collider, ObjectToManagedWrapper(hit.collider));
}

// The single shape: the caller's record is written only when a hit was found.
void WriteSingleHit(int found, const Raycast2DHit& hit, ScriptingRaycastHit2D* out)
{
    if (found < 1 || !out)
        return;
    out->m_Centroid = hit.centroid;
    out->m_Point = hit.point;
    out->m_Normal = hit.normal;
    out->m_Fraction = hit.fraction;
    StoreScriptingReference(&out->m_Collider, ObjectToManagedWrapper(hit.collider));
}

MonoArray* HitsToArray(const std::vector<Raycast2DHit>& hits)
{
    const Hit2DLayout& l = GetHit2DLayout();
    return RecordVectorToScriptingValueArray(hits, l.layout, [&l](const Raycast2DHit& hit, char* element) { WriteHitElement(l, hit, element); });
}

// Runs query(hits, count) for at most the array's length and writes the hits from index 0. Small
// arrays use a buffer on the stack; larger ones a temporary list as long as the hits found, so a
// huge array costs nothing beyond its hits.
template<class CountQuery, class AllQuery>
int HitsIntoArray(MonoArray* results, CountQuery countQuery, AllQuery allQuery)
{
    const size_t length = results ? GetScriptingArrayLength(results) : 0;
    if (length == 0 || !GetPhysics2DManager())
        return 0;
    const Hit2DLayout& l = GetHit2DLayout();
    constexpr size_t kStackHits = 16;
    if (length <= kStackHits)
    {
        Raycast2DHit hits[kStackHits];
        const int found = countQuery(hits, int(length));
        for (int i = 0; i < found; ++i)
            WriteHitElement(l, hits[i], GetScriptingArrayElementAddress(results, size_t(i), l.layout.elementSize));
        return found;
    }
    std::vector<Raycast2DHit> hits;
    allQuery(hits);
    const size_t written = std::min(hits.size(), length);
    for (size_t i = 0; i < written; ++i)
        WriteHitElement(l, hits[i], GetScriptingArrayElementAddress(results, i, l.layout.elementSize));
    return int(written);
}

ScriptingClassPtr Collider2DClass()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? manager->GetClassForClassID(Collider2D::kClassID) : nullptr;
}

MonoArray* CollidersToArray(const std::vector<Collider2D*>& colliders)
{
    MonoArray* array = NewScriptingArray(Collider2DClass(), colliders.size());
    for (size_t i = 0; i < colliders.size(); ++i)
        SetScriptingArrayElement(array, i, ObjectToManagedWrapper(colliders[i]));
    return array;
}

int CollidersIntoArray(MonoArray* results, const std::vector<Collider2D*>& colliders)
{
    const size_t written = std::min(colliders.size(), results ? GetScriptingArrayLength(results) : size_t(0));
    for (size_t i = 0; i < written; ++i)
        SetScriptingArrayElement(results, i, ObjectToManagedWrapper(colliders[i]));
    return int(written);
}

// The temporary list of the overlap All and NonAlloc shapes, reused between calls: it is emptied
// before each return and keeps only its capacity.
std::vector<Collider2D*>& ScratchColliders()
{
    static std::vector<Collider2D*> scratch;
    scratch.clear();
    return scratch;
}
}

const Physics2DQueryArguments& GetLastPhysics2DQueryArguments() { return g_LastQuery; }

// ---- Settings ----
// Without the settings manager (a player without 2D physics) getters answer 0 and setters do
// nothing.

#define VOREL_SETTINGS_VALUE(Type, member, Getter, Setter)                                          \
    Type ICall_VorelEngine_Physics2D_get_##member()                                                \
    {                                                                                              \
        const Physics2DSettings* settings = GetPhysics2DSettings();                                \
        return settings ? Type(settings->Getter()) : Type(0);                                      \
    }                                                                                              \
    void ICall_VorelEngine_Physics2D_set_##member(Type value)                                      \
    {                                                                                              \
        if (Physics2DSettings* settings = GetPhysics2DSettings())                                  \
            settings->Setter(value);                                                               \
    }
VOREL_SETTINGS_VALUE(int32_t, velocityIterations, GetVelocityIterations, SetVelocityIterations)
VOREL_SETTINGS_VALUE(int32_t, positionIterations, GetPositionIterations, SetPositionIterations)
VOREL_SETTINGS_VALUE(float, velocityThreshold, GetVelocityThreshold, SetVelocityThreshold)
VOREL_SETTINGS_VALUE(float, maxLinearCorrection, GetMaxLinearCorrection, SetMaxLinearCorrection)
VOREL_SETTINGS_VALUE(float, maxAngularCorrection, GetMaxAngularCorrection, SetMaxAngularCorrection)
VOREL_SETTINGS_VALUE(float, maxTranslationSpeed, GetMaxTranslationSpeed, SetMaxTranslationSpeed)
VOREL_SETTINGS_VALUE(float, maxRotationSpeed, GetMaxRotationSpeed, SetMaxRotationSpeed)
VOREL_SETTINGS_VALUE(float, baumgarteScale, GetBaumgarteScale, SetBaumgarteScale)
VOREL_SETTINGS_VALUE(float, baumgarteTOIScale, GetBaumgarteTimeOfImpactScale, SetBaumgarteTimeOfImpactScale)
VOREL_SETTINGS_VALUE(float, timeToSleep, GetTimeToSleep, SetTimeToSleep)
VOREL_SETTINGS_VALUE(float, linearSleepTolerance, GetLinearSleepTolerance, SetLinearSleepTolerance)
VOREL_SETTINGS_VALUE(float, angularSleepTolerance, GetAngularSleepTolerance, SetAngularSleepTolerance)
#undef VOREL_SETTINGS_VALUE

void ICall_VorelEngine_Physics2D_INTERNAL_get_gravity(Vector2f* value)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    *value = settings ? settings->GetGravity() : Vector2f(0, 0);
}

void ICall_VorelEngine_Physics2D_INTERNAL_set_gravity(Vector2f* value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetGravity(*value);
}

MonoBoolean ICall_VorelEngine_Physics2D_get_raycastsHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings && settings->GetRaycastsHitTriggers();
}

// Stored directly: the queries read the flag when they run.
void ICall_VorelEngine_Physics2D_set_raycastsHitTriggers(MonoBoolean value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->RaycastsHitTriggers() = value != 0;
}

// ---- Ignore rules ----

// Null, missing and destroyed colliders arrive as null, and the manager ignores such pairs and a
// collider paired with itself.
void ICall_VorelEngine_Physics2D_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore)
{
    Collider2D* a = ScriptingObjectToCollider2D(collider1);
    Collider2D* b = ScriptingObjectToCollider2D(collider2);
    if (Physics2DManager* manager = GetPhysics2DManager(); manager && a && b && a != b)
        manager->IgnoreCollision(a, b, ignore != 0);
}

MonoBoolean ICall_VorelEngine_Physics2D_GetIgnoreCollision(MonoObject* collider1, MonoObject* collider2)
{
    Collider2D* a = ScriptingObjectToCollider2D(collider1);
    Collider2D* b = ScriptingObjectToCollider2D(collider2);
    Physics2DManager* manager = GetPhysics2DManager();
    return manager && a && b && a != b && manager->GetIgnoreCollision(a, b);
}

void ICall_VorelEngine_Physics2D_IgnoreLayerCollision(int32_t layer1, int32_t layer2, MonoBoolean ignore)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->IgnoreLayerCollision(layer1, layer2, ignore != 0);
}

MonoBoolean ICall_VorelEngine_Physics2D_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings && settings->GetIgnoreLayerCollision(layer1, layer2);
}

// ---- Casts ----

void ICall_VorelEngine_Physics2D_INTERNAL_CALL_Internal_Linecast(Vector2f* start, Vector2f* end, int32_t layerMask, float minDepth,
                                                                 float maxDepth, ScriptingRaycastHit2D* raycastHit)
{
    TraceQuery2D("Internal_Linecast", layerMask, minDepth, maxDepth, 0, 1);
    Physics2DManager* manager = GetPhysics2DManager();
    Raycast2DHit hit{};
    if (manager)
        WriteSingleHit(manager->Linecast(*start, *end, uint32_t(layerMask), minDepth, maxDepth, &hit, 1), hit, raycastHit);
}

MonoArray* ICall_VorelEngine_Physics2D_INTERNAL_CALL_LinecastAll(Vector2f* start, Vector2f* end, int32_t layerMask, float minDepth, float maxDepth)
{
    TraceQuery2D("LinecastAll", layerMask, minDepth, maxDepth, 0, 0);
    std::vector<Raycast2DHit> hits;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->LinecastAll(*start, *end, uint32_t(layerMask), minDepth, maxDepth, hits);
    return HitsToArray(hits);
}

int32_t ICall_VorelEngine_Physics2D_INTERNAL_CALL_LinecastNonAlloc(Vector2f* start, Vector2f* end, MonoArray* results, int32_t layerMask,
                                                                  float minDepth, float maxDepth)
{
    TraceQuery2D("LinecastNonAlloc", layerMask, minDepth, maxDepth, 0, results ? GetScriptingArrayLength(results) : 0);
    Physics2DManager* manager = GetPhysics2DManager();
    const uint32_t mask = uint32_t(layerMask);
    return HitsIntoArray(
        results, [&](Raycast2DHit* hits, int count) { return manager->Linecast(*start, *end, mask, minDepth, maxDepth, hits, count); },
        [&](std::vector<Raycast2DHit>& hits) { manager->LinecastAll(*start, *end, mask, minDepth, maxDepth, hits); });
}

void ICall_VorelEngine_Physics2D_INTERNAL_CALL_Internal_Raycast(Vector2f* origin, Vector2f* direction, float distance, int32_t layerMask,
                                                                float minDepth, float maxDepth, ScriptingRaycastHit2D* raycastHit)
{
    TraceQuery2D("Internal_Raycast", layerMask, minDepth, maxDepth, distance, 1);
    Physics2DManager* manager = GetPhysics2DManager();
    Raycast2DHit hit{};
    if (manager)
        WriteSingleHit(manager->Raycast(*origin, *direction, distance, uint32_t(layerMask), minDepth, maxDepth, &hit, 1), hit, raycastHit);
}

MonoArray* ICall_VorelEngine_Physics2D_INTERNAL_CALL_RaycastAll(Vector2f* origin, Vector2f* direction, float distance, int32_t layerMask,
                                                               float minDepth, float maxDepth)
{
    TraceQuery2D("RaycastAll", layerMask, minDepth, maxDepth, distance, 0);
    std::vector<Raycast2DHit> hits;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RaycastAll(*origin, *direction, distance, uint32_t(layerMask), minDepth, maxDepth, hits);
    return HitsToArray(hits);
}

int32_t ICall_VorelEngine_Physics2D_INTERNAL_CALL_RaycastNonAlloc(Vector2f* origin, Vector2f* direction, MonoArray* results, float distance,
                                                                 int32_t layerMask, float minDepth, float maxDepth)
{
    TraceQuery2D("RaycastNonAlloc", layerMask, minDepth, maxDepth, distance, results ? GetScriptingArrayLength(results) : 0);
    Physics2DManager* manager = GetPhysics2DManager();
    const uint32_t mask = uint32_t(layerMask);
    return HitsIntoArray(
        results,
        [&](Raycast2DHit* hits, int count) { return manager->Raycast(*origin, *direction, distance, mask, minDepth, maxDepth, hits, count); },
        [&](std::vector<Raycast2DHit>& hits) { manager->RaycastAll(*origin, *direction, distance, mask, minDepth, maxDepth, hits); });
}

void ICall_VorelEngine_Physics2D_INTERNAL_CALL_Internal_CircleCast(Vector2f* origin, float radius, Vector2f* direction, float distance,
                                                                   int32_t layerMask, float minDepth, float maxDepth,
                                                                   ScriptingRaycastHit2D* raycastHit)
{
    TraceQuery2D("Internal_CircleCast", layerMask, minDepth, maxDepth, distance, 1);
    Physics2DManager* manager = GetPhysics2DManager();
    Raycast2DHit hit{};
    if (manager)
        WriteSingleHit(manager->CircleCast(*origin, radius, *direction, distance, uint32_t(layerMask), minDepth, maxDepth, &hit, 1), hit,
                       raycastHit);
}

MonoArray* ICall_VorelEngine_Physics2D_INTERNAL_CALL_CircleCastAll(Vector2f* origin, float radius, Vector2f* direction, float distance,
                                                                  int32_t layerMask, float minDepth, float maxDepth)
{
    TraceQuery2D("CircleCastAll", layerMask, minDepth, maxDepth, distance, 0);
    std::vector<Raycast2DHit> hits;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->CircleCastAll(*origin, radius, *direction, distance, uint32_t(layerMask), minDepth, maxDepth, hits);
    return HitsToArray(hits);
}

int32_t ICall_VorelEngine_Physics2D_INTERNAL_CALL_CircleCastNonAlloc(Vector2f* origin, float radius, Vector2f* direction, MonoArray* results,
                                                                    float distance, int32_t layerMask, float minDepth, float maxDepth)
{
    TraceQuery2D("CircleCastNonAlloc", layerMask, minDepth, maxDepth, distance, results ? GetScriptingArrayLength(results) : 0);
    Physics2DManager* manager = GetPhysics2DManager();
    const uint32_t mask = uint32_t(layerMask);
    return HitsIntoArray(
        results,
        [&](Raycast2DHit* hits, int count) {
            return manager->CircleCast(*origin, radius, *direction, distance, mask, minDepth, maxDepth, hits, count);
        },
        [&](std::vector<Raycast2DHit>& hits) { manager->CircleCastAll(*origin, radius, *direction, distance, mask, minDepth, maxDepth, hits); });
}

void ICall_VorelEngine_Physics2D_INTERNAL_CALL_Internal_BoxCast(Vector2f* origin, Vector2f* size, float angle, Vector2f* direction,
                                                                float distance, int32_t layerMask, float minDepth, float maxDepth,
                                                                ScriptingRaycastHit2D* raycastHit)
{
    TraceQuery2D("Internal_BoxCast", layerMask, minDepth, maxDepth, distance, 1);
    Physics2DManager* manager = GetPhysics2DManager();
    Raycast2DHit hit{};
    if (manager)
        WriteSingleHit(manager->BoxCast(*origin, *size, angle, *direction, distance, uint32_t(layerMask), minDepth, maxDepth, &hit, 1), hit,
                       raycastHit);
}

MonoArray* ICall_VorelEngine_Physics2D_INTERNAL_CALL_BoxCastAll(Vector2f* origin, Vector2f* size, float angle, Vector2f* direction,
                                                               float distance, int32_t layerMask, float minDepth, float maxDepth)
{
    TraceQuery2D("BoxCastAll", layerMask, minDepth, maxDepth, distance, 0);
    std::vector<Raycast2DHit> hits;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->BoxCastAll(*origin, *size, angle, *direction, distance, uint32_t(layerMask), minDepth, maxDepth, hits);
    return HitsToArray(hits);
}

int32_t ICall_VorelEngine_Physics2D_INTERNAL_CALL_BoxCastNonAlloc(Vector2f* origin, Vector2f* size, float angle, Vector2f* direction,
                                                                 MonoArray* results, float distance, int32_t layerMask, float minDepth,
                                                                 float maxDepth)
{
    TraceQuery2D("BoxCastNonAlloc", layerMask, minDepth, maxDepth, distance, results ? GetScriptingArrayLength(results) : 0);
    Physics2DManager* manager = GetPhysics2DManager();
    const uint32_t mask = uint32_t(layerMask);
    return HitsIntoArray(
        results,
        [&](Raycast2DHit* hits, int count) {
            return manager->BoxCast(*origin, *size, angle, *direction, distance, mask, minDepth, maxDepth, hits, count);
        },
        [&](std::vector<Raycast2DHit>& hits) {
            manager->BoxCastAll(*origin, *size, angle, *direction, distance, mask, minDepth, maxDepth, hits);
        });
}

void ICall_VorelEngine_Physics2D_INTERNAL_CALL_Internal_GetRayIntersection(ScriptingRay* ray, float distance, int32_t layerMask,
                                                                           ScriptingRaycastHit2D* raycastHit)
{
    TraceQuery2D("Internal_GetRayIntersection", layerMask, 0, 0, distance, 1);
    Physics2DManager* manager = GetPhysics2DManager();
    Raycast2DHit hit{};
    if (manager)
        WriteSingleHit(manager->GetRayIntersection(ray->ToRay(), distance, uint32_t(layerMask), &hit, 1), hit, raycastHit);
}

MonoArray* ICall_VorelEngine_Physics2D_INTERNAL_CALL_GetRayIntersectionAll(ScriptingRay* ray, float distance, int32_t layerMask)
{
    TraceQuery2D("GetRayIntersectionAll", layerMask, 0, 0, distance, 0);
    std::vector<Raycast2DHit> hits;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->GetRayIntersectionAll(ray->ToRay(), distance, uint32_t(layerMask), hits);
    return HitsToArray(hits);
}

int32_t ICall_VorelEngine_Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(ScriptingRay* ray, MonoArray* results, float distance,
                                                                            int32_t layerMask)
{
    TraceQuery2D("GetRayIntersectionNonAlloc", layerMask, 0, 0, distance, results ? GetScriptingArrayLength(results) : 0);
    Physics2DManager* manager = GetPhysics2DManager();
    const Ray native = ray->ToRay();
    const uint32_t mask = uint32_t(layerMask);
    return HitsIntoArray(
        results, [&](Raycast2DHit* hits, int count) { return manager->GetRayIntersection(native, distance, mask, hits, count); },
        [&](std::vector<Raycast2DHit>& hits) { manager->GetRayIntersectionAll(native, distance, mask, hits); });
}

// ---- Overlaps ----

#define VOREL_OVERLAP_2D(Name, Params, Args)                                                                        \
    MonoObject* ICall_VorelEngine_Physics2D_INTERNAL_CALL_##Name Params                                             \
    {                                                                                                               \
        TraceQuery2D(#Name, layerMask, minDepth, maxDepth, 0, 1);                                                          \
        Physics2DManager* manager = GetPhysics2DManager();                                                          \
        return manager ? ObjectToManagedWrapper(manager->Name Args) : nullptr;                                      \
    }
#define VOREL_OVERLAP_2D_ALL(Name, Params, Args)                                                                    \
    MonoArray* ICall_VorelEngine_Physics2D_INTERNAL_CALL_##Name##All Params                                         \
    {                                                                                                               \
        TraceQuery2D(#Name "All", layerMask, minDepth, maxDepth, 0, 0);                                                    \
        std::vector<Collider2D*>& colliders = ScratchColliders();                                                   \
        if (Physics2DManager* manager = GetPhysics2DManager())                                                      \
            manager->Name##All Args;                                                                                \
        MonoArray* array = CollidersToArray(colliders);                                                             \
        colliders.clear();                                                                                          \
        return array;                                                                                               \
    }

VOREL_OVERLAP_2D(OverlapPoint, (Vector2f * point, int32_t layerMask, float minDepth, float maxDepth),
                 (*point, uint32_t(layerMask), minDepth, maxDepth))
VOREL_OVERLAP_2D_ALL(OverlapPoint, (Vector2f * point, int32_t layerMask, float minDepth, float maxDepth),
                     (*point, uint32_t(layerMask), minDepth, maxDepth, colliders))
VOREL_OVERLAP_2D(OverlapCircle, (Vector2f * point, float radius, int32_t layerMask, float minDepth, float maxDepth),
                 (*point, radius, uint32_t(layerMask), minDepth, maxDepth))
VOREL_OVERLAP_2D_ALL(OverlapCircle, (Vector2f * point, float radius, int32_t layerMask, float minDepth, float maxDepth),
                     (*point, radius, uint32_t(layerMask), minDepth, maxDepth, colliders))
VOREL_OVERLAP_2D(OverlapArea, (Vector2f * pointA, Vector2f* pointB, int32_t layerMask, float minDepth, float maxDepth),
                 (*pointA, *pointB, uint32_t(layerMask), minDepth, maxDepth))
VOREL_OVERLAP_2D_ALL(OverlapArea, (Vector2f * pointA, Vector2f* pointB, int32_t layerMask, float minDepth, float maxDepth),
                     (*pointA, *pointB, uint32_t(layerMask), minDepth, maxDepth, colliders))
#undef VOREL_OVERLAP_2D
#undef VOREL_OVERLAP_2D_ALL

// The NonAlloc overlaps collect every collider found, store the first min(found, length).
int32_t ICall_VorelEngine_Physics2D_INTERNAL_CALL_OverlapPointNonAlloc(Vector2f* point, MonoArray* results, int32_t layerMask, float minDepth,
                                                                      float maxDepth)
{
    TraceQuery2D("OverlapPointNonAlloc", layerMask, minDepth, maxDepth, 0, results ? GetScriptingArrayLength(results) : 0);
    Physics2DManager* manager = GetPhysics2DManager();
    if (!manager || !results || GetScriptingArrayLength(results) == 0)
        return 0;
    std::vector<Collider2D*>& colliders = ScratchColliders();
    manager->OverlapPointAll(*point, uint32_t(layerMask), minDepth, maxDepth, colliders);
    const int written = CollidersIntoArray(results, colliders);
    colliders.clear();
    return written;
}

int32_t ICall_VorelEngine_Physics2D_INTERNAL_CALL_OverlapCircleNonAlloc(Vector2f* point, float radius, MonoArray* results, int32_t layerMask,
                                                                       float minDepth, float maxDepth)
{
    TraceQuery2D("OverlapCircleNonAlloc", layerMask, minDepth, maxDepth, 0, results ? GetScriptingArrayLength(results) : 0);
    Physics2DManager* manager = GetPhysics2DManager();
    if (!manager || !results || GetScriptingArrayLength(results) == 0)
        return 0;
    std::vector<Collider2D*>& colliders = ScratchColliders();
    manager->OverlapCircleAll(*point, radius, uint32_t(layerMask), minDepth, maxDepth, colliders);
    const int written = CollidersIntoArray(results, colliders);
    colliders.clear();
    return written;
}

int32_t ICall_VorelEngine_Physics2D_INTERNAL_CALL_OverlapAreaNonAlloc(Vector2f* pointA, Vector2f* pointB, MonoArray* results, int32_t layerMask,
                                                                     float minDepth, float maxDepth)
{
    TraceQuery2D("OverlapAreaNonAlloc", layerMask, minDepth, maxDepth, 0, results ? GetScriptingArrayLength(results) : 0);
    Physics2DManager* manager = GetPhysics2DManager();
    if (!manager || !results || GetScriptingArrayLength(results) == 0)
        return 0;
    std::vector<Collider2D*>& colliders = ScratchColliders();
    manager->OverlapAreaAll(*pointA, *pointB, uint32_t(layerMask), minDepth, maxDepth, colliders);
    const int written = CollidersIntoArray(results, colliders);
    colliders.clear();
    return written;
}
