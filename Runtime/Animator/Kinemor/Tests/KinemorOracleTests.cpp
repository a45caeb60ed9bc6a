// The animator maths against reference values computed independently in double precision by
// Oracle/kinemor_oracle.py: skeleton poses composed with rotation matrices, and the forward muscle
// conversion of every axes type through the C library's atan, atan2 and asin.

#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace KinemorOracleTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

struct OracleSkeletonCase
{
    uint32_t count;
    const int32_t* parents;
    const float* local;
    const double* global;
};

struct OracleMuscleCase
{
    int32_t type;
    float inputs[21]; // pre, post, rotation (xyzw each), sign, minimum, maximum (xyz each)
    double values[3];
};

#include "Runtime/Animator/Kinemor/Tests/Oracle/KinemorOracleTable.inc"

TEST(KinemorSkeletonProperties, LocalToGlobalMatchesAnIndependentComposition)
{
    for (const OracleSkeletonCase& c : kOracleSkeletons)
    {
        TestSkeleton skeleton(std::vector<int32_t>(c.parents, c.parents + c.count));
        TestPose local(c.count), global(c.count);
        for (uint32_t i = 0; i < c.count; ++i)
        {
            const float* l = c.local + 10 * i;
            local[i] = xform(float4(l[0], l[1], l[2], 0), float4(l[3], l[4], l[5], l[6]), float4(l[7], l[8], l[9], 1));
        }
        PoseLocalToGlobal(skeleton, local, global);
        for (uint32_t i = 0; i < c.count; ++i)
        {
            const double* g = c.global + 10 * i;
            xform expected;
            for (int k = 0; k < 3; ++k)
            {
                expected.t[k] = static_cast<float>(g[k]);
                expected.s[k] = static_cast<float>(g[7 + k]);
            }
            for (int k = 0; k < 4; ++k)
                expected.q[k] = static_cast<float>(g[3 + k]);
            ASSERT_TRUE(NearXform(global[i], expected, 1e-5)) << c.count << " nodes, node " << i;
        }
    }
}


TEST(KinemorOracle, ForwardMuscleValuesMatchTheReference)
{
    int counts[5] = {0, 0, 0, 0, 0};
    for (const OracleMuscleCase& c : kOracleMuscles)
    {
        TestSkeleton skeleton({-1}, {}, {0}, 1);
        TestPose pose(1);
        Axes& axes = skeleton.axes(0);
        const float* in = c.inputs;
        axes.m_PreQ = float4(in[0], in[1], in[2], in[3]);
        axes.m_PostQ = float4(in[4], in[5], in[6], in[7]);
        pose[0].q = float4(in[8], in[9], in[10], in[11]);
        axes.m_Sgn = float4(in[12], in[13], in[14], 1);
        axes.m_Limit.m_Min = float4(in[15], in[16], in[17], 0);
        axes.m_Limit.m_Max = float4(in[18], in[19], in[20], 0);
        axes.m_Type = c.type;
        float4 out;
        NodeRotationToMuscles(out, skeleton, pose, 0);
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(out[k], c.values[k], 1e-6) << "type " << c.type << " case " << counts[c.type] << " lane " << k;
        EXPECT_EQ(out.w, 0.0f);
        ++counts[c.type];
    }
    for (int type = 0; type < 5; ++type)
        EXPECT_GT(counts[type], 0) << "no reference cases of type " << type;
}
} // namespace KinemorOracleTests
