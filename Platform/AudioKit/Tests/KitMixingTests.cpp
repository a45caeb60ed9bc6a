// The mixer, read back from the file writer: levels, pan, resampling, reversal, delays, loops,
// stealing, ended handles, group volumes, 3D panning and the roll-off callback.

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include "Platform/AudioKit/Tests/KitTestSupport.h"

using namespace kittest;

namespace
{
const size_t kSecond = kRate;

// 1.5 s of a 440 Hz sine at amplitude 0.5: the reference clip.
std::vector<float> Tone() { return Sine(440, kRate, kSecond * 3 / 2, 0.5f); }

class Mixing : public FileWriterTest
{
protected:
    FMOD::Channel* Play(FMOD::Sound* sound)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
        return channel;
    }
};

struct LevelCase
{
    const char* name;
    float volume, pan;
    double leftDb, rightDb; // relative to the source; -200 for silence
};

class MixingLevels : public Mixing, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P(MixingLevels, VolumeAndPanScaleTheTone)
{
    const LevelCase& c = GetParam();
    std::vector<float> tone = Tone();
    FMOD::Channel* channel = Play(CreateSampleSound(m_System, tone, kRate));
    ASSERT_EQ(FMOD::OK, channel->setVolume(c.volume));
    ASSERT_EQ(FMOD::OK, channel->setPan(c.pan));
    Run(47); // about one second
    StereoSignal out = Finish();
    ASSERT_GE(out.Frames(), kSecond);
    double source = Rms(tone, 0, kSecond);
    const std::vector<float>* sides[2] = {&out.left, &out.right};
    double expected[2] = {c.leftDb, c.rightDb};
    for (int side = 0; side < 2; ++side)
    {
        double rms = Rms(*sides[side], 0, kSecond);
        if (expected[side] < -100)
            EXPECT_LT(rms, 1e-4) << "side " << side;
        else
        {
            EXPECT_NEAR(expected[side], Decibels(rms / source), expected[side] == 0 ? 0.1 : 0.05) << "side " << side;
            EXPECT_NEAR(440.0, ZeroCrossingFrequency(*sides[side], 0, kSecond, kRate), 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AudioKit, MixingLevels,
                         ::testing::Values(LevelCase{"Unity", 1, 0, 0, 0}, LevelCase{"Half", 0.5f, 0, -6.02, -6.02},
                                           LevelCase{"PanLeft", 1, -1, 0, -300}, LevelCase{"PanRight", 1, 1, -300, 0}),
                         [](const ::testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.name); });

TEST_F(Mixing, FrequencyResamplesAndANegativeFrequencyPlaysBackwards)
{
    std::vector<float> low = Sine(440, 22050, 22050 * 2, 0.5f);
    FMOD::Channel* octave = Play(CreateSampleSound(m_System, low, 22050));
    ASSERT_EQ(FMOD::OK, octave->setFrequency(44100.0f));
    std::vector<float> ramp(4800);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / ramp.size();
    FMOD::Channel* reversed = Play(CreateSampleSound(m_System, ramp, kRate));
    ASSERT_EQ(FMOD::OK, reversed->setFrequency(-float(kRate)));
    ASSERT_EQ(FMOD::OK, octave->setPan(-1));
    ASSERT_EQ(FMOD::OK, reversed->setPan(1));
    Run(47);
    StereoSignal out = Finish();
    EXPECT_NEAR(880.0, ZeroCrossingFrequency(out.left, 0, kSecond, kRate), 1.0);
    for (size_t k = 0; k < ramp.size(); ++k)
        ASSERT_NEAR(ramp[ramp.size() - 1 - k], out.right[k], 1.0 / 16000) << "frame " << k;
    EXPECT_EQ(0.0f, out.right[ramp.size() + 10]) << "the reversed clip ends at its first frame";
}

TEST_F(Mixing, ADelayedStartBeginsAtItsExactFrame)
{
    std::vector<float> level(kSecond, 0.5f);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, CreateSampleSound(m_System, level, kRate), true, &channel));
    Run(3);
    unsigned int high, low;
    ASSERT_EQ(FMOD::OK, m_System->getDSPClock(&high, &low));
    uint64_t start = ((uint64_t(high) << 32) | low) + kSecond;
    ASSERT_EQ(FMOD::OK, channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start)));
    ASSERT_EQ(FMOD::OK, channel->setPaused(false));
    Run(50);
    StereoSignal out = Finish();
    size_t first = 0;
    while (first < out.Frames() && out.left[first] == 0)
        ++first;
    EXPECT_EQ(start, first);
}

TEST_F(Mixing, ALoopRepeatsWithoutAGapAtItsSeams)
{
    std::vector<float> period = Sine(10, kRate, kRate / 10, 0.5f, 0.3); // 100 ms: one period
    FMOD::Channel* channel = Play(CreateSampleSound(m_System, period, kRate, FMOD::MODE_LOOP_NORMAL | FMOD::MODE_2D));
    ASSERT_NE(nullptr, channel);
    Run(47);
    StereoSignal out = Finish();
    ASSERT_GE(out.Frames(), kSecond);
    for (size_t k = 0; k < kSecond; ++k)
        ASSERT_NEAR(period[k % period.size()], out.left[k], 1.0 / 16000) << "frame " << k;
    EXPECT_NEAR(10.0, ZeroCrossingFrequency(out.left, 0, kSecond, kRate), 0.05) << "ten periods in the second";
}

TEST_F(Mixing, AFullSetStealsTheLowestPriorityAndNeverAMoreImportantChannel)
{
    FMOD::Sound* sound = CreateSampleSound(m_System, Tone(), kRate);
    std::vector<FMOD::Channel*> channels;
    for (int i = 0; i < 100; ++i)
        channels.push_back(Play(sound));
    ASSERT_EQ(FMOD::OK, channels[0]->setPriority(0));
    FMOD::Channel* extra = Play(sound);
    ASSERT_NE(nullptr, extra);
    bool playing = false;
    EXPECT_EQ(FMOD::OK, channels[0]->isPlaying(&playing)) << "the priority 0 channel plays on";
    EXPECT_TRUE(playing);
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, channels[1]->isPlaying(&playing)) << "the oldest of the 128s was stolen";
    for (int i = 2; i < 100; ++i)
        EXPECT_EQ(FMOD::OK, channels[i]->isPlaying(&playing));
    // With every channel more important than the new one, nothing is stolen.
    for (int i = 0; i < 100; ++i)
    {
        int index;
        FMOD::Channel* c = i == 1 ? extra : channels[i];
        ASSERT_EQ(FMOD::OK, c->getIndex(&index));
        ASSERT_EQ(FMOD::OK, c->setPriority(0));
    }
    FMOD::Channel* refused = nullptr;
    EXPECT_EQ(FMOD::ERR_NO_FREE_CHANNEL, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &refused));
    EXPECT_EQ(nullptr, refused);
}

TEST_F(Mixing, EveryCallOnAnEndedChannelAnswersInvalidHandle)
{
    FMOD::Channel* channel = Play(CreateSampleSound(m_System, Sine(440, kRate, 2000, 0.5f), kRate));
    bool playing = false;
    ASSERT_EQ(FMOD::OK, channel->isPlaying(&playing));
    Run(3);
    float f;
    bool b;
    int i;
    unsigned int u, v;
    void* p;
    FMOD::Sound* s;
    FMOD::ChannelGroup* g;
    FMOD::VECTOR vec = {1, 2, 3};
    FMOD::REVERB_CHANNELPROPERTIES reverb = {};
    float wave[16];
    std::vector<std::function<FMOD::RESULT()>> calls = {
        [&] { return channel->stop(); }, [&] { return channel->setPaused(true); }, [&] { return channel->getPaused(&b); },
        [&] { return channel->isPlaying(&b); }, [&] { return channel->setPosition(0, FMOD::TIMEUNIT_PCM); },
        [&] { return channel->getPosition(&u, FMOD::TIMEUNIT_MS); }, [&] { return channel->setFrequency(1000); },
        [&] { return channel->getFrequency(&f); }, [&] { return channel->setVolume(0.5f); }, [&] { return channel->setPan(0); },
        [&] { return channel->setMute(true); }, [&] { return channel->setPriority(3); },
        [&] { return channel->set3DAttributes(&vec, &vec); }, [&] { return channel->set3DMinMaxDistance(1, 2); },
        [&] { return channel->set3DPanLevel(1); }, [&] { return channel->set3DSpread(90); },
        [&] { return channel->set3DDopplerLevel(1); }, [&] { return channel->set3DConeSettings(90, 180, 0.5f); },
        [&] { return channel->setReverbProperties(&reverb); }, [&] { return channel->setChannelGroup(nullptr); },
        [&] { return channel->getChannelGroup(&g); }, [&] { return channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 5); },
        [&] { return channel->getDelay(FMOD::DELAYTYPE_DSPCLOCK_END, &u, &v); },
        [&] { return channel->setMode(FMOD::MODE_3D); }, [&] { return channel->getCurrentSound(&s); },
        [&] { return channel->getIndex(&i); }, [&] { return channel->setUserData(&i); },
        [&] { return channel->getUserData(&p); }, [&] { return channel->getWaveData(wave, 16, 0); }};
    for (size_t k = 0; k < calls.size(); ++k)
        EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, calls[k]()) << "call " << k;
}

TEST_F(Mixing, AHandleFromBeforeACloseNamesNoChannelAfterTheNextInit)
{
    FMOD::Sound* sound = CreateSampleSound(m_System, Tone(), kRate);
    FMOD::Channel* old = Play(sound);
    ASSERT_EQ(FMOD::OK, m_System->close());
    ASSERT_EQ(FMOD::OK, m_System->init(100, FMOD::INIT_NORMAL, const_cast<char*>(m_Path.c_str())));
    FMOD::Channel* fresh = Play(CreateSampleSound(m_System, Tone(), kRate));
    int index;
    ASSERT_EQ(FMOD::OK, fresh->getIndex(&index));
    EXPECT_EQ(0, index) << "the same slot";
    bool playing;
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, old->isPlaying(&playing));
    EXPECT_EQ(FMOD::OK, fresh->isPlaying(&playing));
}

TEST_F(Mixing, GroupVolumesMultiplyDownTheTreeAndAddGroupMovesAGroup)
{
    FMOD::ChannelGroup *parent, *child, *other, *master;
    ASSERT_EQ(FMOD::OK, m_System->createChannelGroup("parent", &parent));
    ASSERT_EQ(FMOD::OK, m_System->createChannelGroup("child", &child));
    ASSERT_EQ(FMOD::OK, m_System->createChannelGroup("other", &other));
    ASSERT_EQ(FMOD::OK, m_System->getMasterChannelGroup(&master));
    ASSERT_EQ(FMOD::OK, parent->addGroup(child));
    ASSERT_EQ(FMOD::OK, parent->setVolume(0.5f));
    ASSERT_EQ(FMOD::OK, child->setVolume(0.5f));
    EXPECT_EQ(FMOD::ERR_GROUP_LOOP, child->addGroup(parent));
    std::vector<float> tone = Tone();
    FMOD::Channel* channel = Play(CreateSampleSound(m_System, tone, kRate));
    ASSERT_EQ(FMOD::OK, channel->setChannelGroup(child));
    Run(24);
    float wave[kBlock];
    ASSERT_EQ(FMOD::OK, child->getWaveData(wave, kBlock, 0));
    EXPECT_NEAR(-6.02, Decibels(Rms(std::vector<float>(wave, wave + kBlock), 0, kBlock) / Rms(tone, 0, kBlock)), 0.2)
        << "the child's own output carries only its volume";
    ASSERT_EQ(FMOD::OK, other->addGroup(child));
    int count;
    ASSERT_EQ(FMOD::OK, parent->getNumGroups(&count));
    EXPECT_EQ(0, count);
    FMOD::ChannelGroup* childParent;
    ASSERT_EQ(FMOD::OK, child->getParentGroup(&childParent));
    EXPECT_EQ(other, childParent);
    Run(23);
    // Releasing a group hands its channels to the master group.
    ASSERT_EQ(FMOD::OK, child->release());
    FMOD::ChannelGroup* now;
    ASSERT_EQ(FMOD::OK, channel->getChannelGroup(&now));
    EXPECT_EQ(master, now);
    EXPECT_EQ(FMOD::ERR_GROUP_MASTER, master->release());
    StereoSignal out = Finish();
    double source = Rms(tone, 0, 24000);
    EXPECT_NEAR(-12.04, Decibels(Rms(out.left, 0, 24000) / source), 0.05);
    EXPECT_NEAR(-6.02, Decibels(Rms(out.left, 24 * kBlock, 24 * kBlock + 20000) / source), 0.05);
}

TEST_F(Mixing, ThreeDPanFollowsTheListenersRightAxisByPanLevel)
{
    std::vector<float> tone = Tone();
    FMOD::Sound* sound = CreateSampleSound(m_System, tone, kRate, FMOD::MODE_3D | FMOD::MODE_LOOP_OFF);
    FMOD::VECTOR origin = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0}, right = {10, 0, 0};
    ASSERT_EQ(FMOD::OK, m_System->set3DListenerAttributes(0, &origin, &origin, &forward, &up));
    FMOD::Channel* channel = Play(sound);
    ASSERT_EQ(FMOD::OK, channel->set3DAttributes(&right, &origin));
    ASSERT_EQ(FMOD::OK, channel->set3DMinMaxDistance(20, 100));
    ASSERT_EQ(FMOD::OK, channel->set3DPanLevel(1));
    Run(20);
    ASSERT_EQ(FMOD::OK, channel->set3DPanLevel(0));
    Run(20);
    StereoSignal out = Finish();
    EXPECT_LT(Decibels(Rms(out.left, 0, 19 * kBlock) / Rms(out.right, 0, 19 * kBlock)), -20.0);
    size_t b = 21 * kBlock, e = 39 * kBlock;
    EXPECT_NEAR(0.0, Decibels(Rms(out.left, b, e) / Rms(out.right, b, e)), 0.01);
    EXPECT_NEAR(0.0, Decibels(Rms(out.left, b, e) / Rms(tone, b, e)), 0.1) << "inside the minimum distance: no roll-off";
}

TEST_F(Mixing, DopplerShiftsThePitchAndAConeAttenuatesBehindIt)
{
    std::vector<float> tone = Tone();
    FMOD::VECTOR origin = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    ASSERT_EQ(FMOD::OK, m_System->set3DListenerAttributes(0, &origin, &origin, &forward, &up));
    // Ahead of the listener, coming closer at a tenth of the speed of sound: 440 × 340 / 306.
    FMOD::VECTOR ahead = {0, 0, 5}, approaching = {0, 0, -34};
    FMOD::Channel* moving = Play(CreateSampleSound(m_System, tone, kRate, FMOD::MODE_3D));
    ASSERT_EQ(FMOD::OK, moving->set3DAttributes(&ahead, &approaching));
    ASSERT_EQ(FMOD::OK, moving->set3DMinMaxDistance(10, 100));
    ASSERT_EQ(FMOD::OK, moving->set3DPanLevel(0));
    ASSERT_EQ(FMOD::OK, moving->setPan(-1));
    // Facing away from the listener: outside its cone, at the outside volume.
    FMOD::VECTOR away = {0, 0, 1};
    FMOD::Channel* coned = Play(CreateSampleSound(m_System, tone, kRate, FMOD::MODE_3D));
    ASSERT_EQ(FMOD::OK, coned->set3DAttributes(&ahead, nullptr));
    ASSERT_EQ(FMOD::OK, coned->set3DMinMaxDistance(10, 100));
    ASSERT_EQ(FMOD::OK, coned->set3DPanLevel(0));
    ASSERT_EQ(FMOD::OK, coned->setPan(1));
    ASSERT_EQ(FMOD::OK, coned->set3DConeOrientation(&away));
    ASSERT_EQ(FMOD::OK, coned->set3DConeSettings(90, 180, 0.5f));
    Run(40);
    StereoSignal out = Finish();
    size_t e = 39 * kBlock;
    EXPECT_NEAR(440.0 * 340.0 / 306.0, ZeroCrossingFrequency(out.left, 0, e, kRate), 1.0);
    EXPECT_NEAR(-6.02, Decibels(Rms(out.right, 0, e) / Rms(tone, 0, e)), 0.05);
    EXPECT_NEAR(440.0, ZeroCrossingFrequency(out.right, 0, e, kRate), 1.0) << "a still channel keeps its pitch";
}

std::atomic<int> g_RolloffCalls{0};
std::atomic<int> g_RolloffOtherThread{0};
std::thread::id g_RolloffThread;

float QuarterRolloff(FMOD::Channel* channel, float distance)
{
    ++g_RolloffCalls;
    if (std::this_thread::get_id() != g_RolloffThread)
        ++g_RolloffOtherThread;
    void* data = nullptr;
    EXPECT_EQ(FMOD::OK, channel->getUserData(&data)) << "the callback may call into the kit";
    EXPECT_NEAR(5.0f, distance, 1e-4);
    return 0.25f;
}

TEST_F(Mixing, TheRolloffCallbackSetsTheGainFromUpdateOnTheCallingThread)
{
    g_RolloffThread = std::this_thread::get_id();
    g_RolloffCalls = 0;
    g_RolloffOtherThread = 0;
    ASSERT_EQ(FMOD::OK, m_System->set3DRolloffCallback(&QuarterRolloff));
    std::vector<float> tone = Tone();
    FMOD::Sound* sound = CreateSampleSound(m_System, tone, kRate, FMOD::MODE_3D | FMOD::MODE_3D_CUSTOMROLLOFF);
    FMOD::VECTOR ahead = {0, 0, 5};
    FMOD::Channel* channel = Play(sound);
    ASSERT_EQ(FMOD::OK, channel->set3DAttributes(&ahead, nullptr));
    Run(40);
    StereoSignal out = Finish();
    EXPECT_NEAR(-12.04, Decibels(Rms(out.left, 0, 39 * kBlock) / Rms(tone, 0, 39 * kBlock)), 0.05);
    EXPECT_EQ(40, g_RolloffCalls.load());
    EXPECT_EQ(0, g_RolloffOtherThread.load());
}

TEST(AudioKitRolloff, TheCallbackNeverRunsOnTheMixerThread)
{
    g_RolloffThread = std::this_thread::get_id();
    g_RolloffCalls = 0;
    g_RolloffOtherThread = 0;
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_NOSOUND));
    ASSERT_EQ(FMOD::OK, system->init(8, FMOD::INIT_NORMAL, nullptr));
    ASSERT_EQ(FMOD::OK, system->set3DRolloffCallback(&QuarterRolloff));
    FMOD::Sound* sound = CreateSampleSound(system, Tone(), kRate, FMOD::MODE_3D | FMOD::MODE_3D_CUSTOMROLLOFF);
    FMOD::Channel* channel;
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
    FMOD::VECTOR ahead = {0, 0, 5};
    ASSERT_EQ(FMOD::OK, channel->set3DAttributes(&ahead, nullptr));
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_EQ(FMOD::OK, system->update());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    unsigned int high, low;
    ASSERT_EQ(FMOD::OK, system->getDSPClock(&high, &low));
    EXPECT_GT(low, 0u) << "the mixer thread ran meanwhile";
    EXPECT_EQ(20, g_RolloffCalls.load());
    EXPECT_EQ(0, g_RolloffOtherThread.load());
    system->release();
}

TEST_F(Mixing, NonFiniteValuesAreRefusedAndChangeNothing)
{
    FMOD::Channel* channel = Play(CreateSampleSound(m_System, Tone(), kRate));
    const float nan = std::nanf(""), inf = INFINITY;
    FMOD::VECTOR bad = {0, nan, 0};
    for (float value : {nan, inf, -inf})
    {
        EXPECT_EQ(FMOD::ERR_INVALID_PARAM, channel->setVolume(value));
        EXPECT_EQ(FMOD::ERR_INVALID_PARAM, channel->setPan(value));
        EXPECT_EQ(FMOD::ERR_INVALID_PARAM, channel->setFrequency(value));
        EXPECT_EQ(FMOD::ERR_INVALID_PARAM, channel->set3DPanLevel(value));
        EXPECT_EQ(FMOD::ERR_INVALID_PARAM, channel->set3DMinMaxDistance(1, value));
    }
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, channel->set3DAttributes(&bad, nullptr));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, m_System->set3DListenerAttributes(0, &bad, nullptr, nullptr, nullptr));
    float volume, pan, frequency;
    ASSERT_EQ(FMOD::OK, channel->getVolume(&volume));
    ASSERT_EQ(FMOD::OK, channel->getPan(&pan));
    ASSERT_EQ(FMOD::OK, channel->getFrequency(&frequency));
    EXPECT_EQ(1.0f, volume);
    EXPECT_EQ(0.0f, pan);
    EXPECT_EQ(float(kRate), frequency);
    FMOD::VECTOR position, velocity;
    ASSERT_EQ(FMOD::OK, channel->get3DAttributes(&position, &velocity));
    EXPECT_EQ(0.0f, position.y);
}
// A float clip of the given values, repeated, as a 32-bit float WAV.
std::vector<uint8_t> FloatWav(const std::vector<float>& values, size_t frames)
{
    std::vector<uint8_t> data(frames * 4);
    for (size_t i = 0; i < frames; ++i)
        std::memcpy(&data[4 * i], &values[i % values.size()], 4);
    return MakeWav(3, 1, kRate, 32, data);
}

struct PoisonCase
{
    const char* name;
    std::vector<float> values;
};

class MixingPoison : public Mixing, public ::testing::WithParamInterface<PoisonCase>
{
};

// A looping float clip of non-finite samples plays as silence: the tone beside it keeps its level.
TEST_P(MixingPoison, NonFiniteSamplesLeaveTheRestOfTheMixAlone)
{
    std::vector<float> tone = Tone();
    FMOD::Sound* clip = nullptr;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, FloatWav(GetParam().values, 4800),
                                         FMOD::MODE_CREATESAMPLE | FMOD::MODE_LOOP_NORMAL | FMOD::MODE_2D, &clip));
    Play(clip);
    Play(CreateSampleSound(m_System, tone, kRate));
    Run(47);
    StereoSignal out = Finish();
    ASSERT_GE(out.Frames(), kSecond);
    double source = Rms(tone, 0, kSecond);
    EXPECT_NEAR(0.0, Decibels(Rms(out.left, 0, kSecond) / source), 0.5);
    EXPECT_NEAR(0.0, Decibels(Rms(out.right, 0, kSecond) / source), 0.5);
    EXPECT_NEAR(440.0, ZeroCrossingFrequency(out.left, 0, kSecond, kRate), 1.0);
}

INSTANTIATE_TEST_SUITE_P(AudioKit, MixingPoison,
                         ::testing::Values(PoisonCase{"NaN", {std::nanf(""), -std::nanf("")}},
                                           PoisonCase{"Infinities", {INFINITY, -INFINITY, INFINITY}},
                                           PoisonCase{"Mixed", {std::nanf(""), INFINITY, -std::nanf(""), -INFINITY}}),
                         [](const ::testing::TestParamInfo<PoisonCase>& i) { return std::string(i.param.name); });

// Finite samples far beyond full scale are kept and clamped at the output, sign by sign.
TEST_F(Mixing, HugeFloatSamplesClampToFullScale)
{
    FMOD::Sound* clip = nullptr;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, FloatWav({1e38f, 1e38f, -3.4e38f, -3.4e38f}, 4800),
                                         FMOD::MODE_CREATESAMPLE | FMOD::MODE_LOOP_NORMAL | FMOD::MODE_2D, &clip));
    Play(clip);
    Run(10);
    StereoSignal out = Finish();
    ASSERT_GE(out.Frames(), size_t(8192));
    size_t positive = 0, negative = 0;
    for (size_t i = 0; i < 8192; ++i)
    {
        ASSERT_TRUE(std::isfinite(out.left[i]));
        positive += out.left[i] > 0.99f;
        negative += out.left[i] < -0.99f;
    }
    EXPECT_EQ(size_t(8192), positive + negative);
    EXPECT_GT(positive, size_t(3000));
    EXPECT_GT(negative, size_t(3000));
}
} // namespace
