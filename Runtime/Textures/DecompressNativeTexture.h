#pragma once

// Software decoding of block formats the GPU may lack: PVRTC at 2 and 4 bits per pixel is decoded
// here; ETC2 RGB8, ETC2 punch-through alpha and ETC2 RGBA8 go to the texture code's decoders.
// The output is width x height pixels of bytes R, G, B, A; row y starts at pixel rowLength x y.
// Callers check the data against CalculateImageSize first: the decoders read no more than that.

#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

// extra is the destination's height in rows for the ETC2 formats (PVRTC does not use it).
// True when the format is decoded (the image was written); false leaves the destination untouched.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint8_t* data,
                                   int rowLength, int extra, uint8_t* destination);
// The same with an unused argument in fourth position.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, int unused, const uint8_t* data,
                                   int rowLength, int extra, uint8_t* destination);

// The PVRTC decoder itself (bitsPerPixel 2 or 4); works on the stack only.
void DecompressPVRTC(const uint8_t* data, int width, int height, int bitsPerPixel, int rowLength,
                     uint8_t* destination);
