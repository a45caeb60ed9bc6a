// Column-major 3x3 float matrix (element (row r, column c) at r + 3c) for rotations, normal
// matrices and scale; the in-place operations return the matrix. Pure, thread-safe.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

struct Matrix4x4f;

struct Matrix3x3f
{
    float m_Data[9];

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int i) { return m_Data[i]; }
    float operator[](int i) const { return m_Data[i]; }

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& scale);
    // Upper-left 3x3 block of m.
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    // Rows are a, b and c.
    Matrix3x3f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Right-handed rotation by angle radians about axis; the axis is used as given (not normalised).
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // Rotation taking the unit vector from onto the unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
    // this = this · other.
    Matrix3x3f& MultiplyAssign(const Matrix3x3f& other);
    Matrix3x3f& Transpose();
    // False when singular; the matrix is then all zeros.
    bool Invert();
    // Inverse transpose (the normal matrix); false when singular (all zeros).
    bool InvertTranspose();
};

using Matrix3x3 = Matrix3x3f;

static_assert(sizeof(Matrix3x3f) == 36, "Matrix3x3f is nine packed floats");

// Euler angles (radians, R = Ry·Rx·Rz) of a rotation matrix, each wrapped into
// [-0.0001, 2π - 0.0001]; false in the gimbal-lock branches (the angles are still written).
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& outEuler);
// Rotation whose columns are right, up and the normalised forward; false when degenerate
// (identity is written when forward or the right vector vanish, nothing when up is unusable).
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& m);
