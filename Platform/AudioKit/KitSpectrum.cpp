// The audio kit's spectra: the last 2 x count frames of a channel or group (copied under the lock),
// windowed, through a radix-2 FFT run without the lock; magnitudes scaled so that a full-scale
// sine at a bin's centre reads 1.

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>
#include "Platform/AudioKit/KitInternal.h"

namespace FMOD
{
namespace kit
{
namespace
{
float Window(DSP_FFT_WINDOW window, int i, int size)
{
    const double x = double(i) / double(size - 1);
    switch (window)
    {
        case DSP_FFT_WINDOW_TRIANGLE: return float(1.0 - std::fabs(2.0 * x - 1.0));
        case DSP_FFT_WINDOW_HAMMING: return float(0.54 - 0.46 * std::cos(2 * M_PI * x));
        case DSP_FFT_WINDOW_HANNING: return float(0.5 - 0.5 * std::cos(2 * M_PI * x));
        case DSP_FFT_WINDOW_BLACKMAN: return float(0.42 - 0.5 * std::cos(2 * M_PI * x) + 0.08 * std::cos(4 * M_PI * x));
        case DSP_FFT_WINDOW_BLACKMANHARRIS:
            return float(0.35875 - 0.48829 * std::cos(2 * M_PI * x) + 0.14128 * std::cos(4 * M_PI * x) -
                         0.01168 * std::cos(6 * M_PI * x));
        default: return 1.0f;
    }
}

void Transform(std::vector<std::complex<float>>& data)
{
    const size_t n = data.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2 * M_PI / double(length);
        const std::complex<float> unit(float(std::cos(angle)), float(std::sin(angle)));
        for (size_t start = 0; start < n; start += length)
        {
            std::complex<float> w(1, 0);
            for (size_t k = 0; k < length / 2; ++k)
            {
                const std::complex<float> a = data[start + k], b = data[start + k + length / 2] * w;
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
                w *= unit;
            }
        }
    }
}
} // namespace

void AppendHistory(SpectrumHistory& history, const float* stereo, unsigned int n)
{
    for (unsigned int k = 0; k < n; ++k)
    {
        history.frames[2 * history.at] = stereo[2 * k];
        history.frames[2 * history.at + 1] = stereo[2 * k + 1];
        history.at = history.at + 1 < SpectrumHistory::kFrames ? history.at + 1 : 0;
    }
}

bool SpectrumArgumentsValid(const float* spectrum, int count, int channelOffset, DSP_FFT_WINDOW window)
{
    return spectrum && count >= 64 && count <= 8192 && !(count & (count - 1)) && channelOffset >= 0 && channelOffset <= 1 &&
           window >= DSP_FFT_WINDOW_RECT && window <= DSP_FFT_WINDOW_BLACKMANHARRIS;
}

void CopyHistory(const SpectrumHistory& history, int frames, int channelOffset, float* out)
{
    for (int i = 0; i < frames; ++i)
    {
        const unsigned int frame = (history.at + SpectrumHistory::kFrames - unsigned(frames) + unsigned(i)) % SpectrumHistory::kFrames;
        out[i] = history.frames[2 * frame + unsigned(channelOffset)];
    }
}

void ComputeSpectrum(const float* samples, int count, DSP_FFT_WINDOW window, float* spectrum)
{
    const int size = 2 * count;
    std::vector<std::complex<float>> data(static_cast<size_t>(size));
    double windowSum = 0;
    for (int i = 0; i < size; ++i)
    {
        const float w = Window(window, i, size);
        windowSum += w;
        data[size_t(i)] = std::complex<float>(samples[i] * w, 0);
    }
    Transform(data);
    const float scale = windowSum > 0 ? float(2.0 / windowSum) : 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float magnitude = std::abs(data[size_t(i)]) * scale;
        spectrum[i] = magnitude > 1 ? 1.0f : magnitude;
    }
}
} // namespace kit
} // namespace FMOD
