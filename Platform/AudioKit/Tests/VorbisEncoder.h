#pragma once

// Ogg Vorbis bytes of interleaved float frames, made with libvorbisenc (VBR at a quality).

#include <cstdint>
#include <vector>

namespace kittest
{
std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, int channels, int rate, float quality);
} // namespace kittest
