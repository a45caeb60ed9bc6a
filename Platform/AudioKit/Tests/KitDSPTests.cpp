// The kit's DSP units on the file writer: the low-pass and high-pass against sox on the same
// input, the echo's taps, parameter ranges, custom units (copy in and out, samples that are not
// finite, generators), spectra, and recording into a user sound (test drivers and SDL's disk
// driver).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include "Platform/AudioKit/Tests/KitTestSupport.h"

using namespace kittest;

namespace
{
class KitDSPTest : public FileWriterTest
{
protected:
    FMOD::ChannelGroup* Master()
    {
        FMOD::ChannelGroup* master = nullptr;
        EXPECT_EQ(FMOD::OK, m_System->getMasterChannelGroup(&master));
        return master;
    }
    FMOD::DSP* Unit(FMOD::DSP_TYPE type)
    {
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(FMOD::OK, m_System->createDSPByType(type, &dsp));
        return dsp;
    }
    void Play(const std::vector<float>& samples)
    {
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, CreateSampleSound(m_System, samples, kRate), false, &channel));
    }
};

// ---- Filters against sox ---------------------------------------------------------------------

struct OracleCase
{
    FMOD::DSP_TYPE type;
    const char* soxEffect;
    double frequency;
};

class KitFilterOracleTest : public KitDSPTest, public ::testing::WithParamInterface<OracleCase>
{
};

TEST_P(KitFilterOracleTest, TheOutputLevelIsWithinHalfADecibelOfSox)
{
    const OracleCase& row = GetParam();
    const size_t frames = 24 * kBlock;
    const std::vector<float> input = Sine(row.frequency, kRate, frames, 0.5f);
    FMOD::DSP* dsp = Unit(row.type);
    ASSERT_EQ(FMOD::OK, dsp->setParameter(0, 5000.0f));
    ASSERT_EQ(FMOD::OK, dsp->setParameter(1, 1.0f));
    ASSERT_EQ(FMOD::OK, Master()->addDSP(dsp));
    Play(input);
    Run(int(frames / kBlock));
    const StereoSignal ours = Finish();

    // The same input, quantised as the output is, through sox.
    const std::string in = m_Folder.File("in.wav"), out = m_Folder.File("sox.wav");
    std::vector<float> stereo;
    for (float v : input)
    {
        stereo.push_back(v);
        stereo.push_back(v);
    }
    const std::vector<uint8_t> wav = MakeWav(1, 2, kRate, 16, ToPcm16(stereo));
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    const std::string command = "sox " + in + " " + out + " " + row.soxEffect + " 5000 1q 2>/dev/null";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    const StereoSignal theirs = ReadStereoWav(out);

    const size_t begin = 4 * kBlock, end = frames - kBlock; // past the filters' settling
    const double ourDb = Decibels(Rms(ours.left, begin, end));
    const double soxDb = Decibels(Rms(theirs.left, begin, end));
    EXPECT_NEAR(ourDb, soxDb, 0.5) << row.soxEffect << " at " << row.frequency << " Hz";
    RecordProperty("kit_db", std::to_string(ourDb));
    RecordProperty("sox_db", std::to_string(soxDb));
    // The filter really acts: the level is not the input's unless the tone is in the pass band.
    EXPECT_GT(std::fabs(Decibels(Rms(input, begin, end)) - ourDb), 0.05);
}

INSTANTIATE_TEST_SUITE_P(LowAndHighPass, KitFilterOracleTest,
                         ::testing::Values(OracleCase{FMOD::DSP_TYPE_LOWPASS, "lowpass", 10000},
                                           OracleCase{FMOD::DSP_TYPE_LOWPASS, "lowpass", 2500},
                                           OracleCase{FMOD::DSP_TYPE_HIGHPASS, "highpass", 10000},
                                           OracleCase{FMOD::DSP_TYPE_HIGHPASS, "highpass", 2500}));

TEST_F(KitDSPTest, EchoesOfAClickFollowEveryDelayAtHalfThePreviousAmplitude)
{
    FMOD::DSP* echo = Unit(FMOD::DSP_TYPE_ECHO);
    const float settings[5] = {250, 0.5f, 0, 1, 1};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(FMOD::OK, echo->setParameter(i, settings[i]));
    ASSERT_EQ(FMOD::OK, Master()->addDSP(echo));
    std::vector<float> click(8, 0.0f);
    click[0] = 0.8f;
    Play(click);
    Run(40);
    const StereoSignal out = Finish();
    ASSERT_GT(out.Frames(), 36001u);
    double previous = out.left[12000];
    EXPECT_NEAR(previous, 0.8, 0.001);
    for (size_t at : {24000u, 36000u})
    {
        EXPECT_NEAR(Decibels(out.left[at] / previous), Decibels(0.5), 0.1) << at;
        EXPECT_NEAR(out.left[at - 1], 0.0, 1e-4) << at;
        previous = out.left[at];
    }
}

// ---- Parameters ------------------------------------------------------------------------------

struct RangeCase
{
    FMOD::DSP_TYPE type;
    int index;
    float value;
    float stored;
};

class KitDSPRangeTest : public KitDSPTest, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(KitDSPRangeTest, ValuesAreClampedIntoTheParametersRange)
{
    const RangeCase& row = GetParam();
    FMOD::DSP* dsp = Unit(row.type);
    ASSERT_EQ(FMOD::OK, dsp->setParameter(row.index, row.value));
    float stored = -1;
    ASSERT_EQ(FMOD::OK, dsp->getParameter(row.index, &stored));
    EXPECT_FLOAT_EQ(stored, row.stored);
    EXPECT_EQ(FMOD::ERR_INVALID_FLOAT, dsp->setParameter(row.index, std::nanf("")));
    EXPECT_EQ(FMOD::OK, dsp->getParameter(row.index, &stored));
    EXPECT_FLOAT_EQ(stored, row.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Types, KitDSPRangeTest,
    ::testing::Values(RangeCase{FMOD::DSP_TYPE_LOWPASS, 0, 30000, 22000}, RangeCase{FMOD::DSP_TYPE_LOWPASS, 1, 0.5f, 1},
                      RangeCase{FMOD::DSP_TYPE_HIGHPASS, 0, 5, 10}, RangeCase{FMOD::DSP_TYPE_ECHO, 0, 6000, 5000},
                      RangeCase{FMOD::DSP_TYPE_ECHO, 1, 2, 1}, RangeCase{FMOD::DSP_TYPE_CHORUS, 4, 0, 0.1f},
                      RangeCase{FMOD::DSP_TYPE_CHORUS, 5, 50, 20}, RangeCase{FMOD::DSP_TYPE_DISTORTION, 0, -1, 0},
                      RangeCase{FMOD::DSP_TYPE_SFXREVERB, 3, 50, 20},
                      RangeCase{FMOD::DSP_TYPE_SFXREVERB, 6, 1, 0.3f},
                      RangeCase{FMOD::DSP_TYPE_SFXREVERB, 13, 1e9f, 10000}));

TEST_F(KitDSPTest, UnitsRefuseIndicesOutsideTheirTableAndUnbuiltTypes)
{
    FMOD::DSP* dsp = Unit(FMOD::DSP_TYPE_DISTORTION);
    float value;
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, dsp->setParameter(1, 0.5f));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, dsp->getParameter(-1, &value));
    FMOD::DSP* none = nullptr;
    EXPECT_EQ(FMOD::ERR_UNIMPLEMENTED, m_System->createDSPByType(FMOD::DSP_TYPE(7), &none));
    EXPECT_EQ(none, nullptr);
}

// ---- Custom units ----------------------------------------------------------------------------

struct CustomRecord
{
    float gain = 0.5f;
    bool writeNaN = false;
    int blocks = 0;
    unsigned length = 0;
    int channels = 0;
    bool prefilled = true;
    double phase = 0;
};

FMOD::RESULT ScaleRead(FMOD::DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int outChannels)
{
    CustomRecord& r = *static_cast<CustomRecord*>(state->plugindata);
    ++r.blocks;
    r.length = length;
    r.channels = inChannels;
    for (unsigned int i = 0; i < length * unsigned(inChannels); ++i)
    {
        r.prefilled = r.prefilled && out[i] == in[i];
        out[i] = r.writeNaN ? (i % 2 ? std::numeric_limits<float>::infinity() : std::nanf("")) : in[i] * r.gain;
    }
    (void)outChannels;
    return FMOD::OK;
}

FMOD::RESULT SineRead(FMOD::DSP_STATE* state, float*, float* out, unsigned int length, int channels, int)
{
    CustomRecord& r = *static_cast<CustomRecord*>(state->plugindata);
    for (unsigned int k = 0; k < length; ++k)
    {
        const float v = 0.5f * float(std::sin(r.phase));
        r.phase += 2 * M_PI * 440.0 / kRate;
        for (int c = 0; c < channels; ++c)
            out[k * unsigned(channels) + unsigned(c)] = v;
    }
    return FMOD::OK;
}

FMOD::DSP* CustomUnit(FMOD::System* system, FMOD::DSP_READCALLBACK read, CustomRecord& record)
{
    FMOD::DSP_DESCRIPTION description;
    std::memset(&description, 0, sizeof(description));
    description.read = read;
    description.userdata = &record;
    FMOD::DSP* dsp = nullptr;
    EXPECT_EQ(FMOD::OK, system->createDSP(&description, &dsp));
    return dsp;
}

TEST_F(KitDSPTest, ACustomUnitGetsWholeStereoBlocksWithTheOutputPrefilledAndBypassPassesThrough)
{
    CustomRecord record;
    FMOD::DSP* dsp = CustomUnit(m_System, &ScaleRead, record);
    ASSERT_EQ(FMOD::OK, Master()->addDSP(dsp));
    Play(std::vector<float>(12 * kBlock, 0.5f));
    Run(4);
    ASSERT_EQ(FMOD::OK, dsp->setBypass(true));
    Run(4);
    const StereoSignal out = Finish();
    EXPECT_EQ(record.blocks, 4);
    EXPECT_EQ(record.length, kBlock);
    EXPECT_EQ(record.channels, 2);
    EXPECT_TRUE(record.prefilled);
    EXPECT_NEAR(Decibels(Rms(out.left, 0, 4 * kBlock) / Rms(out.left, 4 * kBlock, 8 * kBlock)), -6.02, 0.05);
}

TEST_F(KitDSPTest, SamplesACustomUnitWritesThatAreNotFiniteBecomeSilenceAndTheChainRecovers)
{
    CustomRecord record;
    record.writeNaN = true;
    FMOD::DSP* custom = CustomUnit(m_System, &ScaleRead, record);
    FMOD::DSP* lowPass = Unit(FMOD::DSP_TYPE_LOWPASS);
    ASSERT_EQ(FMOD::OK, Master()->addDSP(custom));
    ASSERT_EQ(FMOD::OK, Master()->addDSP(lowPass)); // recursive: one NaN would stay for good
    Play(std::vector<float>(12 * kBlock, 0.5f));
    Run(2);
    record.writeNaN = false;
    Run(6);
    const StereoSignal out = Finish();
    for (size_t i = 0; i < 2 * kBlock; ++i)
        ASSERT_EQ(out.left[i], 0.0f) << i;
    EXPECT_NEAR(Rms(out.left, 5 * kBlock, 8 * kBlock), 0.25, 0.01);
}

TEST_F(KitDSPTest, AGeneratorChannelPlaysWhatItsUnitWritesAndStopsWhenTheUnitIsReleased)
{
    CustomRecord record;
    FMOD::DSP* dsp = CustomUnit(m_System, &SineRead, record);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playDSP(FMOD::CHANNEL_FREE, dsp, false, &channel));
    Run(24);
    bool playing = false;
    EXPECT_EQ(FMOD::OK, channel->isPlaying(&playing));
    ASSERT_EQ(FMOD::OK, dsp->release());
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    Run(2);
    const StereoSignal out = Finish();
    EXPECT_NEAR(ZeroCrossingFrequency(out.left, kBlock, 23 * kBlock, kRate), 440.0, 1.0);
    EXPECT_EQ(Rms(out.left, 24 * kBlock, 26 * kBlock), 0.0);
}

// ---- Spectra ---------------------------------------------------------------------------------

TEST_F(KitDSPTest, ASineSpectrumPeaksAtItsBinAndTheRectangleLeaksMoreThanBlackmanHarris)
{
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE,
                                            CreateSampleSound(m_System, Sine(1000, kRate, 16 * kBlock, 0.5f), kRate), false, &channel));
    std::vector<float> spectrum(1024);
    ASSERT_EQ(FMOD::OK, channel->getSpectrum(spectrum.data(), 1024, 0, FMOD::DSP_FFT_WINDOW_HANNING)); // from now on
    Run(4);
    auto far = [&](FMOD::DSP_FFT_WINDOW window) {
        EXPECT_EQ(FMOD::OK, channel->getSpectrum(spectrum.data(), 1024, 0, window));
        const size_t peak = size_t(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
        EXPECT_NEAR(double(peak), 1000.0 / (kRate / 2.0 / 1024), 1.0) << window;
        double sum = 0;
        for (size_t i = 0; i < spectrum.size(); ++i)
            if (i + 100 < peak || i > peak + 100)
                sum += spectrum[i];
        return sum;
    };
    const double hann = far(FMOD::DSP_FFT_WINDOW_HANNING);
    EXPECT_GT(far(FMOD::DSP_FFT_WINDOW_RECT), far(FMOD::DSP_FFT_WINDOW_BLACKMANHARRIS));
    EXPECT_GT(hann, 0.0);
    FMOD::ChannelGroup* master = Master();
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, master->getSpectrum(spectrum.data(), 1000, 0, FMOD::DSP_FFT_WINDOW_RECT));
}

// ---- Recording -------------------------------------------------------------------------------

FMOD::Sound* RecordTarget(FMOD::System* system, int frames, FMOD::SOUND_FORMAT format, int bytes)
{
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.format = format;
    info.defaultfrequency = 16000;
    info.length = unsigned(frames * bytes);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD::OK, system->createSound(nullptr, FMOD::MODE_2D | FMOD::MODE_SOFTWARE | FMOD::MODE_OPENUSER, &info, &sound));
    return sound;
}

TEST_F(KitDSPTest, TestDriversAreListedWithNamesCutToTheBufferAndRecordOnePassOrLooping)
{
    const std::string longName(300, 'x');
    const char* names[2] = {"Mic", longName.c_str()};
    ASSERT_EQ(FMOD::OK, FMOD::Record_SetTestDrivers(m_System, names, 2, FMOD::CAPS_RECORD_PCM8));
    int count = 0;
    ASSERT_EQ(FMOD::OK, m_System->getRecordNumDrivers(&count));
    EXPECT_EQ(count, 2);
    char buffer[256];
    std::memset(buffer, '#', sizeof(buffer));
    ASSERT_EQ(FMOD::OK, m_System->getRecordDriverInfo(1, buffer, 255));
    EXPECT_EQ(std::strlen(buffer), 254u);
    EXPECT_EQ(buffer[255], '#'); // never past the buffer
    EXPECT_EQ(FMOD::ERR_RECORD_DRIVER, m_System->getRecordDriverInfo(2, buffer, 255));
    FMOD::CAPS caps = 0;
    ASSERT_EQ(FMOD::OK, m_System->getRecordDriverCaps(0, &caps, nullptr, nullptr));
    EXPECT_EQ(caps, FMOD::CAPS_RECORD_PCM8);

    // 16,000 frames at 16 kHz: one second, 47 blocks of 1024 at 48 kHz.
    FMOD::Sound* once = RecordTarget(m_System, 16000, FMOD::SOUND_FORMAT_PCM8, 1);
    FMOD::Sound* looping = RecordTarget(m_System, 16000, FMOD::SOUND_FORMAT_PCM8, 1);
    ASSERT_EQ(FMOD::OK, m_System->recordStart(0, once, false));
    ASSERT_EQ(FMOD::OK, m_System->recordStart(1, looping, true));
    Run(50);
    bool recording = true;
    unsigned position = 0;
    EXPECT_EQ(FMOD::OK, m_System->isRecording(0, &recording));
    EXPECT_FALSE(recording);
    EXPECT_EQ(FMOD::OK, m_System->getRecordPosition(0, &position));
    EXPECT_EQ(position, 16000u);
    EXPECT_EQ(FMOD::OK, m_System->isRecording(1, &recording));
    EXPECT_TRUE(recording);
    EXPECT_EQ(FMOD::OK, m_System->getRecordPosition(1, &position));
    EXPECT_LT(position, 16000u);
    EXPECT_EQ(FMOD::OK, m_System->recordStop(1));
    EXPECT_EQ(FMOD::OK, m_System->isRecording(1, &recording));
    EXPECT_FALSE(recording);
}

TEST(AudioKitRecording, SDLsDiskDriverRecordsItsInputFileIntoTheSound)
{
    TempFolder folder;
    const std::string input = folder.File("in.raw");
    {
        const std::vector<uint8_t> pcm = ToPcm16(Sine(1000, 16000, 32000, 0.5f));
        std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size()));
    }
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment in("SDL_DISKAUDIOFILEIN", input.c_str());
    ScopedEnvironment out("SDL_DISKAUDIOFILE", folder.File("sdl-out.raw").c_str());
    ScopedEnvironment file("VOREL_AUDIO_OUTPUT_FILE", folder.File("out.wav").c_str());
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->init(8, FMOD::INIT_NORMAL, nullptr));
    int count = 0;
    ASSERT_EQ(FMOD::OK, system->getRecordNumDrivers(&count));
    ASSERT_GE(count, 1);
    FMOD::Sound* sound = RecordTarget(system, 16000, FMOD::SOUND_FORMAT_PCM16, 2);
    ASSERT_EQ(FMOD::OK, system->recordStart(0, sound, false));
    bool recording = true;
    for (int i = 0; i < 300 && recording; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        system->isRecording(0, &recording);
    }
    EXPECT_FALSE(recording);
    unsigned position = 0;
    system->getRecordPosition(0, &position);
    EXPECT_EQ(position, 16000u);
    void* data = nullptr;
    void* second = nullptr;
    unsigned length = 0, length2 = 0;
    ASSERT_EQ(FMOD::OK, sound->lock(0, 32000, &data, &second, &length, &length2));
    std::vector<float> samples(length / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<const int16_t*>(data)[i] / 32768.0f;
    sound->unlock(data, second, length, length2);
    EXPECT_NEAR(ZeroCrossingFrequency(samples, 1000, 15000, 16000), 1000.0, 2.0);
    system->release();
}
} // namespace
