#include "Classes/Vorel/CMVideoSampling.h"

#include "Classes/AppState/ApplicationState.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/GlesHelper.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

#include <cstdio>
#include <cstring>

namespace
{
const unsigned kGLBGRA = 0x80E1;
}

bool IsCVTextureCacheSupported()
{
    return GetSystemVersionFlag(kSystemVersion50);
}

CVOpenGLESTextureCache* CreateCVTextureCache()
{
    if (!IsCVTextureCacheSupported())
        return nullptr;
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    EAGLContext* context = main && main->GetSurface().context ? main->GetSurface().context
                                                              : EAGLContext::GetCurrentContext();
    CVOpenGLESTextureCache* cache = nullptr;
    int err = CVOpenGLESTextureCacheCreate(context, &cache);
    if (err != kCVReturnSuccess)
    {
        printf("Error at CVOpenGLESTextureCacheCreate: %d\n", err);
        return nullptr;
    }
    return cache;
}

void FlushCVTextureCache(CVOpenGLESTextureCache* cache)
{
    if (IsCVTextureCacheSupported() && cache)
        CVOpenGLESTextureCacheFlush(cache, 0);
}

CVOpenGLESTexture* CreateTextureFromCVTextureCache(CVOpenGLESTextureCache* cache, CVPixelBuffer* buffer, int width,
                                                   int height, unsigned format, int internalFormat, unsigned type)
{
    if (!IsCVTextureCacheSupported() || !cache || !buffer)
        return nullptr;
    CVOpenGLESTexture* texture = nullptr;
    int err = CVOpenGLESTextureCacheCreateTextureFromImage(cache, buffer, GL_TEXTURE_2D, internalFormat, width, height,
                                                           format, type, 0, &texture);
    if (err != kCVReturnSuccess)
    {
        printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", err);
        return nullptr;
    }
    return texture;
}

unsigned GetCVTextureName(CVOpenGLESTexture* texture)
{
    if (!IsCVTextureCacheSupported() || !texture)
        return 0;
    return CVOpenGLESTextureGetName(texture);
}

CVPixelBuffer* CreateCVPixelBuffer(int width, int height)
{
    CVPixelBuffer* buffer = nullptr;
    CVPixelBufferCreate(width, height, kCVPixelFormatType_32BGRA, &buffer);
    return buffer;
}

CVOpenGLESTexture* CreateCVPixelBufferAndTexture(CVOpenGLESTextureCache* cache, int width, int height,
                                                 CVPixelBuffer** outBuffer)
{
    CVPixelBuffer* buffer = CreateCVPixelBuffer(width, height);
    if (outBuffer)
        *outBuffer = buffer;
    return CreateTextureFromCVTextureCache(cache, buffer, width, height, kGLBGRA, GL_RGBA, GL_UNSIGNED_BYTE);
}

void InitializeVideoSampling(CMVideoSampling* sampling)
{
    memset(sampling, 0, sizeof(*sampling));
    if (IsCVTextureCacheSupported())
        sampling->cvTextureCache = CreateCVTextureCache();
    else
    {
        GLES().GenTextures(2, sampling->glTex);
        VOREL_CHECK_GL_ERROR();
    }
}

void UninitializeVideoSampling(CMVideoSampling* sampling)
{
    if (sampling->cvTextureCacheTexture)
    {
        CVOpenGLESTextureRelease(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
    }
    if (sampling->cvTextureCache)
    {
        CVOpenGLESTextureCacheRelease(sampling->cvTextureCache);
        sampling->cvTextureCache = nullptr;
    }
    if (sampling->glTex[0] || sampling->glTex[1])
    {
        GLES().DeleteTextures(2, sampling->glTex);
        VOREL_CHECK_GL_ERROR();
        sampling->glTex[0] = sampling->glTex[1] = 0;
    }
}

unsigned SampleVideoBuffer(CMVideoSampling* sampling, CMSampleBuffer* sample, int width, int height)
{
    CVPixelBuffer* buffer = CMSampleBufferGetImageBuffer(sample);
    unsigned name = 0;
    if (IsCVTextureCacheSupported())
    {
        if (sampling->cvTextureCacheTexture)
        {
            CVOpenGLESTextureRelease(sampling->cvTextureCacheTexture);
            sampling->cvTextureCacheTexture = nullptr;
            FlushCVTextureCache(sampling->cvTextureCache);
        }
        sampling->cvTextureCacheTexture = CreateTextureFromCVTextureCache(sampling->cvTextureCache, buffer, width,
                                                                          height, kGLBGRA, GL_RGBA, GL_UNSIGNED_BYTE);
        if (sampling->cvTextureCacheTexture)
            name = GetCVTextureName(sampling->cvTextureCacheTexture);
    }
    else
    {
        name = sampling->glTex[1];
        CVPixelBufferLockBaseAddress(buffer);
        GLES().BindTexture(GL_TEXTURE_2D, name);
        VOREL_CHECK_GL_ERROR();
        GLES().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, kGLBGRA, GL_UNSIGNED_BYTE,
                          CVPixelBufferGetBaseAddress(buffer));
        VOREL_CHECK_GL_ERROR();
        CVPixelBufferUnlockBaseAddress(buffer);
        sampling->glTex[1] = sampling->glTex[0];
        sampling->glTex[0] = name;
    }
    if (name == 0)
        return 0;
    GLES().BindTexture(GL_TEXTURE_2D, name);
    VOREL_CHECK_GL_ERROR();
    GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    VOREL_CHECK_GL_ERROR();
    GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    VOREL_CHECK_GL_ERROR();
    GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    VOREL_CHECK_GL_ERROR();
    GLES().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    VOREL_CHECK_GL_ERROR();
    GLES().BindTexture(GL_TEXTURE_2D, 0);
    VOREL_CHECK_GL_ERROR();
    return name;
}

unsigned GetLastSampledTexture(CMVideoSampling* sampling)
{
    return sampling->cvTextureCacheTexture ? GetCVTextureName(sampling->cvTextureCacheTexture) : sampling->glTex[0];
}
