#include "Runtime/Textures/PixelFormat.h"

#include "Runtime/Core/Log/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace PixelBlitDetail
{
constexpr int TopBit(uint32_t mask)
{
    int top = -1;
    for (int i = 0; i < 32; ++i)
        if (mask & (uint32_t(1) << i))
            top = i;
    return top;
}

constexpr int LowBit(uint32_t mask)
{
    for (int i = 0; i < 32; ++i)
        if (mask & (uint32_t(1) << i))
            return i;
    return -1;
}

constexpr PixelFormat MakeKnown(uint32_t flags, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    PixelFormat f{};
    f.flags = flags;
    f.rMask = r;
    f.gMask = g;
    f.bMask = b;
    f.aMask = a;
    const uint32_t masks[4] = {b, g, r, a};
    for (int i = 0; i < 4; ++i)
    {
        f.widths[i] = masks[i] ? uint8_t(TopBit(masks[i]) - LowBit(masks[i]) + 1) : 0;
        f.topBits[i] = masks[i] ? uint8_t(TopBit(masks[i])) : 0;
    }
    return f;
}

constexpr uint32_t kInt = kPixelFormatInteger;
constexpr uint32_t kMasks = kPixelFormatInteger | kPixelFormatFromMasks;
constexpr PixelFormat kKnown[kKnownPixelFormatCount] = {
    MakeKnown(kInt | kPixelFormatGrey | 8, 0, 0, 0xFF, 0),
    MakeKnown(kMasks | 8, 0xE0, 0x1C, 0x03, 0),
    MakeKnown(kMasks | 16, 0xF800, 0x07E0, 0x001F, 0),
    MakeKnown(kMasks | 24, 0xFF0000, 0xFF00, 0xFF, 0),
    MakeKnown(kMasks | 16, 0x7C00, 0x03E0, 0x001F, 0x8000),
    MakeKnown(kMasks | 16, 0x0F00, 0x00F0, 0x000F, 0xF000),
    MakeKnown(kMasks | 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
};

// The colour word 0xAARRGGBB that ClearPixels converts from.
constexpr PixelFormat kClearColorFormat = MakeKnown(kInt | 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

struct WeightTable
{
    uint8_t entries[256 * 4];
};

constexpr WeightTable MakeWeightTable()
{
    WeightTable t{};
    for (int i = 0; i < 256; ++i)
    {
        t.entries[i * 4 + 0] = uint8_t(int(float(i) * 0.114f));
        t.entries[i * 4 + 1] = uint8_t(int(float(i) * 0.587f));
        t.entries[i * 4 + 2] = uint8_t(int(float(i) * 0.299f));
        t.entries[i * 4 + 3] = 0;
    }
    return t;
}
// Built at compile time, so it is complete before any reader on any thread.
constexpr WeightTable kWeights = MakeWeightTable();
static_assert(kWeights.entries[255 * 4 + 0] == 29 && kWeights.entries[255 * 4 + 1] == 149 &&
                  kWeights.entries[255 * 4 + 2] == 76,
              "white weighs 254");

constexpr BlitChannel kNoChannel = {0, 32, 0};

// Aligns source channel S into destination channel D on their top bits.
constexpr BlitChannel AlignChannel(uint32_t s, uint32_t d)
{
    if (s == 0 || d == 0)
        return kNoChannel;
    const int shift = TopBit(d) - TopBit(s);
    BlitChannel c{};
    c.left = shift >= 1 ? uint32_t(shift) : 0;
    c.right = shift >= 1 ? 0 : uint32_t(-shift);
    c.mask = d & uint32_t((uint64_t(s) >> c.right) << c.left);
    return c;
}

// A source channel taken to 8 bits (grey destinations and the generic bilinear kernels).
constexpr BlitChannel ToEightBits(uint32_t s)
{
    if (s == 0)
        return kNoChannel;
    const int shift = 7 - TopBit(s);
    BlitChannel c{};
    c.left = shift >= 1 ? uint32_t(shift) : 0;
    c.right = shift >= 1 ? 0 : uint32_t(-shift);
    c.mask = uint32_t((uint64_t(s) >> c.right) << c.left) & 0xFF;
    return c;
}

constexpr BlitChannel GreyIntoMask(uint32_t g)
{
    if (g == 0)
        return kNoChannel;
    const int shift = TopBit(g) - 7;
    BlitChannel c{};
    c.left = shift >= 1 ? uint32_t(shift) : 0;
    c.right = shift >= 1 ? 0 : uint32_t(-shift);
    c.mask = g & uint32_t((uint64_t(0xFF) >> c.right) << c.left);
    return c;
}

inline constexpr uint32_t Contribution(uint32_t p, const BlitChannel& c)
{
    return uint32_t((uint64_t(p) >> c.right) << c.left) & c.mask;
}

struct ConvertPlan
{
    BlitChannel red, green, blue, alpha, grey;
    uint32_t alphaFill;
    bool greyDestination;
};

constexpr ConvertPlan MakeConvertPlan(const PixelFormat& d, const PixelFormat& s)
{
    ConvertPlan p{};
    const bool greySource = (s.flags & kPixelFormatGrey) != 0;
    const uint32_t sr = greySource ? s.bMask : s.rMask;
    const uint32_t sg = greySource ? s.bMask : s.gMask;
    const uint32_t sb = s.bMask;
    p.greyDestination = (d.flags & kPixelFormatGrey) != 0;
    if (p.greyDestination)
    {
        p.red = ToEightBits(sr);
        p.green = ToEightBits(sg);
        p.blue = ToEightBits(sb);
        p.grey = GreyIntoMask(d.bMask);
    }
    else
    {
        p.red = AlignChannel(sr, d.rMask);
        p.green = AlignChannel(sg, d.gMask);
        p.blue = AlignChannel(sb, d.bMask);
        p.grey = kNoChannel;
    }
    p.alpha = AlignChannel(s.aMask, d.aMask);
    p.alphaFill = s.aMask ? 0 : d.aMask;
    return p;
}

inline constexpr uint32_t GreyValue(uint32_t r8, uint32_t g8, uint32_t b8)
{
    return uint32_t(kWeights.entries[r8 * 4 + 2]) + kWeights.entries[g8 * 4 + 1] + kWeights.entries[b8 * 4 + 0];
}

template<bool GreyDestination>
inline uint32_t ApplyPlan(const BlitChannel& red, const BlitChannel& green, const BlitChannel& blue,
                          const BlitChannel& alpha, const BlitChannel& grey, uint32_t fill, uint32_t p)
{
    if (GreyDestination)
    {
        const uint32_t y = GreyValue(Contribution(p, red), Contribution(p, green), Contribution(p, blue));
        return Contribution(y, grey) | Contribution(p, alpha) | fill;
    }
    return Contribution(p, red) | Contribution(p, green) | Contribution(p, blue) | Contribution(p, alpha) | fill;
}

// Little-endian pixels of 1 to 4 bytes.
template<int Bytes>
inline uint32_t LoadPixel(const uint8_t* p)
{
    if (Bytes == 1)
        return p[0];
    if (Bytes == 2)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    if (Bytes == 3)
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

template<int Bytes>
inline void StorePixel(uint8_t* p, uint32_t v)
{
    if (Bytes == 1)
        p[0] = uint8_t(v);
    else if (Bytes == 2)
    {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
    else if (Bytes == 3)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
        std::memcpy(p, &v, 4);
}

// ---- generic conversion kernels -------------------------------------------------------------

template<int SourceBytes, int DestinationBytes, bool GreyDestination, bool Nearest>
void GenericConvertKernel(const PixelBlitter& b, const BlitRow& row)
{
    const BlitChannel red = b.red, green = b.green, blue = b.blue, alpha = b.alpha, grey = b.grey;
    const uint32_t fill = b.alphaFill;
    uint8_t* d = row.destination;
    const uint8_t* s = row.source;
    uint32_t u = row.u;
    for (int32_t i = 0; i < row.count; ++i, d += DestinationBytes)
    {
        uint32_t p;
        if (Nearest)
        {
            p = LoadPixel<SourceBytes>(s + size_t(u >> 16) * SourceBytes);
            u += uint32_t(row.du);
        }
        else
            p = LoadPixel<SourceBytes>(s + size_t(i) * SourceBytes);
        StorePixel<DestinationBytes>(d, ApplyPlan<GreyDestination>(red, green, blue, alpha, grey, fill, p));
    }
}

template<int S, int D, bool G, bool N>
constexpr BlitKernel GenericKernelAt()
{
    return &GenericConvertKernel<S, D, G, N>;
}

template<bool G, bool N>
BlitKernel GenericConvertKernelFor(int sourceBytes, int destinationBytes)
{
    static const BlitKernel kTable[4][4] = {
        {GenericKernelAt<1, 1, G, N>(), GenericKernelAt<1, 2, G, N>(), GenericKernelAt<1, 3, G, N>(), GenericKernelAt<1, 4, G, N>()},
        {GenericKernelAt<2, 1, G, N>(), GenericKernelAt<2, 2, G, N>(), GenericKernelAt<2, 3, G, N>(), GenericKernelAt<2, 4, G, N>()},
        {GenericKernelAt<3, 1, G, N>(), GenericKernelAt<3, 2, G, N>(), GenericKernelAt<3, 3, G, N>(), GenericKernelAt<3, 4, G, N>()},
        {GenericKernelAt<4, 1, G, N>(), GenericKernelAt<4, 2, G, N>(), GenericKernelAt<4, 3, G, N>(), GenericKernelAt<4, 4, G, N>()},
    };
    return kTable[sourceBytes - 1][destinationBytes - 1];
}

// ---- fast conversion kernels: the layout of the pair is built in ---------------------------

template<int S, int D>
struct FastPair
{
    static constexpr ConvertPlan kPlan = MakeConvertPlan(kKnown[D], kKnown[S]);
    static constexpr int kSourceBytes = kKnown[S].flags >> 3 & 0x1FFF;
    static constexpr int kDestinationBytes = kKnown[D].flags >> 3 & 0x1FFF;
    // The three alpha widenings replicate the alpha bits instead of aligning them.
    static constexpr bool kExpand1555 = S == kKnownARGB1555 && (D == kKnownARGB4444 || D == kKnownARGB8888);
    static constexpr bool kExpand4444 = S == kKnownARGB4444 && D == kKnownARGB8888;

    static constexpr uint32_t Convert(uint32_t p)
    {
        constexpr ConvertPlan plan = kPlan;
        if constexpr (plan.greyDestination)
        {
            const uint32_t y = GreyValue(Contribution(p, plan.red), Contribution(p, plan.green), Contribution(p, plan.blue));
            return Contribution(y, plan.grey) | Contribution(p, plan.alpha) | plan.alphaFill;
        }
        else
        {
            uint32_t colour = Contribution(p, plan.red) | Contribution(p, plan.green) | Contribution(p, plan.blue);
            if constexpr (kExpand1555)
                return colour | ((p & 0x8000) ? kKnown[D].aMask : 0);
            else if constexpr (kExpand4444)
                return colour | (((p >> 12) & 0xF) * 0x11u) << 24;
            else
                return colour | Contribution(p, plan.alpha) | plan.alphaFill;
        }
    }

    // Two 16-bit pixels in one word; the masks are doubled per lane and no bit crosses a lane.
    static inline uint32_t ConvertWord(uint32_t w)
    {
        constexpr ConvertPlan plan = kPlan;
        constexpr auto lane = [](const BlitChannel& c) {
            return BlitChannel{c.left, c.right, c.mask | (c.mask << 16)};
        };
        constexpr BlitChannel r = lane(plan.red), g = lane(plan.green), b = lane(plan.blue), a = lane(plan.alpha);
        const uint32_t colour = Contribution(w, r) | Contribution(w, g) | Contribution(w, b);
        if constexpr (kExpand1555)
            return colour | ((w >> 15) & 0x00010001u) * 0xF000u;
        else
            return colour | Contribution(w, a) | (plan.alphaFill | (plan.alphaFill << 16));
    }

    // For 16-bit sources into colour layouts every output bit comes from one source bit (or is a
    // constant), so the result is the OR of the results for the low and the high byte: two
    // 256-entry tables built at compile time replace the per-channel work.
    struct ByteTables
    {
        uint32_t low[256];
        uint32_t high[256];
    };
    static constexpr ByteTables MakeByteTables()
    {
        ByteTables t{};
        for (uint32_t i = 0; i < 256; ++i)
        {
            t.low[i] = Convert(i);
            t.high[i] = Convert(i << 8);
        }
        return t;
    }
    static constexpr bool kUseByteTables = kSourceBytes == 2 && kDestinationBytes == 4 && !kPlan.greyDestination;

    static void Kernel(const PixelBlitter&, const BlitRow& row)
    {
        uint8_t* d = row.destination;
        const uint8_t* s = row.source;
        int32_t n = row.count;
        if constexpr (kUseByteTables)
        {
            static constexpr ByteTables kTables = MakeByteTables();
            for (int32_t i = 0; i < n; ++i)
                StorePixel<4>(d + size_t(i) * 4, kTables.low[s[2 * i]] | kTables.high[s[2 * i + 1]]);
            return;
        }
        if constexpr (kSourceBytes == 2 && kDestinationBytes == 2)
        {
            const uintptr_t sa = uintptr_t(s) & 3, da = uintptr_t(d) & 3;
            if (sa == da && (sa & 1) == 0 && n > 0)
            {
                if (sa == 2)
                {
                    StorePixel<2>(d, Convert(LoadPixel<2>(s)));
                    d += 2;
                    s += 2;
                    --n;
                }
                for (; n >= 2; n -= 2, d += 4, s += 4)
                {
                    uint32_t w;
                    std::memcpy(&w, s, 4);
                    w = ConvertWord(w);
                    std::memcpy(d, &w, 4);
                }
                if (n)
                    StorePixel<2>(d, Convert(LoadPixel<2>(s)));
                return;
            }
        }
        for (int32_t i = 0; i < n; ++i)
            StorePixel<kDestinationBytes>(d + size_t(i) * kDestinationBytes,
                                          Convert(LoadPixel<kSourceBytes>(s + size_t(i) * kSourceBytes)));
    }

    static void NearestKernel(const PixelBlitter&, const BlitRow& row)
    {
        uint8_t* d = row.destination;
        uint32_t u = row.u;
        for (int32_t i = 0; i < row.count; ++i, d += kDestinationBytes, u += uint32_t(row.du))
            StorePixel<kDestinationBytes>(d, Convert(LoadPixel<kSourceBytes>(row.source + size_t(u >> 16) * kSourceBytes)));
    }
};

template<int S, int D>
constexpr BlitKernel FastKernel(bool nearest)
{
    if constexpr (S == D)
        return nullptr;
    else
        return nearest ? &FastPair<S, D>::NearestKernel : &FastPair<S, D>::Kernel;
}

template<int S>
BlitKernel FastKernelForSource(int d, bool nearest)
{
    switch (d)
    {
    case 0: return FastKernel<S, 0>(nearest);
    case 1: return FastKernel<S, 1>(nearest);
    case 2: return FastKernel<S, 2>(nearest);
    case 3: return FastKernel<S, 3>(nearest);
    case 4: return FastKernel<S, 4>(nearest);
    case 5: return FastKernel<S, 5>(nearest);
    default: return FastKernel<S, 6>(nearest);
    }
}

BlitKernel FastConvertKernelFor(int s, int d, bool nearest)
{
    switch (s)
    {
    case 0: return FastKernelForSource<0>(d, nearest);
    case 1: return FastKernelForSource<1>(d, nearest);
    case 2: return FastKernelForSource<2>(d, nearest);
    case 3: return FastKernelForSource<3>(d, nearest);
    case 4: return FastKernelForSource<4>(d, nearest);
    case 5: return FastKernelForSource<5>(d, nearest);
    default: return FastKernelForSource<6>(d, nearest);
    }
}

// ---- nearest copy -----------------------------------------------------------------------------

template<int Bytes>
void NearestCopyKernel(const PixelBlitter&, const BlitRow& row)
{
    uint8_t* d = row.destination;
    uint32_t u = row.u;
    for (int32_t i = 0; i < row.count; ++i, d += Bytes, u += uint32_t(row.du))
        StorePixel<Bytes>(d, LoadPixel<Bytes>(row.source + size_t(u >> 16) * Bytes));
}

// ---- bilinear ---------------------------------------------------------------------------------
// The neighbour x + 1 is read only when the 16-bit fraction is non-zero: at the last column the
// fraction is always zero, so nothing past the row is touched.

inline uint32_t NeighbourStep(uint32_t u)
{
    return (u & 0xFFFF) != 0 ? 1u : 0u;
}

template<int Bytes, bool Grey>
void GenericBilinearKernel(const PixelBlitter& b, const BlitRow& row)
{
    BlitChannel channels[4];
    int channelCount;
    if (Grey)
    {
        channels[0] = b.grey;
        channels[1] = b.alpha;
        channelCount = 2;
    }
    else
    {
        channels[0] = b.red;
        channels[1] = b.green;
        channels[2] = b.blue;
        channels[3] = b.alpha;
        channelCount = 4;
    }
    // Each channel is interpolated as an 8-bit value whose bits below the channel are zero.
    uint32_t eightMasks[4];
    for (int c = 0; c < channelCount; ++c)
        eightMasks[c] = uint32_t((uint64_t(channels[c].mask) >> channels[c].right) << channels[c].left) & 0xFF;
    const uint32_t fy = row.vFraction;
    uint8_t* d = row.destination;
    uint32_t u = row.u;
    for (int32_t i = 0; i < row.count; ++i, d += Bytes, u += uint32_t(row.du))
    {
        const size_t x = u >> 16;
        const size_t x1 = x + NeighbourStep(u);
        const uint32_t fx = u & 0xFFFF;
        const uint32_t a0 = LoadPixel<Bytes>(row.source + x * Bytes), a1 = LoadPixel<Bytes>(row.source + x1 * Bytes);
        const uint32_t b0 = LoadPixel<Bytes>(row.nextSource + x * Bytes), b1 = LoadPixel<Bytes>(row.nextSource + x1 * Bytes);
        uint32_t out = 0;
        for (int c = 0; c < channelCount; ++c)
        {
            const BlitChannel& ch = channels[c];
            const uint32_t eightMask = eightMasks[c];
            const auto e = [&ch, eightMask](uint32_t p) { return uint32_t((uint64_t(p) >> ch.right) << ch.left) & eightMask; };
            const uint32_t top = (e(a0) * (0x10000 - fx) + e(a1) * fx) >> 16;
            const uint32_t bottom = (e(b0) * (0x10000 - fx) + e(b1) * fx) >> 16;
            const uint32_t value = (top * (0x10000 - fy) + bottom * fy) >> 16;
            out |= uint32_t((uint64_t(value) >> ch.left) << ch.right) & ch.mask;
        }
        StorePixel<Bytes>(d, out);
    }
}

// Fast bilinear: fields spread into lanes so one multiply weights several of them.
struct LanesL8
{
    static constexpr int kBytes = 1, kBits = 8;
    static uint32_t Spread(uint32_t p) { return p; }
    static uint32_t Mask() { return 0xFF; }
    static uint32_t Join(uint32_t x, uint32_t) { return x; }
};
struct Lanes565
{
    static constexpr int kBytes = 2, kBits = 5;
    static uint32_t Spread(uint32_t p) { return (p | (p << 16)) & 0x07E0F81Fu; }
    static uint32_t Mask() { return 0x07E0F81Fu; }
    static uint32_t Join(uint32_t x, uint32_t) { return (x & 0xF81F) | ((x >> 16) & 0x07E0); }
};
struct Lanes1555
{
    static constexpr int kBytes = 2, kBits = 5;
    static uint32_t Spread(uint32_t p) { return (p | (p << 16)) & 0x03E07C1Fu; }
    static uint32_t Mask() { return 0x03E07C1Fu; }
    static uint32_t Join(uint32_t x, uint32_t original) { return (x & 0x7C1F) | ((x >> 16) & 0x03E0) | (original & 0x8000); }
};
struct Lanes4444
{
    static constexpr int kBytes = 2, kBits = 4;
    static uint32_t Spread(uint32_t p) { return (p | (p << 12)) & 0x0F0F0F0Fu; }
    static uint32_t Mask() { return 0x0F0F0F0Fu; }
    static uint32_t Join(uint32_t x, uint32_t) { return (x & 0x0F0F) | ((x >> 12) & 0xF0F0); }
};

template<class Lanes>
void FastBilinearKernel(const PixelBlitter&, const BlitRow& row)
{
    constexpr int kBytes = Lanes::kBytes, kBits = Lanes::kBits;
    constexpr uint32_t kOne = 1u << kBits;
    const uint32_t mask = Lanes::Mask();
    const uint32_t fy = row.vFraction >> (16 - kBits);
    uint8_t* d = row.destination;
    uint32_t u = row.u;
    for (int32_t i = 0; i < row.count; ++i, d += kBytes, u += uint32_t(row.du))
    {
        const size_t x = u >> 16;
        const size_t x1 = x + NeighbourStep(u);
        const uint32_t fx = (u >> (16 - kBits)) & (kOne - 1);
        const uint32_t a0 = LoadPixel<kBytes>(row.source + x * kBytes);
        const uint32_t top = ((Lanes::Spread(a0) * (kOne - fx) + Lanes::Spread(LoadPixel<kBytes>(row.source + x1 * kBytes)) * fx) >> kBits) & mask;
        const uint32_t bottom = ((Lanes::Spread(LoadPixel<kBytes>(row.nextSource + x * kBytes)) * (kOne - fx) +
                                  Lanes::Spread(LoadPixel<kBytes>(row.nextSource + x1 * kBytes)) * fx) >> kBits) & mask;
        const uint32_t value = ((top * (kOne - fy) + bottom * fy) >> kBits) & mask;
        StorePixel<kBytes>(d, Lanes::Join(value, a0));
    }
}

// RGB888 and ARGB8888: bytes 0 and 2 in one word, bytes 1 and 3 in another.
template<int Bytes>
void FastBilinear8888Kernel(const PixelBlitter&, const BlitRow& row)
{
    const uint32_t fy = row.vFraction >> 8;
    uint8_t* d = row.destination;
    uint32_t u = row.u;
    const auto lerp = [](uint32_t p0, uint32_t p1, uint32_t f) {
        const uint32_t rb = (((p0 & 0x00FF00FFu) * (256 - f) + (p1 & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
        const uint32_t ga = ((((p0 >> 8) & 0x00FF00FFu) * (256 - f) + ((p1 >> 8) & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
        return rb | (ga << 8);
    };
    for (int32_t i = 0; i < row.count; ++i, d += Bytes, u += uint32_t(row.du))
    {
        const size_t x = u >> 16;
        const size_t x1 = x + NeighbourStep(u);
        const uint32_t fx = (u >> 8) & 0xFF;
        const uint32_t top = lerp(LoadPixel<Bytes>(row.source + x * Bytes), LoadPixel<Bytes>(row.source + x1 * Bytes), fx);
        const uint32_t bottom = lerp(LoadPixel<Bytes>(row.nextSource + x * Bytes), LoadPixel<Bytes>(row.nextSource + x1 * Bytes), fx);
        StorePixel<Bytes>(d, lerp(top, bottom, fy));
    }
}

BlitKernel FastBilinearKernelFor(int known)
{
    switch (known)
    {
    case kKnownL8: return &FastBilinearKernel<LanesL8>;
    case kKnownRGB565: return &FastBilinearKernel<Lanes565>;
    case kKnownRGB888: return &FastBilinear8888Kernel<3>;
    case kKnownARGB1555: return &FastBilinearKernel<Lanes1555>;
    case kKnownARGB4444: return &FastBilinearKernel<Lanes4444>;
    case kKnownARGB8888: return &FastBilinear8888Kernel<4>;
    default: return nullptr;
    }
}

// ---- fill -------------------------------------------------------------------------------------

template<int Bytes>
void FillRow(uint8_t* d, int32_t count, uint32_t value, uint32_t writeMask)
{
    if (writeMask == 0xFFFFFFFFu >> (32 - 8 * Bytes) && Bytes != 3)
    {
        for (int32_t i = 0; i < count; ++i)
            StorePixel<Bytes>(d + size_t(i) * Bytes, value);
        return;
    }
    const uint32_t keep = ~writeMask, set = value & writeMask;
    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t* p = d + size_t(i) * Bytes;
        StorePixel<Bytes>(p, set | (LoadPixel<Bytes>(p) & keep));
    }
}

typedef void (*FillKernel)(uint8_t*, int32_t, uint32_t, uint32_t);
const FillKernel kFillKernels[4] = {&FillRow<1>, &FillRow<2>, &FillRow<3>, &FillRow<4>};

void SwapRowBytes(uint8_t* a, uint8_t* b, size_t count)
{
    uint8_t buffer[256];
    while (count)
    {
        const size_t n = std::min(count, sizeof(buffer));
        std::memcpy(buffer, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, buffer, n);
        a += n;
        b += n;
        count -= n;
    }
}
} // namespace PixelBlitDetail

using namespace PixelBlitDetail;

bool PixelFormatsEqual(const PixelFormat& a, const PixelFormat& b)
{
    return a.flags == b.flags && a.rMask == b.rMask && a.gMask == b.gMask && a.bMask == b.bMask && a.aMask == b.aMask;
}

const PixelFormat& GetKnownPixelFormat(int index)
{
    return kKnown[index];
}

int FindKnownPixelFormat(const PixelFormat& format)
{
    for (int i = 0; i < kKnownPixelFormatCount; ++i)
        if (PixelFormatsEqual(format, kKnown[i]))
            return i;
    return -1;
}

const uint8_t* GetLuminanceWeightTable()
{
    return kWeights.entries;
}

uint32_t ConvertPixelByRule(const PixelBlitter& b, uint32_t pixel)
{
    if (b.destinationFormat.flags & kPixelFormatGrey)
        return ApplyPlan<true>(b.red, b.green, b.blue, b.alpha, b.grey, b.alphaFill, pixel);
    return ApplyPlan<false>(b.red, b.green, b.blue, b.alpha, b.grey, b.alphaFill, pixel);
}

void BuildPixelFormatBlitter(PixelBlitter& b, const PixelFormat& destination, const PixelFormat& source,
                             BlitOperation operation)
{
    std::memset(&b, 0, sizeof(b));
    b.kernel = nullptr;
    const uint32_t sourceBits = source.flags & 0xFFF8, destinationBits = destination.flags & 0xFFF8;
    if (sourceBits > 32 || destinationBits > 32 || sourceBits < 8 || destinationBits < 8)
        return;
    b.operation = operation;
    b.destinationFormat = destination;
    b.sourceFormat = source;
    const int knownSource = FindKnownPixelFormat(source);
    const int knownDestination = FindKnownPixelFormat(destination);
    const int sourceBytes = source.BytesPerPixel(), destinationBytes = destination.BytesPerPixel();
    switch (operation)
    {
    case kBlitOpScale:
    {
        static const BlitKernel kCopy[4] = {&NearestCopyKernel<1>, &NearestCopyKernel<2>, &NearestCopyKernel<3>,
                                            &NearestCopyKernel<4>};
        b.kernel = kCopy[sourceBytes - 1];
        return;
    }
    case kBlitOpConvert:
    case kBlitOpScaleConvert:
    {
        const bool nearest = operation == kBlitOpScaleConvert;
        if (knownSource >= 0 && knownDestination >= 0 && knownSource != knownDestination)
        {
            b.kernel = FastConvertKernelFor(knownSource, knownDestination, nearest);
            return;
        }
        const ConvertPlan plan = MakeConvertPlan(destination, source);
        b.red = plan.red;
        b.green = plan.green;
        b.blue = plan.blue;
        b.alpha = plan.alpha;
        b.grey = plan.grey;
        b.alphaFill = plan.alphaFill;
        if (plan.greyDestination)
            b.kernel = nearest ? GenericConvertKernelFor<true, true>(sourceBytes, destinationBytes)
                               : GenericConvertKernelFor<true, false>(sourceBytes, destinationBytes);
        else
            b.kernel = nearest ? GenericConvertKernelFor<false, true>(sourceBytes, destinationBytes)
                               : GenericConvertKernelFor<false, false>(sourceBytes, destinationBytes);
        return;
    }
    case kBlitOpFilterScale:
    {
        if (knownSource >= 0)
            if (BlitKernel fast = FastBilinearKernelFor(knownSource))
            {
                b.kernel = fast;
                return;
            }
        const bool grey = (source.flags & kPixelFormatGrey) != 0;
        b.alpha = ToEightBits(source.aMask);
        if (grey)
            b.grey = ToEightBits(source.bMask);
        else
        {
            b.red = ToEightBits(source.rMask);
            b.green = ToEightBits(source.gMask);
            b.blue = ToEightBits(source.bMask);
        }
        // The bilinear triples keep the source mask itself: ((value >> left) << right) & mask.
        const auto keepMask = [](BlitChannel& c, uint32_t s) {
            if (s)
                c.mask = s & uint32_t((uint64_t(0xFF) >> c.left) << c.right);
        };
        keepMask(b.alpha, source.aMask);
        if (grey)
            keepMask(b.grey, source.bMask);
        else
        {
            keepMask(b.red, source.rMask);
            keepMask(b.green, source.gMask);
            keepMask(b.blue, source.bMask);
        }
        static const BlitKernel kColour[4] = {&GenericBilinearKernel<1, false>, &GenericBilinearKernel<2, false>,
                                              &GenericBilinearKernel<3, false>, &GenericBilinearKernel<4, false>};
        static const BlitKernel kGrey[4] = {&GenericBilinearKernel<1, true>, &GenericBilinearKernel<2, true>,
                                            &GenericBilinearKernel<3, true>, &GenericBilinearKernel<4, true>};
        b.kernel = grey ? kGrey[sourceBytes - 1] : kColour[sourceBytes - 1];
        return;
    }
    default:
        return;
    }
}

void BlitPixels(const PixelSurface& d, const PixelSurface& s, int mode)
{
    if (d.width <= 0 || d.height <= 0 || s.width <= 0 || s.height <= 0 || !d.data || !s.data)
        return;
    if (d.width > kMaxBlitSide || d.height > kMaxBlitSide || s.width > kMaxBlitSide || s.height > kMaxBlitSide)
    {
        VOREL_ERROR("Blitting refused: image sides above 32767 pixels are not supported");
        return;
    }
    const bool same = PixelFormatsEqual(s.format, d.format);
    const bool resized = s.width != d.width || s.height != d.height;
    int operation = same ? 0 : kBlitOpConvert;
    if (resized)
        operation += mode == kBlitBilinearScale ? 5 : (mode == kBlitScale ? 1 : 0);

    if (operation == 0)
    {
        const size_t bytes = size_t(s.format.BytesPerPixel()) * size_t(std::min(d.width, s.width));
        const int rows = std::min(d.height, s.height);
        for (int y = 0; y < rows; ++y)
            std::memcpy(d.data + ptrdiff_t(y) * d.pitch, s.data + ptrdiff_t(y) * s.pitch, bytes);
        return;
    }
    if (!(s.format.flags & kPixelFormatInteger) || !(d.format.flags & kPixelFormatInteger))
    {
        VOREL_ERROR("Float blitting is not supported");
        return;
    }
    if (!same)
        operation &= ~4; // a conversion always samples the nearest pixel

    PixelBlitter blitter;
    BuildPixelFormatBlitter(blitter, d.format, s.format, BlitOperation(operation));
    if (!blitter.kernel)
        return;

    BlitRow row{};
    if (operation == kBlitOpConvert)
    {
        row.count = std::min(s.width, d.width);
        const int rows = std::min(d.height, s.height);
        for (int y = 0; y < rows; ++y)
        {
            row.destination = d.data + ptrdiff_t(y) * d.pitch;
            row.source = s.data + ptrdiff_t(y) * s.pitch;
            row.nextSource = row.source;
            blitter.kernel(blitter, row);
        }
        return;
    }

    int32_t du, dv;
    uint32_t u0, v;
    if (operation & 4)
    {
        const auto axis = [](int32_t n, int32_t m, int32_t& step, uint32_t& start) {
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
        };
        axis(s.width, d.width, du, u0);
        axis(s.height, d.height, dv, v);
    }
    else
    {
        du = (s.width << 16) / d.width;
        u0 = uint32_t(du) >> 1;
        dv = (s.height << 16) / d.height;
        v = uint32_t(dv) >> 1;
    }
    // Enlarging with the filter puts the last column and row exactly on the last source pixel; the
    // step alone falls short of it when (n - 1) << 16 is not a multiple of m - 1, which would blend
    // the corner pixels with their neighbours.
    const bool filter = (operation & 4) != 0;
    const bool exactLastColumn = filter && d.width >= s.width && d.width > 1;
    const bool exactLastRow = filter && d.height >= s.height && d.height > 1;
    const int destinationBytes = d.format.BytesPerPixel();
    row.du = du;
    for (int y = 0; y < d.height; ++y, v += uint32_t(dv))
    {
        const uint32_t rowV = exactLastRow && y == d.height - 1 ? uint32_t(s.height - 1) << 16 : v;
        const int32_t sourceRow = int32_t(rowV >> 16);
        const int32_t nextRow = sourceRow + 1 < s.height ? sourceRow + 1 : sourceRow;
        row.destination = d.data + ptrdiff_t(y) * d.pitch;
        row.source = s.data + ptrdiff_t(sourceRow) * s.pitch;
        row.nextSource = s.data + ptrdiff_t(nextRow) * s.pitch;
        row.vFraction = rowV & 0xFFFF;
        row.u = u0;
        if (exactLastColumn)
        {
            row.count = d.width - 1;
            blitter.kernel(blitter, row);
            row.destination += ptrdiff_t(d.width - 1) * destinationBytes;
            row.count = 1;
            row.u = uint32_t(s.width - 1) << 16;
        }
        else
            row.count = d.width;
        blitter.kernel(blitter, row);
    }
}

bool IntersectBlitRects(BlitRect& result, const BlitRect& a, const BlitRect& b)
{
    const int aRight = a.x + a.width - 1, aBottom = a.y + a.height - 1;
    const int bRight = b.x + b.width - 1, bBottom = b.y + b.height - 1;
    if (aRight < b.x || bRight < a.x || aBottom < b.y || bBottom < a.y)
        return false;
    result.x = std::max(a.x, b.x);
    result.y = std::max(a.y, b.y);
    const int right = std::min(aRight, bRight), bottom = std::min(aBottom, bBottom);
    if (right < result.x || bottom < result.y)
        return false;
    result.width = right - result.x + 1;
    result.height = bottom - result.y + 1;
    return true;
}

void BlitPixelsAt(const PixelSurface& d, int x, int y, const PixelSurface& s)
{
    BlitRect intersection;
    if (!IntersectBlitRects(intersection, BlitRect{0, 0, d.width, d.height}, BlitRect{x, y, s.width, s.height}))
        return;
    const PixelSurface dView(intersection.width, intersection.height, d.pitch, d.format,
                             d.data + ptrdiff_t(intersection.x) * d.format.BytesPerPixel() + ptrdiff_t(intersection.y) * d.pitch);
    const PixelSurface sView(intersection.width, intersection.height, s.pitch, s.format,
                             s.data + ptrdiff_t(intersection.x - x) * s.format.BytesPerPixel() +
                                 ptrdiff_t(intersection.y - y) * s.pitch);
    BlitPixels(dView, sView, kBlitCopy);
}

void ClearPixels(const PixelSurface& surface, const uint8_t color[4], int channels)
{
    const PixelFormat& f = surface.format;
    if (!(f.flags & kPixelFormatInteger))
    {
        VOREL_ERROR("Clearing float images is not supported");
        return;
    }
    if (surface.width <= 0 || surface.height <= 0 || !surface.data)
        return;
    const int bytes = f.BytesPerPixel();
    if (bytes < 1 || bytes > 4)
        return;
    uint32_t writeMask = 0;
    if (channels & kClearColor)
        writeMask |= (f.flags & kPixelFormatGrey) ? f.bMask : (f.rMask | f.gMask | f.bMask);
    if (channels & kClearAlpha)
        writeMask |= f.aMask;
    const uint32_t word = uint32_t(color[0]) | (uint32_t(color[1]) << 8) | (uint32_t(color[2]) << 16) | (uint32_t(color[3]) << 24);
    const ConvertPlan plan = MakeConvertPlan(f, kClearColorFormat);
    const uint32_t value = plan.greyDestination
                               ? ApplyPlan<true>(plan.red, plan.green, plan.blue, plan.alpha, plan.grey, plan.alphaFill, word)
                               : ApplyPlan<false>(plan.red, plan.green, plan.blue, plan.alpha, plan.grey, plan.alphaFill, word);
    for (int y = 0; y < surface.height; ++y)
        kFillKernels[bytes - 1](surface.data + ptrdiff_t(y) * surface.pitch, surface.width, value, writeMask);
}

void FlipPixelsVertical(const PixelSurface& surface)
{
    if (surface.width <= 0 || surface.height <= 1 || !surface.data)
        return;
    const PixelFormat& f = surface.format;
    const size_t bytesPerPixel = size_t(f.BytesPerPixel());
    size_t rowBytes;
    if (f.flags & kPixelFormatHalf)
        rowBytes = size_t(surface.width) * bytesPerPixel / 2 * 2;
    else if (f.flags & kPixelFormatFloat)
        rowBytes = size_t(surface.width) * bytesPerPixel / 4 * 4;
    else if ((f.flags & kPixelFormatInteger) && bytesPerPixel >= 1 && bytesPerPixel <= 4)
        rowBytes = size_t(surface.width) * bytesPerPixel;
    else
        return;
    for (int top = 0, bottom = surface.height - 1; top < bottom; ++top, --bottom)
        SwapRowBytes(surface.data + ptrdiff_t(top) * surface.pitch, surface.data + ptrdiff_t(bottom) * surface.pitch, rowBytes);
}
