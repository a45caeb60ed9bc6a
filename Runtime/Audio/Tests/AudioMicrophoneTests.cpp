// Microphones over the manager: unique device names, the user's microphone right, refused
// lengths and rates, record formats from the driver's caps, kit failures that leave no clip, and
// a recording from SDL's disk driver played while it records.

#include "Runtime/Audio/Tests/AudioSceneTestSupport.h"

#include "Runtime/Objects/Components/UserAuthorization.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace
{
class AudioMicrophoneTest : public AudioSourceTest
{
protected:
    void TearDown() override
    {
        GetUserAuthorizationManager().SetGrantedRights(kUserAuthorizationWebCam | kUserAuthorizationMicrophone);
        AudioSourceTest::TearDown();
    }
    void TestDrivers(std::initializer_list<const char*> names, FMOD::CAPS caps = FMOD::CAPS_RECORD_PCM16)
    {
        std::vector<const char*> list(names);
        ASSERT_EQ(FMOD::OK, FMOD::Record_SetTestDrivers(m_Manager->GetKitSystem(), list.data(), int(list.size()), caps));
    }
    static size_t ClipCount()
    {
        std::vector<Object*> clips;
        FindObjectsOfClassID(ClassID::AudioClip, &clips, false);
        return clips.size();
    }
};

TEST_F(AudioMicrophoneTest, DriversOfOneNameAreNumberedAndUnknownNamesSelectTheFirst)
{
    TestDrivers({"Mic", "Mic", "Mic"});
    EXPECT_EQ(m_Manager->GetMicrophoneDevices(), (std::vector<std::string>{"Mic", "Mic 1", "Mic 2"}));
    EXPECT_EQ(m_Manager->GetMicrophoneDeviceID("Mic 2"), 2);
    EXPECT_EQ(m_Manager->GetMicrophoneDeviceID("Mic 1"), 1);
    EXPECT_EQ(m_Manager->GetMicrophoneDeviceID("Nobody"), 0);
    EXPECT_EQ(m_Manager->GetMicrophoneDeviceID(""), 0);
    // "Mic 1" taken by a driver's own name: the numbering goes on past it.
    TestDrivers({"Mic 1", "Mic", "Mic"});
    EXPECT_EQ(m_Manager->GetMicrophoneDevices(), (std::vector<std::string>{"Mic 1", "Mic", "Mic 2"}));
}

TEST_F(AudioMicrophoneTest, WithoutTheMicrophoneRightNothingIsListedOrRecordedSilently)
{
    TestDrivers({"Mic"});
    GetUserAuthorizationManager().SetGrantedRights(kUserAuthorizationWebCam);
    LogRecorder log;
    EXPECT_TRUE(m_Manager->GetMicrophoneDevices().empty());
    EXPECT_EQ(m_Manager->StartMicrophone(0, false, 1, 16000), nullptr);
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(AudioMicrophoneTest, ALengthOrFrequencyBelowOneIsRefusedWithoutAKitCall)
{
    TestDrivers({"Mic"});
    LogRecorder log;
    const size_t calls = m_Kit.calls.size();
    const size_t clips = ClipCount();
    EXPECT_EQ(m_Manager->StartMicrophone(0, false, 0, 16000), nullptr);
    EXPECT_EQ(m_Manager->StartMicrophone(0, false, 1, 0), nullptr);
    EXPECT_EQ(log.CountExact("Length of the recording must be greater than zero (0)"), 1u);
    EXPECT_EQ(log.CountExact("Frequency must be greater than zero (0)"), 1u);
    EXPECT_EQ(m_Kit.calls.size(), calls);
    EXPECT_EQ(ClipCount(), clips);
}

struct FormatCase
{
    FMOD::CAPS caps;
    FMOD::SOUND_FORMAT format;
    int bytes;
};

class AudioRecordFormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(AudioRecordFormatTest, TheFirstMatchingCapsBitChoosesTheFormat)
{
    const AudioManager::RecordFormat format = AudioManager::RecordFormatFromCaps(GetParam().caps);
    EXPECT_EQ(format.format, GetParam().format);
    EXPECT_EQ(format.bytesPerSample, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Caps, AudioRecordFormatTest,
                         ::testing::Values(FormatCase{0x10, FMOD::SOUND_FORMAT_PCM16, 2}, FormatCase{0x08, FMOD::SOUND_FORMAT_PCM8, 1},
                                           FormatCase{0x20, FMOD::SOUND_FORMAT_PCM24, 3}, FormatCase{0x40, FMOD::SOUND_FORMAT_PCM32, 4},
                                           FormatCase{0x80, FMOD::SOUND_FORMAT_PCMFLOAT, 4}, FormatCase{0x00, FMOD::SOUND_FORMAT_PCM16, 2},
                                           FormatCase{0x18, FMOD::SOUND_FORMAT_PCM16, 2}, FormatCase{0xE8, FMOD::SOUND_FORMAT_PCM8, 1}));

struct RefusalCase
{
    const char* call;
    const char* message;
};

class AudioMicrophoneRefusalTest : public AudioMicrophoneTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(AudioMicrophoneRefusalTest, AKitFailureIsLoggedWithItsResultAndLeavesNoClip)
{
    TestDrivers({"Mic"});
    const size_t clips = ClipCount();
    m_Kit.Refuse(GetParam().call, FMOD::ERR_RECORD);
    LogRecorder log;
    EXPECT_EQ(m_Manager->StartMicrophone(0, true, 1, 16000), nullptr);
    EXPECT_EQ(log.CountExact(std::string(GetParam().message) + ". result=72 (Recording failed.)"), 1u);
    EXPECT_EQ(ClipCount(), clips);
}

INSTANTIATE_TEST_SUITE_P(Steps, AudioMicrophoneRefusalTest,
                         ::testing::Values(RefusalCase{"getRecordDriverCaps", "Failed to get record driver caps"},
                                           RefusalCase{"createSound", "Failed to create sound clip for recording"},
                                           RefusalCase{"recordStart", "Starting Microphone failed"}));

TEST_F(AudioMicrophoneTest, ARecordingFromTheDiskDriverFillsTheClipWhileASourcePlaysIt)
{
    // A fresh kit over SDL's disk driver, its capture reading a 1 kHz tone.
    DestroyManager();
    const std::string input = m_Folder.File("in.raw");
    const std::vector<uint8_t> pcm = kittest::ToPcm16(kittest::Sine(1000, 16000, 32000, 0.5f));
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size()));
    kittest::ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    kittest::ScopedEnvironment in("SDL_DISKAUDIOFILEIN", input.c_str());
    kittest::ScopedEnvironment out("SDL_DISKAUDIOFILE", m_Folder.File("sdl-out.raw").c_str());
    MakeManager();
    ASSERT_FALSE(m_Manager->GetMicrophoneDevices().empty());

    AudioClip* clip = m_Manager->StartMicrophone(m_Manager->GetMicrophoneDeviceID(""), false, 1, 16000);
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Microphone");
    EXPECT_EQ(clip->GetSampleCount(), 16000u);
    EXPECT_EQ(clip->GetFrequency(), 16000);
    AudioSource& source = Source(Vector3f(0, 0, 0), clip);
    source.Play(0.0);
    EXPECT_NE(source.GetMainChannel(), nullptr);
    EXPECT_TRUE(m_Manager->IsMicrophoneRecording(0));
    for (int i = 0; i < 300 && m_Manager->IsMicrophoneRecording(0); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Run(1);
    }
    EXPECT_FALSE(m_Manager->IsMicrophoneRecording(0));
    EXPECT_EQ(m_Manager->GetMicrophonePosition(0), 16000);
    std::vector<float> samples(16000);
    ASSERT_EQ(clip->GetData(samples.data(), 16000, 0), 16000);
    EXPECT_NEAR(kittest::ZeroCrossingFrequency(samples, 1000, 15000, 16000), 1000.0, 2.0);
    EXPECT_TRUE(m_Manager->EndMicrophone(0));
    int minimum = 0, maximum = 0;
    EXPECT_TRUE(m_Manager->GetMicrophoneDeviceCaps(0, &minimum, &maximum));
    EXPECT_LE(minimum, 16000);
    EXPECT_GE(maximum, 48000);
    m_Clips.push_back(clip);
}
} // namespace
