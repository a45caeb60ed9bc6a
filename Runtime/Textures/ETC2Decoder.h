#pragma once

// Software decoders of the ETC2 block formats into 32-bit RGBA pixels (R, G, B, A bytes), used
// when the device cannot sample a block format itself. The source holds ceil(width / 4) x
// ceil(height / 4) blocks in row order (8 bytes each; 16 for RGBA8: an EAC alpha block, then an
// ETC2 RGB block), exactly CalculateImageSize bytes, and nothing past it is read. Destination rows
// are destinationWidth * 4 bytes apart; only pixels inside destinationWidth x destinationHeight are
// written, so partial blocks at the right and bottom edges write only what they cover.
// Callers check the source length against the image-size rules before calling.

#include <cstdint>

// ETC2 RGB8 (individual, differential, T, H and planar modes); alpha 255.
void DecompressETC2RGB(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                       int destinationHeight);
// ETC2 RGB8 with punch-through alpha: each pixel's alpha is 0 or 255.
void DecompressETC2RGBA1(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                         int destinationHeight);
// ETC2 RGBA8: EAC alpha block followed by an ETC2 RGB block.
void DecompressETC2RGBA8(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                         int destinationHeight);
