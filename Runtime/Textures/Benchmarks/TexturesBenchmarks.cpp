// The blitter's main paths and PNG/JPEG coding, each next to a reference measured in the same run:
// memcpy of the same bytes, the generic kernel on the same masks (the fast path's descriptor with
// its from-masks flag toggled is not known, so it takes the generic kernels), and the libraries'
// own plain loops.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/PixelFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <random>
#include <vector>

namespace
{
PixelFormat Toggled(const PixelFormat& f)
{
    PixelFormat t = f;
    t.flags ^= kPixelFormatFromMasks;
    return t;
}

std::vector<uint8_t> Noise(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    std::mt19937 rng(77);
    for (uint8_t& b : data)
        b = uint8_t(rng());
    return data;
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    std::vector<uint8_t> source = Noise(bytes), destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
// 2048^2 pixels of 4, 2, 1 bytes.
BENCHMARK(BM_Memcpy)->Arg(2048 * 2048 * 4)->Arg(2048 * 2048 * 2)->Unit(benchmark::kMillisecond);

void BM_BlitSameFormatRGBA32(benchmark::State& state)
{
    PixelFormat f;
    TextureFormatToPixelFormat(f, kTexFormatRGBA32);
    std::vector<uint8_t> source = Noise(2048 * 2048 * 4), destination(source.size());
    for (auto _ : state)
    {
        BlitPixels(PixelSurface(2048, 2048, 2048 * 4, f, destination.data()), PixelSurface(2048, 2048, 2048 * 4, f, source.data()),
                   kBlitCopy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_BlitSameFormatRGBA32)->Unit(benchmark::kMillisecond);

// Arguments: source known format, destination known format, 1 for the generic kernel.
void BM_Convert(benchmark::State& state)
{
    const PixelFormat& s = GetKnownPixelFormat(int(state.range(0)));
    const PixelFormat& d = GetKnownPixelFormat(int(state.range(1)));
    const bool generic = state.range(2) != 0;
    const PixelFormat sf = generic ? Toggled(s) : s, df = generic ? Toggled(d) : d;
    const int n = 2048;
    std::vector<uint8_t> source = Noise(size_t(n) * n * s.BytesPerPixel()), destination(size_t(n) * n * d.BytesPerPixel());
    for (auto _ : state)
    {
        BlitPixels(PixelSurface(n, n, n * d.BytesPerPixel(), df, destination.data()),
                   PixelSurface(n, n, n * s.BytesPerPixel(), sf, source.data()), kBlitCopy);
        benchmark::ClobberMemory();
    }
    // Destination bytes, to compare with memcpy bandwidth.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(destination.size()));
    state.SetLabel(generic ? "generic" : "fast");
}
BENCHMARK(BM_Convert)
    ->ArgsProduct({{kKnownRGB565}, {kKnownARGB8888}, {0, 1}})
    ->ArgsProduct({{kKnownARGB8888}, {kKnownRGB565}, {0, 1}})
    ->ArgsProduct({{kKnownARGB4444}, {kKnownARGB8888}, {0, 1}})
    ->ArgsProduct({{kKnownRGB888}, {kKnownARGB8888}, {0, 1}})
    ->ArgsProduct({{kKnownL8}, {kKnownARGB8888}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Arguments: known format, 1 to shrink 2048^2 -> 1024^2 (else enlarge 1024^2 -> 2048^2), 1 generic.
void BM_Bilinear(benchmark::State& state)
{
    const PixelFormat& known = GetKnownPixelFormat(int(state.range(0)));
    const PixelFormat f = state.range(2) ? Toggled(known) : known;
    const int bytes = known.BytesPerPixel();
    const int sn = state.range(1) ? 2048 : 1024, dn = state.range(1) ? 1024 : 2048;
    std::vector<uint8_t> source = Noise(size_t(sn) * sn * bytes), destination(size_t(dn) * dn * bytes);
    for (auto _ : state)
    {
        BlitPixels(PixelSurface(dn, dn, dn * bytes, f, destination.data()), PixelSurface(sn, sn, sn * bytes, f, source.data()),
                   kBlitBilinearScale);
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(2) ? "generic" : "fast");
}
BENCHMARK(BM_Bilinear)
    ->ArgsProduct({{kKnownL8, kKnownRGB565, kKnownRGB888, kKnownARGB1555, kKnownARGB4444, kKnownARGB8888}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- PNG and JPEG ---------------------------------------------------------------------------

struct Codec
{
    Codec()
    {
        RegisterTextureClasses();
        RegisterObjectModelStartupCallbacks();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();
        // A photo-like 1024^2 picture: smooth gradients with a little noise.
        Image picture(1024, 1024, kTexFormatRGBA32);
        std::mt19937 rng(3);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
            {
                uint8_t* p = picture.GetRowPtr(y) + 4 * x;
                p[0] = uint8_t(x / 4 + (rng() & 7));
                p[1] = uint8_t(y / 4 + (rng() & 7));
                p[2] = uint8_t((x + y) / 8 + (rng() & 7));
                p[3] = uint8_t(255 - (rng() & 15));
            }
        rgba.assign(picture.GetImageData(), picture.GetImageData() + 1024 * 1024 * 4);
        DynamicArray<uint8_t> bytes;
        ConvertImageToPNGBuffer(picture, bytes);
        png.assign(bytes.begin(), bytes.end());
        bytes.clear();
        ConvertImageToJPGBuffer(picture, bytes);
        jpg.assign(bytes.begin(), bytes.end());
        texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    }
    std::vector<uint8_t> rgba, png, jpg;
    Texture2D* texture;
};

Codec& GetCodec()
{
    static Codec codec;
    return codec;
}

void BM_PNGDecodeEngine(benchmark::State& state)
{
    Codec& c = GetCodec();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPNGIntoTexture(*c.texture, c.png.data(), int(c.png.size())));
}
BENCHMARK(BM_PNGDecodeEngine)->Unit(benchmark::kMillisecond);

struct PlainPNGReader
{
    const uint8_t* data;
    size_t remaining;
};

void PlainPNGRead(png_structp png, png_bytep out, png_size_t length)
{
    PlainPNGReader* r = static_cast<PlainPNGReader*>(png_get_io_ptr(png));
    if (length > r->remaining)
        png_error(png, "short");
    std::memcpy(out, r->data, length);
    r->data += length;
    r->remaining -= length;
}

void BM_PNGDecodeLibpngLoop(benchmark::State& state)
{
    Codec& c = GetCodec();
    std::vector<uint8_t> pixels(1024 * 1024 * 4);
    std::vector<png_bytep> rows(1024);
    for (int i = 0; i < 1024; ++i)
        rows[size_t(i)] = pixels.data() + size_t(1023 - i) * 4096;
    for (auto _ : state)
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        PlainPNGReader reader{c.png.data(), c.png.size()};
        png_set_read_fn(png, &reader, &PlainPNGRead);
        png_read_info(png, info);
        png_set_swap_alpha(png);
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PNGDecodeLibpngLoop)->Unit(benchmark::kMillisecond);

void BM_PNGEncodeEngine(benchmark::State& state)
{
    Codec& c = GetCodec();
    ImageReference image(1024, 1024, 4096, kTexFormatRGBA32, c.rgba.data());
    for (auto _ : state)
    {
        DynamicArray<uint8_t> bytes;
        benchmark::DoNotOptimize(ConvertImageToPNGBuffer(image, bytes));
    }
}
BENCHMARK(BM_PNGEncodeEngine)->Unit(benchmark::kMillisecond);

void PlainPNGWrite(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void PlainPNGFlush(png_structp) {}

void BM_PNGEncodeLibpngLoop(benchmark::State& state)
{
    Codec& c = GetCodec();
    for (auto _ : state)
    {
        std::vector<uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_write_fn(png, &out, &PlainPNGWrite, &PlainPNGFlush);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, 1024, 1024, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 1023; y >= 0; --y)
            png_write_row(png, c.rgba.data() + size_t(y) * 4096);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PNGEncodeLibpngLoop)->Unit(benchmark::kMillisecond);

void BM_JPGDecodeEngine(benchmark::State& state)
{
    Codec& c = GetCodec();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadJPGIntoTexture(*c.texture, c.jpg.data(), int(c.jpg.size())));
}
BENCHMARK(BM_JPGDecodeEngine)->Unit(benchmark::kMillisecond);

void BM_JPGDecodeLibjpegLoop(benchmark::State& state)
{
    Codec& c = GetCodec();
    std::vector<uint8_t> pixels(1024 * 1024 * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, c.jpg.data(), static_cast<unsigned long>(c.jpg.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = pixels.data() + size_t(info.output_height - 1 - info.output_scanline) * 3072;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_JPGDecodeLibjpegLoop)->Unit(benchmark::kMillisecond);

// ---- Atlas packing ---------------------------------------------------------------------------

// 64 mip-mapped 64 x 64 RGBA32 textures into one atlas (layout, clearing and every level's copy),
// without the upload.
void BM_PackTextures(benchmark::State& state)
{
    GetCodec();
    GetGraphicsCaps().maxTextureSize = 4096;
    std::vector<Texture2D*> sources;
    for (int i = 0; i < 64; ++i)
    {
        Texture2D* t = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        t->InitTexture(64, 64, kTexFormatRGBA32, Texture2D::kMipmapMask, 1);
        std::memset(t->GetRawImageData(), i * 3 + 1, size_t(t->GetCompleteImageSize()));
        sources.push_back(t);
    }
    Texture2D* atlas = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    std::vector<Rectf> rects(sources.size());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Texture2D::PackTextures(atlas, 2048, int(sources.size()), sources.data(), rects.data(),
                                                         0, false, false));
        benchmark::ClobberMemory();
    }
    for (Texture2D* t : sources)
        DeleteObjectLocked(t);
    DeleteObjectLocked(atlas);
}
BENCHMARK(BM_PackTextures)->Unit(benchmark::kMillisecond);
} // namespace
