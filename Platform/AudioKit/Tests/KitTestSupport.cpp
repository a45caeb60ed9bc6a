#include "Platform/AudioKit/Tests/KitTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace kittest
{
TempFolder::TempFolder()
{
    char pattern[] = "/tmp/audiokit-XXXXXX";
    char* made = mkdtemp(pattern);
    m_Path = made ? made : "/tmp";
}

TempFolder::~TempFolder()
{
    if (DIR* dir = opendir(m_Path.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlink(File(entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(m_Path.c_str());
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_Name(name)
{
    const char* old = std::getenv(name);
    m_Had = old != nullptr;
    if (old)
        m_Old = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_Had)
        setenv(m_Name, m_Old.c_str(), 1);
    else
        unsetenv(m_Name);
}

namespace
{
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return bytes;
}

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
} // namespace

StereoSignal ReadStereoWav(const std::string& path)
{
    StereoSignal s;
    std::vector<uint8_t> bytes = ReadFile(path);
    EXPECT_GE(bytes.size(), 44u) << path;
    if (bytes.size() < 44)
        return s;
    EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
    uint32_t dataBytes = bytes[40] | (bytes[41] << 8) | (bytes[42] << 16) | (uint32_t(bytes[43]) << 24);
    EXPECT_EQ(dataBytes, bytes.size() - 44) << "the header's data size is rewritten at close";
    for (size_t i = 44; i + 3 < bytes.size(); i += 4)
    {
        s.left.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)) / 32767.0f);
        s.right.push_back(static_cast<int16_t>(bytes[i + 2] | (bytes[i + 3] << 8)) / 32767.0f);
    }
    return s;
}

StereoSignal ReadRawFloatStereo(const std::string& path)
{
    StereoSignal s;
    std::vector<uint8_t> bytes = ReadFile(path);
    for (size_t i = 0; i + 7 < bytes.size(); i += 8)
    {
        float l, r;
        std::memcpy(&l, &bytes[i], 4);
        std::memcpy(&r, &bytes[i + 4], 4);
        s.left.push_back(l);
        s.right.push_back(r);
    }
    return s;
}

std::vector<float> Sine(double frequency, int rate, size_t frames, float amplitude, double phase)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * double(i) / rate + phase));
    return out;
}

double Rms(const std::vector<float>& samples, size_t begin, size_t end)
{
    double sum = 0;
    for (size_t i = begin; i < end && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0;
}

double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

double ZeroCrossingFrequency(const std::vector<float>& samples, size_t begin, size_t end, int rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = begin + 1; i < end && i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
        {
            double t = double(i - 1) + samples[i - 1] / double(samples[i - 1] - samples[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * double(rate) / (last - first) : 0;
}

std::vector<uint8_t> ToPcm16(const std::vector<float>& samples)
{
    std::vector<uint8_t> out;
    for (float v : samples)
        Put(out, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767.0f))), 2);
    return out;
}

std::vector<uint8_t> MakeWav(int formatTag, int channels, int rate, int bits, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put(out, static_cast<uint32_t>(36 + data.size()), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(out, 16, 4);
    Put(out, static_cast<uint32_t>(formatTag), 2);
    Put(out, static_cast<uint32_t>(channels), 2);
    Put(out, static_cast<uint32_t>(rate), 4);
    Put(out, static_cast<uint32_t>(rate * channels * bits / 8), 4);
    Put(out, static_cast<uint32_t>(channels * bits / 8), 2);
    Put(out, static_cast<uint32_t>(bits), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put(out, static_cast<uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

FMOD::RESULT CreateFromMemory(FMOD::System* system, const std::vector<uint8_t>& bytes, FMOD::MODE mode,
                              FMOD::Sound** sound, FMOD::CREATESOUNDEXINFO* info)
{
    FMOD::CREATESOUNDEXINFO local = {};
    if (!info)
        info = &local;
    info->cbsize = sizeof(FMOD::CREATESOUNDEXINFO);
    info->length = static_cast<unsigned int>(bytes.size());
    return system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | FMOD::MODE_OPENMEMORY, info, sound);
}

FMOD::Sound* CreateSampleSound(FMOD::System* system, const std::vector<float>& samples, int rate, FMOD::MODE mode)
{
    FMOD::CREATESOUNDEXINFO info = {};
    info.numchannels = 1;
    info.defaultfrequency = rate;
    info.format = FMOD::SOUND_FORMAT_PCMFLOAT;
    std::vector<uint8_t> bytes(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD::OK, CreateFromMemory(system, bytes, mode | FMOD::MODE_OPENRAW | FMOD::MODE_CREATESAMPLE, &sound, &info));
    return sound;
}

void FileWriterTest::SetUp()
{
    m_Path = m_Folder.File("out.wav");
    ASSERT_EQ(FMOD::OK, FMOD::System_Create(&m_System));
    ASSERT_EQ(FMOD::OK, m_System->setOutput(FMOD::OUTPUTTYPE_FILEWRITER));
    ASSERT_EQ(FMOD::OK, m_System->setSoftwareFormat(kRate, FMOD::SOUND_FORMAT_PCMFLOAT, 2, 8, FMOD::DSP_RESAMPLER_LINEAR));
    ASSERT_EQ(FMOD::OK, m_System->setDSPBufferSize(kBlock, 4));
    ASSERT_EQ(FMOD::OK, m_System->init(100, FMOD::INIT_NORMAL, const_cast<char*>(m_Path.c_str())));
}

void FileWriterTest::TearDown()
{
    if (m_System)
        m_System->release();
}

void FileWriterTest::Run(int updates)
{
    for (int i = 0; i < updates; ++i)
        ASSERT_EQ(FMOD::OK, m_System->update());
}

StereoSignal FileWriterTest::Finish()
{
    EXPECT_EQ(FMOD::OK, m_System->close());
    return ReadStereoWav(m_Path);
}
} // namespace kittest
