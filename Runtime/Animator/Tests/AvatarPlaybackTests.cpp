// The recording buffer over bare animator memories (no controller memory): a memory's avatar
// translation x marks which frame a slot holds.

#include "Runtime/Animator/AnimatorRuntime.h"
#include "Runtime/Animator/AvatarPlayback.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace PlaybackBufferTests
{
const char* const kCutWarning =
    "Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.";
const char* const kRefusedWarning = "Could not record Animator. Frame allocation has failed.";

// Records frames marked 1 .. count, each delta after the cursor frame.
void RecordMarked(AvatarPlayback& playback, int first, int count, float delta = 0.1f)
{
    for (int i = first; i < first + count; ++i)
    {
        AnimatorMemory memory;
        memory.m_AvatarX.t.x = float(i);
        playback.RecordFrame(delta, memory);
    }
}

float MarkAt(AvatarPlayback& playback, float time, float* frameTime = nullptr)
{
    float at = -2.0f;
    const AnimatorMemory* frame = playback.SeekFrame(time, at);
    if (frameTime)
        *frameTime = at;
    return frame ? frame->m_AvatarX.t.x : -1.0f;
}

TEST(AvatarPlaybackInit, ARequestAboveTheLimitIsCutWithAWarning)
{
    AvatarPlayback playback(kMemAnimation);
    LogRecorder log;
    playback.Init(20000);
    EXPECT_EQ(log.CountExact(kCutWarning), 1u);
    EXPECT_EQ(playback.GetFrameCapacity(), 10000);
    EXPECT_EQ(playback.GetFrames().size(), 10000u);
    playback.Init(10000);
    EXPECT_EQ(log.CountExact(kCutWarning), 1u);
}

class AvatarPlaybackUnbounded : public ::testing::TestWithParam<int>
{
};

TEST_P(AvatarPlaybackUnbounded, ZeroOrLessGrowsWithEveryFrame)
{
    AvatarPlayback playback(kMemAnimation);
    playback.Init(GetParam());
    EXPECT_EQ(playback.GetFrameCapacity(), 0);
    RecordMarked(playback, 1, 25);
    EXPECT_EQ(playback.GetFrames().size(), 25u);
    EXPECT_EQ(playback.GetStartIndex(), 0);
    EXPECT_EQ(playback.GetEndIndex(), 24);
    EXPECT_EQ(MarkAt(playback, 0.0f), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Counts, AvatarPlaybackUnbounded, ::testing::Values(0, -5));

TEST(AvatarPlaybackRing, AFullRingDropsTheOldestFrames)
{
    AvatarPlayback playback(kMemAnimation);
    playback.Init(3);
    RecordMarked(playback, 1, 5, 0.25f);
    EXPECT_EQ(playback.GetStartIndex(), 2);
    EXPECT_EQ(playback.GetEndIndex(), 1);
    EXPECT_EQ(playback.GetCursorIndex(), 1);
    // Frame n lies at (n - 1) * 0.25: frames 3, 4 and 5 remain.
    EXPECT_FLOAT_EQ(playback.GetStartTime(), 0.5f);
    EXPECT_FLOAT_EQ(playback.GetStopTime(), 1.0f);
    EXPECT_FLOAT_EQ(playback.GetCursorTime(), 1.0f);
    EXPECT_EQ(MarkAt(playback, 0.5f), 3.0f);
    EXPECT_EQ(MarkAt(playback, 0.75f), 4.0f);
    EXPECT_EQ(MarkAt(playback, 1.0f), 5.0f);
}

TEST(AvatarPlaybackRecord, BeforeAnyInitTheFrameIsRefusedAndNothingChanges)
{
    AvatarPlayback playback(kMemAnimation);
    LogRecorder log;
    RecordMarked(playback, 1, 1);
    EXPECT_EQ(log.CountExact(kRefusedWarning), 1u);
    EXPECT_EQ(playback.GetFrameCapacity(), -1);
    EXPECT_TRUE(playback.GetFrames().empty());
    EXPECT_EQ(playback.GetStartIndex(), -1);
    EXPECT_EQ(playback.GetCursorIndex(), -1);
    EXPECT_EQ(MarkAt(playback, 0.0f), -1.0f);
}

struct SeekCase
{
    const char* name;
    float time;
    float mark;      // frames 1 .. 4 at 0, 0.5, 1.0, 1.5
    float frameTime;
};

class AvatarPlaybackSeek : public ::testing::TestWithParam<SeekCase>
{
};

TEST_P(AvatarPlaybackSeek, TheFrameAtOrBeforeTheTimeBecomesTheCursor)
{
    for (int capacity : {0, 4, 6})
    {
        AvatarPlayback playback(kMemAnimation);
        playback.Init(capacity);
        RecordMarked(playback, 1, 4, 0.5f);
        float frameTime = 0.0f;
        EXPECT_EQ(MarkAt(playback, GetParam().time, &frameTime), GetParam().mark) << capacity;
        EXPECT_FLOAT_EQ(frameTime, GetParam().frameTime);
        EXPECT_FLOAT_EQ(playback.GetCursorTime(), GetParam().frameTime);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Times, AvatarPlaybackSeek,
    ::testing::Values(SeekCase{"BeforeTheFirst", -3.0f, 1, 0.0f}, SeekCase{"BeyondTheLast", 9.0f, 4, 1.5f},
                      SeekCase{"ExactlyOnAFrame", 1.0f, 3, 1.0f}, SeekCase{"BetweenFrames", 0.99f, 2, 0.5f},
                      SeekCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 1, 0.0f},
                      SeekCase{"MinusInfinity", -std::numeric_limits<float>::infinity(), 1, 0.0f},
                      SeekCase{"PlusInfinity", std::numeric_limits<float>::infinity(), 4, 1.5f}),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST(AvatarPlaybackRing, AWrappedRingIsWalkedFromTheOldestFrame)
{
    AvatarPlayback playback(kMemAnimation);
    playback.Init(3);
    RecordMarked(playback, 1, 4, 0.5f); // frames 2, 3, 4 in slots 1, 2, 0
    EXPECT_EQ(MarkAt(playback, 0.0f), 2.0f);
    EXPECT_EQ(MarkAt(playback, 1.2f), 3.0f);
    EXPECT_EQ(MarkAt(playback, 1.6f), 4.0f);
    EXPECT_EQ(playback.GetCursorIndex(), 0);
}

TEST(AvatarPlaybackTimes, AFreshOrFreshlyInitialisedBufferAnswersMinusOne)
{
    AvatarPlayback playback(kMemAnimation);
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ(playback.GetCursorTime(), -1.0f);
        EXPECT_EQ(playback.GetStartTime(), -1.0f);
        EXPECT_EQ(playback.GetStopTime(), -1.0f);
        playback.Init(round == 0 ? 5 : 0);
        EXPECT_EQ(playback.GetStopTime(), -1.0f);
        RecordMarked(playback, 1, 2);
        EXPECT_FLOAT_EQ(playback.GetStopTime(), 0.1f);
        playback.Init(round);
    }
}

TEST(AvatarPlaybackRecord, RecordingAfterABackwardsSeekInARingOverwritesAfterTheCursor)
{
    AvatarPlayback playback(kMemAnimation);
    playback.Init(5);
    RecordMarked(playback, 1, 4, 0.5f); // slots 0 .. 3 at 0 .. 1.5
    EXPECT_EQ(MarkAt(playback, 0.5f), 2.0f);
    RecordMarked(playback, 10, 1, 0.25f);
    EXPECT_EQ(playback.GetCursorIndex(), 2);
    EXPECT_EQ(playback.GetEndIndex(), 2);
    EXPECT_EQ(playback.GetStartIndex(), 0);
    EXPECT_FLOAT_EQ(playback.GetStopTime(), 0.75f);
    RecordMarked(playback, 11, 1, 0.25f);
    EXPECT_EQ(playback.GetEndIndex(), 3);
    EXPECT_EQ(MarkAt(playback, 1.0f), 11.0f);
    EXPECT_EQ(MarkAt(playback, 0.8f), 10.0f);
    EXPECT_EQ(MarkAt(playback, 5.0f), 11.0f); // the overwritten frame 4 is gone
}

TEST(AvatarPlaybackRecord, RecordingAfterABackwardsSeekInAListDropsTheFramesPastTheCursor)
{
    AvatarPlayback playback(kMemAnimation);
    playback.Init(0);
    RecordMarked(playback, 1, 4, 0.5f);
    EXPECT_EQ(MarkAt(playback, 0.5f), 2.0f);
    RecordMarked(playback, 10, 1, 0.25f);
    EXPECT_EQ(playback.GetFrames().size(), 3u);
    EXPECT_EQ(playback.GetEndIndex(), 2);
    EXPECT_EQ(playback.GetCursorIndex(), 2);
    EXPECT_EQ(MarkAt(playback, 5.0f), 10.0f);
    EXPECT_FLOAT_EQ(playback.GetStopTime(), 0.75f);
}

TEST(AvatarPlaybackMemory, EveryFrameIsFreedWithTheBufferOrANewInit)
{
    GetMemoryManager().SetLiveAllocationCounting(true);
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    {
        AvatarPlayback playback(kMemAnimation);
        playback.Init(3);
        RecordMarked(playback, 1, 7);
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), before + 3);
        playback.Init(0);
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), before);
        RecordMarked(playback, 1, 4);
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), before + 4);
    }
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), before);
    GetMemoryManager().SetLiveAllocationCounting(false);
}
} // namespace PlaybackBufferTests
