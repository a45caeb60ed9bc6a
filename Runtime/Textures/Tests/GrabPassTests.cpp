// Grab passes over the temporary pool with a fake camera, the procedural draws, clears and the
// pass-state forwarders on the recording device.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Rendering/Tests/FakeCameraView.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/ShaderBuilder.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

using namespace Tintscript;

namespace
{
class GrabPassTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        RenderBufferManager::StaticCleanup();
        RenderBufferManager::StaticInitialize();
        madeGlobals = GetGlobalProperties() == nullptr;
        if (madeGlobals)
            CreateGlobalProperties();
        ResetGrabTextures();
        camera.screenRect = Rectf(0.0f, 0.0f, 320.4f, 199.6f);
        camera.renderRect = Rectf(10.2f, 20.7f, 300.0f, 150.0f);
        const std::string text = "Shader \"Grab\" { SubShader { GrabPass { } GrabPass { \"_Refraction\" } "
                                 "GrabPass { \"_Refraction\" } GrabPass { \"_Other\" } } }";
        ParserShader* tree = nullptr;
        shader = CreateShaderFromText(text.data(), text.size(), nullptr, false, tree, errors, 4, nullptr);
        delete tree;
        ASSERT_NE(shader, nullptr);
    }
    void TearDown() override
    {
        ReleaseGrabTextures();
        delete shader;
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::StaticCleanup();
        if (madeGlobals)
            DestroyGlobalProperties();
        RenderTextureTest::TearDown();
    }
    Pass& GrabPassAt(int i) { return *shader->GetSubShader(0).GetPass(i); }
    int Grabs() const { return device.CountCalls("GrabIntoRenderTexture"); }
    size_t IndexOfLast(const char* name)
    {
        const std::string prefix = std::string(name) + "(";
        size_t found = 0;
        for (size_t i = 0; i < device.Log().size(); ++i)
            if (device.Log()[i].compare(0, prefix.size(), prefix) == 0)
                found = i;
        return found;
    }

    FakeCameraView camera;
    ShaderErrors errors;
    RuntimeShader* shader = nullptr;
    bool madeGlobals = false;
};
} // namespace

TEST_F(GrabPassTest, NothingWithoutACamera)
{
    EXPECT_EQ(nullptr, GrabPassAt(0).Apply(0, nullptr, nullptr));
    EXPECT_EQ(0, Grabs());
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_F(GrabPassTest, SizeFromTheCameraOrTheActiveTexture)
{
    ScopedCurrentCamera current(&camera);
    GrabPassAt(0).Apply(0, nullptr, nullptr);
    ASSERT_EQ(1, Grabs());
    TexEnv* env = GetGlobalProperties()->GetTexEnv(FastPropertyName("_GrabTexture"));
    ASSERT_NE(nullptr, env);
    ASSERT_NE(nullptr, env->m_Texture);
    RenderTexture* grabbed = static_cast<RenderTexture*>(env->m_Texture);
    EXPECT_EQ(320, grabbed->GetWidth());
    EXPECT_EQ(200, grabbed->GetHeight());
    EXPECT_EQ(1, grabbed->GetFilterMode());
    // The render rectangle, rounded, is what is copied.
    EXPECT_NE(std::string::npos, device.Log()[IndexOfLast("GrabIntoRenderTexture")].find("10, 21, 300, 150"));

    RenderTexture* target = Make(128, 64);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    GrabPassAt(0).Apply(0, nullptr, nullptr);
    env = GetGlobalProperties()->GetTexEnv(FastPropertyName("_GrabTexture"));
    grabbed = static_cast<RenderTexture*>(env->m_Texture);
    EXPECT_EQ(128, grabbed->GetWidth());
    EXPECT_EQ(64, grabbed->GetHeight());
    RenderTexture::SetActive(nullptr);
}

TEST_F(GrabPassTest, UnnamedGrabsEveryTimeNamedOncePerName)
{
    ScopedCurrentCamera current(&camera);
    GrabPassAt(0).Apply(0, nullptr, nullptr);
    GrabPassAt(0).Apply(0, nullptr, nullptr);
    EXPECT_EQ(2, Grabs());
    EXPECT_EQ(1u, GetRenderBufferManager().GetTakenCount()) << "the previous shared texture went back";
    GrabPassAt(1).Apply(0, nullptr, nullptr);
    GrabPassAt(2).Apply(0, nullptr, nullptr);
    EXPECT_EQ(3, Grabs()) << "two _Refraction passes grab once";
    GrabPassAt(3).Apply(0, nullptr, nullptr);
    EXPECT_EQ(4, Grabs());
    EXPECT_EQ(2u, GetNamedGrabTextureCount());
    ReleaseGrabTextures();
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    GrabPassAt(1).Apply(0, nullptr, nullptr);
    EXPECT_EQ(5, Grabs()) << "after the release the name grabs again";
}

TEST_F(GrabPassTest, ResetForgetsWithoutReleasing)
{
    ScopedCurrentCamera current(&camera);
    GrabPassAt(0).Apply(0, nullptr, nullptr);
    GrabPassAt(1).Apply(0, nullptr, nullptr);
    ASSERT_EQ(2u, GetRenderBufferManager().GetTakenCount());
    GetRenderBufferManager().ReleaseAll();
    ResetGrabTextures();
    EXPECT_EQ(0u, GetNamedGrabTextureCount());
    ReleaseGrabTextures(); // nothing is left to hand back: no error about foreign textures
    GrabPassAt(1).Apply(0, nullptr, nullptr);
    EXPECT_EQ(3, Grabs()) << "the named pass grabs again after the reset";
}

TEST_F(GrabPassTest, TextureMatrixIsScaleTimesProjection)
{
    ScopedCurrentCamera current(&camera);
    camera.projection.SetIdentity();
    camera.projection[5] = 2.0f;
    camera.projection[10] = -3.0f;
    camera.projection[11] = -1.0f;
    camera.projection[14] = -4.0f;
    camera.projection[15] = 0.0f;
    struct Case
    {
        bool invert, glClip;
        float s;
    } cases[] = {{true, false, 0.5f}, {false, true, 0.5f}, {false, false, -0.5f}};
    for (const Case& c : cases)
    {
        device.SetInvertProjectionMatrix(c.invert);
        device.SetUsesGLClipSpace(c.glClip);
        GrabPassAt(0).Apply(0, nullptr, nullptr);
        TexEnv* env = GetGlobalProperties()->GetTexEnv(FastPropertyName("_GrabTexture"));
        ASSERT_NE(nullptr, env);
        EXPECT_EQ(3, env->m_TexGen);
        // S: x and z scaled by 0.5, y by s, 0.5 added to x, y and z.
        float scale[16] = {0.5f, 0, 0, 0, 0, c.s, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f};
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
            {
                float expected = 0.0f;
                for (int k = 0; k < 4; ++k)
                    expected += scale[row + 4 * k] * camera.projection[k + 4 * col];
                EXPECT_FLOAT_EQ(expected, env->m_Matrix[row + 4 * col]) << row << "," << col << " s " << c.s;
            }
    }
    device.SetInvertProjectionMatrix(false);
}

// ---- Procedural draws, clears and forwarders ----

namespace
{
class DrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = GetGraphicsCaps();
        SetGfxDevice(&device);
        device.GetFrameStats().ResetCounters();
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = saved;
    }
    GfxDeviceRecording device;
    GraphicsCaps saved;
    LogRecorder log{LogRecorder::kScriptLog};
};

// Records what the Record operations receive.
class RecordingFlagDevice : public GfxDeviceRecording
{
public:
    RecordingFlagDevice() { m_IsRecording = true; }
    void RecordSetBlendState(const DeviceBlendState*, float alphaRef, const Tintscript::PropertySheet* props) override
    {
        calls.push_back(FormatString("blend %g %p", alphaRef, (const void*)props));
    }
    void RecordSetMaterial(const float*, const float* diffuse, const float*, const float*, float shininess,
                           const Tintscript::PropertySheet* props) override
    {
        calls.push_back(FormatString("material %g %g %p", diffuse[0], shininess, (const void*)props));
    }
    void RecordSetColor(const float color[4], const Tintscript::PropertySheet* props) override
    {
        calls.push_back(FormatString("color %g %p", color[0], (const void*)props));
    }
    void RecordEnableFog(const GfxFogParams& fog, const Tintscript::PropertySheet* props) override
    {
        calls.push_back(FormatString("fog %d %g %p", fog.mode, fog.start, (const void*)props));
    }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(DrawTest, ProceduralDrawsAndTheirErrors)
{
    GetGraphicsCaps().hasInstancing = false;
    DrawProcedural(kPrimitiveTriangles, 300, 1);
    const GfxDeviceStats::Counters& c = device.GetFrameStats().counters;
    EXPECT_EQ(1, c.drawCalls);
    EXPECT_EQ(300, c.triangles);
    EXPECT_EQ(300, c.trianglesSent);
    EXPECT_EQ(300, c.vertices);
    DrawProcedural(kPrimitiveTriangles, 300, 2);
    EXPECT_EQ(1, log.CountExact("Can't do instanced Graphics.DrawProcedural"));
    EXPECT_EQ(1, c.drawCalls);
    GetGraphicsCaps().hasInstancing = true;
    DrawProcedural(kPrimitiveTriangles, 10, 3);
    EXPECT_EQ(330, c.vertices);

    GetGraphicsCaps().hasComputeShaders = false;
    DrawProceduralIndirect(kPrimitiveTriangles, 0, 0);
    EXPECT_EQ(1, log.CountExact("Can't do indirect Graphics.DrawProcedural"));
    EXPECT_EQ(0, log.CountExact("Graphics.DrawProcedural with invalid buffer")) << "the support error comes first";
    GetGraphicsCaps().hasComputeShaders = true;
    DrawProceduralIndirect(kPrimitiveTriangles, 0, 0);
    EXPECT_EQ(1, log.CountExact("Graphics.DrawProcedural with invalid buffer"));
    DrawProceduralIndirect(kPrimitiveTriangles, 5, 16);
    EXPECT_EQ(3, c.drawCalls);
    EXPECT_EQ(331, c.vertices);
}

TEST_F(DrawTest, ClearForwardsItsValues)
{
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ClearRenderTarget(5, color, 0.5f, 3);
    ASSERT_EQ(1, device.CountCalls("Clear"));
    EXPECT_EQ("Clear(5, 0.25, 0.5, 0.75, 1, 0.5, 3)", device.Log().back());
}

TEST_F(DrawTest, ForwardersResolvePropertiesOrHandThemToTheRecorder)
{
    PropertySheet sheet;
    const FastPropertyName ref("_Ref"), col("_Col");
    sheet.SetFloat(ref, 0.75f);
    sheet.SetVector4(col, 0.2f, 0.3f, 0.4f, 0.5f);
    const ParserFloatValue byName = MakeParserFloatValue(0.0f, ref.index);
    ParserColorValue color;
    color.property = col.index;
    const ParserColorValue literal(0.9f, 0, 0, 1);
    SetBlendStateWithProperties(nullptr, byName, &sheet);
    EXPECT_EQ(FormatString("SetBlendState(%p, 0.75)", (const void*)nullptr), device.Log().back());
    SetColorWithProperties(color, &sheet);
    EXPECT_EQ("SetColor(0.2, 0.3, 0.4, 0.5)", device.Log().back());
    SetMaterialWithProperties(literal, color, literal, literal, byName, &sheet);
    EXPECT_EQ("SetMaterial(0.2, 0.3, 0.4, 0.5, 0.75)", device.Log().back());
    EnableFogWithProperties(2, byName, literal.r, literal.r, color, &sheet);
    EXPECT_EQ("EnableFog(2)", device.Log().back());

    RecordingFlagDevice recorder;
    SetGfxDevice(&recorder);
    SetBlendStateWithProperties(nullptr, byName, &sheet);
    SetColorWithProperties(literal, &sheet);
    SetMaterialWithProperties(literal, literal, literal, literal, byName, &sheet);
    EnableFogWithProperties(1, byName, literal.r, literal.r, color, &sheet);
    const std::string p = FormatString("%p", (const void*)&sheet);
    ASSERT_EQ(4u, recorder.calls.size());
    EXPECT_EQ("blend 0 " + p, recorder.calls[0]) << "the unresolved value";
    EXPECT_EQ("color 0.9 " + p, recorder.calls[1]);
    EXPECT_EQ("material 0.9 0 " + p, recorder.calls[2]);
    EXPECT_EQ("fog 1 0 " + p, recorder.calls[3]);
    EXPECT_EQ(0u, recorder.Log().size()) << "nothing reaches the device's own operations";
    SetGfxDevice(&device);
}
