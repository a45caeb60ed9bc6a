#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <vector>

namespace ImageFiltersDetail
{
ImageFilterChainState g_Chain;
int g_CopyMaterialID = 0;
bool g_RefusalLogged = false;

const FastPropertyName& MainTex()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

// The entry's component position on its game object; -1 when it has none.
int ComponentIndex(const ImageFilter& entry)
{
    const Component* component = dynamic_cast<const Component*>(entry.behaviour);
    const GameObject* gameObject = component ? component->GetGameObjectPtr() : nullptr;
    return gameObject ? gameObject->GetComponentIndex(component) : -1;
}

bool CanRunFilters()
{
    return RenderTexture::IsSupported() && GetGraphicsCaps().npotRT > 0;
}

bool IsLinearChain()
{
    return GetActiveColorSpace() == 1;
}

// The camera on the game object of the list's first filter (0 when none).
int FindCameraID(const std::vector<ImageFilter>& list)
{
    for (const ImageFilter& entry : list)
    {
        const Component* component = dynamic_cast<const Component*>(entry.behaviour);
        const GameObject* gameObject = component ? component->GetGameObjectPtr() : nullptr;
        if (const Camera* camera = gameObject ? gameObject->QueryComponent<Camera>() : nullptr)
            return camera->GetInstanceID();
    }
    return 0;
}

// Returns each distinct texture once; null entries and the kept ones are skipped.
void ReleaseDistinct(std::initializer_list<RenderTexture*> textures, const RenderTexture* keepA,
                     const RenderTexture* keepB, const RenderTexture* keepC)
{
    std::vector<RenderTexture*> released;
    for (RenderTexture* texture : textures)
    {
        if (!texture || texture == keepA || texture == keepB || texture == keepC)
            continue;
        if (std::find(released.begin(), released.end(), texture) != released.end())
            continue;
        released.push_back(texture);
        GetRenderBufferManager().ReleaseTempBuffer(texture);
    }
}

Material* CopyMaterial()
{
    if (Material* material = static_cast<Material*>(InstanceIDToObjectNoLock(g_CopyMaterialID)))
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    if (!shader)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 13);
    g_CopyMaterialID = material ? material->GetInstanceID() : 0;
    return material;
}

uint32_t TargetFlagsForActive()
{
    const RenderTexture* active = static_cast<const RenderTexture*>(GetGfxDevice().GetActiveRenderTexture());
    return active && active->GetAntiAliasing() > 1 ? uint32_t(kRTActiveResolve) : 0u;
}
} // namespace ImageFiltersDetail

using namespace ImageFiltersDetail;

const ImageFilterChainState& GetImageFilterChainState()
{
    return g_Chain;
}

Material* GetBlitCopyMaterial()
{
    return static_cast<Material*>(InstanceIDToObjectNoLock(g_CopyMaterialID));
}

void ResetImageFilterRefusalMessage()
{
    g_RefusalLogged = false;
}

void ImageFilters::Add(ImageFilters& filters, const ImageFilter& entry)
{
    DynamicArray<ImageFilter>& list = entry.opaque ? filters.afterOpaque : filters.final;
    const int index = ComponentIndex(entry);
    size_t insertAt = 0;
    for (size_t i = list.size(); i > 0; --i)
        if (ComponentIndex(list[i - 1]) <= index)
        {
            insertAt = i;
            break;
        }
    list.push_back(entry);
    for (size_t i = list.size() - 1; i > insertAt; --i)
        list[i] = list[i - 1];
    list[insertAt] = entry;
}

namespace
{
void RemoveFrom(DynamicArray<ImageFilter>& list, const ImageFilter& entry)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].behaviour == entry.behaviour && list[i].callback == entry.callback)
            continue;
        list[kept++] = list[i];
    }
    list.resize_uninitialized(kept);
}
}  // namespace

void ImageFilters::Remove(ImageFilters& filters, const ImageFilter& entry)
{
    RemoveFrom(filters.afterOpaque, entry);
    RemoveFrom(filters.final, entry);
}

RenderTexture* ImageFilters::GetTempFilterTexture(bool depth, bool hdr, bool linear, int antiAliasing, bool halfWidth,
                                                  bool halfHeight)
{
    const GfxDevice& device = GetGfxDevice();
    const int colorFormat = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    const int readWrite = linear && !hdr ? kTempBufferReadWriteSRGB : kTempBufferReadWriteLinear;
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(halfWidth ? -2 : -1, halfHeight ? -2 : -1, depth ? kDepthFormat24 : 0,
                                               colorFormat, 0, readWrite, antiAliasing);
    if (texture)
        texture->CorrectVerticalTexelSize(true);
    return texture;
}

void ImageFilters::Prepare(ImageFilters& filters, bool opaqueTexture, bool hdr, int antiAliasing)
{
    if (!filters.HasAny() && !opaqueTexture)
        return;
    if (!CanRunFilters())
    {
        if (!g_RefusalLogged)
        {
            g_RefusalLogged = true;
            VOREL_ERROR("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    const bool linear = IsLinearChain();
    filters.firstTexture = GetTempFilterTexture(true, hdr, linear, antiAliasing, false, false);
    bool hdr2 = hdr;
    for (const ImageFilter& entry : filters.afterOpaque)
        if (entry.transformsToLDR)
            hdr2 = false;
    filters.secondTexture = GetTempFilterTexture(false, hdr2, linear, antiAliasing, false, false);
}

RenderTexture* ImageFilters::ReplaceWithLDR(ImageFilters& filters, RenderTexture* texture, bool linear)
{
    if (!texture)
        return nullptr;
    RenderTexture* replacement = GetTempFilterTexture(false, false, linear, 1, false, false);
    GetRenderBufferManager().ReleaseTempBuffer(texture);
    if (texture == filters.firstTexture)
        filters.firstTexture = replacement;
    else if (texture == filters.secondTexture)
        filters.secondTexture = replacement;
    return replacement;
}

void ImageFilters::ReleaseFilterTexture(ImageFilters& filters, RenderTexture*& texture)
{
    if (!texture)
        return;
    GetRenderBufferManager().ReleaseTempBuffer(texture);
    if (texture == filters.firstTexture)
        filters.firstTexture = nullptr;
    if (texture == filters.secondTexture)
        filters.secondTexture = nullptr;
    texture = nullptr;
}

void ImageFilters::GetTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    GfxDevice& device = GetGfxDevice();
    if (!texture)
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return;
    }
    if (!texture->IsCreated())
        texture->Create();
    color = texture->GetColorSurfaceHandle();
    depth = texture->GetDepthSurfaceHandle();
    RenderTexture* source = g_Chain.source;
    if (g_Chain.inFilter && texture == g_Chain.destination && source && source != texture &&
        source->GetWidth() == texture->GetWidth() && source->GetHeight() == texture->GetHeight())
    {
        if (!source->IsCreated())
            source->Create();
        depth = source->GetDepthSurfaceHandle();
    }
}

void ImageFilters::SetRenderTarget(RenderTexture* texture, uint32_t flags)
{
    RenderSurfaceHandle color = nullptr, depth = nullptr;
    GetTargetSurfaces(texture, color, depth);
    RenderTexture::SetActiveBuffers(1, &color, depth, texture, 0, -1, flags);
    RenderTexture::SetSRGBWriteForActive(texture);
}

void ImageFilters::RenderImageFilters(ImageFilters& filters, RenderTexture* destination, bool opaqueTexture,
                                      bool afterOpaqueStage, bool grabbed, bool hdr)
{
    if (!CanRunFilters())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool linear = IsLinearChain();
    filters.lastOutput = static_cast<RenderTexture*>(device.GetActiveRenderTexture());

    RenderTexture* source;
    RenderTexture* target = destination;
    if (afterOpaqueStage)
    {
        source = filters.firstTexture;
        if (opaqueTexture || (!filters.final.empty() && !grabbed))
            target = filters.secondTexture;
    }
    else
    {
        const bool second = !filters.afterOpaque.empty() && (!filters.final.empty() || opaqueTexture) &&
                            (opaqueTexture || !grabbed);
        source = second ? filters.secondTexture : filters.firstTexture;
    }

    const ImageFilterChainState saved = g_Chain;
    g_Chain.inFilter = false;
    g_Chain.source = source;
    g_Chain.destination = target;

    // The walk uses a copy: a filter may add or remove filters (itself too) while it runs.
    const DynamicArray<ImageFilter>& live = afterOpaqueStage ? filters.afterOpaque : filters.final;
    const std::vector<ImageFilter> list(live.begin(), live.end());
    const int cameraID = FindCameraID(list);
    RenderTexture* current = source;
    RenderTexture* spare = nullptr;
    RenderTexture* held = nullptr;
    bool chainHDR = hdr;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ImageFilter& entry = list[i];
        const bool last = i + 1 == list.size();
        RenderTexture* out = target;
        if (!last)
        {
            if (entry.transformsToLDR && chainHDR)
            {
                spare = ReplaceWithLDR(filters, spare, linear);
                chainHDR = false;
            }
            if (!spare)
                spare = GetTempFilterTexture(false, chainHDR, linear, 1, false, false);
            out = spare;
        }

        g_Chain.inFilter = true;
        RenderSurfaceHandle color = nullptr, depth = nullptr;
        GetTargetSurfaces(out, color, depth);
        if (color && !color->backBuffer)
            device.DiscardContents(color);
        const RenderSurfaceHandle sourceDepth = source ? source->GetDepthSurfaceHandle() : nullptr;
        if (depth && !depth->backBuffer && depth != sourceDepth)
            device.DiscardContents(depth);

        // Read before the call: a filter that destroys the camera frees this record.
        RenderTexture* first = filters.firstTexture;
        RenderTexture* second = filters.secondTexture;
        entry.callback(entry.behaviour, current, out);
        g_Chain.inFilter = false;

        if (cameraID != 0 && !InstanceIDToObjectNoLock(cameraID))
        {
            // The camera (and this record with it) is gone: return what the stage held and stop.
            ReleaseDistinct({spare, current, held, first, second},
                            target, nullptr, nullptr);
            device.SetSRGBWrite(false);
            g_Chain = saved;
            return;
        }

        if (entry.transformsToLDR && hdr && !chainHDR)
        {
            ReleaseFilterTexture(filters, current);
            held = nullptr;
            spare = nullptr;
        }
        else
        {
            held = current;
            if (held)
                held->CorrectVerticalTexelSize(true);
        }
        if (!last)
        {
            spare = held;
            current = out;
        }
    }

    if (!afterOpaqueStage && opaqueTexture && list.empty())
    {
        Blit(source, destination);
        filters.lastOutput = destination;
    }
    else if (!list.empty())
        filters.lastOutput = target;

    const RenderTexture* keepFirst = filters.firstTexture;
    const RenderTexture* keepSecond = filters.secondTexture;
    RenderTexture* heldAtEnd = list.empty() ? nullptr : held;
    ReleaseDistinct({spare, heldAtEnd}, keepFirst, keepSecond, target);

    if (!afterOpaqueStage)
    {
        if (filters.lastOutput == filters.secondTexture)
            filters.lastOutput = nullptr;
        ReleaseDistinct({filters.firstTexture, filters.secondTexture}, target, nullptr, nullptr);
        filters.firstTexture = nullptr;
        filters.secondTexture = nullptr;
    }
    device.SetSRGBWrite(false);
    g_Chain = saved;
}

bool ImageFilters::Blit(Texture* source, RenderTexture* destination)
{
    Material* material = CopyMaterial();
    if (!material)
        return false;
    BlitWithMaterial(source, destination, *material, -1, true);
    return true;
}

namespace
{
// The full-screen quad in the current immediate colour.
void EmitFullScreenQuad(GfxDevice& device, bool flipV, float uMax, float vMax)
{
    const float bottom = flipV ? vMax : 0.0f;
    const float top = flipV ? 0.0f : vMax;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateTexCoordAll(0.0f, bottom, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, top, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(uMax, top, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(uMax, bottom, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

// The quad of one blit pass. A pass that reads the colour channel gets the quad's white; one that
// does not keeps its own fixed colour, which making the pass current gave the immediate colour
// (the device feeds immediate draws from the vertex colour, which would otherwise win).
void DrawPassQuad(GfxDevice& device, const ChannelAssigns& channels, bool flipV)
{
    if (channels.GetSourceMap() & (1u << kShaderChannelColor))
        ImageFilters::DrawFullScreenQuad(device, flipV, 1.0f, 1.0f);
    else
        EmitFullScreenQuad(device, flipV, 1.0f, 1.0f);
}
} // namespace

void ImageFilters::DrawFullScreenQuad(GfxDevice& device, bool flipV, float uMax, float vMax)
{
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    EmitFullScreenQuad(device, flipV, uMax, vMax);
}

void ImageFilters::BlitWithMaterial(Texture* source, RenderTexture* destination, Material& material, int pass,
                                    bool setTarget)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t flags = TargetFlagsForActive();
    if (flags != 0 || setTarget)
        SetRenderTarget(destination, flags);
    bool flip = false;
    if (source)
    {
        if (material.HasProperty(MainTex()))
            material.SetTexture(MainTex(), source);
        flip = source->GetTexelSizeY() < 0.0f;
    }
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
    const int passCount = material.GetPassCount();
    if (pass == -1)
    {
        for (int p = 0; p < passCount; ++p)
            if (const ChannelAssigns* channels = material.SetPass(p))
                DrawPassQuad(device, *channels, flip);
    }
    else if (pass >= 0 && pass < passCount)
    {
        if (const ChannelAssigns* channels = material.SetPass(pass))
            DrawPassQuad(device, *channels, flip);
    }
    else
        VOREL_ERROR("Invalid pass number for Graphics.Blit");
    RestoreDeviceMatrices(saved);
}

void Graphics::Internal_BlitMultiTap(Texture* source, RenderTexture* destination, Material& material,
                                     const Vector2f* offsets, int offsetCount)
{
    GfxDevice& device = GetGfxDevice();
    ImageFilters::SetRenderTarget(destination, TargetFlagsForActive());
    float texelWidth = 0.0f, texelHeight = 0.0f;
    bool flip = false;
    if (source)
    {
        if (material.HasProperty(MainTex()))
            material.SetTexture(MainTex(), source);
        flip = source->GetTexelSizeY() < 0.0f;
        texelWidth = source->GetDataWidth() > 0 ? 1.0f / float(source->GetDataWidth()) : 0.0f;
        texelHeight = source->GetDataHeight() > 0 ? 1.0f / float(source->GetDataHeight()) : 0.0f;
    }
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
    const float vBottom = flip ? 1.0f : 0.0f, vTop = flip ? 0.0f : 1.0f;
    static const FastPropertyName blurOffsets("_BlurOffsets");
    const float corners[4][2] = {{0.0f, vBottom}, {0.0f, vTop}, {1.0f, vTop}, {1.0f, vBottom}};
    const float vertices[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    const int passCount = material.GetPassCount();
    for (int p = 0; p < passCount; ++p)
    {
        const Vector2f first = offsetCount > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
        material.SetColor(blurOffsets, ColorRGBA(first.x, first.y, 0.0f, vBottom));
        if (!material.SetPass(p))
            continue;
        device.ImmediateBegin(kPrimitiveQuads);
        for (int c = 0; c < 4; ++c)
        {
            for (int j = 0; j < offsetCount; ++j)
            {
                const float oy = flip ? -offsets[j].y : offsets[j].y;
                device.ImmediateTexCoord(j, corners[c][0] + offsets[j].x * texelWidth,
                                         corners[c][1] + oy * texelHeight, 0.0f);
            }
            device.ImmediateVertex(vertices[c][0], vertices[c][1], 0.1f);
        }
        device.ImmediateEnd();
    }
    RestoreDeviceMatrices(saved);
}
