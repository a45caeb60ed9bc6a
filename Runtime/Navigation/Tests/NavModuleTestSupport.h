#pragma once

// Fixtures of the navigation module's tests: engine objects of the module made and deleted, the
// layer table and the scene settings in their slots, nav-mesh assets over written tile sets, and
// test doubles of the manager's entries and of the terrain height source.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <string>
#include <vector>

namespace navmodule
{
template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Deletes the object when the scope ends.
template<class T>
struct Owned
{
    T* object;
    explicit Owned(T* o) : object(o) {}
    ~Owned() { DeleteObjectLocked(object); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
};

inline NavMesh* NewAsset(const std::vector<uint8_t>& blob)
{
    NavMesh* asset = Produce<NavMesh>();
    asset->SetMeshData(blob.data(), blob.size());
    asset->Create();
    return asset;
}

// A layer table in slot 15 for the test's length, reset to the defaults.
struct LayersInSlot
{
    Owned<NavMeshLayers> layers{Produce<NavMeshLayers>()};
    LayersInSlot()
    {
        layers->Reset();
        SetManagerPtrInContext(ManagerSlot::NavMeshLayers, layers.object);
    }
    ~LayersInSlot() { SetManagerPtrInContext(ManagerSlot::NavMeshLayers, nullptr); }
};

struct CountingAgent : NavMeshManagedAgent
{
    std::vector<std::string>* calls = nullptr;
    std::string name;
    int added = 0, removed = 0, afterCrowd = 0, writeBacks = 0, remembered = 0, renewed = 0;
    void Note(const char* what)
    {
        if (calls)
            calls->push_back(name + " " + what);
    }
    void AddOrReplaceInCrowd() override { ++added; Note("add"); }
    void RemoveFromCrowd() override { ++removed; Note("remove"); }
    void RememberOffMeshLink() override { ++remembered; Note("remember"); }
    void RenewOffMeshLink() override { ++renewed; Note("renew"); }
    void UpdateAfterCrowd() override { ++afterCrowd; Note("after crowd"); }
    void WriteBackToTransform() override { ++writeBacks; Note("write back"); }
};

struct CountingObstacle : NavMeshManagedObstacle
{
    int added = 0, removed = 0, dirty = 0;
    void AddToCrowdIfMissing() override { ++added; }
    void RemoveFromCrowd() override { ++removed; }
    void MarkCarvingDirty() override { ++dirty; }
};

struct CountingLink : NavMeshManagedLink
{
    int reset = 0, cleared = 0, updates = 0, positions = 0;
    void ResetDynamicConnection() override { ++reset; }
    void ClearDynamicConnection() override { ++cleared; }
    void UpdateOffMeshLink() override { ++updates; }
    void UpdatePositions() override { ++positions; }
};

struct CountingCarving : NavMeshCarving
{
    bool recarve = false;
    int updates = 0;
    bool Update() override
    {
        ++updates;
        return recarve;
    }
};
} // namespace navmodule
