// Outputs and the mixing clock: the file writer's repeatable files, the no-sound output's
// real-time clock, SDL's dummy and disk drivers, a machine without a playback device, and the
// software format and buffer sizes.

#include <SDL.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include "Platform/AudioKit/Tests/KitTestSupport.h"

using namespace kittest;

namespace
{
uint64_t Clock(FMOD::System* system)
{
    unsigned int high = 0, low = 0;
    EXPECT_EQ(FMOD::OK, system->getDSPClock(&high, &low));
    return (uint64_t(high) << 32) | low;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

// The same schedule each time: a tone, a delayed second tone, changes at fixed updates.
void PlaySchedule(FMOD::System* system)
{
    FMOD::Sound* a = CreateSampleSound(system, Sine(440, 44100, 44100, 0.4f), 44100);
    FMOD::Sound* b = CreateSampleSound(system, Sine(660, 22050, 22050, 0.3f), 22050, FMOD::MODE_LOOP_NORMAL);
    FMOD::Channel *ca, *cb;
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, a, false, &ca));
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, b, true, &cb));
    ASSERT_EQ(FMOD::OK, cb->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 10000));
    ASSERT_EQ(FMOD::OK, cb->setPaused(false));
    for (int i = 0; i < 40; ++i)
    {
        if (i == 10)
            ca->setPan(-0.5f);
        if (i == 20)
            cb->setFrequency(30000);
        ASSERT_EQ(FMOD::OK, system->update());
    }
}

TEST(AudioKitFileWriter, TwoRunsOfOneScheduleWriteIdenticalFilesAndTheClockCountsBlocks)
{
    TempFolder folder;
    std::string paths[2] = {folder.File("a.wav"), folder.File("b.wav")};
    for (const std::string& path : paths)
    {
        FMOD::System* system;
        ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
        ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_FILEWRITER));
        ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, const_cast<char*>(path.c_str())));
        EXPECT_EQ(0u, Clock(system));
        PlaySchedule(system);
        EXPECT_EQ(40u * kBlock, Clock(system));
        system->release();
    }
    std::vector<uint8_t> a = ReadBytes(paths[0]), b = ReadBytes(paths[1]);
    ASSERT_EQ(44 + 40 * kBlock * 4, a.size());
    EXPECT_TRUE(a == b);
    StereoSignal out = ReadStereoWav(paths[0]);
    EXPECT_GT(Rms(out.left, 0, out.Frames()), 0.1);
}

TEST(AudioKitFileWriter, TheEnvironmentVariableSelectsTheFileWriterAtInit)
{
    TempFolder folder;
    std::string path = folder.File("env.wav");
    ScopedEnvironment env("VOREL_AUDIO_OUTPUT_FILE", path.c_str());
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_NOSOUND));
    ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, nullptr));
    FMOD::OUTPUTTYPE output;
    ASSERT_EQ(FMOD::OK, system->getOutput(&output));
    EXPECT_EQ(FMOD::OUTPUTTYPE_FILEWRITER, output);
    for (int i = 0; i < 5; ++i)
        system->update();
    system->release();
    EXPECT_EQ(44 + 5 * kBlock * 4, ReadBytes(path).size());
}

// Timed updates: the file holds the frames of the time given, whatever the block length, and a
// sound played before an update starts within that update's span.
struct TimedCase
{
    const char* name;
    double seconds; // the time of each update
    int updates;
    size_t frames;  // frames the file holds after them
};

class AudioKitTimedFile : public ::testing::TestWithParam<TimedCase>
{
};

TEST_P(AudioKitTimedFile, TheFileHoldsTheFramesOfTheTimeGiven)
{
    const TimedCase& c = GetParam();
    TempFolder folder;
    std::string path = folder.File("timed.wav");
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_FILEWRITER));
    ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, const_cast<char*>(path.c_str())));
    for (int i = 0; i < c.updates; ++i)
        ASSERT_EQ(FMOD::OK, system->update(c.seconds));
    system->release();
    EXPECT_EQ(44 + c.frames * 4, ReadBytes(path).size()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Spans, AudioKitTimedFile, ::testing::Values(
    // 1600 frames a frame at 30 a second: more than one block each time.
    TimedCase{"thirtieth", 1.0 / 30, 90, 90 * 1600},
    // 800 frames an update.
    TimedCase{"sixtieth", 1.0 / 60, 61, 48800},
    // 1/7 s is 6857.14 frames: the fractions add up, 7 updates make one second.
    TimedCase{"seventh", 1.0 / 7, 7, 48000},
    // No time, a time that is not a number and an infinite one write nothing.
    TimedCase{"zero", 0.0, 10, 0},
    TimedCase{"nan", std::nan(""), 3, 0},
    TimedCase{"infinite", HUGE_VAL, 3, 0}),
    [](const ::testing::TestParamInfo<TimedCase>& info) { return std::string(info.param.name); });

TEST(AudioKitFileWriter, ASoundPlayedBeforeATimedUpdateStartsInThatUpdatesSpan)
{
    TempFolder folder;
    std::string path = folder.File("start.wav");
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_FILEWRITER));
    ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, const_cast<char*>(path.c_str())));
    FMOD::Sound* tone = CreateSampleSound(system, Sine(440, kRate, kRate / 10, 0.5f), kRate);
    const int playAt = 20;
    const double span = 1.0 / 30;
    for (int i = 0; i < 40; ++i)
    {
        if (i == playAt)
            ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, tone, false, nullptr));
        ASSERT_EQ(FMOD::OK, system->update(span));
    }
    system->release();
    StereoSignal out = ReadStereoWav(path);
    ASSERT_EQ(40u * 1600u, out.Frames());
    size_t first = 0;
    while (first < out.Frames() && out.left[first] == 0 && out.right[first] == 0)
        ++first;
    EXPECT_GE(first, size_t(playAt) * 1600) << "not before its update";
    EXPECT_LT(first, size_t(playAt + 1) * 1600) << "within the span of the update after the play";
}

TEST(AudioKitFileWriter, AnUntimedUpdateAfterATimedOneWritesTheStagedRestFirst)
{
    TempFolder folder;
    std::string path = folder.File("mixed.wav");
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_FILEWRITER));
    ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, const_cast<char*>(path.c_str())));
    ASSERT_EQ(FMOD::OK, system->update(100.0 / kRate)); // 100 frames of the first block
    ASSERT_EQ(FMOD::OK, system->update());               // its other frames and a whole block
    EXPECT_EQ(2u * kBlock, Clock(system));
    system->release();
    EXPECT_EQ(44 + 2 * kBlock * 4, ReadBytes(path).size()) << "every mixed frame written once";
}

TEST(AudioKitNoSound, TheClockKeepsRealTimeAndChannelsEndAndStartWithoutADevice)
{
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_NOSOUND));
    ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, nullptr));
    FMOD::Sound* shortSound = CreateSampleSound(system, Sine(440, kRate, kRate / 10, 0.5f), kRate);
    FMOD::Channel *ending, *delayed;
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, shortSound, false, &ending));
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, shortSound, true, &delayed));
    uint64_t start = Clock(system) + kRate; // one second from now
    ASSERT_EQ(FMOD::OK, delayed->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start)));
    ASSERT_EQ(FMOD::OK, delayed->setPaused(false));
    auto begin = std::chrono::steady_clock::now();
    uint64_t clock0 = Clock(system);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    bool playing;
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, ending->isPlaying(&playing)) << "a 100 ms sound ended";
    unsigned int position = 1;
    ASSERT_EQ(FMOD::OK, delayed->getPosition(&position, FMOD::TIMEUNIT_PCM));
    EXPECT_EQ(0u, position) << "not started before its clock";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    double mixed = double(Clock(system) - clock0) / kRate;
    EXPECT_NEAR(elapsed, mixed, elapsed * 0.1);
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, delayed->isPlaying(&playing)) << "the delayed sound started and ended";
    system->release();
}

TEST(AudioKitSdl, TheDummyDriverRunsTheClock)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    int drivers = 0;
    ASSERT_EQ(FMOD::OK, system->getNumDrivers(&drivers));
    EXPECT_GE(drivers, 1);
    FMOD::SPEAKERMODE mode = FMOD::SPEAKERMODE_RAW;
    ASSERT_EQ(FMOD::OK, system->getDriverCaps(0, nullptr, nullptr, &mode));
    EXPECT_EQ(FMOD::SPEAKERMODE_STEREO, mode) << "the dummy device is stereo";
    ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, nullptr));
    FMOD::OUTPUTTYPE output;
    ASSERT_EQ(FMOD::OK, system->getOutput(&output));
    EXPECT_EQ(FMOD::OUTPUTTYPE_SDL, output);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(Clock(system), 0u);
    system->release();
}

int g_DeviceCallbacks = 0;
FMOD::RESULT ReopenOnDeviceChange(FMOD::System* system, FMOD::SYSTEM_CALLBACKTYPE type, void*, void*)
{
    EXPECT_EQ(FMOD::SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, type);
    ++g_DeviceCallbacks;
    int drivers = 0;
    EXPECT_EQ(FMOD::OK, system->getNumDrivers(&drivers));
    return drivers > 0 ? system->setDriver(0) : FMOD::OK;
}

void PushDeviceEvent(Uint32 type, bool capture)
{
    SDL_Event event = {};
    event.type = type;
    event.adevice.type = type;
    event.adevice.iscapture = capture ? 1 : 0;
    ASSERT_EQ(1, SDL_PushEvent(&event)) << SDL_GetError();
}

TEST(AudioKitSdl, APlaybackDeviceAddedOrRemovedRaisesTheDeviceCallbackFromUpdate)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->setCallback(&ReopenOnDeviceChange));
    ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, nullptr));
    g_DeviceCallbacks = 0;
    ASSERT_EQ(FMOD::OK, system->update());
    EXPECT_EQ(0, g_DeviceCallbacks) << "the devices SDL listed while starting are no change";
    PushDeviceEvent(SDL_AUDIODEVICEADDED, true);
    ASSERT_EQ(FMOD::OK, system->update());
    EXPECT_EQ(0, g_DeviceCallbacks) << "a recording device is not an output change";
    PushDeviceEvent(SDL_AUDIODEVICEADDED, false);
    PushDeviceEvent(SDL_AUDIODEVICEREMOVED, false);
    ASSERT_EQ(FMOD::OK, system->update());
    EXPECT_EQ(1, g_DeviceCallbacks) << "one callback per update, however many events";
    // The callback reopened the device: the mixer runs on.
    uint64_t before = Clock(system);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(Clock(system), before);
    system->release();
}

TEST(AudioKitSdl, TheDiskDriverFileHoldsTheToneAtTheMixedLevel)
{
    TempFolder folder;
    std::string path = folder.File("disk.raw");
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment file("SDL_DISKAUDIOFILE", path.c_str());
    ScopedEnvironment delay("SDL_DISKAUDIODELAY", "1");
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, nullptr));
    std::vector<float> tone = Sine(440, kRate, kRate * 20, 0.5f);
    FMOD::Sound* sound = CreateSampleSound(system, tone, kRate);
    FMOD::Channel* channel;
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
    ASSERT_EQ(FMOD::OK, channel->setVolume(0.5f));
    // The disk driver writes much faster than real time.
    const uint64_t until = Clock(system) + 8 * kRate / 10;
    while (Clock(system) < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    system->release();
    StereoSignal out = ReadRawFloatStereo(path);
    size_t first = 0;
    while (first < out.Frames() && out.left[first] == 0)
        ++first;
    ASSERT_LT(first + kBlock + 24000, out.Frames());
    size_t b = first + kBlock, e = b + 24000;
    EXPECT_NEAR(-6.02, Decibels(Rms(out.left, b, e) / Rms(tone, 0, 24000)), 0.5);
    EXPECT_NEAR(-6.02, Decibels(Rms(out.right, b, e) / Rms(tone, 0, 24000)), 0.5);
    EXPECT_NEAR(440.0, ZeroCrossingFrequency(out.left, b, e, kRate), 1.0);
}

TEST(AudioKitSdl, WithoutAPlaybackDeviceThereAreNoDriversAndTheNoSoundOutputStarts)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    int drivers = -1;
    ASSERT_EQ(FMOD::OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(0, drivers);
    EXPECT_EQ(FMOD::ERR_OUTPUT_INIT, system->init(16, FMOD::INIT_NORMAL, nullptr));
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_NOSOUND));
    EXPECT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, nullptr));
    system->release();
}

TEST(AudioKitFormat, OutOfRangeFormatsAndBufferSizesAreRefusedAndNewSizesTakeAfterClose)
{
    TempFolder folder;
    std::string path = folder.File("out.wav");
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    unsigned int length;
    int count;
    ASSERT_EQ(FMOD::OK, system->getDSPBufferSize(&length, &count));
    EXPECT_EQ(1024u, length);
    EXPECT_EQ(4, count);
    const FMOD::SOUND_FORMAT pcm16 = FMOD::SOUND_FORMAT_PCM16;
    const FMOD::DSP_RESAMPLER linear = FMOD::DSP_RESAMPLER_LINEAR;
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, system->setSoftwareFormat(4000, pcm16, 0, 8, linear));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, system->setSoftwareFormat(200000, pcm16, 0, 8, linear));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, system->setSoftwareFormat(kRate, pcm16, 0, 9, linear));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, system->setSoftwareFormat(kRate, pcm16, 0, 0, linear));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, system->setDSPBufferSize(10, 4));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, system->setDSPBufferSize(100, 4)) << "not a multiple of 16";
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, system->setDSPBufferSize(8192, 4));
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_FILEWRITER));
    ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_ENABLE_PROFILE, const_cast<char*>(path.c_str())));
    FMOD::INITFLAGS flags;
    ASSERT_EQ(FMOD::OK, system->getInitFlags(&flags));
    EXPECT_EQ(FMOD::INIT_ENABLE_PROFILE, flags);
    EXPECT_EQ(FMOD::ERR_INITIALIZED, system->setDSPBufferSize(64, 4)) << "sizes change only while closed";
    system->update();
    EXPECT_EQ(1024u, Clock(system));
    ASSERT_EQ(FMOD::OK, system->close());
    ASSERT_EQ(FMOD::OK, system->setDSPBufferSize(64, 4));
    ASSERT_EQ(FMOD::OK, system->setSoftwareFormat(22050, pcm16, 0, 8, linear));
    ASSERT_EQ(FMOD::OK, system->init(16, FMOD::INIT_NORMAL, const_cast<char*>(path.c_str())));
    EXPECT_EQ(0u, Clock(system)) << "the clock counts from init";
    for (int i = 0; i < 3; ++i)
        system->update();
    EXPECT_EQ(3u * 64, Clock(system));
    int rate;
    ASSERT_EQ(FMOD::OK, system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(22050, rate);
    system->release();
    std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(44u + 3 * 64 * 4, bytes.size());
    EXPECT_EQ(22050u, bytes[24] | (bytes[25] << 8) | (bytes[26] << 16) | (uint32_t(bytes[27]) << 24));
}

std::vector<std::string>* g_DebugLines = nullptr;
void CollectDebug(int level, const char* message)
{
    if (g_DebugLines && level > 0)
        g_DebugLines->push_back(message);
}

TEST(AudioKitDebug, ALevelAboveZeroSendsKitEventsToTheCallback)
{
    std::vector<std::string> lines;
    g_DebugLines = &lines;
    ASSERT_EQ(FMOD::OK, FMOD::Debug_SetCallback(&CollectDebug));
    TempFolder folder;
    std::string path = folder.File("out.wav");
    for (int level : {0, 1})
    {
        lines.clear();
        ASSERT_EQ(FMOD::OK, FMOD::Debug_SetLevel(level));
        FMOD::System* system;
        ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
        ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_FILEWRITER));
        ASSERT_EQ(FMOD::OK, system->init(1, FMOD::INIT_NORMAL, const_cast<char*>(path.c_str())));
        FMOD::Sound* sound = CreateSampleSound(system, Sine(440, kRate, 1000, 0.5f), kRate);
        FMOD::Channel* channel;
        ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
        ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
        system->release();
        if (level == 0)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), std::string("channel 0 stolen")));
    }
    FMOD::Debug_SetLevel(0);
    FMOD::Debug_SetCallback(nullptr);
    g_DebugLines = nullptr;
}

TEST(AudioKitResults, EveryResultHasItsOwnStringAndOthersAreUnknown)
{
    EXPECT_STREQ("No errors.", FMOD::ErrorString(FMOD::OK));
    std::set<std::string> seen;
    for (int r = 0; r < FMOD::RESULT_COUNT; ++r)
    {
        std::string text = FMOD::ErrorString(r);
        EXPECT_NE("Unknown error.", text) << r;
        EXPECT_TRUE(seen.insert(text).second) << "result " << r << " repeats " << text;
    }
    EXPECT_STREQ("Unknown error.", FMOD::ErrorString(96));
    EXPECT_STREQ("Unknown error.", FMOD::ErrorString(-1));
    EXPECT_EQ(20, FMOD::ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(22, FMOD::ERR_FILE_EOF);
    EXPECT_EQ(25, FMOD::ERR_FORMAT);
    EXPECT_EQ(37, FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(54, FMOD::ERR_NOTREADY);
}
} // namespace
