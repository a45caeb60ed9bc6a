#pragma once

// Linking procedural materials: every material waiting for a link is linked by the kit's linker in
// one pass into one binary with exactly the wanted outputs and channel layouts, and each linked
// material receives the shared record (linked bytes, kit handle, number of sharers).
//
// The linking works on the records below: a material's link state (its flags, archive, prototype,
// inputs and output textures) and an output texture's link state. Only one PackSubstances runs at
// a time (the caller holds the linking mutex).

#include "Platform/ProceduralKit/ProcKit.h"
#include "Runtime/ProceduralMaterials/SubstanceInput.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class SubstanceArchive;

// Flags of a procedural material that linking reads and writes.
enum SubstanceMaterialFlags : uint32_t
{
    kSubstanceFixedOutputSizeAndSeed = 0x0020, // "$outputsize" and "$randomseed" fixed at link
    kSubstanceArchiveOwnsLinkedData = 0x0080,
    kSubstanceDisabled = 0x0800,
};

// Whether the input is one of those kSubstanceFixedOutputSizeAndSeed fixes at link: "$outputsize"
// or "$randomseed".
bool IsSubstanceFixedInputName(const std::string& name);

// The link fields of one output texture. The texture identifier has a package half (as stored) and
// a link half (the output's UID in the linked binary); so has the alpha source's identifier.
struct SubstanceTextureLink
{
    uint32_t packageUID = 0;
    uint32_t linkUID = 0;
    uint32_t preShuffleUID = 0;
    int32_t alphaSource = 0;
    uint32_t alphaSourcePackageUID = 0;
    uint32_t alphaSourceLinkUID = 0;
    bool alphaSourceIsGrayscale = false;
    int32_t mipmaps = 0;
    int32_t lightmapFormat = 0;
    int32_t textureFormat = 0; // the run-time texture format (engine numbering)
};

// The linked binary shared by the materials of one link.
struct SubstanceLinkedData
{
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    ProcKitHandle* handle = nullptr;
    int count = 0;
    bool privateBytes = false; // false: the bytes are an archive's saved buffer
};

// The link state of one procedural material.
struct SubstanceMaterialLink
{
    std::string name;
    int32_t instanceID = 0;
    uint32_t flags = 0;
    SubstanceArchive* archive = nullptr;
    SubstanceLinkedData* linkedData = nullptr;
    std::string prototypeName;
    std::vector<SubstanceInput> inputs;
    std::vector<SubstanceTextureLink*> textures;
};

// Channel descriptor block of a texture and the kit's output format code of a texture format.
ProcKitChannelBlock BuildSubstanceChannelBlock(const SubstanceTextureLink& texture);
uint32_t SubstanceOutputFormatCode(int32_t textureFormat);

// Gives each texture its shuffled output; 0 or the kit's error code.
int ShuffleOutputs(ProcKitLinkerHandle* linker, std::vector<SubstanceTextureLink*>& textures,
                   std::vector<SubstanceInput>& inputs);

// Links the listed materials (each with a resolved archive); afterwards each has linked data or
// carries kSubstanceDisabled. kitContext is the system's kit context used for the handle.
void PackSubstances(const std::vector<SubstanceMaterialLink*>& materials, ProcKitContext* kitContext);

// Drops the material's share of its linked data; the last sharer releases the handle and frees
// the record with its private bytes.
void ReleaseSubstanceLinkedData(SubstanceMaterialLink& material);
