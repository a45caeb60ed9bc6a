// ES 3.0 vertex buffers on a level-3 Mesa context: static buffers through vertex arrays and direct
// binding, stream rotation, the vertex array cache, dynamic chunks in CPU memory and in pooled
// buffers, the primitive counts of every topology. Pixels are read back at chosen points.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/VertexBuffersGLES30.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"

namespace
{
const uint32_t kRedPixel = 0xFF0000FF, kGreenPixel = 0x00FF00FF, kBluePixel = 0x0000FFFF;

class GLES30VertexBufferTest : public GLES30ComponentTest
{
protected:
    bool Start()
    {
        if (!StartComponents())
            return false;
        DefaultState();
        Clear();
        return true;
    }
    void TearDown() override
    {
        vbo.reset();
        dynamic.reset();
        GLES30ComponentTest::TearDown();
    }
    void Clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // A static buffer of the vertices (position, colour, uv in stream 0) and indices.
    void Fill(const std::vector<QuadVertex>& vertices, const std::vector<uint16_t>& indices,
              VertexStreamMode mode = kStreamModeFixed)
    {
        vbo.reset(new GLES3VBO(Device(), *pool));
        vbo->SetVertexStreamMode(0, mode);
        vbo->UpdateVertexData(QuadVertexData(vertices));
        IndexBufferData index = {indices.data(), (int)indices.size(), 0};
        vbo->UpdateIndexData(index);
    }
    uint32_t At(int x, int y)
    {
        uint8_t p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    }
    GfxDeviceStats::Counters& Stats() { return Device().GetFrameStats().counters; }
    static std::vector<uint16_t> Sequence(int n)
    {
        std::vector<uint16_t> v((size_t)n);
        for (int i = 0; i < n; ++i)
            v[(size_t)i] = (uint16_t)i;
        return v;
    }

    std::unique_ptr<GLES3VBO> vbo;
    std::unique_ptr<DynamicGLES3VBO> dynamic;
};

TEST_F(GLES30VertexBufferTest, StaticBufferDrawsThroughOneCachedVertexArray)
{
    ASSERT_TRUE(Start());
    std::vector<QuadVertex> v;
    AppendQuad(v, -1, -1, 0, 0, 0, kRedPixel);
    Fill(v, {1, 2, 0, 2, 3, 0});
    vbo->DrawVBO(PositionColorUV(), 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(kRedPixel, At(10, 10));
    EXPECT_EQ(0x000000FFu, At(50, 50));
    EXPECT_EQ(1, vbo->GetVertexArrayCount());
    const unsigned array = vbo->GetVertexArray(0);
    GLESCountingLayer calls;
    calls.Install();
    vbo->DrawVBO(PositionColorUV(), 0, 6, kPrimitiveTriangles, 0, 4);
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_GenVertexArrays));
    EXPECT_EQ(0, calls.Count(kGLESCall_VertexAttribPointer));
    // The vertex array stayed bound from the first draw, and the index buffer in it.
    EXPECT_EQ(0, calls.Count(kGLESCall_BindVertexArray));
    EXPECT_EQ(0, calls.Count(kGLESCall_BindBuffer));
    EXPECT_EQ(array, vbo->GetVertexArray(0));
    EXPECT_EQ(0u, glGetError());
    // The mesh's vertex array stays bound for the next draw.
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ((GLint)array, bound);
}

TEST_F(GLES30VertexBufferTest, QuadsOfTenIndicesDrawTwoQuadsAndCountFourPrimitives)
{
    ASSERT_TRUE(Start());
    std::vector<QuadVertex> v;
    AppendQuad(v, -1, -1, 0, 0, 0, kRedPixel);
    AppendQuad(v, 0, 0, 1, 1, 0, kGreenPixel);
    AppendQuad(v, -1, 0, 0, 1, 0, kBluePixel);
    Fill(v, Sequence(12));
    Device().ResetFrameStats();
    vbo->DrawVBO(PositionColorUV(), 0, 10, kPrimitiveQuads, 0, 12);
    EXPECT_EQ(kRedPixel, At(10, 10));
    EXPECT_EQ(kGreenPixel, At(50, 50));
    EXPECT_EQ(0x000000FFu, At(10, 50)); // the third quad has only two of its indices
    EXPECT_EQ(4, Stats().triangles);
    EXPECT_EQ(1, Stats().drawCalls);
    // The temporary index buffer went back to the pool.
    EXPECT_EQ(1u, pool->GetInFlightCount());
}

struct TopologyCase
{
    GfxPrimitiveType topology;
    std::vector<uint16_t> indices;
    int primitives;
    bool fillsLowerLeft; // a filled shape covers (20, 8), off the diagonal
};

TEST_F(GLES30VertexBufferTest, EveryTopologyDrawsAndCounts)
{
    ASSERT_TRUE(Start());
    std::vector<QuadVertex> v;
    AppendQuad(v, -1, -1, 0, 0, 0, kRedPixel);
    const std::vector<TopologyCase> cases = {
        {kPrimitiveTriangles, {1, 2, 0, 2, 3, 0}, 2, true},
        {kPrimitiveTriangleStrip, {0, 1, 3, 2}, 2, true},
        {kPrimitiveQuads, {0, 1, 2, 3}, 2, true},
        {kPrimitiveLines, {0, 2, 1, 3}, 2, false},
        {kPrimitiveLineStrip, {0, 2, 1, 3}, 3, false},
        {kPrimitivePoints, {0, 1, 2}, 3, false},
    };
    for (const TopologyCase& c : cases)
    {
        SCOPED_TRACE(c.topology);
        Clear();
        Fill(v, c.indices);
        Device().ResetFrameStats();
        vbo->DrawVBO(PositionColorUV(), 0, (uint32_t)c.indices.size(), c.topology, 0, 4);
        EXPECT_EQ(c.primitives, Stats().triangles);
        EXPECT_EQ(c.primitives, Stats().trianglesSent);
        EXPECT_EQ(4, Stats().vertices);
        EXPECT_EQ(c.fillsLowerLeft ? kRedPixel : 0x000000FFu, At(20, 8));
        // Both line kinds run along the quad's diagonal.
        if (c.topology == kPrimitiveLines || c.topology == kPrimitiveLineStrip)
        {
            EXPECT_EQ(kRedPixel, At(16, 16));
        }
        EXPECT_EQ(0u, glGetError());
    }
}

TEST_F(GLES30VertexBufferTest, MappingADrawnStreamRotatesBackToSlotZeroAfterThreeMoves)
{
    ASSERT_TRUE(Start());
    std::vector<QuadVertex> v;
    AppendQuad(v, -1, -1, 0, 0, 0, kRedPixel);
    Fill(v, {1, 2, 0, 2, 3, 0}, kStreamModeDynamic);
    const std::vector<int> expected = {1, 2, 0};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        vbo->DrawVBO(PositionColorUV(), 0, 6, kPrimitiveTriangles, 0, 4);
        VertexStreamData out;
        ASSERT_TRUE(vbo->MapVertexStream(out, 0));
        EXPECT_EQ(expected[i], vbo->GetRotationSlot(0));
        EXPECT_EQ(4, out.vertexCount);
        EXPECT_EQ((int)sizeof(QuadVertex), out.stride);
        // Move the quad to the upper right and recolour it.
        std::vector<QuadVertex> moved;
        AppendQuad(moved, 0, 0, 1, 1, 0, i == 2 ? kBluePixel : kGreenPixel);
        memcpy(out.buffer, moved.data(), moved.size() * sizeof(QuadVertex));
        vbo->UnmapVertexStream(0);
    }
    EXPECT_NE(nullptr, vbo->GetStreamBuffer(0, 1));
    EXPECT_NE(nullptr, vbo->GetStreamBuffer(0, 2));
    Clear();
    vbo->DrawVBO(PositionColorUV(), 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(kBluePixel, At(50, 50));
    EXPECT_EQ(0x000000FFu, At(10, 10));
    // Two frames later the buffer is no longer read: mapping keeps the slot.
    pool->NextFrame();
    pool->NextFrame();
    VertexStreamData out;
    ASSERT_TRUE(vbo->MapVertexStream(out, 0));
    EXPECT_EQ(0, vbo->GetRotationSlot(0));
    vbo->UnmapVertexStream(0);
    EXPECT_EQ(3 * 4 * (int)sizeof(QuadVertex) + 12, vbo->GetRuntimeMemorySize());
}

TEST_F(GLES30VertexBufferTest, ANinthAssignmentDrawsDirectlyAndKeepsTheEightArrays)
{
    ASSERT_TRUE(Start());
    std::vector<QuadVertex> v;
    AppendQuad(v, -1, -1, 0, 0, 0, kRedPixel);
    Fill(v, {1, 2, 0, 2, 3, 0});
    // Assignments differing in the texture-coordinate target the uv channel also feeds; the ninth
    // names a normal the buffer does not have.
    std::vector<ChannelAssigns> assigns;
    for (int i = 0; i < 9; ++i)
    {
        ChannelAssigns c = PositionColorUV();
        if (i < 8)
            c.Bind(kShaderChannelTexCoord0, 5 + i);
        else
            c.Bind(kShaderChannelNormal, 3);
        assigns.push_back(c);
    }
    for (int i = 0; i < 8; ++i)
        vbo->DrawVBO(assigns[(size_t)i], 0, 6, kPrimitiveTriangles, 0, 4);
    ASSERT_EQ(8, vbo->GetVertexArrayCount());
    std::vector<unsigned> arrays;
    for (int i = 0; i < 8; ++i)
        arrays.push_back(vbo->GetVertexArray(i));
    Clear();
    GLESCountingLayer calls;
    calls.Install();
    vbo->DrawVBO(assigns[8], 0, 6, kPrimitiveTriangles, 0, 4);
    calls.Uninstall();
    EXPECT_EQ(kRedPixel, At(10, 10));
    EXPECT_EQ(0, calls.Count(kGLESCall_GenVertexArrays));
    // Only the way back from the last cached array to vertex array 0.
    EXPECT_EQ(1, calls.Count(kGLESCall_BindVertexArray));
    EXPECT_GT(calls.Count(kGLESCall_VertexAttribPointer), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(arrays[(size_t)i], vbo->GetVertexArray(i));
    // The cached ones still answer their assignments.
    calls.Reset();
    calls.Install();
    vbo->DrawVBO(assigns[3], 0, 6, kPrimitiveTriangles, 0, 4);
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_VertexAttribPointer));
}

TEST_F(GLES30VertexBufferTest, TexGenFromPositionBindsDirectly)
{
    ASSERT_TRUE(Start());
    const TextureID white = MakeTexture(1, 1, {255, 255, 255, 255});
    SetStages(1, &white, kTexDim2D);
    SetTextureUnitTexGen(Device().GetState().textureUnits[0], 2);
    Device().GetState().texGenPositionUnits |= 1u;
    ASSERT_TRUE(Device().IsPositionRequiredForTexGenAny());
    std::vector<QuadVertex> v;
    AppendQuad(v, -1, -1, 0, 0, 0, kGreenPixel);
    Fill(v, {1, 2, 0, 2, 3, 0});
    vbo->DrawVBO(PositionColorUV(), 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(0, vbo->GetVertexArrayCount());
    EXPECT_EQ(kGreenPixel, At(10, 10));
    EXPECT_EQ(0u, glGetError());
}

TEST_F(GLES30VertexBufferTest, SmallChunksStayInCpuMemoryAndLargeOnesGoToABuffer)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GetGraphicsCaps().hasBufferMapping);
    dynamic.reset(new DynamicGLES3VBO(Device(), *pool));
    ChannelAssigns position;
    position.Bind(kShaderChannelVertex, 1);
    const uint32_t mask = 1u << kShaderChannelVertex;
    // A strip over the lower-left quarter; the rest of the vertices repeat the last one.
    const float corners[4][3] = {{-1, -1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0}};
    struct Case
    {
        int count;
        bool mapping, mappedWrites, adreno;
        bool bufferWhenLent, bufferWhenReleased;
    };
    // 15 vertices are 180 bytes (192 rounded); 100 are 1200. Without mapped writes, or with the
    // second Adreno flag, a large chunk is copied into its buffer at release instead of mapped.
    const Case cases[] = {{15, true, true, false, false, false},
                          {100, true, true, false, true, true},
                          {100, false, true, false, false, true},
                          {100, true, false, false, false, true},
                          {100, true, true, true, false, true}};
    GraphicsCapsGLES& g = GetGraphicsCaps().gles;
    ASSERT_TRUE(g.hasMappedVertexBufferWrites);
    ASSERT_FALSE(g.isAdrenoES3);
    for (const Case& c : cases)
    {
        const int count = c.count;
        SCOPED_TRACE(testing::Message() << count << (c.mapping ? " mapping" : "") << (c.mappedWrites ? " writes" : "")
                                        << (c.adreno ? " adreno" : ""));
        GetGraphicsCaps().hasBufferMapping = c.mapping;
        g.hasMappedVertexBufferWrites = c.mappedWrites;
        g.isAdrenoES3 = c.adreno;
        GLESCountingLayer lent;
        lent.Install();
        Clear();
        void* vb = nullptr;
        int untouched = 0;
        void* ib = &untouched; // no indices: left as it is
        ASSERT_TRUE(dynamic->GetChunk(mask, (uint32_t)count, 0, kDrawTriangleStrip, &vb, &ib));
        EXPECT_EQ((void*)&untouched, ib);
        ASSERT_NE(nullptr, vb);
        EXPECT_EQ(c.bufferWhenLent, dynamic->GetChunkVertexBuffer() != nullptr);
        float* out = (float*)vb;
        for (int i = 0; i < count; ++i)
            memcpy(out + i * 3, corners[std::min(i, 3)], 12);
        dynamic->ReleaseChunk((uint32_t)count, 0);
        lent.Uninstall();
        EXPECT_EQ(c.bufferWhenLent ? 1 : 0, lent.Count(kGLESExtensionCallFirst + 14)); // glMapBufferRange
        EXPECT_EQ(c.bufferWhenReleased, dynamic->GetChunkVertexBuffer() != nullptr);
        GLESRecordingLayer calls;
        calls.Install();
        dynamic->DrawChunk(position);
        calls.Uninstall();
        EXPECT_EQ(0, calls.Count(kGLESCall_BindVertexArray));
        GLint array = -1;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
        EXPECT_EQ(0, array);
        EXPECT_EQ(0xFFFFFFFFu, At(10, 10));
        EXPECT_EQ(0x000000FFu, At(50, 50));
        EXPECT_EQ(0u, glGetError());
        EXPECT_EQ(nullptr, dynamic->GetChunkVertexBuffer());
    }
}

TEST_F(GLES30VertexBufferTest, WarmDynamicFramesMakeNoBuffers)
{
    ASSERT_TRUE(Start());
    dynamic.reset(new DynamicGLES3VBO(Device(), *pool));
    ChannelAssigns position;
    position.Bind(kShaderChannelVertex, 1);
    std::vector<float> strip(100 * 3, 0.0f);
    auto frame = [&] {
        for (int i = 0; i < 4; ++i)
        {
            void* vb = nullptr;
            void* ib = nullptr;
            ASSERT_TRUE(dynamic->GetChunk(1u << kShaderChannelVertex, 100, 0, kDrawTriangleStrip, &vb, &ib));
            memcpy(vb, strip.data(), strip.size() * 4);
            dynamic->ReleaseChunk(100, 0);
            dynamic->DrawChunk(position);
        }
        pool->NextFrame();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    GLESCountingLayer calls;
    calls.Install();
    for (int i = 0; i < 100; ++i)
        frame();
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_GenBuffers));
    EXPECT_EQ(0, calls.Count(kGLESCall_DeleteBuffers));
    EXPECT_EQ(0u, glGetError());
}

struct ChunkCase
{
    RenderMode mode;
    int indices;
    int primitives;
};

TEST_F(GLES30VertexBufferTest, ChunkModesCountTheirPrimitives)
{
    ASSERT_TRUE(Start());
    dynamic.reset(new DynamicGLES3VBO(Device(), *pool));
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    std::vector<QuadVertex> v;
    AppendQuad(v, -1, -1, 0, 0, 0, kRedPixel);
    AppendQuad(v, 0, 0, 1, 1, 0, kGreenPixel);
    const std::vector<ChunkCase> cases = {
        {kDrawIndexedTriangles, 6, 2}, {kDrawQuads, 0, 4},        {kDrawIndexedTriangleStrip, 2, 0},
        {kDrawIndexedTriangleStrip, 4, 2}, {kDrawIndexedPoints, 5, 5}, {kDrawIndexedQuads, 6, 2},
    };
    const uint16_t triangles[6] = {1, 2, 0, 2, 3, 0};
    const uint16_t strip[4] = {0, 1, 3, 2};
    for (const ChunkCase& c : cases)
    {
        SCOPED_TRACE(c.mode * 100 + c.indices);
        Clear();
        void* vb = nullptr;
        void* ib = nullptr;
        ASSERT_TRUE(dynamic->GetChunk(mask, 8, (uint32_t)c.indices, c.mode, &vb, &ib));
        memcpy(vb, v.data(), v.size() * sizeof(QuadVertex));
        if (c.indices)
            memcpy(ib, c.mode == kDrawIndexedTriangleStrip ? strip : triangles, (size_t)c.indices * 2);
        dynamic->ReleaseChunk(8, (uint32_t)c.indices);
        Device().ResetFrameStats();
        dynamic->DrawChunk(PositionColorUV());
        EXPECT_EQ(c.primitives, Stats().triangles);
        EXPECT_EQ(1, Stats().drawCalls);
        EXPECT_EQ(8, Stats().vertices);
        if (c.primitives > 0 && c.mode != kDrawIndexedPoints)
        {
            EXPECT_EQ(kRedPixel, At(10, 10));
        }
        if (c.mode == kDrawQuads)
        {
            EXPECT_EQ(kGreenPixel, At(50, 50));
        }
        EXPECT_EQ(0u, glGetError());
    }
}

TEST_F(GLES30VertexBufferTest, RecreateRefillsFromTheCopiesWithoutDeleting)
{
    ASSERT_TRUE(Start());
    std::vector<QuadVertex> v;
    AppendQuad(v, -1, -1, 0, 0, 0, kRedPixel);
    Fill(v, {1, 2, 0, 2, 3, 0});
    vbo->DrawVBO(PositionColorUV(), 0, 6, kPrimitiveTriangles, 0, 4);
    GLESRecordingLayer calls;
    calls.Install();
    vbo->Recreate();
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_DeleteBuffers));
    EXPECT_EQ(0, calls.Count(kGLESCall_DeleteVertexArrays));
    EXPECT_EQ(0, vbo->GetVertexArrayCount());
    Clear();
    vbo->DrawVBO(PositionColorUV(), 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ(kRedPixel, At(10, 10));
}
// An owner that keeps its source (a mesh) lends the indices and gets no copy of its fixed streams:
// quads convert from the lent indices, Recreate reports both parts lost and the buffer draws
// nothing until they are sent again, and a fixed stream maps through a copy made for the
// occasion when mapped writes are unusable.
TEST_F(GLES30VertexBufferTest, AnOwnerKeepingTheSourceSendsItAgainAfterRecreate)
{
    ASSERT_TRUE(Start());
    std::vector<QuadVertex> v;
    AppendQuad(v, -1, -1, 0, 0, 0, kRedPixel);
    const std::vector<uint16_t> quad = Sequence(4);
    vbo.reset(new GLES3VBO(Device(), *pool));
    vbo->SetSourceKeptByOwner(true);
    auto send = [&] {
        vbo->UpdateVertexData(QuadVertexData(v));
        vbo->UpdateIndexData({quad.data(), (int)quad.size(), 0});
    };
    send();
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    EXPECT_FALSE(vbo->IsIndexBufferLost());
    vbo->DrawVBO(PositionColorUV(), 0, 4, kPrimitiveQuads, 0, 4);
    EXPECT_EQ(kRedPixel, At(10, 10));

    vbo->Recreate();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    EXPECT_TRUE(vbo->IsIndexBufferLost());
    Clear();
    Device().ResetFrameStats();
    vbo->DrawVBO(PositionColorUV(), 0, 4, kPrimitiveQuads, 0, 4);
    EXPECT_EQ(0, Stats().drawCalls);
    EXPECT_EQ(0x000000FFu, At(10, 10));
    send();
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    EXPECT_FALSE(vbo->IsIndexBufferLost());
    vbo->DrawVBO(PositionColorUV(), 0, 4, kPrimitiveQuads, 0, 4);
    EXPECT_EQ(kRedPixel, At(10, 10));

    GraphicsCaps& caps = GetGraphicsCaps();
    const bool mapping = caps.hasBufferMapping;
    caps.hasBufferMapping = false;
    VertexStreamData out = {};
    ASSERT_TRUE(vbo->MapVertexStream(out, 0));
    ASSERT_NE(nullptr, out.buffer);
    ASSERT_EQ(4, out.vertexCount);
    std::vector<QuadVertex> green;
    AppendQuad(green, -1, -1, 0, 0, 0, kGreenPixel);
    memcpy(out.buffer, green.data(), green.size() * sizeof(QuadVertex));
    vbo->UnmapVertexStream(0);
    caps.hasBufferMapping = mapping;
    Clear();
    vbo->DrawVBO(PositionColorUV(), 0, 4, kPrimitiveQuads, 0, 4);
    EXPECT_EQ(kGreenPixel, At(10, 10));
    EXPECT_EQ(0u, glGetError());
}
} // namespace
