#include "Runtime/Particles/ParticleSystemModule.h"

#include "Runtime/Particles/ParticleRandom.h"

#include <algorithm>

namespace
{
uint32_t s_SeedCounter = 0;
}

uint32_t NextParticleSystemSeed() { return ++s_SeedCounter; }

void ResetParticleSystemSeedCounter(uint32_t value) { s_SeedCounter = value; }

void ParticleSystemReadOnlyState::CheckConsistency()
{
    lengthInSec = std::max(0.1f, std::min(lengthInSec, 100000.0f));
    startDelay = std::max(startDelay, 0.0f);
    speed = std::max(speed, 0.0f);
}

bool GetModuleSpaceMatrix(Matrix4x4f& out, bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& localToWorld)
{
    if (systemInWorldSpace == moduleInWorldSpace)
    {
        out.SetIdentity();
        return false;
    }
    if (systemInWorldSpace)
        out = localToWorld;
    else
        InvertMatrix4x4General3D(localToWorld, out);
    return true;
}

bool GetModuleSpaceMatrices(Matrix4x4f& forward, Matrix4x4f& backward, bool systemInWorldSpace, bool moduleInWorldSpace,
                            const Matrix4x4f& localToWorld)
{
    if (!GetModuleSpaceMatrix(forward, systemInWorldSpace, moduleInWorldSpace, localToWorld))
    {
        backward.SetIdentity();
        return false;
    }
    InvertMatrix4x4General3D(forward, backward);
    return true;
}
