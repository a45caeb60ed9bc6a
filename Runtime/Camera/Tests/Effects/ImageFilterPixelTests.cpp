// The image filters through a whole camera render on the real ES 2.0 and ES 3.0 devices (Mesa):
// an after-opaque filter paints a red square over the black background (the scene), a final
// filter inverts the picture, and the back buffer shows a cyan square over white. A final filter
// that removes itself inside its callback still completes that render's chain; the next render
// runs without it (red over black).

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraEffectsRegistration.h"
#include "Runtime/Camera/CameraRenderRegistration.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Tests/Effects/EffectsTestSupport.h"

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <string>

namespace
{
// A pass of both levels that draws one expression of uv and _MainTex over a full quad.
std::string Pass(const std::string& expression)
{
    auto program = [&](bool gl3) {
        std::string text = gl3 ? "\"!!GLES3#version 300 es\n" : "\"!!GLES\n";
        text += "#ifdef VERTEX\n";
        text += gl3 ? "in vec4 _glesVertex;\nin vec4 _glesMultiTexCoord0;\nout highp vec2 uv;\n"
                    : "attribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\nvarying highp vec2 uv;\n";
        text += "uniform highp mat4 glstate_matrix_mvp;\n"
                "void main () { uv = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                "#endif\n#ifdef FRAGMENT\nuniform sampler2D _MainTex;\n";
        text += gl3 ? "in highp vec2 uv;\nout lowp vec4 fragColor;\n#define texture2D texture\n"
                      "void main () { fragColor = " + expression + "; }\n"
                    : "varying highp vec2 uv;\nvoid main () { gl_FragColor = " + expression + "; }\n";
        return text + "#endif\n\"";
    };
    return "Pass { ZTest Always Cull Off ZWrite Off\n Program \"vp\" {\n  SubProgram \"gles \" { Bind \"vertex\" Vertex "
           "Bind \"texcoord\" TexCoord0\n" + program(false) + " }\n  SubProgram \"gles3\" { Bind \"vertex\" Vertex "
           "Bind \"texcoord\" TexCoord0\n" + program(true) + " } }\n Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } "
           "SubProgram \"gles3\" { \"!!GLES3\" } } }\n";
}

std::string ShaderWith(const std::string& name, const std::string& expression)
{
    return "Shader \"" + name + "\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} }\nSubShader {\n" +
           Pass(expression) + "} }";
}

Material* g_Square = nullptr;
Material* g_Invert = nullptr;
Camera* g_Camera = nullptr;
bool g_RemoveItself = false;
int g_FinalCalls = 0;

void PaintSquare(Object*, Object* source, Object* destination)
{
    ImageFilters::BlitWithMaterial(static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination),
                                   *g_Square, 0, true);
}

void Invert(Object* behaviour, Object* source, Object* destination)
{
    ++g_FinalCalls;
    if (g_RemoveItself)
        ScriptingHook::CameraRemoveImageFilter(*g_Camera, ImageFilter{behaviour, &Invert, false, false});
    ImageFilters::BlitWithMaterial(static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination),
                                   *g_Invert, 0, true);
}

class ImageFilterPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static const int kSize = 32;

    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        m_SavedHooks = GetCameraRenderHooks();
        m_SavedScripting = GetScriptingNeighbourHooks();
        RegisterCameraRenderHooks();
        RegisterCameraEffectHooks();
        GetRenderManager().SetWindowRect(Rectf(0, 0, float(kSize), float(kSize)));
        GetRenderManager().SetWindowPixelRect(RectInt(0, 0, kSize, kSize));
        GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
        m_Eye = eye->GetInstanceID();
        g_Camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
        g_Camera->SetClearFlags(kCameraClearSolidColor);
        g_Camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        m_Copy = Material::CreateFromShaderText(ShaderWith("Hidden/BlitCopy", "texture2D(_MainTex, uv)").c_str(), 0);
        g_Square = Material::CreateFromShaderText(
            ShaderWith("Test/Red square", "(abs(uv.x - 0.5) < 0.25 && abs(uv.y - 0.5) < 0.25) ? vec4(1.0, 0.0, 0.0, 1.0)"
                                          " : texture2D(_MainTex, uv)").c_str(), 0);
        g_Invert = Material::CreateFromShaderText(
            ShaderWith("Test/Invert", "vec4(1.0 - texture2D(_MainTex, uv).rgb, 1.0)").c_str(), 0);
        ASSERT_TRUE(m_Copy && g_Square && g_Invert);
        m_SavedMapper = GetManagerFromContext(ManagerSlot::ScriptMapper);
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mapper->AddShader(m_Copy->GetShaderPPtr().Get(), "Hidden/BlitCopy");
        SetManagerPtrInContext(ManagerSlot::ScriptMapper, m_Mapper);
        g_RemoveItself = false;
        g_FinalCalls = 0;
    }

    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(m_Eye))
            DestroyGameObjectHierarchy(*go);
        g_Camera = nullptr;
        SetManagerPtrInContext(ManagerSlot::ScriptMapper, m_SavedMapper);
        if (m_Mapper)
            DeleteObjectLocked(m_Mapper);
        if (Material* made = GetBlitCopyMaterial())
            DeleteObjectLocked(made);
        for (Material* material : {m_Copy, g_Square, g_Invert})
            if (material)
            {
                Object* shader = material->GetShaderPPtr().Get();
                DeleteObjectLocked(material);
                if (shader)
                    DeleteObjectLocked(shader);
            }
        g_Square = g_Invert = nullptr;
        GetRenderBufferManager().ReleaseAll();
        GetCameraRenderHooks() = m_SavedHooks;
        GetScriptingNeighbourHooks() = m_SavedScripting;
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    // One render of the camera; the back buffer read back, top row first.
    std::vector<uint8_t> Render()
    {
        CullResults results;
        g_Camera->Cull(results);
        g_Camera->Render(results, RenderManager::kPassRenderFlags);
        RenderTexture::SetActive(nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        return ReadPixelsTopDown(0, 0, kSize, kSize);
    }

    static std::vector<uint8_t> At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
        return {p[0], p[1], p[2]};
    }

    GraphicsCaps m_SavedCaps;
    CameraRenderHooks m_SavedHooks;
    ScriptingNeighbourHooks m_SavedScripting;
    Material* m_Copy = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Object* m_SavedMapper = nullptr;
    int m_Eye = 0;
};

TEST_P(ImageFilterPixelTest, AnInvertingFinalFilterTurnsARedSquareOverBlackIntoCyanOverWhite)
{
    Transform* transform = g_Camera->GetGameObject().QueryComponent<Transform>();
    ScriptingHook::CameraAddImageFilter(*g_Camera, ImageFilter{transform, &PaintSquare, false, true});
    ScriptingHook::CameraAddImageFilter(*g_Camera, ImageFilter{g_Camera, &Invert, false, false});
    const std::vector<uint8_t> inverted = Render();
    EXPECT_EQ(std::vector<uint8_t>({0, 255, 255}), At(inverted, kSize / 2, kSize / 2));
    EXPECT_EQ(std::vector<uint8_t>({255, 255, 255}), At(inverted, 1, 1));
    EXPECT_EQ(std::vector<uint8_t>({255, 255, 255}), At(inverted, kSize - 2, kSize - 2));
    EXPECT_EQ(1, g_FinalCalls);
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());

    // Removing itself inside its callback: this render's chain still completes inverted; the
    // next render has no final filter.
    g_RemoveItself = true;
    const std::vector<uint8_t> last = Render();
    EXPECT_EQ(2, g_FinalCalls);
    EXPECT_EQ(std::vector<uint8_t>({0, 255, 255}), At(last, kSize / 2, kSize / 2));
    EXPECT_EQ(std::vector<uint8_t>({255, 255, 255}), At(last, 1, 1));
    const std::vector<uint8_t> plain = Render();
    EXPECT_EQ(2, g_FinalCalls);
    EXPECT_EQ(std::vector<uint8_t>({255, 0, 0}), At(plain, kSize / 2, kSize / 2));
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0}), At(plain, 1, 1));
}

INSTANTIATE_TEST_SUITE_P(Levels, ImageFilterPixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 3 ? std::string("ES3") : std::string("ES2");
                         });
} // namespace
