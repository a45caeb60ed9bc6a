#pragma once

// The channel reorders and conversions both GLES devices run on texture data before GL takes it:
// one pass over tightly packed pixels, SSE2 where the build has it, with a scalar twin that gives
// the same bytes (the tests compare the two, and both with the generic blitter). Formats are
// TextureFormat numbers.

#include <cstddef>
#include <cstdint>

enum UploadSwizzleGLES
{
    kUploadSwizzleNone = 0,
    kUploadSwizzleARGB32ToRGBA32,      // A R G B bytes -> R G B A
    kUploadSwizzleBGRA32ToRGBA32,      // B G R A bytes -> R G B A
    kUploadSwizzleBGR24ToRGB24,        // B G R -> R G B
    kUploadSwizzleRGB24ToRGBA32,       // R G B -> R G B 255
    kUploadSwizzleARGB4444ToRGBA4444,  // 16-bit A R G B nibbles (alpha on top) -> R G B A
    kUploadSwizzleARGBFloatToRGBAHalf, // 32-bit floats A R G B -> 16-bit half floats R G B A
    kUploadSwizzleARGBFloatToRGBAFloat // 32-bit floats A R G B -> R G B A
};

// The kernel that turns pixels of format from into pixels of format to; kUploadSwizzleNone when
// there is none (the caller blits). The two float kernels are chosen by the caller: formats do
// not tell a half-float RGBA from a float one.
UploadSwizzleGLES FindUploadSwizzleGLES(int from, int to);
// Bytes per output pixel of the kernel.
int UploadSwizzleOutputBytesGLES(UploadSwizzleGLES swizzle);

// pixels tightly packed pixels of src into dst (which holds pixels * output bytes). The buffers
// must not overlap.
void RunUploadSwizzleGLES(UploadSwizzleGLES swizzle, const uint8_t* src, size_t pixels, uint8_t* dst);
// The scalar twin (the reference of the tests and the path of builds without SSE2).
void RunUploadSwizzleScalarGLES(UploadSwizzleGLES swizzle, const uint8_t* src, size_t pixels, uint8_t* dst);

// One float as a half float: rounds half up on the dropped bits, flushes below the smallest
// subnormal to signed zero, saturates to infinity, keeps NaN a (quiet) NaN.
uint16_t FloatToHalfGLES(float value);

#include <vector>

// Pixels of width x height in format from as tightly packed pixels of format to, in out: through
// the kernel when there is one, else through the generic blitter. Answers out's data.
const uint8_t* ConvertPixelsForUploadGLES(const uint8_t* src, int width, int height, int from, int to,
                                          std::vector<uint8_t>& out);
// ARGBFloat pixels as RGBA half floats (the ES 2.0 upload) or RGBA floats (the ES 3.0 upload).
const uint8_t* ConvertARGBFloatForUploadGLES(const uint8_t* src, size_t pixels, bool toHalf, std::vector<uint8_t>& out);

// The conversion scratch of the uploads (main thread): its capacity is kept between uploads, so
// a steady stream of converted uploads allocates (and faults in) no new pages.
std::vector<uint8_t>& GetUploadScratchGLES();

// A converted level uploaded in strips of rows that stay in the caches: the level is specified
// without data, then each strip is converted into a small scratch and handed over with
// glTexSubImage2D, so the pixels cross memory once on each side instead of twice. False (nothing
// done) when the conversion has no kernel or the level is small; the caller converts and uploads
// the level whole then. Rows are tightly packed in both formats (unpack alignment 1).
bool UploadConvertedLevelInStripsGLES(unsigned target, int level, int internalFormat, int width, int height,
                                      unsigned glFormat, unsigned glType, int from, int to, const uint8_t* src);
