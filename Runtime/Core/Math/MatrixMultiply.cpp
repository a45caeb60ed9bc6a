// The engine's 4x4 product kernel. Every column of a is loaded before anything is stored, and
// column j of b is read before column j of out is written, so out may alias either input.
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstring>
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>

void MultiplyMatrix4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    const __m128 a0 = _mm_loadu_ps(a->m_Data + 0);
    const __m128 a1 = _mm_loadu_ps(a->m_Data + 4);
    const __m128 a2 = _mm_loadu_ps(a->m_Data + 8);
    const __m128 a3 = _mm_loadu_ps(a->m_Data + 12);
    for (int j = 0; j < 4; ++j)
    {
        const __m128 column = _mm_loadu_ps(b->m_Data + 4 * j);
        const __m128 bx = _mm_shuffle_ps(column, column, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 by = _mm_shuffle_ps(column, column, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 bz = _mm_shuffle_ps(column, column, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 bw = _mm_shuffle_ps(column, column, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, bx), _mm_mul_ps(a1, by)),
                                      _mm_add_ps(_mm_mul_ps(a2, bz), _mm_mul_ps(a3, bw)));
        _mm_storeu_ps(out->m_Data + 4 * j, sum);
    }
}

#else

void MultiplyMatrix4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    float result[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            result[i + 4 * j] = a->m_Data[i] * b->m_Data[4 * j] + a->m_Data[i + 4] * b->m_Data[4 * j + 1] +
                                a->m_Data[i + 8] * b->m_Data[4 * j + 2] + a->m_Data[i + 12] * b->m_Data[4 * j + 3];
    std::memcpy(out->m_Data, result, sizeof(result));
}

#endif
