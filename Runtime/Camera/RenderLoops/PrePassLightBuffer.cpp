// The pre-pass loop's lighting stage: every light of the camera drawn into the light buffer with
// "Hidden/Internal-PrePassLighting", point lights as a sphere, spot lights as a pyramid and
// directional lights (and volumes crossing both clip planes) as a screen quad, each limited by
// stencil tests to the pixels it may light.

#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

#include <cmath>

namespace PrePassLightBufferDetail
{
FastPropertyName g_LightPos, g_LightDir, g_LightColor, g_LightTexture0, g_LightAsQuad, g_ShadowMapTexture;
FastPropertyName g_CameraDepthTexture, g_CameraNormalsTexture, g_LightTextureB0;
bool g_LateNamesInterned = false;

const char* const kMeshNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
int g_MeshIDs[3] = {0, 0, 0};
int g_LightingMaterialID = 0;
int g_CollectMaterialID = 0;
int g_CombineMaterialID = 0;

// The vertex component the position channel feeds.
const int kPositionInput = 1;

Material* KeptMaterial(int& id, const char* shaderName)
{
    if (Material* kept = static_cast<Material*>(InstanceIDToObjectNoLock(id)))
        return kept;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader(shaderName) : nullptr;
    if (!shader)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 13);
    id = material ? material->GetInstanceID() : 0;
    return material;
}

Mesh* LightMesh(int which)
{
    if (Mesh* kept = static_cast<Mesh*>(InstanceIDToObjectNoLock(g_MeshIDs[which])))
        return kept;
    Object* found = FindOptionalBuiltinResource(ClassID::Mesh, kMeshNames[which]);
    g_MeshIDs[which] = found ? found->GetInstanceID() : 0;
    return static_cast<Mesh*>(found);
}

Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrix4x4(&a, &b, &out);
    return out;
}

RenderSurfaceHandle TargetDepth(RenderTexture* target)
{
    return target ? target->GetDepthSurfaceHandle() : GetGfxDevice().GetBackBufferDepthSurface();
}

RenderSurfaceHandle TargetColour(RenderTexture* target)
{
    return target ? target->GetColorSurfaceHandle() : GetGfxDevice().GetBackBufferColorSurface();
}

void SetLightBufferActive(RenderTexture* lightBuffer, RenderTexture* target, uint32_t flags)
{
    RenderTexture* owner = lightBuffer ? lightBuffer : target;
    RenderSurfaceHandle colour = lightBuffer ? lightBuffer->GetColorSurfaceHandle() : TargetColour(target);
    RenderTexture::SetActiveBuffers(1, &colour, TargetDepth(target), owner, 0, -1, flags);
}

// The view and projection of the saved matrices, with the six world clip planes from them.
void RestoreViewProjectionAndPlanes(const SavedDeviceMatrices& saved)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(saved.view.m_Data);
    device.SetProjectionMatrix(saved.projection.m_Data);
    UpdateDeviceFrustumPlanes();
    float planes[24];
    device.GetFrustumPlanes(planes);
    int first = -1;
    if (!IsBuiltinVectorParam("vorel_CameraWorldClipPlanes0", first))
        return;
    for (int i = 0; i < 6; ++i)
        device.GetBuiltinParamValues().SetVectorParam(
            first + i, Vector4f(planes[i * 4], planes[i * 4 + 1], planes[i * 4 + 2], planes[i * 4 + 3]));
}

const DeviceStencilState* StencilState(GfxDevice& device, uint8_t readMask, uint8_t writeMask, int func, int passOp,
                                       int failOp, int depthFailOp)
{
    GfxStencilState s;
    s.stencilEnable = 1;
    s.readMask = readMask;
    s.writeMask = writeMask;
    s.stencilFuncFront = s.stencilFuncBack = uint8_t(func);
    s.stencilPassOpFront = s.stencilPassOpBack = uint8_t(passOp);
    s.stencilFailOpFront = s.stencilFailOpBack = uint8_t(failOp);
    s.stencilZFailOpFront = s.stencilZFailOpBack = uint8_t(depthFailOp);
    return device.CreateStencilState(s);
}

void SetDepthAndCull(GfxDevice& device, int depthFunc, int cull)
{
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = depthFunc;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = cull;
    device.SetRasterState(device.CreateRasterState(raster));
}

ColorRGBA LightColour(const Light& light, bool linear)
{
    ColorRGBA c = light.GetColor();
    if (linear)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    const float f = light.GetIntensity() * 2.0f;
    return ColorRGBA(c.r * f, c.g * f, c.b * f, c.a * f);
}

// The directional shadow map collected into a screen-size texture; the map goes back to the pool.
RenderTexture* CollectDirectionalShadow(PrePassLoopCall& call, const Light& light, RenderTexture* map,
                                        int shadowMode, bool soft)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *call.loop.camera;
    RenderBufferManager& pool = GetRenderBufferManager();
    CameraRenderHook::SetShadowKeywords(kLightTypeDirectional, shadowMode, false, false);
    RenderTexture* collected =
        pool.GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, 0, kTempBufferReadWriteDefault, 1);
    Material* collect = KeptMaterial(g_CollectMaterialID, "Hidden/Internal-PrePassCollectShadows");
    if (collected)
    {
        RenderTexture::SetActive(collected);
        const float clear[4] = {1.0f, 0.0f, 1.0f, 0.0f};
        device.Clear(kGfxClearColor, clear, 1.0f, 0);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(identity.m_Data);
        if (collect)
        {
            collect->SetTexture(g_ShadowMapTexture, map);
            collect->SetPass(0);
            Matrix4x4f worldToCameraLocal;
            if (const Transform* transform = camera.GetTransformPtr())
                worldToCameraLocal = transform->GetWorldToLocalMatrixNoScale();
            else
                worldToCameraLocal.SetIdentity();
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            device.ImmediateBegin(kPrimitiveQuads);
            for (const auto& c : corners)
            {
                const Vector3f far = camera.ViewportToWorldPoint(Vector3f(c[0], c[1], camera.GetFar()));
                const Vector3f ray = worldToCameraLocal.MultiplyPoint3(far);
                device.ImmediateTexCoord(0, c[0], c[1], 0.0f);
                device.ImmediateNormal(ray.x, ray.y, ray.z);
                device.ImmediateVertex(c[0], c[1], 0.1f);
            }
            device.ImmediateEnd();
        }
    }
    pool.ReleaseTempBuffer(map);
    CameraRenderHook::SetShadowKeywords(kLightTypeDirectional, shadowMode, true, soft);
    if (collected && shadowMode == 2 && soft)
        collected = BlurScreenShadowMap(collected, camera.GetFar(), light.GetShadowSettings().m_Softness,
                                        light.GetShadowSettings().m_SoftnessFade);
    return collected;
}
} // namespace PrePassLightBufferDetail

namespace plb = PrePassLightBufferDetail;

uint32_t LightCullingStencilBits(uint32_t cullingMask, const LightingLayers& layers)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t bits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if (!(cullingMask & (1u << layer)) && layers.stencilBits[layer] != -1)
            bits |= 1u << layers.stencilBits[layer];
    return bits;
}

Material* GetPrePassLightingMaterial()
{
    return plb::KeptMaterial(plb::g_LightingMaterialID, "Hidden/Internal-PrePassLighting");
}

Material* GetPrePassCombineMaterial(bool make)
{
    if (make)
        return plb::KeptMaterial(plb::g_CombineMaterialID, "Hidden/Internal-CombineDepthNormals");
    return static_cast<Material*>(InstanceIDToObjectNoLock(plb::g_CombineMaterialID));
}

Material* GetPrePassKeptMaterial(int which)
{
    if (which == 0)
        return static_cast<Material*>(InstanceIDToObjectNoLock(plb::g_LightingMaterialID));
    if (which == 1)
        return static_cast<Material*>(InstanceIDToObjectNoLock(plb::g_CollectMaterialID));
    return which == 2 ? GetPrePassCombineMaterial(false) : nullptr;
}

Mesh* GetPrePassLightMesh(int which)
{
    return which >= 0 && which < 3 ? plb::LightMesh(which) : nullptr;
}

void SetPrePassLightMesh(int which, Mesh* mesh)
{
    if (which >= 0 && which < 3)
        plb::g_MeshIDs[which] = mesh ? mesh->GetInstanceID() : 0;
}

void DrawLightShape(PrePassLoopCall& call, const ActiveLight& active, const Vector3f& position,
                    const Matrix4x4f& localToWorldNoScale, bool asQuad)
{
    GfxDevice& device = GetGfxDevice();
    const Light& light = *active.light;
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, plb::kPositionInput);
    if (!asQuad && active.type == kLightPoint)
    {
        Matrix4x4f matrix;
        matrix.SetTranslate(position);
        matrix.m_Data[0] = matrix.m_Data[5] = matrix.m_Data[10] = light.GetRange();
        if (Mesh* mesh = plb::LightMesh(active.screenRect.height <= 0.25f ? 0 : 1))
            DrawMeshNowWithMatrix(channels, *mesh, matrix, -1);
        return;
    }
    if (!asQuad && active.type == kLightSpot)
    {
        const float cot = light.GetCotanHalfSpotAngle();
        const float side = light.GetRange() / cot;
        Matrix4x4f matrix = localToWorldNoScale;
        matrix.Scale(Vector3f(side, side, light.GetRange()));
        if (Mesh* mesh = plb::LightMesh(2))
            DrawMeshNowWithMatrix(channels, *mesh, matrix, -1);
        return;
    }
    Camera& camera = *call.loop.camera;
    const float n = camera.GetNear() * 1.001f;
    const Rectf& r = active.screenRect;
    const float corners[4][2] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    SavedViewProjection saved;
    SaveViewProjection(saved);
    LoadFullScreenOrthoMatrix(0.0f, camera.GetFar(), true);
    // The quad's corners are screen positions: no object matrix (a volume drawn before set one).
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity.m_Data);
    device.ImmediateBegin(kPrimitiveQuads);
    for (const auto& c : corners)
    {
        const Vector3f p = camera.ViewportToCameraPoint(Vector3f(c[0], c[1], n));
        device.ImmediateNormal(p.x, p.y, p.z);
        device.ImmediateVertex(c[0], c[1], 0.0f);
    }
    device.ImmediateEnd();
    RestoreViewProjection(saved);
}

RenderTexture* RenderPrePassLight(PrePassLoopCall& call, PrePassLightContext& context, const ActiveLight& active,
                                  bool mainLight)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    Camera& camera = *call.loop.camera;
    RenderBufferManager& pool = GetRenderBufferManager();
    Light& light = *active.light;
    Material* material = GetPrePassLightingMaterial();
    const bool hdr = camera.GetUsingHDR();
    const bool linear = GetActiveColorSpace() == 1;

    const int lightClass = active.lightmapMode;
    int shadowMode = light.GetShadows();
    if (context.qualityShadows == 1 && shadowMode != 0)
        shadowMode = 1;
    const bool soft = shadowMode == 2 && CameraRenderHook::AreSoftShadowsAllowed();
    const int type = active.type;
    const bool asQuad = type == kLightTypeDirectional || (active.intersectsNear && active.intersectsFar);

    if (*context.lightBuffer == nullptr)
    {
        const int format = hdr ? device.GetDefaultHDRRTFormat() : kRTFormatARGB32;
        RenderTexture* buffer =
            pool.GetTempBuffer(-1, -1, kDepthFormatNone, format, 0, kTempBufferReadWriteDefault, 1);
        if (buffer)
        {
            if (!buffer->IsCreated())
                buffer->Create();
            buffer->SetFilterMode(kTexFilterNearest);
            plb::SetLightBufferActive(buffer, context.target, 4);
            const float clear[4] = {hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f};
            device.Clear(kGfxClearColor, clear, 1.0f, 0);
            *context.lightBuffer = buffer;
        }
    }

    light.SetLightKeyword();
    const ColorRGBA colour = plb::LightColour(light, linear);

    const Matrix4x4f& worldToLight = light.GetWorldToLocalMatrix();
    Texture* cookie = light.GetCookie();
    if (type == kLightSpot)
    {
        Matrix4x4f t, p, s;
        t.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        p.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0f, light.GetRange());
        s.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        params.SetMatrixParamByName("_LightMatrix0", plb::Product(plb::Product(plb::Product(t, p), s), worldToLight));
    }
    else if (type == kLightTypeDirectional && cookie)
    {
        Matrix4x4f t, s;
        t.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        const float inv = 1.0f / light.GetCookieSize();
        s.SetScale(Vector3f(inv, inv, 0.0f));
        params.SetMatrixParamByName("_LightMatrix0", plb::Product(plb::Product(t, s), worldToLight));
    }
    else if (type == kLightPoint && cookie)
        params.SetMatrixParamByName("_LightMatrix0", worldToLight);

    const Vector3f position = light.GetWorldPosition();
    const Vector3f forward = light.GetForward();
    if (material)
    {
        if (cookie)
            material->SetTexture(plb::g_LightTexture0, cookie);
        else if (type == kLightSpot)
            if (RenderSettings* settings = GetRenderSettings())
                material->SetTexture(plb::g_LightTexture0, settings->GetSpotCookie());
        material->SetFloat(plb::g_LightAsQuad, asQuad ? 1.0f : 0.0f);
        const float range = light.GetRange();
        material->SetColor(plb::g_LightPos, ColorRGBA(position.x, position.y, position.z, 1.0f / (range * range)));
        material->SetColor(plb::g_LightDir, ColorRGBA(forward.x, forward.y, forward.z, 0.0f));
        material->SetColor(plb::g_LightColor, colour);
        material->SetTexture(plb::g_LightTextureB0, GetAttenuationTexture());
    }

    RenderTexture* shadowTexture = nullptr;
    const float strength = light.GetShadowSettings().m_Strength;
    if (active.shadow && light.GetShadows() != 0 && !context.receivers.IsEmpty() && context.qualityShadows != 0 &&
        context.shadowCullData)
    {
        CameraRenderHook::SetShadowKeywords(type, shadowMode, false, soft);
        device.SetViewMatrix(call.loop.worldToCamera.m_Data);
        device.SetStencilState(context.depthOffStencil, 0);
        ShadowCascadeInfo cascades;
        Matrix4x4f matrices[4];
        MinMaxAABB bounds(context.receivers.min, context.receivers.max);
        RenderTexture* map = RenderShadowMaps(*context.shadowCullData, cascades, active, bounds, matrices);
        if (!map)
            CameraRenderHook::SetNoShadowsKeywords();
        else
        {
            params.SetVectorParamByName("_LightShadowData", Vector4f(1.0f - strength, 0.0f, 0.0f, 0.0f));
            if (type == kLightTypeDirectional)
            {
                params.SetMatrixParamByName("_World2Shadow", matrices[0]);
                SetCascadedShadowParams(matrices, cascades.splitDistances, cascades.splitSpheres);
                shadowTexture = plb::CollectDirectionalShadow(call, light, map, shadowMode, soft);
            }
            else
            {
                if (type == kLightSpot)
                    params.SetMatrixParamByName("_World2Shadow", matrices[0]);
                shadowTexture = map;
            }
            if (material)
                material->SetTexture(plb::g_ShadowMapTexture, shadowTexture);
            const float dx = shadowTexture ? 0.5f / float(shadowTexture->GetWidth()) : 0.0f;
            const float dy = shadowTexture ? 0.5f / float(shadowTexture->GetHeight()) : 0.0f;
            params.SetVectorParamByName("_ShadowOffsets0", Vector4f(-dx, -dy, 0.0f, 0.0f));
            params.SetVectorParamByName("_ShadowOffsets1", Vector4f(dx, -dy, 0.0f, 0.0f));
            params.SetVectorParamByName("_ShadowOffsets2", Vector4f(-dx, dy, 0.0f, 0.0f));
            params.SetVectorParamByName("_ShadowOffsets3", Vector4f(dx, dy, 0.0f, 0.0f));
            plb::SetLightBufferActive(*context.lightBuffer, context.target, 0);
        }
    }

    plb::RestoreViewProjectionAndPlanes(*context.savedMatrices);
    device.SetInverseScale(1.0f);

    const bool local = type == kLightSpot || type == kLightPoint;
    const uint32_t cullingBits = LightCullingStencilBits(light.GetCullingMask(), *context.layers);
    const Matrix4x4f localToWorld = light.GetLocalToWorldMatrixNoScale();
    const bool marking = lightClass == 0 && local && !active.intersectsNear && !active.intersectsFar;
    if (marking)
    {
        if (Material* empty = GetDefaultEmptyMaterial())
            empty->SetPass(0);
        GfxBlendState noColour;
        noColour.renderTargetWriteMask = 0;
        device.SetBlendState(device.CreateBlendState(noColour), 0.0f);
        GfxRasterState raster;
        raster.cullMode = kCullOff;
        device.SetRasterState(device.CreateRasterState(raster));
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = kFuncLEqual;
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetStencilState(plb::StencilState(device, 0xFF, 0x10, cullingBits ? kFuncNotEqual : kFuncAlways,
                                                 kStencilOpKeep, kStencilOpKeep, kStencilOpInvert),
                               int(cullingBits | 0xC0u));
        DrawLightShape(call, active, position, localToWorld, asQuad);
        GfxBlendState allColour;
        device.SetBlendState(device.CreateBlendState(allColour), 0.0f);
    }

    const bool dual = context.lightmapsMode == kDualLightmapsMode;
    const int passCount = (lightClass == 0 || (lightClass == 1 && !dual)) ? 1 : 2;
    const Vector4f& f = context.fade;
    for (int p = 0; p < passCount && material; ++p)
    {
        if (p == 0 || lightClass == 0)
        {
            params.SetVectorParamByName("vorel_LightmapFade", Vector4f(f.x, f.y, 0.0f, 0.0f));
            params.SetVectorParamByName("_LightShadowData", Vector4f(1.0f - strength, f.y, f.z, f.w));
        }
        else
        {
            params.SetVectorParamByName("vorel_LightmapFade", f);
            params.SetVectorParamByName("_LightShadowData", Vector4f(1.0f - strength, f.y, 0.0f, 0.0f));
        }
        if (Tintscript::PropertySheet* sheet = material->EnsurePropertySheet())
            if (Tintscript::TexEnv* env = sheet->GetTexEnv(plb::g_LightTexture0))
                env->SetMipBias(-8.0f);
        const int pass = material->GetPassCount() >= 2 && hdr ? 1 : 0;
        material->SetPass(pass);

        uint32_t readMask = (lightClass == 0 ? 0x80u : 0xC0u) + (p == 1 ? 0x20u : 0u) + cullingBits;
        uint32_t reference = lightClass == 0 ? 0x80u : (p == 0 ? 0xC0u : 0x80u);
        uint32_t writeMask = 0xFFu;
        int op = kStencilOpKeep;
        if (marking)
        {
            readMask |= 0x10u;
            reference |= 0x10u;
            writeMask = 0x10u;
            op = kStencilOpZero;
        }
        device.SetStencilState(plb::StencilState(device, uint8_t(readMask), uint8_t(writeMask), kFuncEqual, op, op, op),
                               int(reference));
        if (local && active.intersectsNear && !active.intersectsFar)
            plb::SetDepthAndCull(device, kFuncGreater, kCullFront);
        else
            plb::SetDepthAndCull(device, kFuncLEqual, kCullBack);
        DrawLightShape(call, active, position, localToWorld, asQuad);
    }

    if (mainLight)
        return shadowTexture;
    pool.ReleaseTempBuffer(shadowTexture);
    return nullptr;
}

void RenderPrePassLighting(PrePassLoopCall& call, const ActiveLights& lights, RenderTexture* target,
                           TextureID depthTextureID, RenderTexture* normals, RenderTexture*& lightBuffer,
                           const Vector4f& fade, const LightingLayers& layers, const PrePassReceiverBounds& receivers,
                           RenderTexture*& mainShadow)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *call.loop.camera;
    mainShadow = nullptr;
    if (!plb::g_LateNamesInterned)
    {
        plb::g_LateNamesInterned = true;
        plb::g_CameraDepthTexture = FastPropertyName("_CameraDepthTexture");
        plb::g_CameraNormalsTexture = FastPropertyName("_CameraNormalsTexture");
        plb::g_LightTextureB0 = FastPropertyName("_LightTextureB0");
    }
    const LightmapSettings* lightmaps = GetLightmapSettings();

    PrePassLightContext context;
    ShadowCullData working;
    if (call.loop.shadowCullData)
        working = *call.loop.shadowCullData;
    context.shadowCullData = call.loop.shadowCullData ? &working : nullptr;
    context.qualityShadows = GetQualityShadows();
    context.lightmapsMode = lightmaps ? lightmaps->GetLightmapsMode() : 0;
    context.lightBuffer = &lightBuffer;
    context.fade = fade;
    context.receivers = receivers;
    const Vector3f grow(0.01f, 0.01f, 0.01f);
    context.receivers.min = context.receivers.min - grow;
    context.receivers.max = context.receivers.max + grow;
    context.layers = &layers;
    context.target = target;

    GetPrePassLightingMaterial();
    for (int i = 0; i < 3; ++i)
        plb::LightMesh(i);

    if (Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties())
    {
        if (GetGraphicsCaps().gles.hasDepthStencilTexture && normals)
        {
            const float texelX = target ? 1.0f / float(target->GetWidth()) : 1.0f / float(normals->GetWidth());
            const float texelY = target ? 1.0f / float(target->GetHeight()) : 1.0f / float(normals->GetHeight());
            globals->SetTextureByID(plb::g_CameraDepthTexture, depthTextureID, normals->GetWidth(),
                                    normals->GetHeight(), texelX, texelY, 1.0f, 1.0f);
        }
        globals->SetTexture(plb::g_CameraNormalsTexture, normals);
    }

    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetInverseScale(1.0f);
    GfxStencilState off;
    const DeviceStencilState* depthOff = device.CreateStencilState(off);
    context.depthOffStencil = depthOff;
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    context.savedMatrices = &saved;
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity.m_Data);

    const size_t count = lights.lights.size();
    const size_t firstOther = lights.hasMainDirectional ? 1 : 0;
    for (size_t i = firstOther; i < count; ++i)
        if (lights.lights[i].onScreen && lights.lights[i].light)
            RenderPrePassLight(call, context, lights.lights[i], false);
    if (lights.hasMainDirectional && count > 0 && lights.lights[0].light)
        if (RenderTexture* shadow = RenderPrePassLight(call, context, lights.lights[0], true))
        {
            CameraRenderLoop::AddTemporaryTexture(call.loop, shadow);
            mainShadow = shadow;
        }

    CameraRenderHook::SetNoShadowsKeywords();
    const bool dual = context.lightmapsMode == kDualLightmapsMode;
    int fadeIndex = -1;
    if (IsBuiltinVectorParam("vorel_LightmapFade", fadeIndex))
        device.GetBuiltinParamValues().SetVectorParam(
            fadeIndex, Vector4f(fade.x, fade.y, dual ? fade.z : 1.0f, dual ? fade.w : 1.0f));
    device.SetStencilState(depthOff, 0);

    if (!lightBuffer)
    {
        RenderTexture* small =
            GetRenderBufferManager().GetTempBuffer(16, 16, kDepthFormatNone, kRTFormatARGB32, 0,
                                                   kTempBufferReadWriteDefault, 1);
        if (small)
        {
            RenderTexture::SetActive(small);
            const float v = camera.GetUsingHDR() ? 0.0f : 1.0f;
            const float clear[4] = {v, v, v, v};
            device.Clear(kGfxClearColor, clear, 1.0f, 0);
            lightBuffer = small;
        }
    }

    RestoreDeviceMatrices(saved);
    device.SetWireframe(wireframe);
}

void InitPrePassPropertyNames()
{
    plb::g_LightPos = FastPropertyName("_LightPos");
    plb::g_LightDir = FastPropertyName("_LightDir");
    plb::g_LightColor = FastPropertyName("_LightColor");
    plb::g_LightTexture0 = FastPropertyName("_LightTexture0");
    plb::g_LightAsQuad = FastPropertyName("_LightAsQuad");
    plb::g_ShadowMapTexture = FastPropertyName("_ShadowMapTexture");
    FastPropertyName("_LightBuffer");
    ShaderKeywordMap::Create("HDR_LIGHT_PREPASS_ON");
    for (int& id : plb::g_MeshIDs)
        id = 0;
}
