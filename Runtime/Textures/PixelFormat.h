#pragma once

// The CPU pixel engine. Packed integer pixel layouts of 1 to 4 bytes are described by bit masks
// (PixelFormat); one rule converts any such layout into any other (channels aligned on their most
// significant bits, lower bits cut off, grey by fixed luminance weights). BlitPixels converts,
// scales (nearest or bilinear) and copies; ClearPixels fills; FlipPixelsVertical mirrors rows.
// Seven common layouts have fast kernels that give the rule's results. Nothing here allocates, and
// only the two buffers handed in are touched. Any thread, on distinct surfaces.

#include <cstdint>

enum PixelFormatFlags : uint32_t
{
    kPixelFormatBitsMask = 0xFFFF,
    kPixelFormatGrey = 0x08000000,
    kPixelFormatFromMasks = 0x10000000,
    kPixelFormatFloat = 0x20000000,
    kPixelFormatHalf = 0x40000000,
    kPixelFormatInteger = 0x80000000,
};

struct PixelFormat
{
    uint32_t flags; // bits per pixel in 0-15, kind flags above
    uint32_t rMask, gMask, bMask, aMask; // grey formats hold the grey mask in bMask
    uint8_t widths[4];  // blue, green, red, alpha
    uint8_t topBits[4]; // blue, green, red, alpha

    int BytesPerPixel() const { return int((flags >> 3) & 0x1FFF); }
};

bool PixelFormatsEqual(const PixelFormat& a, const PixelFormat& b);

// The layouts with fast kernels, in this order.
enum KnownPixelFormat
{
    kKnownL8 = 0,
    kKnownRGB332,
    kKnownRGB565,
    kKnownRGB888,
    kKnownARGB1555,
    kKnownARGB4444,
    kKnownARGB8888,
    kKnownPixelFormatCount
};
const PixelFormat& GetKnownPixelFormat(int index);
// Index of the first equal known layout, -1 when none is equal.
int FindKnownPixelFormat(const PixelFormat& format);

struct PixelSurface
{
    int32_t width;
    int32_t height;
    int32_t pitch; // bytes from one row's start to the next
    PixelFormat format;
    uint8_t* data; // row 0

    PixelSurface() : width(0), height(0), pitch(0), format(), data(nullptr) {}
    PixelSurface(int32_t w, int32_t h, int32_t p, const PixelFormat& f, void* d)
        : width(w), height(h), pitch(p), format(f), data(static_cast<uint8_t*>(d)) {}
};

struct BlitRect
{
    int32_t x, y, width, height;
};

enum BlitOperation
{
    kBlitOpNone = 0,
    kBlitOpScale = 1,
    kBlitOpConvert = 2,
    kBlitOpScaleConvert = 3,
    kBlitOpFilterScale = 5,
};

// ImageBlitMode: what BlitPixels does when the sizes differ.
enum ImageBlitMode
{
    kBlitCopy = 0,
    kBlitScale = 1,
    kBlitBilinearScale = 2,
};

enum ClearChannels
{
    kClearColor = 1,
    kClearAlpha = 2,
    kClearColorAlpha = 3,
};

struct BlitRow
{
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* nextSource; // bilinear only
    int32_t count;             // destination pixels to write
    uint32_t u;                // 16.16 source x of the first pixel
    int32_t du;                // 16.16 step per destination pixel
    uint32_t vFraction;        // 0..0xFFFF
};

struct PixelBlitter;
typedef void (*BlitKernel)(const PixelBlitter& blitter, const BlitRow& row);

// A channel's contribution: ((pixel >> right) << left) & mask; shifts of 32 or more give 0.
struct BlitChannel
{
    uint32_t left, right, mask;
};

struct PixelBlitter
{
    BlitChannel red, green, blue, alpha;
    BlitChannel grey;
    uint32_t alphaFill;
    PixelFormat destinationFormat;
    PixelFormat sourceFormat;
    BlitOperation operation;
    BlitKernel kernel;
};

void BuildPixelFormatBlitter(PixelBlitter& blitter, const PixelFormat& destination, const PixelFormat& source,
                             BlitOperation operation);
// What a conversion kernel of the blitter writes for one source pixel (the generic rule).
uint32_t ConvertPixelByRule(const PixelBlitter& blitter, uint32_t pixel);

// Sides above this are refused: the 16.16 steps are exact only below 32768.
constexpr int kMaxBlitSide = 32767;

void BlitPixels(const PixelSurface& destination, const PixelSurface& source, int mode);
void BlitPixelsAt(const PixelSurface& destination, int x, int y, const PixelSurface& source);
// colour bytes in the order blue, green, red, alpha.
void ClearPixels(const PixelSurface& surface, const uint8_t color[4], int channels);
void FlipPixelsVertical(const PixelSurface& surface);
bool IntersectBlitRects(BlitRect& result, const BlitRect& a, const BlitRect& b);

// Entry i: trunc(i * 0.114), trunc(i * 0.587), trunc(i * 0.299), 0 (blue, green, red weights).
const uint8_t* GetLuminanceWeightTable();
