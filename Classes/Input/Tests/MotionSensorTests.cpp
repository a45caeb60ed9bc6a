// Motion sensors: the accelerometer queue per frame, the sensor thread's samples through the
// motion manager, orientation compensation, the gyroscope interval and the attitude, and a feeder
// thread racing the frames.

#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchSlots.h"
#include "Classes/VorelMain.h"
#include "Platform/UIKit/CoreMotion.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
int gTestOrientation = 1;
int TestOrientation() { return gTestOrientation; }

class MotionSensorTest : public ::testing::Test
{
protected:
    MotionSensorTest()
    {
        // The module registration clears the gyroscope flag, as at every start-up.
        RegisterAotModulesAndBridgeSymbols();
        ResetMotionSensorValues();
        ResetTouchSlots();
        gTestOrientation = 1;
        SetContentOrientationSource(&TestOrientation);
    }
    ~MotionSensorTest() override
    {
        ResetMotionSensorValues();
        SetContentOrientationSource(nullptr);
        ResetTouchSlots();
    }
    AccelerationEvent Event(int index)
    {
        AccelerationEvent e{};
        EXPECT_TRUE(GetAccelerationEvent(index, e));
        return e;
    }
};

TEST_F(MotionSensorTest, SamplesOfOneFrameCarryTheirTimeStepsAndAQuietFrameKeepsThem)
{
    AddAccelerationSample(0.5f, 0, 0, 10.0);
    ASSERT_EQ(GetAccelerationEventCount(), 1);
    EXPECT_FLOAT_EQ(Event(0).timeDelta, 0.0f); // the very first sample
    UpdateTouchSlots();
    AddAccelerationSample(1, 2, 3, 10.5);
    AddAccelerationSample(4, 5, 6, 10.52);
    ASSERT_EQ(GetAccelerationEventCount(), 2);
    EXPECT_NEAR(Event(0).timeDelta, 0.5f, 1e-6f);
    EXPECT_NEAR(Event(1).timeDelta, 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(Event(1).acceleration.z, 6.0f);
    float a[3];
    GetAcceleration(a);
    EXPECT_FLOAT_EQ(a[0], 4.0f);
    // A frame without samples leaves the previous frame's in place.
    UpdateTouchSlots();
    EXPECT_EQ(GetAccelerationEventCount(), 2);
    // The first sample of a later frame starts the queue afresh.
    UpdateTouchSlots();
    AddAccelerationSample(7, 8, 9, 11.0);
    ASSERT_EQ(GetAccelerationEventCount(), 1);
    EXPECT_NEAR(Event(0).timeDelta, 0.48f, 1e-5f);
    ClearAccelerationQueue();
    EXPECT_EQ(GetAccelerationEventCount(), 0);
    GetAcceleration(a);
    EXPECT_FLOAT_EQ(a[0], 0.0f);
}

struct FrequencyCase
{
    int frequency;
    bool started;
    double interval;
};

class AccelerometerFrequency : public MotionSensorTest, public ::testing::WithParamInterface<FrequencyCase>
{
};

TEST_P(AccelerometerFrequency, StartsTheAccelerometerAtOneOverTheFrequency)
{
    ScopedManager<PlayerSettings> settings(ManagerSlot::PlayerSettings);
    settings->accelerometerFrequency = GetParam().frequency;
    StartMotionSensors();
    CMMotionManager* manager = GetMotionManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->IsAccelerometerActive(), GetParam().started);
    if (GetParam().started)
    {
        EXPECT_DOUBLE_EQ(manager->GetAccelerometerUpdateInterval(), GetParam().interval);
    }
    // A second start keeps the manager and never touches the accelerometer.
    settings->accelerometerFrequency = 10;
    StartMotionSensors();
    EXPECT_EQ(GetMotionManager(), manager);
    EXPECT_EQ(manager->IsAccelerometerActive(), GetParam().started);
    StopMotionSensors();
    EXPECT_EQ(GetMotionManager(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, AccelerometerFrequency,
                         ::testing::Values(FrequencyCase{60, true, (double)(1.0f / 60.0f)},
                                           FrequencyCase{100, true, (double)(1.0f / 100.0f)},
                                           FrequencyCase{1, true, 1.0}, FrequencyCase{0, false, 0.0},
                                           FrequencyCase{-5, false, 0.0}));

struct CompensationCase
{
    int orientation;
    bool compensate;
    float in[3];
    float out[3];
};

class SensorCompensation : public MotionSensorTest, public ::testing::WithParamInterface<CompensationCase>
{
};

TEST_P(SensorCompensation, SamplesFromTheSensorThreadTurnWithTheContentOrientation)
{
    const CompensationCase& c = GetParam();
    gTestOrientation = c.orientation;
    SetCompensateSensors(c.compensate);
    StartMotionSensors();
    CMMotionManager* manager = GetMotionManager();
    ASSERT_NE(manager, nullptr);
    manager->SetPaceDeliveries(false);
    CMAccelerometerData data;
    data.acceleration.x = c.in[0];
    data.acceleration.y = c.in[1];
    data.acceleration.z = c.in[2];
    data.timestamp = 5.0;
    manager->PostAccelerometerSample(data);
    manager->WaitForPostedSamples();
    float a[3];
    GetAcceleration(a);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(a[i], c.out[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Orientations, SensorCompensation,
                         ::testing::Values(CompensationCase{3, true, {1, 0, 0}, {0, 1, 0}},
                                           CompensationCase{3, false, {1, 0, 0}, {1, 0, 0}},
                                           CompensationCase{1, true, {1, 2, 3}, {1, 2, 3}},
                                           CompensationCase{2, true, {1, 2, 3}, {-1, -2, 3}},
                                           CompensationCase{4, true, {1, 2, 3}, {2, -1, 3}},
                                           CompensationCase{0, true, {1, 2, 3}, {1, 2, 3}}));

TEST_F(MotionSensorTest, TheGyroIntervalIsClampedAndStoredOnlyWithAManager)
{
    SetGyroUpdateInterval(0.5f);
    EXPECT_FLOAT_EQ(GetGyroUpdateInterval(), 0.0f);
    StartMotionSensors();
    SetGyroUpdateInterval(0.001f);
    EXPECT_EQ(GetGyroUpdateInterval(), 0.016666668f);
    SetGyroUpdateInterval(5.0f);
    EXPECT_EQ(GetGyroUpdateInterval(), 1.0f);
    SetGyroUpdateInterval(0.25f);
    EXPECT_EQ(GetGyroUpdateInterval(), 0.25f);
    StopMotionSensors();
    SetGyroUpdateInterval(0.5f);
    EXPECT_EQ(GetGyroUpdateInterval(), 0.25f);
}

TEST_F(MotionSensorTest, TheGyroscopeStaysOffWhileTheEnableFlagIsClear)
{
    StartMotionSensors();
    EXPECT_TRUE(IsGyroAvailable());
    SetGyroEnabled(true);
    EXPECT_FALSE(IsGyroEnabled());
    SetGyroEnabled(false);
    EXPECT_FALSE(IsGyroEnabled());
}

struct AttitudeCase
{
    int orientation;
    bool compensate;
    float q[4];
};

class GyroAttitude : public MotionSensorTest, public ::testing::WithParamInterface<AttitudeCase>
{
};

TEST_P(GyroAttitude, IsTheOrientationsRotationOfTheIdentity)
{
    gTestOrientation = GetParam().orientation;
    SetCompensateSensors(GetParam().compensate);
    UpdateMotionSensors();
    float q[4];
    GetGyroAttitude(q);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(q[i], GetParam().q[i]) << i;
    float g[3];
    GetGyroGravity(g);
    EXPECT_FLOAT_EQ(g[0] * g[0] + g[1] * g[1] + g[2] * g[2], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Orientations, GyroAttitude,
                         ::testing::Values(AttitudeCase{1, true, {0, 0, 0, 1}}, AttitudeCase{2, true, {0, 0, 1, 0}},
                                           AttitudeCase{3, true, {0, 0, 0.70710677f, -0.70710677f}},
                                           AttitudeCase{4, true, {0, 0, -0.70710677f, -0.70710677f}},
                                           AttitudeCase{2, false, {0, 0, 0, 1}}));

TEST_F(MotionSensorTest, AFeederThreadRacingTheFramesLosesNoSampleOfAFrame)
{
    const int kSamples = 100000;
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 0; i < kSamples; ++i)
            AddAccelerationSample((float)i, 0, 0, 1.0 + i * 0.001);
        done = true;
    });
    int frames = 0;
    while (!done)
    {
        UpdateTouchSlots();
        const int count = GetAccelerationEventCount();
        // Within one frame's queue the samples are consecutive.
        if (count >= 2)
        {
            AccelerationEvent first{}, last{}, again{};
            // The first sample after the counter moved empties the queue at any moment: compare only
            // when the first event is still the same one after both reads.
            if (GetAccelerationEvent(0, first) && GetAccelerationEvent(count - 1, last) &&
                GetAccelerationEvent(0, again) && again.acceleration.x == first.acceleration.x)
            {
                EXPECT_FLOAT_EQ(last.acceleration.x - first.acceleration.x, (float)(count - 1));
            }
        }
        ++frames;
    }
    feeder.join();
    float a[3];
    GetAcceleration(a);
    EXPECT_FLOAT_EQ(a[0], (float)(kSamples - 1));
    EXPECT_GT(frames, 0);
}
}
