#pragma once

// Pixel buffers, sample buffers and the OpenGL ES video texture cache, in the shape of the
// platform's Core Video calls. Pixel buffers are 32-bit BGRA (format 1111970369) with a lockable
// base address and reference counts (any thread). The texture cache belongs to a GL context's
// sharegroup and runs on the thread whose context is current: a texture made from a pixel buffer
// is a GL texture filled by an upload of the buffer (GL_BGRA_EXT), not the buffer itself, and is
// reported not flipped. Flushing deletes the GL names of textures no longer held.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class EAGLContext;

enum
{
    kCVReturnSuccess = 0,
    kCVReturnInvalidArgument = -6661,
    kCVReturnAllocationFailed = -6662,
    kCVReturnPixelBufferNotOpenGLCompatible = -6683,
    kCVPixelFormatType_32BGRA = 1111970369,
};

struct CVPixelBuffer
{
    int width = 0;
    int height = 0;
    size_t bytesPerRow = 0;
    std::vector<uint8_t> pixels;
    std::atomic<int> references{1};
    std::atomic<int> locks{0};
};

// Sides 1 to 8192; kCVReturnInvalidArgument otherwise.
int CVPixelBufferCreate(int width, int height, int pixelFormat, CVPixelBuffer** out);
CVPixelBuffer* CVPixelBufferRetain(CVPixelBuffer* buffer);
void CVPixelBufferRelease(CVPixelBuffer* buffer);
int CVPixelBufferLockBaseAddress(CVPixelBuffer* buffer);
int CVPixelBufferUnlockBaseAddress(CVPixelBuffer* buffer);
// Null unless the base address is locked.
uint8_t* CVPixelBufferGetBaseAddress(CVPixelBuffer* buffer);
int CVPixelBufferGetWidth(const CVPixelBuffer* buffer);
int CVPixelBufferGetHeight(const CVPixelBuffer* buffer);
size_t CVPixelBufferGetBytesPerRow(const CVPixelBuffer* buffer);

// A video sample: an image buffer and its presentation time (nanoseconds).
struct CMSampleBuffer
{
    CVPixelBuffer* imageBuffer = nullptr; // retained
    int64_t presentationTime = 0;
    std::atomic<int> references{1};
};
CMSampleBuffer* CMSampleBufferCreateForImageBuffer(CVPixelBuffer* buffer, int64_t presentationTime);
CMSampleBuffer* CMSampleBufferRetain(CMSampleBuffer* sample);
void CMSampleBufferRelease(CMSampleBuffer* sample);
CVPixelBuffer* CMSampleBufferGetImageBuffer(CMSampleBuffer* sample);
int64_t CMSampleBufferGetPresentationTimeStamp(const CMSampleBuffer* sample);

struct CVOpenGLESTextureCache;
struct CVOpenGLESTexture;

// Fails with kCVReturnAllocationFailed when the device profile says so ("videoTextureCache = fail")
// or SetCVTextureCacheFailureForTests is set. A null context means the thread's current GL context.
int CVOpenGLESTextureCacheCreate(EAGLContext* context, CVOpenGLESTextureCache** out);
void CVOpenGLESTextureCacheRelease(CVOpenGLESTextureCache* cache);
void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache* cache, int flags);
int CVOpenGLESTextureCacheCreateTextureFromImage(CVOpenGLESTextureCache* cache, CVPixelBuffer* buffer,
                                                 unsigned target, int internalFormat, int width, int height,
                                                 unsigned format, unsigned type, int plane,
                                                 CVOpenGLESTexture** out);
void CVOpenGLESTextureRelease(CVOpenGLESTexture* texture);
unsigned CVOpenGLESTextureGetName(const CVOpenGLESTexture* texture);
bool CVOpenGLESTextureIsFlipped(const CVOpenGLESTexture* texture);
// GL names the cache still owns (held textures plus released ones not yet flushed).
size_t CVOpenGLESTextureCacheLiveNameCount(const CVOpenGLESTextureCache* cache);

void SetCVTextureCacheFailureForTests(bool fail);
