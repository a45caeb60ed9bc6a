#pragma once

// The bodies behind MultiplyMatrixArray4x4, for the tests and benchmarks that compare them. It
// takes the AVX2 body (two columns per operation, no fused multiply-add: the SSE body's bytes)
// where the processor has AVX2, the SSE body elsewhere on x86. Call the AVX2 body only where
// HasAVX2MatrixKernels().

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstddef>

bool HasAVX2MatrixKernels();
#if defined(__SSE__) || defined(_M_X64)
void MultiplyMatrixArray4x4SSE(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                               size_t count);
#endif
#if (defined(__SSE__) || defined(_M_X64)) && defined(__x86_64__) && defined(__GNUC__)
void MultiplyMatrixArray4x4AVX2(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                size_t count);
#endif
