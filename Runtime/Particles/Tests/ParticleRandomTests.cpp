// The particle generator's seeding and draws, and the per-particle random rule the modules
// derive their values from.

#include "Runtime/Particles/ParticleRandom.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct SeedRow
{
    uint32_t seed;
    uint32_t outputs[3];
};

class ParticleRandomSeeding : public ::testing::TestWithParam<SeedRow>
{
};

TEST_P(ParticleRandomSeeding, FirstThreeOutputs)
{
    ParticleRandom random(GetParam().seed);
    for (uint32_t expected : GetParam().outputs)
        EXPECT_EQ(random.Get(), expected);
}

INSTANTIATE_TEST_SUITE_P(KnownSeeds, ParticleRandomSeeding,
                         ::testing::Values(SeedRow{0, {1900725526u, 1900725046u, 559298752u}},
                                           SeedRow{1, {3690984874u, 2346916618u, 2899782266u}}));
} // namespace

TEST(ParticleRandom, SeedWordsAndTheirFoldedForm)
{
    const ParticleRandom zero(0);
    EXPECT_EQ(zero.x, 0u);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 0x6C078966u);
    EXPECT_EQ(zero.w, 0x714ACB3Fu);
    // A new generator is seeded with 0.
    const ParticleRandom fresh;
    EXPECT_EQ(std::memcmp(&fresh, &zero, sizeof(zero)), 0);
    for (uint32_t seed = 0; seed < 1000; ++seed)
    {
        const uint32_t s = seed * 2654435761u;  // spread over the whole word
        ASSERT_EQ(ParticleRandom(s).w, s * 0x6AB51B9Du + 0x714ACB3Fu) << s;
        // The folded per-particle rule equals the first draw of a seeded generator.
        ParticleRandom generator(s + kParticleRandomColor);
        ASSERT_EQ(ParticleRandomOutput(s, kParticleRandomColor), generator.Get()) << s;
    }
}

namespace
{
struct RuleRow
{
    uint32_t randomSeed;
    uint32_t offset;
    float value;
};

class PerParticleRule : public ::testing::TestWithParam<RuleRow>
{
};

TEST_P(PerParticleRule, ValueOfSeedAndOffset)
{
    EXPECT_FLOAT_EQ(ParticleRandomValue(GetParam().randomSeed, GetParam().offset), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(StartSpeed, PerParticleRule,
                         ::testing::Values(RuleRow{0, kParticleRandomStartSpeed, 0.8987864f},
                                           RuleRow{1, kParticleRandomStartSpeed, 0.2987554f}));
} // namespace

TEST(PerParticleRule, OutputByteAndBothEnds)
{
    EXPECT_EQ(ParticleRandomOutput(0, kParticleRandomStartSpeed), 426969966u);
    EXPECT_EQ(ParticleRandomByte(0, kParticleRandomColor), 118);
    EXPECT_EQ(ParticleRandom::ToFloat(0xAB7FFFFFu), 1.0f);
    EXPECT_EQ(ParticleRandom::ToFloat(0x12800000u), 0.0f);
    EXPECT_EQ(ParticleRandom::ToByte(0x007F8000u), 255);
}

TEST(ParticleSeedCounter, CountsFromOneAfterAReset)
{
    ResetParticleSystemSeedCounter();
    EXPECT_EQ(NextParticleSystemSeed(), 1u);
    EXPECT_EQ(NextParticleSystemSeed(), 2u);
    ResetParticleSystemSeedCounter(41);
    EXPECT_EQ(NextParticleSystemSeed(), 42u);
}
