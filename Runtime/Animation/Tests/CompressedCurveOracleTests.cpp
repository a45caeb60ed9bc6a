// The compressed rotation curve's bits against an independent model of the packing
// (Oracle/anim_pack.py, whose table ctest's AnimPackTable keeps current).

#include <gtest/gtest.h>

#include "Runtime/Meshes/CompressedMesh.h"

#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const float kOracleInf = std::numeric_limits<float>::infinity();

struct PackOracleRow
{
    int keyCount;
    std::vector<std::array<float, 13>> keys; // time, value x y z w, in x y z w, out x y z w
    int timeBitSize;
    std::vector<uint8_t> times;
    std::vector<uint8_t> values;
    uint32_t slopeCount;
    float slopeStart;
    float slopeRange;
    std::vector<uint8_t> slopes;
};

const PackOracleRow kRows[] = {
#include "Runtime/Animation/Tests/Oracle/AnimPackTable.inc"
};

uint32_t OracleBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

TEST(CompressedCurveOracle, PacksBitForBitAsTheModel)
{
    int row = 0;
    for (const PackOracleRow& r : kRows)
    {
        std::vector<AnimationCurveQuat::Key> keys(size_t(r.keyCount));
        for (int k = 0; k < r.keyCount; ++k)
        {
            const std::array<float, 13>& f = r.keys[size_t(k)];
            keys[size_t(k)].time = f[0];
            keys[size_t(k)].value = Quaternionf(f[1], f[2], f[3], f[4]);
            keys[size_t(k)].inSlope = Quaternionf(f[5], f[6], f[7], f[8]);
            keys[size_t(k)].outSlope = Quaternionf(f[9], f[10], f[11], f[12]);
        }
        AnimationCurveQuat curve;
        curve.Assign(keys.data(), r.keyCount, kCurveWrapClamp, kCurveWrapClamp);
        CompressedQuaternionCurve c;
        c.Compress(curve, "Row");
        EXPECT_EQ(c.m_Times.m_NumItems, uint32_t(r.keyCount)) << row;
        EXPECT_EQ(int(c.m_Times.m_BitSize), r.timeBitSize) << row;
        EXPECT_EQ(c.m_Times.m_Data, r.times) << row;
        EXPECT_EQ(c.m_Values.m_Data, r.values) << row;
        EXPECT_EQ(c.m_Slopes.m_NumItems, r.slopeCount) << row;
        EXPECT_EQ(OracleBits(c.m_Slopes.m_Start), OracleBits(r.slopeStart)) << row;
        EXPECT_EQ(OracleBits(c.m_Slopes.m_Range), OracleBits(r.slopeRange)) << row;
        EXPECT_EQ(c.m_Slopes.m_Data, r.slopes) << row;
        ++row;
    }
}
} // namespace
