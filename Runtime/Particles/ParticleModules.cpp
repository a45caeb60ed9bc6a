#include "Runtime/Particles/ParticleModules.h"

#include <algorithm>
#include <cmath>

namespace
{
// A speed bound the by-speed modules can divide by: NaN counts as 0, and magnitudes stay within
// 1e37 so that the bounds and their difference are finite.
float UsableBound(float v) { return std::isnan(v) ? 0.0f : std::max(-1e37f, std::min(v, 1e37f)); }

// Keeps the two speed bounds at least 0.001 apart (k = 1 / (y - x) stays finite) by moving x down
// (moveStart) or y up. Where 0.001 vanishes in a large bound, the move is a millionth of it.
void KeepRangeApart(Vector2f& range, bool moveStart)
{
    range.x = UsableBound(range.x);
    range.y = UsableBound(range.y);
    if (moveStart)
    {
        range.x = std::min(range.x, range.y - 0.001f);
        if (!(range.y - range.x > 0.0f))
            range.x = range.y - std::fabs(range.y) * 1e-6f;
    }
    else
    {
        range.y = std::max(range.y, range.x + 0.001f);
        if (!(range.y - range.x > 0.0f))
            range.y = range.x + std::fabs(range.x) * 1e-6f;
    }
}

// Negative scalars become 0; the caches are rebuilt either way.
void ClampScalarAtZero(MinMaxCurve& curve) { curve.SetScalar(std::max(curve.GetScalar(), 0.0f)); }
} // namespace

void SizeBySpeedModule::CheckConsistency() { KeepRangeApart(range, true); }

void ColorBySpeedModule::CheckConsistency() { KeepRangeApart(range, true); }

void RotationBySpeedModule::CheckConsistency() { KeepRangeApart(range, false); }

void ClampVelocityModule::CheckConsistency()
{
    dampen = std::max(0.0f, std::min(dampen, 1.0f));
    ClampScalarAtZero(x);
    ClampScalarAtZero(y);
    ClampScalarAtZero(z);
    ClampScalarAtZero(magnitude);
}

CollisionModule::CollisionModule()
    : ParticleSystemModule(false), voxelCacheEpoch(0), type(kCollisionPlanes), dampen(0.0f), bounce(1.0f),
      energyLossOnCollision(0.0f), minKillSpeed(0.0f), particleRadius(0.01f), collidesWith(0xFFFFFFFFu), quality(0), voxelSize(0.5f),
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
    // Cache keys divide by the voxel size and cached rays are four of it long.
    voxelSize = voxelSize > 0.0f ? voxelSize : 0.5f;
}
