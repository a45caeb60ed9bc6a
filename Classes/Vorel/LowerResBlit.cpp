#include "Classes/Vorel/LowerResBlit.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#if VOREL_HAS_SCRIPTING
#include "Runtime/Camera/ImageFilters.h"
#endif
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstring>

// The scaling of a display's target texture onto its system back buffer: the blit texture is
// copied over the whole back buffer with the image filters' blit (builds with the material
// assets, when the built-in copy shader is loaded), else drawn as a fixed-function full-screen
// quad.
namespace LowerResBlitDetail
{
LowerResBlitTexture* gBlitTexture = nullptr;
// One fixed-function stage that outputs the texture (colour and alpha), made on the first blit.
TextureCombinersHandle* gBlitCombiners = nullptr;

void BlitFullScreen(GfxDevice& device, TextureID texture, int width, int height)
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device.SetWorldMatrix(kIdentity);
    device.SetViewMatrix(kIdentity);
    device.SetProjectionMatrix(kIdentity);
    device.SetViewport(0, 0, width, height);
    device.DisableScissor();
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = kFuncDisabled;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    if (!gBlitCombiners)
    {
        // Source 1 is the stage's texture; operation 0 passes it through.
        TextureStageDescGLES stage = {};
        stage.dimension = kTexDim2D;
        stage.colorCombiner = stage.alphaCombiner = (int)MakeCombinerDescriptorGLES(0, 1, 0, 0, 0, 1);
        gBlitCombiners = device.CreateTextureCombiners(1, &stage);
    }
    TexEnvData env;
    memset(&env, 0, sizeof(env));
    env.textureID = texture;
    env.flags = (uint16_t)(kTexDim2D | 0x100);
    memcpy(env.matrix, kIdentity, sizeof(kIdentity));
    const Vector4f white(1.0f, 1.0f, 1.0f, 1.0f);
    const TextureStageSet stages = {1, &env, &white, gBlitCombiners};
    // The ES devices take texture stages through the threadable interface.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
        threadable->SetTexturesThreadable(stages);
    else
        device.SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0f);
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateTexCoordAll(0.0f, 0.0f, 0.0f);
    device.ImmediateVertex(-1.0f, -1.0f, 0.0f);
    device.ImmediateTexCoordAll(0.0f, 1.0f, 0.0f);
    device.ImmediateVertex(-1.0f, 1.0f, 0.0f);
    device.ImmediateTexCoordAll(1.0f, 1.0f, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.0f);
    device.ImmediateTexCoordAll(1.0f, 0.0f, 0.0f);
    device.ImmediateVertex(1.0f, -1.0f, 0.0f);
    device.ImmediateEnd();
}
}

using namespace LowerResBlitDetail;

LowerResBlitTexture::LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

void LowerResBlitTexture::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    SetTexelSize(width > 0 ? 1.0f / (float)width : 1.0f, height > 0 ? 1.0f / (float)height : 1.0f);
}

TextureID LowerResBlitTexture::EnsureTextureID()
{
    if (m_TexID == 0 && IsGfxDeviceCreated())
        m_TexID = GetCurrentGfxDeviceForTexture().CreateTextureID();
    return m_TexID;
}

LowerResBlitTexture* GetLowerResBlitTexture()
{
    if (gBlitTexture)
        return gBlitTexture;
    void* record = AllocateObjectRecord(sizeof(LowerResBlitTexture), kMemTexture);
    if (!record)
        return nullptr;
    LowerResBlitTexture* texture = new (record) LowerResBlitTexture(kMemTexture, kCreateObjectDefault);
    Object::AllocateInstanceID(*texture);
    texture->Reset();
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    texture->SetHideFlags(13);
    gBlitTexture = texture;
    return texture;
}

void BlitTargetToSystem(unsigned texture, unsigned renderW, unsigned renderH, unsigned systemW, unsigned systemH)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderManager& rm = GetRenderManager();
    const Rectf savedRect = rm.GetWindowRect();
    const RectInt savedPixelRect = rm.GetWindowPixelRect();
    const Rectf systemRect(0.0f, 0.0f, (float)systemW, (float)systemH);
    rm.SetWindowRect(systemRect);
    rm.SetWindowPixelRect(RectRoundToInt(systemRect));
    LowerResBlitTexture* blit = GetLowerResBlitTexture();
    if (!blit || blit->EnsureTextureID() == 0)
    {
        rm.SetWindowRect(savedRect);
        rm.SetWindowPixelRect(savedPixelRect);
        return;
    }
    GLTextureNameMap::Register(blit->GetTextureID(), (NativeHandle)texture);
    blit->SetSize((int)renderW, (int)renderH);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(kGfxClearColor, clear, 0.0f, 0);
    // The all-zero raster description.
    GfxRasterState raster;
    raster.cullMode = 0;
    raster.depthBias = 0;
    raster.slopeScaledDepthBias = 0.0f;
    device.SetRasterState(device.CreateRasterState(raster));
#if VOREL_HAS_SCRIPTING
    if (!ImageFilters::Blit(blit, nullptr))
        BlitFullScreen(device, blit->GetTextureID(), (int)systemW, (int)systemH);
#else
    BlitFullScreen(device, blit->GetTextureID(), (int)systemW, (int)systemH);
#endif
    rm.SetWindowRect(savedRect);
    rm.SetWindowPixelRect(savedPixelRect);
}
