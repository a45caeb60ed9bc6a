#pragma once

// Texture upload of the ES 3.0 device. Each texture format has one row in a fixed table: uploaded
// natively, converted through the pixel-format blitter to another uncompressed format, or handed
// to GL as compressed blocks. Compressed formats the GPU lacks are decoded in software and
// uploaded as RGBA8. Formats without a row are refused before any GL call, and so is data shorter
// than the levels an upload would read. Every upload binds the texture on unit 0 through the
// device's state block, unpacks with an alignment of 1 and records the texture's GPU memory with
// the memory manager (sub-rectangle updates record nothing). Main thread, ES 3.0 context current.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

struct DeviceStateGLES20;

enum GLES30UploadMode
{
    kGLES30UploadNone = 0,
    kGLES30UploadNative = 1,
    kGLES30UploadConvert = 2,
    kGLES30UploadCompressed = 3
};

// One row of the upload table (all zero for a format without a row).
struct GLES30TextureFormatInfo
{
    int mode;
    unsigned internalFormat;
    unsigned srgbInternalFormat; // 0 = none
    unsigned format;
    unsigned type;
    int convertTo;               // the TextureFormat a converted format becomes
};

// The row of a TextureFormat (the empty row for values outside the table).
const GLES30TextureFormatInfo& GetGLES30TextureFormatInfo(int format);

// "PVRTC", "DXT", "ETC1", "ATC", "ETC2", "EAC", else "UNKNOWN".
const char* GetCompressedFormatFamilyName(int format);

// The upload operations. `owner` is the memory manager's owner of the GPU-memory records. The
// three full uploads answer the bytes now on the GPU for the texture (0 when refused).
int64_t UploadTexture2DGLES30(DeviceStateGLES20& state, const void* owner, TextureID texture, int dimension,
                              const uint8_t* data, int64_t dataSize, int width, int height, int format, int mipCount,
                              int skipLevels, int colorSpace);
void UploadTextureSubData2DGLES30(DeviceStateGLES20& state, TextureID texture, const uint8_t* data, int64_t dataSize,
                                  int mipLevel, int x, int y, int width, int height, int format, int colorSpace);
int64_t UploadTextureCubeGLES30(DeviceStateGLES20& state, const void* owner, TextureID texture, const uint8_t* data,
                                int64_t dataSize, int bytesPerFace, int size, int format, int mipCount, int colorSpace);
int64_t UploadTexture3DGLES30(DeviceStateGLES20& state, const void* owner, TextureID texture, const uint8_t* data,
                              int64_t dataSize, int width, int height, int depth, int format, int mipCount);

// The conversion and decompression warnings print once per format per run; tests start afresh.
void ResetTextureUploadWarningsGLES30();
