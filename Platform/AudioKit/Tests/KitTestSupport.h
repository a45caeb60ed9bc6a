#pragma once

// Helpers of the audio kit's tests: a system on the file writer whose output is read back,
// synthesized signals, level and pitch measures, and WAV bytes made in the test.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/AudioKit/AudioKit.h"

namespace kittest
{
const int kRate = 48000;
const unsigned int kBlock = 1024;

// A fresh temporary folder, removed with its files at destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Sets (or, with null, clears) an environment variable for a scope and restores it after.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();

private:
    const char* m_Name;
    bool m_Had = false;
    std::string m_Old;
};

struct StereoSignal
{
    std::vector<float> left, right;
    size_t Frames() const { return left.size(); }
};

// A 16-bit stereo WAV file (the file writer's output).
StereoSignal ReadStereoWav(const std::string& path);
// Raw interleaved float stereo (SDL's disk driver output).
StereoSignal ReadRawFloatStereo(const std::string& path);

std::vector<float> Sine(double frequency, int rate, size_t frames, float amplitude, double phase = 0);
double Rms(const std::vector<float>& samples, size_t begin, size_t end);
double Decibels(double ratio);
// Frequency from the positive-going zero crossings of samples [begin, end).
double ZeroCrossingFrequency(const std::vector<float>& samples, size_t begin, size_t end, int rate);

// Little-endian 16-bit PCM frames of float samples.
std::vector<uint8_t> ToPcm16(const std::vector<float>& samples);
// A RIFF WAV image: header and the given data bytes.
std::vector<uint8_t> MakeWav(int formatTag, int channels, int rate, int bits, const std::vector<uint8_t>& data);

// Creates a sound from memory.
FMOD::RESULT CreateFromMemory(FMOD::System* system, const std::vector<uint8_t>& bytes, FMOD::MODE mode,
                              FMOD::Sound** sound, FMOD::CREATESOUNDEXINFO* info = nullptr);
// A mono float sample sound from samples (raw PCM in memory).
FMOD::Sound* CreateSampleSound(FMOD::System* system, const std::vector<float>& samples, int rate,
                               FMOD::MODE mode = FMOD::MODE_LOOP_OFF | FMOD::MODE_2D);

// A system on the file writer at 48,000 Hz and blocks of 1024, writing into a temporary file.
class FileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // n updates: n blocks mixed and written.
    void Run(int updates);
    // Closes the system (the header is rewritten) and reads the file back.
    StereoSignal Finish();

    TempFolder m_Folder;
    std::string m_Path;
    FMOD::System* m_System = nullptr;
};
} // namespace kittest
