// The script random generator's step, seeding and integer ranges, natively.

#include "Runtime/ScriptBindings/ScriptRandom.h"

#include "Platform/Host/HostClock.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>

TEST(ScriptRandom, TheStepFromMarsagliasSeedsGivesHisSequence)
{
    ScriptRandomState state = {123456789u, 362436069u, 521288629u, 88675123u};
    EXPECT_EQ(StepScriptRandom(state), 3701687786u);
    EXPECT_EQ(StepScriptRandom(state), 458299110u);
    EXPECT_EQ(StepScriptRandom(state), 2500872618u);
}

TEST(ScriptRandom, SeedingChainsTheWords)
{
    ScriptRandomState state;
    SeedScriptRandom(state, 42u);
    EXPECT_EQ(state.x, 42u);
    EXPECT_EQ(state.y, 42u * 1812433253u + 1u);
    EXPECT_EQ(state.z, state.y * 1812433253u + 1u);
    EXPECT_EQ(state.w, state.z * 1812433253u + 1u);
}

TEST(ScriptRandom, TheClockSeedIsTheStartSecond)
{
    ScriptRandomState saved = GetScriptRandomState();
    const uint32_t before = uint32_t(uint64_t(std::time(nullptr)));
    SeedScriptRandomFromClock();
    const uint32_t after = uint32_t(uint64_t(std::time(nullptr)));
    const uint32_t seed = GetScriptRandomState().x;
    GetScriptRandomState() = saved;
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, after);
}

// A headless run on the virtual clock draws the same numbers each time: the seed is the virtual
// clock's second, not the wall clock's.
TEST(ScriptRandom, TheVirtualClockSeedsEveryRunAlike)
{
    ScriptRandomState saved = GetScriptRandomState();
    SetHostVirtualClockEnabled(true);
    SeedScriptRandomFromClock();
    const uint32_t seed = GetScriptRandomState().x;
    SetHostVirtualClockEnabled(false);
    GetScriptRandomState() = saved;
    EXPECT_EQ(seed, 1u);
}

// The engine starts before the host reads its options: the start-up seed waits for the first draw,
// when the virtual clock is on.
TEST(ScriptRandom, TheStartUpSeedWaitsForTheFirstDraw)
{
    ScriptRandomState saved = GetScriptRandomState();
    SeedScriptRandomAtFirstDraw();
    SetHostVirtualClockEnabled(true);
    const uint32_t seed = GetScriptRandomState().x;
    SetHostVirtualClockEnabled(false);
    GetScriptRandomState() = saved;
    EXPECT_EQ(seed, 1u);
}

struct IntRangeCase
{
    int32_t min, max;
};

class ScriptRandomIntRange : public ::testing::TestWithParam<IntRangeCase>
{
};

TEST_P(ScriptRandomIntRange, StaysInRangeWithoutOverflow)
{
    const IntRangeCase c = GetParam();
    ScriptRandomState state;
    SeedScriptRandom(state, 99u);
    for (int i = 0; i < 10000; ++i)
    {
        const int32_t value = ScriptRandomRangeInt(state, c.min, c.max);
        if (c.min < c.max)
        {
            ASSERT_GE(value, c.min);
            ASSERT_LT(value, c.max);
        }
        else
        {
            ASSERT_LE(value, c.min);
            ASSERT_GT(value, c.max);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, ScriptRandomIntRange,
                         ::testing::Values(IntRangeCase{0, 1}, IntRangeCase{5, 0}, IntRangeCase{INT_MIN, INT_MAX},
                                           IntRangeCase{INT_MAX, INT_MIN}, IntRangeCase{-7, 3}, IntRangeCase{INT_MIN, INT_MIN + 1}));

TEST(ScriptRandom, AnEmptyRangeTakesNoStep)
{
    ScriptRandomState state;
    SeedScriptRandom(state, 5u);
    const ScriptRandomState before = state;
    EXPECT_EQ(ScriptRandomRangeInt(state, 3, 3), 3);
    EXPECT_EQ(state.x, before.x);
    EXPECT_EQ(state.w, before.w);
}
