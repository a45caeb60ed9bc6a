// Audio clips over the manager on the file writer: creation modes, asset data in its three load
// modes, downloads (types, errors, readiness, references, the file callbacks), the stream pool,
// sample reads and writes with their conversions, damaged data, script-clip refusals, and the
// module's whole-file clips.

#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include "Platform/AudioKit/Tests/VorbisEncoder.h"
#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

namespace AudioSampleConversion
{
bool ToFloat(int format, const uint8_t* source, size_t count, float* output);
bool FromFloat(int format, const float* input, size_t count, uint8_t* output);
} // namespace AudioSampleConversion

namespace
{
// A download whose received bytes, progress and completion the test sets; counts reads of its
// bytes made without its lock.
class DownloadDouble : public WWW
{
public:
    explicit DownloadDouble(std::string url) : WWW(false, 0, 0), m_Url(std::move(url)) {}

    void Receive(const std::vector<uint8_t>& bytes, size_t count, float progress, bool done)
    {
        m_Bytes.assign(bytes.begin(), bytes.begin() + long(count));
        m_Progress = progress;
        m_Done = done;
    }
    int unlockedAccesses = 0;

    const unsigned char* GetData() override { return Access(), m_Bytes.data(); }
    const unsigned char* GetPartialData() override { return Access(), m_Bytes.data(); }
    int GetSize() override { return Access(), int(m_Bytes.size()); }
    int GetPartialSize() override { return Access(), int(m_Bytes.size()); }
    double GetETA() override { return 0; }
    void LockPartialData() override { ++m_LockDepth; }
    void UnlockPartialData() override { --m_LockDepth; }
    void Cancel() override {}
    float GetProgress() override { return Access(), m_Progress; }
    float GetUploadProgress() override { return 1; }
    const char* GetUrl() override { return m_Url.c_str(); }
    bool IsReadyForAccess() override { return m_Done; }
    void BlockUntilDone() override {}
    int GetType() override { return 0; }
    bool IsDownloadingDone() override { return m_Done; }

private:
    void Access()
    {
        if (m_LockDepth <= 0)
            ++unlockedAccesses;
    }
    std::string m_Url;
    std::vector<uint8_t> m_Bytes;
    float m_Progress = 0;
    bool m_Done = false;
    int m_LockDepth = 0;
};

std::vector<uint8_t> Wav16(int channels, int rate, const std::vector<float>& interleaved)
{
    return kittest::MakeWav(1, channels, rate, 16, kittest::ToPcm16(interleaved));
}

// The stored form of an asset clip.
StoredBytes ClipBytes(const std::string& name, int format, int type, bool threeD, int loadMode, const std::vector<uint8_t>& data)
{
    StoredBytes bytes;
    bytes.Str(name).I32(format).I32(type).U8(threeD ? 1 : 0).U8(0).Align().I32(loadMode);
    bytes.U32(uint32_t(data.size())).Raw(data).Align();
    return bytes;
}

class AudioClipTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        MakeManager();
    }
    void TearDown() override
    {
        for (AudioClip* clip : m_Clips)
            DeleteObjectLocked(clip);
        m_Clips.clear();
        AudioTest::TearDown();
    }
    AudioClip& NewClip()
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        m_Clips.push_back(clip);
        return *clip;
    }
    AudioClip& LoadedClip(const StoredBytes& bytes)
    {
        AudioClip& clip = NewClip();
        EXPECT_TRUE(ReadObjectBytes(clip, bytes.data));
        clip.AfterLoad(kAwakeDidLoadFromDisk);
        return clip;
    }
    void Forget(AudioClip& clip) { m_Clips.erase(std::find(m_Clips.begin(), m_Clips.end(), &clip)); }

    std::vector<AudioClip*> m_Clips;
};

struct ModeCase
{
    int loadMode;
    int type;
    bool threeD;
    FMOD::MODE mode;
};

class AudioClipModeTest : public AudioClipTest, public ::testing::WithParamInterface<ModeCase>
{
};

const FMOD::MODE kBase = FMOD::MODE_SOFTWARE | FMOD::MODE_LOOP_NORMAL | FMOD::MODE_3D_CUSTOMROLLOFF | FMOD::MODE_MPEGSEARCH;
} // namespace

TEST_P(AudioClipModeTest, TheAssetKindsGetTheFlagsOfTheirRow)
{
    const ModeCase& row = GetParam();
    AudioClip& clip = NewClip();
    ASSERT_TRUE(ReadObjectBytes(clip, ClipBytes("c", 2, row.type, row.threeD, row.loadMode, {}).data));
    EXPECT_EQ(clip.GetCreateMode(), row.mode) << std::hex << clip.GetCreateMode();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AudioClipModeTest,
    ::testing::Values(ModeCase{0, 20, false, kBase | FMOD::MODE_2D | FMOD::MODE_OPENMEMORY},
                      ModeCase{0, 14, true, kBase | FMOD::MODE_3D | FMOD::MODE_OPENMEMORY},
                      ModeCase{2, 14, true, kBase | FMOD::MODE_3D | FMOD::MODE_OPENMEMORY},
                      ModeCase{0, 13, false, kBase | FMOD::MODE_2D | FMOD::MODE_OPENMEMORY | FMOD::MODE_ACCURATETIME},
                      ModeCase{1, 14, false, kBase | FMOD::MODE_2D | FMOD::MODE_CREATESTREAM | FMOD::MODE_OPENMEMORY},
                      ModeCase{1, 16, true, kBase | FMOD::MODE_3D | FMOD::MODE_CREATESTREAM | FMOD::MODE_OPENMEMORY},
                      ModeCase{1, 20, false, kBase | FMOD::MODE_2D | FMOD::MODE_CREATECOMPRESSEDSAMPLE | FMOD::MODE_OPENMEMORY},
                      ModeCase{1, 2, false, kBase | FMOD::MODE_2D | FMOD::MODE_CREATECOMPRESSEDSAMPLE | FMOD::MODE_OPENMEMORY},
                      ModeCase{1, 22, true, kBase | FMOD::MODE_3D | FMOD::MODE_CREATECOMPRESSEDSAMPLE | FMOD::MODE_OPENMEMORY},
                      ModeCase{1, 10, false, kBase | FMOD::MODE_2D | FMOD::MODE_CREATECOMPRESSEDSAMPLE | FMOD::MODE_OPENMEMORY | FMOD::MODE_ACCURATETIME},
                      ModeCase{1, 12, false, kBase | FMOD::MODE_2D | FMOD::MODE_CREATECOMPRESSEDSAMPLE | FMOD::MODE_OPENMEMORY | FMOD::MODE_ACCURATETIME},
                      ModeCase{1, 13, true, kBase | FMOD::MODE_3D | FMOD::MODE_CREATECOMPRESSEDSAMPLE | FMOD::MODE_OPENMEMORY | FMOD::MODE_ACCURATETIME},
                      ModeCase{1, 17, false, kBase | FMOD::MODE_2D | FMOD::MODE_CREATECOMPRESSEDSAMPLE | FMOD::MODE_OPENMEMORY | FMOD::MODE_ACCURATETIME},
                      ModeCase{1, 21, false, kBase | FMOD::MODE_2D | FMOD::MODE_CREATECOMPRESSEDSAMPLE | FMOD::MODE_OPENMEMORY | FMOD::MODE_ACCURATETIME}));

TEST_F(AudioClipTest, DownloadsResourceStreamsAndScriptClipsGetTheirFlags)
{
    AudioClip& resource = NewClip();
    resource.SetStreamedResource("x.resource", 16, 100);
    EXPECT_EQ(resource.GetCreateMode(), kBase | FMOD::MODE_3D | FMOD::MODE_CREATESTREAM);

    for (bool stream : {false, true})
    {
        AudioClip& script = NewClip();
        script.SetThreeD(false);
        ASSERT_TRUE(script.InitScriptClip("s", 4800, 1, 48000, false, stream));
        EXPECT_EQ(script.GetCreateMode(), kBase | FMOD::MODE_2D | FMOD::MODE_OPENUSER | (stream ? FMOD::MODE_CREATESTREAM : 0)) << stream;
    }

    DownloadDouble* download = new DownloadDouble("http://host/a.wav");
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitFromWWW(*download, false, 0));
    download->Release();
    EXPECT_EQ(clip.GetCreateMode(), kBase | FMOD::MODE_3D | FMOD::MODE_CREATESTREAM);
}

TEST_F(AudioClipTest, AWavClipOfLoadModeZeroDecodesToASampleAndFreesTheEnginesCopy)
{
    const std::vector<float> frames = kittest::Sine(440, 22050, 2 * 2205, 0.5f);
    AudioClip& clip = LoadedClip(ClipBytes("tone", 0, 20, true, 0, Wav16(2, 22050, frames)));
    ASSERT_NE(clip.GetSound(), nullptr);
    EXPECT_EQ(clip.GetLoadState(), AudioClip::kLoadStateLoaded);
    EXPECT_TRUE(clip.GetAudioData().empty());
    EXPECT_FALSE(clip.IsStream());
    EXPECT_EQ(clip.GetSampleCount(), 2205u);
    EXPECT_FLOAT_EQ(clip.GetLength(), 0.1f);
    EXPECT_EQ(clip.GetChannelCount(), 2);
    EXPECT_EQ(clip.GetFrequency(), 22050);
    EXPECT_EQ(clip.GetFormat(), 2);
    EXPECT_TRUE(clip.IsThreeD());
    // "m_3D" follows the sound: a 2D request stays 2D.
    AudioClip& flat = LoadedClip(ClipBytes("flat", 0, 20, false, 0, Wav16(1, 22050, std::vector<float>(100, 0.1f))));
    EXPECT_FALSE(flat.IsThreeD());
}

TEST_F(AudioClipTest, AnOggClipOfLoadModeOneStaysCompressedAndLoadModeTwoStreamsItsFileRegion)
{
    const std::vector<uint8_t> ogg = kittest::EncodeVorbis(kittest::Sine(440, 44100, 44100, 0.5f), 1, 44100, 0.4f);
    AudioClip& compressed = LoadedClip(ClipBytes("ogg", 0, 14, false, 1, ogg));
    ASSERT_NE(compressed.GetSound(), nullptr);
    EXPECT_TRUE(compressed.IsStream());
    EXPECT_EQ(compressed.GetAudioData().size(), ogg.size());
    EXPECT_EQ(compressed.GetSampleCount(), 44100u);
    EXPECT_EQ(compressed.GetInstanceCount(), 1u);

    // The region at its offset inside a larger file.
    const std::string path = m_Folder.File("clips.resource");
    {
        std::ofstream file(path, std::ios::binary);
        const std::vector<char> padding(333, 'x');
        file.write(padding.data(), long(padding.size()));
        file.write(reinterpret_cast<const char*>(ogg.data()), long(ogg.size()));
        file.write(padding.data(), long(padding.size()));
    }
    AudioClip& streamed = NewClip();
    ASSERT_TRUE(ReadObjectBytes(streamed, ClipBytes("streamed", 0, 14, false, 2, {}).data));
    streamed.SetStreamedResource(path, 333, uint32_t(ogg.size()));
    ASSERT_TRUE(streamed.LoadSound());
    EXPECT_TRUE(streamed.IsStream());
    EXPECT_EQ(streamed.GetSampleCount(), 44100u);
    EXPECT_EQ(streamed.GetChannelCount(), 1);
    EXPECT_EQ(streamed.GetFrequency(), 44100);
    FMOD::Channel* channel = streamed.CreateChannel(nullptr);
    ASSERT_NE(channel, nullptr);
    // A region that claims more than the file holds makes no sound and stores the kit's error.
    streamed.SetStreamedResource(path, 333, uint32_t(ogg.size() + 1000));
    EXPECT_FALSE(streamed.LoadSound());
    EXPECT_EQ(m_Manager->GetLastErrorCode(), FMOD::ERR_FILE_OFFSET);
}

TEST_F(AudioClipTest, DamagedAudioDataMakesNoSoundAndStoresTheKitsError)
{
    const std::vector<uint8_t> wav = Wav16(1, 22050, std::vector<float>(2000, 0.25f));
    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(wav.begin(), wav.begin() + 30);               // cut inside the header
    damaged.push_back(wav);
    damaged.back()[0] ^= 0xFF;                                         // flipped signature
    damaged.push_back(std::vector<uint8_t>(64, 0xA5));                // not a sound
    for (const std::vector<uint8_t>& bytes : damaged)
    {
        AudioClip& clip = LoadedClip(ClipBytes("bad", 0, 20, false, 0, bytes));
        EXPECT_EQ(clip.GetSound(), nullptr);
        EXPECT_EQ(clip.GetLoadState(), AudioClip::kLoadStateNoSound);
        EXPECT_NE(m_Manager->GetLastErrorCode(), 0);
        EXPECT_EQ(clip.GetSampleCount(), 0u);
    }
    // A stored array that claims more bytes than the object holds is read as empty: no sound.
    StoredBytes claim = ClipBytes("claim", 0, 20, false, 0, wav);
    PutU32(claim.data, claim.data.size() - (wav.size() + 3) / 4 * 4 - 4, 0x7FFFFFF0u);
    AudioClip& clip = NewClip();
    BinaryReadTransfer reader(claim.data.data(), claim.data.size());
    clip.TransferRead(reader);
    clip.AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(clip.GetSound(), nullptr);
}

struct UrlCase
{
    const char* url;
    bool stream;
    int type;          // 0: refused
    const char* error; // the refusal's message
};

class AudioClipUrlTest : public AudioClipTest, public ::testing::WithParamInterface<UrlCase>
{
};

TEST_P(AudioClipUrlTest, TheTypeComesFromTheUrlAndUnplayableDownloadsAreRefused)
{
    const UrlCase& row = GetParam();
    DownloadDouble* download = new DownloadDouble(row.url);
    LogRecorder log;
    Object* made = GetAudioModule()->CreateAudioClipFromStream(*download, false, row.stream, 0);
    if (row.type == 0)
    {
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(log.CountExact(row.error), 1u) << (log.Empty() ? "" : log.Messages()[0]);
        EXPECT_EQ(download->GetRefCount(), 1);
    }
    else
    {
        ASSERT_NE(made, nullptr);
        AudioClip& clip = *static_cast<AudioClip*>(made);
        m_Clips.push_back(&clip);
        EXPECT_EQ(clip.GetAudioType(), row.type);
        EXPECT_EQ(download->GetRefCount(), 2);
        EXPECT_EQ(download->GetStreamingAudioClip(), &clip);
    }
    download->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Urls, AudioClipUrlTest,
    ::testing::Values(UrlCase{"http://host/a.MP3", false, 13, nullptr}, UrlCase{"http://host/a.ogg", false, 14, nullptr},
                      UrlCase{"http://host/a.wav", false, 20, nullptr}, UrlCase{"http://host/a.xm", false, 21, nullptr},
                      UrlCase{"x.flac", false, 0, "Unable to determine the audio type from the URL (x.flac) . Please specify the type."},
                      UrlCase{"http://host/a.xm", true, 0,
                              "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before "
                              "they can play."},
                      UrlCase{"http://host/a.ogg", true, 0, "Streaming of 'ogg' on this platform is not supported"}));

TEST_F(AudioClipTest, ANonStreamedDownloadPlaysOnceCompleteAndIsReleasedWithTheClip)
{
    const std::vector<uint8_t> wav = Wav16(1, 22050, std::vector<float>(2205, 0.25f));
    DownloadDouble* download = new DownloadDouble("http://host/hit.wav");
    download->Receive(wav, wav.size() / 2, 0.5f, false);
    AudioClip* clip = static_cast<AudioClip*>(GetAudioModule()->CreateAudioClipFromStream(*download, false, false, 0));
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->EnsureReady());
    EXPECT_EQ(clip->GetLoadState(), AudioClip::kLoadStateNoSound);
    EXPECT_EQ(clip->CreateChannel(nullptr), nullptr);
    download->Receive(wav, wav.size(), 1.0f, true);
    EXPECT_TRUE(clip->EnsureReady());
    EXPECT_EQ(clip->GetLoadState(), AudioClip::kLoadStateLoaded);
    EXPECT_EQ(clip->GetSampleCount(), 2205u);
    EXPECT_NE(clip->CreateChannel(nullptr), nullptr);
    EXPECT_EQ(download->unlockedAccesses, 0);
    download->Retain(); // watch it outlive the clip's reference
    EXPECT_EQ(download->GetRefCount(), 3);
    DeleteObjectLocked(clip);
    EXPECT_EQ(download->GetRefCount(), 2);
    EXPECT_EQ(download->GetStreamingAudioClip(), nullptr);
    download->Release();
    download->Release();
}

TEST_F(AudioClipTest, TheFileCallbacksReadTheReceivedBytesUnderTheLock)
{
    const std::vector<uint8_t> bytes(1000, 7);
    DownloadDouble* download = new DownloadDouble("http://host/a.wav");
    unsigned size = 0;
    void* handle = nullptr;
    void* none = nullptr;
    EXPECT_EQ(AudioClip::DownloadOpen("", 0, &size, &handle, &none), FMOD::ERR_INVALID_PARAM);
    void* user = download;
    EXPECT_EQ(AudioClip::DownloadOpen("", 0, &size, &handle, &user), FMOD::ERR_NOTREADY);
    // At progress 0 the received count is the size.
    download->Receive(bytes, 100, 0.0f, false);
    ASSERT_EQ(AudioClip::DownloadOpen("", 0, &size, &handle, &user), FMOD::OK);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(AudioClip::DownloadClose(handle, user), FMOD::OK);
    download->Receive(bytes, 250, 0.25f, false);
    ASSERT_EQ(AudioClip::DownloadOpen("", 0, &size, &handle, &user), FMOD::OK);
    EXPECT_EQ(size, 1000u);
    uint8_t buffer[400];
    unsigned read = 0;
    EXPECT_EQ(AudioClip::DownloadRead(handle, buffer, 200, &read, user), FMOD::OK);
    EXPECT_EQ(read, 200u);
    EXPECT_EQ(AudioClip::DownloadRead(handle, buffer, 200, &read, user), FMOD::ERR_FILE_EOF); // a short read
    EXPECT_EQ(read, 50u);
    EXPECT_EQ(AudioClip::DownloadRead(handle, buffer, 200, &read, user), FMOD::ERR_NOTREADY);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(AudioClip::DownloadSeek(handle, 1001, user), FMOD::ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(AudioClip::DownloadSeek(handle, 10, user), FMOD::OK);
    EXPECT_EQ(AudioClip::DownloadRead(handle, buffer, 10, &read, user), FMOD::OK);
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(AudioClip::DownloadClose(handle, user), FMOD::OK);
    EXPECT_EQ(AudioClip::DownloadClose(nullptr, user), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(download->unlockedAccesses, 0);

    // A streaming download refuses every seek.
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitFromWWW(*download, true, 20));
    ASSERT_EQ(AudioClip::DownloadOpen("", 0, &size, &handle, &user), FMOD::OK);
    EXPECT_EQ(AudioClip::DownloadSeek(handle, 0, user), FMOD::ERR_FILE_COULDNOTSEEK);
    AudioClip::DownloadClose(handle, user);
    download->Release();
}

TEST_F(AudioClipTest, StreamedClipsPoolTheirSoundsAndReuseAnEndedOne)
{
    const std::vector<uint8_t> ogg = kittest::EncodeVorbis(kittest::Sine(440, 48000, 4800, 0.5f), 1, 48000, 0.4f);
    AudioClip& clip = LoadedClip(ClipBytes("pool", 0, 14, false, 1, ogg));
    ASSERT_TRUE(clip.IsStream());
    FMOD::Channel* channels[3];
    for (FMOD::Channel*& channel : channels)
    {
        channel = clip.CreateChannel(nullptr);
        ASSERT_NE(channel, nullptr);
        channel->setPaused(false);
    }
    EXPECT_EQ(clip.GetInstanceCount(), 3u);
    FMOD::Sound* first = nullptr;
    ASSERT_EQ(channels[0]->getCurrentSound(&first), FMOD::OK);
    channels[0]->stop();
    FMOD::Channel* fourth = clip.CreateChannel(nullptr);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(clip.GetInstanceCount(), 3u);
    FMOD::Sound* reused = nullptr;
    ASSERT_EQ(fourth->getCurrentSound(&reused), FMOD::OK);
    EXPECT_EQ(reused, first);
    FMOD::MODE mode = 0;
    fourth->getMode(&mode);
    EXPECT_TRUE(mode & FMOD::MODE_2D);
    // The pool goes with the kit: closing releases every instance.
    m_Manager->CloseAudioSystem();
    EXPECT_EQ(clip.GetInstanceCount(), 0u);
    EXPECT_EQ(clip.GetSound(), nullptr);
}

TEST_F(AudioClipTest, GetAndSetDataStayInsideTheClipAndWarnWithTheirCounts)
{
    AudioClip& stereo = LoadedClip(ClipBytes("stereo", 0, 20, false, 0, Wav16(2, 48000, std::vector<float>(8000, 0.5f))));
    ASSERT_EQ(stereo.GetSampleCount(), 4000u);
    std::vector<float> data(10000, -9.0f);
    {
        LogRecorder log;
        EXPECT_EQ(stereo.GetData(data.data(), int(data.size()) / 2, 0), 4000);
        EXPECT_EQ(log.CountExact("Data longer than the AudioClip: stereo. 4000 sample(s) copied"), 1u);
        EXPECT_EQ(data[7999], 0.5f);
        EXPECT_EQ(data[8000], -9.0f);
    }
    // The offset is checked and the count held to what follows it.
    {
        LogRecorder log;
        std::fill(data.begin(), data.end(), -9.0f);
        EXPECT_EQ(stereo.GetData(data.data(), 1000, 3500), 500);
        EXPECT_EQ(data[999], 0.5f);
        EXPECT_EQ(data[1000], -9.0f);
        EXPECT_EQ(stereo.GetData(data.data(), 10, -1), 0);
        EXPECT_EQ(stereo.GetData(data.data(), 10, 4000), 0);
        EXPECT_EQ(stereo.SetData(data.data(), 10, -1), 0);
        EXPECT_EQ(stereo.SetData(data.data(), 10, 4000), 0);
    }
    AudioClip& mono = LoadedClip(ClipBytes("mono", 0, 20, false, 0, Wav16(1, 48000, std::vector<float>(1000, 0.0f))));
    LogRecorder log;
    std::vector<float> written(200, 0.25f);
    EXPECT_EQ(mono.SetData(written.data(), 200, 900), 100);
    EXPECT_EQ(log.CountExact("Data too long to fit the audioclip: mono. 100 sample(s) discarded"), 1u);
    std::vector<float> back(1000, -1.0f);
    EXPECT_EQ(mono.GetData(back.data(), 1000, 0), 1000);
    EXPECT_EQ(back[899], 0.0f);
    EXPECT_EQ(back[900], 0.25f);
    EXPECT_EQ(back[999], 0.25f);

    const std::vector<uint8_t> ogg = kittest::EncodeVorbis(kittest::Sine(440, 48000, 4800, 0.5f), 1, 48000, 0.4f);
    AudioClip& streamed = LoadedClip(ClipBytes("s", 0, 14, false, 1, ogg));
    LogRecorder streamLog;
    EXPECT_EQ(streamed.GetData(back.data(), 10, 0), 0);
    EXPECT_EQ(streamed.SetData(back.data(), 10, 0), 0);
    EXPECT_EQ(streamLog.CountExact("Cannot get data from streamed sample"), 1u);
    EXPECT_EQ(streamLog.CountExact("Cannot set data on streamed sample"), 1u);
}

struct ConversionCase
{
    int format;
    int bytes;
    bool exactRoundTrip;
    float tolerance;
};

class AudioSampleConversionTest : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(AudioSampleConversionTest, FloatsConvertToTheFormatAndBackAndSaturateAtFullScale)
{
    const ConversionCase& row = GetParam();
    const std::vector<float> input = {0.0f, 0.5f, -0.5f, -1.0f, 0.25f, 1.0f, 2.0f, -3.0f,
                                      std::numeric_limits<float>::infinity(), 0.333f};
    std::vector<uint8_t> native(input.size() * size_t(row.bytes));
    if (row.format == FMOD::SOUND_FORMAT_PCM24)
    {
        // 24-bit data is only read: 0x400000 is 0.5, 0x800000 is -1.
        const uint8_t source[6] = {0x00, 0x00, 0x40, 0x00, 0x00, 0x80};
        float out[2];
        ASSERT_TRUE(AudioSampleConversion::ToFloat(row.format, source, 2, out));
        EXPECT_EQ(out[0], 0.5f);
        EXPECT_EQ(out[1], -1.0f);
        EXPECT_FALSE(AudioSampleConversion::FromFloat(row.format, input.data(), 1, native.data()));
        return;
    }
    ASSERT_TRUE(AudioSampleConversion::FromFloat(row.format, input.data(), input.size(), native.data()));
    std::vector<float> back(input.size());
    ASSERT_TRUE(AudioSampleConversion::ToFloat(row.format, native.data(), input.size(), back.data()));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(back[i], input[i]) << i; // values the format holds exactly
    const float top = row.format == FMOD::SOUND_FORMAT_PCMFLOAT ? 1.0f : 1.0f - row.tolerance;
    if (row.format != FMOD::SOUND_FORMAT_PCMFLOAT)
    {
        EXPECT_NEAR(back[5], top, 1e-7) << "1.0 saturates";
        EXPECT_NEAR(back[6], top, 1e-7);
        EXPECT_EQ(back[7], -1.0f);
        EXPECT_NEAR(back[8], top, 1e-7);
    }
    EXPECT_NEAR(back[9], 0.333f, row.tolerance);
    if (row.exactRoundTrip)
    {
        // Every value of the format comes back to itself.
        const int steps = row.bytes == 1 ? 256 : 65536;
        for (int v = 0; v < steps; ++v)
        {
            uint8_t word[2] = {uint8_t(v), uint8_t(v >> 8)};
            float f;
            uint8_t again[2] = {0, 0};
            AudioSampleConversion::ToFloat(row.format, word, 1, &f);
            AudioSampleConversion::FromFloat(row.format, &f, 1, again);
            ASSERT_EQ(std::memcmp(word, again, size_t(row.bytes)), 0) << v;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioSampleConversionTest,
                         ::testing::Values(ConversionCase{FMOD::SOUND_FORMAT_PCM8, 1, true, 1.0f / 128},
                                           ConversionCase{FMOD::SOUND_FORMAT_PCM16, 2, true, 1.0f / 32768},
                                           ConversionCase{FMOD::SOUND_FORMAT_PCM24, 3, false, 0},
                                           ConversionCase{FMOD::SOUND_FORMAT_PCM32, 4, false, 1.0f / 2147483648.0f},
                                           ConversionCase{FMOD::SOUND_FORMAT_PCMFLOAT, 4, false, 0}));

TEST_F(AudioClipTest, ScriptClipsOfImpossibleShapesAreRefusedWithoutASound)
{
    struct Row
    {
        int length, channels, frequency;
    };
    const Row rows[] = {{1000, 0, 48000}, {1000, -2, 48000}, {1000, 1, 0}, {1000, 1, -1}, {0, 1, 48000}, {0x10000000, 2, 48000},
                        {0x7FFFFFFF, 8, 48000}};
    for (const Row& row : rows)
    {
        AudioClip& clip = NewClip();
        LogRecorder log;
        EXPECT_FALSE(clip.InitScriptClip("bad", row.length, row.channels, row.frequency, false, false)) << row.length;
        EXPECT_EQ(clip.GetSound(), nullptr);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    // Without a managed reader a script sample is silent but has its shape.
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitScriptClip("ok", 4800, 2, 24000, true, false));
    EXPECT_EQ(clip.GetSampleCount(), 4800u);
    EXPECT_EQ(clip.GetChannelCount(), 2);
    EXPECT_EQ(clip.GetFrequency(), 24000);
    EXPECT_STREQ(clip.GetName(), "ok");
}

TEST_F(AudioClipTest, AWholeFileMakesA2DOggClipNamedAfterItsPathAndTheModuleTellsSupportedNames)
{
    const std::vector<uint8_t> ogg = kittest::EncodeVorbis(kittest::Sine(440, 48000, 4800, 0.5f), 1, 48000, 0.4f);
    Object* made = GetAudioModule()->CreateAudioClipFromPath("http://host/sounds/dig.ogg", ogg.data(), ogg.size());
    ASSERT_NE(made, nullptr);
    AudioClip& clip = *static_cast<AudioClip*>(made);
    m_Clips.push_back(&clip);
    EXPECT_STREQ(clip.GetName(), "dig.ogg");
    EXPECT_FALSE(clip.IsThreeD());
    EXPECT_EQ(clip.GetAudioType(), 14);
    EXPECT_EQ(clip.GetLoadMode(), kAudioClipCompressedInMemory);
    ASSERT_NE(clip.GetSound(), nullptr);
    EXPECT_EQ(clip.GetSampleCount(), 4800u);
    IAudio& audio = *GetAudioModule();
    EXPECT_TRUE(audio.IsSupportedAudioType("a.wav"));
    EXPECT_TRUE(audio.IsSupportedAudioType("A.MP3"));
    EXPECT_FALSE(audio.IsSupportedAudioType("a.ogg"));
    EXPECT_FALSE(audio.IsSupportedAudioType("a.flac"));
    EXPECT_FALSE(audio.IsSupportedAudioType(""));
}

TEST_F(AudioClipTest, AThreadedLoadMakesTheSoundOnceOnTheLoadingThread)
{
    const std::vector<uint8_t> ogg = kittest::EncodeVorbis(kittest::Sine(440, 48000, 4800, 0.5f), 1, 48000, 0.4f);
    AudioClip& clip = NewClip();
    ASSERT_TRUE(ReadObjectBytes(clip, ClipBytes("threaded", 0, 14, false, 1, ogg).data));
    FMOD::Sound* made = nullptr;
    std::thread loader([&] {
        clip.AwakeOnLoadingThread();
        made = clip.GetSound();
    });
    loader.join();
    ASSERT_NE(made, nullptr);
    clip.AfterLoad(kAwakeDidLoadThreaded);
    EXPECT_EQ(clip.GetSound(), made);
    EXPECT_EQ(clip.GetInstanceCount(), 1u);
}

TEST_F(AudioClipTest, LoadModeTwoReadWithAStreamedImageStreamsItsRegionAndRefusesOneOutsideIt)
{
    const std::vector<uint8_t> ogg = kittest::EncodeVorbis(kittest::Sine(440, 44100, 22050, 0.5f), 1, 44100, 0.4f);
    const std::string path = m_Folder.File("level.resS");
    {
        std::ofstream file(path, std::ios::binary);
        const std::vector<char> padding(64, 'p');
        file.write(padding.data(), long(padding.size()));
        file.write(reinterpret_cast<const char*>(ogg.data()), long(ogg.size()));
    }
    ResourceImage image(path, true);
    ResourceImageGroup group;
    group.images[2] = &image;
    struct Row
    {
        int32_t offset, size;
        bool plays;
    };
    const Row rows[] = {{64, int32_t(ogg.size()), true}, {64, int32_t(ogg.size()) + 1, false}, {-5, 100, false}};
    for (const Row& row : rows)
    {
        StoredBytes bytes;
        bytes.Str("streamed").I32(0).I32(14).U8(0).U8(0).Align().I32(2).I32(row.offset).I32(row.size).U32(0);
        AudioClip& clip = NewClip();
        BinaryReadTransfer reader(bytes.data.data(), bytes.data.size());
        reader.GetCachedReader().SetResourceImageGroup(group);
        clip.TransferRead(reader);
        EXPECT_FALSE(reader.IsCorrupted());
        EXPECT_EQ(reader.GetRemaining(), 0u);
        clip.AfterLoad(kAwakeDidLoadFromDisk);
        EXPECT_EQ(clip.GetSound() != nullptr, row.plays) << row.offset << " " << row.size;
        if (row.plays)
        {
            EXPECT_TRUE(clip.IsStream());
            EXPECT_EQ(clip.GetSampleCount(), 22050u);
        }
        else
            EXPECT_EQ(m_Manager->GetLastErrorCode(), FMOD::ERR_FILE_OFFSET);
    }
}
