// The emission calculation: the carried fraction, wrapping cycles with bursts, the burst count,
// distance mode, negative and tiny rates, consistency and the stored layout.

#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ParticlesTestSupport;

namespace
{
const Vector3f kResting(0.0f, 0.0f, 0.0f);

EmissionModule RateModule(float rate)
{
    EmissionModule module;
    module.rate.SetScalar(rate);
    return module;
}
} // namespace

TEST(EmissionModule, RateTenCarriesTheFractionFromStepToStep)
{
    EmissionModule module = RateModule(10.0f);
    float state[2] = {0.0f, 0.0f};
    std::vector<int> emitted;
    float time = 0.0f;
    for (int step = 0; step < 7; ++step)
    {
        int total = -1, rateCount = -1;
        module.CalculateEmission(state, total, rateCount, kResting, time, time + 0.016f, 0.016f, 5.0f);
        time += 0.016f;
        EXPECT_EQ(total, rateCount);
        emitted.push_back(total);
        if (step == 5)
        {
            EXPECT_NEAR(state[1], 0.96f, 1e-5f);
        }
    }
    EXPECT_EQ(emitted, (std::vector<int>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_NEAR(state[1], 0.12f, 1e-5f);
    EXPECT_NEAR(state[0], 1.0f / 0.16f, 1e-3f);
}

namespace
{
struct BurstRow
{
    const char* name;
    float burstTimes[4];
    uint8_t burstCount;
    float from, to;
    int expectedBursts;
};

std::ostream& operator<<(std::ostream& out, const BurstRow& row) { return out << row.name; }

class EmissionBursts : public ::testing::TestWithParam<BurstRow>
{
};

TEST_P(EmissionBursts, CountsTheBurstsOfTheStep)
{
    const BurstRow& row = GetParam();
    EmissionModule module = RateModule(0.0f);
    for (int i = 0; i < 4; ++i)
    {
        module.burstTime[i] = row.burstTimes[i];
        module.burstParticleCount[i] = uint16_t(1) << i;  // 1, 2, 4, 8: the sum names the bursts
    }
    module.burstCount = row.burstCount;
    float state[2] = {0.0f, 0.0f};
    int total = 0, rateCount = 0;
    module.CalculateEmission(state, total, rateCount, kResting, row.from, row.to, 0.02f, 5.0f);
    EXPECT_EQ(rateCount, 0);
    EXPECT_EQ(total, row.expectedBursts);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EmissionBursts,
    ::testing::Values(
        // From 4.9 s to 0.1 s: bursts in [0, 0.1) and in [4.9, 10).
        BurstRow{"WrapTakesBothEnds", {0.05f, 0.1f, 4.95f, 7.0f}, 4, 4.9f, 0.1f, 1 + 4 + 8},
        BurstRow{"BurstAtZeroInFirstStep", {0.0f, 1.0f, 2.0f, 3.0f}, 1, 0.0f, 0.02f, 1},
        BurstRow{"BurstAtZeroNotLater", {0.0f, 1.0f, 2.0f, 3.0f}, 1, 0.02f, 0.04f, 0},
        BurstRow{"BurstAtZeroInWrappingStep", {0.0f, 1.0f, 2.0f, 3.0f}, 1, 4.99f, 0.01f, 1},
        BurstRow{"BurstAtLengthOnlyWhenWrapping", {5.0f, 0.0f, 0.0f, 0.0f}, 1, 4.98f, 5.0f, 0},
        BurstRow{"BurstAtLengthInTheWrap", {5.0f, 0.0f, 0.0f, 0.0f}, 1, 4.98f, 0.0f, 1},
        BurstRow{"BurstAtTwiceLengthNever", {10.0f, 0.0f, 0.0f, 0.0f}, 1, 4.98f, 0.0f, 0},
        BurstRow{"CountZeroIgnoresAll", {0.0f, 0.0f, 0.0f, 0.0f}, 0, 0.0f, 0.02f, 0},
        BurstRow{"CountTwoUsesTheFirstTwo", {0.0f, 0.0f, 0.0f, 0.0f}, 2, 0.0f, 0.02f, 1 + 2},
        BurstRow{"StoredCountAboveFourActsAsFour", {0.0f, 0.0f, 0.0f, 0.0f}, 200, 0.0f, 0.02f, 15}),
    [](const ::testing::TestParamInfo<BurstRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(EmissionModule, WrappingStepEmitsBothEndsOfTheCycle)
{
    EmissionModule module;
    const Keyframe keys[2] = {Keyframe(0.0f, 100.0f), Keyframe(1.0f, 200.0f)};
    module.rate.GetMaxCurve().Assign(keys, 2, kCurveWrapClamp, kCurveWrapClamp);
    module.rate.SetMode(CurveModeCurve);
    float state[2] = {0.0f, 0.0f};
    int total = 0, rateCount = 0;
    module.CalculateEmission(state, total, rateCount, kResting, 4.9f, 0.1f, 0.2f, 5.0f);
    const float expected = 0.1f * module.rate.Evaluate(0.02f, 1.0f) + 0.1f * module.rate.Evaluate(1.0f, 1.0f);
    EXPECT_EQ(rateCount, int(expected));
    EXPECT_NEAR(state[1], expected - int(expected), 1e-3f);
}

namespace
{
struct DistanceRow
{
    const char* name;
    Vector3f velocity;
    float dt;
    int expected;
};

std::ostream& operator<<(std::ostream& out, const DistanceRow& row) { return out << row.name; }

class EmissionDistance : public ::testing::TestWithParam<DistanceRow>
{
};

TEST_P(EmissionDistance, EmitsPerUnitTravelled)
{
    EmissionModule module = RateModule(3.0f);
    module.type = EmissionTypeDistance;
    module.burstCount = 1;  // distance mode has no bursts
    float state[2] = {0.0f, 0.0f};
    int total = 0, rateCount = 0;
    module.CalculateEmission(state, total, rateCount, GetParam().velocity, 0.0f, GetParam().dt, GetParam().dt, 5.0f);
    EXPECT_EQ(total, GetParam().expected);
    EXPECT_EQ(rateCount, GetParam().expected);
}

// A system in local space measures no emitter velocity, so it emits as a resting one.
INSTANTIATE_TEST_SUITE_P(Emitters, EmissionDistance,
                         ::testing::Values(DistanceRow{"Moving", Vector3f(0.0f, 2.0f, 0.0f), 0.5f, 3},
                                           DistanceRow{"RestingOrLocalSpace", Vector3f(0.0f, 0.0f, 0.0f), 0.5f, 0}),
                         [](const ::testing::TestParamInfo<DistanceRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(EmissionModule, NegativeTinyAndDisabledRates)
{
    // A rate curve below zero emits nothing.
    EmissionModule negative;
    const Keyframe keys[2] = {Keyframe(0.0f, -50.0f), Keyframe(1.0f, -50.0f)};
    negative.rate.GetMaxCurve().Assign(keys, 2, kCurveWrapClamp, kCurveWrapClamp);
    negative.rate.SetMode(CurveModeCurve);
    float state[2] = {0.0f, 0.0f};
    int total = 7, rateCount = 7;
    negative.CalculateEmission(state, total, rateCount, kResting, 0.0f, 1.0f, 1.0f, 5.0f);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(state[1], 0.0f);

    // Below 1e-4 only the fraction grows, and element 0 is 1.
    EmissionModule tiny = RateModule(0.001f);
    tiny.CalculateEmission(state, total, rateCount, kResting, 0.0f, 0.05f, 0.05f, 5.0f);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(state[0], 1.0f);
    EXPECT_NEAR(state[1], 0.00005f, 1e-7f);

    // A disabled module leaves the state alone.
    EmissionModule off = RateModule(1000.0f);
    off.SetEnabled(false);
    state[0] = 0.5f;
    off.CalculateEmission(state, total, rateCount, kResting, 0.0f, 1.0f, 1.0f, 5.0f);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(state[0], 0.5f);

    // An absurd rate stays within the counts.
    EmissionModule huge = RateModule(1e30f);
    huge.CalculateEmission(state, total, rateCount, kResting, 0.0f, 1.0f, 1.0f, 5.0f);
    EXPECT_GT(total, 0);
}

TEST(EmissionModule, ConsistencyClampsRateAndBurstTimesInUse)
{
    EmissionModule module = RateModule(-1.0f);
    for (int i = 0; i < 4; ++i)
        module.burstTime[i] = -2.0f;
    module.burstCount = 3;
    module.CheckConsistency();
    EXPECT_EQ(module.rate.GetScalar(), 0.0f);
    EXPECT_EQ(module.burstTime[0], 0.0f);
    EXPECT_EQ(module.burstTime[2], 0.0f);
    EXPECT_EQ(module.burstTime[3], -2.0f);  // not in use
}

TEST(EmissionModule, StoredLayoutReadsAndWritesBack)
{
    StoredBytes stored;
    stored.Add(uint8_t(1)).Align().Add(int32_t(EmissionTypeTime)).AddDefaultMinMaxCurve(25.0f);
    for (uint16_t count : {uint16_t(30), uint16_t(5), uint16_t(30), uint16_t(30)})
        stored.Add(count);
    for (float time : {0.0f, 1.5f, 0.0f, 0.0f})
        stored.Add(time);
    stored.Add(uint8_t(2)).Align();

    EmissionModule module;
    EXPECT_EQ(ReadValue(module, stored.bytes), stored.bytes.size());
    EXPECT_TRUE(module.GetEnabled());
    EXPECT_EQ(module.rate.GetScalar(), 25.0f);
    EXPECT_EQ(module.burstParticleCount[1], 5);
    EXPECT_EQ(module.burstTime[1], 1.5f);
    EXPECT_EQ(module.GetBurstCount(), 2);
    EXPECT_EQ(WriteValue(module), stored.bytes);

    EXPECT_EQ(ChildNames(TreeOf(module)),
              (std::vector<std::string>{"enabled", "m_Type", "rate", "cnt0", "cnt1", "cnt2", "cnt3", "time0", "time1",
                                        "time2", "time3", "m_BurstCount"}));
}
