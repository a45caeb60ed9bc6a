#include "Runtime/Core/Math/MatrixMultiplyBodies.h"
#include "Runtime/Geometry/VectorKernels.h"
#include "Runtime/Geometry/VertexTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
std::mt19937& KernelRandom()
{
    static std::mt19937 random(77);
    return random;
}
float RandomFloat() { return std::uniform_real_distribution<float>(-4.0f, 4.0f)(KernelRandom()); }

Matrix4x4f RandomMatrix()
{
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = RandomFloat();
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

void ExpectNear(const float* a, const float* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ASSERT_LE(std::fabs(a[i] - b[i]), 1e-6f * std::max(1.0f, std::fabs(b[i]))) << i;
}

// A buffer whose last byte is the last byte of its allocation, so ASan sees any read past it.
struct GuardedSource
{
    explicit GuardedSource(size_t bytes) : size(bytes + 16), block(static_cast<uint8_t*>(std::malloc(bytes + 16)))
    {
        for (size_t i = 0; i < size; ++i)
            block[i] = (uint8_t)(i * 13);
    }
    ~GuardedSource() { std::free(block); }
    size_t size;
    uint8_t* block;
};

std::vector<float> RandomFloats(size_t n)
{
    std::vector<float> v(n);
    for (float& f : v)
        f = RandomFloat();
    return v;
}

TEST(MatrixKernelTest, EveryKernelEqualsItsScalarTwin)
{
    std::vector<Matrix4x4f> a(100), b(100), out(100), twin(100);
    for (size_t i = 0; i < 100; ++i)
    {
        a[i] = RandomMatrix();
        b[i] = RandomMatrix();
    }
    const Matrix4x4f base = RandomMatrix();
    MultiplyMatrixArray4x4(&base, a.data(), b.data(), out.data(), 100);
    MultiplyMatrixArray4x4Scalar(&base, a.data(), b.data(), twin.data(), 100);
    for (size_t i = 0; i < 100; ++i)
        ExpectNear(out[i].m_Data, twin[i].m_Data, 16);
    Matrix4x4f t, tt;
    TransposeMatrix4x4(a[0].m_Data, t.m_Data);
    TransposeMatrix4x4Scalar(a[0].m_Data, tt.m_Data);
    EXPECT_EQ(0, std::memcmp(&t, &tt, 64));
    EXPECT_EQ(a[0].m_Data[1], t.m_Data[4]);
    CopyMatrix4x4(a[1].m_Data, t.m_Data);
    EXPECT_EQ(0, std::memcmp(&t, &a[1], 64));
}

TEST(MatrixKernelTest, MultiplyIntoLhsUsesTheInputsAsTheyWere)
{
    Matrix4x4f lhs = RandomMatrix(), rhs = RandomMatrix(), expected;
    MultiplyMatrix4x4Scalar(&lhs, &rhs, &expected);
    MultiplyMatrix4x4(&lhs, &rhs, &lhs);
    ExpectNear(lhs.m_Data, expected.m_Data, 16);
}

TEST(MatrixKernelTest, ArrayProductInPlaceWithCountOne)
{
    Matrix4x4f base = RandomMatrix(), a = RandomMatrix(), b = RandomMatrix(), ab, expected;
    MultiplyMatrix4x4Scalar(&base, &a, &ab);
    MultiplyMatrix4x4Scalar(&ab, &b, &expected);
    MultiplyMatrixArray4x4(&base, &a, &b, &a, 1);
    ExpectNear(a.m_Data, expected.m_Data, 16);
}

// The array product's SSE and AVX2 bodies give the bytes of two MultiplyMatrix4x4 calls, for counts
// around the loop's step, with special values, and in place over a or over b.
TEST(MatrixKernelTest, ArrayProductBodiesEqualTwoSingleProducts)
{
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(), 1e-40f, 3.0e38f};
    for (size_t count : {0, 1, 2, 3, 100})
        for (int place = 0; place < 3; ++place) // 0: separate output, 1: over a, 2: over b
        {
            SCOPED_TRACE(::testing::Message() << "x" << count << " place " << place);
            std::vector<Matrix4x4f> a(count + 1), b(count + 1), expected(count + 1);
            for (size_t i = 0; i <= count; ++i)
            {
                a[i] = RandomMatrix();
                b[i] = RandomMatrix();
                a[i].m_Data[(i * 5) % 16] = specials[i % 5];
                b[i].m_Data[(i * 3) % 16] = specials[(i + 2) % 5];
            }
            const Matrix4x4f base = RandomMatrix();
            for (size_t i = 0; i < count; ++i)
            {
                Matrix4x4f product;
                MultiplyMatrix4x4(&base, &a[i], &product);
                MultiplyMatrix4x4(&product, &b[i], &expected[i]);
            }
            expected[count] = place == 2 ? b[count] : a[count]; // the entry past count is untouched
            typedef void (*Body)(const Matrix4x4f*, const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*, size_t);
            std::vector<Body> bodies = {&MultiplyMatrixArray4x4, &MultiplyMatrixArray4x4SSE};
            if (HasAVX2MatrixKernels())
                bodies.push_back(&MultiplyMatrixArray4x4AVX2);
            for (Body body : bodies)
            {
                std::vector<Matrix4x4f> inA = a, inB = b, separate(count + 1, a[count]);
                Matrix4x4f* out = place == 0 ? separate.data() : place == 1 ? inA.data() : inB.data();
                body(&base, inA.data(), inB.data(), out, count);
                EXPECT_EQ(0, std::memcmp(out, expected.data(), (count + 1) * sizeof(Matrix4x4f)));
            }
        }
}

// ------------------------------------------------------------------ skinning

struct SkinSetup
{
    std::vector<Matrix4x4f> palette;
    std::vector<int32_t> one;
    std::vector<TwoBoneInfluence> two;
    std::vector<BoneInfluence> four;
    const void* Influences(int row) const
    {
        return row == 0 ? (const void*)one.data() : row == 1 ? (const void*)two.data() : (const void*)four.data();
    }
};

SkinSetup MakeSkin(size_t vertices)
{
    SkinSetup s;
    s.palette.resize(8);
    for (auto& m : s.palette)
        m = RandomMatrix();
    for (size_t i = 0; i < vertices; ++i)
    {
        s.one.push_back((int32_t)(KernelRandom()() % 8));
        s.two.push_back(TwoBoneInfluence{{0.7f, 0.3f}, {(int32_t)(KernelRandom()() % 8), (int32_t)(KernelRandom()() % 8)}});
        s.four.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f},
                                       {(int32_t)(KernelRandom()() % 8), (int32_t)(KernelRandom()() % 8), (int32_t)(KernelRandom()() % 8),
                                        (int32_t)(KernelRandom()() % 8)}});
    }
    return s;
}

TEST(SkinKernelTest, EverySSE2MemberEqualsItsScalarTwin)
{
    const size_t kVertices = 100000;
    const SkinSetup skin = MakeSkin(kVertices);
    for (int row = 0; row < 3; ++row)
        for (int kind = 0; kind < 3; ++kind)
        {
            SCOPED_TRACE(::testing::Message() << "bones row " << row << " stream " << kind);
            const size_t stride = GetSkinStreamStride(kind);
            for (size_t count : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(5), size_t(6), size_t(7), size_t(8),
                                  size_t(9), kVertices})
            {
                std::vector<float> source = RandomFloats(count * stride / 4 + 4);
                std::vector<float> fast(count * stride / 4), twin(count * stride / 4);
                const uint8_t* begin = reinterpret_cast<const uint8_t*>(source.data());
                SkinVerticesSSE2[row][kind](skin.palette.data(), begin, begin + count * stride, skin.Influences(row),
                                            fast.data());
                SkinVerticesScalar[row][kind](skin.palette.data(), begin, begin + count * stride, skin.Influences(row),
                                              twin.data());
                ExpectNear(fast.data(), twin.data(), fast.size());
            }
        }
}

TEST(SkinKernelTest, EdgeCases)
{
    SkinSetup skin = MakeSkin(1);
    const std::vector<float> source = RandomFloats(14);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(source.data());
    const int32_t bone = 3;
    float oneBone[10], result[10];
    SkinVerticesSSE2[0][2](skin.palette.data(), begin, begin + 40, &bone, oneBone);
    // Two bones with weights 1 and 0 equal the first bone alone.
    const TwoBoneInfluence two{{1.0f, 0.0f}, {3, 5}};
    SkinVerticesSSE2[1][2](skin.palette.data(), begin, begin + 40, &two, result);
    ExpectNear(result, oneBone, 10);
    // Four equal indices with weights summing to 1 equal that bone.
    const BoneInfluence four{{0.25f, 0.25f, 0.25f, 0.25f}, {3, 3, 3, 3}};
    SkinVerticesSSE2[2][2](skin.palette.data(), begin, begin + 40, &four, result);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(oneBone[i], result[i], 1e-5f * std::max(1.0f, std::fabs(oneBone[i])));
    EXPECT_EQ(source[9], result[9]); // the tangent's w is copied
}

// ------------------------------------------------------------------ stream transforms

TEST(TransformKernelTest, EveryTableMemberEqualsItsScalarTwin)
{
    const Matrix4x4f m = RandomMatrix();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column)
            for (size_t count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 100000})
                for (size_t stride : {size_t(12 + (row >= 1 ? 12 : 0) + 4 * column + (row == 2 ? 16 : 0)), size_t(64)})
            {
                SCOPED_TRACE(::testing::Message() << row << "/" << column << " x" << count << " stride " << stride);
                std::vector<float> source = RandomFloats(count * stride / 4 + 4);
                const uint8_t* begin = reinterpret_cast<const uint8_t*>(source.data());
                const size_t record = 12 + (row >= 1 ? 12 : 0) + 4 * column + (row == 2 ? 16 : 0);
                std::vector<uint8_t> fast(count * record + 4, 0xCD), twin(count * record + 4, 0xCD);
                // The layout of the engine's streams: copied bytes after the position (and normal), the
                // tangent last.
                const uint8_t* copy = begin + (row >= 1 ? 24 : 12);
                const uint8_t* tangent = begin + (row == 2 ? stride - 16 : 0);
                TransformVertexStreamSSE2[row][column](begin, begin + count * stride, copy, m, fast.data(), stride,
                                                       tangent, 0.5f);
                TransformVertexStreamScalar[row][column](begin, begin + count * stride, copy, m, twin.data(), stride,
                                                         tangent, 0.5f);
                ExpectNear(reinterpret_cast<const float*>(fast.data()), reinterpret_cast<const float*>(twin.data()),
                           count * record / 4);
                // Nothing written past the last record.
                EXPECT_EQ(0xCDu, fast[count * record]);
                // The AVX2 bodies give the SSE2 bytes exactly, and write nothing more.
                if (HasAVX2Kernels())
                {
                    std::vector<uint8_t> wide(count * record + 4, 0xCD);
                    TransformVertexStreamAVX2[row][column](begin, begin + count * stride, copy, m, wide.data(),
                                                           stride, tangent, 0.5f);
                    EXPECT_EQ(0, std::memcmp(wide.data(), fast.data(), wide.size()));
                }
            }
}

// Zero, negative zero, infinities, NaN and subnormals in positions, normals and tangents, over even
// and odd counts: the AVX2 bodies (two vertices per step, the last odd one alone) keep every bit
// the SSE2 bodies give.
TEST(TransformKernelTest, AVX2BodiesKeepTheBitsOfSpecialValues)
{
    if (!HasAVX2Kernels())
        GTEST_SKIP() << "no AVX2 on this processor";
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {0.0f, -0.0f, inf, -inf, nan, 1e-40f, -1e-40f, 3.0e38f};
    Matrix4x4f m = RandomMatrix();
    m.m_Data[4] = -0.0f; // a product -0 x y beside a zero sum
    m.m_Data[12] = -0.0f;
    const size_t stride = 40;
    for (size_t count : {63, 64})
    {
        std::vector<float> source(count * stride / 4 + 4);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = (i * 7) % 3 == 0 ? specials[(i * 5) % 8] : (i % 2 ? 0.0f : -0.0f);
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(source.data());
        for (int row = 1; row < 3; ++row)
            for (int column = 0; column < 6; ++column)
            {
                SCOPED_TRACE(::testing::Message() << row << "/" << column << " x" << count);
                const size_t record = 24 + 4 * column + (row == 2 ? 16 : 0);
                std::vector<uint8_t> fast(count * record, 0xCD), wide(count * record, 0xCD);
                TransformVertexStreamSSE2[row][column](begin, begin + count * stride, begin + 24, m, fast.data(),
                                                       stride, begin + 20, 0.25f);
                TransformVertexStreamAVX2[row][column](begin, begin + count * stride, begin + 24, m, wide.data(),
                                                       stride, begin + 20, 0.25f);
                EXPECT_EQ(0, std::memcmp(wide.data(), fast.data(), fast.size()));
            }
    }
}

TEST(TransformKernelTest, TwentyCopyBytesWithTangentsWriteSixtyByteRecords)
{
    std::vector<float> source = RandomFloats(2 * 15 + 4);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(source.data());
    Matrix4x4f identity;
    identity.SetIdentity();
    std::vector<float> out(30 + 1, 7.0f);
    TransformVertexStreamSSE2[2][5](begin, begin + 120, begin + 24, identity, out.data(), 60, begin + 44, 1.0f);
    for (int v = 0; v < 2; ++v)
    {
        const float* record = out.data() + 15 * v;
        const float* in = source.data() + 15 * v;
        EXPECT_EQ(0, std::memcmp(record + 6, in + 6, 20)); // copied bytes
        EXPECT_EQ(in[14], record[14]);                      // tangent w kept
        EXPECT_FLOAT_EQ(in[11], record[11]);
    }
    EXPECT_EQ(7.0f, out[30]);
}

TEST(TransformKernelTest, SpriteTangentIgnoresTranslation)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = 5.0f;
    const float source[5] = {1, 2, 3, 0.25f, 0.75f};
    float out[13];
    for (const auto& table : {TransformSpriteVerticesSSE2, TransformSpriteVerticesScalar})
    {
        table[2](source, source + 5, m, out, 0x11223344u);
        EXPECT_EQ(6.0f, out[0]);
        EXPECT_EQ(0.0f, out[3]);
        EXPECT_EQ(0.0f, out[4]);
        EXPECT_EQ(-1.0f, out[5]);
        uint32_t color;
        std::memcpy(&color, &out[6], 4);
        EXPECT_EQ(0x11223344u, color);
        EXPECT_EQ(0.25f, out[7]);
        const float tangent[4] = {1, 0, 0, -1};
        EXPECT_EQ(0, std::memcmp(tangent, out + 9, 16));
    }
}

TEST(TransformKernelTest, EmptyRangesWriteNothing)
{
    const float source[16] = {};
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(source);
    uint8_t out[64];
    std::memset(out, 0xAB, sizeof(out));
    const Matrix4x4f m = RandomMatrix();
    const SkinSetup skin = MakeSkin(1);
    for (int row = 0; row < 3; ++row)
        for (int kind = 0; kind < 3; ++kind)
        {
            SkinVerticesSSE2[row][kind](skin.palette.data(), begin, begin, skin.Influences(row), out);
            SkinVerticesScalar[row][kind](skin.palette.data(), begin, begin, skin.Influences(row), out);
        }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column)
        {
            TransformVertexStreamSSE2[row][column](begin, begin, begin, m, out, 60, begin, 1.0f);
            TransformVertexStreamScalar[row][column](begin, begin, begin, m, out, 60, begin, 1.0f);
        }
    for (int member = 0; member < 3; ++member)
    {
        TransformSpriteVerticesSSE2[member](begin, begin, m, out, 0);
        TransformSpriteVerticesScalar[member](begin, begin, m, out, 0);
    }
    for (uint8_t b : out)
        ASSERT_EQ(0xAB, b);
}

TEST(TransformKernelTest, NoKernelReadsPastTheSpareBytesNorWritesPastItsOutput)
{
    // The source ends 16 bytes before the end of its allocation; a canary follows the output.
    const Matrix4x4f m = RandomMatrix();
    const SkinSetup skin = MakeSkin(3);
    for (int row = 0; row < 3; ++row)
        for (int kind = 0; kind < 3; ++kind)
        {
            const size_t stride = GetSkinStreamStride(kind);
            GuardedSource source(3 * stride);
            std::vector<uint8_t> out(3 * stride + 16, 0xEE);
            SkinVerticesSSE2[row][kind](skin.palette.data(), source.block, source.block + 3 * stride,
                                        skin.Influences(row), out.data());
            for (size_t i = 3 * stride; i < out.size(); ++i)
                ASSERT_EQ(0xEE, out[i]);
        }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column)
        {
            const size_t stride = 12 + (row >= 1 ? 12 : 0) + 4 * column + (row == 2 ? 16 : 0);
            GuardedSource source(3 * stride);
            const size_t tangentOffset = row == 2 ? stride - 16 : 0; // read in row 2 only
            std::vector<uint8_t> out(3 * stride + 16, 0xEE);
            for (const auto& table : {TransformVertexStreamSSE2, TransformVertexStreamAVX2})
            {
                if (table == TransformVertexStreamAVX2 && !HasAVX2Kernels())
                    continue;
                std::fill(out.begin(), out.end(), 0xEE);
                table[row][column](source.block, source.block + 3 * stride, source.block + (row >= 1 ? 24 : 12), m,
                                   out.data(), stride, source.block + tangentOffset, 1.0f);
                for (size_t i = 3 * stride; i < out.size(); ++i)
                    ASSERT_EQ(0xEE, out[i]);
            }
        }
    for (int member = 0; member < 3; ++member)
    {
        GuardedSource source(60);
        std::vector<uint8_t> out(3 * GetSpriteOutputStride(member) + 16, 0xEE);
        TransformSpriteVerticesSSE2[member](source.block, source.block + 60, m, out.data(), 1);
        for (size_t i = 3 * GetSpriteOutputStride(member); i < out.size(); ++i)
            ASSERT_EQ(0xEE, out[i]);
    }
}

// ------------------------------------------------------------------ TransformVertices

struct Layout
{
    uint32_t mask;
    size_t stride;
    size_t offsets[kVertexChannelCount];
};

Layout MakeLayout(uint32_t mask)
{
    const size_t sizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};
    Layout layout{mask, 0, {}};
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (mask & (1u << c))
        {
            layout.offsets[c] = layout.stride;
            layout.stride += sizes[c];
        }
    return layout;
}

// Random interleaved vertices of the mask's layout, with the channel sources pointing into them.
struct LaidOutVertices
{
    std::vector<float> source;
    VertexChannelSource channels[kVertexChannelCount] = {};

    LaidOutVertices(uint32_t mask, size_t count)
    {
        const Layout layout = MakeLayout(mask);
        source = RandomFloats(count * layout.stride / 4 + 4);
        for (int c = 0; c < kVertexChannelCount; ++c)
            if (mask & (1u << c))
                channels[c] = VertexChannelSource{reinterpret_cast<const uint8_t*>(source.data()) + layout.offsets[c],
                                                  layout.stride};
    }
    LaidOutVertices(const LaidOutVertices&) = delete;
    LaidOutVertices& operator=(const LaidOutVertices&) = delete;
};

void CompareWithPerVertex(uint32_t mask, bool multiStream, size_t count)
{
    const LaidOutVertices vertices(mask, count);
    const VertexChannelSource* channels = vertices.channels;
    Matrix4x4f m = RandomMatrix();
    const size_t bytes = GetTransformedVertexSize(mask) * count;
    std::vector<uint8_t> fast(bytes + 4, 0x77), slow(bytes + 4, 0x77);
    EXPECT_EQ(bytes, TransformVertices(channels, fast.data(), m, count, multiStream));
    EXPECT_EQ(bytes, TransformVerticesPerVertex(channels, slow.data(), m, count));
    ExpectNear(reinterpret_cast<const float*>(fast.data()), reinterpret_cast<const float*>(slow.data()), bytes / 4);
    EXPECT_EQ(0x77, fast[bytes]);
}

TEST(TransformVerticesTest, EveryTableEntryEqualsThePerVertexRoutine)
{
    for (uint32_t row : {0u, (uint32_t)kVertexMaskNormal, kVertexMaskNormal | kVertexMaskTangent})
        for (uint32_t copy : {0u, (uint32_t)kVertexMaskColor, (uint32_t)kVertexMaskTexCoord0,
                              kVertexMaskColor | kVertexMaskTexCoord0, kVertexMaskTexCoord0 | kVertexMaskTexCoord1,
                              kVertexMaskColor | kVertexMaskTexCoord0 | kVertexMaskTexCoord1})
        {
            SCOPED_TRACE(row | copy);
            CompareWithPerVertex(kVertexMaskVertex | row | copy, false, 37);
        }
}

TEST(TransformVerticesTest, CasesThatTakeThePerVertexRoutine)
{
    CompareWithPerVertex(0x3F, true, 11);                                               // several streams
    CompareWithPerVertex(kVertexMaskVertex | kVertexMaskTangent, false, 11);            // tangents without normals
    CompareWithPerVertex(kVertexMaskVertex | kVertexMaskColor | kVertexMaskTexCoord1, false, 11); // no texcoord0
}

// One plan under many matrices writes, instance after instance, the bytes of TransformVertices
// with each matrix: kernel and per-vertex plans, instance counts around the blocks in which the
// normal factors are taken, and nothing past the last record.
TEST(TransformVerticesTest, InstancesEqualOneTransformPerMatrix)
{
    const uint32_t kernelMask = kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTexCoord0;
    const uint32_t perVertexMask = kVertexMaskVertex | kVertexMaskTangent;
    const size_t vertexCount = 7;
    struct Instance
    {
        Matrix4x4f matrix;
        float padding[3];
    };
    std::vector<Instance> instances(40);
    for (Instance& instance : instances)
    {
        instance.matrix = RandomMatrix();
        instance.matrix.m_Data[0] *= 1.0f + float(&instance - instances.data()) * 0.25f; // distinct normal factors
    }
    for (uint32_t mask : {kernelMask, perVertexMask})
    {
        const LaidOutVertices vertices(mask, vertexCount);
        const VertexChannelSource* channels = vertices.channels;
        const VertexTransformPlan plan = PlanVertexTransform(channels, vertexCount, false);
        EXPECT_EQ(mask == kernelMask, plan.kernel != nullptr);
        const size_t record = GetTransformedVertexSize(mask) * vertexCount;
        EXPECT_EQ(record, plan.bytesWritten);
        for (size_t count : {0, 1, 15, 16, 17, 33, 40})
        {
            SCOPED_TRACE(::testing::Message() << "mask " << mask << ", " << count << " instances");
            std::vector<uint8_t> joined(record * count + 16, 0x77), separate(record * count + 16, 0x77);
            EXPECT_EQ(record * count, RunVertexTransformInstances(plan, joined.data(), instances[0].matrix.m_Data,
                                                                  sizeof(Instance), count));
            for (size_t k = 0; k < count; ++k)
                TransformVertices(channels, separate.data() + k * record, instances[k].matrix, vertexCount, false);
            EXPECT_TRUE(joined == separate);
        }
    }
}

TEST(TransformVerticesTest, NormalFactor)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[0] = 2.0f;
    EXPECT_FLOAT_EQ(0.5f, GetNormalTransformFactor(m));
    m.m_Data[0] = 0.0000005f;
    EXPECT_EQ(1.0f, GetNormalTransformFactor(m));
}

TEST(TransformVerticesTest, SpriteRangeWritesTheThreeRecordKinds)
{
    const float source[10] = {0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1, 1};
    Matrix4x4f m;
    m.SetIdentity();
    for (int kind = 0; kind < 3; ++kind)
    {
        std::vector<uint8_t> out(2 * GetSpriteOutputStride(kind) + 1, 0x99);
        TransformSpriteVertexRange(out.data(), m, 40, reinterpret_cast<const uint8_t*>(source), 0xFF00FF00u,
                                   kind >= 1, kind == 2);
        uint32_t color;
        std::memcpy(&color, out.data() + GetSpriteOutputStride(kind) + (kind >= 1 ? 24 : 12), 4);
        EXPECT_EQ(0xFF00FF00u, color) << kind;
        EXPECT_EQ(0x99, out.back()) << kind;
    }
}
} // namespace

namespace
{
// 32-bit indices over the whole range, of mesh size (below 65,536, with 0 and 65,535), and of mesh
// size but one 65,536 (first, in the middle or in the tail the vector loop leaves).
TEST(MinMaxKernelTest, IndicesCoverTheWholeUnsignedRange)
{
    enum { kWhole, kMeshSized, kOneTooLarge };
    for (int range : {kWhole, kMeshSized, kOneTooLarge})
    for (size_t count : {0, 1, 3, 4, 7, 8, 9, 33})
    {
        SCOPED_TRACE(::testing::Message() << "range " << range << ", count " << count);
        std::vector<uint32_t> wide(count);
        std::vector<uint16_t> narrow(count);
        uint32_t low = 0xFFFFFFFFu, high = 0, low16 = 0xFFFFFFFFu, high16 = 0;
        const size_t large = count == 0 ? 0 : (count % 3 == 0 ? 0 : count % 3 == 1 ? count / 2 : count - 1);
        for (size_t i = 0; i < count; ++i)
        {
            if (range == kWhole)
                wide[i] = i == count / 2 ? 0xFFFFFFFFu : (uint32_t)(KernelRandom()() | (i == 0 ? 0x80000000u : 0));
            else if (range == kOneTooLarge && i == large)
                wide[i] = 0x10000u;
            else
                wide[i] = i == count / 2 ? 0xFFFFu : i == count / 3 ? 0u : (uint32_t)(KernelRandom()() & 0xFFFFu);
            narrow[i] = (uint16_t)(i == count / 2 ? 0xFFFF : KernelRandom()());
            low = std::min(low, wide[i]);
            high = std::max(high, wide[i]);
            low16 = std::min<uint32_t>(low16, narrow[i]);
            high16 = std::max<uint32_t>(high16, narrow[i]);
        }
        uint32_t a, b;
        MinMaxOfIndices(wide.data(), count, a, b);
        EXPECT_EQ(low, a) << count;
        EXPECT_EQ(high, b) << count;
        MinMaxOfIndices(narrow.data(), count, a, b);
        EXPECT_EQ(low16, a) << count;
        EXPECT_EQ(high16, b) << count;
        // Narrowing keeps each low half, also past the vector loop's last full block.
        std::vector<uint16_t> kept(count + 1, 0xABCD);
        NarrowIndices(wide.data(), count, kept.data());
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ((uint16_t)wide[i], kept[i]) << i;
        EXPECT_EQ(0xABCD, kept[count]) << "nothing is written past the last index";
    }
}

TEST(MinMaxKernelTest, StridedAndIndexedPoints)
{
    const size_t stride = 20, count = 13;
    std::vector<float> data = RandomFloats(count * stride / 4 + 4);
    const uint8_t* points = reinterpret_cast<const uint8_t*>(data.data());
    const uint16_t indices[5] = {12, 0, 7, 7, 3};
    for (int indexed = 0; indexed < 2; ++indexed)
    {
        const size_t n = indexed ? 5 : count;
        float expectedMin[3] = {INFINITY, INFINITY, INFINITY}, expectedMax[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (size_t i = 0; i < n; ++i)
        {
            const float* p = reinterpret_cast<const float*>(points + (indexed ? indices[i] : i) * stride);
            for (int k = 0; k < 3; ++k)
            {
                expectedMin[k] = std::min(expectedMin[k], p[k]);
                expectedMax[k] = std::max(expectedMax[k], p[k]);
            }
        }
        float low[3], high[3];
        MinMaxOfStridedPoints(points, stride, n, indexed ? indices : nullptr, low, high);
        EXPECT_EQ(0, std::memcmp(expectedMin, low, 12));
        EXPECT_EQ(0, std::memcmp(expectedMax, high, 12));
    }
}

// Copying packed points into a strided buffer answers the extremes MinMaxOfStridedPoints finds
// there (also with NaNs, whose effect depends on the order the points are met), writes only the
// 12 bytes of each point, and nothing for no points.
TEST(MinMaxKernelTest, CopiedPointsAnswerTheStridedExtremes)
{
    for (size_t count : {0, 1, 3, 4, 5, 9, 64})
        for (bool withNaN : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << count << (withNaN ? " with NaN" : ""));
            const size_t stride = 28;
            std::vector<float> source = RandomFloats(count * 3); // exactly the points: ASan sees an overread
            if (withNaN && count > 1)
                source[4] = std::numeric_limits<float>::quiet_NaN();
            std::vector<uint8_t> destination(count * stride + 16, 0x5A);
            float low[3], high[3];
            CopyPointsWithMinMax(source.data(), count, destination.data(), stride, low, high);
            for (size_t i = 0; i < count; ++i)
            {
                ASSERT_EQ(0, std::memcmp(destination.data() + i * stride, source.data() + 3 * i, 12)) << i;
                for (size_t b = 12; b < stride; ++b)
                    ASSERT_EQ(0x5A, destination[i * stride + b]) << i;
            }
            float expectedLow[3], expectedHigh[3];
            MinMaxOfStridedPoints(destination.data(), stride, count, nullptr, expectedLow, expectedHigh);
            EXPECT_EQ(0, std::memcmp(expectedLow, low, 12));
            EXPECT_EQ(0, std::memcmp(expectedHigh, high, 12));
            if (count == 0)
            {
                EXPECT_EQ(std::numeric_limits<float>::infinity(), low[0]);
            }
        }
}
} // namespace

// The dynamic-batching layout (position, normal, one UV set in one stream): the vector kernel's
// bytes equal the per-vertex routine's exactly (the same operations in the same order), also on
// unaligned destinations, and nothing is written past the records. TransformVertices takes the
// table of this processor; the SSE2 and (where it runs) the AVX2 member are checked each.
TEST(TransformKernelTest, PositionNormalUVRecordsAreByteEqualToThePerVertexRoutine)
{
    Matrix4x4f m = RandomMatrix();
    for (size_t count : {1, 2, 24, 1000})
        for (size_t misalign : {0, 4, 8})
        {
            SCOPED_TRACE(::testing::Message() << "x" << count << " misaligned by " << misalign);
            const size_t stride = 32;
            std::vector<float> source = RandomFloats(count * stride / 4 + 4);
            const uint8_t* begin = reinterpret_cast<const uint8_t*>(source.data());
            VertexChannelSource channels[kVertexChannelCount] = {};
            channels[kVertexChannelVertex] = VertexChannelSource{begin, stride};
            channels[kVertexChannelNormal] = VertexChannelSource{begin + 12, stride};
            channels[kVertexChannelTexCoord0] = VertexChannelSource{begin + 24, stride};
            std::vector<uint8_t> fast(count * 32 + 16, 0xCD), twin(count * 32 + 16, 0xCD);
            EXPECT_EQ(count * 32, TransformVertices(channels, fast.data() + misalign, m, count, false));
            TransformVerticesPerVertex(channels, twin.data() + misalign, m, count);
            EXPECT_EQ(0, std::memcmp(fast.data(), twin.data(), fast.size()));
            const float factor = GetNormalTransformFactor(m);
            for (const auto& table : {TransformVertexStreamSSE2, TransformVertexStreamAVX2})
            {
                if (table == TransformVertexStreamAVX2 && !HasAVX2Kernels())
                    continue;
                std::vector<uint8_t> member(count * 32 + 16, 0xCD);
                table[1][2](begin, begin + count * stride, begin + 24, m, member.data() + misalign, stride, nullptr,
                            factor);
                EXPECT_EQ(0, std::memcmp(member.data(), twin.data(), member.size()));
            }
        }
}
