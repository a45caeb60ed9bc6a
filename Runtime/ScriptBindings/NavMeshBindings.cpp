// Script calls of the static NavMesh class and of NavMeshPath: queries over the scene's nav-mesh
// asset, the layer table of the navigation settings and the path records. The layer index crosses
// as a signed word and is taken unsigned, so -1 is out of bounds like 32.

#include "Runtime/ScriptBindings/NavMeshBindings.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SerializedWrappers.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <atomic>
#include <cstddef>
#include <cstring>

static_assert(sizeof(ScriptingNavMeshHit) == sizeof(NavMeshHit) &&
                  offsetof(ScriptingNavMeshHit, m_Position) == offsetof(NavMeshHit, position) &&
                  offsetof(ScriptingNavMeshHit, m_Normal) == offsetof(NavMeshHit, normal) &&
                  offsetof(ScriptingNavMeshHit, m_Distance) == offsetof(NavMeshHit, distance) &&
                  offsetof(ScriptingNavMeshHit, m_Mask) == offsetof(NavMeshHit, mask) &&
                  offsetof(ScriptingNavMeshHit, m_Hit) == offsetof(NavMeshHit, hit),
              "the script hit has the layout of the queries' hit");

namespace NavMeshBindingsDetail
{
std::atomic<int> s_LivePaths{0};
std::atomic<int> s_ReleasesOffMainThread{0};

void ReleasePathRecord(void* record)
{
    if (!Thread::CurrentThreadIsMainThread())
        s_ReleasesOffMainThread.fetch_add(1, std::memory_order_relaxed);
    delete static_cast<NavMeshPath*>(record);
    s_LivePaths.fetch_sub(1, std::memory_order_relaxed);
}

NavMesh* SceneAsset()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings ? settings->GetNavMesh() : nullptr;
}

// The static queries' filter: cost 1 for every area, the caller's mask.
NavMeshQueryFilter StaticFilter(int32_t areaMask)
{
    NavMeshQueryFilter filter;
    InitNavMeshQueryFilter(filter);
    filter.includeMask = static_cast<uint32_t>(areaMask);
    return filter;
}

NavMeshHit& HitOf(ScriptingNavMeshHit* hit) { return *reinterpret_cast<NavMeshHit*>(hit); }

template<class T>
MonoArray* CopyToNewArray(MonoClass* elementClass, const DynamicArray<T>& values)
{
    MonoArray* array = NewScriptingArray(elementClass, values.size());
    if (!values.empty())
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(T)), values.data(), values.size() * sizeof(T));
    return array;
}

MonoClass* Vector3Class() { return GetEngineScriptingClass("Vector3", false); }

// The triangles of the scene's mesh (nothing without an asset); false without an asset.
bool TriangulateScene(DynamicArray<int32_t>& areas, DynamicArray<int32_t>& indices, DynamicArray<Vector3f>& vertices)
{
    NavMesh* navMesh = SceneAsset();
    if (!navMesh)
        return false;
    navMesh->Triangulate(areas, indices, vertices);
    return true;
}
} // namespace NavMeshBindingsDetail

using namespace NavMeshBindingsDetail;

NavMeshPath* ScriptNavMeshPathRecord(ScriptingObjectPtr path)
{
    return path ? static_cast<NavMeshPath*>(GetWrappedNativePointer(path)) : nullptr;
}

int GetLiveScriptNavMeshPathCount() { return s_LivePaths.load(std::memory_order_relaxed); }
int GetScriptNavMeshPathReleasesOffMainThread() { return s_ReleasesOffMainThread.load(std::memory_order_relaxed); }

// NavMesh ----------------------------------------------------------------------------------------

MonoBoolean ICall_VorelEngine_NavMesh_INTERNAL_CALL_Raycast(Vector3f* sourcePosition, Vector3f* targetPosition,
                                                          ScriptingNavMeshHit* hit, int32_t passableMask)
{
    NavMesh* navMesh = SceneAsset();
    if (!navMesh)
    {
        HitOf(hit).Reset();
        return false;
    }
    return navMesh->Raycast(HitOf(hit), *sourcePosition, *targetPosition, StaticFilter(passableMask));
}

// Without an asset, or with a null path (or one whose record was released), the path is untouched.
MonoBoolean ICall_VorelEngine_NavMesh_INTERNAL_CALL_CalculatePathInternal(Vector3f* sourcePosition, Vector3f* targetPosition,
                                                                        int32_t passableMask, MonoObject* path)
{
    NavMesh* navMesh = SceneAsset();
    NavMeshPath* record = ScriptNavMeshPathRecord(path);
    if (!navMesh || !record)
        return false;
    return navMesh->CalculatePolygonPath(*record, *sourcePosition, *targetPosition, StaticFilter(passableMask)) > 0;
}

MonoBoolean ICall_VorelEngine_NavMesh_INTERNAL_CALL_FindClosestEdge(Vector3f* sourcePosition, ScriptingNavMeshHit* hit,
                                                                  int32_t passableMask)
{
    NavMesh* navMesh = SceneAsset();
    if (!navMesh)
    {
        HitOf(hit).Reset();
        return false;
    }
    return navMesh->FindClosestEdge(HitOf(hit), *sourcePosition, StaticFilter(passableMask));
}

MonoBoolean ICall_VorelEngine_NavMesh_INTERNAL_CALL_SamplePosition(Vector3f* sourcePosition, ScriptingNavMeshHit* hit,
                                                                 float maxDistance, int32_t allowedMask)
{
    NavMesh* navMesh = SceneAsset();
    if (!navMesh)
    {
        HitOf(hit).Reset();
        return false;
    }
    return navMesh->SamplePosition(HitOf(hit), *sourcePosition, StaticFilter(allowedMask), maxDistance);
}

void ICall_VorelEngine_NavMesh_SetLayerCost(int32_t layer, float cost)
{
    if (NavMeshLayers* layers = GetNavMeshLayers())
        layers->SetLayerCost(static_cast<unsigned int>(layer), cost);
}

float ICall_VorelEngine_NavMesh_GetLayerCost(int32_t layer)
{
    NavMeshLayers* layers = GetNavMeshLayers();
    return layers ? layers->GetLayerCost(static_cast<unsigned int>(layer)) : 0.0f;
}

int32_t ICall_VorelEngine_NavMesh_GetNavMeshLayerFromName(MonoString* layerName)
{
    NavMeshLayers* layers = GetNavMeshLayers();
    if (!layers)
        return -1;
    return layers->GetNavMeshLayerFromName(layerName ? MonoStringToUTF8String(layerName) : std::string());
}

// Three new arrays on every call, empty without an asset. The outputs may be fields of a heap
// object (a triangulation record kept in a class), so they are stored with the write barrier.
void ICall_VorelEngine_NavMesh_TriangulateInternal(MonoArray** vertices, MonoArray** indices, MonoArray** layers)
{
    DynamicArray<int32_t> areas, triangleIndices;
    DynamicArray<Vector3f> points;
    TriangulateScene(areas, triangleIndices, points);
    MonoArray* const outputs[3] = {CopyToNewArray(Vector3Class(), points), CopyToNewArray(mono_get_int32_class(), triangleIndices),
                                   CopyToNewArray(mono_get_int32_class(), areas)};
    MonoArray** const slots[3] = {vertices, indices, layers};
    for (int i = 0; i < 3; ++i)
        if (slots[i])
            StoreScriptingReference(slots[i], reinterpret_cast<ScriptingObjectPtr>(outputs[i]));
}

// Each output is written only where its reference is given; without an asset none is.
void ICall_VorelEngine_NavMesh_Triangulate(MonoArray** vertices, MonoArray** indices)
{
    if (!vertices && !indices)
        return;
    DynamicArray<int32_t> areas, triangleIndices;
    DynamicArray<Vector3f> points;
    if (!TriangulateScene(areas, triangleIndices, points))
        return;
    if (vertices)
        StoreScriptingReference(vertices, reinterpret_cast<ScriptingObjectPtr>(CopyToNewArray(Vector3Class(), points)));
    if (indices)
        StoreScriptingReference(indices, reinterpret_cast<ScriptingObjectPtr>(CopyToNewArray(mono_get_int32_class(), triangleIndices)));
}

// Both are kept as names only: the navigation frame adds the links and restores carved tiles.
void ICall_VorelEngine_NavMesh_AddOffMeshLinks() {}
void ICall_VorelEngine_NavMesh_RestoreNavMesh() {}

// NavMeshPath ------------------------------------------------------------------------------------

void ICall_VorelEngine_NavMeshPath__ctor(MonoObject* self)
{
    s_LivePaths.fetch_add(1, std::memory_order_relaxed);
    InstallWrappedNativePointer(self, new NavMeshPath(), &ReleasePathRecord);
}

// Runs on the finaliser thread too: the pointer is cleared at once and the record released on the
// main thread at the frame's end, so a query the main thread is running on it finishes first. A
// second call finds the pointer cleared and does nothing.
void ICall_VorelEngine_NavMeshPath_DestroyNavMeshPath(MonoObject* self) { CleanupWrappedNativePointer(self, &ReleasePathRecord); }

// A new array of exactly the corners found; empty without an asset, without polygons or when the
// straightening fails.
MonoArray* ICall_VorelEngine_NavMeshPath_CalculateCornersInternal(MonoObject* self)
{
    const NavMeshPath* record = ScriptNavMeshPathRecord(self);
    NavMesh* navMesh = SceneAsset();
    if (!record || !navMesh || record->polygonCount <= 0)
        return NewScriptingArray(Vector3Class(), 0);
    const int capacity = record->polygonCount + 2;
    // Short paths keep their corners on the stack (under 2000 bytes); long ones take the heap.
    enum { kStackCorners = 1999 / sizeof(Vector3f) };
    Vector3f stackCorners[kStackCorners];
    DynamicArray<Vector3f> heapCorners;
    Vector3f* corners = stackCorners;
    if (capacity > int(kStackCorners))
    {
        heapCorners.resize_uninitialized(size_t(capacity));
        corners = heapCorners.data();
    }
    const int count = navMesh->CalculatePathCorners(corners, capacity, *record);
    MonoArray* array = NewScriptingArray(Vector3Class(), size_t(count > 0 ? count : 0));
    if (count > 0)
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(Vector3f)), corners, size_t(count) * sizeof(Vector3f));
    return array;
}

void ICall_VorelEngine_NavMeshPath_ClearCornersInternal(MonoObject* self)
{
    if (NavMeshPath* record = ScriptNavMeshPathRecord(self))
        record->polygonCount = 0;
}

int32_t ICall_VorelEngine_NavMeshPath_get_status(MonoObject* self)
{
    const NavMeshPath* record = ScriptNavMeshPathRecord(self);
    return record ? record->status : int32_t(NavMeshPath::kInvalid);
}
