// What receivers read: the fade vectors, the cascade values, the blur's scale and offsets, and
// the blur's choice of material.

#include "Runtime/Camera/Tests/Effects/EffectsTestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <cmath>
#include <limits>

namespace
{
class ShadowReceiverTest : public EffectsTest
{
};

TEST_F(ShadowReceiverTest, FadeVectorsFollowTheRangeAndTheFit)
{
    struct Row
    {
        const char* what;
        int projection;
        float distance, strength;
        Vector4f fade;
        float type;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Far clip 1000, 60 degrees: k = 0.26667 for the stable fit.
    const Row rows[] = {
        {"range 0", 0, 0.0f, 0.75f, Vector4f(0.25f, inf, 0.0f, 1.0f), 0.0f},
        {"range 0, stable fit", 1, 0.0f, 0.75f, Vector4f(0.25f, inf, 0.0f, 1.0f), 1.0f},
        {"close fit, range 100", 0, 100.0f, 1.0f, Vector4f(0.0f, 10.0f, 0.05f, -4.0f), 0.0f},
        {"stable fit, range 100", 1, 100.0f, 0.5f, Vector4f(0.5f, 10.0f, 0.05f, -(73.333f - 20.0f) / 20.0f), 1.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Quality().projection = row.projection;
        Quality().distance = row.distance;
        Vector4f fade, centre;
        EXPECT_EQ(row.type == 1.0f, CalculateLightShadowFade(*camera, row.strength, fade, centre));
        EXPECT_FLOAT_EQ(row.fade.x, fade.x);
        if (std::isinf(row.fade.y))
            EXPECT_TRUE(std::isinf(fade.y) && fade.y > 0);
        else
            EXPECT_NEAR(row.fade.y, fade.y, 1e-4f);
        EXPECT_NEAR(row.fade.z, fade.z, 1e-5f);
        EXPECT_NEAR(row.fade.w, fade.w, 1e-3f);
        EXPECT_EQ(row.type, centre.w);
        if (row.type == 1.0f && row.distance > 0)
        {
            EXPECT_NEAR(26.667f, centre.z, 1e-3f) << "the sphere centre ahead of the camera";
        }
    }
}

TEST_F(ShadowReceiverTest, CascadedParamsWriteMatricesSplitsAndSpheres)
{
    Matrix4x4f matrices[4];
    for (int i = 0; i < 4; ++i)
    {
        matrices[i].SetIdentity();
        matrices[i].Get(0, 3) = float(i);
    }
    const float splits[5] = {0.3f, 10.0f, 30.0f, 70.0f, 150.0f};
    const Vector4f spheres[4] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(9, 10, 11, 12),
                                 Vector4f(13, 14, 15, 16)};
    SetCascadedShadowParams(matrices, splits, spheres);
    GfxDevice& device = MaterialsTestDevice();
    for (int i = 1; i < 4; ++i)
    {
        const std::string name = "_World2Shadow" + std::to_string(i);
        EXPECT_EQ(float(i), BuiltinMatrix(device, name.c_str()).Get(0, 3)) << name;
        EXPECT_EQ(float(i), BuiltinMatrix(device, ("vorel_World2Shadow" + std::to_string(i)).c_str()).Get(0, 3));
    }
    EXPECT_EQ(Vector4f(0.3f, 10, 30, 70), BuiltinVector(device, "_LightSplitsNear"));
    EXPECT_EQ(Vector4f(10, 30, 70, 150), BuiltinVector(device, "_LightSplitsFar"));
    EXPECT_EQ(spheres[2], BuiltinVector(device, "vorel_ShadowSplitSpheres2"));
    EXPECT_EQ(Vector4f(4, 8, 12, 16), BuiltinVector(device, "vorel_ShadowSplitSqRadii"));
}

TEST_F(ShadowReceiverTest, BlurScalesWithTheWindowAndRotatedOffsetsAreFourFifths)
{
    EXPECT_FLOAT_EQ(2.0f, CalculateShadowBlurScale(1024, 768)) << "2.56 is used as 2";
    EXPECT_FLOAT_EQ(1.0f, CalculateShadowBlurScale(480, 320)) << "0.5 is used as 1";
    EXPECT_NEAR(1.5f, CalculateShadowBlurScale(960, 480), 1e-5f);

    GetGraphicsCaps().hasRenderToTexture = true;
    GetRenderManager().SetWindowRect(Rectf(0, 0, 1024, 768));
    auto blurOnce = [&](Material*& used) {
        RenderTexture* input = GetRenderBufferManager().GetTempBuffer(64, 32, 0, 0, 0, 1, 1);
        input->Create();
        RenderTexture* out = BlurScreenShadowMap(input, 100.0f, 3.0f, 0.5f);
        used = GetShadowBlurMaterial(true) && out != input ? GetShadowBlurMaterial(true) : GetShadowBlurMaterial(false);
        if (out != input)
        {
            EXPECT_EQ(1u, GetRenderBufferManager().GetTakenCount()) << "the input went back to the pool";
        }
        return out;
    };

    // Neither blur shader: the input comes back unblurred.
    Material* used = nullptr;
    RenderTexture* same = blurOnce(used);
    EXPECT_EQ(nullptr, GetShadowBlurMaterial(false));
    EXPECT_EQ(1u, GetRenderBufferManager().GetTakenCount());
    GetRenderBufferManager().ReleaseTempBuffer(same);

    const char body[] = "Properties { _MainTex (\"t\", 2D) = \"white\" {} }\nSubShader { Pass { } }";
    Shader* plainShader = MakeShader(ShaderText("Hidden/Shadow-ScreenBlur", body));
    mapper->AddShader(plainShader, "Hidden/Shadow-ScreenBlur");
    RenderTexture* plainOut = blurOnce(used);
    ASSERT_NE(nullptr, GetShadowBlurMaterial(false));
    const ColorRGBA plainOffset = GetShadowBlurMaterial(false)->GetColor(FastPropertyName("_BlurOffsets0"));
    // Tap 0 x: -0.957152 x softness 3 x scale 2 x texel 1/64.
    EXPECT_NEAR(-0.957152f * 3.0f * 2.0f / 64.0f, plainOffset.r, 1e-6f);
    EXPECT_NEAR(-0.387798f * 3.0f * 2.0f / 32.0f, plainOffset.g, 1e-6f);
    const Vector4f params = Tintscript::PropertySheet::GetVectorValue(Tintscript::GetGlobalProperties(),
                                                                     FastPropertyName("vorel_ShadowBlurParams"));
    EXPECT_FLOAT_EQ(0.2f / 100.0f, params.x);
    EXPECT_FLOAT_EQ(4.0f * 0.5f / 100.0f, params.y);
    GetRenderBufferManager().ReleaseTempBuffer(plainOut);

    Shader* rotatedShader = MakeShader(ShaderText("Hidden/Shadow-ScreenBlurRotated", body));
    mapper->AddShader(rotatedShader, "Hidden/Shadow-ScreenBlurRotated");
    RenderTexture* rotatedOut = blurOnce(used);
    ASSERT_NE(nullptr, GetShadowBlurMaterial(true));
    const ColorRGBA rotatedOffset = GetShadowBlurMaterial(true)->GetColor(FastPropertyName("_BlurOffsets7"));
    const ColorRGBA plain7 = GetShadowBlurMaterial(false)->GetColor(FastPropertyName("_BlurOffsets7"));
    EXPECT_NEAR(0.8f * plain7.r, rotatedOffset.r, 1e-6f);
    EXPECT_NEAR(0.8f * plain7.g, rotatedOffset.g, 1e-6f);
    GetRenderBufferManager().ReleaseTempBuffer(rotatedOut);
    GetRenderBufferManager().ReleaseAll();
    // The process keeps the materials while they live: the next run starts without them.
    for (bool rotated : {false, true})
        DeleteObjectLocked(GetShadowBlurMaterial(rotated));
}
}
