// The pixel-format blitter: exact conversion values, the fast kernels against the generic rule,
// bilinear properties, clears, flips and placed copies.

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PixelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
PixelFormat Describe(TextureFormat format)
{
    PixelFormat f;
    TextureFormatToPixelFormat(f, format);
    return f;
}

uint32_t LoadLE(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

void StoreLE(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Converts one pixel through BlitPixels on 1 x 1 surfaces.
uint32_t ConvertOne(const PixelFormat& destination, const PixelFormat& source, uint32_t pixel)
{
    uint8_t in[4] = {}, out[4] = {};
    StoreLE(in, source.BytesPerPixel(), pixel);
    BlitPixels(PixelSurface(1, 1, 4, destination, out), PixelSurface(1, 1, 4, source, in), kBlitCopy);
    return LoadLE(out, destination.BytesPerPixel());
}

PixelFormat Toggled(const PixelFormat& f)
{
    PixelFormat t = f;
    t.flags ^= kPixelFormatFromMasks;
    return t;
}

struct ExactCase
{
    const char* name;
    PixelFormat destination;
    PixelFormat source;
    uint32_t pixel;
    uint32_t expected;
};
} // namespace

TEST(Blitter, ExactConversionValues)
{
    PixelFormat greyAlpha;
    MakePixelFormatFromMasks(greyAlpha, 16, 0, 0, 0xFF, 0xFF00, kPixelFormatInteger | kPixelFormatGrey);
    const PixelFormat l8 = GetKnownPixelFormat(kKnownL8);
    const ExactCase cases[] = {
        {"565 white to ARGB8888 (BGRA32)", Describe(kTexFormatBGRA32), Describe(kTexFormatRGB565), 0xFFFF, 0xFFF8FCF8},
        {"565 0x1234 to ARGB8888", Describe(kTexFormatBGRA32), Describe(kTexFormatRGB565), 0x1234, 0xFF1044A0},
        {"565 0x1234 to RGBA32", Describe(kTexFormatRGBA32), Describe(kTexFormatRGB565), 0x1234, 0xFFA04410},
        {"565 0x1234 to L8", l8, Describe(kTexFormatRGB565), 0x1234, 0x3D},
        {"white RGB24 to L8", l8, Describe(kTexFormatRGB24), 0xFFFFFF, 254},
        {"white BGR24 to L8", l8, Describe(kTexFormatBGR24), 0xFFFFFF, 254},
        {"grey-alpha 255 to L8", l8, greyAlpha, 0x80FF, 254},
        {"ARGB4444 0xFFFF to ARGB8888 (fast)", Describe(kTexFormatBGRA32), Describe(kTexFormatARGB4444), 0xFFFF, 0xFFF0F0F0},
        {"ARGB4444 0xFFFF to RGBA32 (generic)", Describe(kTexFormatRGBA32), Describe(kTexFormatARGB4444), 0xFFFF, 0xF0F0F0F0},
        {"ARGB4444 0x7ABC to ARGB8888 (fast)", Describe(kTexFormatBGRA32), Describe(kTexFormatARGB4444), 0x7ABC, 0x77A0B0C0},
        {"ARGB4444 0x7ABC to RGBA32 (generic)", Describe(kTexFormatRGBA32), Describe(kTexFormatARGB4444), 0x7ABC, 0x70C0B0A0},
        {"no alpha gives opaque", Describe(kTexFormatARGB32), Describe(kTexFormatRGB24), 0x332211, 0x332211FF},
        {"alpha is dropped", Describe(kTexFormatRGB24), Describe(kTexFormatRGBA32), 0x7F332211, 0x332211},
        {"Alpha8 to RGBA32 is black with its alpha", Describe(kTexFormatRGBA32), Describe(kTexFormatAlpha8), 0x9C, 0x9C000000},
    };
    for (const ExactCase& c : cases)
        EXPECT_EQ(ConvertOne(c.destination, c.source, c.pixel), c.expected) << c.name;
}

TEST(Blitter, CopyBetweenSizesTouchesOnlyTheOverlap)
{
    for (TextureFormat destinationFormat : {kTexFormatRGBA32, kTexFormatARGB32})
    {
        Image source(3, 2, kTexFormatRGBA32);
        for (int i = 0; i < 6; ++i)
            reinterpret_cast<uint32_t*>(source.GetImageData())[i] = 0x01020304u * uint32_t(i + 1);
        Image destination(4, 4, destinationFormat);
        std::memset(destination.GetImageData(), 0xEE, 64);
        destination.BlitImage(source, kBlitCopy);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const uint32_t got = LoadLE(destination.GetRowPtr(y) + 4 * x, 4);
                if (x < 3 && y < 2)
                    EXPECT_EQ(got, ConvertOne(Describe(destinationFormat), Describe(kTexFormatRGBA32),
                                              0x01020304u * uint32_t(y * 3 + x + 1)))
                        << x << "," << y;
                else
                    EXPECT_EQ(got, 0xEEEEEEEEu) << x << "," << y;
            }
    }
}

TEST(Blitter, NearestScalePicksColumnsAndRowsZeroZeroOne)
{
    Image source(2, 2, kTexFormatRGBA32);
    const uint32_t values[4] = {0x11, 0x22, 0x33, 0x44}; // (0,0) (1,0) (0,1) (1,1)
    std::memcpy(source.GetImageData(), values, 16);
    Image destination(3, 3, kTexFormatRGBA32);
    destination.BlitImage(source, kBlitScale);
    const int pick[3] = {0, 0, 1};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(LoadLE(destination.GetRowPtr(y) + 4 * x, 4), values[pick[y] * 2 + pick[x]]) << x << "," << y;
}

TEST(Blitter, ScalingModesWithEqualSizesAndDifferentFormatsOnlyConvert)
{
    Image source(2, 1, kTexFormatRGB565);
    const uint16_t pixels[2] = {0xFFFF, 0x1234};
    std::memcpy(source.GetImageData(), pixels, 4);
    for (ImageBlitMode mode : {kBlitScale, kBlitBilinearScale})
    {
        Image destination(2, 1, kTexFormatBGRA32);
        destination.BlitImage(source, mode);
        EXPECT_EQ(LoadLE(destination.GetRowPtr(0), 4), 0xFFF8FCF8u);
        EXPECT_EQ(LoadLE(destination.GetRowPtr(0) + 4, 4), 0xFF1044A0u);
    }
}

TEST(Blitter, ClearWritesOnlyTheSelectedChannels)
{
    const uint8_t color[4] = {0x12, 0x9A, 0xE7, 0x5C}; // b, g, r, a
    const struct
    {
        int channels;
        uint32_t expected;
    } cases[] = {{kClearAlpha, 0x55A5}, {kClearColor, 0xAE91}, {kClearColorAlpha, 0x5E91}, {0, 0xA5A5}};
    for (const auto& c : cases)
    {
        uint16_t pixels[3] = {0xA5A5, 0xA5A5, 0xA5A5};
        ClearPixels(PixelSurface(3, 1, 6, Describe(kTexFormatARGB4444), pixels), color, c.channels);
        for (uint16_t p : pixels)
            EXPECT_EQ(p, c.expected) << c.channels;
    }
    uint8_t grey[2] = {7, 7};
    ClearPixels(PixelSurface(2, 1, 2, GetKnownPixelFormat(kKnownL8), grey), color, kClearColor);
    EXPECT_EQ(grey[0], 161);
    EXPECT_EQ(grey[1], 161);

    Image image(2, 2, kTexFormatRGBA32);
    image.ClearImage(ColorRGBA32{0xE7, 0x9A, 0x12, 0x5C});
    EXPECT_EQ(LoadLE(image.GetRowPtr(1) + 4, 4), 0x5C129AE7u);
}

TEST(Blitter, FloatSurfacesCopyButNeitherConvertScaleNorClear)
{
    float source[8] = {1, 2, 3, 4, 5, 6, 7, 8}, destination[8] = {};
    const PixelFormat f = Describe(kTexFormatARGBFloat);
    BlitPixels(PixelSurface(2, 1, 32, f, destination), PixelSurface(2, 1, 32, f, source), kBlitBilinearScale);
    EXPECT_EQ(std::memcmp(source, destination, 32), 0);

    LogRecorder log;
    float wide[16] = {};
    BlitPixels(PixelSurface(4, 1, 64, f, wide), PixelSurface(2, 1, 32, f, source), kBlitScale);
    EXPECT_TRUE(log.Contains("Float blitting is not supported"));
    uint32_t rgba = 0;
    BlitPixels(PixelSurface(1, 1, 4, Describe(kTexFormatRGBA32), &rgba), PixelSurface(1, 1, 16, f, source), kBlitCopy);
    EXPECT_EQ(rgba, 0u);
    const uint8_t color[4] = {1, 2, 3, 4};
    ClearPixels(PixelSurface(2, 1, 32, f, destination), color, kClearColorAlpha);
    EXPECT_TRUE(log.Contains("Clearing float images is not supported"));
    EXPECT_EQ(destination[0], 1.0f);
    for (float w : wide)
        EXPECT_EQ(w, 0.0f);
}

TEST(Blitter, SidesAbove32767AreRefusedAndNothingIsWritten)
{
    LogRecorder log;
    std::vector<uint8_t> source(32768 * 2, 0x7F), destination(4 * 2, 0);
    BlitPixels(PixelSurface(2, 1, 8, Describe(kTexFormatRGBA32), destination.data()),
               PixelSurface(32768, 1, 65536, Describe(kTexFormatRGB565), source.data()), kBlitScale);
    EXPECT_EQ(log.Count("32767"), 1u);
    EXPECT_EQ(destination, std::vector<uint8_t>(8, 0));
}

TEST(Blitter, FlipSwapsRowsAndLeavesPaddingAndTheMiddleRow)
{
    // 2 pixels of 3 bytes per row, pitch 8: bytes 6 and 7 of each row are padding.
    uint8_t rows[24];
    for (int i = 0; i < 24; ++i)
        rows[i] = uint8_t(i);
    FlipPixelsVertical(PixelSurface(2, 3, 8, Describe(kTexFormatRGB24), rows));
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(rows[i], 16 + i);
        EXPECT_EQ(rows[16 + i], i);
        EXPECT_EQ(rows[8 + i], 8 + i);
    }
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(rows[row * 8 + 6], row * 8 + 6);
        EXPECT_EQ(rows[row * 8 + 7], row * 8 + 7);
    }
    uint8_t one[4] = {1, 2, 3, 4};
    FlipPixelsVertical(PixelSurface(1, 1, 4, Describe(kTexFormatRGBA32), one));
    EXPECT_EQ(one[0], 1);
    // A format of no kind is left alone.
    PixelFormat none = {};
    none.flags = 32;
    uint8_t two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    FlipPixelsVertical(PixelSurface(1, 2, 4, none, two));
    EXPECT_EQ(two[0], 1);
}

TEST(Blitter, BlitAtNegativeXCopiesFromColumnMinusX)
{
    Image source(3, 2, kTexFormatRGBA32);
    for (int i = 0; i < 6; ++i)
        reinterpret_cast<uint32_t*>(source.GetImageData())[i] = uint32_t(0x100 + i);
    Image destination(4, 3, kTexFormatRGBA32);
    std::memset(destination.GetImageData(), 0, 48);
    destination.BlitImageAt(-1, 1, source);
    const uint32_t expected[3][4] = {{0, 0, 0, 0}, {0x101, 0x102, 0, 0}, {0x104, 0x105, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(LoadLE(destination.GetRowPtr(y) + 4 * x, 4), expected[y][x]) << x << "," << y;
    // Entirely outside: nothing.
    destination.BlitImageAt(4, 0, source);
    destination.BlitImageAt(-3, 0, source);
    EXPECT_EQ(LoadLE(destination.GetRowPtr(0), 4), 0u);
}

TEST(Blitter, IntersectRects)
{
    BlitRect r;
    EXPECT_TRUE(IntersectBlitRects(r, BlitRect{0, 0, 10, 10}, BlitRect{-5, 3, 8, 20}));
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 3);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 7);
    EXPECT_FALSE(IntersectBlitRects(r, BlitRect{0, 0, 10, 10}, BlitRect{10, 0, 5, 5}));
    EXPECT_FALSE(IntersectBlitRects(r, BlitRect{0, 0, 10, 10}, BlitRect{0, -5, 5, 5}));
}

// ---- fast kernels against the generic rule --------------------------------------------------

namespace
{
// What a fast kernel of the pair gives for one pixel: the rule, or the replication rule of the
// three alpha widenings.
uint32_t ExpectedFast(int s, int d, const PixelBlitter& generic, uint32_t pixel)
{
    const uint32_t rule = ConvertPixelByRule(generic, pixel);
    const PixelFormat& df = GetKnownPixelFormat(d);
    if (s == kKnownARGB1555 && (d == kKnownARGB4444 || d == kKnownARGB8888))
        return (rule & ~df.aMask) | ((pixel & 0x8000) ? df.aMask : 0);
    if (s == kKnownARGB4444 && d == kKnownARGB8888)
        return (rule & ~df.aMask) | ((((pixel >> 12) & 0xF) * 0x11u) << 24);
    return rule;
}

std::vector<uint32_t> SourcePixels(int bytes)
{
    std::vector<uint32_t> pixels;
    if (bytes <= 2)
        for (uint32_t v = 0; v < (1u << (8 * bytes)); ++v)
            pixels.push_back(v);
    else
    {
        std::mt19937 rng(1234 + bytes);
        for (int i = 0; i < 1000000; ++i)
            pixels.push_back(uint32_t(rng()) & (bytes == 3 ? 0xFFFFFFu : 0xFFFFFFFFu));
    }
    return pixels;
}

void RunRow(const PixelBlitter& b, uint8_t* destination, const uint8_t* source, int count, int32_t du = 0x10000)
{
    BlitRow row{};
    row.destination = destination;
    row.source = source;
    row.nextSource = source;
    row.count = count;
    row.u = 0;
    row.du = du;
    b.kernel(b, row);
}
} // namespace

TEST(BlitterKernels, FastKernelsGiveTheGenericResultForAll42Pairs)
{
    std::vector<uint32_t> pixels[5];
    for (int bytes = 1; bytes <= 4; ++bytes)
        pixels[bytes] = SourcePixels(bytes);
    int pairs = 0;
    for (int s = 0; s < kKnownPixelFormatCount; ++s)
        for (int d = 0; d < kKnownPixelFormatCount; ++d)
        {
            if (s == d)
                continue;
            ++pairs;
            const PixelFormat& sf = GetKnownPixelFormat(s);
            const PixelFormat& df = GetKnownPixelFormat(d);
            const PixelFormat st = Toggled(sf), dt = Toggled(df);
            ASSERT_EQ(FindKnownPixelFormat(st), -1);
            ASSERT_EQ(FindKnownPixelFormat(dt), -1);
            const int sb = sf.BytesPerPixel(), db = df.BytesPerPixel();
            const std::vector<uint32_t>& input = pixels[sb];
            std::vector<uint8_t> in(input.size() * size_t(sb) + 8);
            for (size_t i = 0; i < input.size(); ++i)
                StoreLE(&in[i * size_t(sb)], sb, input[i]);

            for (BlitOperation op : {kBlitOpConvert, kBlitOpScaleConvert})
            {
                PixelBlitter fast, generic;
                BuildPixelFormatBlitter(fast, df, sf, op);
                BuildPixelFormatBlitter(generic, dt, st, op);
                ASSERT_TRUE(fast.kernel && generic.kernel);
                ASSERT_NE(fast.kernel, generic.kernel) << s << "->" << d;
                std::vector<uint8_t> fastOut(input.size() * size_t(db) + 8), genericOut(fastOut.size());
                // Rows of 4096 pixels: the 16.16 source position of a row stays below 2^32.
                for (size_t at = 0; at < input.size(); at += 4096)
                {
                    const int count = int(std::min<size_t>(4096, input.size() - at));
                    RunRow(fast, &fastOut[at * size_t(db)], &in[at * size_t(sb)], count);
                    RunRow(generic, &genericOut[at * size_t(db)], &in[at * size_t(sb)], count);
                }
                const bool expansion = (s == kKnownARGB1555 && (d == kKnownARGB4444 || d == kKnownARGB8888)) ||
                                       (s == kKnownARGB4444 && d == kKnownARGB8888);
                size_t mismatches = 0;
                for (size_t i = 0; i < input.size() && mismatches < 5; ++i)
                {
                    const uint32_t f = LoadLE(&fastOut[i * size_t(db)], db);
                    const uint32_t g = LoadLE(&genericOut[i * size_t(db)], db);
                    const uint32_t e = ExpectedFast(s, d, generic, input[i]);
                    if (f != e || (!expansion && f != g))
                    {
                        ++mismatches;
                        ADD_FAILURE() << "pair " << s << "->" << d << " op " << op << " pixel 0x" << std::hex << input[i]
                                      << " fast 0x" << f << " generic 0x" << g << " expected 0x" << e;
                    }
                }
                // The generic kernel itself is the rule.
                for (size_t i = 0; i < input.size(); i += 997)
                    ASSERT_EQ(LoadLE(&genericOut[i * size_t(db)], db), ConvertPixelByRule(generic, input[i]));

                // Nearest sampling with a step of 1.5 pixels.
                if (op == kBlitOpScaleConvert)
                {
                    const int count = 64;
                    RunRow(fast, fastOut.data(), in.data(), count, 0x18000);
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ(LoadLE(&fastOut[size_t(i) * db], db),
                                  ExpectedFast(s, d, generic, input[size_t((uint32_t(i) * 0x18000u) >> 16)]));
                }
            }
        }
    EXPECT_EQ(pairs, 42);
}

TEST(BlitterKernels, SixteenBitPairsAtEveryAlignmentAndRowLength)
{
    const int sixteen[3] = {kKnownRGB565, kKnownARGB1555, kKnownARGB4444};
    std::mt19937 rng(99);
    alignas(16) uint8_t in[64], fastOut[64], genericOut[64];
    for (int s : sixteen)
        for (int d : sixteen)
        {
            if (s == d)
                continue;
            PixelBlitter fast, generic;
            BuildPixelFormatBlitter(fast, GetKnownPixelFormat(d), GetKnownPixelFormat(s), kBlitOpConvert);
            BuildPixelFormatBlitter(generic, Toggled(GetKnownPixelFormat(d)), Toggled(GetKnownPixelFormat(s)), kBlitOpConvert);
            for (int count = 1; count <= 9; ++count)
                for (int sourceOffset : {0, 2})
                    for (int destinationOffset : {0, 2})
                    {
                        for (uint8_t& b : in)
                            b = uint8_t(rng());
                        std::memset(fastOut, 0xCD, sizeof(fastOut));
                        std::memset(genericOut, 0xCD, sizeof(genericOut));
                        RunRow(fast, fastOut + destinationOffset, in + sourceOffset, count);
                        RunRow(generic, genericOut + destinationOffset, in + sourceOffset, count);
                        for (int i = 0; i < count; ++i)
                        {
                            const uint32_t pixel = LoadLE(in + sourceOffset + 2 * i, 2);
                            ASSERT_EQ(LoadLE(fastOut + destinationOffset + 2 * i, 2), ExpectedFast(s, d, generic, pixel))
                                << s << "->" << d << " count " << count << " offsets " << sourceOffset << "," << destinationOffset;
                        }
                        // Nothing beyond the row.
                        for (int i = destinationOffset + 2 * count; i < 64; ++i)
                            ASSERT_EQ(fastOut[i], 0xCD);
                        for (int i = 0; i < destinationOffset; ++i)
                            ASSERT_EQ(fastOut[i], 0xCD);
                    }
        }
}

// ---- bilinear -------------------------------------------------------------------------------

namespace
{
struct BilinearFormat
{
    const char* name;
    PixelFormat format;
};

std::vector<BilinearFormat> BilinearFormats()
{
    std::vector<BilinearFormat> formats;
    const char* knownNames[] = {"L8", "RGB332", "RGB565", "RGB888", "ARGB1555", "ARGB4444", "ARGB8888"};
    for (int i = 0; i < kKnownPixelFormatCount; ++i)
    {
        formats.push_back({knownNames[i], GetKnownPixelFormat(i)});
        formats.push_back({knownNames[i], Toggled(GetKnownPixelFormat(i))}); // generic kernel, same masks
    }
    for (TextureFormat f : {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatRGB24, kTexFormatRGBA4444, kTexFormatAlpha8})
        formats.push_back({"descriptor", Describe(f)});
    return formats;
}

uint32_t ChannelMaskBits(const PixelFormat& f)
{
    return f.rMask | f.gMask | f.bMask | f.aMask;
}

std::vector<uint32_t> Masks(const PixelFormat& f)
{
    std::vector<uint32_t> masks;
    for (uint32_t m : {f.rMask, f.gMask, f.bMask, f.aMask})
        if (m)
            masks.push_back(m);
    return masks;
}

// The source positions the blitter samples for a destination index (per axis).
void BilinearAxis(int n, int m, int32_t& step, uint32_t& start)
{
    if (m < n)
    {
        step = (n << 16) / m;
        start = uint32_t((step >> 1) - 0x8000);
    }
    else
    {
        step = ((n << 16) - 0x10000) / (m > 1 ? m - 1 : 1);
        start = 0;
    }
}

struct Size
{
    int w, h;
};
const std::pair<Size, Size> kSizePairs[] = {
    {{1, 1}, {3, 5}}, {{2, 1}, {5, 2}}, {{3, 3}, {7, 5}}, {{3, 2}, {2, 1}}, {{5, 7}, {3, 3}},
    {{7, 5}, {13, 11}}, {{13, 11}, {7, 5}}, {{2, 3}, {2, 9}}, {{9, 1}, {4, 1}}, {{1, 3}, {1, 2}},
};

// A source image whose last row ends exactly at the end of its allocation (tight rows).
struct TightImage
{
    TightImage(int w, int h, int bytes) : width(w), height(h), pitch(w * bytes)
    {
        data = static_cast<uint8_t*>(std::malloc(size_t(pitch) * size_t(h)));
    }
    ~TightImage() { std::free(data); }
    int width, height, pitch;
    uint8_t* data;
};
} // namespace

TEST(BilinearKernels, ConstantImagesStayConstant)
{
    std::mt19937 rng(7);
    for (const BilinearFormat& bf : BilinearFormats())
        for (const auto& sizes : kSizePairs)
        {
            const int bytes = bf.format.BytesPerPixel();
            const uint32_t value = uint32_t(rng()) & ChannelMaskBits(bf.format);
            TightImage source(sizes.first.w, sizes.first.h, bytes);
            for (int i = 0; i < source.width * source.height; ++i)
                StoreLE(source.data + size_t(i) * bytes, bytes, value);
            std::vector<uint8_t> out(size_t(sizes.second.w) * sizes.second.h * bytes);
            BlitPixels(PixelSurface(sizes.second.w, sizes.second.h, sizes.second.w * bytes, bf.format, out.data()),
                       PixelSurface(source.width, source.height, source.pitch, bf.format, source.data), kBlitBilinearScale);
            for (size_t i = 0; i < out.size() / size_t(bytes); ++i)
                ASSERT_EQ(LoadLE(&out[i * size_t(bytes)], bytes), value)
                    << bf.name << " " << sizes.first.w << "x" << sizes.first.h << "->" << sizes.second.w << "x" << sizes.second.h;
        }
}

TEST(BilinearKernels, EnlargingKeepsTheCornersAndEveryChannelStaysWithinItsSamples)
{
    std::mt19937 rng(11);
    for (const BilinearFormat& bf : BilinearFormats())
        for (const auto& sizes : kSizePairs)
        {
            const int bytes = bf.format.BytesPerPixel();
            const int sw = sizes.first.w, sh = sizes.first.h, dw = sizes.second.w, dh = sizes.second.h;
            TightImage source(sw, sh, bytes);
            for (int i = 0; i < sw * sh; ++i)
                StoreLE(source.data + size_t(i) * bytes, bytes, uint32_t(rng()) & ChannelMaskBits(bf.format));
            std::vector<uint8_t> out(size_t(dw) * dh * bytes);
            BlitPixels(PixelSurface(dw, dh, dw * bytes, bf.format, out.data()),
                       PixelSurface(sw, sh, source.pitch, bf.format, source.data), kBlitBilinearScale);
            const auto at = [&](const uint8_t* base, int pitch, int x, int y) {
                return LoadLE(base + size_t(y) * pitch + size_t(x) * bytes, bytes);
            };
            if (dw >= sw && dh >= sh)
            {
                EXPECT_EQ(at(out.data(), dw * bytes, 0, 0), at(source.data, source.pitch, 0, 0)) << bf.name;
                EXPECT_EQ(at(out.data(), dw * bytes, dw - 1, 0), at(source.data, source.pitch, sw - 1, 0)) << bf.name;
                EXPECT_EQ(at(out.data(), dw * bytes, 0, dh - 1), at(source.data, source.pitch, 0, sh - 1)) << bf.name;
                EXPECT_EQ(at(out.data(), dw * bytes, dw - 1, dh - 1), at(source.data, source.pitch, sw - 1, sh - 1)) << bf.name;
            }
            int32_t du, dv;
            uint32_t u0, v;
            BilinearAxis(sw, dw, du, u0);
            BilinearAxis(sh, dh, dv, v);
            for (int y = 0; y < dh; ++y, v += uint32_t(dv))
            {
                const int y0 = (dh >= sh && dh > 1 && y == dh - 1) ? sh - 1 : int(v >> 16), y1 = std::min(y0 + 1, sh - 1);
                uint32_t u = u0;
                for (int x = 0; x < dw; ++x, u += uint32_t(du))
                {
                    const int x0 = (dw >= sw && dw > 1 && x == dw - 1) ? sw - 1 : int(u >> 16), x1 = std::min(x0 + 1, sw - 1);
                    const uint32_t samples[4] = {at(source.data, source.pitch, x0, y0), at(source.data, source.pitch, x1, y0),
                                                 at(source.data, source.pitch, x0, y1), at(source.data, source.pitch, x1, y1)};
                    const uint32_t got = at(out.data(), dw * bytes, x, y);
                    for (uint32_t mask : Masks(bf.format))
                    {
                        uint32_t lo = 0xFFFFFFFF, hi = 0;
                        for (uint32_t s : samples)
                        {
                            lo = std::min(lo, s & mask);
                            hi = std::max(hi, s & mask);
                        }
                        ASSERT_TRUE((got & mask) >= lo && (got & mask) <= hi)
                            << bf.name << " " << sw << "x" << sh << "->" << dw << "x" << dh << " at " << x << "," << y
                            << " mask 0x" << std::hex << mask;
                    }
                }
            }
        }
}

// Run under ASan: widths 1-3 and odd sizes, each source row (and the whole image) ending exactly at
// the end of its allocation, so a read of the neighbour past the last column is reported.
TEST(BilinearKernels, NeverReadPastTheLastColumn)
{
    std::mt19937 rng(5);
    for (const BilinearFormat& bf : BilinearFormats())
        for (int sw = 1; sw <= 3; ++sw)
            for (int dw : {1, 2, 3, 5, 7})
                for (int dh : {1, 3})
                {
                    const int bytes = bf.format.BytesPerPixel();
                    // One row, alone in its allocation.
                    TightImage row(sw, 1, bytes);
                    for (int i = 0; i < sw * bytes; ++i)
                        row.data[i] = uint8_t(rng());
                    // Each blit also runs through the format's twin (the other kernel, same masks):
                    // every channel of every pixel within one step of the twin's (the kernels
                    // round differently).
                    const auto blitBoth = [&](const TightImage& source) {
                        std::vector<uint8_t> out(size_t(dw) * dh * bytes), twin(out.size());
                        BlitPixels(PixelSurface(dw, dh, dw * bytes, bf.format, out.data()),
                                   PixelSurface(sw, source.height, source.pitch, bf.format, source.data),
                                   kBlitBilinearScale);
                        const PixelFormat other = Toggled(bf.format);
                        BlitPixels(PixelSurface(dw, dh, dw * bytes, other, twin.data()),
                                   PixelSurface(sw, source.height, source.pitch, other, source.data), kBlitBilinearScale);
                        for (size_t i = 0; i < out.size(); i += size_t(bytes))
                            for (uint32_t mask : Masks(bf.format))
                            {
                                int shift = 0;
                                while (!((mask >> shift) & 1u))
                                    ++shift;
                                const int a = int((LoadLE(&out[i], bytes) & mask) >> shift);
                                const int b = int((LoadLE(&twin[i], bytes) & mask) >> shift);
                                ASSERT_LE(std::abs(a - b), 1) << bf.name << " " << sw << "x" << source.height << "->"
                                                              << dw << "x" << dh << " pixel " << i / size_t(bytes);
                            }
                    };
                    blitBoth(row);
                    // Several tight rows: the last ends at the end of the allocation.
                    TightImage image(sw, 3, bytes);
                    for (int i = 0; i < 3 * sw * bytes; ++i)
                        image.data[i] = uint8_t(rng());
                    blitBoth(image);
                }
}
