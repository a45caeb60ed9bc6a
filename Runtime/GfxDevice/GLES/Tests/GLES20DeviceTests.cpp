// The ES 2.0 device on Mesa: creation, golden scenes drawn through the device alone, frames.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"

#include <cmath>
#include <functional>

namespace
{
const char* kColorProgram =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n#endif\n";

std::vector<uint8_t> Checker(int size, uint32_t a, uint32_t b)
{
    std::vector<uint8_t> p((size_t)size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const uint32_t c = ((x + y) & 1) ? a : b;
            uint8_t* o = &p[((size_t)y * size + x) * 4];
            o[0] = (uint8_t)(c >> 24);
            o[1] = (uint8_t)(c >> 16);
            o[2] = (uint8_t)(c >> 8);
            o[3] = (uint8_t)c;
        }
    return p;
}

class GLES20DeviceScenes : public GLES20DeviceTest
{
};

TEST_F(GLES20DeviceScenes, CreationAnswersTheES2Device)
{
    ASSERT_TRUE(StartDevice());
    GfxDeviceGLES20& d = Device();
    EXPECT_NE(std::string::npos, m_Console.find("Creating OpenGLES2.0 graphics device"));
    EXPECT_EQ(kGfxRendererGLES20, d.GetRenderer());
    EXPECT_TRUE(d.IsThreadable());
    EXPECT_TRUE(d.UsesGLClipSpace());
    EXPECT_FALSE(d.NeedsHalfTexelOffset());
    EXPECT_EQ(2, d.GetBackBufferDepthKind());
    EXPECT_TRUE(d.IsValidState());
    EXPECT_TRUE(d.IsReadyToBeginFrame());
    EXPECT_TRUE(d.HandleInvalidState());
    EXPECT_TRUE(d.ReservedThreadableQuery());
    EXPECT_FALSE(d.ReservedThreadableQueryB());
    CreateGpuProgramOutput out2, out3;
    std::unique_ptr<GpuProgram> es2(d.CreateGpuProgram(std::string("!!GLES\n") + kColorProgram, out2));
    std::unique_ptr<GpuProgram> es3(d.CreateGpuProgram(std::string("!!GLES3\n") + kColorProgram, out3));
    ASSERT_NE(nullptr, es2);
    EXPECT_NE(nullptr, dynamic_cast<GlslGpuProgramGLES*>(es2.get()));
    EXPECT_EQ(nullptr, es3);
    {
        LogRecorder log(LogRecorder::kScriptLog);
        d.UploadTexture3D(1, nullptr, 0, 4, 4, 4, 4, 1, 0);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_NE(std::string::npos, log.Messages()[0].find("3D textures are not supported by OpenGLES!"));
    }
    // A back buffer without depth reports depth format 0.
    {
        GLuint fb, rb;
        glGenFramebuffers(1, &fb);
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 8, 8);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        d.UpdateDepthBufferFormat();
        EXPECT_EQ(0, d.GetBackBufferDepthKind());
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        d.UpdateDepthBufferFormat();
        EXPECT_EQ(2, d.GetBackBufferDepthKind());
        glDeleteFramebuffers(1, &fb);
        glDeleteRenderbuffers(1, &rb);
        d.InvalidateState();
    }
}

struct Scene
{
    const char* golden;
    std::function<void(GLES20DeviceTest&)> draw;
};

const float kClearColor[4] = {0.1f, 0.2f, 0.3f, 1.0f};

std::vector<Scene> Scenes()
{
    return {
        {"device-clear", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             s.Device().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, kClearColor, 1.0f, 0);
         }},
        {"device-vertex-colored-triangle", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             GfxDeviceGLES20& d = s.Device();
             d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
             s.DefaultState();
             // A static VBO: position and colour in one stream.
             struct Vtx { float p[3]; uint8_t c[4]; } vertices[3] = {
                 {{-0.8f, -0.8f, 0}, {255, 0, 0, 255}}, {{0.8f, -0.8f, 0}, {0, 255, 0, 255}},
                 {{0.0f, 0.8f, 0}, {0, 0, 255, 255}}};
             VertexBufferData data = {};
             data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
             data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
             data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
             data.streams[0].stride = sizeof(Vtx);
             data.buffer = (uint8_t*)vertices;
             data.bufferSize = sizeof(vertices);
             data.vertexCount = 3;
             static const uint16_t indices[3] = {0, 1, 2};
             VBO* vbo = d.CreateVBO();
             vbo->UpdateVertexData(data);
             vbo->UpdateIndexData({indices, 3, 1});
             ChannelAssigns c;
             c.Bind(kShaderChannelVertex, 1);
             c.Bind(kShaderChannelColor, 2);
             vbo->DrawVBO(c, 0, 3, kPrimitiveTriangles, 0, 3);
             d.DeleteVBO(vbo);
         }},
        {"device-textured-quad", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             GfxDeviceGLES20& d = s.Device();
             d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
             s.DefaultState();
             const TextureID tex = s.MakeTexture(4, 4, Checker(4, 0xFFFFFFFF, 0x2040C0FF));
             s.SetStages(1, &tex, kTexDim2D);
             std::vector<GLES20DeviceTest::QuadVertex> q;
             s.AppendQuad(q, -0.75f, -0.75f, 0.75f, 0.75f, 0, 0xFFC080FF);
             s.DrawChunkQuads(q);
         }},
        {"device-alpha-blended-quad", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             GfxDeviceGLES20& d = s.Device();
             d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
             s.DefaultState();
             const TextureID tex = s.MakeTexture(4, 4, Checker(4, 0xFFFFFFFF, 0x2040C0FF));
             s.SetStages(1, &tex, kTexDim2D);
             std::vector<GLES20DeviceTest::QuadVertex> q;
             s.AppendQuad(q, -0.75f, -0.75f, 0.75f, 0.75f, 0, 0xFFFFFFFF);
             s.DrawChunkQuads(q);
             s.DefaultState(false, true);
             q.clear();
             s.AppendQuad(q, -0.5f, -0.9f, 0.9f, 0.4f, 0, 0xFF000080);
             s.DrawChunkQuads(q);
         }},
        {"device-depth-test", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             GfxDeviceGLES20& d = s.Device();
             d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
             s.DefaultState(true);
             std::vector<GLES20DeviceTest::QuadVertex> q;
             s.AppendQuad(q, -0.8f, -0.8f, 0.3f, 0.3f, 0.2f, 0xE03030FF);  // near
             s.AppendQuad(q, -0.3f, -0.3f, 0.8f, 0.8f, 0.5f, 0x30E030FF);  // far, drawn later
             s.AppendQuad(q, -0.6f, 0.1f, 0.1f, 0.9f, -0.2f, 0x3030E0FF);  // nearest
             s.DrawChunkQuads(q);
         }},
        {"device-glsl-color", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             GfxDeviceGLES20& d = s.Device();
             d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
             s.DefaultState();
             s.UseProgram(kColorProgram);
             s.QueueVector("_Color", Vector4f(0.9f, 0.6f, 0.1f, 1.0f));
             std::vector<GLES20DeviceTest::QuadVertex> q;
             s.AppendQuad(q, -0.6f, -0.4f, 0.6f, 0.7f, 0, 0xFFFFFFFF);
             s.DrawChunkQuads(q);
         }},
        {"device-render-texture", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             GfxDeviceGLES20& d = s.Device();
             const TextureID rtTex = d.CreateTextureID();
             s.m_Textures.push_back(rtTex);
             RenderSurfaceHandle color = d.CreateRenderColorSurface(rtTex, 64, 64, 1, 1, kTexDim2D, 0, 0);
             RenderSurfaceHandle depth = d.CreateRenderDepthSurface(0, 64, 64, 1, kTexDim2D, 2, 0);
             ASSERT_NE(nullptr, color);
             ASSERT_NE(nullptr, depth);
             d.SetRenderTargets(1, &color, depth, 0, -1);
             d.SetViewport(0, 0, 64, 64);
             const float rtClear[4] = {0.9f, 0.9f, 0.2f, 1.0f};
             d.Clear(kGfxClearColor | kGfxClearDepth, rtClear, 1.0f, 0);
             s.DefaultState(true);
             d.SetViewport(0, 0, 64, 64);
             std::vector<GLES20DeviceTest::QuadVertex> q;
             s.AppendQuad(q, -0.5f, -0.5f, 0.9f, 0.9f, 0.5f, 0xC02020FF);
             s.AppendQuad(q, -0.9f, -0.9f, 0.5f, 0.5f, 0.0f, 0x2020C0FF);
             s.DrawChunkQuads(q);
             RenderSurfaceHandle back = d.GetBackBufferColorSurface();
             d.SetRenderTargets(1, &back, d.GetBackBufferDepthSurface(), 0, -1);
             d.SetViewport(0, 0, s.m_Size, s.m_Size);
             d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
             s.DefaultState();
             d.SetTextureParams(rtTex, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
             s.SetStages(1, &rtTex, kTexDim2D);
             q.clear();
             s.AppendQuad(q, -0.8f, -0.6f, 0.6f, 0.8f, 0, 0xFFFFFFFF);
             s.DrawChunkQuads(q);
             d.DestroyRenderSurface(color);
             d.DestroyRenderSurface(depth);
             s.m_Textures.pop_back();
             s.DefaultState();
         }},
        {"device-immediate-quads", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             GfxDeviceGLES20& d = s.Device();
             d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
             s.DefaultState();
             d.ImmediateBegin(kPrimitiveQuads);
             for (int i = 0; i < 4; ++i)
             {
                 const float x0 = -0.9f + 0.45f * i, y0 = -0.8f + 0.3f * i;
                 d.ImmediateColor(0.25f * (i + 1), 1.0f - 0.2f * i, 0.5f, 1.0f);
                 d.ImmediateVertex(x0, y0, 0);
                 d.ImmediateVertex(x0, y0 + 0.6f, 0);
                 d.ImmediateVertex(x0 + 0.4f, y0 + 0.6f, 0);
                 d.ImmediateVertex(x0 + 0.4f, y0, 0);
             }
             d.ImmediateEnd();
         }},
        {"device-text-chunks", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             GfxDeviceGLES20& d = s.Device();
             d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
             s.DefaultState(false, true);
             // Glyph-like cells of a small alpha texture in rows, as a text mesh lays them out.
             std::vector<uint8_t> glyph = Checker(2, 0xFFFFFFFF, 0xFFFFFF00);
             const TextureID tex = s.MakeTexture(2, 2, glyph);
             s.SetStages(1, &tex, kTexDim2D);
             std::vector<GLES20DeviceTest::QuadVertex> q;
             for (int row = 0; row < 3; ++row)
                 for (int col = 0; col < 10; ++col)
                 {
                     const float x0 = -0.9f + col * 0.18f, y0 = 0.5f - row * 0.5f;
                     s.AppendQuad(q, x0, y0, x0 + 0.14f, y0 + 0.3f, 0, row == 1 ? 0xFFE060FF : 0xFFFFFFFF);
                 }
             s.DrawChunkQuads(q);
         }},
        {"device-fog", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             GfxDeviceGLES20& d = s.Device();
             d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
             s.DefaultState();
             GfxFogParams fog;
             fog.mode = kFogModeLinear;
             fog.color[0] = 0.8f;
             fog.color[1] = 0.8f;
             fog.color[2] = 0.9f;
             fog.color[3] = 1.0f;
             fog.start = 0.0f;
             fog.end = 1.0f;
             d.EnableFog(fog);
             // A slanted quad: its clip-space depth runs from 0.1 to 0.9 across it, so the fog
             // factor runs from 0.9 to 0.1.
             std::vector<GLES20DeviceTest::QuadVertex> q;
             q.push_back(s.V(-0.8f, -0.8f, 0.1f, 0x2060E0FF));
             q.push_back(s.V(-0.8f, 0.8f, 0.1f, 0x2060E0FF));
             q.push_back(s.V(0.8f, 0.8f, 0.9f, 0x2060E0FF));
             q.push_back(s.V(0.8f, -0.8f, 0.9f, 0x2060E0FF));
             s.DrawChunkQuads(q);
             d.DisableFog();
         }},
        {"device-cubemap", [](GLES20DeviceTest& t) {
             GLES20DeviceTest& s = t;
             GfxDeviceGLES20& d = s.Device();
             d.Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
             s.DefaultState();
             // One colour per face; the quad samples along the cube-normal tex-gen direction.
             const uint32_t faces[6] = {0xFF0000FF, 0x00FFFFFF, 0x00FF00FF, 0xFF00FFFF, 0x0000FFFF, 0xFFFF00FF};
             std::vector<uint8_t> data;
             for (uint32_t f : faces)
             {
                 const std::vector<uint8_t> face = Checker(2, f, f);
                 data.insert(data.end(), face.begin(), face.end());
             }
             const TextureID cube = d.CreateTextureID();
             s.m_Textures.push_back(cube);
             d.UploadTextureCube(cube, data.data(), (int)data.size(), 16, 2, 4, 1, 0, 0);
             d.SetTextureParams(cube, kTexDimCube, kTexFilterNearest, kTexWrapClamp, 1, false);
             s.SetStages(1, &cube, kTexDimCube);
             static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
             d.SetTextureTransform(0, kTexDimCube, 5, true, kIdentity);
             // Normals of the quads point at the +x, -y and +z faces (eye space is object space
             // here); immediate mode feeds the tex-gen input through the unit's coordinate.
             struct N { float x0, y0, x1, y1, nx, ny, nz; } quads[3] = {
                 {-0.9f, -0.9f, -0.35f, 0.9f, 1, 0, 0}, {-0.3f, -0.9f, 0.25f, 0.9f, 0, -1, 0},
                 {0.3f, -0.9f, 0.9f, 0.9f, 0, 0, 1}};
             for (const N& n : quads)
             {
                 d.ImmediateBegin(kPrimitiveQuads);
                 d.ImmediateColor(1, 1, 1, 1);
                 d.ImmediateNormal(n.nx, n.ny, n.nz);
                 d.ImmediateTexCoord(0, n.nx, n.ny, n.nz);
                 d.ImmediateVertex(n.x0, n.y0, 0);
                 d.ImmediateVertex(n.x0, n.y1, 0);
                 d.ImmediateVertex(n.x1, n.y1, 0);
                 d.ImmediateVertex(n.x1, n.y0, 0);
                 d.ImmediateEnd();
             }
             d.SetTextureTransform(0, kTexDimCube, 0, true, kIdentity);
         }},
    };
}

TEST_F(GLES20DeviceScenes, GoldenScenesThroughTheDevice)
{
    ASSERT_TRUE(StartDevice());
    GfxDeviceGLES20& d = Device();
    const std::vector<Scene> scenes = Scenes();
    for (int frame = 0; frame < 100; ++frame)
        for (const Scene& scene : scenes)
        {
            d.BeginFrame();
            scene.draw(*this);
            if (frame == 0)
            {
                EXPECT_TRUE(MatchesGolden(scene.golden, m_Size, m_Size, Capture())) << scene.golden;
            }
            d.EndFrame();
            d.PresentFrame();
            if (frame == 0)
            {
                ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError()) << scene.golden;
            }
            for (TextureID id : m_Textures)
                d.DeleteTexture(id);
            m_Textures.clear();
        }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}
} // namespace
