#pragma once

// PNG and JPEG coding in memory over libpng and libjpeg-turbo. Engine images keep row 0 at the
// bottom; the files store the top row first, so encoders write row height-1 first and decoders
// store the first row they read in row height-1. Decoded images arrive as ARGB32 (PNG) or RGB24
// (JPEG) in the texture's own pixels. Sides above 10000 pixels are refused before any pixel memory
// is allocated. Encoders may run on any thread; the loaders change a texture and run on the main
// thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Textures/Image.h"

#include <string>

class Texture2D;

// 8 x 8 RGB24, row 0 first: a red question mark on white seen with row 7 at the top.
extern const uint8_t kMissingImagePlaceholder[192];
constexpr int kJPGEncodeQuality = 50;

// Appends a PNG file (zlib level 1); false when the image cannot be converted (no pixels, a
// float format) or libpng fails. Bytes appended before a libpng failure stay in the array.
bool ConvertImageToPNGBuffer(const ImageReference& image, DynamicArray<uint8_t>& bytes);
// An RGBA32 image as an RGB PNG, the bytes ConvertImageToPNGBuffer writes for its RGB24 copy; the
// encoder skips the alpha bytes, so no copy is made. False for other formats.
bool ConvertRGBA32ImageToRGBPNGBuffer(const ImageReference& image, DynamicArray<uint8_t>& bytes);
// Appends a sequential JPEG file at quality 50; false, with nothing appended, when the image
// cannot be converted or the library reports an error.
bool ConvertImageToJPGBuffer(const ImageReference& image, DynamicArray<uint8_t>& bytes);
// Encodes and replaces the file through "<path>.tmp" and a rename; a failure leaves an existing
// file as it was.
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);

// Decodes JPEG or PNG bytes into the texture, resizing and reformatting it when needed. Bytes
// that neither decoder accepts leave the 8 x 8 placeholder and still report success (with a
// warning for non-empty data); false only when the texture ends in a DXT format.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const uint8_t* data, int size, bool compress = false,
                                 int makeNoLongerReadable = 0);
// Test seam: sees every LoadMemoryBufferIntoTexture call's texture and compression request before
// the load (the request has no effect on these devices, so callers' requests are checked here).
typedef void (*ImageLoadRequestObserver)(const Texture2D& texture, bool compress);
void SetImageLoadRequestObserver(ImageLoadRequestObserver observer);
bool LoadJPGIntoTexture(Texture2D& texture, const uint8_t* data, int size);
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, int size);
