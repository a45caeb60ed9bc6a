#include "Runtime/ProceduralMaterials/SubstanceLinking.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include <cmath>
#include <cstring>
#include <map>
#include <new>

namespace
{
// The renames of the push under way, written by the linker's identifier-collision callback.
struct SubstanceRename
{
    uint32_t kind, oldIdentifier, newIdentifier;
};
std::vector<SubstanceRename>* s_PushRenames = nullptr;

const char* const kOutputSizeName = "$outputsize";
const char* const kRandomSeedName = "$randomseed";


// A package's identifiers are its own across its prototypes (the package reader refuses a shared
// one), so a rename names the input or output of exactly one prototype: applied to a material of
// another prototype it matches nothing.
void ApplyRename(SubstanceMaterialLink& material, const SubstanceRename& rename)
{
    if (rename.kind == kProcKitCollisionOutput)
    {
        for (SubstanceTextureLink* texture : material.textures)
        {
            if (texture->packageUID == rename.oldIdentifier)
                texture->linkUID = rename.newIdentifier;
            if (texture->alphaSourcePackageUID == rename.oldIdentifier)
                texture->alphaSourceLinkUID = rename.newIdentifier;
        }
    }
    else if (rename.kind == kProcKitCollisionInput)
    {
        for (SubstanceInput& input : material.inputs)
            if (input.internalIdentifier == rename.oldIdentifier)
                input.runtimeIdentifier = rename.newIdentifier;
    }
}

void OnLinkerUIDCollision(ProcKitLinkerHandle*, uint32_t kind, uint32_t oldIdentifier, uint32_t newIdentifier)
{
    if (s_PushRenames)
        s_PushRenames->push_back(SubstanceRename{kind, oldIdentifier, newIdentifier});
}

void DisableAll(const std::vector<SubstanceMaterialLink*>& materials)
{
    for (SubstanceMaterialLink* m : materials)
        m->flags |= kSubstanceDisabled;
}

void* AllocateSubstance(size_t size)
{
    return MemAlloc(size ? size : 1, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void FreeLinkedRecord(SubstanceLinkedData* record)
{
    if (!record)
        return;
    if (record->handle)
        ProcKitHandleRelease(record->handle);
    if (record->privateBytes)
        VOREL_FREE(kMemSubstance, const_cast<uint8_t*>(record->bytes));
    record->~SubstanceLinkedData();
    VOREL_FREE(kMemSubstance, record);
}

// Recovers the identifiers of inputs saved without them from a private link of the package.
bool RecoverInputIdentifiers(SubstanceMaterialLink& material, ProcKitContext* kitContext)
{
    ProcKitLinkerContext* context = nullptr;
    ProcKitLinkerHandle* linker = nullptr;
    const void* bytes = nullptr;
    size_t size = 0;
    bool ok = ProcKitLinkerContextInit(&context, kProcKitLinkerVersion, kProcKitLinkerPlatform) == 0 &&
              ProcKitLinkerHandleInit(&linker, context) == 0 &&
              ProcKitLinkerPushPackage(linker, material.archive->GetBufferData(), material.archive->GetBufferSize()) == 0;
    // The kit links only selected outputs: select the material's own.
    for (const SubstanceTextureLink* texture : material.textures)
        ok = ok && ProcKitLinkerSelectOutputs(linker, 1, texture->packageUID) == 0;
    ok = ok && ProcKitLinkerLink(linker, &bytes, &size) == 0;
    if (ok)
    {
        ProcKitHandle* handle = nullptr;
        if (ProcKitHandleInit(&handle, kitContext, bytes, size, 0) == 0)
        {
            for (SubstanceInput& input : material.inputs)
            {
                ProcKitInputDesc desc;
                if (ProcKitHandleGetInputDesc(handle, input.internalIndex, &desc) == 0)
                    input.internalIdentifier = desc.identifier;
            }
            ProcKitHandleRelease(handle);
        }
    }
    if (linker)
        ProcKitLinkerHandleRelease(linker);
    if (context)
        ProcKitLinkerContextRelease(context);
    return ok;
}
} // namespace

bool IsSubstanceFixedInputName(const std::string& name) { return name == kOutputSizeName || name == kRandomSeedName; }

ProcKitChannelBlock BuildSubstanceChannelBlock(const SubstanceTextureLink& texture)
{
    const uint32_t own = texture.linkUID;
    ProcKitChannelSource r, g, b, a;
    uint32_t flag = 0;
    if (texture.lightmapFormat == 3)
    {
        r = g = b = {own, 1, 1.0f, 0.0f};
        a = {own, 0, 0.0f, 1.0f};
        flag = 1;
    }
    else if (texture.lightmapFormat == 4)
    {
        r = {own, 0, 0.0f, 1.0f};
        g = {own, 1, 1.0f, 0.0f};
        b = {own, 2, 0.0f, 1.0f};
        a = {own, 3, 0.0f, 1.0f};
        flag = 1;
    }
    else
    {
        const uint32_t alpha = texture.alphaSource != 0 && texture.alphaSourceLinkUID != 0 ? texture.alphaSourceLinkUID : own;
        r = {own, 0, 0.0f, 0.0f};
        g = {own, 1, 0.0f, 0.0f};
        b = {own, 2, 0.0f, 0.0f};
        a = {alpha, texture.alphaSourceIsGrayscale ? 0u : 3u, 0.0f, 0.0f};
    }
    ProcKitChannelBlock block;
    std::memset(&block, 0, sizeof(block));
    if (texture.textureFormat == 5)
    {
        block.channels[0] = a;
        block.channels[1] = r;
        block.channels[2] = g;
        block.channels[3] = b;
    }
    else
    {
        block.channels[0] = r;
        block.channels[1] = g;
        block.channels[2] = b;
        block.channels[3] = a;
    }
    block.useScaleBias = flag;
    return block;
}

uint32_t SubstanceOutputFormatCode(int32_t textureFormat)
{
    switch (textureFormat)
    {
    case 10: return kProcKitDXT1;
    case 12: return kProcKitDXT5;
    case 32:
    case 33: return kProcKitPVRTC4;
    case 34: return kProcKitETC1;
    default: return kProcKitRGBA8;
    }
}

int ShuffleOutputs(ProcKitLinkerHandle* linker, std::vector<SubstanceTextureLink*>& textures, std::vector<SubstanceInput>& inputs)
{
    for (SubstanceTextureLink* texture : textures)
    {
        texture->preShuffleUID = texture->linkUID;
        const ProcKitChannelBlock block = BuildSubstanceChannelBlock(*texture);
        uint32_t newUID = 0;
        const int error = ProcKitLinkerShuffleOutput(linker, &newUID, SubstanceOutputFormatCode(texture->textureFormat),
                                                     (uint32_t)texture->mipmaps, 2, &block);
        if (error != 0)
            return error;
        texture->linkUID = newUID;
        if (texture->alphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(texture->alphaSourcePackageUID))
                    input.alteredTexturesUID.insert(texture->packageUID);
    }
    return 0;
}

void PackSubstances(const std::vector<SubstanceMaterialLink*>& materials, ProcKitContext* kitContext)
{
    if (materials.empty())
        return;

    ProcKitLinkerContext* context = nullptr;
    ProcKitLinkerHandle* linker = nullptr;
    if (ProcKitLinkerContextInit(&context, kProcKitLinkerVersion, kProcKitLinkerPlatform) != 0 ||
        ProcKitLinkerContextSetCallback(context, kProcKitCallbackLinkerCollision,
                                        reinterpret_cast<ProcKitCallback>(&OnLinkerUIDCollision)) != 0 ||
        ProcKitLinkerHandleInit(&linker, context) != 0)
    {
        VOREL_ERROR("Failed to initialize substance linker");
        if (context)
            ProcKitLinkerContextRelease(context);
        DisableAll(materials);
        return;
    }
    auto releaseLinker = [&]() {
        if (linker)
            ProcKitLinkerHandleRelease(linker);
        if (context)
            ProcKitLinkerContextRelease(context);
        linker = nullptr;
        context = nullptr;
    };
    auto clearArchives = [&]() {
        for (SubstanceMaterialLink* m : materials)
            if (m->archive)
            {
                m->archive->m_Pushed = false;
                m->archive->m_LinkedPrototypes.clear();
            }
    };

    std::vector<SubstanceMaterialLink*> linked;
    // The renames of each archive's last push in this call.
    std::map<SubstanceArchive*, std::vector<SubstanceRename>> pushRenames;
    for (SubstanceMaterialLink* material : materials)
    {
        if (material->flags & kSubstanceDisabled)
            continue;
        for (SubstanceTextureLink* texture : material->textures)
            texture->linkUID = texture->packageUID;

        if (!material->inputs.empty() && material->inputs[0].internalIdentifier == 0 &&
            !RecoverInputIdentifiers(*material, kitContext))
        {
            VOREL_ERROR_OBJECT("Failed to initialize substance linker", material->instanceID);
            material->flags |= kSubstanceDisabled;
            continue;
        }
        for (SubstanceInput& input : material->inputs)
            input.runtimeIdentifier = input.internalIdentifier;
        for (SubstanceTextureLink* texture : material->textures)
            texture->alphaSourceLinkUID = texture->alphaSourcePackageUID;

        SubstanceArchive& archive = *material->archive;
        if (!archive.m_Pushed || archive.m_LinkedPrototypes.count(material->prototypeName))
        {
            std::vector<SubstanceRename>& renames = pushRenames[&archive];
            renames.clear();
            s_PushRenames = &renames;
            const int pushed = ProcKitLinkerPushPackage(linker, archive.GetBufferData(), archive.GetBufferSize());
            s_PushRenames = nullptr;
            if (pushed != 0)
            {
                VOREL_ERROR_OBJECT("Failed to pack substance (linker package push)", material->instanceID);
                material->flags |= kSubstanceDisabled;
                continue;
            }
            archive.m_Pushed = true;
        }
        // Its prototype came with the archive's last push in this call, made for it or for another
        // material of the archive: the renames of that push are its own too.
        const auto found = pushRenames.find(&archive);
        if (found != pushRenames.end())
            for (const SubstanceRename& rename : found->second)
                ApplyRename(*material, rename);
        archive.m_LinkedPrototypes.insert(material->prototypeName);

        if (const int error = ShuffleOutputs(linker, material->textures, material->inputs))
        {
            VOREL_ERROR_OBJECT(FormatString("Failed to pack substance (ShuffleOutputs, %d)", error), material->instanceID);
            material->flags |= kSubstanceDisabled;
            continue;
        }
        if (material->flags & kSubstanceFixedOutputSizeAndSeed)
            for (SubstanceInput& input : material->inputs)
            {
                if (!IsSubstanceFixedInputName(input.name))
                    continue;
                int32_t values[4];
                for (int c = 0; c < 4; ++c)
                    values[c] = SubstanceTruncateToInt(input.value.scalar[c]);
                if (ProcKitLinkerSetConstantInput(linker, input.runtimeIdentifier, values) != 0)
                    break;
            }
        linked.push_back(material);
    }

    if (!linked.empty())
    {
        if (ProcKitLinkerSelectOutputs(linker, 2, 0) != 0)
        {
            VOREL_ERROR("Failed to pack substances (linker output selection)");
            DisableAll(linked);
            linked.clear();
        }
        else
        {
            for (size_t i = linked.size(); i-- > 0;)
            {
                SubstanceMaterialLink* material = linked[i];
                for (SubstanceTextureLink* texture : material->textures)
                    if (const int error = ProcKitLinkerSelectOutputs(linker, 1, texture->preShuffleUID))
                    {
                        VOREL_ERROR_OBJECT(FormatString("Failed to pack substance (linker output select, %d)", error),
                                           material->instanceID);
                        material->flags |= kSubstanceDisabled;
                        linked.erase(linked.begin() + (ptrdiff_t)i);
                        break;
                    }
            }
        }
    }
    if (linked.empty())
    {
        clearArchives();
        releaseLinker();
        return;
    }

    void* recordMemory = AllocateSubstance(sizeof(SubstanceLinkedData));
    if (!recordMemory)
    {
        VOREL_ERROR("Could not allocate memory for Substance data (PackSubstances)");
        DisableAll(linked);
        clearArchives();
        releaseLinker();
        return;
    }
    SubstanceLinkedData* record = new (recordMemory) SubstanceLinkedData();

    SubstanceMaterialLink& first = *linked[0];
    const bool archiveOwned = linked.size() == 1 && (first.flags & kSubstanceArchiveOwnsLinkedData);
    const bool reuseSaved = archiveOwned && first.archive->IsLinkedBinaryDataSaved(first.prototypeName);
    const void* linkedBytes = nullptr;
    size_t linkedSize = 0;
    if (!reuseSaved && ProcKitLinkerLink(linker, &linkedBytes, &linkedSize) != 0)
    {
        VOREL_ERROR_OBJECT("Failed to pack substances (linker link)", first.instanceID);
        DisableAll(linked);
        FreeLinkedRecord(record);
        clearArchives();
        releaseLinker();
        return;
    }

    bool haveBytes = false;
    if (archiveOwned)
    {
        SubstanceArchive& archive = *first.archive;
        if (reuseSaved || archive.SaveLinkedBinaryData(first.prototypeName, linkedBytes, linkedSize))
        {
            record->bytes = archive.GetLinkedBinaryData(first.prototypeName);
            record->size = archive.GetLinkedBinarySize(first.prototypeName);
            haveBytes = true;
        }
        else
            VOREL_WARNING_OBJECT(FormatString("Failed to save linked package data for material %s", first.name.c_str()),
                                 first.instanceID);
    }
    if (!haveBytes)
    {
        uint8_t* copy = static_cast<uint8_t*>(AllocateSubstance(linkedSize));
        if (!copy)
        {
            VOREL_ERROR("Could not allocate memory for Substance linked data");
            DisableAll(linked);
            FreeLinkedRecord(record);
            clearArchives();
            releaseLinker();
            return;
        }
        if (linkedSize)
            std::memcpy(copy, linkedBytes, linkedSize);
        record->bytes = copy;
        record->size = linkedSize;
        record->privateBytes = true;
    }

    clearArchives();
    releaseLinker();

    if (ProcKitHandleInit(&record->handle, kitContext, record->bytes, record->size, 0) != 0)
    {
        record->handle = nullptr;
        VOREL_ERROR_OBJECT("Failed to pack substances (kit handle init)", first.instanceID);
        DisableAll(linked);
        FreeLinkedRecord(record);
        return;
    }

    for (SubstanceMaterialLink* material : linked)
    {
        bool failed = false;
        for (SubstanceInput& input : material->inputs)
        {
            input.internalIndex = (uint32_t)-1;
            ProcKitInputDesc desc;
            for (uint32_t index = 0; ProcKitHandleGetInputDesc(record->handle, index, &desc) == 0; ++index)
                if (desc.identifier == input.runtimeIdentifier)
                {
                    input.internalIndex = index;
                    break;
                }
            if (input.internalIndex == (uint32_t)-1 &&
                (!(material->flags & kSubstanceFixedOutputSizeAndSeed) || !IsSubstanceFixedInputName(input.name)))
                failed = true;
        }
        if (failed)
        {
            VOREL_ERROR_OBJECT("Failed to pack substances (SubstanceInputDesc)", material->instanceID);
            material->flags |= kSubstanceDisabled;
            continue;
        }
        material->linkedData = record;
        ++record->count;
    }
    if (record->count == 0)
        FreeLinkedRecord(record);
}

void ReleaseSubstanceLinkedData(SubstanceMaterialLink& material)
{
    SubstanceLinkedData* record = material.linkedData;
    material.linkedData = nullptr;
    if (record && --record->count <= 0)
        FreeLinkedRecord(record);
}
