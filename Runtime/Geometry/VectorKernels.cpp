// SSE2 bodies and scalar twins of the skinning, stream-transform and sprite kernels. Both bodies
// sum in the same order, so the twins agree to the last bit on targets without fused multiply-add.
#include "Runtime/Geometry/VectorKernels.h"
#include "Runtime/Core/Utilities/CPUFeatures.h"

#include <algorithm>
#include <cstring>
#include <limits>
#if !defined(__SSE2__)
#error "The vector kernels are written for SSE2 targets"
#endif
#include <emmintrin.h>
#include <immintrin.h>

namespace VectorKernelsDetail
{
// ---------------------------------------------------------------- scalar helpers

struct Mat
{
    float c[4][4]; // column, row
};

inline void LoadMatrix(const Matrix4x4f& m, Mat& out)
{
    std::memcpy(out.c, m.m_Data, 64);
}

inline void ScalarPoint(const Mat& m, const float* p, float* out)
{
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = (m.c[0][i] * p[0] + m.c[1][i] * p[1]) + (m.c[2][i] * p[2] + m.c[3][i]);
    std::memcpy(out, r, 12);
}

inline void ScalarDirection(const Mat& m, const float* d, float scale, float* out)
{
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = ((m.c[0][i] * d[0] + m.c[1][i] * d[1]) + m.c[2][i] * d[2]) * scale;
    std::memcpy(out, r, 12);
}

inline void ScalarBlend(const Matrix4x4f* palette, const int32_t* index, const float* weight, int bones, Mat& out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            float sum = palette[index[0]].m_Data[4 * c + r] * weight[0];
            for (int k = 1; k < bones; ++k)
                sum = sum + palette[index[k]].m_Data[4 * c + r] * weight[k];
            out.c[c][r] = sum;
        }
}

// The bone matrix of one vertex and the step to the next influence record.
template<int Bones>
inline void ScalarSkinMatrix(const Matrix4x4f* palette, const uint8_t*& influence, Mat& out)
{
    if (Bones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        LoadMatrix(palette[index], out);
        influence += 4;
    }
    else if (Bones == 2)
    {
        TwoBoneInfluence record;
        std::memcpy(&record, influence, sizeof(record));
        ScalarBlend(palette, record.boneIndex, record.weight, 2, out);
        influence += sizeof(TwoBoneInfluence);
    }
    else
    {
        BoneInfluence record;
        std::memcpy(&record, influence, sizeof(record));
        ScalarBlend(palette, record.boneIndex, record.weight, 4, out);
        influence += sizeof(BoneInfluence);
    }
}

template<int Bones, int Kind>
void SkinScalar(const Matrix4x4f* palette, const void* sourceBegin, const void* sourceEnd, const void* influences,
                void* destination)
{
    const size_t stride = GetSkinStreamStride(Kind);
    const uint8_t* source = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    uint8_t* dest = static_cast<uint8_t*>(destination);
    for (; source < end; source += stride, dest += stride)
    {
        Mat m;
        ScalarSkinMatrix<Bones>(palette, influence, m);
        float in[10];
        std::memcpy(in, source, stride);
        float out[10];
        ScalarPoint(m, in, out);
        if (Kind >= 1)
            ScalarDirection(m, in + 3, 1.0f, out + 3);
        if (Kind == 2)
        {
            ScalarDirection(m, in + 6, 1.0f, out + 6);
            out[9] = in[9];
        }
        std::memcpy(dest, out, stride);
    }
}

// A stream the kernel does not read may be null: it then steps along with the source, so that its
// pointer arithmetic stays on real data.
inline const uint8_t* StreamOrSource(const void* stream, const uint8_t* source)
{
    return stream ? static_cast<const uint8_t*>(stream) : source;
}

template<int Row, int CopyWords>
void TransformStreamScalar(const void* sourceBegin, const void* sourceEnd, const void* copySource,
                           const Matrix4x4f& matrix, void* destination, size_t stride, const void* tangentSource,
                           float normalScale)
{
    Mat m;
    LoadMatrix(matrix, m);
    const uint8_t* source = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* copy = StreamOrSource(copySource, source);
    const uint8_t* tangent = StreamOrSource(tangentSource, source);
    uint8_t* dest = static_cast<uint8_t*>(destination);
    for (; source < end; source += stride, copy += stride, tangent += stride)
    {
        float p[6];
        std::memcpy(p, source, Row >= 1 ? 24 : 12);
        ScalarPoint(m, p, reinterpret_cast<float*>(dest));
        dest += 12;
        if (Row >= 1)
        {
            ScalarDirection(m, p + 3, normalScale, reinterpret_cast<float*>(dest));
            dest += 12;
        }
        if (CopyWords > 0)
        {
            std::memcpy(dest, copy, CopyWords * 4);
            dest += CopyWords * 4;
        }
        if (Row == 2)
        {
            float t[4];
            std::memcpy(t, tangent, 16);
            float out[4];
            ScalarDirection(m, t, normalScale, out);
            out[3] = t[3];
            std::memcpy(dest, out, 16);
            dest += 16;
        }
    }
}

template<int Member>
void SpriteScalar(const void* sourceBegin, const void* sourceEnd, const Matrix4x4f& matrix, void* destination,
                  uint32_t color)
{
    Mat m;
    LoadMatrix(matrix, m);
    const float normal[3] = {-m.c[2][0], -m.c[2][1], -m.c[2][2]};
    const float tangent[4] = {m.c[0][0], m.c[0][1], m.c[0][2], -1.0f};
    const uint8_t* source = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    uint8_t* dest = static_cast<uint8_t*>(destination);
    for (; source < end; source += 20)
    {
        float p[5];
        std::memcpy(p, source, 20);
        ScalarPoint(m, p, reinterpret_cast<float*>(dest));
        dest += 12;
        if (Member >= 1)
        {
            std::memcpy(dest, normal, 12);
            dest += 12;
        }
        std::memcpy(dest, &color, 4);
        std::memcpy(dest + 4, p + 3, 8);
        dest += 12;
        if (Member == 2)
        {
            std::memcpy(dest, tangent, 16);
            dest += 16;
        }
    }
}

// ---------------------------------------------------------------- SSE2 helpers

struct MatSSE
{
    __m128 c0, c1, c2, c3;
};

inline MatSSE LoadMatrixSSE(const float* m)
{
    return MatSSE{_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

#define VOREL_SPLAT(v, i) _mm_shuffle_ps((v), (v), _MM_SHUFFLE(i, i, i, i))

// (c0 x + c1 y) + (c2 z + c3), lane 3 unused.
inline __m128 PointSSE(const MatSSE& m, __m128 p)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c0, VOREL_SPLAT(p, 0)), _mm_mul_ps(m.c1, VOREL_SPLAT(p, 1))),
                      _mm_add_ps(_mm_mul_ps(m.c2, VOREL_SPLAT(p, 2)), m.c3));
}

inline __m128 DirectionSSE(const MatSSE& m, __m128 d)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c0, VOREL_SPLAT(d, 0)), _mm_mul_ps(m.c1, VOREL_SPLAT(d, 1))),
                      _mm_mul_ps(m.c2, VOREL_SPLAT(d, 2)));
}

// Writes lanes 0-2 (exactly 12 bytes).
inline void Store3(void* dest, __m128 v)
{
    float* d = static_cast<float*>(dest);
    _mm_storel_pi(reinterpret_cast<__m64*>(d), v);
    _mm_store_ss(d + 2, _mm_movehl_ps(v, v));
}

// (v.x, v.y, v.z, w.w)
inline __m128 WithW(__m128 v, __m128 w)
{
    return _mm_shuffle_ps(v, _mm_unpackhi_ps(v, w), _MM_SHUFFLE(3, 0, 1, 0));
}

inline void CopyWordsFixed(uint8_t* dest, const uint8_t* source, int words)
{
    std::memcpy(dest, source, (size_t)words * 4);
}

inline MatSSE BlendSSE(const Matrix4x4f* palette, const int32_t* index, const float* weight, int bones)
{
    const float* m0 = palette[index[0]].m_Data;
    const __m128 w0 = _mm_set1_ps(weight[0]);
    MatSSE b{_mm_mul_ps(_mm_loadu_ps(m0), w0), _mm_mul_ps(_mm_loadu_ps(m0 + 4), w0),
             _mm_mul_ps(_mm_loadu_ps(m0 + 8), w0), _mm_mul_ps(_mm_loadu_ps(m0 + 12), w0)};
    for (int k = 1; k < bones; ++k)
    {
        const float* mk = palette[index[k]].m_Data;
        const __m128 wk = _mm_set1_ps(weight[k]);
        b.c0 = _mm_add_ps(b.c0, _mm_mul_ps(_mm_loadu_ps(mk), wk));
        b.c1 = _mm_add_ps(b.c1, _mm_mul_ps(_mm_loadu_ps(mk + 4), wk));
        b.c2 = _mm_add_ps(b.c2, _mm_mul_ps(_mm_loadu_ps(mk + 8), wk));
        b.c3 = _mm_add_ps(b.c3, _mm_mul_ps(_mm_loadu_ps(mk + 12), wk));
    }
    return b;
}

template<int Bones>
inline MatSSE SkinMatrixSSE(const Matrix4x4f* palette, const uint8_t*& influence)
{
    if (Bones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        influence += 4;
        _mm_prefetch(reinterpret_cast<const char*>(influence), _MM_HINT_T0);
        const float* m = palette[index].m_Data;
        return MatSSE{_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
    }
    if (Bones == 2)
    {
        const TwoBoneInfluence* record = reinterpret_cast<const TwoBoneInfluence*>(influence);
        influence += sizeof(TwoBoneInfluence);
        return BlendSSE(palette, record->boneIndex, record->weight, 2);
    }
    const BoneInfluence* record = reinterpret_cast<const BoneInfluence*>(influence);
    influence += sizeof(BoneInfluence);
    _mm_prefetch(reinterpret_cast<const char*>(influence) + 256, _MM_HINT_T0);
    return BlendSSE(palette, record->boneIndex, record->weight, 4);
}

template<int Bones, int Kind>
void SkinSSE2(const Matrix4x4f* palette, const void* sourceBegin, const void* sourceEnd, const void* influences,
              void* destination)
{
    const size_t stride = GetSkinStreamStride(Kind);
    const uint8_t* source = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    uint8_t* dest = static_cast<uint8_t*>(destination);
    for (; source < end; source += stride, dest += stride)
    {
        _mm_prefetch(reinterpret_cast<const char*>(source) + 256, _MM_HINT_T0);
        const MatSSE m = SkinMatrixSSE<Bones>(palette, influence);
        // Each load reads 16 bytes: at most 4 past the record, inside the spare bytes at the end.
        Store3(dest, PointSSE(m, _mm_loadu_ps(reinterpret_cast<const float*>(source))));
        if (Kind >= 1)
            Store3(dest + 12, DirectionSSE(m, _mm_loadu_ps(reinterpret_cast<const float*>(source + 12))));
        if (Kind == 2)
        {
            const __m128 t = _mm_loadu_ps(reinterpret_cast<const float*>(source + 24));
            _mm_storeu_ps(reinterpret_cast<float*>(dest + 24), WithW(DirectionSSE(m, t), t));
        }
    }
}

template<int Row, int CopyWords>
void TransformStreamSSE2(const void* sourceBegin, const void* sourceEnd, const void* copySource,
                         const Matrix4x4f& matrix, void* destination, size_t stride, const void* tangentSource,
                         float normalScale)
{
    const MatSSE m = LoadMatrixSSE(matrix.m_Data);
    const __m128 scale = _mm_set1_ps(normalScale);
    const uint8_t* source = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* copy = StreamOrSource(copySource, source);
    const uint8_t* tangent = StreamOrSource(tangentSource, source);
    uint8_t* dest = static_cast<uint8_t*>(destination);
    for (; source < end; source += stride, copy += stride, tangent += stride)
    {
        _mm_prefetch(reinterpret_cast<const char*>(source) + 512, _MM_HINT_T0);
        Store3(dest, PointSSE(m, _mm_loadu_ps(reinterpret_cast<const float*>(source))));
        dest += 12;
        if (Row >= 1)
        {
            const __m128 n = _mm_loadu_ps(reinterpret_cast<const float*>(source + 12));
            Store3(dest, _mm_mul_ps(DirectionSSE(m, n), scale));
            dest += 12;
        }
        if (CopyWords > 0)
        {
            CopyWordsFixed(dest, copy, CopyWords);
            dest += CopyWords * 4;
        }
        if (Row == 2)
        {
            const __m128 t = _mm_loadu_ps(reinterpret_cast<const float*>(tangent));
            _mm_storeu_ps(reinterpret_cast<float*>(dest), WithW(_mm_mul_ps(DirectionSSE(m, t), scale), t));
            dest += 16;
        }
    }
}

// ---------------------------------------------------------------- AVX2 stream transform

struct MatAVX
{
    __m256 c0, c1, c2, c3;
};

// PointSSE and DirectionSSE of two vertices at once, one in each 128-bit half.
__attribute__((target("avx2"))) inline __m256 PointAVX(const MatAVX& m, __m256 p)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m.c0, _mm256_permute_ps(p, 0x00)),
                                       _mm256_mul_ps(m.c1, _mm256_permute_ps(p, 0x55))),
                         _mm256_add_ps(_mm256_mul_ps(m.c2, _mm256_permute_ps(p, 0xAA)), m.c3));
}

__attribute__((target("avx2"))) inline __m256 DirectionAVX(const MatAVX& m, __m256 d)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m.c0, _mm256_permute_ps(d, 0x00)),
                                       _mm256_mul_ps(m.c1, _mm256_permute_ps(d, 0x55))),
                         _mm256_mul_ps(m.c2, _mm256_permute_ps(d, 0xAA)));
}

// Two 16-byte halves from a and b: (a | b).
__attribute__((target("avx2"))) inline __m256 LoadPair(const uint8_t* a, const uint8_t* b)
{
    return _mm256_loadu2_m128(reinterpret_cast<const float*>(b), reinterpret_cast<const float*>(a));
}

// One output record from the transformed position, normal and tangent (w already in place) with
// 16-byte stores: the normal overwrites the position's fourth lane and what follows overwrites the
// normal's; the last record of a 24-byte stream stores its normal's three floats only.
template<int Row, int CopyWords>
__attribute__((target("avx2"))) inline void StoreRecordAVX2(uint8_t* dest, __m128 position, __m128 normal,
                                                            const uint8_t* copy, __m128 tangent, bool last)
{
    _mm_storeu_ps(reinterpret_cast<float*>(dest), position);
    if (Row == 1 && CopyWords == 0 && last)
        Store3(dest + 12, normal);
    else
        _mm_storeu_ps(reinterpret_cast<float*>(dest + 12), normal);
    if (CopyWords > 0)
        CopyWordsFixed(dest + 24, copy, CopyWords);
    if (Row == 2)
        _mm_storeu_ps(reinterpret_cast<float*>(dest + 24 + 4 * CopyWords), tangent);
}

// Two vertices per step, one in each 128-bit half, with the SSE2 body's operations in its order
// (no multiply-add is fused: the target has no FMA), so the bytes equal the SSE2 body's. An odd
// last vertex takes the 128-bit operations.
template<int Row, int CopyWords>
__attribute__((target("avx2"))) void TransformStreamAVX2(const void* sourceBegin, const void* sourceEnd,
                                                         const void* copySource, const Matrix4x4f& matrix,
                                                         void* destination, size_t stride,
                                                         const void* tangentSource, float normalScale)
{
    static_assert(Row >= 1, "the position-only rows keep the SSE2 body");
    const MatSSE m = LoadMatrixSSE(matrix.m_Data);
    const MatAVX m2{_mm256_set_m128(m.c0, m.c0), _mm256_set_m128(m.c1, m.c1), _mm256_set_m128(m.c2, m.c2),
                    _mm256_set_m128(m.c3, m.c3)};
    const __m128 scale = _mm_set1_ps(normalScale);
    const __m256 scale2 = _mm256_set_m128(scale, scale);
    const uint8_t* source = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* copy = StreamOrSource(copySource, source);
    const uint8_t* tangent = StreamOrSource(tangentSource, source);
    uint8_t* dest = static_cast<uint8_t*>(destination);
    constexpr size_t kRecord = 24 + 4 * CopyWords + (Row == 2 ? 16 : 0);
    // Each load reads 16 bytes: at most 4 past a record, inside the spare bytes at the end.
    for (; source + stride < end; source += 2 * stride, copy += 2 * stride, tangent += 2 * stride, dest += 2 * kRecord)
    {
        const __m256 p = PointAVX(m2, LoadPair(source, source + stride));
        const __m256 n = _mm256_mul_ps(DirectionAVX(m2, LoadPair(source + 12, source + stride + 12)), scale2);
        __m256 t = _mm256_setzero_ps();
        if (Row == 2)
        {
            const __m256 in = LoadPair(tangent, tangent + stride);
            const __m256 d = _mm256_mul_ps(DirectionAVX(m2, in), scale2);
            t = _mm256_shuffle_ps(d, _mm256_unpackhi_ps(d, in), _MM_SHUFFLE(3, 0, 1, 0)); // WithW per half
        }
        StoreRecordAVX2<Row, CopyWords>(dest, _mm256_castps256_ps128(p), _mm256_castps256_ps128(n), copy,
                                        _mm256_castps256_ps128(t), false);
        StoreRecordAVX2<Row, CopyWords>(dest + kRecord, _mm256_extractf128_ps(p, 1), _mm256_extractf128_ps(n, 1),
                                        copy + stride, _mm256_extractf128_ps(t, 1), source + 2 * stride >= end);
    }
    if (source < end)
    {
        const __m128 p = PointSSE(m, _mm_loadu_ps(reinterpret_cast<const float*>(source)));
        const __m128 n =
            _mm_mul_ps(DirectionSSE(m, _mm_loadu_ps(reinterpret_cast<const float*>(source + 12))), scale);
        __m128 t = _mm_setzero_ps();
        if (Row == 2)
        {
            const __m128 in = _mm_loadu_ps(reinterpret_cast<const float*>(tangent));
            t = WithW(_mm_mul_ps(DirectionSSE(m, in), scale), in);
        }
        StoreRecordAVX2<Row, CopyWords>(dest, p, n, copy, t, true);
    }
}

template<int Member>
void SpriteSSE2(const void* sourceBegin, const void* sourceEnd, const Matrix4x4f& matrix, void* destination,
                uint32_t color)
{
    const MatSSE m = LoadMatrixSSE(matrix.m_Data);
    const __m128 normal = _mm_sub_ps(_mm_setzero_ps(), m.c2);
    const __m128 tangent = WithW(m.c0, _mm_set1_ps(-1.0f));
    const uint8_t* source = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    uint8_t* dest = static_cast<uint8_t*>(destination);
    for (; source < end; source += 20)
    {
        Store3(dest, PointSSE(m, _mm_loadu_ps(reinterpret_cast<const float*>(source))));
        dest += 12;
        if (Member >= 1)
        {
            Store3(dest, normal);
            dest += 12;
        }
        std::memcpy(dest, &color, 4);
        std::memcpy(dest + 4, source + 12, 8);
        dest += 12;
        if (Member == 2)
        {
            _mm_storeu_ps(reinterpret_cast<float*>(dest), tangent);
            dest += 16;
        }
    }
}
#undef VOREL_SPLAT
} // namespace VectorKernelsDetail

using namespace VectorKernelsDetail;

#define VOREL_SKIN_ROW(body, bones) {&body<bones, 0>, &body<bones, 1>, &body<bones, 2>}
const SkinVerticesFunction SkinVerticesSSE2[3][3] = {VOREL_SKIN_ROW(SkinSSE2, 1), VOREL_SKIN_ROW(SkinSSE2, 2),
                                                     VOREL_SKIN_ROW(SkinSSE2, 4)};
const SkinVerticesFunction SkinVerticesScalar[3][3] = {VOREL_SKIN_ROW(SkinScalar, 1), VOREL_SKIN_ROW(SkinScalar, 2),
                                                       VOREL_SKIN_ROW(SkinScalar, 4)};
#undef VOREL_SKIN_ROW

#define VOREL_STREAM_ROW(body, row) \
    {&body<row, 0>, &body<row, 1>, &body<row, 2>, &body<row, 3>, &body<row, 4>, &body<row, 5>}
const TransformVertexStreamFunction TransformVertexStreamSSE2[3][6] = {
    VOREL_STREAM_ROW(TransformStreamSSE2, 0), VOREL_STREAM_ROW(TransformStreamSSE2, 1),
    VOREL_STREAM_ROW(TransformStreamSSE2, 2)};
const TransformVertexStreamFunction TransformVertexStreamAVX2[3][6] = {
    VOREL_STREAM_ROW(TransformStreamSSE2, 0), VOREL_STREAM_ROW(TransformStreamAVX2, 1),
    VOREL_STREAM_ROW(TransformStreamAVX2, 2)};
const TransformVertexStreamFunction TransformVertexStreamScalar[3][6] = {
    VOREL_STREAM_ROW(TransformStreamScalar, 0), VOREL_STREAM_ROW(TransformStreamScalar, 1),
    VOREL_STREAM_ROW(TransformStreamScalar, 2)};
#undef VOREL_STREAM_ROW

const TransformSpriteVerticesFunction TransformSpriteVerticesSSE2[3] = {&SpriteSSE2<0>, &SpriteSSE2<1>,
                                                                        &SpriteSSE2<2>};
const TransformSpriteVerticesFunction TransformSpriteVerticesScalar[3] = {&SpriteScalar<0>, &SpriteScalar<1>,
                                                                          &SpriteScalar<2>};

// x86-64 always has SSE2; the scalar tables serve as the reference.
const SkinVerticesFunction (&SkinVerticesTable)[3][3] = SkinVerticesSSE2;

bool HasAVX2Kernels() { return CPUSupportsAVX2(); }

const TransformVertexStreamTableType& GetTransformVertexStreamTable()
{
    static const TransformVertexStreamTableType& table =
        HasAVX2Kernels() ? TransformVertexStreamAVX2 : TransformVertexStreamSSE2;
    return table;
}
const TransformSpriteVerticesFunction (&TransformSpriteVerticesTable)[3] = TransformSpriteVerticesSSE2;

namespace VectorKernelsDetail
{
// Four independent accumulator pairs keep the min/max chains from serialising the loop; load(i)
// hands over point i in a register.
template<class Load>
inline void MinMaxLoadedPoints(size_t count, Load load, __m128& outLow, __m128& outHigh)
{
    const __m128 inf = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 negInf = _mm_sub_ps(_mm_setzero_ps(), inf);
    __m128 l0 = inf, l1 = inf, l2 = inf, l3 = inf, h0 = negInf, h1 = negInf, h2 = negInf, h3 = negInf;
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 p0 = load(i), p1 = load(i + 1), p2 = load(i + 2), p3 = load(i + 3);
        l0 = _mm_min_ps(l0, p0);
        h0 = _mm_max_ps(h0, p0);
        l1 = _mm_min_ps(l1, p1);
        h1 = _mm_max_ps(h1, p1);
        l2 = _mm_min_ps(l2, p2);
        h2 = _mm_max_ps(h2, p2);
        l3 = _mm_min_ps(l3, p3);
        h3 = _mm_max_ps(h3, p3);
    }
    for (; i < count; ++i)
    {
        const __m128 p = load(i);
        l0 = _mm_min_ps(l0, p);
        h0 = _mm_max_ps(h0, p);
    }
    outLow = _mm_min_ps(_mm_min_ps(l0, l1), _mm_min_ps(l2, l3));
    outHigh = _mm_max_ps(_mm_max_ps(h0, h1), _mm_max_ps(h2, h3));
}

// The x, y and z lanes of low and high.
inline void StoreBounds(__m128 low, __m128 high, float outMin[3], float outMax[3])
{
    float lf[4], hf[4];
    _mm_storeu_ps(lf, low);
    _mm_storeu_ps(hf, high);
    std::memcpy(outMin, lf, 12);
    std::memcpy(outMax, hf, 12);
}
} // namespace VectorKernelsDetail

void MinMaxOfStridedPoints(const uint8_t* points, size_t stride, size_t count, const uint16_t* indices,
                           float outMin[3], float outMax[3])
{
    __m128 low, high;
    auto loadAt = [points](size_t offset) { return _mm_loadu_ps(reinterpret_cast<const float*>(points + offset)); };
    if (indices)
        VectorKernelsDetail::MinMaxLoadedPoints(
            count, [loadAt, indices, stride](size_t i) { return loadAt(indices[i] * stride); }, low, high);
    else
        VectorKernelsDetail::MinMaxLoadedPoints(count, [loadAt, stride](size_t i) { return loadAt(i * stride); }, low,
                                                high);
    VectorKernelsDetail::StoreBounds(low, high, outMin, outMax);
}

void CopyPointsWithMinMax(const float* source, size_t count, uint8_t* destination, size_t stride, float outMin[3],
                          float outMax[3])
{
    // The extremes come from the loaded source, not from the bytes just stored (a load over
    // fresh narrower stores would wait for them); the last point is loaded without reading past
    // the source.
    __m128 low, high;
    VectorKernelsDetail::MinMaxLoadedPoints(count,
                                            [source, destination, stride, count](size_t i) {
                                                const float* point = source + 3 * i;
                                                std::memcpy(destination + i * stride, point, 12);
                                                if (i + 1 < count)
                                                    return _mm_loadu_ps(point);
                                                return _mm_setr_ps(point[0], point[1], point[2], 0.0f);
                                            },
                                            low, high);
    VectorKernelsDetail::StoreBounds(low, high, outMin, outMax);
}

namespace VectorKernelsDetail
{
// Unsigned 32-bit min and max on SSE2: compare with the sign bit flipped.
inline __m128i SelectSSE2(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

void ReduceIndices(__m128i low, __m128i high, uint32_t& outMin, uint32_t& outMax)
{
    uint32_t l[4], h[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), high);
    const uint32_t bias = 0x80000000u;
    uint32_t mn = 0xFFFFFFFFu, mx = 0;
    for (int k = 0; k < 4; ++k)
    {
        mn = std::min(mn, l[k] ^ bias);
        mx = std::max(mx, h[k] ^ bias);
    }
    outMin = std::min(outMin, mn);
    outMax = std::max(outMax, mx);
}
} // namespace VectorKernelsDetail

namespace VectorKernelsDetail
{
void MinMaxOfWideIndices(const uint32_t* indices, size_t count, uint32_t& outMin, uint32_t& outMax)
{
    outMin = 0xFFFFFFFFu;
    outMax = 0;
    const __m128i bias = _mm_set1_epi32((int)0x80000000u);
    // Biased values: signed comparisons order them as the unsigned originals.
    __m128i low = _mm_set1_epi32(0x7FFFFFFF), high = _mm_set1_epi32((int)0x80000000u);
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), bias);
        low = SelectSSE2(_mm_cmplt_epi32(v, low), v, low);
        high = SelectSSE2(_mm_cmpgt_epi32(v, high), v, high);
    }
    if (i > 0)
        ReduceIndices(low, high, outMin, outMax);
    for (; i < count; ++i)
    {
        outMin = std::min(outMin, indices[i]);
        outMax = std::max(outMax, indices[i]);
    }
}
} // namespace VectorKernelsDetail

// Indices of a mesh fit in 16 bits: their halves are compared as 16-bit lanes (the high halves
// made neutral), and only a value of 65,536 or more sends the whole array to the 32-bit compare.
void MinMaxOfIndices(const uint32_t* indices, size_t count, uint32_t& outMin, uint32_t& outMax)
{
    using namespace VectorKernelsDetail;
    const __m128i highHalves = _mm_set1_epi32((int)0xFFFF0000u);
    const __m128i bias = _mm_set1_epi16((short)0x8000);
    __m128i any = _mm_setzero_si128();
    __m128i low = _mm_set1_epi16(0x7FFF), high = _mm_set1_epi16((short)0x8000);
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        any = _mm_or_si128(any, v);
        // High halves: 0 (biased: the smallest) for the maximum, 0xFFFF (the largest) for the minimum.
        high = _mm_max_epi16(high, _mm_xor_si128(v, bias));
        low = _mm_min_epi16(low, _mm_xor_si128(_mm_or_si128(v, highHalves), bias));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, highHalves), _mm_setzero_si128())) != 0xFFFF)
    {
        MinMaxOfWideIndices(indices, count, outMin, outMax);
        return;
    }
    outMin = 0xFFFFFFFFu;
    outMax = 0;
    if (i > 0)
    {
        uint16_t l[8], h[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(l), _mm_xor_si128(low, bias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_xor_si128(high, bias));
        for (int k = 0; k < 8; k += 2)
        {
            outMin = std::min<uint32_t>(outMin, l[k]);
            outMax = std::max<uint32_t>(outMax, h[k]);
        }
    }
    for (; i < count; ++i)
    {
        outMin = std::min(outMin, indices[i]);
        outMax = std::max(outMax, indices[i]);
    }
}

void NarrowIndices(const uint32_t* indices, size_t count, uint16_t* out)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        // Each low half sign-extended packs back without saturating.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i + 4));
        const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                               _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    for (; i < count; ++i)
        out[i] = (uint16_t)indices[i];
}

void MinMaxOfIndices(const uint16_t* indices, size_t count, uint32_t& outMin, uint32_t& outMax)
{
    outMin = 0xFFFFFFFFu;
    outMax = 0;
    // Biased by 0x8000 the unsigned values order as signed 16-bit ones.
    const __m128i bias = _mm_set1_epi16((short)0x8000);
    __m128i low = _mm_set1_epi16(0x7FFF), high = _mm_set1_epi16((short)0x8000);
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), bias);
        low = _mm_min_epi16(low, v);
        high = _mm_max_epi16(high, v);
    }
    if (i > 0)
    {
        uint16_t l[8], h[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(l), _mm_xor_si128(low, bias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_xor_si128(high, bias));
        for (int k = 0; k < 8; ++k)
        {
            outMin = std::min<uint32_t>(outMin, l[k]);
            outMax = std::max<uint32_t>(outMax, h[k]);
        }
    }
    for (; i < count; ++i)
    {
        outMin = std::min<uint32_t>(outMin, indices[i]);
        outMax = std::max<uint32_t>(outMax, indices[i]);
    }
}
