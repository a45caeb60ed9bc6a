#pragma once

// The ray-cast service other modules reach through the ray-cast slot (IRaycast, ModuleInterfaces.h):
// made by InitializePhysics, destroyed by CleanupPhysics. Its lock serialises the kit between the
// threads that batch casts and the main thread: BatchedRaycast holds it for the whole call, and every
// scene mutation of the module (actor and shape creation and release, pose and shape changes) takes
// it through PhysicsSceneMutation, which also raises the scene epoch. Main-thread queries need no
// lock: only the main thread writes.

#include "Runtime/Core/Threads/SemaphoreLock.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include <atomic>

class PhysXRaycast : public IRaycast
{
public:
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                 RaycastHitRecord& hit) override;
    size_t BatchedRaycast(const PointPairRecord* segments, size_t count, BatchedRaycastHitRecord* hits,
                          uint32_t layerMask, bool staticOnly) override;

    uint32_t GetSceneEpoch() const override { return m_SceneEpoch.load(std::memory_order_acquire); }
    void RaiseSceneEpoch() { m_SceneEpoch.fetch_add(1, std::memory_order_acq_rel); }

    SemaphoreLock& GetLock() { return m_Lock; }

private:
    SemaphoreLock m_Lock;
    std::atomic<uint32_t> m_SceneEpoch{0};
};

// The service made by InitializePhysics, or null.
PhysXRaycast* GetPhysXRaycastService();
void SetPhysXRaycastService(PhysXRaycast* service);

// Holds the service's lock for a scene mutation (nothing without a service). Not reentrant: take
// it around the kit call alone.
class PhysicsSceneMutation
{
public:
    PhysicsSceneMutation() : m_Service(GetPhysXRaycastService())
    {
        if (m_Service)
        {
            m_Service->GetLock().Lock();
            m_Service->RaiseSceneEpoch();
        }
    }
    ~PhysicsSceneMutation()
    {
        if (m_Service)
            m_Service->GetLock().Unlock();
    }
    PhysicsSceneMutation(const PhysicsSceneMutation&) = delete;
    PhysicsSceneMutation& operator=(const PhysicsSceneMutation&) = delete;

private:
    PhysXRaycast* m_Service;
};
