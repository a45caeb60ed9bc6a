#include "Runtime/Core/Utilities/TimeTicks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace
{
using SteadyClock = std::chrono::steady_clock;

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

// A tick reading with the steady clock's time at that moment; false when the thread was
// interrupted between the readings, which would blur the pairing.
bool ReadPair(uint64_t& ticks, int64_t& nanoseconds)
{
    const int64_t before = SteadyNanoseconds();
    ticks = GetTimeTicks();
    const int64_t after = SteadyNanoseconds();
    nanoseconds = before + (after - before) / 2;
    return after - before < 20000;
}

void ReadTightPair(uint64_t& ticks, int64_t& nanoseconds)
{
    for (int attempt = 0; attempt < 100 && !ReadPair(ticks, nanoseconds); ++attempt)
    {
    }
}
}  // namespace

// The converted tick difference is the steady clock's duration over the same span: a wrong rate,
// unit or fixed-point shift shows as a ratio far from 1.
class TimeTicksSpanTest : public ::testing::TestWithParam<int>
{
};

TEST_P(TimeTicksSpanTest, ConvertedSpanMatchesTheSteadyClock)
{
    uint64_t ticks0, ticks1;
    int64_t nanoseconds0, nanoseconds1;
    ReadTightPair(ticks0, nanoseconds0);
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    ReadTightPair(ticks1, nanoseconds1);
    ASSERT_GE(ticks1, ticks0);
    const double measured = double(TimeTicksToNanoseconds(ticks1 - ticks0));
    const double expected = double(nanoseconds1 - nanoseconds0);
    // The pairs' own blur (20 us at most each) plus a thousandth of the span.
    EXPECT_NEAR(measured, expected, 40000.0 + expected * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Spans, TimeTicksSpanTest, ::testing::Values(2, 30, 200));

TEST(TimeTicksTest, ReadingsNeverGoBackAndConversionIsLinear)
{
    uint64_t previous = GetTimeTicks();
    for (int i = 0; i < 100000; ++i)
    {
        const uint64_t now = GetTimeTicks();
        ASSERT_GE(now, previous);
        previous = now;
    }
    EXPECT_EQ(TimeTicksToNanoseconds(0), 0u);
    const uint64_t a = 123456789, b = 987654321;
    const uint64_t sum = TimeTicksToNanoseconds(a + b);
    const uint64_t parts = TimeTicksToNanoseconds(a) + TimeTicksToNanoseconds(b);
    EXPECT_LE(sum - parts, 1u);
}
