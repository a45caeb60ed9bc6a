// The built-in textures' start-up on the ES 3.0 device (Mesa, level-3 context): one iteration is
// InitBuiltinTextures, glFinish and CleanupBuiltinTextures. The reference is hand-written GL that
// fills and uploads textures of the same kinds, sizes and formats (and the one mip chain) and
// deletes them again, so the pair's difference is the engine's own cost: the objects, their
// pixel fill one call per pixel, the mip build and the bindings. Compare the medians of
// interleaved repetitions (--benchmark_enable_random_interleaving --benchmark_repetitions=10).
#include <benchmark/benchmark.h>

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GLES/ES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <GLES3/gl3.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace BuiltinTextureBench
{
int Silent(int, const char*, va_list) { return 0; }

struct Bench
{
    GLTestContext context;
    std::unique_ptr<GfxDevice> device;

    static Bench& Get()
    {
        static Bench* instance = nullptr;
        if (instance == nullptr)
            instance = new Bench();
        instance->context.MakeCurrent();
        SetGfxDevice(instance->device.get());
        return *instance;
    }

    Bench()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        SetLogOutputCallback(&Silent);
        if (!IsClassRegistered(ClassID::Texture2D))
            ObjectModelTestEnvironment(&RegisterTextureClasses).SetUp();
        std::string error;
        if (!context.Create(3, error))
            abort();
        InitBuiltinShaderParamNames();
        GetGraphicsCaps() = GraphicsCaps();
        SetCurrentGlesExtensions(nullptr);
        device.reset(CreateGfxDeviceGLES30());
        GetGraphicsCaps().gles.hasProgramBinaryCache = false;
        SetGfxDevice(device.get());
    }
};

void InitBuiltinTexturesES30(benchmark::State& state)
{
    Bench::Get();
    InitBuiltinTextures();
    const bool made = GetWhiteTexture() != nullptr && GetAttenuationTexture() != nullptr;
    CleanupBuiltinTextures();
    if (!made)
    {
        state.SkipWithError("the built-in textures were not made");
        return;
    }
    for (auto _ : state)
    {
        InitBuiltinTextures();
        glFinish();
        benchmark::DoNotOptimize(GetBlackTextureID());
        CleanupBuiltinTextures();
        glFinish();
    }
}
BENCHMARK(InitBuiltinTexturesES30)->Unit(benchmark::kMicrosecond);

// The same textures by hand: pixels filled in a plain loop, one glTexImage call per level, face
// or volume.
struct RawTexture
{
    GLenum target;
    int width, height, depth;
    GLenum internalFormat, format, type;
    int bytesPerPixel;
    bool mipmaps;
};

void UploadRaw(const RawTexture& t, std::vector<uint8_t>& pixels, GLuint& name)
{
    glGenTextures(1, &name);
    glBindTexture(t.target, name);
    const size_t size = (size_t)t.width * t.height * t.depth * t.bytesPerPixel;
    pixels.resize(size);
    for (size_t i = 0; i < size; ++i)
        pixels[i] = (uint8_t)(i * 7);
    if (t.target == GL_TEXTURE_3D)
        glTexImage3D(t.target, 0, t.internalFormat, t.width, t.height, t.depth, 0, t.format, t.type, pixels.data());
    else if (t.target == GL_TEXTURE_CUBE_MAP)
        for (int face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, t.internalFormat, t.width, t.height, 0, t.format,
                         t.type, pixels.data());
    else
    {
        int w = t.width, h = t.height, level = 0;
        do
        {
            glTexImage2D(t.target, level, t.internalFormat, w, h, 0, t.format, t.type, pixels.data());
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            ++level;
        } while (t.mipmaps && (w > 1 || h > 1 || level == 1));
    }
    glTexParameteri(t.target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
}

void InitBuiltinTexturesRawGL(benchmark::State& state)
{
    Bench::Get();
    const bool sixteen = GetGraphicsCaps().supportsTextureFormat[kTexFormatChannel16];
    const RawTexture rgba4 = {GL_TEXTURE_2D, 4, 4, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false};
    RawTexture red = rgba4;
    red.mipmaps = true;
    const RawTexture textures[] = {
        rgba4,
        rgba4,
        rgba4,
        {GL_TEXTURE_2D, 16, 16, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
        red,
        rgba4,
        {GL_TEXTURE_2D, 256, 2, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
        {GL_TEXTURE_2D, 64, 64, 1, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, false},
        sixteen ? RawTexture{GL_TEXTURE_2D, 1024, 1, 1, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, false}
                : RawTexture{GL_TEXTURE_2D, 1024, 1, 1, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, false},
        {GL_TEXTURE_2D, 16, 16, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
        {GL_TEXTURE_3D, 1, 1, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
        {GL_TEXTURE_CUBE_MAP, 1, 1, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
        {GL_TEXTURE_3D, 4, 4, 16, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, false},
    };
    const int count = (int)(sizeof(textures) / sizeof(textures[0]));
    std::vector<uint8_t> pixels;
    GLuint names[sizeof(textures) / sizeof(textures[0])] = {};
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            UploadRaw(textures[i], pixels, names[i]);
        glFinish();
        glDeleteTextures(count, names);
        glFinish();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_3D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    GetGfxDevice().InvalidateState();
}
BENCHMARK(InitBuiltinTexturesRawGL)->Unit(benchmark::kMicrosecond);
} // namespace BuiltinTextureBench
