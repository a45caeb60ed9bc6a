// Property blocks: appending, replacing with shape checks, lookups by name and shape, colour
// spaces, and storage kept over a clear.

#include "Runtime/Materials/Tests/MaterialsTestSupport.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

#include <functional>

namespace
{
const int32_t kA = 1001, kB = 1002;
const float kMatrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const float kVector[4] = {0.1f, 0.2f, 0.3f, 0.4f};

struct BlockCase
{
    const char* label;
    std::function<void(MaterialPropertyBlock&)> fill;
    std::function<void(const MaterialPropertyBlock&)> check;
    bool logsMismatch;
};
} // namespace

class PropertyBlockTest : public MaterialsTest, public ::testing::WithParamInterface<BlockCase>
{
};

TEST_P(PropertyBlockTest, Case)
{
    MaterialPropertyBlock block;
    GetParam().fill(block);
    GetParam().check(block);
    const std::vector<std::string> errors = TakeErrors();
    if (GetParam().logsMismatch)
    {
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ("The material property is different from already stored property.", errors[0]);
    }
    else
        EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PropertyBlockTest,
    ::testing::Values(
        BlockCase{"TwoAddFloatsKeepTwoRecordsAndTheFirstIsRead",
                  [](MaterialPropertyBlock& b) {
                      b.AddFloat(kA, 1.0f);
                      b.AddFloat(kA, 2.0f);
                  },
                  [](const MaterialPropertyBlock& b) {
                      EXPECT_EQ(2u, b.properties.size());
                      ASSERT_NE(b.GetFloat(kA), nullptr);
                      EXPECT_EQ(1.0f, *b.GetFloat(kA));
                  },
                  false},
        BlockCase{"ShapeMismatchesReturnNull",
                  [](MaterialPropertyBlock& b) {
                      b.AddFloat(kA, 1.0f);
                      b.AddVector(kB, kVector);
                  },
                  [](const MaterialPropertyBlock& b) {
                      EXPECT_EQ(nullptr, b.GetVector(kA));
                      EXPECT_EQ(nullptr, b.GetMatrix(kB));
                      EXPECT_EQ(nullptr, b.GetFloat(kB));
                      EXPECT_EQ(0u, b.GetTexture(kA)) << "a float record is never a texture";
                      float c[4];
                      EXPECT_FALSE(b.GetColor(kA, c));
                      EXPECT_EQ(nullptr, b.GetFloat(9999));
                  },
                  false},
        BlockCase{"PartialFloatOnAnEmptyBlockAppendsAZeroedVector",
                  [](MaterialPropertyBlock& b) { b.ReplacePartialFloatProperty(kA, 0.5f, 4, 2); },
                  [](const MaterialPropertyBlock& b) {
                      const float* v = b.GetVector(kA);
                      ASSERT_NE(v, nullptr);
                      EXPECT_EQ(0.0f, v[0]);
                      EXPECT_EQ(0.0f, v[1]);
                      EXPECT_EQ(0.5f, v[2]);
                      EXPECT_EQ(0.0f, v[3]);
                  },
                  false},
        BlockCase{"PartialFloatChangesOneComponentInPlace",
                  [](MaterialPropertyBlock& b) {
                      b.AddVector(kA, kVector);
                      b.ReplacePartialFloatProperty(kA, 9.0f, 4, 1);
                      b.ReplacePropertyFloat(kB, 3.0f);
                      b.ReplacePropertyFloat(kB, 4.0f);
                  },
                  [](const MaterialPropertyBlock& b) {
                      EXPECT_EQ(9.0f, b.GetVector(kA)[1]);
                      EXPECT_EQ(0.1f, b.GetVector(kA)[0]);
                      EXPECT_EQ(2u, b.properties.size());
                      EXPECT_EQ(4.0f, *b.GetFloat(kB));
                  },
                  false},
        BlockCase{"ReplacingAMatrixWithAVectorLogsAndKeepsTheMatrix",
                  [](MaterialPropertyBlock& b) {
                      b.AddMatrix(kA, kMatrix);
                      b.ReplacePropertyVector(kA, kVector);
                  },
                  [](const MaterialPropertyBlock& b) {
                      ASSERT_NE(b.GetMatrix(kA), nullptr);
                      EXPECT_EQ(1.0f, b.GetMatrix(kA)[0]);
                      EXPECT_EQ(16.0f, b.GetMatrix(kA)[15]);
                      EXPECT_EQ(1u, b.properties.size());
                  },
                  true},
        BlockCase{"TexturesReplaceInPlaceAndAreFoundByDimension",
                  [](MaterialPropertyBlock& b) {
                      b.AddFloat(kA, 5.0f);
                      b.AddTexture(kB, 2, 77);
                      b.ReplacePropertyTexture(kB, 4, 88);
                      b.ReplacePropertyTexture(kA, 2, 99);
                  },
                  [](const MaterialPropertyBlock& b) {
                      EXPECT_EQ(88u, b.GetTexture(kB));
                      EXPECT_EQ(4, b.properties[1].texDim);
                      // A 1x1 float record has the texture's shape: it is replaced and becomes one.
                      EXPECT_EQ(99u, b.GetTexture(kA));
                      EXPECT_EQ(2, b.properties[0].texDim);
                  },
                  false},
        BlockCase{"PartialShapeMismatchLogs",
                  [](MaterialPropertyBlock& b) {
                      b.AddFloat(kA, 1.0f);
                      b.ReplacePartialFloatProperty(kA, 2.0f, 4, 0);
                  },
                  [](const MaterialPropertyBlock& b) { EXPECT_EQ(1.0f, *b.GetFloat(kA)); },
                  true}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.label; });

TEST_F(MaterialsTest, PropertyBlockColoursRoundTripInLinearSpace)
{
    SetLinear(true);
    MaterialPropertyBlock block;
    const float color[4] = {0.5f, 0.25f, 0.75f, 0.5f};
    block.AddColor(kA, color);
    EXPECT_NEAR(0.21404114f, block.GetVector(kA)[0], 2e-7f);
    EXPECT_EQ(0.5f, block.GetVector(kA)[3]);
    float back[4];
    ASSERT_TRUE(block.GetColor(kA, back));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(color[i], back[i], 2e-5f) << i;
    block.ReplacePartialFloatColorProperty(kA, 0.5f, 4, 3);
    EXPECT_NEAR(0.21404114f, block.GetVector(kA)[3], 2e-7f) << "converted whatever the index";
    SetLinear(false);
    block.AddColor(kB, color);
    EXPECT_EQ(0.5f, block.GetVector(kB)[0]);
}

TEST_F(MaterialsTest, PropertyBlockClearKeepsTheStorage)
{
    MaterialPropertyBlock block;
    auto fill = [&] {
        for (int i = 0; i < 16; ++i)
            block.AddVector(kA + i, kVector);
        block.AddMatrix(kB + 100, kMatrix);
    };
    fill();
    const float* values = block.values.data();
    const MaterialPropertyBlock::Property* records = block.properties.data();
    const size_t valueCapacity = block.values.capacity();
    block.Clear();
    EXPECT_TRUE(block.properties.empty());
    EXPECT_TRUE(block.values.empty());
    fill();
    EXPECT_EQ(values, block.values.data()) << "no allocation when refilled";
    EXPECT_EQ(records, block.properties.data());
    EXPECT_EQ(valueCapacity, block.values.capacity());
    EXPECT_EQ(16u * 4u + 16u, block.values.size()) << "values grow to exactly the size needed";

    block.Retain();
    EXPECT_FALSE(block.Release());
    EXPECT_TRUE(block.Release()) << "the last reference";
}
