// GL calls per frame of the common draw loops on both devices, counted call by call: 1,000 draws of
// one static mesh, 1,000 dynamic chunks of quads, 1,000 draws alternating two textures on one unit
// and 1,000 draws that set two units to textures they already hold. Each row holds the exact count
// of every GL function the frame calls (every other function must stay at 0), so a regression
// names the call that came back.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"

#include <utility>

namespace
{
enum DrawLoop
{
    kStaticMesh,
    kDynamicChunks,
    kAlternatingTextures,
    kUnchangedTwoUnits
};

struct CallCountCase
{
    const char* name;
    int level;
    DrawLoop loop;
    std::vector<std::pair<int, int>> counts; // GL function, calls in the counted frame
};

const int kDraws = 1000;

// Position and colour: GLSL ES 1.00 that both devices compile. The texture loops bind textures to
// units the way a material pass does; the program need not sample them to count the binds.
const char* kProgram = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\n"
                       "uniform mat4 glstate_matrix_mvp;\nvarying lowp vec4 c;\n"
                       "void main() { c = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                       "#ifdef FRAGMENT\nvarying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n#endif\n";
class DrawCallCounts : public GLES20DeviceTest, public ::testing::WithParamInterface<CallCountCase>
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        const CallCountCase& c = GetParam();
        ASSERT_TRUE(c.level == 3 ? StartDevice30(64) : StartDevice(64));
    }

    // One frame of the loop; the layer (when given) counts the draws and what they cause.
    void Frame(DrawLoop loop, VBO* mesh, const TextureID textures[2], GLESCallLayer* layer)
    {
        GfxDeviceGLES& d = Gles();
        DefaultState();
        GpuProgram* programs[kShaderTypeCount] = {nullptr, m_Programs[0].get()};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, m_Outputs[0]->parameters};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, m_ProgramValues.data()};
        d.SetShadersThreadable(programs, params, buffers);
        // A chunk of 32 small quads: large enough to stream through GL buffers on both levels.
        std::vector<QuadVertex> quads;
        for (int q = 0; q < 32; ++q)
            AppendQuad(quads, -0.9f + 0.05f * q, 0, -0.87f + 0.05f * q, 0.1f, 0, 0xFF8040FF);
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 1);
        channels.Bind(kShaderChannelColor, 2);
        if (layer)
            layer->Install();
        for (int i = 0; i < kDraws; ++i)
        {
            float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.001f * i, 0, 0, 1};
            d.SetWorldMatrix(world);
            switch (loop)
            {
            case kStaticMesh: mesh->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4); break;
            case kDynamicChunks: DrawChunkQuads(quads); break;
            case kAlternatingTextures:
                d.SetTexture(kShaderFragment, 0, 0, textures[i & 1], kTexDim2D, 0);
                d.SetTexture(kShaderFragment, 1, 1, textures[0], kTexDim2D, 0);
                mesh->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
                break;
            case kUnchangedTwoUnits:
                d.SetTexture(kShaderFragment, 0, 0, textures[0], kTexDim2D, 0);
                d.SetTexture(kShaderFragment, 1, 1, textures[1], kTexDim2D, 0);
                mesh->DrawVBO(channels, 0, 6, kPrimitiveTriangles, 0, 4);
                break;
            }
        }
        if (layer)
            layer->Uninstall();
        d.EndFrame();
    }
};

TEST_P(DrawCallCounts, EveryGLFunctionIsCalledAsOftenAsTheTableSays)
{
    const CallCountCase& c = GetParam();
    const char* kind = c.level == 3 ? "!!GLES3\n" : "!!GLES\n";
    UseProgram(kProgram, kind);
    std::vector<QuadVertex> vertices;
    AppendQuad(vertices, -0.5f, -0.5f, 0.5f, 0.5f, 0, 0xFF8040FF);
    VBO* mesh = MakeStaticMesh(vertices, {0, 1, 2, 0, 2, 3});
    const TextureID textures[2] = {MakeTexture(1, 1, {255, 255, 255, 255}), MakeTexture(1, 1, {255, 0, 255, 255})};

    // Two frames first: the ES 3.0 pool hands a buffer out again two frames after its last draw.
    for (int warm = 0; warm < 2; ++warm)
    {
        Gles().BeginFrame();
        Frame(c.loop, mesh, textures, nullptr);
    }
    Gles().BeginFrame();
    GLESCountingLayer calls;
    Frame(c.loop, mesh, textures, &calls);

    std::map<int, int> expected(c.counts.begin(), c.counts.end());
    std::string unexpected;
    for (int id = 0; id < kGLESCallCount; ++id)
    {
        const int want = expected.count(id) ? expected[id] : 0;
        if (calls.Count(id) != want)
            unexpected += std::string(GetGLESCallName(id)) + ": " + std::to_string(calls.Count(id)) +
                          " calls, the table says " + std::to_string(want) + "\n";
    }
    EXPECT_TRUE(unexpected.empty()) << c.name << "\n" << unexpected;
    Gles().DeleteVBO(mesh);
}

#define CALLS(name, n) {kGLESCall_##name, n}
// Extension entries by their table index: 14 glMapBufferRange, 15 glUnmapBuffer, 16 glFlushMappedBufferRange.
#define EXT_CALLS(index, n) {kGLESExtensionCallFirst + index, n}
// Both devices clear the back buffer at the frame's first draw into it.
#define FIRST_DRAW_CLEAR CALLS(Clear, 1), CALLS(ClearColor, 1), CALLS(ClearDepthf, 1), CALLS(ClearStencil, 1), \
    CALLS(DepthMask, 1)

// Both levels draw the loops with the same calls, apart from what only one level does: the ES 3.0
// device streams dynamic chunks through mapped pool buffers (glMapBufferRange,
// glFlushMappedBufferRange, glUnmapBuffer) where the ES 2.0 device writes its rotating buffers with
// glBufferSubData.
// A static mesh costs its world matrix and the draw; a chunk its buffer, three pointers, the matrix
// and the draw; a texture change one bind, and the active unit moves only for a bind (the frame's
// setup leaves unit 1 active and unbinds both units once).
const CallCountCase kCases[] = {
    {"StaticMeshES2", 2, kStaticMesh, {CALLS(UniformMatrix4fv, kDraws), CALLS(DrawElements, kDraws), FIRST_DRAW_CLEAR}},
    {"StaticMeshES3", 3, kStaticMesh, {CALLS(UniformMatrix4fv, kDraws), CALLS(DrawElements, kDraws), FIRST_DRAW_CLEAR}},
    {"DynamicChunksES2", 2, kDynamicChunks,
     {CALLS(BindBuffer, kDraws), CALLS(BufferSubData, kDraws), CALLS(VertexAttribPointer, 3 * kDraws),
      CALLS(UniformMatrix4fv, kDraws), CALLS(DrawElements, kDraws), FIRST_DRAW_CLEAR}},
    {"DynamicChunksES3", 3, kDynamicChunks,
     {CALLS(BindBuffer, kDraws), EXT_CALLS(14, kDraws), EXT_CALLS(16, kDraws),
      EXT_CALLS(15, kDraws), CALLS(VertexAttribPointer, 3 * kDraws), CALLS(UniformMatrix4fv, kDraws),
      CALLS(DrawElements, kDraws), FIRST_DRAW_CLEAR}},
    {"AlternatingTexturesES2", 2, kAlternatingTextures,
     {CALLS(ActiveTexture, 2), CALLS(BindTexture, kDraws + 1), CALLS(UniformMatrix4fv, kDraws),
      CALLS(DrawElements, kDraws), FIRST_DRAW_CLEAR}},
    {"AlternatingTexturesES3", 3, kAlternatingTextures,
     {CALLS(ActiveTexture, 2), CALLS(BindTexture, kDraws + 1), CALLS(UniformMatrix4fv, kDraws),
      CALLS(DrawElements, kDraws), FIRST_DRAW_CLEAR}},
    {"UnchangedTwoUnitsES2", 2, kUnchangedTwoUnits,
     {CALLS(ActiveTexture, 1), CALLS(BindTexture, 2), CALLS(UniformMatrix4fv, kDraws), CALLS(DrawElements, kDraws),
      FIRST_DRAW_CLEAR}},
    {"UnchangedTwoUnitsES3", 3, kUnchangedTwoUnits,
     {CALLS(ActiveTexture, 1), CALLS(BindTexture, 2), CALLS(UniformMatrix4fv, kDraws), CALLS(DrawElements, kDraws), FIRST_DRAW_CLEAR}},
};
#undef FIRST_DRAW_CLEAR
#undef EXT_CALLS
#undef CALLS

INSTANTIATE_TEST_SUITE_P(Loops, DrawCallCounts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CallCountCase>& info) { return info.param.name; });
} // namespace
