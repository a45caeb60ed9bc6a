// The image filters through a whole camera render on the real ES 2.0 and ES 3.0 devices (Mesa):
// an after-opaque filter paints a red square over the black background (the scene), a final
// filter inverts the picture, and the back buffer shows a cyan square over white. A final filter
// that removes itself inside its callback still completes that render's chain; the next render
// runs without it (red over black). The presentation's blit of a 160 x 120 target over a 320 x
// 240 window is that target's bilinear upscale.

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
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(m_BackSize) : StartDevice(m_BackSize));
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

    int m_BackSize = kSize;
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

// A fixed-function pass that sets its colour from a property and reads no colour channel
// paints that colour: the blit quad's own white does not win over it.
TEST_P(ImageFilterPixelTest, ABlitThroughAPassColourPaintsThePropertyColour)
{
    Material* tint = Material::CreateFromShaderText(
        "Shader \"Test/Tint\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) }\n"
        "SubShader { Pass { ZTest Always Cull Off ZWrite Off Color [_Color] } } }",
        0);
    ASSERT_NE(tint, nullptr);
    tint->SetColor(FastPropertyName("_Color"), ColorRGBA(1, 0, 0, 1));
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(0);
    ASSERT_TRUE(target->Create());
    ImageFilters::BlitWithMaterial(nullptr, target, *tint, -1, true);
    const std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, kSize, kSize);
    RenderTexture::SetActive(nullptr);
    for (const std::vector<uint8_t>& pixel : {At(pixels, kSize / 2, kSize / 2), At(pixels, 1, 1)})
    {
        EXPECT_GE(pixel[0], 254);
        EXPECT_LE(pixel[1], 1);
        EXPECT_LE(pixel[2], 1);
    }
    Object* shader = tint->GetShaderPPtr().Get();
    DeleteObjectLocked(target);
    DeleteObjectLocked(tint);
    if (shader)
        DeleteObjectLocked(shader);
}

// The presentation's scaling: a 160 x 120 target drawn through ImageFilters::Blit over a 320 x 240
// window equals the bilinear upscale computed here (texel centres at (i + 0.5) / size, clamped at
// the edges) within 2/255.
class PresentationBlitPixelTest : public ImageFilterPixelTest
{
protected:
    PresentationBlitPixelTest() { m_BackSize = 320; }
};

TEST_P(PresentationBlitPixelTest, A160By120TargetScaledTo320By240IsItsBilinearUpscale)
{
    const int w = 160, h = 120, W = 320, H = 240;
    std::vector<uint8_t> source(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = &source[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t((x / 4 + y / 3) % 2 ? 230 : 20);
            p[2] = uint8_t(255 - y * 2);
            p[3] = 255;
        }
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(w, h, kTexFormatRGBA32, 0));
    std::memcpy(texture->GetRawImageData(), source.data(), source.size());
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetWrapMode(kTexWrapClamp);
    texture->Apply(false, false);
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(W), float(H)));
    GetRenderManager().SetWindowPixelRect(RectInt(0, 0, W, H));
    ASSERT_TRUE(ImageFilters::Blit(texture, nullptr));
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    std::vector<uint8_t> pixels(size_t(W) * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto texel = [&](int x, int y, int c) {
        return float(source[(size_t(std::min(std::max(y, 0), h - 1)) * w + std::min(std::max(x, 0), w - 1)) * 4 + c]);
    };
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const float sx = (x + 0.5f) * w / W - 0.5f, sy = (y + 0.5f) * h / H - 0.5f;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const float fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < 3; ++c)
            {
                const float expected = (texel(x0, y0, c) * (1 - fx) + texel(x0 + 1, y0, c) * fx) * (1 - fy) +
                                       (texel(x0, y0 + 1, c) * (1 - fx) + texel(x0 + 1, y0 + 1, c) * fx) * fy;
                wrong += std::fabs(pixels[(size_t(y) * W + x) * 4 + c] - expected) > 2.0f ? 1 : 0;
            }
        }
    EXPECT_EQ(0, wrong);
    DeleteObjectLocked(texture);
}

INSTANTIATE_TEST_SUITE_P(Levels, PresentationBlitPixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 3 ? std::string("ES3") : std::string("ES2");
                         });
} // namespace
