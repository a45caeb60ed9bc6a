#include "Runtime/GfxDevice/GLES/UploadSwizzleGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace UploadSwizzleDetail
{
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

void ScalarRange(UploadSwizzleGLES swizzle, const uint8_t* src, size_t first, size_t end, uint8_t* dst)
{
    switch (swizzle)
    {
    case kUploadSwizzleARGB32ToRGBA32:
        for (size_t i = first; i < end; ++i)
        {
            const uint32_t v = Load32(src + i * 4);
            Store32(dst + i * 4, (v >> 8) | (v << 24));
        }
        break;
    case kUploadSwizzleBGRA32ToRGBA32:
        for (size_t i = first; i < end; ++i)
        {
            const uint32_t v = Load32(src + i * 4);
            Store32(dst + i * 4, (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16));
        }
        break;
    case kUploadSwizzleBGR24ToRGB24:
        for (size_t i = first; i < end; ++i)
        {
            const uint8_t* s = src + i * 3;
            uint8_t* d = dst + i * 3;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
        break;
    case kUploadSwizzleRGB24ToRGBA32:
        for (size_t i = first; i < end; ++i)
        {
            const uint8_t* s = src + i * 3;
            uint8_t* d = dst + i * 4;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
        break;
    case kUploadSwizzleARGB4444ToRGBA4444:
        for (size_t i = first; i < end; ++i)
        {
            uint16_t v;
            memcpy(&v, src + i * 2, 2);
            v = (uint16_t)((v << 4) | (v >> 12));
            memcpy(dst + i * 2, &v, 2);
        }
        break;
    case kUploadSwizzleARGBFloatToRGBAHalf:
        for (size_t i = first; i < end; ++i)
        {
            float argb[4];
            memcpy(argb, src + i * 16, 16);
            const uint16_t rgba[4] = {FloatToHalfGLES(argb[1]), FloatToHalfGLES(argb[2]), FloatToHalfGLES(argb[3]),
                                      FloatToHalfGLES(argb[0])};
            memcpy(dst + i * 8, rgba, 8);
        }
        break;
    case kUploadSwizzleARGBFloatToRGBAFloat:
        for (size_t i = first; i < end; ++i)
        {
            float argb[4];
            memcpy(argb, src + i * 16, 16);
            const float rgba[4] = {argb[1], argb[2], argb[3], argb[0]};
            memcpy(dst + i * 16, rgba, 16);
        }
        break;
    case kUploadSwizzleNone: break;
    }
}

#if defined(__SSE2__)
// Four floats' bits as half floats in the low 16 bits of each lane, when all four are normal
// half-float values (biased exponent 113..142); false leaves the lanes to the scalar conversion.
inline bool HalvesOfNormals(__m128i bits, __m128i& out)
{
    const __m128i exponent = _mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF));
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(exponent, _mm_set1_epi32(113)),
                                         _mm_cmpgt_epi32(exponent, _mm_set1_epi32(142)));
    if (_mm_movemask_epi8(outside) != 0)
        return false;
    const __m128i sign = _mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0x8000));
    const __m128i magnitude = _mm_srli_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF)), 13);
    const __m128i rebased = _mm_sub_epi32(magnitude, _mm_set1_epi32(112 << 10));
    const __m128i round = _mm_and_si128(_mm_srli_epi32(bits, 12), _mm_set1_epi32(1));
    out = _mm_or_si128(_mm_add_epi32(rebased, round), sign);
    return true;
}

// Lanes of 0..0xFFFF packed to 16 bits (packs saturates signed: shift into its range and back).
inline __m128i Pack16(__m128i a, __m128i b)
{
    const __m128i bias = _mm_set1_epi32(0x8000);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias));
    return _mm_xor_si128(packed, _mm_set1_epi16((short)0x8000));
}

// How far ahead of the loads the source is fetched (a hint: prefetches past the end do not fault).
const size_t kPrefetchBytes = 512;

size_t VectorPrefix(UploadSwizzleGLES swizzle, const uint8_t* src, size_t pixels, uint8_t* dst)
{
    size_t i = 0;
    switch (swizzle)
    {
    case kUploadSwizzleARGB32ToRGBA32:
        // 64 bytes a step with the source fetched ahead: the loop waits on loads, not on the
        // shifts, so more loads in flight is what makes it faster.
        for (; i + 16 <= pixels; i += 16)
        {
            const uint8_t* s = src + i * 4;
            _mm_prefetch((const char*)(s + kPrefetchBytes), _MM_HINT_T0);
            const __m128i v0 = _mm_loadu_si128((const __m128i*)s);
            const __m128i v1 = _mm_loadu_si128((const __m128i*)(s + 16));
            const __m128i v2 = _mm_loadu_si128((const __m128i*)(s + 32));
            const __m128i v3 = _mm_loadu_si128((const __m128i*)(s + 48));
            uint8_t* d = dst + i * 4;
            _mm_storeu_si128((__m128i*)d, _mm_or_si128(_mm_srli_epi32(v0, 8), _mm_slli_epi32(v0, 24)));
            _mm_storeu_si128((__m128i*)(d + 16), _mm_or_si128(_mm_srli_epi32(v1, 8), _mm_slli_epi32(v1, 24)));
            _mm_storeu_si128((__m128i*)(d + 32), _mm_or_si128(_mm_srli_epi32(v2, 8), _mm_slli_epi32(v2, 24)));
            _mm_storeu_si128((__m128i*)(d + 48), _mm_or_si128(_mm_srli_epi32(v3, 8), _mm_slli_epi32(v3, 24)));
        }
        for (; i + 4 <= pixels; i += 4)
        {
            const __m128i v = _mm_loadu_si128((const __m128i*)(src + i * 4));
            _mm_storeu_si128((__m128i*)(dst + i * 4), _mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(v, 24)));
        }
        break;
    case kUploadSwizzleBGRA32ToRGBA32:
    {
        const __m128i keep = _mm_set1_epi32((int)0xFF00FF00u);
        const __m128i swap = _mm_set1_epi32(0x00FF00FF);
        for (; i + 4 <= pixels; i += 4)
        {
            const __m128i v = _mm_loadu_si128((const __m128i*)(src + i * 4));
            const __m128i rb = _mm_and_si128(v, swap);
            const __m128i swapped = _mm_or_si128(_mm_srli_epi32(rb, 16), _mm_slli_epi32(rb, 16));
            _mm_storeu_si128((__m128i*)(dst + i * 4), _mm_or_si128(_mm_and_si128(v, keep), swapped));
        }
        break;
    }
    case kUploadSwizzleRGB24ToRGBA32:
    {
        // Four pixels from 12 bytes: each read as a 32-bit word whose top byte becomes alpha (the
        // fourth word is read from the pixel's own 3 bytes so nothing past the source is read).
        const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
        const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
        for (; i + 4 <= pixels; i += 4)
        {
            const uint8_t* s = src + i * 3;
            const uint32_t last = (uint32_t)s[9] | (uint32_t)s[10] << 8 | (uint32_t)s[11] << 16;
            const __m128i v = _mm_set_epi32((int)last, (int)Load32(s + 6), (int)Load32(s + 3), (int)Load32(s));
            _mm_storeu_si128((__m128i*)(dst + i * 4), _mm_or_si128(_mm_and_si128(v, rgb), alpha));
        }
        break;
    }
    case kUploadSwizzleARGB4444ToRGBA4444:
        for (; i + 8 <= pixels; i += 8)
        {
            const __m128i v = _mm_loadu_si128((const __m128i*)(src + i * 2));
            _mm_storeu_si128((__m128i*)(dst + i * 2), _mm_or_si128(_mm_slli_epi16(v, 4), _mm_srli_epi16(v, 12)));
        }
        break;
    case kUploadSwizzleARGBFloatToRGBAFloat:
        for (; i < pixels; ++i)
        {
            const __m128i v = _mm_loadu_si128((const __m128i*)(src + i * 16));
            _mm_storeu_si128((__m128i*)(dst + i * 16), _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 3, 2, 1)));
        }
        break;
    case kUploadSwizzleARGBFloatToRGBAHalf:
        for (; i + 2 <= pixels; i += 2)
        {
            const __m128i a = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i*)(src + i * 16)), _MM_SHUFFLE(0, 3, 2, 1));
            const __m128i b =
                _mm_shuffle_epi32(_mm_loadu_si128((const __m128i*)(src + i * 16 + 16)), _MM_SHUFFLE(0, 3, 2, 1));
            __m128i ha, hb;
            if (HalvesOfNormals(a, ha) && HalvesOfNormals(b, hb))
                _mm_storeu_si128((__m128i*)(dst + i * 8), Pack16(ha, hb));
            else
                ScalarRange(swizzle, src, i, i + 2, dst);
        }
        break;
    case kUploadSwizzleBGR24ToRGB24:
    case kUploadSwizzleNone: break;
    }
    return i;
}
#endif
} // namespace UploadSwizzleDetail

using namespace UploadSwizzleDetail;

uint16_t FloatToHalfGLES(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int32_t exponent = (int32_t)((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (((bits >> 23) & 0xFF) == 0xFF)
        return (uint16_t)(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    if (exponent >= 31)
        return (uint16_t)(sign | 0x7C00u);
    if (exponent <= 0)
    {
        if (exponent < -10)
            return (uint16_t)sign;
        mantissa |= 0x800000u;
        const int shift = 14 - exponent;
        uint32_t half = mantissa >> shift;
        if ((mantissa >> (shift - 1)) & 1u)
            ++half;
        return (uint16_t)(sign | half);
    }
    uint32_t half = sign | ((uint32_t)exponent << 10) | (mantissa >> 13);
    if (mantissa & 0x1000u)
        ++half;
    return (uint16_t)half;
}

UploadSwizzleGLES FindUploadSwizzleGLES(int from, int to)
{
    if (from == kTexFormatARGB32 && to == kTexFormatRGBA32)
        return kUploadSwizzleARGB32ToRGBA32;
    if (from == kTexFormatBGRA32 && to == kTexFormatRGBA32)
        return kUploadSwizzleBGRA32ToRGBA32;
    if (from == kTexFormatBGR24 && to == kTexFormatRGB24)
        return kUploadSwizzleBGR24ToRGB24;
    if (from == kTexFormatRGB24 && to == kTexFormatRGBA32)
        return kUploadSwizzleRGB24ToRGBA32;
    if (from == kTexFormatARGB4444 && to == kTexFormatRGBA4444)
        return kUploadSwizzleARGB4444ToRGBA4444;
    return kUploadSwizzleNone;
}

int UploadSwizzleOutputBytesGLES(UploadSwizzleGLES swizzle)
{
    switch (swizzle)
    {
    case kUploadSwizzleARGB32ToRGBA32:
    case kUploadSwizzleBGRA32ToRGBA32:
    case kUploadSwizzleRGB24ToRGBA32: return 4;
    case kUploadSwizzleBGR24ToRGB24: return 3;
    case kUploadSwizzleARGB4444ToRGBA4444: return 2;
    case kUploadSwizzleARGBFloatToRGBAHalf: return 8;
    case kUploadSwizzleARGBFloatToRGBAFloat: return 16;
    case kUploadSwizzleNone: break;
    }
    return 0;
}

void RunUploadSwizzleGLES(UploadSwizzleGLES swizzle, const uint8_t* src, size_t pixels, uint8_t* dst)
{
    size_t done = 0;
#if defined(__SSE2__)
    done = VectorPrefix(swizzle, src, pixels, dst);
#endif
    ScalarRange(swizzle, src, done, pixels, dst);
}

void RunUploadSwizzleScalarGLES(UploadSwizzleGLES swizzle, const uint8_t* src, size_t pixels, uint8_t* dst)
{
    ScalarRange(swizzle, src, 0, pixels, dst);
}

const uint8_t* ConvertPixelsForUploadGLES(const uint8_t* src, int width, int height, int from, int to,
                                          std::vector<uint8_t>& out)
{
    const UploadSwizzleGLES swizzle = FindUploadSwizzleGLES(from, to);
    const size_t pixels = (size_t)width * (size_t)height;
    if (swizzle != kUploadSwizzleNone)
    {
        out.resize(pixels * (size_t)UploadSwizzleOutputBytesGLES(swizzle));
        RunUploadSwizzleGLES(swizzle, src, pixels, out.data());
        return out.data();
    }
    out.resize((size_t)CalculateImageSize(width, height, (TextureFormat)to) + 16);
    ImageReference source(width, height, GetRowBytesFromWidthAndFormat(width, (TextureFormat)from), (TextureFormat)from,
                          const_cast<uint8_t*>(src));
    ImageReference into(width, height, GetRowBytesFromWidthAndFormat(width, (TextureFormat)to), (TextureFormat)to,
                        out.data());
    into.BlitImage(source, kBlitCopy);
    return out.data();
}

const uint8_t* ConvertARGBFloatForUploadGLES(const uint8_t* src, size_t pixels, bool toHalf, std::vector<uint8_t>& out)
{
    const UploadSwizzleGLES swizzle = toHalf ? kUploadSwizzleARGBFloatToRGBAHalf : kUploadSwizzleARGBFloatToRGBAFloat;
    out.resize(pixels * (size_t)UploadSwizzleOutputBytesGLES(swizzle));
    RunUploadSwizzleGLES(swizzle, src, pixels, out.data());
    return out.data();
}

std::vector<uint8_t>& GetUploadScratchGLES()
{
    static std::vector<uint8_t> s_Scratch;
    return s_Scratch;
}

bool UploadConvertedLevelInStripsGLES(unsigned target, int level, int internalFormat, int width, int height,
                                      unsigned glFormat, unsigned glType, int from, int to, const uint8_t* src)
{
    // Strips of about 128 KB of output; levels below 512 KB go whole.
    const size_t kStripBytes = (size_t)128 << 10, kLevelBytes = (size_t)512 << 10;
    const UploadSwizzleGLES swizzle = FindUploadSwizzleGLES(from, to);
    if (swizzle == kUploadSwizzleNone || width <= 0 || height <= 0)
        return false;
    const size_t rowIn = (size_t)width * (size_t)GetBytesPerPixel((TextureFormat)from);
    const size_t rowOut = (size_t)width * (size_t)UploadSwizzleOutputBytesGLES(swizzle);
    if (rowOut * (size_t)height < kLevelBytes)
        return false;
    const int rows = (int)std::max<size_t>(1, kStripBytes / rowOut);
    std::vector<uint8_t>& strip = GetUploadScratchGLES();
    strip.resize(rowOut * (size_t)rows);
    GLES().TexImage2D(target, level, internalFormat, width, height, 0, glFormat, glType, nullptr);
    for (int y = 0; y < height; y += rows)
    {
        const int n = std::min(rows, height - y);
        RunUploadSwizzleGLES(swizzle, src + rowIn * (size_t)y, (size_t)width * (size_t)n, strip.data());
        GLES().TexSubImage2D(target, level, 0, y, width, n, glFormat, glType, strip.data());
    }
    return true;
}
