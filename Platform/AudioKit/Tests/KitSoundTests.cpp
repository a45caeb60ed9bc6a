// Sounds: WAV files written by Python's wave module read back through lock, Ogg Vorbis decoded as
// a sample, a compressed sample and a stream, the formats the kit refuses, user sounds and user
// file callbacks, and the bounds of lock.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include "Platform/AudioKit/Tests/KitTestSupport.h"
#include "Platform/AudioKit/Tests/VorbisEncoder.h"

using namespace kittest;

namespace
{
// The sample at interleaved index k of the test's WAV files, as the kit's bytes (signed 8-bit).
uint64_t Pattern(int bits, uint64_t k)
{
    switch (bits)
    {
        case 8: return (k * 37 + 11) % 256;
        case 16: return (k * 7919 + 13) % 65536;
        case 24: return (k * 104729 + 7) % (1u << 24);
        default: return (k * 2654435761ull + 3) % (1ull << 32);
    }
}

const char* kWaveScript = R"PY(
import struct, sys, wave
path, bits, channels, rate, frames, floating = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6] == "1"
def pattern(k):
    if bits == 8: return (k * 37 + 11) % 256
    if bits == 16: return (k * 7919 + 13) % 65536
    if bits == 24: return (k * 104729 + 7) % (1 << 24)
    return (k * 2654435761 + 3) % (1 << 32)
data = bytearray()
for k in range(frames * channels):
    if floating:
        data += struct.pack("<f", (pattern(k) % 2001 - 1000) / 1000.0)
    else:
        data += pattern(k).to_bytes(bits // 8, "little")
w = wave.open(path, "wb")
w.setnchannels(channels)
w.setsampwidth(bits // 8)
w.setframerate(rate)
w.writeframes(bytes(data))
w.close()
if floating:
    with open(path, "r+b") as f:
        f.seek(20)
        f.write(struct.pack("<H", 3))
)PY";

struct WavCase
{
    int bits;
    bool floating;
    int channels;
    int rate;
    FMOD::SOUND_FORMAT format;
};

class WaveFiles : public FileWriterTest, public ::testing::WithParamInterface<WavCase>
{
};

TEST_P(WaveFiles, EverySampleReadsBackAsWritten)
{
    const WavCase& c = GetParam();
    const int frames = 3001;
    std::string path = m_Folder.File("in.wav"), script = m_Folder.File("make.py");
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs(kWaveScript, f);
    std::fclose(f);
    std::string command = "python3 " + script + " " + path + " " + std::to_string(c.bits) + " " + std::to_string(c.channels) +
                          " " + std::to_string(c.rate) + " " + std::to_string(frames) + " " + (c.floating ? "1" : "0");
    ASSERT_EQ(0, std::system(command.c_str())) << command;

    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->createSound(path.c_str(), FMOD::MODE_CREATESAMPLE, nullptr, &sound));
    FMOD::SOUND_TYPE type;
    FMOD::SOUND_FORMAT format;
    int channels, bits;
    ASSERT_EQ(FMOD::OK, sound->getFormat(&type, &format, &channels, &bits));
    EXPECT_EQ(FMOD::SOUND_TYPE_WAV, type);
    EXPECT_EQ(c.format, format);
    EXPECT_EQ(c.channels, channels);
    EXPECT_EQ(c.bits, bits);
    float frequency;
    ASSERT_EQ(FMOD::OK, sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    EXPECT_EQ(float(c.rate), frequency);
    unsigned int length;
    ASSERT_EQ(FMOD::OK, sound->getLength(&length, FMOD::TIMEUNIT_PCM));
    EXPECT_EQ(unsigned(frames), length);
    ASSERT_EQ(FMOD::OK, sound->getLength(&length, FMOD::TIMEUNIT_MS));
    EXPECT_EQ(unsigned(frames * 1000ull / c.rate), length);

    const unsigned int bytes = frames * c.channels * c.bits / 8;
    void *p1, *p2;
    unsigned int n1, n2;
    ASSERT_EQ(FMOD::OK, sound->lock(0, bytes, &p1, &p2, &n1, &n2));
    ASSERT_EQ(bytes, n1);
    EXPECT_EQ(nullptr, p2);
    EXPECT_EQ(0u, n2);
    const uint8_t* got = static_cast<const uint8_t*>(p1);
    for (int k = 0; k < frames * c.channels; ++k)
    {
        uint8_t expected[4];
        if (c.floating)
        {
            float v = float(int(Pattern(32, k) % 2001) - 1000) / 1000.0f;
            std::memcpy(expected, &v, 4);
        }
        else
        {
            uint64_t v = Pattern(c.bits, k);
            for (int b = 0; b < c.bits / 8; ++b)
                expected[b] = uint8_t(v >> (8 * b));
            if (c.bits == 8)
                expected[0] ^= 0x80; // WAV's unsigned 8-bit is the kit's signed 8-bit
        }
        ASSERT_EQ(0, std::memcmp(expected, got + size_t(k) * (c.bits / 8), c.bits / 8)) << "sample " << k;
    }
    EXPECT_EQ(FMOD::OK, sound->unlock(p1, p2, n1, n2));
}

INSTANTIATE_TEST_SUITE_P(
    AudioKit, WaveFiles,
    ::testing::Values(WavCase{8, false, 1, 22050, FMOD::SOUND_FORMAT_PCM8}, WavCase{8, false, 2, 44100, FMOD::SOUND_FORMAT_PCM8},
                      WavCase{16, false, 1, 48000, FMOD::SOUND_FORMAT_PCM16}, WavCase{16, false, 2, 44100, FMOD::SOUND_FORMAT_PCM16},
                      WavCase{24, false, 1, 96000, FMOD::SOUND_FORMAT_PCM24}, WavCase{24, false, 2, 48000, FMOD::SOUND_FORMAT_PCM24},
                      WavCase{32, false, 1, 8000, FMOD::SOUND_FORMAT_PCM32}, WavCase{32, false, 2, 32000, FMOD::SOUND_FORMAT_PCM32},
                      WavCase{32, true, 1, 48000, FMOD::SOUND_FORMAT_PCMFLOAT}, WavCase{32, true, 2, 11025, FMOD::SOUND_FORMAT_PCMFLOAT}),
    [](const ::testing::TestParamInfo<WavCase>& i) {
        return std::string(i.param.floating ? "Float" : "Pcm") + std::to_string(i.param.bits) +
               (i.param.channels == 1 ? "Mono" : "Stereo");
    });

// One second of 1 kHz + 3 kHz, mono.
std::vector<float> TwoTones()
{
    std::vector<float> a = Sine(1000, kRate, kRate, 0.4f), b = Sine(3000, kRate, kRate, 0.3f);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

double Snr(const std::vector<float>& reference, const std::vector<float>& got, size_t offset, size_t count)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; ++i)
    {
        double r = reference[offset + i], e = double(got[i]) - r;
        signal += r * r;
        noise += e * e;
    }
    return 10 * std::log10(signal / (noise > 0 ? noise : 1e-30));
}

class Vorbis : public FileWriterTest, public ::testing::WithParamInterface<FMOD::MODE>
{
protected:
    void SetUp() override
    {
        FileWriterTest::SetUp();
        m_Source = TwoTones();
        m_Ogg = EncodeVorbis(m_Source, 1, kRate, 0.5f);
        ASSERT_GT(m_Ogg.size(), 1000u);
    }
    std::vector<float> m_Source;
    std::vector<uint8_t> m_Ogg;
};

TEST_P(Vorbis, DecodesToTheSourceWithItsExactFrameCount)
{
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, m_Ogg, GetParam(), &sound));
    FMOD::SOUND_TYPE type;
    int channels;
    ASSERT_EQ(FMOD::OK, sound->getFormat(&type, nullptr, &channels, nullptr));
    EXPECT_EQ(FMOD::SOUND_TYPE_OGGVORBIS, type);
    EXPECT_EQ(1, channels);
    unsigned int length;
    ASSERT_EQ(FMOD::OK, sound->getLength(&length, FMOD::TIMEUNIT_PCM));
    EXPECT_EQ(m_Source.size(), length);
    std::vector<float> decoded;
    if (GetParam() == FMOD::MODE_CREATESAMPLE)
    {
        void *p1, *p2;
        unsigned int n1, n2;
        ASSERT_EQ(FMOD::OK, sound->lock(0, length * 4, &p1, &p2, &n1, &n2));
        decoded.assign(static_cast<float*>(p1), static_cast<float*>(p1) + length);
        sound->unlock(p1, p2, n1, n2);
    }
    else
    {
        FMOD::Channel* channel;
        ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
        Run(50);
        bool playing;
        EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, channel->isPlaying(&playing)) << "the channel ends with the sound";
        StereoSignal out = Finish();
        ASSERT_GT(out.Frames(), m_Source.size() + 100);
        for (size_t i = m_Source.size(); i < m_Source.size() + 100; ++i)
            ASSERT_EQ(0.0f, out.left[i]) << "nothing plays after the last frame, " << i;
        EXPECT_NE(0.0f, out.left[m_Source.size() - 1]);
        decoded = out.left;
    }
    EXPECT_GT(Snr(m_Source, decoded, 0, m_Source.size()), 30.0);
}

INSTANTIATE_TEST_SUITE_P(AudioKit, Vorbis,
                         ::testing::Values(FMOD::MODE_CREATESAMPLE, FMOD::MODE_CREATECOMPRESSEDSAMPLE, FMOD::MODE_CREATESTREAM),
                         [](const ::testing::TestParamInfo<FMOD::MODE>& i) {
                             return std::string(i.param == FMOD::MODE_CREATESAMPLE ? "Sample"
                                                : i.param == FMOD::MODE_CREATESTREAM ? "Stream" : "CompressedSample");
                         });

TEST_F(Vorbis, AStreamSeeksByMillisecondsToWithinOneFrame)
{
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, m_Ogg, FMOD::MODE_CREATESTREAM, &sound));
    FMOD::Channel* channel;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
    Run(5);
    ASSERT_EQ(FMOD::OK, channel->setPosition(500, FMOD::TIMEUNIT_MS));
    unsigned int position;
    ASSERT_EQ(FMOD::OK, channel->getPosition(&position, FMOD::TIMEUNIT_PCM));
    EXPECT_NEAR(24000.0, double(position), 1.0);
    Run(3);
    ASSERT_EQ(FMOD::OK, channel->getPosition(&position, FMOD::TIMEUNIT_PCM));
    EXPECT_NEAR(24000.0 + 3 * kBlock, double(position), 1.0);
    StereoSignal out = Finish();
    std::vector<float> after(out.left.begin() + 5 * kBlock, out.left.begin() + 8 * kBlock);
    EXPECT_GT(Snr(m_Source, after, 24000, after.size()), 30.0) << "the blocks after the seek play from 500 ms";
}

TEST_F(Vorbis, AStreamPlaysOnOneChannelAndPlayingItAgainRestartsIt)
{
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, m_Ogg, FMOD::MODE_CREATESTREAM, &sound));
    FMOD::Channel *first, *second;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &first));
    Run(10);
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &second));
    bool playing;
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, first->isPlaying(&playing));
    Run(2);
    StereoSignal out = Finish();
    std::vector<float> restarted(out.left.begin() + 10 * kBlock, out.left.begin() + 12 * kBlock);
    EXPECT_GT(Snr(m_Source, restarted, 0, restarted.size()), 30.0) << "the second play starts from the beginning";
}

TEST_F(Vorbis, ALoopingStreamRepeatsAndReportsItsPositionWithinTheSound)
{
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, m_Ogg, FMOD::MODE_CREATESTREAM | FMOD::MODE_LOOP_NORMAL, &sound));
    FMOD::Channel* channel;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
    Run(60); // 61,440 frames: 13,440 into the second pass
    unsigned int position;
    ASSERT_EQ(FMOD::OK, channel->getPosition(&position, FMOD::TIMEUNIT_PCM));
    EXPECT_NEAR(60.0 * kBlock - kRate, double(position), 1.0);
    StereoSignal out = Finish();
    std::vector<float> second(out.left.begin() + kRate, out.left.begin() + kRate + 8000);
    EXPECT_GT(Snr(m_Source, second, 0, second.size()), 30.0) << "the second pass starts at the first frame";
}

class UndecodedTypes : public FileWriterTest, public ::testing::WithParamInterface<FMOD::SOUND_TYPE>
{
};

TEST_P(UndecodedTypes, AnswerTheFormatError)
{
    std::vector<uint8_t> wav = MakeWav(1, 1, kRate, 16, ToPcm16(Sine(440, kRate, 1000, 0.5f)));
    FMOD::CREATESOUNDEXINFO info = {};
    info.suggestedsoundtype = GetParam();
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD::ERR_FORMAT, CreateFromMemory(m_System, wav, FMOD::MODE_CREATESAMPLE, &sound, &info));
    EXPECT_EQ(nullptr, sound);
}

INSTANTIATE_TEST_SUITE_P(AudioKit, UndecodedTypes,
                         ::testing::Values(FMOD::SOUND_TYPE_MPEG, FMOD::SOUND_TYPE_IT, FMOD::SOUND_TYPE_MOD, FMOD::SOUND_TYPE_S3M,
                                           FMOD::SOUND_TYPE_XM, FMOD::SOUND_TYPE_HARDWARE_DECODER, FMOD::SOUND_TYPE_AIFF,
                                           FMOD::SOUND_TYPE_XMA));

TEST_F(FileWriterTest, ContentTellsAnUndecodedFormatFromAnUnknownPattern)
{
    std::vector<uint8_t> mpeg = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64};
    std::vector<uint8_t> unknown(200);
    for (size_t i = 0; i < unknown.size(); ++i)
        unknown[i] = uint8_t(i * 31 + 7);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD::ERR_FORMAT, CreateFromMemory(m_System, mpeg, FMOD::MODE_CREATESAMPLE, &sound));
    EXPECT_EQ(FMOD::ERR_FILE_BAD, CreateFromMemory(m_System, unknown, FMOD::MODE_CREATESAMPLE, &sound));
    EXPECT_EQ(FMOD::ERR_FILE_BAD, CreateFromMemory(m_System, unknown, FMOD::MODE_CREATESTREAM, &sound));
    EXPECT_EQ(FMOD::ERR_FILE_NOT_FOUND, m_System->createSound(m_Folder.File("missing.wav").c_str(), 0, nullptr, &sound));
    EXPECT_EQ(nullptr, sound);
}

TEST_F(FileWriterTest, LockReachesTheLastByteAndRefusesOneFurtherOrAStream)
{
    std::vector<uint8_t> wav = MakeWav(1, 1, kRate, 16, ToPcm16(Sine(440, kRate, 1000, 0.5f)));
    FMOD::Sound *sample = nullptr, *stream = nullptr;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, wav, FMOD::MODE_CREATESAMPLE, &sample));
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, wav, FMOD::MODE_CREATESTREAM, &stream));
    unsigned int bytes;
    ASSERT_EQ(FMOD::OK, sample->getLength(&bytes, FMOD::TIMEUNIT_PCMBYTES));
    ASSERT_EQ(2000u, bytes);
    void *p1, *p2;
    unsigned int n1, n2;
    ASSERT_EQ(FMOD::OK, sample->lock(bytes - 100, 100, &p1, &p2, &n1, &n2));
    EXPECT_EQ(0, std::memcmp(p1, &wav[44 + bytes - 100], 100));
    EXPECT_EQ(FMOD::OK, sample->unlock(p1, p2, n1, n2));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, sample->lock(bytes - 99, 100, &p1, &p2, &n1, &n2));
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, stream->lock(0, 100, &p1, &p2, &n1, &n2));
}

TEST_F(FileWriterTest, TheKitKeepsItsOwnCopyOfASamplesBytes)
{
    std::vector<float> tone = Sine(440, kRate, 4096, 0.5f);
    std::vector<uint8_t>* wav = new std::vector<uint8_t>(MakeWav(1, 1, kRate, 16, ToPcm16(tone)));
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, *wav, FMOD::MODE_CREATESAMPLE, &sound));
    delete wav;
    FMOD::Channel* channel;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
    Run(4);
    StereoSignal out = Finish();
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_NEAR(tone[i], out.left[i], 1.0 / 16000) << i;
}

// A user stream on the no-sound output: its reads come from the mixer thread, a block at a time.
struct UserStreamRecord
{
    std::mutex lock;
    std::vector<unsigned int> lengths;
    std::vector<unsigned int> positions;
    std::atomic<int> onCreatingThread{0};
    std::thread::id creator;
};
UserStreamRecord* g_Record = nullptr;

FMOD::RESULT RecordRead(FMOD::Sound* sound, void* data, unsigned int length)
{
    void* user = nullptr;
    sound->getUserData(&user);
    std::lock_guard<std::mutex> hold(g_Record->lock);
    if (std::this_thread::get_id() == g_Record->creator)
        ++g_Record->onCreatingThread;
    g_Record->lengths.push_back(length);
    float* out = static_cast<float*>(data);
    for (unsigned int i = 0; i < length / 4; ++i)
        out[i] = 0.25f;
    return FMOD::OK;
}

FMOD::RESULT RecordSetPosition(FMOD::Sound*, int, unsigned int position, FMOD::TIMEUNIT unit)
{
    std::lock_guard<std::mutex> hold(g_Record->lock);
    g_Record->positions.push_back(unit == FMOD::TIMEUNIT_PCM ? position : ~0u);
    return FMOD::OK;
}

TEST(AudioKitUserSound, ReadsComeFromTheMixerThreadInWholeBlocksAndSetPositionFollows)
{
    UserStreamRecord record;
    record.creator = std::this_thread::get_id();
    g_Record = &record;
    FMOD::System* system;
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD::OK, system->setOutput(FMOD::OUTPUTTYPE_NOSOUND));
    ASSERT_EQ(FMOD::OK, system->init(8, FMOD::INIT_NORMAL, nullptr));
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 2;
    info.defaultfrequency = kRate;
    info.format = FMOD::SOUND_FORMAT_PCMFLOAT;
    info.length = 2 * 4 * kRate * 10;
    info.pcmreadcallback = &RecordRead;
    info.pcmsetposcallback = &RecordSetPosition;
    FMOD::Sound* sound;
    ASSERT_EQ(FMOD::OK, system->createSound(nullptr, FMOD::MODE_OPENUSER | FMOD::MODE_CREATESTREAM, &info, &sound));
    FMOD::Channel* channel;
    ASSERT_EQ(FMOD::OK, system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(FMOD::OK, channel->setPosition(12345, FMOD::TIMEUNIT_PCM));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    float wave[64];
    ASSERT_EQ(FMOD::OK, channel->getWaveData(wave, 64, 0));
    system->release();
    g_Record = nullptr;
    ASSERT_GT(record.lengths.size(), 3u);
    for (unsigned int length : record.lengths)
        EXPECT_EQ(kBlock * 2 * 4, length);
    EXPECT_EQ(0, record.onCreatingThread.load());
    ASSERT_EQ(2u, record.positions.size()) << "the start and the one setPosition";
    EXPECT_EQ(0u, record.positions[0]);
    EXPECT_EQ(12345u, record.positions[1]);
}

// User file callbacks over a WAV image: after creation, the first two reads are not ready.
struct UserFile
{
    std::vector<uint8_t> bytes;
    size_t position = 0;
    int notReadyLeft = 0;
    bool armed = false;
};

FMOD::RESULT FileOpen(const char*, int, unsigned int* size, void** handle, void** user)
{
    UserFile* file = static_cast<UserFile*>(*user);
    *size = static_cast<unsigned int>(file->bytes.size());
    *handle = file;
    return FMOD::OK;
}
FMOD::RESULT FileClose(void*, void*) { return FMOD::OK; }
FMOD::RESULT FileRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    UserFile* file = static_cast<UserFile*>(handle);
    if (file->armed && file->notReadyLeft > 0)
    {
        --file->notReadyLeft;
        *read = 0;
        return FMOD::ERR_NOTREADY;
    }
    size_t n = std::min<size_t>(size, file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    *read = static_cast<unsigned int>(n);
    return n < size ? FMOD::ERR_FILE_EOF : FMOD::OK;
}
FMOD::RESULT FileSeek(void* handle, unsigned int position, void*)
{
    UserFile* file = static_cast<UserFile*>(handle);
    if (position > file->bytes.size())
        return FMOD::ERR_FILE_COULDNOTSEEK;
    file->position = position;
    return FMOD::OK;
}

class UserFileStream : public FileWriterTest, public ::testing::WithParamInterface<unsigned int>
{
};

// With the default decode buffer and with one that decodes far ahead.
TEST_P(UserFileStream, NotReadyPlaysSilenceThenTheDataAndEndOfFileEndsTheStream)
{
    std::vector<float> tone = Sine(440, kRate, 5000, 0.5f, 0.5);
    UserFile file;
    file.bytes = MakeWav(1, 1, kRate, 16, ToPcm16(tone));
    file.notReadyLeft = 2;
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.useropen = &FileOpen;
    info.userclose = &FileClose;
    info.userread = &FileRead;
    info.userseek = &FileSeek;
    info.userdata = &file;
    info.decodebuffersize = GetParam();
    FMOD::Sound* sound;
    ASSERT_EQ(FMOD::OK, m_System->createSound("download", FMOD::MODE_CREATESTREAM, &info, &sound));
    file.armed = true;
    FMOD::Channel* channel;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
    Run(10);
    bool playing;
    EXPECT_EQ(FMOD::ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    StereoSignal out = Finish();
    for (size_t i = 0; i < 2 * kBlock; ++i)
        ASSERT_EQ(0.0f, out.left[i]) << "silence while not ready, frame " << i;
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_NEAR(tone[i], out.left[2 * kBlock + i], 1.0 / 16000) << "frame " << i;
    for (size_t i = 2 * kBlock + tone.size(); i < out.Frames(); ++i)
        ASSERT_EQ(0.0f, out.left[i]) << "the stream ended, frame " << i;
}

INSTANTIATE_TEST_SUITE_P(AudioKit, UserFileStream, ::testing::Values(0u, 16384u));

TEST_F(FileWriterTest, AUserSoundLargerThanTwoGigabytesIsRefusedBeforeAllocating)
{
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 8;
    info.defaultfrequency = kRate;
    info.format = FMOD::SOUND_FORMAT_PCMFLOAT;
    info.length = 0x90000000u;
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, m_System->createSound(nullptr, FMOD::MODE_OPENUSER, &info, &sound));
    info.pcmreadcallback = &RecordRead;
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, m_System->createSound(nullptr, FMOD::MODE_OPENUSER | FMOD::MODE_CREATESTREAM, &info, &sound));
    EXPECT_EQ(nullptr, sound);
}
} // namespace

namespace
{
uint32_t OggCrc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= uint32_t(data[i]) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The Ogg file with its audio pages after the first repeated until it holds at least `frames`
// frames: granule positions, sequence numbers and checksums follow, only the last page ends it.
std::vector<uint8_t> RepeatAudioPages(const std::vector<uint8_t>& ogg, uint64_t frames)
{
    struct Page { size_t at, size; int64_t granule; };
    std::vector<Page> pages;
    for (size_t at = 0; at + 27 <= ogg.size();)
    {
        size_t size = 27 + ogg[at + 26];
        for (int s = 0; s < ogg[at + 26]; ++s)
            size += ogg[at + 27 + s];
        int64_t granule;
        std::memcpy(&granule, &ogg[at + 6], 8);
        pages.push_back({at, size, granule});
        at += size;
    }
    std::vector<uint8_t> out;
    size_t firstAudio = 0;
    while (firstAudio < pages.size() && pages[firstAudio].granule <= 0)
        ++firstAudio;
    for (size_t i = 0; i <= firstAudio && i < pages.size(); ++i)
        out.insert(out.end(), ogg.begin() + long(pages[i].at), ogg.begin() + long(pages[i].at + pages[i].size));
    // At least one whole audio page between the first and the last, or nothing repeats.
    if (firstAudio + 2 >= pages.size())
        return {};
    int64_t granule = pages[firstAudio].granule;
    uint32_t sequence = uint32_t(firstAudio) + 1;
    std::vector<size_t> starts;
    while (uint64_t(granule) < frames)
        for (size_t i = firstAudio + 1; i + 1 < pages.size(); ++i) // the last (short) page is left out
        {
            const Page& p = pages[i];
            starts.push_back(out.size());
            out.insert(out.end(), ogg.begin() + long(p.at), ogg.begin() + long(p.at + p.size));
            granule += p.granule - pages[i - 1].granule;
            uint8_t* page = &out[starts.back()];
            page[5] &= uint8_t(~0x04);
            std::memcpy(page + 6, &granule, 8);
            std::memcpy(page + 18, &sequence, 4);
            ++sequence;
        }
    out[starts.back() + 5] |= 0x04;
    for (size_t at : starts)
    {
        const size_t size = out.size() - at < 27 ? 0 : [&] {
            size_t n = 27 + out[at + 26];
            for (int s = 0; s < out[at + 26]; ++s)
                n += out[at + 27 + s];
            return n;
        }();
        std::memset(&out[at + 22], 0, 4);
        uint32_t crc = OggCrc(&out[at], size);
        std::memcpy(&out[at + 22], &crc, 4);
    }
    return out;
}

size_t ResidentBytes()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f)
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * 4096;
}
} // namespace

// A small valid file of repeated quiet pages claims (and holds) 30 M frames, 120 MB decoded: as a
// sample it keeps its encoded bytes and decodes as it plays; it plays and stays far below that.
TEST_F(FileWriterTest, ASmallVorbisFileOfManyFramesIsKeptCompressedNotDecodedWhole)
{
    // Low-level noise keeps the pages short enough that the clip spans several.
    std::vector<float> quiet = Sine(440, kRate, kRate * 20, 0.01f);
    const std::vector<uint8_t> silent = EncodeVorbis(quiet, 1, kRate, 0.1f);
    const std::vector<uint8_t> ogg = RepeatAudioPages(silent, 30000000);
    ASSERT_FALSE(ogg.empty());
    ASSERT_LT(ogg.size(), size_t(4) << 20);
    // Well-formed: a stream reads the claimed length.
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, ogg, FMOD::MODE_CREATESTREAM, &stream));
    unsigned int claimed = 0;
    ASSERT_EQ(FMOD::OK, stream->getLength(&claimed, FMOD::TIMEUNIT_PCM));
    EXPECT_GE(claimed, 30000000u);
    stream->release();

    const size_t before = ResidentBytes();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD::OK, CreateFromMemory(m_System, ogg, FMOD::MODE_CREATESAMPLE, &sound));
    EXPECT_LT(ResidentBytes() - std::min(before, ResidentBytes()), size_t(80) << 20);
    unsigned int length = 0;
    ASSERT_EQ(FMOD::OK, sound->getLength(&length, FMOD::TIMEUNIT_PCM));
    EXPECT_EQ(claimed, length);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
    Run(5);
    bool playing = false;
    ASSERT_EQ(FMOD::OK, channel->isPlaying(&playing));
    EXPECT_TRUE(playing);
}
