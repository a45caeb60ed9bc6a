#pragma once

// Storages made in code for the over-lifetime module tests: particles at a chosen age with
// distinct seeds, the system settings and state beside them, and curves written key by key.

#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <initializer_list>
#include <vector>

namespace ParticlesTestSupport
{
// A key with equal in and out slopes.
inline Keyframe CurveKey(float time, float value, float slope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = key.outSlope = slope;
    return key;
}

inline void AssignKeys(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    const std::vector<Keyframe> list(keys);
    curve.Assign(list.data(), int(list.size()), kCurveWrapClamp, kCurveWrapClamp);
}

// The curve in CurveModeCurve with those keys and scalar; caches rebuilt.
inline void SetCurve(MinMaxCurve& curve, std::initializer_list<Keyframe> keys, float scalar = 1.0f)
{
    AssignKeys(curve.GetMaxCurve(), keys);
    curve.SetScalar(scalar);
    curve.SetMode(CurveModeCurve);
}

// CurveModeTwoConstants between lo and hi.
inline void SetTwoConstants(MinMaxCurve& curve, float lo, float hi)
{
    AssignKeys(curve.GetMinCurve(), {CurveKey(0.0f, lo), CurveKey(1.0f, lo)});
    AssignKeys(curve.GetMaxCurve(), {CurveKey(0.0f, hi), CurveKey(1.0f, hi)});
    curve.SetScalar(1.0f);
    curve.SetMode(CurveModeTwoConstants);
}

// n particles at rest at the origin at normalised age `age` of a life of `life` seconds, white,
// size 1, seeds 1, 7920, 15839, ...; a local-space system with an identity emitter.
struct ModuleStorage
{
    explicit ModuleStorage(size_t n, float age = 0.25f, float life = 4.0f, bool angular = false)
    {
        if (angular)
            particles.EnableAngularVelocity();
        particles.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            particles.position[i] = particles.velocity[i] = particles.stepVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            particles.rotation[i] = 0.0f;
            if (angular)
                particles.angularVelocity[i] = 0.0f;
            particles.size[i] = 1.0f;
            particles.color[i] = ColorRGBA32{255, 255, 255, 255};
            particles.randomSeed[i] = uint32_t(1 + 7919 * i);
            particles.startLifetime[i] = life;
            particles.lifetime[i] = life * (1.0f - age);
        }
    }
    size_t Count() const { return particles.GetCount(); }
    // The per-step start of every module pass: the step values cleared.
    void BeginStep(float dt) { initial.Update(particles, 0, Count(), dt, readOnly, state); }

    ParticleSystemParticles particles;
    ParticleSystemReadOnlyState readOnly;
    ParticleSystemState state;
    InitialModule initial;
};
} // namespace ParticlesTestSupport
