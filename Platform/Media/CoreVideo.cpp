#include "Platform/Media/CoreVideo.h"

#include "Platform/Host/HostDevice.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <mutex>

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace
{
std::atomic<bool> s_FailCacheForTests{false};

bool CacheCallsFail()
{
    return s_FailCacheForTests.load() || HostDevice::Current().GetProfile().failVideoTextureCache;
}
}

int CVPixelBufferCreate(int width, int height, int pixelFormat, CVPixelBuffer** out)
{
    if (!out)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (width < 1 || height < 1 || width > 8192 || height > 8192 || pixelFormat != kCVPixelFormatType_32BGRA)
        return kCVReturnInvalidArgument;
    CVPixelBuffer* buffer = new CVPixelBuffer;
    buffer->width = width;
    buffer->height = height;
    buffer->bytesPerRow = size_t(width) * 4;
    buffer->pixels.assign(buffer->bytesPerRow * size_t(height), 0);
    *out = buffer;
    return kCVReturnSuccess;
}

CVPixelBuffer* CVPixelBufferRetain(CVPixelBuffer* buffer)
{
    if (buffer)
        buffer->references.fetch_add(1, std::memory_order_relaxed);
    return buffer;
}

void CVPixelBufferRelease(CVPixelBuffer* buffer)
{
    if (buffer && buffer->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete buffer;
}

int CVPixelBufferLockBaseAddress(CVPixelBuffer* buffer)
{
    if (!buffer)
        return kCVReturnInvalidArgument;
    buffer->locks.fetch_add(1);
    return kCVReturnSuccess;
}

int CVPixelBufferUnlockBaseAddress(CVPixelBuffer* buffer)
{
    if (!buffer || buffer->locks.load() == 0)
        return kCVReturnInvalidArgument;
    buffer->locks.fetch_sub(1);
    return kCVReturnSuccess;
}

uint8_t* CVPixelBufferGetBaseAddress(CVPixelBuffer* buffer)
{
    return buffer && buffer->locks.load() > 0 ? buffer->pixels.data() : nullptr;
}

int CVPixelBufferGetWidth(const CVPixelBuffer* buffer)
{
    return buffer ? buffer->width : 0;
}

int CVPixelBufferGetHeight(const CVPixelBuffer* buffer)
{
    return buffer ? buffer->height : 0;
}

size_t CVPixelBufferGetBytesPerRow(const CVPixelBuffer* buffer)
{
    return buffer ? buffer->bytesPerRow : 0;
}

CMSampleBuffer* CMSampleBufferCreateForImageBuffer(CVPixelBuffer* buffer, int64_t presentationTime)
{
    CMSampleBuffer* sample = new CMSampleBuffer;
    sample->imageBuffer = CVPixelBufferRetain(buffer);
    sample->presentationTime = presentationTime;
    return sample;
}

CMSampleBuffer* CMSampleBufferRetain(CMSampleBuffer* sample)
{
    if (sample)
        sample->references.fetch_add(1, std::memory_order_relaxed);
    return sample;
}

void CMSampleBufferRelease(CMSampleBuffer* sample)
{
    if (sample && sample->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        CVPixelBufferRelease(sample->imageBuffer);
        delete sample;
    }
}

CVPixelBuffer* CMSampleBufferGetImageBuffer(CMSampleBuffer* sample)
{
    return sample ? sample->imageBuffer : nullptr;
}

int64_t CMSampleBufferGetPresentationTimeStamp(const CMSampleBuffer* sample)
{
    return sample ? sample->presentationTime : 0;
}

// The cache keeps every GL name it made; a released texture's name is deleted by the next flush
// (the platform recycles texture memory the same way).
struct CVOpenGLESTextureCache
{
    EAGLContext* context = nullptr;
    std::vector<CVOpenGLESTexture*> held;
    std::vector<GLuint> released;
};

struct CVOpenGLESTexture
{
    CVOpenGLESTextureCache* cache = nullptr;
    GLuint name = 0;
};

int CVOpenGLESTextureCacheCreate(EAGLContext* context, CVOpenGLESTextureCache** out)
{
    if (!out)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (CacheCallsFail())
        return kCVReturnAllocationFailed;
    CVOpenGLESTextureCache* cache = new CVOpenGLESTextureCache;
    cache->context = context;
    *out = cache;
    return kCVReturnSuccess;
}

void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache* cache, int)
{
    if (!cache || cache->released.empty())
        return;
    glDeleteTextures(GLsizei(cache->released.size()), cache->released.data());
    cache->released.clear();
}

void CVOpenGLESTextureCacheRelease(CVOpenGLESTextureCache* cache)
{
    if (!cache)
        return;
    // Textures still held outlive the cache's bookkeeping: they are detached and delete their own names.
    for (CVOpenGLESTexture* texture : cache->held)
        texture->cache = nullptr;
    CVOpenGLESTextureCacheFlush(cache, 0);
    delete cache;
}

int CVOpenGLESTextureCacheCreateTextureFromImage(CVOpenGLESTextureCache* cache, CVPixelBuffer* buffer,
                                                 unsigned target, int internalFormat, int width, int height,
                                                 unsigned format, unsigned type, int plane,
                                                 CVOpenGLESTexture** out)
{
    if (!out)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (!cache || !buffer || target != GL_TEXTURE_2D || plane != 0 || width != buffer->width ||
        height != buffer->height || format != GL_BGRA_EXT || type != GL_UNSIGNED_BYTE)
        return kCVReturnInvalidArgument;
    if (internalFormat != GL_RGBA && internalFormat != GL_BGRA_EXT)
        return kCVReturnPixelBufferNotOpenGLCompatible;
    if (CacheCallsFail())
        return kCVReturnAllocationFailed;

    // The upload leaves the caller's binding and unpack alignment as they were.
    GLint previous = 0, alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // BGRA8888 takes BGRA as its internal format too.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                 buffer->pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    if (glGetError() != GL_NO_ERROR)
    {
        glDeleteTextures(1, &name);
        return kCVReturnPixelBufferNotOpenGLCompatible;
    }
    CVOpenGLESTexture* texture = new CVOpenGLESTexture;
    texture->cache = cache;
    texture->name = name;
    cache->held.push_back(texture);
    *out = texture;
    return kCVReturnSuccess;
}

void CVOpenGLESTextureRelease(CVOpenGLESTexture* texture)
{
    if (!texture)
        return;
    if (CVOpenGLESTextureCache* cache = texture->cache)
    {
        for (size_t i = 0; i < cache->held.size(); ++i)
        {
            if (cache->held[i] == texture)
            {
                cache->held.erase(cache->held.begin() + long(i));
                break;
            }
        }
        cache->released.push_back(texture->name);
    }
    else
        glDeleteTextures(1, &texture->name);
    delete texture;
}

unsigned CVOpenGLESTextureGetName(const CVOpenGLESTexture* texture)
{
    return texture ? texture->name : 0;
}

bool CVOpenGLESTextureIsFlipped(const CVOpenGLESTexture*)
{
    return false;
}

size_t CVOpenGLESTextureCacheLiveNameCount(const CVOpenGLESTextureCache* cache)
{
    return cache ? cache->held.size() + cache->released.size() : 0;
}

void SetCVTextureCacheFailureForTests(bool fail)
{
    s_FailCacheForTests.store(fail);
}
