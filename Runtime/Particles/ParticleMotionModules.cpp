// The modules that move particles after birth: velocity and force over the particle's life (with
// their closed forms and bounds), the wind zones, and the speed limit.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Particles/ParticleCurvePaths.h"
#include "Runtime/Particles/ParticleModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemTime.h"
#include "Runtime/Particles/WindZoneList.h"

#include <algorithm>
#include <cmath>

namespace
{
// Whether the module's values must be carried into the system's space, and the matrix.
bool ModuleSpace(Matrix4x4f& out, const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state, bool inWorldSpace)
{
    return GetModuleSpaceMatrix(out, !readOnly.moveWithTransform, inWorldSpace, state.localToWorld);
}

// The three curves' integrals, from the caches only when all three are valid.
struct AxisIntegrals
{
    AxisIntegrals(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
    {
        const bool fromCaches = x.CachesValid() && y.CachesValid() && z.CachesValid();
        axis[0].Build(x, fromCaches);
        axis[1].Build(y, fromCaches);
        axis[2].Build(z, fromCaches);
    }
    Vector3f Once(float a, const Vector3f& r) const { return Vector3f(axis[0].Once(a, r.x), axis[1].Once(a, r.y), axis[2].Once(a, r.z)); }
    Vector3f Twice(float a, const Vector3f& r) const
    {
        return Vector3f(axis[0].Twice(a, r.x), axis[1].Twice(a, r.y), axis[2].Twice(a, r.z));
    }
    CurveIntegrals axis[3];
};

// body(i, a, L, r) for every particle: its normalised age, start lifetime and per-axis random
// values of offset (the closed forms).
template<class Body>
void ForEachParticleLife(ParticleSystemParticles& particles, uint32_t offset, Body body)
{
    for (size_t i = 0; i < particles.GetCount(); ++i)
        body(i, NormalizedAge(particles, i), particles.startLifetime[i], ParticleRandomValues3(particles.randomSeed[i], offset));
}

Vector3f EvaluateAxes(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z, float a, const Vector3f& r)
{
    return Vector3f(x.Evaluate(a, r.x), y.Evaluate(a, r.y), z.Evaluate(a, r.z));
}

// The box of scale × the per-axis ranges, carried through the inverse of localToWorld (its eight
// corners) when the module's values are world values. The box holds distances travelled, so only
// the rotation applies: the emitter's position is no part of them.
void AxisRangeBox(AABB& out, const std::pair<float, float> ranges[3], float scale, bool inWorldSpace, const Matrix4x4f& localToWorld)
{
    MinMaxAABB box;
    box.m_Min = Vector3f(ranges[0].first, ranges[1].first, ranges[2].first) * scale;
    box.m_Max = Vector3f(ranges[0].second, ranges[1].second, ranges[2].second) * scale;
    out = box.ToAABB();
    if (!inWorldSpace)
        return;
    Matrix4x4f inverse;
    InvertMatrix4x4General3D(localToWorld, inverse);
    inverse[12] = inverse[13] = inverse[14] = 0.0f;
    const AABB world = out;
    TransformAABBByMatrixSlow(world, inverse, out);
}
} // namespace

// ---- velocity

void VelocityModule::Update(ParticleSystemParticles& particles, size_t first, size_t end, const ParticleSystemReadOnlyState& readOnly,
                            const ParticleSystemState& state)
{
    Matrix4x4f matrix;
    const bool convert = ModuleSpace(matrix, readOnly, state, inWorldSpace);
    MinMaxCurve* const curves[3] = {&x, &y, &z};
    Vector3f* stepVelocity = particles.stepVelocity.data();
    ForEachAxisValue(curves, particles, first, end, kParticleRandomVelocity, convert, matrix,
                     [stepVelocity](size_t i, Vector3f v) { stepVelocity[i] += v; });
}

void VelocityModule::UpdateClosedForm(ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& readOnly,
                                      const ParticleSystemState& state)
{
    Matrix4x4f matrix;
    const bool convert = ModuleSpace(matrix, readOnly, state, inWorldSpace);
    const AxisIntegrals integrals(x, y, z);
    ForEachParticleLife(particles, kParticleRandomVelocity, [&](size_t i, float a, float L, const Vector3f& r) {
        const Vector3f velocity = EvaluateAxes(x, y, z, a, r);
        const Vector3f distance = integrals.Once(a, r) * L;
        particles.stepVelocity[i] += convert ? matrix.MultiplyVector3(velocity) : velocity;
        particles.position[i] += convert ? matrix.MultiplyVector3(distance) : distance;
    });
}

void VelocityModule::CalculateClosedFormBounds(AABB& out, const Matrix4x4f& localToWorld, float largestLifetime)
{
    const std::pair<float, float> ranges[3] = {x.GetIntegratedRange(), y.GetIntegratedRange(), z.GetIntegratedRange()};
    AxisRangeBox(out, ranges, largestLifetime, inWorldSpace, localToWorld);
}

// ---- force

void ForceModule::Update(ParticleSystemParticles& particles, size_t first, size_t end, float dt,
                         const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state)
{
    Matrix4x4f matrix;
    const bool convert = ModuleSpace(matrix, readOnly, state, inWorldSpace);
    Vector3f* velocity = particles.velocity.data();
    if (!randomizePerFrame)
    {
        MinMaxCurve* const curves[3] = {&x, &y, &z};
        ForEachAxisValue(curves, particles, first, end, kParticleRandomForce, convert, matrix,
                         [velocity, dt](size_t i, Vector3f f) { velocity[i] += f * dt; });
        return;
    }
    ParticleRandom generator = random;
    for (size_t i = first; i < end; ++i)
    {
        const float a = NormalizedAge(particles, i);
        const float r1 = generator.GetFloat();
        const float r2 = generator.GetFloat();
        const float r3 = generator.GetFloat();
        Vector3f f = EvaluateAxes(x, y, z, a, Vector3f(r1, r2, r3));
        if (convert)
            f = matrix.MultiplyVector3(f);
        velocity[i] += f * dt;
    }
    random = generator;
}

void ForceModule::UpdateClosedForm(ParticleSystemParticles& particles, const ParticleSystemReadOnlyState& readOnly,
                                   const ParticleSystemState& state)
{
    Matrix4x4f matrix;
    const bool convert = ModuleSpace(matrix, readOnly, state, inWorldSpace);
    const AxisIntegrals integrals(x, y, z);
    ForEachParticleLife(particles, kParticleRandomForce, [&](size_t i, float a, float L, const Vector3f& r) {
        const Vector3f gained = integrals.Once(a, r) * L;
        const Vector3f distance = integrals.Twice(a, r) * (L * L);
        particles.velocity[i] += convert ? matrix.MultiplyVector3(gained) : gained;
        particles.position[i] += convert ? matrix.MultiplyVector3(distance) : distance;
    });
}

void ForceModule::CalculateClosedFormBounds(AABB& out, const Matrix4x4f& localToWorld, float largestLifetime)
{
    const std::pair<float, float> ranges[3] = {x.GetDoubleIntegratedRange(), y.GetDoubleIntegratedRange(),
                                               z.GetDoubleIntegratedRange()};
    AxisRangeBox(out, ranges, largestLifetime * largestLifetime, inWorldSpace, localToWorld);
}

// ---- wind zones

void ExternalForcesModule::PrepareWindZones(const ParticleSystemReadOnlyState&, ParticleSystemState& state)
{
    FreeWindZones(state);
    const WindZoneList list = GetWindZoneList();
    const size_t n = std::min<size_t>(list.size(), size_t(INT32_MAX));
    if (n == 0)
        return;
    WindZoneSnapshot* zones = static_cast<WindZoneSnapshot*>(VOREL_MALLOC_ALIGNED(kMemParticles, n * sizeof(WindZoneSnapshot), 16));
    const double phase = ParticleTime::TimeSinceLevelLoad() * M_PI;
    int32_t count = 0;
    for (size_t i = 0; i < n; ++i)
    {
        WindZoneReading zone;
        if (!list.Read(i, zone))
            continue;
        const float phi = float(phase * double(zone.windPulseFrequency));
        WindZoneSnapshot& snapshot = zones[count++];
        snapshot.position = zone.position;
        snapshot.direction = zone.forward;
        snapshot.mode = zone.mode;
        snapshot.radius = zone.radius;
        snapshot.strength = zone.windMain * (1.0f + zone.windPulseMagnitude * 0.333f *
                                                        (std::cos(phi) + std::cos(0.05f * phi) + std::cos(0.375f * phi)));
    }
    state.windZones = zones;
    state.windZoneCount = count;
}

void ExternalForcesModule::FreeWindZones(ParticleSystemState& state)
{
    VOREL_FREE(kMemParticles, state.windZones);
    state.windZones = nullptr;
    state.windZoneCount = 0;
}

void ExternalForcesModule::Update(ParticleSystemParticles& particles, size_t first, size_t end, float dt,
                                  const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state) const
{
    if (state.windZoneCount <= 0)
        return;
    Matrix4x4f toSystem;
    if (readOnly.moveWithTransform)
        InvertMatrix4x4General3D(state.localToWorld, toSystem);
    else
        toSystem.SetIdentity();
    const AABB bounds((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    for (int32_t z = 0; z < state.windZoneCount; ++z)
    {
        const WindZoneSnapshot& zone = state.windZones[z];
        const float strength = zone.strength * multiplier;
        if (zone.mode == kWindZoneDirectional)
            ApplyDirectional(particles, first, end, toSystem.MultiplyVector3(zone.direction), strength, dt);
        else if (zone.mode == kWindZoneSpherical)
        {
            // A radius of 0 or NaN reaches nothing (and would divide by zero).
            if (!(zone.radius > 0.0f))
                continue;
            const Vector3f centre = toSystem.MultiplyPoint3(zone.position);
            if (IntersectAABBSphere(bounds, Sphere(centre, zone.radius)))
                ApplySpherical(particles, first, end, centre, zone.radius, strength, dt);
        }
    }
}

void ExternalForcesModule::ApplyDirectional(ParticleSystemParticles& particles, size_t first, size_t end, const Vector3f& direction,
                                            float strength, float dt)
{
    const Vector3f delta = direction * (strength * dt);
    Vector3f* velocity = particles.velocity.data();
    for (size_t i = first; i < end; ++i)
        velocity[i] += delta;
}

void ExternalForcesModule::ApplySpherical(ParticleSystemParticles& particles, size_t first, size_t end, const Vector3f& centre,
                                          float radius, float strength, float dt)
{
    const float inverseRadius = 1.0f / radius;
    const float scale = strength * dt;
    const Vector3f* position = particles.position.data();
    Vector3f* velocity = particles.velocity.data();
    for (size_t i = first; i < end; ++i)
    {
        const Vector3f towards = centre - position[i];
        const float n = Magnitude(towards);
        const Vector3f unit = n > 1e-5f ? towards * (1.0f / n) : Vector3f(0.0f, 0.0f, 0.0f);
        const float q = std::min(std::max(n * inverseRadius, 0.0f), 1.0f);
        velocity[i] += unit * (scale * (1.0f - q * q));
    }
}

// ---- speed limit

void ClampVelocityModule::Update(ParticleSystemParticles& particles, size_t first, size_t end,
                                 const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state)
{
    const float k = dampen;
    Vector3f* velocity = particles.velocity.data();
    const Vector3f* stepVelocity = particles.stepVelocity.data();
    if (separateAxis)
    {
        // toSystem carries module values into the system's space, toModule the particles'
        // velocities into the module's axes.
        Matrix4x4f toSystem, toModule;
        const bool convert = GetModuleSpaceMatrices(toSystem, toModule, !readOnly.moveWithTransform, inWorldSpace, state.localToWorld);
        for (size_t i = first; i < end; ++i)
        {
            const float a = NormalizedAge(particles, i);
            const Vector3f limit = EvaluateAxes(x, y, z, a, ParticleRandomValues3(particles.randomSeed[i], kParticleRandomClampVelocity));
            Vector3f v = velocity[i] + stepVelocity[i];
            if (convert)
                v = toModule.MultiplyVector3(v);
            for (int axis = 0; axis < 3; ++axis)
            {
                const float speed = std::fabs(v[axis]);
                if (speed > limit[axis])
                    v[axis] = std::copysign(speed * (1.0f - k) + limit[axis] * k, v[axis]);
            }
            // The limited total goes back to the system's axes before the step velocity leaves it.
            if (convert)
                v = toSystem.MultiplyVector3(v);
            velocity[i] = v - stepVelocity[i];
        }
        return;
    }
    ForEachCurveValue(magnitude, particles.randomSeed.data(), first, end, kParticleRandomClampVelocity, ParticleAgeTime(particles),
                      [velocity, stepVelocity, k](size_t i, float limit) {
                          const Vector3f v = velocity[i] + stepVelocity[i];
                          float n = Magnitude(v);
                          const Vector3f direction = n > 1e-5f ? v * (1.0f / n) : Vector3f(0.0f, 0.0f, 0.0f);
                          if (n > limit)
                              n = n * (1.0f - k) + limit * k;
                          velocity[i] = direction * n - stepVelocity[i];
                      });
}
