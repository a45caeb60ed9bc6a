// Every reader of outside bytes (RIFF WAV, raw PCM, Ogg Vorbis) fed truncations at every 97th
// byte, single flipped bytes, oversized and zero counts and a missing Ogg page: each input is
// refused with the bad-file or format code or decodes what is complete, never reads past the bytes
// given (ASan) and never allocates more sample memory than the bytes justify.

#include <memory>
#include "Platform/AudioKit/Tests/KitTestSupport.h"
#include "Platform/AudioKit/Tests/VorbisEncoder.h"

using namespace kittest;

namespace
{
unsigned int g_LargestSample = 0;

void* TrackAlloc(unsigned int size, FMOD::MEMORY_TYPE type, const char*)
{
    if (type == FMOD::MEMORY_SAMPLEDATA && size > g_LargestSample)
        g_LargestSample = size;
    return std::malloc(size);
}
void* TrackRealloc(void* block, unsigned int size, FMOD::MEMORY_TYPE type, const char*)
{
    if (type == FMOD::MEMORY_SAMPLEDATA && size > g_LargestSample)
        g_LargestSample = size;
    return std::realloc(block, size);
}
void TrackFree(void* block, FMOD::MEMORY_TYPE, const char*) { std::free(block); }

void PutLE(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

class LoaderFuzz : public FileWriterTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(FMOD::OK, FMOD::Memory_Initialize(nullptr, 0, &TrackAlloc, &TrackRealloc, &TrackFree, FMOD::MEMORY_ALL));
        FileWriterTest::SetUp();
    }
    void TearDown() override
    {
        FileWriterTest::TearDown();
        FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0);
    }

    // Loads the bytes (from a block of exactly their size) in one mode; plays streams a little.
    FMOD::RESULT Load(const std::vector<uint8_t>& bytes, FMOD::MODE mode, unsigned int* frames = nullptr)
    {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
        if (!bytes.empty())
            std::memcpy(exact.get(), bytes.data(), bytes.size());
        FMOD::CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(bytes.size());
        FMOD::Sound* sound = nullptr;
        g_LargestSample = 0;
        FMOD::RESULT result = m_System->createSound(reinterpret_cast<const char*>(exact.get()), mode | FMOD::MODE_OPENMEMORY, &info, &sound);
        if (result == FMOD::OK)
        {
            if (frames)
                sound->getLength(frames, FMOD::TIMEUNIT_PCM);
            FMOD::Channel* channel;
            EXPECT_EQ(FMOD::OK, m_System->playSound(FMOD::CHANNEL_FREE, sound, false, &channel));
            Run(3);
            sound->release();
        }
        return result;
    }

    void ExpectRefusedOrDecoded(const std::vector<uint8_t>& bytes, bool boundedByInput, const std::string& what)
    {
        const FMOD::MODE modes[] = {FMOD::MODE_CREATESAMPLE, FMOD::MODE_CREATESTREAM, FMOD::MODE_CREATECOMPRESSEDSAMPLE};
        for (FMOD::MODE mode : modes)
        {
            FMOD::RESULT result = Load(bytes, mode);
            EXPECT_TRUE(result == FMOD::OK || result == FMOD::ERR_FILE_BAD || result == FMOD::ERR_FORMAT)
                << what << ", mode " << mode << ": " << FMOD::ErrorString(result);
            if (boundedByInput)
                EXPECT_LE(g_LargestSample, bytes.size()) << what << ": sample memory beyond the bytes given";
        }
    }
};

// 2000 stereo frames.
std::vector<uint8_t> SampleWav() { return MakeWav(1, 2, kRate, 16, ToPcm16(Sine(440, kRate, 4000, 0.5f))); }
std::vector<uint8_t> SampleOgg() { return EncodeVorbis(Sine(700, kRate, kRate / 2, 0.5f), 1, kRate, 0.5f); }

TEST_F(LoaderFuzz, TruncationsAtEvery97thByteAreRefusedOrDecodeWhatIsComplete)
{
    const std::vector<uint8_t> inputs[2] = {SampleWav(), SampleOgg()};
    for (int which = 0; which < 2; ++which)
        for (size_t cut = 97; cut < inputs[which].size(); cut += 97)
        {
            std::vector<uint8_t> cutBytes(inputs[which].begin(), inputs[which].begin() + cut);
            ExpectRefusedOrDecoded(cutBytes, which == 0, (which ? "ogg" : "wav") + std::string(" cut at ") + std::to_string(cut));
        }
}

TEST_F(LoaderFuzz, SingleFlippedBytesAreRefusedOrDecode)
{
    const std::vector<uint8_t> inputs[2] = {SampleWav(), SampleOgg()};
    for (int which = 0; which < 2; ++which)
    {
        const std::vector<uint8_t>& good = inputs[which];
        for (size_t at = 0; at < good.size(); at += at < 64 ? 1 : 97)
        {
            std::vector<uint8_t> bad = good;
            bad[at] ^= 0xA5;
            ExpectRefusedOrDecoded(bad, which == 0, (which ? "ogg" : "wav") + std::string(" flipped at ") + std::to_string(at));
        }
    }
}

struct HeaderCase
{
    const char* name;
    size_t offset;
    uint32_t value;
    int width;
    FMOD::RESULT expected;
};

class LoaderFuzzHeaders : public LoaderFuzz, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P(LoaderFuzzHeaders, AWrongHeaderFieldGivesItsResult)
{
    const HeaderCase& c = GetParam();
    std::vector<uint8_t> wav = SampleWav();
    PutLE(wav, c.offset, c.value, c.width);
    for (FMOD::MODE mode : {FMOD::MODE_CREATESAMPLE, FMOD::MODE_CREATESTREAM})
    {
        unsigned int frames = 0;
        EXPECT_EQ(c.expected, Load(wav, mode, &frames)) << "mode " << mode;
        if (c.expected == FMOD::OK)
            EXPECT_EQ(2000u, frames) << "a size field larger than the file reads the frames present";
        EXPECT_LE(g_LargestSample, wav.size());
    }
}

INSTANTIATE_TEST_SUITE_P(AudioKit, LoaderFuzzHeaders,
                         ::testing::Values(HeaderCase{"RiffSizeHuge", 4, 0xFFFFFFF0u, 4, FMOD::OK},
                                           HeaderCase{"DataSizeHuge", 40, 0xFFFFFFF0u, 4, FMOD::OK},
                                           HeaderCase{"FmtSizeHuge", 16, 0xFFFFFFF0u, 4, FMOD::ERR_FILE_BAD},
                                           HeaderCase{"NoChannels", 22, 0, 2, FMOD::ERR_FILE_BAD},
                                           HeaderCase{"NineChannels", 22, 9, 2, FMOD::ERR_FORMAT},
                                           HeaderCase{"RateZero", 24, 0, 4, FMOD::ERR_FILE_BAD},
                                           HeaderCase{"TwelveBits", 34, 12, 2, FMOD::ERR_FORMAT},
                                           HeaderCase{"CompressedTag", 20, 2, 2, FMOD::ERR_FORMAT}),
                         [](const ::testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.name); });

TEST_F(LoaderFuzz, TwentyFourBitDataOfAnOddLengthKeepsItsWholeFrames)
{
    std::vector<uint8_t> data(3 * 100 + 2, 0x11);
    std::vector<uint8_t> wav = MakeWav(1, 1, kRate, 24, data);
    unsigned int frames = 0;
    EXPECT_EQ(FMOD::OK, Load(wav, FMOD::MODE_CREATESAMPLE, &frames));
    EXPECT_EQ(100u, frames);
    EXPECT_EQ(FMOD::OK, Load(wav, FMOD::MODE_CREATESTREAM, &frames));
    EXPECT_EQ(100u, frames);
}

TEST_F(LoaderFuzz, AnOggStreamWithoutItsSecondPageIsRefused)
{
    std::vector<uint8_t> ogg = SampleOgg();
    // Pages: "OggS", 27 header bytes, the segment table, then the body the table sums to.
    std::vector<size_t> starts;
    for (size_t at = 0; at + 27 <= ogg.size();)
    {
        ASSERT_EQ(0, std::memcmp(&ogg[at], "OggS", 4)) << at;
        starts.push_back(at);
        size_t segments = ogg[at + 26], body = 0;
        for (size_t s = 0; s < segments; ++s)
            body += ogg[at + 27 + s];
        at += 27 + segments + body;
    }
    ASSERT_GE(starts.size(), 3u);
    std::vector<uint8_t> missing(ogg.begin(), ogg.begin() + starts[1]);
    missing.insert(missing.end(), ogg.begin() + starts[2], ogg.end());
    for (FMOD::MODE mode : {FMOD::MODE_CREATESAMPLE, FMOD::MODE_CREATESTREAM, FMOD::MODE_CREATECOMPRESSEDSAMPLE})
    {
        FMOD::RESULT result = Load(missing, mode);
        EXPECT_TRUE(result == FMOD::ERR_FILE_BAD || result == FMOD::ERR_FORMAT) << FMOD::ErrorString(result);
    }
}

TEST_F(LoaderFuzz, RawPcmNeedsAFormatAndKeepsWholeFrames)
{
    std::vector<uint8_t> bytes(1001, 0x40);
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned int>(bytes.size());
    FMOD::Sound* sound = nullptr;
    const char* data = reinterpret_cast<const char*>(bytes.data());
    const FMOD::MODE raw = FMOD::MODE_OPENMEMORY | FMOD::MODE_OPENRAW;
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, m_System->createSound(data, raw, &info, &sound)) << "no format";
    info.numchannels = 2;
    info.defaultfrequency = kRate;
    info.format = FMOD::SOUND_FORMAT_PCM16;
    ASSERT_EQ(FMOD::OK, m_System->createSound(data, raw, &info, &sound));
    unsigned int frames;
    ASSERT_EQ(FMOD::OK, sound->getLength(&frames, FMOD::TIMEUNIT_PCM));
    EXPECT_EQ(250u, frames);
    info.numchannels = 9;
    EXPECT_EQ(FMOD::ERR_INVALID_PARAM, m_System->createSound(data, raw, &info, &sound));
}
} // namespace
