#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"

#include <cmath>
#include <limits>

namespace
{
IAnimationStateNetworkProvider* s_AnimationStateNetworkProvider = nullptr;
IPhysics* s_PhysicsModule = nullptr;
IRaycast* s_PhysXRaycast = nullptr;
ITerrainManager* s_TerrainManager = nullptr;
IAudio* s_AudioModule = nullptr;
IPhysics2D* s_Physics2DManager = nullptr;
IAnimation* s_KinemorAnimation = nullptr;
int (*s_ActiveColorSpaceQuery)() = nullptr;
}

IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider() { return s_AnimationStateNetworkProvider; }
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider) { s_AnimationStateNetworkProvider = provider; }
IPhysics* GetPhysicsModule() { return s_PhysicsModule; }
void SetPhysicsModule(IPhysics* module) { s_PhysicsModule = module; }
IRaycast* GetPhysXRaycast() { return s_PhysXRaycast; }
void SetPhysXRaycast(IRaycast* raycast) { s_PhysXRaycast = raycast; }
ITerrainManager* GetTerrainManager() { return s_TerrainManager; }
void SetTerrainManager(ITerrainManager* manager) { s_TerrainManager = manager; }
IAudio* GetAudioModule() { return s_AudioModule; }
void SetAudioModule(IAudio* module) { s_AudioModule = module; }
void SetPhysics2DManager(IPhysics2D* manager) { s_Physics2DManager = manager; }
IAnimation* GetAnimationModule() { return s_KinemorAnimation; }
void SetKinemorAnimation(IAnimation* animation) { s_KinemorAnimation = animation; }

int GetActiveColorSpace()
{
    if (!GetManagerPtrFromContext(ManagerSlot::PlayerSettings))
        return -1;
    return s_ActiveColorSpaceQuery ? s_ActiveColorSpaceQuery() : 0;
}

void SetActiveColorSpaceQuery(int (*query)()) { s_ActiveColorSpaceQuery = query; }

bool AABBIntersectsAny(const RaycastBoundsRecord& box, const AABB* boxes, size_t count)
{
    const Vector3f half = (box.max - box.min) * 0.5f;
    const AABB query(box.min + half, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)));
    for (size_t i = 0; i < count; ++i)
        if (IntersectAABBAABBInclusive(query, boxes[i]))
            return true;
    return false;
}

void BoundsOfPointPairs(Vector3f& outMin, Vector3f& outMax, const PointPairRecord* records, size_t count)
{
    const float inf = std::numeric_limits<float>::infinity();
    outMin = Vector3f(inf, inf, inf);
    outMax = Vector3f(-inf, -inf, -inf);
    for (size_t i = 0; i < count; ++i)
        for (const Vector3f* point : {&records[i].first, &records[i].second})
            for (int axis = 0; axis < 3; ++axis)
            {
                outMin[axis] = std::fmin(outMin[axis], (*point)[axis]);
                outMax[axis] = std::fmax(outMax[axis], (*point)[axis]);
            }
}
