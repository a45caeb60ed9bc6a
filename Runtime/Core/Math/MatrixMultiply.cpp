// The engine's 4x4 matrix kernels. Each has a scalar body that is always built (the tests compare
// against it) and an SSE body used where the target has SSE. Every column of a is loaded before
// anything is stored, and column j of b is read before column j of out is written, so out may
// alias either input.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/CPUFeatures.h"
#include "Runtime/Core/Math/MatrixMultiplyBodies.h"

#include <cstring>
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define VOREL_MATRIX_SSE 1
#endif
#if VOREL_MATRIX_SSE && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VOREL_MATRIX_AVX2 1
#endif

void MultiplyMatrix4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    float result[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            result[i + 4 * j] = a->m_Data[i] * b->m_Data[4 * j] + a->m_Data[i + 4] * b->m_Data[4 * j + 1] +
                                a->m_Data[i + 8] * b->m_Data[4 * j + 2] + a->m_Data[i + 12] * b->m_Data[4 * j + 3];
    std::memcpy(out->m_Data, result, sizeof(result));
}

void CopyMatrix4x4Scalar(const float* source, float* destination)
{
    std::memmove(destination, source, 16 * sizeof(float));
}

void TransposeMatrix4x4Scalar(const float* source, float* destination)
{
    float result[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result[c + 4 * r] = source[r + 4 * c];
    std::memcpy(destination, result, sizeof(result));
}

void MultiplyMatrixArray4x4Scalar(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                  Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f product;
        MultiplyMatrix4x4Scalar(base, &a[i], &product);
        MultiplyMatrix4x4Scalar(&product, &b[i], &out[i]);
    }
}

#if VOREL_MATRIX_SSE

namespace
{
// Column j of lhs x rhs, with the four columns of lhs in registers.
inline __m128 MultiplyColumnSSE(__m128 a0, __m128 a1, __m128 a2, __m128 a3, __m128 column)
{
    const __m128 bx = _mm_shuffle_ps(column, column, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 by = _mm_shuffle_ps(column, column, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 bz = _mm_shuffle_ps(column, column, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 bw = _mm_shuffle_ps(column, column, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, bx), _mm_mul_ps(a1, by)),
                      _mm_add_ps(_mm_mul_ps(a2, bz), _mm_mul_ps(a3, bw)));
}
} // namespace

void MultiplyMatrix4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    const __m128 a0 = _mm_loadu_ps(a->m_Data + 0);
    const __m128 a1 = _mm_loadu_ps(a->m_Data + 4);
    const __m128 a2 = _mm_loadu_ps(a->m_Data + 8);
    const __m128 a3 = _mm_loadu_ps(a->m_Data + 12);
    for (int j = 0; j < 4; ++j)
        _mm_storeu_ps(out->m_Data + 4 * j, MultiplyColumnSSE(a0, a1, a2, a3, _mm_loadu_ps(b->m_Data + 4 * j)));
}

void CopyMatrix4x4(const float* source, float* destination)
{
    const __m128 c0 = _mm_loadu_ps(source + 0);
    const __m128 c1 = _mm_loadu_ps(source + 4);
    const __m128 c2 = _mm_loadu_ps(source + 8);
    const __m128 c3 = _mm_loadu_ps(source + 12);
    _mm_storeu_ps(destination + 0, c0);
    _mm_storeu_ps(destination + 4, c1);
    _mm_storeu_ps(destination + 8, c2);
    _mm_storeu_ps(destination + 12, c3);
}

void TransposeMatrix4x4(const float* source, float* destination)
{
    __m128 c0 = _mm_loadu_ps(source + 0);
    __m128 c1 = _mm_loadu_ps(source + 4);
    __m128 c2 = _mm_loadu_ps(source + 8);
    __m128 c3 = _mm_loadu_ps(source + 12);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _mm_storeu_ps(destination + 0, c0);
    _mm_storeu_ps(destination + 4, c1);
    _mm_storeu_ps(destination + 8, c2);
    _mm_storeu_ps(destination + 12, c3);
}

void MultiplyMatrixArray4x4SSE(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                               size_t count)
{
    const __m128 m0 = _mm_loadu_ps(base->m_Data + 0);
    const __m128 m1 = _mm_loadu_ps(base->m_Data + 4);
    const __m128 m2 = _mm_loadu_ps(base->m_Data + 8);
    const __m128 m3 = _mm_loadu_ps(base->m_Data + 12);
    for (size_t i = 0; i < count; ++i)
    {
        // base x a[i] stays in registers; a[i] and b[i] are read before out[i] is written.
        const float* ai = a[i].m_Data;
        const __m128 p0 = MultiplyColumnSSE(m0, m1, m2, m3, _mm_loadu_ps(ai + 0));
        const __m128 p1 = MultiplyColumnSSE(m0, m1, m2, m3, _mm_loadu_ps(ai + 4));
        const __m128 p2 = MultiplyColumnSSE(m0, m1, m2, m3, _mm_loadu_ps(ai + 8));
        const __m128 p3 = MultiplyColumnSSE(m0, m1, m2, m3, _mm_loadu_ps(ai + 12));
        const float* bi = b[i].m_Data;
        const __m128 b0 = _mm_loadu_ps(bi + 0);
        const __m128 b1 = _mm_loadu_ps(bi + 4);
        const __m128 b2 = _mm_loadu_ps(bi + 8);
        const __m128 b3 = _mm_loadu_ps(bi + 12);
        float* o = out[i].m_Data;
        _mm_storeu_ps(o + 0, MultiplyColumnSSE(p0, p1, p2, p3, b0));
        _mm_storeu_ps(o + 4, MultiplyColumnSSE(p0, p1, p2, p3, b1));
        _mm_storeu_ps(o + 8, MultiplyColumnSSE(p0, p1, p2, p3, b2));
        _mm_storeu_ps(o + 12, MultiplyColumnSSE(p0, p1, p2, p3, b3));
    }
}

#if VOREL_MATRIX_AVX2
namespace
{
// Columns j and j + 1 of lhs x rhs at once (one in each 128-bit half), with every column of lhs in
// both halves: MultiplyColumnSSE's operations in its order, so the bytes are the same.
__attribute__((target("avx2"))) inline __m256 MultiplyColumnPairAVX2(__m256 a0, __m256 a1, __m256 a2, __m256 a3,
                                                                      __m256 columns)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a0, _mm256_permute_ps(columns, _MM_SHUFFLE(0, 0, 0, 0))),
                                       _mm256_mul_ps(a1, _mm256_permute_ps(columns, _MM_SHUFFLE(1, 1, 1, 1)))),
                         _mm256_add_ps(_mm256_mul_ps(a2, _mm256_permute_ps(columns, _MM_SHUFFLE(2, 2, 2, 2))),
                                       _mm256_mul_ps(a3, _mm256_permute_ps(columns, _MM_SHUFFLE(3, 3, 3, 3)))));
}
} // namespace

__attribute__((target("avx2"))) void MultiplyMatrixArray4x4AVX2(const Matrix4x4f* base, const Matrix4x4f* a,
                                                                const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    const __m256 m0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(base->m_Data + 0));
    const __m256 m1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(base->m_Data + 4));
    const __m256 m2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(base->m_Data + 8));
    const __m256 m3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(base->m_Data + 12));
    for (size_t i = 0; i < count; ++i)
    {
        // a[i] and b[i] are loaded before out[i] is stored.
        const float* ai = a[i].m_Data;
        const __m256 p01 = MultiplyColumnPairAVX2(m0, m1, m2, m3, _mm256_loadu_ps(ai + 0));
        const __m256 p23 = MultiplyColumnPairAVX2(m0, m1, m2, m3, _mm256_loadu_ps(ai + 8));
        const float* bi = b[i].m_Data;
        const __m256 b01 = _mm256_loadu_ps(bi + 0);
        const __m256 b23 = _mm256_loadu_ps(bi + 8);
        const __m256 p0 = _mm256_permute2f128_ps(p01, p01, 0x00);
        const __m256 p1 = _mm256_permute2f128_ps(p01, p01, 0x11);
        const __m256 p2 = _mm256_permute2f128_ps(p23, p23, 0x00);
        const __m256 p3 = _mm256_permute2f128_ps(p23, p23, 0x11);
        float* o = out[i].m_Data;
        _mm256_storeu_ps(o + 0, MultiplyColumnPairAVX2(p0, p1, p2, p3, b01));
        _mm256_storeu_ps(o + 8, MultiplyColumnPairAVX2(p0, p1, p2, p3, b23));
    }
}

bool HasAVX2MatrixKernels() { return CPUSupportsAVX2(); }
#else
bool HasAVX2MatrixKernels() { return false; }
#endif

void MultiplyMatrixArray4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                            size_t count)
{
#if VOREL_MATRIX_AVX2
    if (HasAVX2MatrixKernels())
    {
        MultiplyMatrixArray4x4AVX2(base, a, b, out, count);
        return;
    }
#endif
    MultiplyMatrixArray4x4SSE(base, a, b, out, count);
}

#else

bool HasAVX2MatrixKernels() { return false; }

void MultiplyMatrix4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyMatrix4x4Scalar(a, b, out);
}
void CopyMatrix4x4(const float* source, float* destination) { CopyMatrix4x4Scalar(source, destination); }
void TransposeMatrix4x4(const float* source, float* destination) { TransposeMatrix4x4Scalar(source, destination); }
void MultiplyMatrixArray4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                            size_t count)
{
    MultiplyMatrixArray4x4Scalar(base, a, b, out, count);
}

#endif
