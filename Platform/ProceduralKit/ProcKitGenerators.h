#pragma once
// The kit's generators: each fills a width x height RGBA8 image from its resolved parameters.
// Colours are 0..1 floats, written as round(clamp(v) x 255).
#include <cstdint>

#include "Platform/ProceduralKit/ProcKitPackage.h"

struct ProcKitImage;

struct ProcKitGeneratorInput
{
    uint32_t generator = kProcKitUniform;
    float params[kProcKitParamCount][4] = {};
    uint32_t seed = 0;
    float time = 0;
    const ProcKitImage* image = nullptr; // for kProcKitImagePass: RGBA8 level 0, or none (white)
};

// Checker: cell (floor(x t / w) + floor(y t / h)) even gives colour a, odd b, t = max(1, tiles).
// Gradient: colour a + (b - a) (x + 0.5) / w.
// Noise: c = max(1, cells) lattice cells per side, wrapping; lattice values
// ProcKitNoiseLattice(i, j, seed, k) blended bilinearly with smoothstep weights at
// ((x + 0.5) c / w, (y + 0.5) c / h), and linearly between k = floor(time) and k + 1 (a
// negative or non-finite time counts as 0); the colour is low + (high - low) v.
// Image: nearest sample of the image's level 0 at ((x + 0.5) iw / w, (y + 0.5) ih / h).
void ProcKitGenerate(const ProcKitGeneratorInput& input, uint32_t width, uint32_t height, uint8_t* rgba);

// A lattice value in [0, 1]: the low 24 bits of ProcKitHash(i, j, seed, k) / 16777215.
float ProcKitNoiseLattice(uint32_t i, uint32_t j, uint32_t seed, uint32_t k);
// h = i x 0x8DA6B343 ^ j x 0xD8163841 ^ seed x 0xCB1AB31F ^ k x 0x165667B1; then
// h ^= h >> 15; h *= 0x2C1B3C6D; h ^= h >> 12; h *= 0x297A2D39; h ^= h >> 15.
uint32_t ProcKitHash(uint32_t i, uint32_t j, uint32_t seed, uint32_t k);

uint8_t ProcKitUnitToByte(float v);

// Bytes of an image of this format and mip count (0: full chain) at level 0 size w x h.
size_t ProcKitImageBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t mipCount);
uint32_t ProcKitFullMipCount(uint32_t width, uint32_t height);
// Halves an RGBA8 level with a 2 x 2 box filter (an edge of 1 stays 1).
void ProcKitDownsample(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst);
