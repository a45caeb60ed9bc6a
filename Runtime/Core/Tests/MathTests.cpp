#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

bool SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    return std::fabs(std::fabs(Dot(a, b)) - 1.0f) < tolerance;
}

Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(a.Get(row, k)) * b.Get(k, col);
            r.Get(row, col) = float(sum);
        }
    return r;
}

// Deterministic random inputs for the property tests.
class MathProperty : public testing::Test
{
protected:
    std::mt19937 rng{12345};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    Vector3f RandomVector(float range) { return Vector3f(Uniform(-range, range), Uniform(-range, range), Uniform(-range, range)); }
    Quaternionf RandomRotation()
    {
        for (;;)
        {
            const Quaternionf q(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
            const float m = Magnitude(q);
            if (m > 0.1f && m <= 1.0f)
                return q / m;
        }
    }
    Matrix4x4f RandomMatrix()
    {
        Matrix4x4f m;
        for (float& e : m.m_Data)
            e = Uniform(-2, 2);
        return m;
    }
};
}

TEST_F(MathProperty, InverseTimesMatrixIsIdentity)
{
    int tested = 0;
    for (int i = 0; i < 500; ++i)
    {
        const Matrix4x4f m = RandomMatrix();
        if (std::fabs(m.GetDeterminant()) < 0.05)
            continue;  // ill-conditioned: float round-off dominates
        Matrix4x4f inv;
        ASSERT_TRUE(InvertMatrix4x4Full(m, inv));
        Matrix4x4f product;
        MultiplyMatrix4x4(&m, &inv, &product);
        EXPECT_TRUE(CompareApproximately(product, Matrix4x4f().SetIdentity(), 2e-3f)) << "case " << i;
        ++tested;
    }
    EXPECT_GT(tested, 400);
}

TEST_F(MathProperty, AffineInverseAgreesWithGeneralInverseOnTRS)
{
    for (int i = 0; i < 200; ++i)
    {
        Matrix4x4f m;
        m.SetTRS(RandomVector(50), RandomRotation(), Vector3f(Uniform(0.2f, 3), Uniform(0.2f, 3), Uniform(0.2f, 3)));
        Matrix4x4f general, affine;
        ASSERT_TRUE(InvertMatrix4x4Full(m, general));
        ASSERT_TRUE(InvertMatrix4x4General3D(m, affine));
        EXPECT_TRUE(CompareApproximately(general, affine, 1e-3f)) << "case " << i;
        Matrix4x4f product;
        MultiplyMatrix4x4(&affine, &m, &product);
        EXPECT_TRUE(CompareApproximately(product, Matrix4x4f().SetIdentity(), 1e-4f)) << "case " << i;
    }
}

TEST_F(MathProperty, EulerRoundTripGivesTheSameRotation)
{
    for (int i = 0; i < 2000; ++i)
    {
        const Quaternionf q = RandomRotation();
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        Vector3f euler;
        if (!MatrixToEuler(m, euler))
            continue;  // gimbal lock: x is snapped to ±90°
        const Quaternionf back = EulerToQuaternion(QuaternionToEuler(q));
        EXPECT_TRUE(SameRotation(q, back, 1e-5f)) << "case " << i << " dot " << Dot(q, back);
    }
}

TEST_F(MathProperty, QuaternionProductComposesRotations)
{
    for (int i = 0; i < 200; ++i)
    {
        const Quaternionf a = RandomRotation(), b = RandomRotation();
        const Vector3f v = RandomVector(10);
        ExpectVectorNear(RotateVectorByQuat(a, RotateVectorByQuat(b, v)), RotateVectorByQuat(a * b, v), 1e-4f);
        Matrix4x4f ma, mb, mab;
        QuaternionToMatrix(a, ma);
        QuaternionToMatrix(b, mb);
        QuaternionToMatrix(a * b, mab);
        EXPECT_TRUE(CompareApproximately(ReferenceProduct(ma, mb), mab, 1e-5f));
        ExpectVectorNear(RotateVectorByQuat(a, v), ma.MultiplyVector3(v), 1e-4f);
        // The matrix round trip returns the same rotation.
        Matrix3x3f m3;
        QuaternionToMatrix3x3(a, m3);
        Quaternionf q;
        MatrixToQuaternion(m3, q);
        EXPECT_TRUE(SameRotation(a, q, 1e-5f));
    }
}

TEST_F(MathProperty, MultiplyKernelMatchesReferenceAndAllowsAliasing)
{
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4f a = RandomMatrix(), b = RandomMatrix();
        const Matrix4x4f expected = ReferenceProduct(a, b);
        Matrix4x4f out;
        MultiplyMatrix4x4(&a, &b, &out);
        EXPECT_TRUE(CompareApproximately(expected, out, 1e-5f));
        Matrix4x4f aliasA = a;
        MultiplyMatrix4x4(&aliasA, &b, &aliasA);
        EXPECT_TRUE(CompareApproximately(expected, aliasA, 1e-5f));
        Matrix4x4f aliasB = b;
        MultiplyMatrix4x4(&a, &aliasB, &aliasB);
        EXPECT_TRUE(CompareApproximately(expected, aliasB, 1e-5f));
        Matrix4x4f self = a;
        self.MultiplyAssign(self);
        EXPECT_TRUE(CompareApproximately(ReferenceProduct(a, a), self, 1e-5f));
    }
}

TEST_F(MathProperty, TRSBuildersMatchTheirProducts)
{
    const Vector3f pos = RandomVector(5), scale(2, 0.5f, 3);
    const Quaternionf q = RandomRotation();
    Matrix4x4f t, r, s, trs;
    t.SetTranslate(pos);
    QuaternionToMatrix(q, r);
    s.SetScale(scale);
    trs.SetTRS(pos, q, scale);
    EXPECT_TRUE(CompareApproximately(ReferenceProduct(ReferenceProduct(t, r), s), trs, 1e-5f));

    Matrix4x4f tr, trInverse, product;
    tr.SetTR(pos, q);
    trInverse.SetTRInverse(pos, q);
    MultiplyMatrix4x4(&trInverse, &tr, &product);
    EXPECT_TRUE(CompareApproximately(Matrix4x4f().SetIdentity(), product, 1e-5f));

    // Scale and Translate right-multiply, touching all four rows.
    const Matrix4x4f m = RandomMatrix();
    Matrix4x4f scaled = m, translated = m;
    scaled.Scale(scale);
    translated.Translate(pos);
    EXPECT_TRUE(CompareApproximately(ReferenceProduct(m, s), scaled, 1e-5f));
    EXPECT_TRUE(CompareApproximately(ReferenceProduct(m, t), translated, 1e-5f));

    // The affine product ignores both row 3s and writes (0, 0, 0, 1).
    Matrix4x4f affine;
    MultiplyMatrices3x4(m, trs, affine);
    Matrix4x4f mAffine = m;
    mAffine.Get(3, 0) = mAffine.Get(3, 1) = mAffine.Get(3, 2) = 0.0f;
    mAffine.Get(3, 3) = 1.0f;
    EXPECT_TRUE(CompareApproximately(ReferenceProduct(mAffine, trs), affine, 1e-4f));
}

TEST_F(MathProperty, ArrayTransformsWalkInterleavedData)
{
    struct Vertex { Vector3f position; float uv[2]; };
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), RandomRotation(), Vector3f(2, 2, 2));
    Vertex vertices[5];
    for (Vertex& v : vertices)
    {
        v.position = RandomVector(3);
        v.uv[0] = 7.0f;
        v.uv[1] = 8.0f;
    }
    Vertex original[5];
    std::memcpy(original, vertices, sizeof(vertices));

    m.TransformPointArrayStrided(vertices, sizeof(Vertex), vertices, sizeof(Vertex), 5);
    for (int i = 0; i < 5; ++i)
    {
        ExpectVectorNear(m.MultiplyPoint3(original[i].position), vertices[i].position, 1e-5f);
        EXPECT_EQ(7.0f, vertices[i].uv[0]);
    }
    Vector3f packed[5], directions[5];
    for (int i = 0; i < 5; ++i)
        packed[i] = original[i].position;
    m.TransformDirectionArray(packed, directions, 5);
    m.TransformPointArray(packed, packed, 0);  // nothing happens
    for (int i = 0; i < 5; ++i)
    {
        ExpectVectorNear(m.MultiplyVector3(original[i].position), directions[i], 1e-5f);
        EXPECT_EQ(original[i].position, packed[i]);
    }
}

TEST(Math, MatrixToEulerGimbalLockAndWrapping)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(EulerToQuaternion(Vector3f(kPI / 2, 0.3f, 0.2f)), m);
    Vector3f euler;
    EXPECT_FALSE(MatrixToEuler(m, euler));
    ExpectVectorNear(Vector3f(kPI / 2, 0.1f, 0.0f), euler, 1e-4f);

    // x = -90° comes out as 3π/2.
    QuaternionToMatrix3x3(EulerToQuaternion(Vector3f(-kPI / 2, 0.0f, 0.0f)), m);
    EXPECT_FALSE(MatrixToEuler(m, euler));
    EXPECT_NEAR(1.5f * kPI, euler.x, 1e-5f);

    // A small negative angle is kept; a larger one gains 2π.
    QuaternionToMatrix3x3(EulerToQuaternion(Vector3f(0.0f, -0.00005f, -0.2f)), m);
    EXPECT_TRUE(MatrixToEuler(m, euler));
    EXPECT_NEAR(-0.00005f, euler.y, 1e-6f);
    EXPECT_NEAR(kTwoPI - 0.2f, euler.z, 1e-5f);

    const Vector3f identity = QuaternionToEuler(Quaternionf::identity);
    EXPECT_EQ(Vector3f(0, 0, 0), identity);
}

TEST(Math, SingularInversesFailWithZeros)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i % 5 + 1);
    for (int c = 0; c < 4; ++c)
        m.Get(2, c) = 3.0f * m.Get(0, c);  // row 2 proportional to row 0
    Matrix4x4f out;
    out.SetIdentity();
    EXPECT_FALSE(InvertMatrix4x4Full(m, out));
    EXPECT_TRUE(CompareApproximately(Matrix4x4f().SetZero(), out, 1e-30f));
    EXPECT_FALSE(InvertMatrix4x4Full(m, m));  // in place: the input is replaced by zeros
    EXPECT_TRUE(CompareApproximately(Matrix4x4f().SetZero(), m, 1e-30f));

    Matrix3x3f singular;
    singular.SetScale(Vector3f(1, 0, 1));
    EXPECT_FALSE(singular.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(0.0f, singular[i]);
    Matrix3x3f scale;
    scale.SetScale(Vector3f(2, 4, 8));
    ASSERT_TRUE(scale.InvertTranspose());
    EXPECT_FLOAT_EQ(0.25f, scale.Get(1, 1));
}

struct AffineScaleCase { float scale; bool invertible; };
class MathAffineInverse : public testing::TestWithParam<AffineScaleCase> {};

TEST_P(MathAffineInverse, DeterminantThreshold)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(GetParam().scale, GetParam().scale, GetParam().scale));
    m.Get(0, 3) = 5.0f;
    Matrix4x4f out;
    EXPECT_EQ(GetParam().invertible, InvertMatrix4x4General3D(m, out));
    if (GetParam().invertible)
    {
        EXPECT_NEAR(1.0f / GetParam().scale, out.Get(0, 0), 1e-3f / GetParam().scale);
        EXPECT_NEAR(-5.0f / GetParam().scale, out.Get(0, 3), 1e-2f / GetParam().scale);
    }
    else
        EXPECT_TRUE(CompareApproximately(Matrix4x4f().SetZero(), out, 1e-30f));
}

INSTANTIATE_TEST_SUITE_P(Scales, MathAffineInverse,
                         testing::Values(AffineScaleCase{1.0f, true}, AffineScaleCase{1e-4f, true},
                                         AffineScaleCase{1e-5f, false}, AffineScaleCase{0.0f, false}));

TEST(Math, LookRotation)
{
    Quaternionf q(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 2, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(Quaternionf(1, 2, 3, 4), q);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(Quaternionf(1, 2, 3, 4), q);

    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(3, 0, 0), Vector3f(0, 1, 0), q));
    ExpectVectorNear(Vector3f(1, 0, 0), RotateVectorByQuat(q, Vector3f(0, 0, 1)), 1e-6f);
    ExpectVectorNear(Vector3f(0, 1, 0), RotateVectorByQuat(q, Vector3f(0, 1, 0)), 1e-6f);

    Matrix3x3f m;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), m));
    EXPECT_EQ(1.0f, m.Get(0, 0));  // identity written
}

TEST(Math, SlerpEdgeCases)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.7f, -0.2f, 0.6f));
    for (float t : {0.0f, 0.3f, 1.0f, 1.7f})
    {
        const Quaternionf r = QuaternionSlerp(q, -q, t);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(q[i], r[i], 1e-6f) << "t " << t;
    }
    // Close rotations blend linearly and renormalise, even from unnormalised inputs.
    const Quaternionf a(0, 0, 0, 2), b(0, 0.2f, 0, 1.9f);
    EXPECT_NEAR(1.0f, Magnitude(QuaternionSlerp(a, b, 0.5f)), 1e-6f);
    EXPECT_NEAR(kPI / 2, QuaternionAngleBetween(Quaternionf::identity, EulerToQuaternion(Vector3f(0, kPI / 2, 0))), 1e-5f);
}

struct ScaleCase { Vector3f columns; int expected; float expectedScale; };
class MathClassifyScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(MathClassifyScale, Classifies)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)), GetParam().columns);
    float scale = -1.0f;
    EXPECT_EQ(GetParam().expected, ClassifyMatrixScale(m, scale, kMathEpsilon));
    EXPECT_NEAR(GetParam().expectedScale, scale, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Scales, MathClassifyScale,
                         testing::Values(ScaleCase{Vector3f(1, 1, 1), 0, 1.0f}, ScaleCase{Vector3f(2, 2, 2), 1, 2.0f},
                                         ScaleCase{Vector3f(2, 1, 2), 2, 1.0f}, ScaleCase{Vector3f(1, 0, 1), 2, 1.0f},
                                         ScaleCase{Vector3f(-1, -1, -1), 0, 1.0f}));

TEST(Math, FromToRotation)
{
    const Vector3f pairs[][2] = {{Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
                                 {Vector3f(0.6f, 0.8f, 0), Vector3f(0, 0.6f, -0.8f)},
                                 {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)},
                                 {Vector3f(0, 0.6f, 0.8f), Vector3f(0, -0.6f, -0.8f)},
                                 {Vector3f(0, 1, 0), Vector3f(0, 1, 0)}};
    for (const auto& p : pairs)
    {
        Matrix3x3f m;
        m.SetFromToRotation(p[0], p[1]);
        ExpectVectorNear(p[1], m.MultiplyVector3(p[0]), 1e-5f);
        // A rotation: orthonormal columns with determinant +1.
        const Vector3f c0(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)), c1(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1)),
            c2(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
        EXPECT_NEAR(1.0f, Dot(Cross(c0, c1), c2), 1e-5f);
        EXPECT_NEAR(0.0f, Dot(c0, c1), 1e-5f);

        const Quaternionf q = Quaternion::FromToRotation(p[0] * 3.0f, p[1] * 0.5f);
        ExpectVectorNear(p[1], RotateVectorByQuat(q, p[0]), 1e-5f);
    }
    EXPECT_EQ(Quaternionf::identity, Quaternion::FromToRotation(Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
}

TEST(Math, OrthoNormalization)
{
    Vector3f u(0, 0, 0), v(0, 3, 0);
    OrthoNormalizeVectors(u, v);
    EXPECT_EQ(Vector3f(1, 0, 0), u);
    ExpectVectorNear(Vector3f(0, 1, 0), v, 1e-6f);

    u = Vector3f(2, 0, 0);
    v = Vector3f(4, 0, 0);  // parallel: replaced by a perpendicular unit vector
    OrthoNormalizeVectors(u, v);
    EXPECT_NEAR(0.0f, Dot(u, v), 1e-6f);
    EXPECT_NEAR(1.0f, Magnitude(v), 1e-6f);

    Vector3f a(1, 1, 0), b(0, 2, 0.5f), c(1, 1, 1);
    Vector3::Internal_OrthoNormalize3(a, b, c);
    EXPECT_NEAR(0.0f, Dot(a, b), 1e-6f);
    EXPECT_NEAR(0.0f, Dot(a, c), 1e-6f);
    EXPECT_NEAR(0.0f, Dot(b, c), 1e-6f);
    EXPECT_NEAR(1.0f, Magnitude(c), 1e-6f);

    Vector3f p(0, 0, 1), q(0, 0, 2), r(0, 0, 3);  // all parallel: w becomes cross(u, v)
    Vector3::Internal_OrthoNormalize3(p, q, r);
    ExpectVectorNear(Cross(p, q), r, 1e-6f);
    for (const Vector3f& n : {Vector3f(0, 0, 1), Vector3f(0.6f, 0.8f, 0), Vector3f(0.48f, 0.6f, 0.64f)})
    {
        const Vector3f o = OrthoNormalVector(n);
        EXPECT_NEAR(0.0f, Dot(n, o), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(o), 1e-6f);
    }
}

TEST(Math, VectorMotion)
{
    ExpectVectorNear(Vector3f(1, 0, 0), MoveTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 1.0f), 1e-6f);
    EXPECT_EQ(Vector3f(10, 0, 0), MoveTowards(Vector3f(9.5f, 0, 0), Vector3f(10, 0, 0), 1.0f));

    // Rotation towards is limited by the angle and the length change.
    const Vector3f r = Vector3::RotateTowards(Vector3f(2, 0, 0), Vector3f(0, 5, 0), 0.5f, 1.0f);
    EXPECT_NEAR(3.0f, Magnitude(r), 1e-5f);
    EXPECT_NEAR(0.5f, std::atan2(r.y, r.x), 1e-5f);
    const Vector3f opposite = Vector3::RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.25f, 0.0f);
    EXPECT_NEAR(std::cos(0.25f), opposite.x, 1e-5f);
    ExpectVectorNear(Vector3f(0, 1, 0), Vector3::RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 1, 0), 10.0f, 0.0f), 1e-5f);

    const Vector3f half = Vector3::Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    EXPECT_NEAR(3.0f, Magnitude(half), 1e-5f);
    EXPECT_NEAR(kPI / 4, std::atan2(half.y, half.x), 1e-5f);
    ExpectVectorNear(Vector3f(0.5f, 0, 0), Vector3::Slerp(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.5f), 1e-6f);
    const Vector3f back = Vector3::Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    EXPECT_NEAR(0.0f, Dot(back, Vector3f(1, 0, 0)), 1e-5f);
    EXPECT_NEAR(1.0f, Magnitude(back), 1e-5f);
}

TEST(Math, NormalizeRobust)
{
    float inv = -1.0f, largest = -1.0f;
    EXPECT_EQ(Vector3f(0, 1, 0), NormalizeRobust(Vector3f(1e-6f, 0, -1e-6f), inv, largest));
    EXPECT_EQ(0.0f, inv);
    EXPECT_EQ(1.0f, largest);

    const Vector3f v(-2, 1, 1e-7f);
    const Vector3f n = NormalizeRobust(v, inv, largest);
    ExpectVectorNear(Vector3f(-2, 1, 0) / std::sqrt(5.0f), n, 1e-6f);
    EXPECT_EQ(2.0f, largest);
    NormalizeRobustInvLength(v, inv);
    EXPECT_NEAR(1.0f / std::sqrt(5.0f), inv, 1e-6f);
    // Ties: x beats y and z.
    NormalizeRobust(Vector3f(3, 3, -3), inv, largest);
    EXPECT_EQ(3.0f, largest);
}

TEST(Math, DeterminantIdentityAndProjections)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(4, 5, 6), EulerToQuaternion(Vector3f(0.4f, 1.0f, 2.0f)), Vector3f(2, 3, 0.5f));
    EXPECT_NEAR(3.0, m.GetDeterminant(), 1e-5);
    EXPECT_TRUE(Matrix4x4f().SetIdentity().GetIsIdentity(kMathEpsilon));
    Matrix4x4f nearly;
    nearly.SetIdentity();
    nearly.Get(1, 2) = kMathEpsilon;  // strict comparison: exactly the tolerance fails
    EXPECT_FALSE(nearly.GetIsIdentity(kMathEpsilon));

    Matrix4x4f cot;
    cot.SetPerspectiveCotan(2.0f, 1.0f, 100.0f);
    Matrix4x4f fov;
    fov.SetPerspective(2.0f * std::atan(0.5f) * kRad2Deg, 1.0f, 1.0f, 100.0f);
    EXPECT_TRUE(CompareApproximately(cot, fov, 1e-5f));
    EXPECT_EQ(0.0f, fov.Get(3, 3));
    EXPECT_EQ(-1.0f, fov.Get(3, 2));

    Matrix3x3f basis;
    basis.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(6.0f, basis.Get(1, 2));
    Matrix4x4f wide;
    wide.FromMatrix3x3(basis);
    Matrix3x3f narrow;
    narrow.FromMatrix4x4(wide);
    EXPECT_EQ(0, std::memcmp(&basis, &narrow, sizeof(basis)));
    EXPECT_EQ(1.0f, wide.Get(3, 3));
}
