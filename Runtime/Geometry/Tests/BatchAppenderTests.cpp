// The batching appenders: strip stitching and padding, index rebasing, vertex copies through the
// vector kernels (equal to TransformVertices of the same channels), sprite copies.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Geometry/BatchAppenders.h"
#include "Runtime/Geometry/VertexTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

TEST(BatchAppenderTest, StaticStripsAreStitchedAndPadded)
{
    std::vector<uint16_t> out(32, 0xEEEE);
    const uint16_t strip[3] = {4, 5, 6};
    uint32_t count = AppendStaticBatchIndices(out.data(), 0, strip, 3, true);
    EXPECT_EQ(count, 3u + 1u) << "no stitch, one repeat";
    count = AppendStaticBatchIndices(out.data(), count, strip, 3, true);
    EXPECT_EQ(count, 4u + 2u + 3u + 1u);
    const std::vector<uint16_t> expected = {4, 5, 6, 6, 6, 4, 4, 5, 6, 6};
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + count), expected);
    // Lists are copied as they are; an empty append changes nothing.
    EXPECT_EQ(AppendStaticBatchIndices(out.data(), 0, strip, 3, false), 3u);
    EXPECT_EQ(AppendStaticBatchIndices(out.data(), 7, strip, 0, true), 7u);
}

TEST(BatchAppenderTest, DynamicIndicesAreRebased)
{
    const uint16_t source[5] = {99, 10, 11, 12, 13};
    const IndexBufferData data = {source, 5, 1};
    std::vector<uint16_t> out(16, 0);
    // First vertex 10, four vertices already in the batch: every index drops by 6.
    EXPECT_EQ(AppendDynamicBatchIndices(out.data(), 0, data, 2, 4, 10, 4, false), 4u);
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 4), (std::vector<uint16_t>{4, 5, 6, 7}));
    // A strip after earlier indices: the last written index, then the first new one, and an odd
    // count repeats its last.
    out[0] = 3;
    EXPECT_EQ(AppendDynamicBatchIndices(out.data() + 1, 1, data, 2, 3, 10, 20, true), 2u + 3u + 1u);
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 7), (std::vector<uint16_t>{3, 3, 20, 20, 21, 22, 22}));
}

// Runs of every length around the eight-index step, rebased down and up, as lists and as strips
// after earlier indices: each index is (source + batch vertex count - first vertex) mod 2^16, and
// nothing is written past the returned count.
TEST(BatchAppenderTest, DynamicIndexRunsOfEveryLengthAreRebased)
{
    std::vector<uint16_t> source(40);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint16_t(300 + (i * 37) % 64);
    const IndexBufferData data = {source.data(), int(source.size()), 1};
    struct Case
    {
        uint32_t firstVertex, batchVertices;
    };
    for (const Case c : {Case{300, 0}, Case{300, 5000}, Case{0, 65000}})
        for (uint32_t count = 0; count <= 33; ++count)
            for (bool strip : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << c.firstVertex << "->" << c.batchVertices << " x" << count
                                                  << (strip ? " strip" : ""));
                std::vector<uint16_t> out(48, 0xEEEE);
                out[0] = 7;
                const uint32_t written = AppendDynamicBatchIndices(out.data() + 1, 1, data, 2, count, c.firstVertex,
                                                                   c.batchVertices, strip);
                std::vector<uint16_t> expected;
                auto rebased = [&](size_t i) { return uint16_t(source[1 + i] + c.batchVertices - c.firstVertex); };
                if (count > 0 && strip)
                    expected = {7, rebased(0)};
                for (uint32_t i = 0; i < count; ++i)
                    expected.push_back(rebased(i));
                if (strip && (count & 1))
                    expected.push_back(expected.back());
                ASSERT_EQ(written, expected.size());
                EXPECT_EQ(std::vector<uint16_t>(out.begin() + 1, out.begin() + 1 + written), expected);
                EXPECT_EQ(0xEEEE, out[1 + written]);
            }
}

TEST(BatchAppenderTest, DynamicVerticesEqualTransformVertices)
{
    // Position, normal, colour, uv0, tangent interleaved in channel order, and a second layout with
    // uv0 before colour (the per-vertex routine's case).
    struct Layout
    {
        uint8_t offsets[kVertexChannelCount];
        uint8_t stride;
    };
    const Layout layouts[] = {{{0, 12, 24, 28, 0, 36}, 52}, {{0, 12, 36, 24, 0, 40}, 56}};
    const uint32_t mask = kVertexMaskVertex | kVertexMaskNormal | kVertexMaskColor | kVertexMaskTexCoord0 | kVertexMaskTangent;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (const Layout& layout : layouts)
    {
        const uint32_t count = 37, first = 5;
        std::vector<uint8_t> bytes(size_t(layout.stride) * (count + first));
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        {
            const float f = u(random);
            memcpy(&bytes[i], &f, 4);
        }
        VertexBufferData data;
        memset(&data, 0, sizeof(data));
        const uint8_t formats[kVertexChannelCount] = {kChannelFormatFloat, kChannelFormatFloat, kChannelFormatColor,
                                                      kChannelFormatFloat, kChannelFormatFloat, kChannelFormatFloat};
        const uint8_t dims[kVertexChannelCount] = {3, 3, 4, 2, 0, 4};
        for (int c = 0; c < kVertexChannelCount; ++c)
            if (mask & (1u << c))
                data.channels[c] = ChannelInfo{0, layout.offsets[c], formats[c], dims[c]};
        data.streams[0] = StreamInfo{mask, 0, 0, layout.stride, 0};
        data.buffer = bytes.data();
        data.bufferSize = int(bytes.size());
        data.vertexCount = int(count + first);

        Matrix4x4f m;
        m.SetTRS(Vector3f(1, -2, 3), Quaternionf(0.2f, 0.4f, 0.1f, 0.87f), Vector3f(2, 0.5f, 1.5f));
        const size_t size = GetTransformedVertexSize(mask);
        std::vector<uint8_t> appended(size * count), expected(size * count);
        EXPECT_EQ(AppendDynamicBatchVertices(appended.data(), m.m_Data, data, first, count, mask), count);
        VertexChannelSource channels[kVertexChannelCount] = {};
        for (int c = 0; c < kVertexChannelCount; ++c)
            if (mask & (1u << c))
                channels[c] = VertexChannelSource{bytes.data() + size_t(first) * layout.stride + layout.offsets[c], layout.stride};
        if (&layout == &layouts[0])
        {
            // One interleaved stream in channel order: exactly the kernel's output.
            std::vector<uint8_t> kernel(size * count);
            TransformVertices(channels, kernel.data(), m, count, false);
            EXPECT_EQ(appended, kernel);
        }
        TransformVerticesPerVertex(channels, expected.data(), m, count);
        const float* a = reinterpret_cast<const float*>(appended.data());
        const float* e = reinterpret_cast<const float*>(expected.data());
        for (size_t i = 0; i < appended.size() / 4; ++i)
            ASSERT_NEAR(a[i], e[i], 1e-4f * (1.0f + std::fabs(e[i]))) << "float " << i << " stride " << int(layout.stride);
    }
}

TEST(BatchAppenderTest, SpritesTakeTheColourAndTheIndexOffset)
{
    const SpriteBatchVertex vertices[3] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}};
    const SpriteBatchSource sprite = {vertices};
    const uint16_t indices[3] = {0, 1, 2};
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = 5.0f;
    std::vector<uint8_t> out(3 * 24);
    uint16_t written[3];
    TransformSpriteVertices(out.data(), written, kVertexMaskVertex | kVertexMaskColor | kVertexMaskTexCoord0, sprite,
                            m.m_Data, 3, indices, 3, 0xFF00FF00u, 7);
    float x;
    memcpy(&x, &out[24], 4);
    EXPECT_FLOAT_EQ(x, 6.0f);
    uint32_t color;
    memcpy(&color, &out[12], 4);
    EXPECT_EQ(color, 0xFF00FF00u);
    EXPECT_EQ(written[0], 7);
    EXPECT_EQ(written[2], 9);
}
