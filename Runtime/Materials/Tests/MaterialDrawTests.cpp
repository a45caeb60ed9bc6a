// Shader text to pixels on the real ES 2.0 and ES 3.0 devices (Mesa): a material made from the
// text ("!!GLES" programs on ES 2.0, "!!GLES3" on ES 3.0), its colour set, a pass made current and
// an immediate-mode quad over the target, read back.

#include "Runtime/Materials/Tests/MaterialsTestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

namespace
{
// One "!!GLES" text holding both stages, as the content builder writes it; the second pass
// blends with the source alpha.
const char kDrawShader[] =
    "Shader \"Test/Flat Colour\" {\n"
    "Properties { _Color (\"Colour\", Color) = (1,1,1,1) }\n"
    "SubShader {\n"
    "  Pass { Cull Off ZTest Always ZWrite Off\n"
    "    Program \"vp\" { SubProgram \"gles \" { Bind \"vertex\" Vertex\n"
    "\"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "void main () { gl_FragColor = _Color; }\n"
    "#endif\n"
    "\" } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n"
    "  }\n"
    "  Pass { Cull Off ZTest Always ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
    "    Program \"vp\" { SubProgram \"gles \" { Bind \"vertex\" Vertex\n"
    "\"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "void main () { gl_FragColor = _Color; }\n"
    "#endif\n"
    "\" } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n"
    "  }\n"
    "}\n"
    "}\n";

// The same two passes as "!!GLES3" texts (ES 3.0 GLSL), the version line first.
#define VOREL_GLES3_PASS(state)                                                                    \
    "  Pass { " state "\n"                                                                           \
    "    Program \"vp\" { SubProgram \"gles3 \" { Bind \"vertex\" Vertex\n"                          \
    "\"!!GLES3#version 300 es\n"                                                                   \
    "#ifdef VERTEX\n"                                                                              \
    "in vec4 _glesVertex;\n"                                                                       \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                     \
    "void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"                           \
    "#endif\n"                                                                                     \
    "#ifdef FRAGMENT\n"                                                                            \
    "uniform lowp vec4 _Color;\n"                                                                  \
    "out lowp vec4 color;\n"                                                                       \
    "void main () { color = _Color; }\n"                                                           \
    "#endif\n"                                                                                     \
    "\" } }\n"                                                                                      \
    "    Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n"                                \
    "  }\n"
const char kDrawShader3[] = "Shader \"Test/Flat Colour 3\" {\n"
                            "Properties { _Color (\"Colour\", Color) = (1,1,1,1) }\n"
                            "SubShader {\n" VOREL_GLES3_PASS("Cull Off ZTest Always ZWrite Off")
                                VOREL_GLES3_PASS("Cull Off ZTest Always ZWrite Off Blend SrcAlpha OneMinusSrcAlpha")
                            "}\n"
                            "}\n";
#undef VOREL_GLES3_PASS

// Both kinds of text in one program: an ES 2.0 text that draws red and an ES 3.0 text that draws
// the colour.
const char kBothShader[] =
    "Shader \"Test/Both Texts\" {\n"
    "Properties { _Color (\"Colour\", Color) = (1,1,1,1) }\n"
    "SubShader {\n"
    "  Pass { Cull Off ZTest Always ZWrite Off\n"
    "    Program \"vp\" {\n"
    "      SubProgram \"gles \" { Bind \"vertex\" Vertex\n"
    "\"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main () { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"
    "#endif\n"
    "\" }\n"
    "      SubProgram \"gles3 \" { Bind \"vertex\" Vertex\n"
    "\"!!GLES3#version 300 es\n"
    "#ifdef VERTEX\n"
    "in vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "out lowp vec4 color;\n"
    "void main () { color = _Color; }\n"
    "#endif\n"
    "\" } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } SubProgram \"gles3 \" { \"!!GLES3\" } }\n"
    "  }\n"
    "}\n"
    "}\n";

int g_DrawLinear = 0;
int DrawColorSpace() { return g_DrawLinear; }

// The parameter is the context level; the level picks the device.
class MaterialDrawTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        m_Stand = Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerPtrInContext(ManagerSlot::PlayerSettings, m_Stand);
        g_DrawLinear = 0;
        SetActiveColorSpaceQuery(&DrawColorSpace);
    }

    void TearDown() override
    {
        if (m_Material)
        {
            Object* shader = m_Material->GetShaderPPtr().Get();
            DeleteObjectLocked(m_Material);
            if (shader)
                DeleteObjectLocked(shader);
        }
        if (m_Stand)
        {
            SetManagerPtrInContext(ManagerSlot::PlayerSettings, nullptr);
            DeleteObjectLocked(m_Stand);
        }
        SetActiveColorSpaceQuery(nullptr);
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    // Clears, draws a quad over the whole target with the pass, and reads the centre pixel.
    std::vector<uint8_t> Draw(int pass, const float clear[4])
    {
        GfxDeviceGLES& d = *m_Device;
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        d.SetViewport(0, 0, kSize, kSize);
        d.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        d.SetViewMatrix(kIdentity);
        d.SetProjectionMatrix(kIdentity);
        d.SetWorldMatrix(kIdentity);
        EXPECT_NE(nullptr, m_Material->SetPass(pass, 0));
        d.ImmediateBegin(kPrimitiveQuads);
        d.ImmediateVertex(-1, -1, 0);
        d.ImmediateVertex(-1, 1, 0);
        d.ImmediateVertex(1, 1, 0);
        d.ImmediateVertex(1, -1, 0);
        d.ImmediateEnd();
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        return ReadPixelsTopDown(kSize / 2, kSize / 2, 1, 1);
    }

    static void ExpectPixel(const std::vector<uint8_t>& p, int r, int g, int b)
    {
        ASSERT_EQ(4u, p.size());
        EXPECT_NEAR(r, p[0], 1);
        EXPECT_NEAR(g, p[1], 1);
        EXPECT_NEAR(b, p[2], 1);
    }

    static const int kSize = 32;
    GraphicsCaps m_SavedCaps;
    Material* m_Material = nullptr;
    Object* m_Stand = nullptr;
};
} // namespace

TEST_P(MaterialDrawTest, ShaderTextBecomesPixelsInGammaAndLinearSpaceAndBlends)
{
    m_Material = Material::CreateFromShaderText(GetParam() == 3 ? kDrawShader3 : kDrawShader, 0);
    ASSERT_NE(m_Material, nullptr);
    Shader* shader = m_Material->GetShaderPPtr().Get();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_EQ(2, m_Material->GetPassCount());

    const float black[4] = {0, 0, 0, 1};
    m_Material->SetColor(FastPropertyName("_Color"), ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    ExpectPixel(Draw(0, black), 64, 128, 191);

    // Linear colour space: the sheet holds the converted colour, the target shows it.
    g_DrawLinear = 1;
    m_Material->SetColor(FastPropertyName("_Color"), ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    ExpectPixel(Draw(0, black), 13, 55, 133);

    // The blending pass with alpha 0.5 over red: half of each.
    g_DrawLinear = 0;
    m_Material->SetColor(FastPropertyName("_Color"), ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f));
    const float red[4] = {1, 0, 0, 1};
    ExpectPixel(Draw(1, red), 159, 64, 96);
}

// On ES 3.0 a program with both kinds of text runs its "!!GLES3" text only; on ES 2.0 the
// "!!GLES" one.
TEST_P(MaterialDrawTest, EachDeviceRunsTheTextOfItsLevel)
{
    m_Material = Material::CreateFromShaderText(kBothShader, 0);
    ASSERT_NE(m_Material, nullptr);
    ASSERT_TRUE(m_Material->GetShaderPPtr().Get()->IsSupported());
    const float black[4] = {0, 0, 0, 1};
    m_Material->SetColor(FastPropertyName("_Color"), ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    if (GetParam() == 3)
        ExpectPixel(Draw(0, black), 0, 255, 0);
    else
        ExpectPixel(Draw(0, black), 255, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, MaterialDrawTest, ::testing::Values(2, 3));
