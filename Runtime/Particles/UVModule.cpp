#include "Runtime/Particles/UVModule.h"

#include "Runtime/Particles/ParticleCurvePaths.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>
#include <cmath>

UVModule::UVModule()
    : ParticleSystemModule(false), tilesX(1), tilesY(1), animationType(AnimationTypeWholeSheet), rowIndex(0), cycles(1.0f),
      randomRow(true)
{
}

void UVModule::Update(const ParticleSystemParticles& particles, float* frames, size_t from, size_t to)
{
    to = std::min(to, particles.GetCount());
    if (animationType == AnimationTypeWholeSheet)
    {
        for (size_t i = from; i < to; ++i)
        {
            const float v = frameOverTime.Evaluate(NormalizedAge(particles, i),
                                                   ParticleRandomValue(particles.randomSeed[i], kParticleRandomSheetFrame));
            const float c = cycles * v;
            frames[i] = c - std::floor(c);
        }
    }
    else if (animationType == AnimationTypeSingleRow)
    {
        const float rowShare = float(tilesX) * (1.0f / (float(tilesX) * float(tilesY)));
        for (size_t i = from; i < to; ++i)
        {
            const uint32_t seed = particles.randomSeed[i];
            const float v = frameOverTime.Evaluate(NormalizedAge(particles, i), ParticleRandomValue(seed, kParticleRandomSheetFrame));
            const float c = cycles * v;
            const float f = c - std::floor(c);
            int row = rowIndex;
            if (randomRow)
                row = std::min(int(std::floor(float(tilesY) * ParticleRandomValue(seed, kParticleRandomSheetRow))), tilesY - 1);
            const float start = rowShare * float(row);
            frames[i] = start * (1.0f - f) + f * (rowShare + start);
        }
    }
}

void UVModule::CheckConsistency()
{
    animationType = std::max(0, std::min(animationType, 1));
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    // Truncated to a whole number; NaN and values below 1 become 1, huge values stay whole.
    cycles = cycles >= 1.0f ? std::trunc(std::min(cycles, 1e9f)) : 1.0f;
    rowIndex = std::max(0, std::min(rowIndex, tilesY - 1));
    const float scalar = frameOverTime.GetScalar();
    frameOverTime.SetScalar(scalar > 0.0f ? std::min(scalar, 1.0f) : 0.0f);
}
