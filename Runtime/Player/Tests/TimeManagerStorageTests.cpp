// The stored time manager: its layout and type tree, a byte-equal round trip, stored values that
// would keep the fixed-step loop from ending (each then runs 1,000 frames), and truncated and
// flipped data.

#include "Runtime/Player/TimeManager.h"

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

class StoredTimeManager : public ::testing::Test
{
protected:
    StoredTimeManager() : m_Time(ManagerSlot::TimeManager) {}

    // What loading does after the read.
    void Load(const std::vector<uint8_t>& data)
    {
        ReadObjectBytes(*m_Time, data);
        m_Time->CheckConsistency();
        m_Time->AfterLoad(kAwakeDidLoadFromDisk);
        m_Time->ResetClocks();
    }
    // Runs frames of 1/60 s; the fixed steps in all of them, failing when one frame's loop does not end.
    long RunFrames(int frames)
    {
        long total = 0;
        for (int frame = 0; frame < frames; ++frame)
        {
            m_Clock.Advance(1.0 / 60.0);
            m_Time->Update();
            long steps = 0;
            while (m_Time->NextFixedStep())
                if (++steps > 1000000)
                {
                    ADD_FAILURE() << "the fixed-step loop of frame " << frame << " does not end";
                    return -1;
                }
            total += steps;
        }
        return total;
    }

    ManualClock m_Clock;
    ScopedManager<TimeManager> m_Time;
};
}

TEST_F(StoredTimeManager, WritesThreeFloatsAndReadsThemBackByteEqual)
{
    const std::vector<uint8_t> fixture = StoredBytes().F32(0.015f).F32(0.25f).F32(1.5f).data;
    EXPECT_EQ(WriteObjectBytes(*m_Time), StoredBytes().F32(0.02f).F32(0.33333334f).F32(1.0f).data);
    ASSERT_TRUE(ReadObjectBytes(*m_Time, fixture));
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.015f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.25f);
    EXPECT_EQ(m_Time->GetTimeScale(), 1.5f);
    EXPECT_EQ(WriteObjectBytes(*m_Time), fixture);
}

TEST_F(StoredTimeManager, TypeTreeHoldsTheThreeSettings)
{
    TypeTree tree;
    GenerateTypeTree(*m_Time, tree, 0);
    EXPECT_EQ(tree.name, "Base");
    EXPECT_EQ(tree.type, "TimeManager");
    ASSERT_EQ(tree.children.size(), 3u);
    const char* const names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
    int index = 0;
    for (const TypeTree& child : tree.children)
    {
        EXPECT_EQ(child.name, names[index++]);
        EXPECT_EQ(child.type, "float");
        EXPECT_EQ(child.byteSize, 4);
        EXPECT_EQ(child.metaFlags, 2048u);
        EXPECT_GE(child.byteOffset, 0);  // the manager's own fields
    }
}

namespace
{
struct StoredSettingsCase
{
    const char* name;
    float fixed, maximum, scale;
    float expectedFixed, expectedMaximum, expectedScale;
};

class StoredTimeSettings : public StoredTimeManager, public ::testing::WithParamInterface<StoredSettingsCase>
{
};
}

TEST_P(StoredTimeSettings, AreRepairedAndTheFixedStepLoopStillEnds)
{
    const StoredSettingsCase& c = GetParam();
    Load(StoredBytes().F32(c.fixed).F32(c.maximum).F32(c.scale).data);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.expectedFixed);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), c.expectedMaximum);
    EXPECT_EQ(m_Time->GetTimeScale(), c.expectedScale);
    EXPECT_EQ(m_Time->GetFixedClock().inverseDeltaTime, 1.0f / c.expectedFixed);
    const long steps = RunFrames(1000);
    // The game time of 1,000 frames (the reset frame stands still, the next one is 0.02 * scale),
    // divided into fixed steps, give the step count to within one step.
    const double gameTime = (0.02 + 998.0 * std::min(1.0 / 60.0, double(c.expectedMaximum))) * c.expectedScale;
    const double expected = std::floor(gameTime / c.expectedFixed) + 1;
    EXPECT_NEAR(double(steps), expected, 2.0 + expected * 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredTimeSettings,
    ::testing::Values(
        StoredSettingsCase{"Defaults", 0.02f, 0.33333334f, 1.0f, 0.02f, 0.33333334f, 1.0f},
        StoredSettingsCase{"FixedNaN", std::nanf(""), 0.33333334f, 1.0f, 0.02f, 0.33333334f, 1.0f},
        StoredSettingsCase{"FixedInfinity", kInfinity, 0.33333334f, 1.0f, 0.02f, 0.33333334f, 1.0f},
        StoredSettingsCase{"FixedMinusInfinity", -kInfinity, 0.33333334f, 1.0f, 0.02f, 0.33333334f, 1.0f},
        StoredSettingsCase{"FixedZero", 0.0f, 0.33333334f, 1.0f, 0.0001f, 0.33333334f, 1.0f},
        StoredSettingsCase{"FixedTwenty", 20.0f, 0.33333334f, 1.0f, 10.0f, 10.0f, 1.0f},
        StoredSettingsCase{"MaximumNaN", 0.02f, std::nanf(""), 1.0f, 0.02f, 0.02f, 1.0f},
        StoredSettingsCase{"MaximumInfinity", 0.02f, kInfinity, 1.0f, 0.02f, 0.02f, 1.0f},
        StoredSettingsCase{"MaximumZero", 0.02f, 0.0f, 1.0f, 0.02f, 0.02f, 1.0f},
        StoredSettingsCase{"ScaleNaN", 0.02f, 0.33333334f, std::nanf(""), 0.02f, 0.33333334f, 1.0f},
        StoredSettingsCase{"ScaleInfinity", 0.02f, 0.33333334f, kInfinity, 0.02f, 0.33333334f, 100.0f},
        StoredSettingsCase{"ScaleNegative", 0.02f, 0.33333334f, -2.0f, 0.02f, 0.33333334f, 0.0f},
        StoredSettingsCase{"ScaleTwenty", 0.02f, 0.33333334f, 20.0f, 0.02f, 0.33333334f, 20.0f},
        StoredSettingsCase{"AllNaN", std::nanf(""), std::nanf(""), std::nanf(""), 0.02f, 0.02f, 1.0f}),
    [](const ::testing::TestParamInfo<StoredSettingsCase>& info) { return std::string(info.param.name); });

TEST_F(StoredTimeManager, TruncatedDataLeavesTheSettingsUnchanged)
{
    const std::vector<uint8_t> fixture = StoredBytes().F32(0.015f).F32(0.25f).F32(1.5f).data;
    for (size_t length = 0; length < fixture.size(); ++length)
    {
        LogRecorder log;
        EXPECT_FALSE(ReadObjectBytes(*m_Time, std::vector<uint8_t>(fixture.begin(), fixture.begin() + length)));
        EXPECT_TRUE(log.Contains("corrupted")) << length;
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.02f) << length;
        EXPECT_EQ(m_Time->GetTimeScale(), 1.0f) << length;
    }
}

TEST_F(StoredTimeManager, EveryFlippedByteStillGivesAFixedStepLoopThatEnds)
{
    const std::vector<uint8_t> fixture = StoredBytes().F32(0.02f).F32(0.33333334f).F32(1.0f).data;
    for (size_t index = 0; index < fixture.size(); ++index)
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x40), uint8_t(0x80), uint8_t(0xFF)})
        {
            std::vector<uint8_t> data = fixture;
            data[index] ^= mask;
            LogRecorder log;
            Load(data);
            EXPECT_TRUE(std::isfinite(m_Time->GetFixedDeltaTime()));
            EXPECT_GE(m_Time->GetFixedDeltaTime(), 0.0001f);
            EXPECT_GE(m_Time->GetMaximumDeltaTime(), m_Time->GetFixedDeltaTime());
            EXPECT_GE(RunFrames(3), 0) << index << " " << int(mask);
        }
}

TEST_F(StoredTimeManager, OversizedDataReadsTheThreeSettingsOnly)
{
    std::vector<uint8_t> data = StoredBytes().F32(0.01f).F32(0.5f).F32(2.0f).U32(0xFFFFFFFFu).U32(7).data;
    BinaryReadTransfer reader(data.data(), data.size());
    m_Time->TransferRead(reader);
    EXPECT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetRemaining(), 8u);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.01f);
    EXPECT_EQ(m_Time->GetTimeScale(), 2.0f);
}
