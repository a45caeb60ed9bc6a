#pragma once

// The uncompressed texture formats as cases of the GLES upload tests: how an RGBA colour is
// written as a source pixel of the format and the colour GL shows for it, four colours to write,
// and a source of texels in those colours.

#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>
#include <cstring>
#include <vector>

struct FormatCase
{
    int format;
    int bytesPerPixel;
    // The source pixel of an RGBA colour, and the colour GL shows for it (an independent
    // reference per format).
    void (*encode)(const uint8_t rgba[4], uint8_t* out);
    void (*expect)(const uint8_t rgba[4], uint8_t out[4]);
};

inline uint8_t Q4(uint8_t v) { return (uint8_t)((v >> 4) * 17); }
inline void Same(const uint8_t c[4], uint8_t o[4]) { memcpy(o, c, 4); }
inline void Quantised4(const uint8_t c[4], uint8_t o[4])
{
    for (int i = 0; i < 4; ++i)
        o[i] = Q4(c[i]);
}

const FormatCase kFormats[] = {
    {kTexFormatRGBA32, 4, [](const uint8_t c[4], uint8_t* o) { memcpy(o, c, 4); }, Same},
    {kTexFormatRGB24, 3, [](const uint8_t c[4], uint8_t* o) { memcpy(o, c, 3); },
     [](const uint8_t c[4], uint8_t o[4]) { memcpy(o, c, 3); o[3] = 255; }},
    {kTexFormatRGB565, 2,
     [](const uint8_t c[4], uint8_t* o) {
         const uint16_t v = (uint16_t)(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
         memcpy(o, &v, 2);
     },
     [](const uint8_t c[4], uint8_t o[4]) {
         o[0] = (uint8_t)(((c[0] >> 3) * 527 + 23) >> 6);
         o[1] = (uint8_t)(((c[1] >> 2) * 259 + 33) >> 6);
         o[2] = (uint8_t)(((c[2] >> 3) * 527 + 23) >> 6);
         o[3] = 255;
     }},
    {kTexFormatRGBA4444, 2,
     [](const uint8_t c[4], uint8_t* o) {
         const uint16_t v = (uint16_t)(((c[0] >> 4) << 12) | ((c[1] >> 4) << 8) | ((c[2] >> 4) << 4) | (c[3] >> 4));
         memcpy(o, &v, 2);
     },
     Quantised4},
    {kTexFormatAlpha8, 1, [](const uint8_t c[4], uint8_t* o) { o[0] = c[3]; },
     [](const uint8_t c[4], uint8_t o[4]) { o[0] = o[1] = o[2] = 0; o[3] = c[3]; }},
    // Luminance in the first byte, alpha in the second.
    {kTexFormatChannel16, 2, [](const uint8_t c[4], uint8_t* o) { o[0] = c[0]; o[1] = c[3]; },
     [](const uint8_t c[4], uint8_t o[4]) { o[0] = o[1] = o[2] = c[0]; o[3] = c[3]; }},
    {kTexFormatARGB32, 4, [](const uint8_t c[4], uint8_t* o) { o[0] = c[3]; o[1] = c[0]; o[2] = c[1]; o[3] = c[2]; },
     Same},
    {kTexFormatBGR24, 3, [](const uint8_t c[4], uint8_t* o) { o[0] = c[2]; o[1] = c[1]; o[2] = c[0]; },
     [](const uint8_t c[4], uint8_t o[4]) { memcpy(o, c, 3); o[3] = 255; }},
    // Alpha in bits 12-15, then red, green, blue.
    {kTexFormatARGB4444, 2,
     [](const uint8_t c[4], uint8_t* o) {
         const uint16_t v = (uint16_t)(((c[3] >> 4) << 12) | ((c[0] >> 4) << 8) | ((c[1] >> 4) << 4) | (c[2] >> 4));
         memcpy(o, &v, 2);
     },
     Quantised4},
    {kTexFormatBGRA32, 4, [](const uint8_t c[4], uint8_t* o) { o[0] = c[2]; o[1] = c[1]; o[2] = c[0]; o[3] = c[3]; },
     Same},
    {kTexFormatARGBFloat, 16,
     [](const uint8_t c[4], uint8_t* o) {
         const float f[4] = {c[3] / 255.0f, c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
         memcpy(o, f, 16);
     },
     Same},
};

const uint8_t kColors[4][4] = {{200, 40, 90, 255}, {16, 230, 120, 128}, {250, 250, 10, 60}, {0, 100, 255, 255}};

// The texels of the colours in turn (repeating after four), in the format.
inline std::vector<uint8_t> Encode(const FormatCase& f, int texels = 4)
{
    std::vector<uint8_t> source((size_t)texels * f.bytesPerPixel);
    for (int i = 0; i < texels; ++i)
        f.encode(kColors[i % 4], &source[(size_t)i * f.bytesPerPixel]);
    return source;
}
