#include "Runtime/Particles/ParticleModules.h"

#include <algorithm>

namespace
{
// Keeps the two speed bounds at least 0.001 apart by moving x down (k = 1 / (y - x) stays finite).
void LowerRangeStart(Vector2f& range) { range.x = std::min(range.x, range.y - 0.001f); }

// Negative scalars become 0; the caches are rebuilt either way.
void ClampScalarAtZero(MinMaxCurve& curve) { curve.SetScalar(std::max(curve.GetScalar(), 0.0f)); }
} // namespace

void SizeBySpeedModule::CheckConsistency() { LowerRangeStart(range); }

void ColorBySpeedModule::CheckConsistency() { LowerRangeStart(range); }

void RotationBySpeedModule::CheckConsistency() { range.y = std::max(range.y, range.x + 0.001f); }

void ClampVelocityModule::CheckConsistency()
{
    dampen = std::max(0.0f, std::min(dampen, 1.0f));
    ClampScalarAtZero(x);
    ClampScalarAtZero(y);
    ClampScalarAtZero(z);
    ClampScalarAtZero(magnitude);
}

CollisionModule::CollisionModule()
    : ParticleSystemModule(false), type(kCollisionPlanes), dampen(0.0f), bounce(1.0f), energyLossOnCollision(0.0f),
      minKillSpeed(0.0f), particleRadius(0.01f), collidesWith(0xFFFFFFFFu), quality(0), voxelSize(0.5f),
      collisionMessages(false)
{
}

void CollisionModule::CheckConsistency()
{
    // NaN fails every comparison and ends at the lower bound.
    dampen = dampen > 0.0f ? std::min(dampen, 1.0f) : 0.0f;
    bounce = bounce > 0.0f ? std::min(bounce, 2.0f) : 0.0f;
    energyLossOnCollision = energyLossOnCollision > 0.0f ? std::min(energyLossOnCollision, 1.0f) : 0.0f;
    particleRadius = particleRadius > 0.01f ? particleRadius : 0.01f;
}
