#pragma once
// Block encoders of the kit's output formats, from one RGBA8 level to its blocks: DXT1 (colour
// end points from the block's channel extremes), DXT5 (the same colour with interpolated alpha),
// ETC1 (individual mode, the halves' averages, the best table) and PVRTC 4-bit (both colours of a
// block its average, modulation from the pixel's brightness against it).
#include <cstddef>
#include <cstdint>

// Writes ProcKitImageBytes(format, w, h, 1) bytes to out; false for an unknown format.
bool ProcKitEncodeLevel(uint32_t format, const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out);
