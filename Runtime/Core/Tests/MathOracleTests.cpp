// Checks the rotation, slerp, inverse and projection code against reference values computed
// independently in double precision by Oracle/math_oracle.py (textbook definitions, exact
// rational inverses). Regenerate the table with: python3 Oracle/math_oracle.py --write Oracle/MathOracleTable.inc
#include <gtest/gtest.h>

#include <cmath>
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
struct OracleEulerCase { float euler[3]; double matrixRowMajor[9]; double reportedEuler[3]; };
struct OracleQuaternionCase { float p[4]; float q[4]; double product[4]; double matrixOfPRowMajor[9]; };
struct OracleSlerpCase { float q1[4]; float q2[4]; float t; double result[4]; };
struct OracleInverseCase { float m[16]; double inverse[16]; bool affine; };
// kind 0 perspective (fov, aspect, near, far), 1 ortho (l, r, b, t, near, far),
// 2 frustum (l, r, top, bottom, near, far).
struct OracleProjectionCase { int kind; float params[6]; float point[3]; double ndc[3]; };

#include "Runtime/Core/Tests/Oracle/MathOracleTable.inc"

Quaternionf ToQuaternion(const float* v) { return Quaternionf(v[0], v[1], v[2], v[3]); }

double AngleDifference(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 2.0 * M_PI);
    return std::min(d, 2.0 * M_PI - d);
}
}

TEST(MathOracle, EulerToQuaternionGivesRyRxRzAndConvertsBack)
{
    for (const OracleEulerCase& c : kOracleEuler)
    {
        SCOPED_TRACE(testing::Message() << "euler " << c.euler[0] << " " << c.euler[1] << " " << c.euler[2]);
        const Quaternionf q = EulerToQuaternion(Vector3f(c.euler[0], c.euler[1], c.euler[2]));
        EXPECT_NEAR(1.0, Magnitude(q), 1e-6);
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(c.matrixRowMajor[r * 3 + col], m.Get(r, col), 2e-6) << "element " << r << "," << col;

        Vector3f back;
        EXPECT_TRUE(MatrixToEuler(m, back));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(0.0, AngleDifference(c.reportedEuler[i], back[i]), 5e-5) << "axis " << i;
            EXPECT_GE(back[i], -0.0001f);
            EXPECT_LE(back[i], 6.2830853f);
        }
    }
}

TEST(MathOracle, HamiltonProductAndRotationMatrix)
{
    for (const OracleQuaternionCase& c : kOracleQuaternion)
    {
        const Quaternionf p = ToQuaternion(c.p);
        const Quaternionf product = p * ToQuaternion(c.q);
        const double scale = std::max(1.0, double(Magnitude(p)));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.product[i], product[i], 2e-6 * scale) << "component " << i;

        // Conversion never normalises: a non-unit quaternion gives the scaled, skewed matrix.
        Matrix3x3f m;
        QuaternionToMatrix3x3(p, m);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(c.matrixOfPRowMajor[r * 3 + col], m.Get(r, col), 4e-6 * scale * scale);
    }
}

TEST(MathOracle, SlerpFollowsTheGreatArc)
{
    for (const OracleSlerpCase& c : kOracleSlerp)
    {
        const Quaternionf r = QuaternionSlerp(ToQuaternion(c.q1), ToQuaternion(c.q2), c.t);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.result[i], r[i], 1e-5) << "t " << c.t << " component " << i;
    }
}

TEST(MathOracle, InversesMatchExactInverse)
{
    for (const OracleInverseCase& c : kOracleInverse)
    {
        Matrix4x4f m;
        std::copy(c.m, c.m + 16, m.m_Data);
        Matrix4x4f full;
        ASSERT_TRUE(InvertMatrix4x4Full(m, full));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(c.inverse[i], full[i], 2e-5 * (1.0 + std::fabs(c.inverse[i]))) << "element " << i;
        if (c.affine)
        {
            Matrix4x4f affine;
            ASSERT_TRUE(InvertMatrix4x4General3D(m, affine));
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(c.inverse[i], affine[i], 2e-5 * (1.0 + std::fabs(c.inverse[i]))) << "element " << i;
        }
    }
}

TEST(MathOracle, ProjectionsMapToNormalisedDeviceCoordinates)
{
    for (const OracleProjectionCase& c : kOracleProjection)
    {
        const float* p = c.params;
        Matrix4x4f m;
        if (c.kind == 0)
            m.SetPerspective(p[0], p[1], p[2], p[3]);
        else if (c.kind == 1)
            m.SetOrtho(p[0], p[1], p[2], p[3], p[4], p[5]);
        else
            m.SetFrustum(p[0], p[1], p[2], p[3], p[4], p[5]);
        const Vector3f v(c.point[0], c.point[1], c.point[2]);
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = double(m.Get(r, 0)) * v.x + double(m.Get(r, 1)) * v.y + double(m.Get(r, 2)) * v.z + m.Get(r, 3);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        if (c.kind != 1)
        {
            EXPECT_NEAR(-v.z, clip[3], 1e-6 * std::fabs(v.z)) << "clip w is -z";
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.ndc[i], clip[i] / clip[3], 2e-4) << "axis " << i;
    }
}
