#pragma once

// The legacy particle tests' scene: emitters on game objects of their own, the frame clock of
// the particle tests, a delayed-call manager for autodestruct, and a ray-cast double whose world
// is one plane.

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/MeshParticleEmitter.h"
#include "Runtime/Particles/ParticleAnimator.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/WorldParticleCollider.h"

#include <vector>

namespace ParticlesTestSupport
{
// A world of one solid plane (points p with dot(p, normal) < offset are inside), owned by the
// collider whose instance ID the hits report.
class PlaneRaycast : public IRaycast
{
public:
    Vector3f normal = Vector3f(0.0f, 1.0f, 0.0f);
    float offset = 0.0f;
    int colliderInstanceID = 0;
    int casts = 0;
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t, RaycastHitRecord& hit) override
    {
        ++casts;
        const float towards = Dot(direction, normal);
        if (!(towards < 0.0f))
            return false;
        const float t = (offset - Dot(origin, normal)) / towards;
        if (t < 0.0f || t > distance)
            return false;
        hit.point = origin + direction * t;
        hit.normal = normal;
        hit.colliderInstanceID = colliderInstanceID;
        hit.bodyInstanceID = colliderInstanceID;
        return true;
    }
    size_t BatchedRaycast(const PointPairRecord*, size_t, BatchedRaycastHitRecord*, uint32_t, bool) override { return 0; }
};

class LegacyParticleTest : public ParticleSceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a transform and the named components.
    GameObject& MakeObject(std::initializer_list<const char*> components, const char* name = "Legacy");
    template<class T>
    static T& Get(GameObject& go)
    {
        return *static_cast<T*>(go.QueryComponentByDerivedClass(T::kClassID));
    }
    // An ellipsoid emitter at the origin: no velocity, no emission until asked.
    EllipsoidParticleEmitter& MakeEllipsoid(bool withAnimator = false);
    // One legacy frame of dt seconds.
    void Step(float dt);
    // Runs the delayed calls that are due (the destruction of autodestruct objects).
    void RunDelayedCalls();
    static bool Alive(int instanceID) { return InstanceIDToObjectNoLock(instanceID) != nullptr; }

    DelayedCallManager* delayed = nullptr;
};

// A script record with position, energies and colour.
ParticleScriptRecord ScriptParticle(Vector3f position, float energy, float startEnergy = 0.0f);
} // namespace ParticlesTestSupport
