#pragma once

// The particle code's random numbers: a four-word xorshift generator, the per-particle random
// rule every module derives its values from, and the system-wide seed counter.
//
// A module never draws from a shared generator during an update: its per-particle value is the
// first output of a generator seeded with the particle's randomSeed plus the module's offset, so
// a particle keeps its random choices for life and modules choose independently. Plain values,
// no locks; the seed counter is changed on the main thread only.

#include <cstdint>

struct ParticleRandom
{
    uint32_t x, y, z, w;

    ParticleRandom() { SetSeed(0); }
    explicit ParticleRandom(uint32_t seed) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // The low 23 bits over 2^23 - 1: both 0 and 1 are reachable.
    static float ToFloat(uint32_t output) { return float(output & 0x7FFFFFu) * (1.0f / 8388607.0f); }
    // Bits 15 to 22, the colour blends' 8-bit factor.
    static uint8_t ToByte(uint32_t output) { return uint8_t(output >> 15); }

    float GetFloat() { return ToFloat(Get()); }
};

// The offsets of the per-particle values the modules of this folder and the next ones share.
enum ParticleRandomOffset : uint32_t
{
    kParticleRandomStartSpeed = 0x96AA4DE3u,
    kParticleRandomRotation = 0x6AED452Eu,
    kParticleRandomColor = 0x591BC05Cu
};

// The first output of a generator seeded with seed + offset (32-bit wrap-around), folded: the
// seeded w is s x 0x6AB51B9D + 0x714ACB3F.
inline uint32_t ParticleRandomOutput(uint32_t randomSeed, uint32_t offset)
{
    const uint32_t s = randomSeed + offset;
    const uint32_t w = s * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t t = s ^ (s << 11);
    return w ^ (w >> 19) ^ t ^ (t >> 8);
}

inline float ParticleRandomValue(uint32_t randomSeed, uint32_t offset)
{
    return ParticleRandom::ToFloat(ParticleRandomOutput(randomSeed, offset));
}

inline uint8_t ParticleRandomByte(uint32_t randomSeed, uint32_t offset)
{
    return ParticleRandom::ToByte(ParticleRandomOutput(randomSeed, offset));
}

// The system-wide seed counter for systems whose "randomSeed" is 0: 1, 2, 3, ... from start-up.
// Main thread only.
uint32_t NextParticleSystemSeed();
// Sets the counter so that the next seed is value + 1 (tests, and the player's restart).
void ResetParticleSystemSeedCounter(uint32_t value = 0);
