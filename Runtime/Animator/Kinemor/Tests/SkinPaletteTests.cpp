// Bone matrices and skinning palettes from a skeleton pose against a double-precision reference.

#include "Runtime/Animator/Kinemor/SkinPalette.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace SkinPaletteTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

struct Matrix4d
{
    double m[16] = {}; // column-major, (r, c) at r + 4c
    double& at(int r, int c) { return m[r + 4 * c]; }
    double at(int r, int c) const { return m[r + 4 * c]; }
};

Matrix4d Multiply(const Matrix4d& a, const Matrix4d& b)
{
    Matrix4d out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out.at(r, c) += a.at(r, k) * b.at(k, c);
    return out;
}

Matrix4d FromFloat(const Matrix4x4f& f)
{
    Matrix4d out;
    for (int i = 0; i < 16; ++i)
        out.m[i] = f[i];
    return out;
}

// T · R · S with the rotation normalised in double precision.
Matrix4d ReferenceTRS(const xform& x)
{
    double q[4] = {x.q.x, x.q.y, x.q.z, x.q.w};
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& v : q)
        v /= length;
    const double X = q[0], Y = q[1], Z = q[2], W = q[3];
    const double r[3][3] = {{1 - 2 * (Y * Y + Z * Z), 2 * (X * Y - Z * W), 2 * (X * Z + Y * W)},
                            {2 * (X * Y + Z * W), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z - X * W)},
                            {2 * (X * Z - Y * W), 2 * (Y * Z + X * W), 1 - 2 * (X * X + Y * Y)}};
    const double s[3] = {x.s.x, x.s.y, x.s.z};
    const double t[3] = {x.t.x, x.t.y, x.t.z};
    Matrix4d out;
    for (int row = 0; row < 3; ++row)
    {
        for (int c = 0; c < 3; ++c)
            out.at(row, c) = r[row][c] * s[c];
        out.at(row, 3) = t[row];
    }
    out.at(3, 3) = 1;
    return out;
}

::testing::AssertionResult NearRelative(const Matrix4x4f& actual, const Matrix4d& expected, double tolerance)
{
    double largest = 1.0;
    for (double v : expected.m)
        largest = std::max(largest, std::fabs(v));
    for (int i = 0; i < 16; ++i)
        if (std::fabs(actual[i] - expected.m[i]) > tolerance * largest)
            return ::testing::AssertionFailure() << "element " << i << ": " << actual[i] << " vs " << expected.m[i];
    return ::testing::AssertionSuccess();
}

Matrix4x4f RandomAffine(std::mt19937& rng)
{
    xform x;
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    x.t = float4(unit(rng), unit(rng), unit(rng), 0.0f);
    x.q = RandomUnitQuaternion(rng);
    x.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    Matrix4x4f m;
    XformToMatrix(x, m);
    return m;
}

TEST(KinemorSkinPalette, EachEntryIsRootTimesTheNodeMatrixTimesItsBindPose)
{
    const int bones = 60;
    std::mt19937 rng(4411);
    TestPose pose(bones);
    FillRandomPose(rng, pose); // non-unit rotations below the root
    std::vector<int16_t> indices(bones);
    for (int i = 0; i < bones; ++i)
        indices[i] = int16_t((i * 37) % bones); // not the identity order
    std::vector<Matrix4x4f> bind(bones);
    for (Matrix4x4f& m : bind)
        m = RandomAffine(rng);
    const Matrix4x4f root = RandomAffine(rng);
    std::vector<Matrix4x4f> palette(bones);
    SkinPaletteFromPose(pose, indices.data(), bones, root, bind.data(), palette.data());
    std::vector<Matrix4x4f> matrices(bones);
    PoseNodeMatrices(pose, indices.data(), bones, matrices.data());
    for (int i = 0; i < bones; ++i)
    {
        const Matrix4d node = ReferenceTRS(pose[size_t(indices[i])]);
        EXPECT_TRUE(NearRelative(matrices[i], node, 1e-6)) << i;
        EXPECT_TRUE(NearRelative(palette[i], Multiply(Multiply(FromFloat(root), node), FromFloat(bind[i])), 1e-5))
            << i;
    }
}

TEST(KinemorSkinPalette, VanishingRotationsAndIndicesOutsideThePoseGiveIdentities)
{
    TestPose pose(2);
    pose[0].q = float4(0, 0, 0, 0);
    pose[0].t = float4(1, 2, 3, 0);
    const int16_t indices[3] = {0, 2, -1};
    Matrix4x4f out[3];
    PoseNodeMatrices(pose, indices, 3, out);
    Matrix4x4f translated;
    translated.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(out[0][i], translated[i]) << i;
        EXPECT_EQ(out[1][i], identity[i]) << i;
        EXPECT_EQ(out[2][i], identity[i]) << i;
    }
}
} // namespace SkinPaletteTests
