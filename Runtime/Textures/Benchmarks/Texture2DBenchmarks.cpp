// Texture2D: the upload of a 2048^2 RGBA32 texture on both Mesa ES devices against a raw
// glTexImage2D of the same bytes; the scaled and padded copies of a 1000^2 texture on a
// restricted-NPOT device (faked on the recording device); GetPixels32 of 2048^2 against memcpy of
// the same bytes; single-pixel reads and writes; the drain of 100 queued 64^2 textures.
#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
void EnsureObjectModel()
{
    if (!IsClassRegistered(ClassID::Texture2D))
        ObjectModelTestEnvironment(&RegisterTextureClasses).SetUp();
}

Texture2D* NewTexture(int width, int height, TextureFormat format, int flags)
{
    EnsureObjectModel();
    Texture2D* t = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    t->InitTexture(width, height, format, flags);
    uint8_t* data = t->GetRawImageData();
    for (int i = 0; i < t->GetCompleteImageSize(); ++i)
        data[i] = uint8_t(i * 31 + (i >> 11));
    return t;
}

// One Mesa context and device per level, made once and made current before each GL benchmark.
struct GLDevice
{
    GLTestContext context;
    GfxDevice* device = nullptr;
};

GLDevice& UseGLDevice(int level)
{
    static std::unique_ptr<GLDevice> devices[4];
    std::unique_ptr<GLDevice>& slot = devices[level];
    if (!slot)
    {
        slot.reset(new GLDevice);
        slot->device = CreateBenchmarkDeviceGLES(slot->context, level);
    }
    slot->context.MakeCurrent();
    SetGfxDevice(slot->device);
    GetGraphicsCaps().npot = 2;
    return *slot;
}

void BM_Texture2DUploadTexture2048(benchmark::State& state)
{
    UseGLDevice(int(state.range(0)));
    Texture2D* texture = NewTexture(2048, 2048, kTexFormatRGBA32, 0);
    for (auto _ : state)
    {
        texture->UploadTexture(true);
        glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048 * 2048 * 4);
    DeleteObjectLocked(texture);
}
BENCHMARK(BM_Texture2DUploadTexture2048)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The reference: the same bytes through glTexImage2D on the same context.
void BM_RawTexImage2D2048Reference(benchmark::State& state)
{
    UseGLDevice(int(state.range(0)));
    std::vector<uint8_t> bytes(size_t(2048) * 2048 * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 31 + (i >> 11));
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    for (auto _ : state)
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2048, 2048, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glFinish();
    }
    glDeleteTextures(1, &name);
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048 * 2048 * 4);
}
BENCHMARK(BM_RawTexImage2D2048Reference)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The scaled and padded copies of a 1000^2 texture with its chain (restricted NPOT faked).
void BM_Texture2DScaledAndPaddedUpload1000(benchmark::State& state)
{
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    GetGraphicsCaps().npot = 1;
    Texture2D* texture = NewTexture(1000, 1000, kTexFormatRGBA32, Texture2D::kMipmapMask);
    for (auto _ : state)
    {
        TextureUploadImage scaled, padded;
        texture->PrepareUploadImages(scaled, padded);
        benchmark::DoNotOptimize(scaled.data);
        texture->FreeUploadImages(scaled, padded);
    }
    DeleteObjectLocked(texture);
    GetGraphicsCaps().npot = 2;
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_Texture2DScaledAndPaddedUpload1000)->Unit(benchmark::kMillisecond);

void BM_Texture2DGetPixels32_2048(benchmark::State& state)
{
    Texture2D* texture = NewTexture(2048, 2048, kTexFormatRGBA32, 0);
    std::vector<ColorRGBA32> colors(size_t(2048) * 2048);
    for (auto _ : state)
    {
        texture->GetPixels32(0, colors.data(), colors.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048 * 2048 * 4);
    DeleteObjectLocked(texture);
}
BENCHMARK(BM_Texture2DGetPixels32_2048)->Unit(benchmark::kMillisecond);

// The reference: memcpy of the same bytes.
void BM_Memcpy2048Reference(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(2048) * 2048 * 4, 7), destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048 * 2048 * 4);
}
BENCHMARK(BM_Memcpy2048Reference)->Unit(benchmark::kMillisecond);

void BM_Texture2DGetPixel(benchmark::State& state)
{
    Texture2D* texture = NewTexture(256, 256, kTexFormatRGBA32, 0);
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(texture->GetPixel(0, i & 255, (i >> 8) & 255));
        ++i;
    }
    DeleteObjectLocked(texture);
}
BENCHMARK(BM_Texture2DGetPixel);

void BM_Texture2DSetPixel(benchmark::State& state)
{
    Texture2D* texture = NewTexture(256, 256, kTexFormatRGBA32, 0);
    int i = 0;
    for (auto _ : state)
    {
        texture->SetPixel(0, i & 255, (i >> 8) & 255, ColorRGBAf{0.25f, 0.5f, 0.75f, 1.0f});
        ++i;
    }
    benchmark::ClobberMemory();
    DeleteObjectLocked(texture);
}
BENCHMARK(BM_Texture2DSetPixel);

void BM_Texture2DProcessPendingUploads100x64(benchmark::State& state)
{
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 100; ++i)
        textures.push_back(NewTexture(64, 64, kTexFormatRGBA32, 0));
    for (auto _ : state)
    {
        state.PauseTiming();
        // The queue as the loading thread leaves it (without its pacing sleep).
        for (Texture2D* t : textures)
            Texture2D::QueuePendingUpload(t);
        state.ResumeTiming();
        Texture2D::ProcessPendingUploads();
    }
    for (Texture2D* t : textures)
        DeleteObjectLocked(t);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_Texture2DProcessPendingUploads100x64)->Unit(benchmark::kMicrosecond);
} // namespace
