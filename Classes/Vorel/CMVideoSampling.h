#pragma once

// The video texture cache's few operations, guarded by one capability (system 5.0 or later), and
// the video-sampling record that turns video samples into a GL texture: through the cache when
// there is one, otherwise by uploading each frame into one of two GL textures in turn, so that the
// texture being drawn is never the one being filled. Main thread (the main GL context's thread).

#include "Platform/Media/CoreVideo.h"

struct CMVideoSampling
{
    CVOpenGLESTextureCache* cvTextureCache;
    CVOpenGLESTexture* cvTextureCacheTexture;
    unsigned glTex[2];
};

bool IsCVTextureCacheSupported();
// For the main display's context (the current context when there is no main display yet); prints
// "Error at CVOpenGLESTextureCacheCreate: %d" on failure.
CVOpenGLESTextureCache* CreateCVTextureCache();
void FlushCVTextureCache(CVOpenGLESTextureCache* cache);
// Prints "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d" on failure.
CVOpenGLESTexture* CreateTextureFromCVTextureCache(CVOpenGLESTextureCache* cache, CVPixelBuffer* buffer, int width,
                                                   int height, unsigned format, int internalFormat, unsigned type);
unsigned GetCVTextureName(CVOpenGLESTexture* texture);
// BGRA; made whatever the capability (null for sizes the buffers refuse).
CVPixelBuffer* CreateCVPixelBuffer(int width, int height);
CVOpenGLESTexture* CreateCVPixelBufferAndTexture(CVOpenGLESTextureCache* cache, int width, int height,
                                                 CVPixelBuffer** outBuffer);

void InitializeVideoSampling(CMVideoSampling* sampling);
void UninitializeVideoSampling(CMVideoSampling* sampling);
// The GL name that now holds the sample's picture (0 when the cache made none).
unsigned SampleVideoBuffer(CMVideoSampling* sampling, CMSampleBuffer* sample, int width, int height);
unsigned GetLastSampledTexture(CMVideoSampling* sampling);
