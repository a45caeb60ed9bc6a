// Eight threads calling channel and group operations while SDL's dummy driver runs the mixer and
// a user stream's read callback runs on it, and a DSP unit released while its read callback runs
// on the mixer thread: clean under ThreadSanitizer and AddressSanitizer.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include "Platform/AudioKit/Tests/KitTestSupport.h"

using namespace kittest;

namespace
{
std::atomic<long> g_Reads{0};

FMOD::RESULT NoiseRead(FMOD::Sound*, void* data, unsigned int length)
{
    int16_t* out = static_cast<int16_t*>(data);
    for (unsigned int i = 0; i < length / 2; ++i)
        out[i] = static_cast<int16_t>((i * 7919) & 0x3FFF);
    ++g_Reads;
    return FMOD::OK;
}

TEST(AudioKitThreads, ChannelCallsFromEightThreadsWhileTheMixerRuns)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->init(32, FMOD::INIT_NORMAL, nullptr));
    FMOD::Sound* tone = CreateSampleSound(system, Sine(440, 44100, 22050, 0.5f), 44100, FMOD::MODE_3D);
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.defaultfrequency = 22050;
    info.format = FMOD::SOUND_FORMAT_PCM16;
    info.length = 2 * 22050 * 30;
    info.pcmreadcallback = &NoiseRead;
    FMOD::Sound* user;
    ASSERT_EQ(FMOD::OK, system->createSound(nullptr, FMOD::MODE_OPENUSER | FMOD::MODE_CREATESTREAM | FMOD::MODE_LOOP_NORMAL, &info, &user));
    FMOD::Channel* userChannel;
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, user, false, &userChannel));
    ASSERT_EQ(FMOD::OK, userChannel->setPriority(0)); // never stolen by the threads' plays
    FMOD::ChannelGroup* group;
    ASSERT_EQ(FMOD::OK, system->createChannelGroup("shared", &group));

    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<FMOD::Channel*> shared[8];
    for (auto& c : shared)
        c = nullptr;
    auto accept = [&](FMOD::RESULT r) {
        if (r != FMOD::OK && r != FMOD::ERR_INVALID_HANDLE && r != FMOD::ERR_NO_FREE_CHANNEL)
            ++unexpected;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            unsigned int seed = 17u + t;
            while (!stop.load())
            {
                seed = seed * 1103515245u + 12345u;
                int which = (seed >> 8) % 8;
                FMOD::Channel* c = shared[which].load();
                float f = float((seed >> 12) % 1000) / 1000.0f;
                switch ((seed >> 16) % 9)
                {
                    case 0: {
                        FMOD::Channel* fresh = nullptr;
                        accept(system->playSound(FMOD::CHANNEL_FREE, tone, false, &fresh));
                        shared[which] = fresh;
                        break;
                    }
                    case 1: if (c) accept(c->setVolume(f)); break;
                    case 2: if (c) accept(c->setPan(f * 2 - 1)); break;
                    case 3: if (c) accept(c->setFrequency(22050 + f * 44100)); break;
                    case 4: if (c) accept(c->setPaused(f < 0.3f)); break;
                    case 5: if (c) accept(c->stop()); break;
                    case 6: {
                        FMOD::VECTOR p = {f * 10, 0, 1};
                        if (c) accept(c->set3DAttributes(&p, nullptr));
                        break;
                    }
                    case 7: if (c) accept(c->setChannelGroup(group)); break;
                    default: {
                        unsigned int position;
                        float wave[64];
                        if (c)
                        {
                            accept(c->getPosition(&position, FMOD::TIMEUNIT_MS));
                            accept(c->getWaveData(wave, 64, 1));
                        }
                        accept(group->setVolume(f));
                        break;
                    }
                }
            }
        });
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < until)
    {
        ASSERT_EQ(FMOD::OK, system->update());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    for (auto& t : threads)
        t.join();
    system->release();
    EXPECT_EQ(0, unexpected.load());
    EXPECT_GT(g_Reads.load(), 0) << "the user stream was read while the threads ran";
}

struct SleepRecord
{
    std::atomic<int> entered{0};
    std::atomic<bool> ended{false};
};

FMOD::RESULT SleepRead(FMOD::DSP_STATE* state, float*, float*, unsigned int, int, int)
{
    SleepRecord& r = *static_cast<SleepRecord*>(state->plugindata);
    if (r.entered++ == 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        r.ended = true;
    }
    return FMOD::OK;
}

TEST(AudioKitDSPThreads, ReleasingAUnitWaitsForItsCallbackInProgress)
{
    ScopedEnvironment output("VOREL_AUDIO_OUTPUT_FILE", nullptr);
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_NOSOUND));
    ASSERT_EQ(FMOD::OK, system->init(8, FMOD::INIT_NORMAL, nullptr));
    SleepRecord* record = new SleepRecord;
    FMOD::DSP_DESCRIPTION description;
    std::memset(&description, 0, sizeof(description));
    description.read = &SleepRead;
    description.userdata = record;
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(FMOD::OK, system->createDSP(&description, &dsp));
    FMOD::ChannelGroup* master;
    ASSERT_EQ(FMOD::OK, system->getMasterChannelGroup(&master));
    ASSERT_EQ(FMOD::OK, master->addDSP(dsp));
    while (record->entered.load() == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_EQ(FMOD::OK, dsp->release());
    EXPECT_TRUE(record->ended.load());
    const int calls = record->entered.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(record->entered.load(), calls); // never called after its release
    system->release();
    delete record;
}
} // namespace
