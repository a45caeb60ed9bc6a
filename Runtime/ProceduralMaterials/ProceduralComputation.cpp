// One computation pass of a procedural material on the worker: push the changed inputs, select the
// needed outputs, let the kit compute, and answer its image-input requests. The pass holds the
// (recursive) input mutex while it reads values and changes flags, so that a value applied by a
// script meanwhile is neither torn nor loses its Modified flag.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace
{
bool IsFixedAtLink(const ProceduralMaterial& material, const SubstanceInput& input)
{
    return material.HasFlag(kSubstanceFixedOutputSizeAndSeed) && IsSubstanceFixedInputName(input.name);
}

// Engine format and 16-bit channel count (0: 8-bit) of a request's pixel format; false when unsupported.
bool MapRequestFormat(uint8_t code, TextureFormat& format, int& channels16)
{
    channels16 = 0;
    switch (code)
    {
    case 0: format = kTexFormatRGBA32; return true;
    case 1: format = kTexFormatDXT1; return true;
    case 8: format = kTexFormatRGB24; return true;
    case 9: format = kTexFormatDXT3; return true;
    case 12: format = kTexFormatAlpha8; return true;
    case 16: format = kTexFormatRGBA32; channels16 = 4; return true;
    case 17: format = kTexFormatDXT5; return true;
    case 24: format = kTexFormatRGB24; channels16 = 3; return true;
    default: return false;
    }
}
} // namespace

bool ProceduralMaterial::StartComputation(std::map<ProceduralTexture*, SubstanceOutputTexture>& outputs)
{
    if (IsDisabled())
        return true;
    SubstanceSystem* system = GetSubstanceSystem();
    ProcKitHandle* handle = GetSubstanceHandle();
    if (!system || !handle)
        return false;
    system->SelectBudgetMaterial();

    std::set<uint32_t> available;
    if (LoadFromCache(available))
    {
        MutexLock lock(GetSubstanceInputMutex());
        for (SubstanceInput& input : m_Link.inputs)
            input.flags &= ~uint32_t(kSubstanceInputMustPush);
        return true;
    }
    std::set<uint32_t> affected;
    bool changed = false;
    {
        MutexLock lock(GetSubstanceInputMutex());
        ApplyInputs(changed, 0, affected);
        if (IsReadable())
            for (ProceduralTexture* texture : m_ResolvedTextures)
                if (texture)
                    affected.insert(texture->GetPackageUID());
        ApplyOutputs(changed, 0, affected, available);
        ApplyInputs(changed, 1, affected);
        ApplyOutputs(changed, 1, affected, available);
    }
    if (IsReadable() || changed)
    {
        if (ProcKitHandleStart(handle, 0) != 0)
            VOREL_ERROR_OBJECT("Failed to start substance computation", m_Link.instanceID);
        ProcKitHandleFinish(handle);
        SubstanceRenderJob* job = system->GetCurrentJob();
        SaveToCache(job ? job->outputs : outputs, available);
        return true;
    }
    ProcKitHandleFinish(handle);
    return false;
}

void ProceduralMaterial::ApplyInputs(bool& changed, int mode, std::set<uint32_t>& affected)
{
    MutexLock lock(GetSubstanceInputMutex());
    ProcKitHandle* handle = GetSubstanceHandle();
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Link.inputs)
    {
        const bool isImage = input.internalType == kSubstanceInternalTypeImage;
        const size_t thisImage = imageIndex;
        if (isImage)
            ++imageIndex;
        if (IsFixedAtLink(*this, input))
            continue;
        if (mode == 1)
        {
            if (input.flags & (kSubstanceInputModified | kSubstanceInputCached))
            {
                if (!(input.flags & kSubstanceInputNoHint) &&
                    ProcKitHandlePushInput(handle, kProcKitHint, input.internalIndex, uint32_t(input.internalType), nullptr,
                                           nullptr) != 0)
                    VOREL_ERROR_OBJECT("Failed to apply substance input as hint", m_Link.instanceID);
                changed = true;
                input.flags &= ~uint32_t(kSubstanceInputModified);
            }
            if (input.flags & kSubstanceInputMustPush)
            {
                changed = true;
                input.flags &= ~uint32_t(kSubstanceInputMustPush);
            }
            continue;
        }
        if (!(input.flags & (kSubstanceInputModified | kSubstanceInputMustPush)))
            continue;
        const void* value = nullptr;
        int32_t integers[4];
        switch (input.internalType)
        {
        case 0: case 1: case 2: case 3: value = input.value.scalar; break;
        case 4: case 8: case 9: case 10:
            for (int c = 0; c < 4; ++c)
                integers[c] = SubstanceTruncateToInt(input.value.scalar[c]);
            value = integers;
            break;
        case kSubstanceInternalTypeImage:
            if (thisImage < m_TextureInputs.size())
                value = m_TextureInputs[thisImage].record;
            else
                VOREL_ERROR_OBJECT("failed to apply substance input image", m_Link.instanceID);
            break;
        default: VOREL_ERROR_OBJECT("unsupported substance input type", m_Link.instanceID); break;
        }
        if (value && ProcKitHandlePushInput(handle, kProcKitPushValue, input.internalIndex, uint32_t(input.internalType),
                                            value, nullptr) != 0)
            VOREL_ERROR_OBJECT("Failed to apply substance input", m_Link.instanceID);
        affected.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
}

void ProceduralMaterial::ApplyOutputs(bool& changed, int mode, std::set<uint32_t>& affected,
                                      const std::set<uint32_t>& available)
{
    if (mode == 0)
        for (ProceduralTexture* texture : m_ResolvedTextures)
            if (texture && texture->GetUploadedWidth() == 0)
            {
                affected.insert(texture->GetPackageUID());
                changed = true;
            }
    SubstanceSystem* system = GetSubstanceSystem();
    std::map<uint32_t, ProceduralTexture*>& map = system->GetUIDToTextureMap();
    map.clear();
    if (m_ResolvedTextures.empty())
    {
        affected.clear();
        changed = false;
        return;
    }
    std::vector<uint32_t> uids;
    for (ProceduralTexture* texture : m_ResolvedTextures)
        if (texture && affected.count(texture->GetPackageUID()) && !available.count(texture->GetPackageUID()))
        {
            map[texture->GetLinkUID()] = texture;
            uids.push_back(texture->GetLinkUID());
        }
    if (uids.empty())
    {
        affected.clear();
        changed = false;
        return;
    }
    const uint32_t flags = mode == 0 ? kProcKitSelectCompute : (kProcKitSelectCompute | kProcKitHint);
    if (ProcKitHandleSelectOutputs(GetSubstanceHandle(), flags, uids.data(), uint32_t(uids.size()), 0) != 0)
        VOREL_ERROR_OBJECT("Failed to apply substance texture outputs", m_Link.instanceID);
}

void ProceduralMaterial::ApplyTextureInput(uint32_t inputIndex, ProcKitImageRequest* request)
{
    size_t k = 0;
    bool found = false;
    {
        MutexLock lock(GetSubstanceInputMutex());
        for (const SubstanceInput& input : m_Link.inputs)
        {
            if (input.internalType == kSubstanceInternalTypeImage && input.internalIndex == inputIndex)
            {
                found = true;
                break;
            }
            if (input.internalType == kSubstanceInternalTypeImage)
                ++k;
        }
    }
    if (!found || k >= m_TextureInputs.size() || !request)
    {
        VOREL_ERROR_OBJECT("Failed to push Substance texture input", m_Link.instanceID);
        return;
    }
    TextureFormat format;
    int channels16;
    if (!MapRequestFormat(request->requestedFormat, format, channels16))
    {
        VOREL_ERROR_OBJECT("Failed to push Substance texture input : unsupported format", m_Link.instanceID);
        return;
    }
    SubstanceTextureInputSlot& slot = m_TextureInputs[k];
    ProcKitImageRequest& kept = *slot.record;
    const int width = int(request->requestedWidth), height = int(request->requestedHeight);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    {
        VOREL_ERROR_OBJECT("Failed to push Substance texture input", m_Link.instanceID);
        return;
    }
    if (!slot.image || kept.requestedWidth != request->requestedWidth || kept.requestedHeight != request->requestedHeight ||
        kept.requestedFormat != request->requestedFormat)
    {
        kept = *request;
        kept.image.width = uint16_t(width);
        kept.image.height = uint16_t(height);
        kept.image.mipCount = request->requestedMipCount;
        kept.image.format = request->requestedFormat;
        kept.image.channelOrder = 0;
        if (!slot.image)
            slot.image = new Image();
        slot.image->ReformatImage(width, height, format);
        if (slot.buffer)
            VOREL_FREE(kMemSubstance, slot.buffer);
        slot.buffer = nullptr;
        if (channels16)
        {
            slot.buffer = static_cast<uint16_t*>(MemAlloc(size_t(width) * height * 2 * channels16, 16, kMemSubstance,
                                                          kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            if (!slot.buffer)
            {
                VOREL_ERROR("Could not allocate memory for textureInput.buffer (ApplyTextureInput)");
                return;
            }
            kept.image.data = slot.buffer;
        }
        else
            kept.image.data = slot.image->GetImageData();
    }

    Texture2D* source = slot.sourceTextureID ? InstanceIDToObjectOfClass<Texture2D>(slot.sourceTextureID) : nullptr;
    ColorRGBA32 fill = {255, 255, 255, 255};
    bool filled = false;
    if (source)
    {
        if (source->ExtractImage(slot.image, 0))
        {
            slot.image->FlipImageY();
            filled = true;
        }
        else
        {
            VOREL_ERROR_OBJECT("Incorrect ProceduralMaterial input", m_Link.instanceID);
            if (!source->GetRawImageData())
                VOREL_ERROR_OBJECT("ProceduralMaterial: Unexpected error (Texture input is not in RAM)", source->GetInstanceID());
            else
                VOREL_ERROR_OBJECT("ProceduralMaterial: Texture input is compressed in a format that cannot be decompressed; "
                                   "store the texture uncompressed",
                                   source->GetInstanceID());
            fill = ColorRGBA32{255, 0, 0, 255};
        }
    }
    if (!filled)
        slot.image->ClearImage(fill, kClearColorAlpha);
    if (channels16)
    {
        const size_t count = size_t(width) * height * channels16;
        const uint8_t* bytes = slot.image->GetImageData();
        for (size_t i = 0; i < count; ++i)
            slot.buffer[i] = uint16_t(bytes[i] * 257);
    }
    *request = kept;
}
