#include "Runtime/GfxDevice/GLES/ES30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/RenderTargetsGLES30.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/FramebufferBitsGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <limits>

namespace RenderSurfacesGLES30Detail
{
struct FormatPair
{
    unsigned internalFormat, format, type;
};

// The transfer format and type ES 3.0 pairs with each sized internal format (the first pair
// where it allows several).
const FormatPair kFormatPairs[] = {
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_R8_SNORM, GL_RED, GL_BYTE},
    {GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_R32F, GL_RED, GL_FLOAT},
    {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE},
    {GL_R8I, GL_RED_INTEGER, GL_BYTE},
    {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
    {GL_R16I, GL_RED_INTEGER, GL_SHORT},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
    {GL_R32I, GL_RED_INTEGER, GL_INT},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
    {GL_RG8_SNORM, GL_RG, GL_BYTE},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {GL_RG32F, GL_RG, GL_FLOAT},
    {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
    {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
    {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
    {GL_RG32I, GL_RG_INTEGER, GL_INT},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB8_SNORM, GL_RGB, GL_BYTE},
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
    {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
    {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
    {GL_RGB32F, GL_RGB, GL_FLOAT},
    {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
    {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
    {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT},
    {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
    {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
};

// glCheckFramebufferStatus answers from GL_FRAMEBUFFER_COMPLETE on.
const char* const kStatusNames[] = {"COMPLETE",       "INCOMPLETE_ATTACHMENT", "INCOMPLETE_MISSING_ATTACHMENT",
                                    "unknown error",  "INCOMPLETE_DIMENSIONS", "unknown error",
                                    "unknown error",  "unknown error",         "UNSUPPORTED"};

int GetBoundInteger(GLenum name)
{
    GLint value = 0;
    GLES().GetIntegerv(name, &value);
    return value;
}

// Texture binding on unit 0 through the device, so its binding mirror stays right.
void BindOnUnit0(TextureID texture, TextureDimension dimension)
{
    GetGfxDevice().SetTexture(kShaderFragment, 0, 0, texture, dimension, std::numeric_limits<float>::infinity());
}

auto KeyTie(const FramebufferKey& k)
{
    return std::make_tuple(k.colorCount, (uintptr_t)k.color[0], (uintptr_t)k.color[1], (uintptr_t)k.color[2],
                           (uintptr_t)k.color[3], (uintptr_t)k.depth, k.face);
}

RenderTargetsGLES30* CurrentTargets()
{
    return GetCurrentRenderTargetsGLES30();
}

// Drops the surface from the current device (its framebuffers, the current binding, the device's
// back-buffer surfaces) and destroys it.
void DestroyPlatformSurface(RenderSurfaceGLES30* surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceHandle handle = surface;
    if (RenderTargetsGLES30* targets = CurrentTargets())
    {
        GfxDevice& device = targets->GetDevice();
        if (device.GetBackBufferColorSurface() == handle)
            device.SetBackBufferColorSurface(targets->GetPlaceholderColor());
        if (device.GetBackBufferDepthSurface() == handle)
            device.SetBackBufferDepthSurface(targets->GetPlaceholderDepth());
        targets->DestroyRenderSurface(handle);
        return;
    }
    delete surface;
}

// A platform surface: the texture ID of the existing record (or a new one), mapped to the GL
// texture; a texture surface without new storage, or a renderbuffer surface wrapping the name.
RenderSurfaceGLES30* CreatePlatformSurface(RenderSurfaceGLES30* existing, unsigned glTexture, unsigned glRenderBuffer,
                                           int width, int height, unsigned internalFormat, int samples,
                                           bool backBuffer, bool color)
{
    TextureID id = existing ? existing->textureID : 0;
    RenderTargetsGLES30* targets = CurrentTargets();
    GfxDevice* device = targets ? &targets->GetDevice() : (IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr);
    const bool wasBackColor = existing && device && device->GetBackBufferColorSurface() == existing;
    const bool wasBackDepth = existing && device && device->GetBackBufferDepthSurface() == existing;
    DestroyPlatformSurface(existing);
    if (id == 0 && device)
        id = device->CreateTextureID();
    if (glTexture != 0)
        GLTextureNameMap::Register(id, (NativeHandle)glTexture);
    else
        GLTextureNameMap::Remove(id);
    RenderSurfaceGLES30* surface;
    if (glTexture != 0)
        surface = new RenderTexture2DGLES30(id, internalFormat, width, height, true);
    else
    {
        surface = new RenderBufferGLES30(internalFormat, width, height, samples, glRenderBuffer);
        surface->textureID = id;
    }
    surface->colorSurface = color;
    surface->backBuffer = backBuffer;
    if (wasBackColor)
        device->SetBackBufferColorSurface(surface);
    if (wasBackDepth)
        device->SetBackBufferDepthSurface(surface);
    return surface;
}
} // namespace RenderSurfacesGLES30Detail

using namespace RenderSurfacesGLES30Detail;

// ---------------------------------------------------------------------------------------------
// Format tables.

unsigned GetColorRenderTextureInternalFormat(int format)
{
    switch (format)
    {
    case 1: case 3: return 0;
    case 2: return GL_RGBA16F;
    case 4: return GL_RGB565;
    case 5: return GL_RGBA4;
    case 6: return GL_RGB5_A1;
    case 8: return GL_RGB10_A2;
    case 9: return GL_R11F_G11F_B10F;
    case 11: return GL_RGBA32F;
    case 12: return GL_RG32F;
    case 13: return GL_RG16F;
    case 14: return GL_R32F;
    case 15: return GL_R16F;
    case 16: return GL_R8;
    case 17: return GL_RGBA32I;
    case 18: return GL_RG32I;
    case 19: return GL_R32I;
    default: return GL_RGBA8; // 0, 7, 10, above 19
    }
}

unsigned GetDepthRenderBufferInternalFormat(int depthFormat)
{
    return depthFormat == 0 ? GL_STENCIL_INDEX8 : GL_DEPTH24_STENCIL8;
}

unsigned GetShadowMapDepthInternalFormat(int depthFormat)
{
    switch (depthFormat)
    {
    case 1: return GL_DEPTH_COMPONENT16;
    case 2: return GL_DEPTH_COMPONENT24;
    default: return 0;
    }
}

bool GetFormatAndTypeForInternalFormat(unsigned internalFormat, unsigned& format, unsigned& type)
{
    for (const FormatPair& pair : kFormatPairs)
        if (pair.internalFormat == internalFormat)
        {
            format = pair.format;
            type = pair.type;
            return true;
        }
    format = type = 0;
    return false;
}

unsigned GetFramebufferColorInternalFormat()
{
    const FramebufferBitsGLES bits = ReadBoundFramebufferColorBitsGLES();
    if (bits.IsColor(4, 4, 4, 4))
        return GL_RGBA4;
    if (bits.IsColor(5, 5, 5, 1))
        return GL_RGB5_A1;
    if (bits.IsColor(5, 6, 5, 0))
        return GL_RGB565;
    if (bits.IsColor(8, 8, 8, 0))
        return GL_RGB8;
    if (bits.IsColor(8, 8, 8, 8))
        return GL_RGBA8;
    return 0;
}

unsigned GetFramebufferDepthInternalFormat()
{
    const FramebufferBitsGLES bits = ReadBoundFramebufferDepthBitsGLES();
    switch (bits.depth)
    {
    case 16: return GL_DEPTH_COMPONENT16;
    case 24: return bits.stencil > 0 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    case 32: return bits.stencil > 0 ? GL_DEPTH32F_STENCIL8 : GL_DEPTH_COMPONENT32F;
    default: return 0;
    }
}

const char* GetFramebufferStatusName(unsigned status)
{
    const unsigned index = status - GL_FRAMEBUFFER_COMPLETE;
    return index < sizeof(kStatusNames) / sizeof(kStatusNames[0]) ? kStatusNames[index] : "unknown error";
}

bool InternalFormatHasStencil(unsigned internalFormat)
{
    return internalFormat == GL_DEPTH24_STENCIL8 || internalFormat == GL_DEPTH32F_STENCIL8;
}

// ---------------------------------------------------------------------------------------------
// Surfaces.

void* RenderSurfaceGLES30::operator new(size_t size)
{
    return VOREL_MALLOC_ALIGNED(kMemGfxDevice, size, 16);
}

void RenderSurfaceGLES30::operator delete(void* block)
{
    VOREL_FREE(kMemGfxDevice, block);
}

RenderSurfaceGLES30::RenderSurfaceGLES30(int surfaceKind, unsigned format, int surfaceWidth, int surfaceHeight,
                                         int sampleCount)
    : kind(surfaceKind), internalFormat(format)
{
    width = surfaceWidth;
    height = surfaceHeight;
    samples = sampleCount < 1 ? 1 : sampleCount;
}

RenderTexture2DGLES30::RenderTexture2DGLES30(TextureID texture, unsigned format, int w, int h, bool noStorage)
    : RenderSurfaceGLES30(kKindTexture2D, format, w, h, 1), m_OwnsTexture(!noStorage)
{
    textureID = texture;
    if (noStorage)
        return;
    GetOrCreateGLTextureName(texture);
    BindOnUnit0(texture, kTexDim2D);
    unsigned transferFormat, type;
    GetFormatAndTypeForInternalFormat(format, transferFormat, type);
    GLES().TexImage2D(GL_TEXTURE_2D, 0, (GLint)format, w, h, 0, transferFormat, type, nullptr);
}

RenderTexture2DGLES30::~RenderTexture2DGLES30()
{
    if (textureID == 0)
        return;
    if (m_OwnsTexture && IsGfxDeviceCreated())
        GetGfxDevice().DeleteTexture(textureID);
    else
        GLTextureNameMap::Remove(textureID);
}

void RenderTexture2DGLES30::AttachColor(int index, int)
{
    GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_TEXTURE_2D,
                                (GLuint)GLTextureNameMap::Find(textureID), 0);
}

void RenderTexture2DGLES30::AttachDepth(int)
{
    const GLuint name = (GLuint)GLTextureNameMap::Find(textureID);
    GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, name, 0);
    if (InternalFormatHasStencil(internalFormat))
        GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, name, 0);
}

RenderTextureCubeGLES30::RenderTextureCubeGLES30(TextureID texture, unsigned format, int w, int h)
    : RenderSurfaceGLES30(kKindTextureCube, format, w, h, 1)
{
    textureID = texture;
    GetOrCreateGLTextureName(texture);
    BindOnUnit0(texture, kTexDimCube);
    unsigned transferFormat, type;
    GetFormatAndTypeForInternalFormat(format, transferFormat, type);
    for (int face = 0; face < 6; ++face)
        GLES().TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, (GLint)format, w, h, 0, transferFormat, type,
                          nullptr);
}

void RenderTextureCubeGLES30::AttachColor(int index, int face)
{
    GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_X + ClampFace(face),
                                (GLuint)GLTextureNameMap::Find(textureID), 0);
}

void RenderTextureCubeGLES30::AttachDepth(int face)
{
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + ClampFace(face);
    const GLuint name = (GLuint)GLTextureNameMap::Find(textureID);
    GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, name, 0);
    if (InternalFormatHasStencil(internalFormat))
        GLES().FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, target, name, 0);
}

RenderBufferGLES30::RenderBufferGLES30(unsigned format, int w, int h, int sampleCount, unsigned existingName)
    : RenderSurfaceGLES30(kKindRenderBuffer, format, w, h, sampleCount)
{
    if (existingName != 0)
    {
        m_Name = existingName;
        m_OwnsName = false;
        return;
    }
    GLES().GenRenderbuffers(1, &m_Name);
    GLES().BindRenderbuffer(GL_RENDERBUFFER, m_Name);
    if (samples >= 2)
        GLES().RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
        GLES().RenderbufferStorage(GL_RENDERBUFFER, format, w, h);
}

RenderBufferGLES30::~RenderBufferGLES30()
{
    if (m_Name != 0 && m_OwnsName && !IsForgettingLostContextNamesGLES())
        GLES().DeleteRenderbuffers(1, &m_Name);
}

void RenderBufferGLES30::AttachColor(int index, int)
{
    GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_RENDERBUFFER, m_Name);
}

void RenderBufferGLES30::AttachDepth(int)
{
    GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Name);
    if (InternalFormatHasStencil(internalFormat))
        GLES().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Name);
}

RenderBufferCubeGLES30::RenderBufferCubeGLES30(unsigned format, int w, int h, int sampleCount)
    : RenderSurfaceGLES30(kKindRenderBufferCube, format, w, h, sampleCount)
{
    for (RenderBufferGLES30*& face : m_Faces)
        face = new RenderBufferGLES30(format, w, h, sampleCount);
}

RenderBufferCubeGLES30::~RenderBufferCubeGLES30()
{
    for (RenderBufferGLES30* face : m_Faces)
        delete face;
}

void RenderBufferCubeGLES30::AttachColor(int index, int face)
{
    GetFace(face)->AttachColor(index, face);
}

void RenderBufferCubeGLES30::AttachDepth(int face)
{
    GetFace(face)->AttachDepth(face);
}

DummyRenderSurfaceGLES30::DummyRenderSurfaceGLES30(int w, int h, bool color)
    : RenderSurfaceGLES30(kKindPlaceholder, 0, w, h, 1)
{
    colorSurface = color;
}

DummyRenderSurfaceGLES30* CreateBackBufferPlaceholderColor()
{
    DummyRenderSurfaceGLES30* surface = new DummyRenderSurfaceGLES30(0, 0, true);
    surface->backBuffer = true;
    return surface;
}

DummyRenderSurfaceGLES30* CreateBackBufferPlaceholderDepth()
{
    DummyRenderSurfaceGLES30* surface = new DummyRenderSurfaceGLES30(0, 0, false);
    surface->backBuffer = true;
    return surface;
}

// ---------------------------------------------------------------------------------------------
// Framebuffers.

FramebufferKey::FramebufferKey(int count, RenderSurfaceGLES30* const* colors, RenderSurfaceGLES30* depthSurface,
                               int cubeFace)
    : colorCount(count < 0 ? 0 : (count > 4 ? 4 : count)), depth(depthSurface), face(cubeFace)
{
    for (int i = 0; i < colorCount; ++i)
        color[i] = colors ? colors[i] : nullptr;
}

bool FramebufferKey::Uses(const RenderSurfaceGLES30* surface) const
{
    if (surface == nullptr)
        return false;
    if (depth == surface)
        return true;
    for (int i = 0; i < colorCount; ++i)
        if (color[i] == surface)
            return true;
    return false;
}

bool FramebufferKey::operator==(const FramebufferKey& o) const
{
    return KeyTie(*this) == KeyTie(o);
}

bool FramebufferKey::operator<(const FramebufferKey& o) const
{
    return KeyTie(*this) < KeyTie(o);
}

void* FramebufferGLES30::operator new(size_t size)
{
    return VOREL_MALLOC_ALIGNED(kMemGfxDevice, size, 16);
}

void FramebufferGLES30::operator delete(void* block)
{
    VOREL_FREE(kMemGfxDevice, block);
}

FramebufferCacheGLES30::~FramebufferCacheGLES30()
{
    ClearFramebufferCache();
}

FramebufferGLES30* FramebufferCacheGLES30::GetFramebuffer(const FramebufferKey& key, int existingName)
{
    auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
    {
        // A rebuilt display registers its new framebuffer for the same surfaces.
        if (existingName >= 0)
        {
            found->second->name = (unsigned)existingName;
            found->second->adopted = true;
        }
        return found->second;
    }
    FramebufferGLES30* framebuffer;
    if (existingName >= 0)
    {
        framebuffer = new FramebufferGLES30;
        framebuffer->name = (unsigned)existingName;
        framebuffer->key = key;
        framebuffer->adopted = true;
    }
    else
        framebuffer = CreateFramebuffer(key);
    m_Framebuffers[key] = framebuffer;
    return framebuffer;
}

FramebufferGLES30* FramebufferCacheGLES30::CreateFramebuffer(const FramebufferKey& key)
{
    const GLint previous = GetBoundInteger(GL_FRAMEBUFFER_BINDING);
    FramebufferGLES30* framebuffer = new FramebufferGLES30;
    framebuffer->key = key;
    GLES().GenFramebuffers(1, &framebuffer->name);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, framebuffer->name);
    for (int i = 0; i < key.colorCount; ++i)
        if (key.color[i] != nullptr && !key.color[i]->IsPlaceholder())
            key.color[i]->AttachColor(i, key.face);
    if (key.depth != nullptr)
        key.depth->AttachDepth(key.face);
    const GLenum status = GLES().CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        VOREL_ERROR_FORMAT("Framebuffer is not complete: %s", GetFramebufferStatusName(status));
    GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    return framebuffer;
}

RenderBufferGLES30* FramebufferCacheGLES30::GetScratchRenderBuffer(unsigned internalFormat, int width, int height)
{
    RenderBufferGLES30*& buffer = m_ScratchBuffers[std::make_tuple(internalFormat, width, height)];
    if (buffer == nullptr)
    {
        buffer = new RenderBufferGLES30(internalFormat, width, height, 1);
        buffer->colorSurface = !InternalFormatHasStencil(internalFormat) && internalFormat != GL_DEPTH_COMPONENT16 &&
                               internalFormat != GL_DEPTH_COMPONENT24 && internalFormat != GL_DEPTH_COMPONENT32F;
    }
    return buffer;
}

FramebufferGLES30* FramebufferCacheGLES30::GetScratchFramebuffer(unsigned colorFormat, unsigned depthFormat, int width,
                                                                 int height)
{
    FramebufferKey key;
    if (colorFormat != 0)
    {
        key.colorCount = 1;
        key.color[0] = GetScratchRenderBuffer(colorFormat, width, height);
    }
    if (depthFormat != 0)
        key.depth = GetScratchRenderBuffer(depthFormat, width, height);
    return GetFramebuffer(key);
}

RenderSurfaceGLES30* FramebufferCacheGLES30::GetFramebufferColor(const FramebufferGLES30* framebuffer, int index)
{
    if (framebuffer == nullptr || index < 0 || index >= framebuffer->key.colorCount)
        return nullptr;
    return framebuffer->key.color[index];
}

RenderSurfaceGLES30* FramebufferCacheGLES30::GetFramebufferDepth(const FramebufferGLES30* framebuffer)
{
    return framebuffer ? framebuffer->key.depth : nullptr;
}

void FramebufferCacheGLES30::BindFramebuffer(FramebufferGLES30* framebuffer)
{
    const FramebufferKey& key = framebuffer->key;
    const bool defaultNames = framebuffer->name == 0;
    GLenum drawBuffers[4];
    GLenum invalidate[6];
    int drawCount = 0, invalidateCount = 0;
    for (int i = 0; i < key.colorCount; ++i)
    {
        // ES 3.0 takes draw buffer i as GL_COLOR_ATTACHMENT0 + i or GL_NONE: an empty slot below a
        // used one stays in the list as GL_NONE.
        RenderSurfaceGLES30* surface = key.color[i];
        drawBuffers[i] = GL_NONE;
        if (surface == nullptr)
            continue;
        drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
        drawCount = i + 1;
        if (surface->IsDiscardPending())
        {
            invalidate[invalidateCount++] = defaultNames ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i;
            surface->SetDiscardPending(false);
        }
    }
    if (key.depth != nullptr && !key.depth->IsPlaceholder() && key.depth->IsDiscardPending())
    {
        invalidate[invalidateCount++] = defaultNames ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        invalidate[invalidateCount++] = defaultNames ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
        key.depth->SetDiscardPending(false);
    }
    // The default framebuffer draws into GL_BACK only; a framebuffer without colour into none.
    if (defaultNames)
    {
        drawBuffers[0] = drawCount > 0 ? GL_BACK : GL_NONE;
        drawCount = 1;
    }
    else if (drawCount == 0)
        drawBuffers[drawCount++] = GL_NONE;
    GLES().BindFramebuffer(GL_FRAMEBUFFER, framebuffer->name);
    GLES().DrawBuffers(drawCount, drawBuffers);
    if (invalidateCount > 0)
        GLES().InvalidateFramebuffer(GL_FRAMEBUFFER, invalidateCount, invalidate);
}

void FramebufferCacheGLES30::BindBackBufferFramebuffer()
{
    const GLuint name = GetBackBufferFramebufferName();
    const GLenum drawBuffer = name != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK;
    GLES().BindFramebuffer(GL_FRAMEBUFFER, name);
    GLES().DrawBuffers(1, &drawBuffer);
}

void FramebufferCacheGLES30::DeleteFramebufferObject(FramebufferGLES30* framebuffer)
{
    if (framebuffer->name != 0 && !framebuffer->adopted && !IsForgettingLostContextNamesGLES())
        GLES().DeleteFramebuffers(1, &framebuffer->name);
    delete framebuffer;
}

void FramebufferCacheGLES30::RemoveSurfaceFramebuffers(const RenderSurfaceGLES30* surface)
{
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        if (!it->first.Uses(surface))
        {
            ++it;
            continue;
        }
        if (it->second == m_BackBuffer)
            m_BackBuffer = nullptr;
        DeleteFramebufferObject(it->second);
        it = m_Framebuffers.erase(it);
    }
}

void FramebufferCacheGLES30::ClearFramebufferCache()
{
    for (auto& entry : m_Framebuffers)
        DeleteFramebufferObject(entry.second);
    m_Framebuffers.clear();
    for (auto& entry : m_ScratchBuffers)
        delete entry.second;
    m_ScratchBuffers.clear();
    m_BackBuffer = nullptr;
}

void FramebufferCacheGLES30::ForgetAfterContextLoss()
{
    for (auto& entry : m_Framebuffers)
        entry.second->name = 0;
    for (auto& entry : m_ScratchBuffers)
        entry.second->ForgetName();
    ClearFramebufferCache();
}

FramebufferCacheGLES30& GetFramebufferCacheGLES30()
{
    if (RenderTargetsGLES30* targets = CurrentTargets())
        return targets->GetFramebufferCache();
    // Without an ES 3.0 device nothing binds through a cache: registrations go nowhere.
    static FramebufferCacheGLES30* s_Orphan = new FramebufferCacheGLES30;
    return *s_Orphan;
}

// ---------------------------------------------------------------------------------------------
// The platform's surfaces.

RenderSurfaceGLES30* GLES30CreateColorSurface(RenderSurfaceGLES30* existing, unsigned glTexture, unsigned glRenderBuffer,
                                              int width, int height, bool bits32, int samples, bool backBuffer)
{
    return CreatePlatformSurface(existing, glTexture, glRenderBuffer, width, height, bits32 ? GL_RGBA8 : GL_RGB565,
                                 samples, backBuffer, true);
}

RenderSurfaceGLES30* GLES30CreateDepthSurface(RenderSurfaceGLES30* existing, unsigned glTexture, unsigned glRenderBuffer,
                                              int width, int height, bool, int samples, bool backBuffer)
{
    return CreatePlatformSurface(existing, glTexture, glRenderBuffer, width, height, GL_DEPTH24_STENCIL8, samples,
                                 backBuffer, false);
}

void GLES30DestroyColorSurface(RenderSurfaceGLES30* surface)
{
    DestroyPlatformSurface(surface);
}

void GLES30DestroyDepthSurface(RenderSurfaceGLES30* surface)
{
    DestroyPlatformSurface(surface);
}

void GLES30GetFramebufferForSurfaces(RenderSurfaceGLES30* color, RenderSurfaceGLES30* depth, int glFramebuffer)
{
    RenderSurfaceGLES30* colors[1] = {color};
    GetFramebufferCacheGLES30().GetFramebuffer(FramebufferKey(1, colors, depth, -1), glFramebuffer);
}

void GLES30SetBackBufferSurfaces(RenderSurfaceGLES30* color, RenderSurfaceGLES30* depth)
{
    RenderTargetsGLES30* targets = CurrentTargets();
    if (targets == nullptr)
    {
        VOREL_ERROR("GLES30SetBackBufferSurfaces: no OpenGL ES 3.0 device");
        return;
    }
    targets->SetBackBufferSurfaces(color, depth);
}
