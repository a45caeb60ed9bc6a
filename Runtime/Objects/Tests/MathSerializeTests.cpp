// The transfers of the shared math records: matrix element order, box and colour trees, the float
// curve's raw key block, the gradient's layout and its key-count upgrade.

#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace MathSerializeTestsDetail
{
template<class T>
std::vector<uint8_t> WriteValue(T& value)
{
    BinaryWriteTransfer writer(0);
    writer.Transfer(value, "value");
    return writer.GetBuffer();
}

template<class T>
size_t ReadValue(T& value, const std::vector<uint8_t>& bytes, bool* corrupted = nullptr)
{
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0);
    reader.Transfer(value, "value");
    if (corrupted)
        *corrupted = reader.IsCorrupted();
    return reader.GetPosition();
}

template<class T>
TypeTree TreeOf(T& value)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.Transfer(value, "value");
    return tree;
}

std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.children)
        names.push_back(child.name.c_str());
    return names;
}

float FloatAt(const std::vector<uint8_t>& bytes, size_t index)
{
    float value = 0;
    std::memcpy(&value, bytes.data() + index * 4, 4);
    return value;
}
}

using namespace MathSerializeTestsDetail;

TEST(MathSerialize, MatrixStreamIsRowByRowAndReadsBackInPlace)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = float(100 + i);
    matrix.Get(0, 1) = 7.0f;
    const std::vector<uint8_t> bytes = WriteValue(matrix);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(FloatAt(bytes, 1), 7.0f);
    // Stream float 4r + c is element (r, c).
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(FloatAt(bytes, size_t(4 * r + c)), matrix.Get(r, c));
    Matrix4x4f copy;
    std::memset(&copy, 0, sizeof(copy));
    EXPECT_EQ(ReadValue(copy, bytes), 64u);
    EXPECT_EQ(copy.Get(0, 1), 7.0f);
    EXPECT_EQ(std::memcmp(&copy, &matrix, sizeof(matrix)), 0);

    const TypeTree tree = TreeOf(matrix);
    EXPECT_EQ(tree.type, "Matrix4x4f");
    const std::vector<std::string> names = ChildNames(tree);
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names[1], "e01");
    EXPECT_EQ(names[4], "e10");
    EXPECT_EQ(names[15], "e33");
    EXPECT_EQ(tree.byteSize, 64);
}

TEST(MathSerialize, BoxColourAndBitFieldTrees)
{
    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    const TypeTree tree = TreeOf(box);
    EXPECT_EQ(tree.type, "AABB");
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Center", "m_Extent"}));
    EXPECT_EQ(tree.children.back().type, "Vector3f");
    EXPECT_EQ(ChildNames(tree.children.back()), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(WriteValue(box).size(), 24u);

    ColorRGBA colour(0.1f, 0.2f, 0.3f, 0.4f);
    const TypeTree colourTree = TreeOf(colour);
    EXPECT_EQ(colourTree.type, "ColorRGBA");
    EXPECT_EQ(ChildNames(colourTree), (std::vector<std::string>{"r", "g", "b", "a"}));

    TypeTree root;
    TypeTreeTransfer transfer(root, 0, nullptr, 0);
    transfer.BeginField("Base", "Root", nullptr, 0);
    transfer.BeginField("colour32", "ColorRGBA", nullptr, 0);
    TransferColorRGBA32TypeTree(transfer);
    transfer.EndField();
    TransferBitFieldTypeTree(transfer, "mask", 0);
    transfer.EndField();
    const TypeTree* rgba = FindTypeTreeByPath(root, "colour32.rgba");
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->type, "unsigned int");
    EXPECT_EQ(rgba->byteSize, 4);
    const TypeTree* bits = FindTypeTreeByPath(root, "mask.m_Bits");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->type, "unsigned int");
    EXPECT_EQ(bits->metaFlags, 0x400001u);
    EXPECT_EQ(FindTypeTreeByPath(root, "mask")->version, 2);
    EXPECT_EQ(FindTypeTreeByPath(root, "mask")->type, "BitField");
}

TEST(MathSerialize, CurveKeysAreOneRawBlockAndReadingInvalidatesTheCache)
{
    AnimationCurve curve;
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(2.0f, 3.0f)};
    keys[1].inSlope = 0.5f;
    curve.Assign(keys, 2, kCurveWrapLoop, kCurveWrapPingPong);
    const std::vector<uint8_t> bytes = WriteValue(curve);
    std::vector<uint8_t> expected(4 + 32 + 8);
    const uint32_t count = 2;
    const int32_t modes[2] = {kCurveWrapLoop, kCurveWrapPingPong};
    std::memcpy(expected.data(), &count, 4);
    std::memcpy(expected.data() + 4, keys, 32);
    std::memcpy(expected.data() + 36, modes, 8);
    EXPECT_EQ(bytes, expected);

    AnimationCurve copy;
    copy.Evaluate(0.5f);  // fills the cache, which reading must drop
    EXPECT_EQ(ReadValue(copy, bytes), bytes.size());
    ASSERT_EQ(copy.GetKeyCount(), 2);
    EXPECT_EQ(copy.GetKey(1).inSlope, 0.5f);
    EXPECT_EQ(copy.GetPreInfinityCode(), kCurveWrapLoop);
    EXPECT_EQ(copy.GetPostInfinityCode(), kCurveWrapPingPong);
    EXPECT_EQ(copy.Evaluate(1.0f), curve.Evaluate(1.0f));

    // A key count that cannot fit reads as no keys, with the reader's corruption.
    std::vector<uint8_t> damaged = bytes;
    const uint32_t huge = 0x10000000u;
    std::memcpy(damaged.data(), &huge, 4);
    bool corrupted = false;
    AnimationCurve empty;
    ReadValue(empty, damaged, &corrupted);
    EXPECT_TRUE(corrupted);
    EXPECT_EQ(empty.GetKeyCount(), 0);

    const TypeTree tree = TreeOf(curve);
    EXPECT_EQ(tree.type, "AnimationCurve");
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Curve", "m_PreInfinity", "m_PostInfinity"}));
    const TypeTree* key = FindTypeTreeByPath(tree, "m_Curve.Array.data");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->type, "Keyframe");
    EXPECT_EQ(ChildNames(*key), (std::vector<std::string>{"time", "value", "inSlope", "outSlope"}));
    EXPECT_EQ(key->byteSize, 16);
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_PreInfinity")->type, "int");
}

TEST(MathSerialize, GradientLayoutDefaultAndKeyUpgrade)
{
    GradientNEW gradient;
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
    gradient.m_Keys[0] = GradientColorByte{10, 20, 30, 40};
    const std::vector<uint8_t> bytes = WriteValue(gradient);
    ASSERT_EQ(bytes.size(), 68u);  // 66 bytes and alignment
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[64], 2);
    EXPECT_EQ(bytes[65], 2);
    GradientNEW copy;
    copy.m_Keys[0] = GradientColorByte{0, 0, 0, 0};
    EXPECT_EQ(ReadValue(copy, bytes), 68u);
    EXPECT_EQ(std::memcmp(&copy, &gradient, sizeof(gradient)), 0);

    struct Upgrade
    {
        uint8_t colorKeys, alphaKeys;
    };
    for (Upgrade row : {Upgrade{1, 0}, Upgrade{0, 1}, Upgrade{200, 9}})
    {
        std::vector<uint8_t> changed = bytes;
        changed[64] = row.colorKeys;
        changed[65] = row.alphaKeys;
        GradientNEW upgraded;
        ReadValue(upgraded, changed);
        EXPECT_EQ(upgraded.m_NumColorKeys, row.colorKeys < 2 ? 2 : (row.colorKeys > 8 ? 8 : row.colorKeys));
        EXPECT_EQ(upgraded.m_NumAlphaKeys, row.alphaKeys < 2 ? 2 : (row.alphaKeys > 8 ? 8 : row.alphaKeys));
        if (row.colorKeys == 1)
        {
            EXPECT_EQ(upgraded.m_Keys[1].r, 10);
            EXPECT_EQ(upgraded.m_ColorTimes[1], 65535);
        }
        if (row.alphaKeys < 2)
        {
            // Slot 0's stored alpha on both keys, at times 0 and 1.
            EXPECT_EQ(upgraded.m_Keys[0].a, 40);
            EXPECT_EQ(upgraded.m_Keys[1].a, 40);
            EXPECT_EQ(upgraded.m_AlphaTimes[0], 0);
            EXPECT_EQ(upgraded.m_AlphaTimes[1], 65535);
        }
    }

    const TypeTree tree = TreeOf(gradient);
    EXPECT_EQ(tree.type, "GradientNEW");
    const std::vector<std::string> names = ChildNames(tree);
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(names[0], "key0");
    EXPECT_EQ(names[8], "ctime0");
    EXPECT_EQ(names[16], "atime0");
    EXPECT_EQ(names[25], "m_NumAlphaKeys");
    EXPECT_EQ(FindTypeTreeByPath(tree, "key3.rgba")->type, "unsigned int");
    EXPECT_EQ(FindTypeTreeByPath(tree, "ctime2")->type, "UInt16");
    EXPECT_NE(FindTypeTreeByPath(tree, "m_NumAlphaKeys")->metaFlags & kMetaAlignBytes, 0u);
}

// A stored colour count of 0 or 1 reads as two keys of slot 0's colour at 0 and 65535, whatever
// first time was stored; a rewrite stores the completed keys.
class GradientShortColorCount : public ::testing::TestWithParam<int>
{
};

TEST_P(GradientShortColorCount, ReadsAsTwoKeysOfSlotZero)
{
    GradientNEW stored;
    stored.m_Keys[0] = GradientColorByte{255, 0, 0, 255};
    stored.m_Keys[1] = GradientColorByte{0, 255, 0, 255};
    stored.m_ColorTimes[0] = 30000;
    std::vector<uint8_t> bytes = WriteValue(stored);
    bytes[64] = uint8_t(GetParam());
    GradientNEW read;
    ReadValue(read, bytes);
    ASSERT_EQ(read.m_NumColorKeys, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(read.m_Keys[i].r, 255) << i;
        EXPECT_EQ(read.m_Keys[i].g, 0) << i;
        EXPECT_EQ(read.m_Keys[i].b, 0) << i;
    }
    EXPECT_EQ(read.m_ColorTimes[0], 0);
    EXPECT_EQ(read.m_ColorTimes[1], 65535);
    const std::vector<uint8_t> rewritten = WriteValue(read);
    uint16_t times[2];
    std::memcpy(times, rewritten.data() + 32, sizeof(times));
    EXPECT_EQ(times[0], 0);
    EXPECT_EQ(times[1], 65535);
}

INSTANTIATE_TEST_SUITE_P(CountsBelowTwo, GradientShortColorCount, ::testing::Values(0, 1));

TEST(MathSerialize, RectOffsetIsFourIntegers)
{
    RectOffset offset;
    offset.m_Left = 1;
    offset.m_Right = 2;
    offset.m_Top = 3;
    offset.m_Bottom = 4;
    const std::vector<uint8_t> bytes = WriteValue(offset);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[12], 4);
    const TypeTree tree = TreeOf(offset);
    EXPECT_EQ(tree.type, "RectOffset");
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Left", "m_Right", "m_Top", "m_Bottom"}));
}
