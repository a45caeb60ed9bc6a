// The ES 3.0 device on a level-3 Mesa context: construction, clears and blend masks on depth-only
// targets, 3D texture binding, immediate mode through the buffer pool, comparison function 0,
// the lost context, the absence of redundant GL calls, "!!GLES3" programs and a run of frames
// over every operation family with glGetError checked after each.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/TextureUploadGLES30.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"

#include <cmath>

namespace
{
class GLES30Device : public GLES20DeviceTest
{
protected:
    GfxDeviceGLES30& D() { return static_cast<GfxDeviceGLES30&>(Gles()); }

    void ClearTo(float r, float g, float b)
    {
        const float c[4] = {r, g, b, 1};
        Gles().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, c, 1.0f, 0);
    }
    // Immediate-mode triangles covering the target, n of them (the rest degenerate).
    void ImmediateTriangles(int n)
    {
        GfxDeviceGLES& d = Gles();
        d.ImmediateBegin(kPrimitiveTriangles);
        d.ImmediateColor(0, 0, 1, 1);
        for (int i = 0; i < n; ++i)
        {
            const float s = i == 0 ? 1.0f : 0.0f;
            d.ImmediateVertex(-s, -s, 0);
            d.ImmediateVertex(3 * s, -s, 0);
            d.ImmediateVertex(-s, 3 * s, 0);
        }
        d.ImmediateEnd();
    }
    static int CountBufferUploads(const GLESRecordingLayer& calls, GLenum target, int64_t bytes)
    {
        int n = 0;
        for (const GLESCall& c : calls.Calls())
            if ((c.id == kGLESCall_BufferData || c.id == kGLESCall_BufferSubData) && c.args[0].i == target &&
                c.args[c.id == kGLESCall_BufferData ? 1 : 2].i == bytes)
                ++n;
        return n;
    }
};
} // namespace

TEST_F(GLES30Device, ConstructsAsTheES3DeviceAndDraws)
{
    ASSERT_TRUE(StartDevice30(32));
    EXPECT_EQ(kGfxRendererGLES30, Gles().GetRenderer());
    EXPECT_NE(std::string::npos, m_Console.find("Creating OpenGL ES 3.0 graphics device\n"));
    EXPECT_EQ(300, Gles().GetGeneratedGlslVersion());
    EXPECT_TRUE(GetGraphicsCaps().hasUniformBuffers);
    EXPECT_TRUE(GetGraphicsCaps().useTransformFeedbackSkinning);
    DefaultState();
    ClearTo(1, 0, 0);
    EXPECT_EQ(0xFF0000FFu, At(5, 5));
    // Fixed function through a "300 es" program whose transforms sit in a uniform block: a quad
    // over the right half only.
    std::vector<QuadVertex> q;
    AppendQuad(q, 0, -1, 1, 1, 0, 0x00FF00FF);
    DrawChunkQuads(q);
    EXPECT_EQ(0xFF0000FFu, At(8, 16));
    EXPECT_EQ(0x00FF00FFu, At(24, 16));
    EXPECT_GT(Gles().GetState().constantBuffers.GetBufferCount(), 0);
}

TEST_F(GLES30Device, DepthOnlyTargetsDropColourInClearsAndBlendMasks)
{
    ASSERT_TRUE(StartDevice30(32));
    DefaultState();
    GfxDeviceGLES30& d = D();
    const TextureID depthTexture = d.CreateTextureID();
    m_Textures.push_back(depthTexture);
    RenderSurfaceHandle depth = d.CreateRenderDepthSurface(depthTexture, 32, 32, 1, kTexDim2D, (DepthBufferFormat)2, 0);
    RenderSurfaceHandle color = d.CreateRenderColorSurface(0, 32, 32, 1, 0, kTexDim2D, (RenderTextureFormat)1, 0);
    ASSERT_NE(nullptr, depth);
    d.SetRenderTargets(1, &color, depth, 0, 0);
    GLESRecordingLayer calls;
    calls.Install();
    const float c[4] = {1, 1, 1, 1};
    d.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, c, 1.0f, 0);
    GfxBlendState blend;
    d.SetBlendState(d.CreateBlendState(blend), 0.0f);
    calls.Uninstall();
    bool cleared = false, masked = false;
    for (const GLESCall& call : calls.Calls())
    {
        if (call.id == kGLESCall_Clear)
        {
            cleared = true;
            EXPECT_EQ(0, call.args[0].i & GL_COLOR_BUFFER_BIT);
            EXPECT_NE(0, call.args[0].i & GL_DEPTH_BUFFER_BIT);
        }
        if (call.id == kGLESCall_ColorMask)
            masked = call.args[0].i == 0 && call.args[1].i == 0 && call.args[2].i == 0 && call.args[3].i == 0;
    }
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(masked) << calls.Describe();
    RenderSurfaceHandle back[1] = {d.GetBackBufferColorSurface()};
    d.SetRenderTargets(1, back, d.GetBackBufferDepthSurface(), 0, 0);
    d.DestroyRenderSurface(color);
    d.DestroyRenderSurface(depth);
}

TEST_F(GLES30Device, TexturesBindByDimensionAndVolumesSample)
{
    ASSERT_TRUE(StartDevice30(32));
    GfxDeviceGLES30& d = D();
    const TextureID volume = d.CreateTextureID();
    m_Textures.push_back(volume);
    std::vector<uint8_t> texels(2 * 2 * 2 * 4, 200);
    d.UploadTexture3D(volume, texels.data(), (int)texels.size(), 2, 2, 2, kTexFormatRGBA32, 1, 0);
    d.InvalidateState();
    GLESRecordingLayer calls;
    calls.Install();
    d.SetTexture(kShaderFragment, 2, 2, volume, kTexDim3D, 0);
    d.SetTexture(kShaderFragment, 3, 3, volume, (TextureDimension)1, 0);
    d.SetTexture(kShaderFragment, 4, 4, d.CreateTextureID(), kTexDim2D, 0);
    calls.Uninstall();
    // The volume binds on its target; the ID without a GL name binds 0 on unit 4.
    std::vector<std::pair<int64_t, int64_t>> binds;
    for (const GLESCall& c : calls.Calls())
        if (c.id == kGLESCall_BindTexture)
            binds.push_back({c.args[0].i, c.args[1].i});
    const std::vector<std::pair<int64_t, int64_t>> expected = {
        {GL_TEXTURE_3D, (int64_t)GLTextureNameMap::Find(volume)}, {GL_TEXTURE_2D, 0}};
    EXPECT_EQ(expected, binds) << calls.Describe();
    EXPECT_EQ((size_t)32, GetMemoryManager().GetExternalAllocationSize(volume));
}

TEST_F(GLES30Device, ImmediateModeUsesThePoolAboveItsThreshold)
{
    ASSERT_TRUE(StartDevice30(32));
    DefaultState();
    ClearTo(0, 0, 0);
    // 27 vertices (5940 bytes) go through one pool buffer; 9 (1980 bytes) are drawn from memory.
    {
        GLESRecordingLayer calls;
        calls.Install();
        ImmediateTriangles(9);
        calls.Uninstall();
        EXPECT_EQ(1, CountBufferUploads(calls, GL_ARRAY_BUFFER, 27 * 220)) << calls.Describe();
        EXPECT_EQ(0x0000FFFFu, At(16, 16));
    }
    {
        ClearTo(0, 0, 0);
        GLESRecordingLayer calls;
        calls.Install();
        ImmediateTriangles(3);
        calls.Uninstall();
        EXPECT_EQ(0, calls.Count(kGLESCall_BufferData) + calls.Count(kGLESCall_BufferSubData));
        EXPECT_EQ(0x0000FFFFu, At(16, 16));
    }
    // Quads: the 6144-byte index buffer is made on the first quad draw, and again after
    // InvalidateState.
    GfxDeviceGLES& d = Gles();
    auto quad = [&] {
        d.ImmediateBegin(kPrimitiveQuads);
        d.ImmediateColor(0, 1, 0, 1);
        d.ImmediateVertex(-1, -1, 0);
        d.ImmediateVertex(-1, 1, 0);
        d.ImmediateVertex(1, 1, 0);
        d.ImmediateVertex(1, -1, 0);
        d.ImmediateEnd();
    };
    for (int round = 0; round < 2; ++round)
    {
        GLESRecordingLayer calls;
        calls.Install();
        quad();
        quad();
        calls.Uninstall();
        EXPECT_EQ(1, CountBufferUploads(calls, GL_ELEMENT_ARRAY_BUFFER, 6144)) << round;
        EXPECT_EQ(0x00FF00FFu, At(16, 16));
        d.InvalidateState();
        DefaultState();
    }
}

TEST_F(GLES30Device, ComparisonZeroPassesEveryFragment)
{
    ASSERT_TRUE(StartDevice30(32));
    DefaultState();
    ClearTo(0, 0, 0);
    GfxDeviceGLES& d = Gles();
    GfxDepthState depth;
    depth.depthFunc = 0;
    depth.depthWrite = 1;
    d.SetDepthState(d.CreateDepthState(depth));
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 0;
    d.SetStencilState(d.CreateStencilState(stencil), 0);
    FillQuad(0xFFFFFFFF, 0.5f);
    EXPECT_EQ(0xFFFFFFFFu, At(16, 16));
}

TEST_F(GLES30Device, ALostContextIsForgottenAndTheSceneComesBack)
{
    ASSERT_TRUE(StartDevice30(32));
    GfxDeviceGLES30& d = D();
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = (uint8_t)(i * 3);
        pixels[i + 1] = 200;
        pixels[i + 3] = 255;
    }
    const TextureID tex = MakeTexture(4, 4, pixels);
    std::vector<QuadVertex> mesh;
    AppendQuad(mesh, 0.5f, 0.5f, 1, 1, 0, 0x00FF00FF);
    VBO* vbo = MakeStaticMesh(mesh, {0, 1, 2, 0, 2, 3});
    auto draw = [&]() {
        ClearTo(0.1f, 0.1f, 0.1f);
        DefaultState();
        SetStages(1, &tex, kTexDim2D);
        std::vector<QuadVertex> q;
        AppendQuad(q, -0.8f, -0.8f, 0.4f, 0.4f, 0, 0xFFFFFFFF);
        DrawChunkQuads(q);
        SetStages(0, nullptr, 0);
        vbo->DrawVBO(PositionColorUV(), 0, 6, kPrimitiveTriangles, 0, 4);
        d.ImmediateBegin(kPrimitiveQuads);
        d.ImmediateColor(1, 0, 1, 1);
        d.ImmediateVertex(-1, -1, 0);
        d.ImmediateVertex(-1, -0.9f, 0);
        d.ImmediateVertex(-0.9f, -0.9f, 0);
        d.ImmediateVertex(-0.9f, -1, 0);
        d.ImmediateEnd();
    };
    draw();
    const std::vector<uint8_t> before = Capture();

    // The context goes; a new one numbers its objects from 1 again.
    ASSERT_TRUE(LoseContext());
    {
        GLESRecordingLayer calls;
        calls.Install();
        d.RecreateResources();
        ASSERT_TRUE(CreateBackBuffer30(32));
        // The owner uploads again, as the reload does for textures.
        d.UploadTexture2D(tex, kTexDim2D, pixels.data(), (int)pixels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0, 0);
        d.SetTextureParams(tex, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        draw();
        calls.Uninstall();
        for (const GLESCall& c : calls.Calls())
        {
            const std::string name = GetGLESCallName(c.id);
            EXPECT_EQ(std::string::npos, name.find("glDelete")) << name << "\n" << calls.Describe();
        }
    }
    const std::vector<uint8_t> after = Capture();
    EXPECT_LE(CompareRGBA8(before, after, nullptr), 2);
    d.DeleteVBO(vbo);
}

TEST_F(GLES30Device, TheSecondFrameMakesNoRedundantCall)
{
    ASSERT_TRUE(StartDevice30(64));
    ExpectSecondFrameWithoutRedundantCalls(
        "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
        "#ifdef FRAGMENT\nout lowp vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n",
        "!!GLES3");
}

// A hundred frames over every operation family; GL reports no error after any frame.
TEST_F(GLES30Device, AHundredFramesOfEveryOperationFamilyRaiseNoGLError)
{
    ASSERT_TRUE(StartDevice30(32));
    GfxDeviceGLES30& d = D();
    LogRecorder quiet(LogRecorder::kConsole);
    LogRecorder log(LogRecorder::kScriptLog);
    // Textures of each upload path: native, converted, compressed, decoded, float, cube, volume.
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = (uint8_t)(i * 7);
    std::vector<TextureID> flat;
    auto texture2D = [&](int format, const std::vector<uint8_t>& bytes, int side) {
        const TextureID id = d.CreateTextureID();
        m_Textures.push_back(id);
        d.UploadTexture2D(id, kTexDim2D, bytes.data(), (int)bytes.size(), side, side, format, 1, 0, 0, 0, 0);
        d.SetTextureParams(id, kTexDim2D, kTexFilterBilinear, kTexWrapRepeat, 1, false);
        flat.push_back(id);
    };
    texture2D(kTexFormatRGBA32, rgba, 8);
    texture2D(kTexFormatARGB32, rgba, 8);
    texture2D(kTexFormatDXT1, std::vector<uint8_t>(32, 0x5A), 8);
    texture2D(kTexFormatPVRTC_RGBA4, std::vector<uint8_t>(32, 0x5A), 8);
    texture2D(kTexFormatARGBFloat, std::vector<uint8_t>(8 * 8 * 16, 0), 8);
    const TextureID cube = d.CreateTextureID(), volume = d.CreateTextureID();
    m_Textures.push_back(cube);
    m_Textures.push_back(volume);
    std::vector<uint8_t> faces(6 * 8 * 8 * 4, 90);
    d.UploadTextureCube(cube, faces.data(), (int)faces.size(), 8 * 8 * 4, 8, kTexFormatRGBA32, 1, 0, 0);
    d.UploadTexture3D(volume, rgba.data(), (int)rgba.size(), 4, 4, 4, kTexFormatRGBA32, 1, 0);

    // A static mesh, render textures, a 4x multisampled target with its resolve texture.
    std::vector<QuadVertex> mesh;
    AppendQuad(mesh, -0.5f, -0.5f, 0.5f, 0.5f, 0, 0xFF8000FF);
    VBO* vbo = MakeStaticMesh(mesh, {0, 1, 2, 0, 2, 3});
    const TextureID rtTexture = d.CreateTextureID(), resolvedTexture = d.CreateTextureID();
    m_Textures.push_back(rtTexture);
    m_Textures.push_back(resolvedTexture);
    RenderSurfaceHandle rtColor = d.CreateRenderColorSurface(rtTexture, 16, 16, 1, 0, kTexDim2D, (RenderTextureFormat)0, 0);
    RenderSurfaceHandle rtDepth = d.CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, (DepthBufferFormat)2, 0);
    RenderSurfaceHandle msColor = d.CreateRenderColorSurface(0, 16, 16, 4, 0, kTexDim2D, (RenderTextureFormat)0, 0);
    RenderSurfaceHandle msDepth = d.CreateRenderDepthSurface(0, 16, 16, 4, kTexDim2D, (DepthBufferFormat)2, 0);
    RenderSurfaceHandle resolved =
        d.CreateRenderColorSurface(resolvedTexture, 16, 16, 1, 0, kTexDim2D, (RenderTextureFormat)0, 0);
    ASSERT_TRUE(rtColor && rtDepth && msColor && msDepth && resolved);
    d.SetTextureParams(rtTexture, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false);
    d.SetTextureParams(resolvedTexture, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());

    const GfxPrimitiveType modes[4] = {kPrimitiveTriangles, kPrimitiveTriangleStrip, kPrimitiveQuads, kPrimitiveLines};
    std::vector<uint8_t> screenshot(32 * 32 * 4);
    for (int frame = 0; frame < 100; ++frame)
    {
        d.BeginFrame();
        // Into the render texture, then into the multisampled target and its resolve.
        RenderSurfaceHandle colors[1] = {rtColor};
        d.SetRenderTargets(1, colors, rtDepth, 0, 0);
        d.SetViewport(0, 0, 16, 16);
        ClearTo(0, 0.5f, 0);
        DefaultState(true, frame % 2 == 0);
        vbo->DrawVBO(PositionColorUV(), 0, 6, kPrimitiveTriangles, 0, 4);
        colors[0] = msColor;
        d.SetRenderTargets(1, colors, msDepth, 0, 0);
        ClearTo(0.5f, 0, 0);
        std::vector<QuadVertex> triangle = {V(-1, -1, 0, 0xFFFFFFFF), V(1, -1, 0, 0xFFFFFFFF), V(-1, 1, 0, 0xFFFFFFFF),
                                            V(-1, 1, 0, 0xFFFFFFFF)};
        DrawChunkQuads(triangle);
        d.ResolveColorSurface(msColor, resolved);

        // The back buffer: state objects, each texture, static, dynamic and quad buffers,
        // immediate mode in every mode.
        colors[0] = d.GetBackBufferColorSurface();
        d.SetRenderTargets(1, colors, d.GetBackBufferDepthSurface(), 0, 0);
        d.SetViewport(0, 0, 32, 32);
        ClearTo(0.1f, 0.1f, 0.1f);
        DefaultState(frame % 3 == 0, frame % 2 == 1);
        GfxStencilState stencil;
        stencil.stencilEnable = (uint8_t)(frame % 2);
        d.SetStencilState(d.CreateStencilState(stencil), frame % 4);
        GfxRasterState raster;
        raster.cullMode = frame % 5 == 0 ? kCullBack : kCullOff;
        d.SetRasterState(d.CreateRasterState(raster));
        const TextureID sampled[3] = {flat[(size_t)frame % flat.size()], rtTexture, resolvedTexture};
        SetStages(1, &sampled[frame % 3], kTexDim2D);
        std::vector<QuadVertex> q;
        AppendQuad(q, -1, -1, 0, 0, 0.2f, 0xFFFFFFFF);
        DrawChunkQuads(q);
        SetStages(0, nullptr, 0);
        d.SetTexture(kShaderFragment, 1, 1, cube, kTexDimCube, 0);
        d.SetTexture(kShaderFragment, 2, 2, volume, kTexDim3D, 0);
        vbo->DrawVBO(PositionColorUV(), 0, 6, kPrimitiveTriangles, 0, 4);
        d.ImmediateBegin(modes[frame % 4]);
        d.ImmediateColor(1, 1, 0, 1);
        for (int v = 0; v < 4 + (frame % 3) * 600; ++v)
            d.ImmediateVertex(-1 + 0.001f * v, (v & 1) ? 0.9f : 1.0f, 0);
        d.ImmediateEnd();
        d.UploadTextureSubData2D(flat[0], rgba.data(), 16, 0, frame % 7, frame % 5, 2, 2, kTexFormatRGBA32, 0);

        d.GrabIntoRenderTexture(rtColor, nullptr, 0, 0, 16, 16);
        d.CaptureScreenshot(0, 0, 32, 32, screenshot.data());
        d.EndFrame();
        d.PresentFrame();
        ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError()) << "frame " << frame;
    }
    for (const std::string& entry : log.Messages())
        ADD_FAILURE() << entry;
    d.DestroyRenderSurface(rtColor);
    d.DestroyRenderSurface(rtDepth);
    d.DestroyRenderSurface(msColor);
    d.DestroyRenderSurface(msDepth);
    d.DestroyRenderSurface(resolved);
    d.DeleteVBO(vbo);
}

// Render textures of the texture system on this device: a 64 x 64 one rendered into and sampled
// into the back buffer, before and after a lost context, and a 4x one with its three surfaces,
// resolved: interiors exact, pixels on a diagonal edge strictly between the two colours.
TEST_F(GLES30Device, RenderTexturesRenderResolveAndSampleThroughTheDevice)
{
    ASSERT_TRUE(StartDevice30(64));
    GfxDeviceGLES30& d = D();
    ASSERT_TRUE(IsClassRegistered(ClassID::RenderTexture));
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0.0f, 0.0f, 64.0f, 64.0f)));
    auto make = [](int samples) {
        RenderTexture* t = static_cast<RenderTexture*>(
            Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
        t->Reset();
        t->SetWidth(64);
        t->SetHeight(64);
        t->SetColorFormat(0);
        t->SetDepthFormat(2);
        t->SetAntiAliasing(samples);
        t->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        return t;
    };
    auto sample = [&](RenderTexture* t) {
        RenderTexture::SetActive(nullptr);
        d.SetViewport(0, 0, 64, 64);
        ClearTo(0, 0, 0);
        DefaultState();
        d.SetTextureParams(t->GetTextureID(), kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        const TextureID id = t->GetTextureID();
        SetStages(1, &id, kTexDim2D, MakeCombinerDescriptorGLES(0, kTex, 0, 0, 0, 1));
        FillQuad(0xFFFFFFFF);
        SetStages(0, nullptr, 0);
        return Capture(64);
    };
    auto at = [](const std::vector<uint8_t>& rows, int x, int y) { return &rows[((size_t)(63 - y) * 64 + x) * 4]; };

    RenderTexture* plain = make(1);
    ASSERT_TRUE(plain->Create());
    auto renderHalves = [&] {
        ASSERT_TRUE(RenderTexture::SetActive(plain));
        ClearTo(0, 0, 1);
        DefaultState();
        std::vector<QuadVertex> left;
        AppendQuad(left, -1, -1, 0, 1, 0, 0xFF0000FF);
        DrawChunkQuads(left);
    };
    renderHalves();
    std::vector<uint8_t> shown = sample(plain);
    EXPECT_EQ(255, at(shown, 10, 32)[0]);
    EXPECT_EQ(0, at(shown, 10, 32)[2]);
    EXPECT_EQ(255, at(shown, 50, 32)[2]);
    EXPECT_EQ(0, at(shown, 50, 32)[0]);

    // The context goes: the render texture's surfaces are released and made again on the new
    // context without deleting a name, and it shows the same pixels.
    ASSERT_TRUE(LoseContext());
    {
        GLESRecordingLayer calls;
        calls.Install();
        d.RecreateResources();
        ASSERT_TRUE(CreateBackBuffer30(64));
        renderHalves();
        EXPECT_EQ(shown, sample(plain));
        calls.Uninstall();
        for (const GLESCall& c : calls.Calls())
            EXPECT_EQ(std::string::npos, std::string(GetGLESCallName(c.id)).find("glDelete")) << GetGLESCallName(c.id);
    }

    RenderTexture* multi = make(4);
    ASSERT_TRUE(multi->Create());
    EXPECT_NE(nullptr, multi->GetColorSurfaceHandle());
    EXPECT_NE(nullptr, multi->GetResolvedColorSurfaceHandle());
    EXPECT_NE(multi->GetColorSurfaceHandle(), multi->GetResolvedColorSurfaceHandle());
    EXPECT_GE(multi->GetColorSurfaceHandle()->samples, 4);
    ASSERT_TRUE(RenderTexture::SetActive(multi));
    ClearTo(0, 0, 0);
    DefaultState();
    // A white triangle below the diagonal from the bottom left to the top right.
    std::vector<QuadVertex> triangle = {V(-1, -1, 0, 0xFFFFFFFF), V(1, 1, 0, 0xFFFFFFFF), V(1, -1, 0, 0xFFFFFFFF),
                                        V(1, -1, 0, 0xFFFFFFFF)};
    DrawChunkQuads(triangle);
    RenderTexture::SetActive(nullptr);
    multi->ResolveAntiAliasedSurface();
    shown = sample(multi);
    EXPECT_EQ(255, at(shown, 50, 10)[0]);
    EXPECT_EQ(0, at(shown, 10, 50)[0]);
    int between = 0;
    for (int i = 2; i < 62; ++i)
    {
        const uint8_t v = at(shown, i, i)[0];
        between += v > 0 && v < 255;
    }
    EXPECT_GT(between, 50);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    DeleteObjectLocked(plain);
    DeleteObjectLocked(multi);
}
