// The stored records of the animator runtime: their layouts and the values a new record holds.

#include "Runtime/Animator/Kinemor/Skeleton.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace KinemorRecordTests
{
using namespace Kinemor;

void ExpectFloat4(const float4& v, float x, float y, float z, float w)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

TEST(KinemorRecords, LayoutsKeepTheStoredFieldOrder)
{
    EXPECT_EQ(offsetof(float4, w), 12u);
    EXPECT_EQ(offsetof(xform, q), 16u);
    EXPECT_EQ(offsetof(xform, s), 32u);
    EXPECT_EQ(offsetof(Axes, m_Sgn), 32u);
    EXPECT_EQ(offsetof(Axes, m_Limit), 48u);
    EXPECT_EQ(offsetof(Axes, m_Length), 80u);
    EXPECT_EQ(offsetof(Axes, m_Type), 84u);
    EXPECT_EQ(alignof(SkeletonPose), 16u);
    EXPECT_LT(offsetof(Skeleton, m_Node), offsetof(Skeleton, m_ID));
    EXPECT_LT(offsetof(Skeleton, m_AxesCount), offsetof(Skeleton, m_AxesArray));
}

TEST(KinemorRecords, NewRecordsHoldTheirDefaults)
{
    xform x;
    ExpectFloat4(x.t, 0, 0, 0, 0);
    ExpectFloat4(x.q, 0, 0, 0, 1);
    ExpectFloat4(x.s, 1, 1, 1, 1);

    Axes a;
    ExpectFloat4(a.m_PreQ, 0, 0, 0, 1);
    ExpectFloat4(a.m_PostQ, 0, 0, 0, 1);
    ExpectFloat4(a.m_Sgn, 1, 1, 1, 1);
    ExpectFloat4(a.m_Limit.m_Min, 1, 1, 1, 1);
    ExpectFloat4(a.m_Limit.m_Max, -1, -1, -1, -1);
    EXPECT_EQ(a.m_Length, 1.0f);
    EXPECT_EQ(a.m_Type, 3);

    Node n;
    EXPECT_EQ(n.m_ParentId, -1);
    EXPECT_EQ(n.m_AxesId, -1);

    Skeleton s;
    EXPECT_EQ(s.m_Count, 0u);
    EXPECT_TRUE(s.m_Node.IsNull());
    EXPECT_TRUE(s.m_ID.IsNull());
    EXPECT_EQ(s.m_AxesCount, 0u);
    EXPECT_TRUE(s.m_AxesArray.IsNull());
}
} // namespace KinemorRecordTests
