// Column-major 4x4 float matrix (element (row r, column c) at r + 4c; translation in elements
// 12-14) acting on column vectors, p' = M·p. The in-place operations return the matrix. Pure and
// re-entrant: any thread may call them on caller-owned matrices.
#pragma once

#include <cstddef>

#include "Runtime/Core/Math/Vector3.h"

struct Matrix3x3f;
struct Quaternionf;

struct Matrix4x4f
{
    float m_Data[16];

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    float operator[](int i) const { return m_Data[i]; }

    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    Vector3f GetAxis(int column) const
    {
        return Vector3f(m_Data[column * 4], m_Data[column * 4 + 1], m_Data[column * 4 + 2]);
    }
    // Affine point transform through the 3x4 part (row 3 is not read).
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(const Vector3f& scale);
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    // 3x3 block from m, zero translation, row 3 = (0, 0, 0, 1).
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    // Rows 0-2 of the 3x3 block are x, y, z; zero translation.
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Columns x, y, z and translation pos.
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetTR(const Vector3f& pos, const Quaternionf& q);
    // T(pos)·R(q)·S(s).
    Matrix4x4f& SetTRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s);
    // (T(pos)·R(q))⁻¹ for a unit q.
    Matrix4x4f& SetTRInverse(const Vector3f& pos, const Quaternionf& q);
    // this = this·S(v) and this = this·T(v).
    Matrix4x4f& Scale(const Vector3f& v);
    Matrix4x4f& Translate(const Vector3f& v);
    // this = this·other; other may be this.
    Matrix4x4f& MultiplyAssign(const Matrix4x4f& other);
    Matrix4x4f& Transpose();
    // Full cofactor expansion in double precision.
    double GetDeterminant() const;
    // Every element within tolerance (strictly) of the identity's.
    bool GetIsIdentity(float tolerance) const;

    // OpenGL projections: camera looks down -z, NDC z from -1 (near) to +1 (far). Not validated.
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);

    // Array transforms over packed Vector3f (12-byte stride); nothing happens when count < 1.
    void TransformDirectionArray(const Vector3f* in, Vector3f* out, int count) const;
    void TransformPointArray(const Vector3f* in, Vector3f* out, int count) const;
    // The same over interleaved data: each pointer advances by its stride in bytes; in may equal out.
    void TransformDirectionArrayStrided(const void* in, int inStride, void* out, int outStride, int count) const;
    void TransformPointArrayStrided(const void* in, int inStride, void* out, int outStride, int count) const;
};

static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f is sixteen packed floats");

// out = a·b for column-major matrices (column j of out is a applied to column j of b). Both
// inputs are read completely before out is written, so out may alias a or b. SSE when the target
// has it, scalar otherwise; this is the engine's one 4x4 product kernel. Each kernel below has a
// "Scalar" twin of the same arguments and results that is always built.
void MultiplyMatrix4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
void MultiplyMatrix4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// Copies 16 floats (the two may overlap).
void CopyMatrix4x4(const float* source, float* destination);
void CopyMatrix4x4Scalar(const float* source, float* destination);
// destination = transpose of source; destination may be source.
void TransposeMatrix4x4(const float* source, float* destination);
void TransposeMatrix4x4Scalar(const float* source, float* destination);
// out[i] = base·a[i]·b[i] for i < count; a[i] and b[i] are read before out[i] is written, so out
// may be a (a bone palette built in place). Nothing is written for count 0.
void MultiplyMatrixArray4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                            size_t count);
void MultiplyMatrixArray4x4Scalar(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                  Matrix4x4f* out, size_t count);

// Affine product: top three rows of a·b (a's translation added); out row 3 = (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// General inverse by Gauss-Jordan with partial pivoting; in may be out. False (out all zeros)
// when singular.
bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out);
// Inverse of an affine matrix (row 3 of in ignored); in may be out. False (out all zeros) when
// the 3x3 block is (nearly) singular.
bool InvertMatrix4x4General3D(const Matrix4x4f& in, Matrix4x4f& out);
// All 16 elements differ by less than tolerance.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);
// 0 no scale, 1 uniform scale (outScale = the scale), 2 non-uniform or degenerate (outScale 1).
int ClassifyMatrixScale(const Matrix4x4f& m, float& outScale, float tolerance);
