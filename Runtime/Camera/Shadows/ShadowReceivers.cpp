#include "Runtime/Camera/Shadows/CameraShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <limits>

namespace ShadowReceiversDetail
{
const Vector2f kBlurTaps[8] = {Vector2f(-0.957152f, -0.387798f), Vector2f(-0.799006f, 0.953368f),
                               Vector2f(0.940856f, 0.726248f),   Vector2f(0.59923f, -0.8810998f),
                               Vector2f(-0.288248f, -0.8555254f), Vector2f(0.038728f, 0.890072f),
                               Vector2f(0.9541f, -0.130284f),     Vector2f(-0.455428f, 0.317178f)};

// Made from the named shader on first use and kept; a missing shader is looked up again next time.
Material* BlurMaterial(bool rotated, bool lookUp)
{
    static int ids[2] = {0, 0};
    Material* material = static_cast<Material*>(InstanceIDToObjectNoLock(ids[rotated ? 1 : 0]));
    if (material || !lookUp)
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader(rotated ? "Hidden/Shadow-ScreenBlurRotated" : "Hidden/Shadow-ScreenBlur")
                            : nullptr;
    if (!shader)
        return nullptr;
    material = Material::CreateMaterial(shader, 13);
    ids[rotated ? 1 : 0] = material ? material->GetInstanceID() : 0;
    return material;
}
} // namespace ShadowReceiversDetail

using namespace ShadowReceiversDetail;

bool CalculateLightShadowFade(const Camera& camera, float shadowStrength, Vector4f& outFade, Vector4f& outCentreAndType)
{
    const float range = std::min(GetQualityShadowDistance(), camera.GetFar());
    Vector3f centre = camera.GetPosition();
    float radius = range;
    const bool sphereUsed = CalculateShadowSphere(camera, centre, radius);
    outFade.x = 1.0f - shadowStrength;
    if (radius <= 0.0f || range <= 0.0f)
    {
        outFade.y = std::numeric_limits<float>::infinity();
        outFade.z = 0.0f;
        outFade.w = 1.0f;
    }
    else
    {
        const float band = 0.2f * range;
        outFade.y = camera.GetFar() / range;
        outFade.z = 1.0f / band;
        outFade.w = -(radius - band) / band;
    }
    outCentreAndType = Vector4f(centre.x, centre.y, centre.z, sphereUsed ? 1.0f : 0.0f);
    return sphereUsed;
}

void SetCascadedShadowParams(const Matrix4x4f matrices[4], const float d[5], const Vector4f spheres[4])
{
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    params.SetMatrixParamByName("_World2Shadow1", matrices[1]);
    params.SetMatrixParamByName("_World2Shadow2", matrices[2]);
    params.SetMatrixParamByName("_World2Shadow3", matrices[3]);
    params.SetVectorParamByName("_LightSplitsNear", Vector4f(d[0], d[1], d[2], d[3]));
    params.SetVectorParamByName("_LightSplitsFar", Vector4f(d[1], d[2], d[3], d[4]));
    params.SetVectorParamByName("vorel_ShadowSplitSpheres0", spheres[0]);
    params.SetVectorParamByName("vorel_ShadowSplitSpheres1", spheres[1]);
    params.SetVectorParamByName("vorel_ShadowSplitSpheres2", spheres[2]);
    params.SetVectorParamByName("vorel_ShadowSplitSpheres3", spheres[3]);
    params.SetVectorParamByName("vorel_ShadowSplitSqRadii",
                                Vector4f(spheres[0].w, spheres[1].w, spheres[2].w, spheres[3].w));
}

float CalculateShadowBlurScale(float windowWidth, float windowHeight)
{
    const float scale = (windowWidth * 0.0015625f) * (windowHeight * 0.0020833334f);
    return scale < 1.0f ? 1.0f : std::min(2.0f, scale);
}

Material* GetShadowBlurMaterial(bool rotated)
{
    return BlurMaterial(rotated, false);
}

RenderTexture* BlurScreenShadowMap(RenderTexture* screenShadow, float farClip, float softness, float softnessFade)
{
    if (!screenShadow)
        return nullptr;
    Material* rotated = BlurMaterial(true, true);
    Material* plain = BlurMaterial(false, true);
    Material* material = nullptr;
    float size = softness;
    if (rotated && rotated->GetShader() && rotated->GetShader()->IsSupported())
    {
        material = rotated;
        size = softness * 0.8f;
    }
    else
        material = plain;
    if (!material)
        return screenShadow;

    Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties();
    if (globals)
        globals->SetVector(FastPropertyName("vorel_ShadowBlurParams"),
                           Vector4f(0.2f / farClip, 4.0f * softnessFade / farClip, 0.0f, 0.0f));
    screenShadow->SetFilterMode(0);
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* blurred =
        pool.GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, 0, kTempBufferReadWriteLinear, 1);
    if (!blurred)
        return screenShadow;
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(blurred);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);

    const Rectf window = GetRenderManager().GetWindowRect();
    const float scale = CalculateShadowBlurScale(window.width, window.height);

    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device.Clear(kGfxClearColor, white, 1.0f, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f);

    const float texelWidth = screenShadow->GetTexelSizeX(), texelHeight = screenShadow->GetTexelSizeY();
    char name[] = "_BlurOffsets0";
    for (int i = 0; i < 8; ++i)
    {
        name[sizeof(name) - 2] = char('0' + i);
        material->SetColor(FastPropertyName(name),
                           ColorRGBA(kBlurTaps[i].x * size * scale * texelWidth,
                                     kBlurTaps[i].y * size * scale * texelHeight, 0.0f, 0.0f));
    }
    material->SetTexture(FastPropertyName("_MainTex"), screenShadow);
    if (material->SetPass(0))
    {
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateTexCoordAll(0.0f, 0.0f, 0.0f);
        device.ImmediateVertex(0.0f, 0.0f, 0.0f);
        device.ImmediateTexCoordAll(1.0f, 0.0f, 0.0f);
        device.ImmediateVertex(1.0f, 0.0f, 0.0f);
        device.ImmediateTexCoordAll(1.0f, 1.0f, 0.0f);
        device.ImmediateVertex(1.0f, 1.0f, 0.0f);
        device.ImmediateTexCoordAll(0.0f, 1.0f, 0.0f);
        device.ImmediateVertex(0.0f, 1.0f, 0.0f);
        device.ImmediateEnd();
    }
    pool.ReleaseTempBuffer(screenShadow);
    RestoreDeviceMatrices(saved);
    device.SetWireframe(wireframe);
    return blurred;
}
