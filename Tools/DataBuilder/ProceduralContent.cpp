#include "Tools/DataBuilder/ProceduralContent.h"

#include "Platform/ProceduralKit/ProcKit.h"
#include "Platform/ProceduralKit/ProcKitPackage.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceLinking.h"

#include <cstdlib>
#include <cstring>

namespace
{
// "text" without its quotes; false for anything else.
bool Unquote(const std::string& value, std::string& out)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return false;
    out = value.substr(1, value.size() - 2);
    return true;
}

// The script-facing kind of a kit input type.
int ScriptKindOfKitType(uint32_t type)
{
    switch (type)
    {
    case kProcKitFloat1: case kProcKitInt1: return 1;
    case kProcKitFloat2: case kProcKitInt2: return 2;
    case kProcKitFloat3: case kProcKitInt3: return 3;
    case kProcKitFloat4: case kProcKitInt4: return 4;
    case kProcKitImage: return kSubstanceInputTypeTexture;
    default: return 1;
    }
}

bool ReadArchivePackage(SubstanceArchive* archive, ProcKitPackage& package, std::string& error)
{
    if (!archive || archive->GetBufferSize() == 0)
    {
        error = "the material's m_SubstancePackage names no archive with a package (assign it first)";
        return false;
    }
    if (ProcKitReadPackage(archive->GetBufferData(), archive->GetBufferSize(), package) != 0)
    {
        error = "the archive's package is damaged";
        return false;
    }
    return true;
}

const ProcKitPrototype* FindPrototype(const ProcKitPackage& package, const std::string& name)
{
    for (const ProcKitPrototype& p : package.prototypes)
        if (p.name == name)
            return &p;
    return nullptr;
}

bool FillFromPrototype(ProceduralMaterial& material, const std::string& name, std::string& error)
{
    ProcKitPackage package;
    SubstanceArchive* archive = InstanceIDToObjectOfClass<SubstanceArchive>(material.GetSubstancePackage().GetInstanceID());
    if (!ReadArchivePackage(archive, package, error))
        return false;
    const ProcKitPrototype* prototype = FindPrototype(package, name);
    if (!prototype)
    {
        error = "the package has no prototype \"" + name + "\"";
        return false;
    }
    material.SetPrototypeName(name);
    std::vector<SubstanceInput>& inputs = material.GetInputs();
    inputs.clear();
    for (size_t i = 0; i < prototype->inputs.size(); ++i)
    {
        const ProcKitInputInfo& info = prototype->inputs[i];
        SubstanceInput input;
        input.name = input.label = info.name;
        input.type = ScriptKindOfKitType(info.type);
        input.internalType = int32_t(info.type);
        input.internalIdentifier = info.identifier;
        input.internalIndex = uint32_t(i);
        input.minimum = info.minimum;
        input.maximum = info.maximum;
        std::memcpy(input.value.scalar, info.defaultValue, sizeof input.value.scalar);
        const bool builtIn = info.name == kProcKitOutputSizeName || info.name == kProcKitRandomSeedName ||
                             info.name == kProcKitTimeName;
        for (const ProcKitOutputInfo& output : prototype->outputs)
        {
            bool reads = builtIn;
            for (const ProcKitParam& param : output.params)
                reads = reads || (param.fromInput && param.inputIdentifier == info.identifier);
            if (reads)
                input.alteredTexturesUID.insert(output.uid);
        }
        inputs.push_back(input);
    }
    return true;
}

ProceduralMaterial* MaterialOfTexture(ProceduralTexture& texture, std::string& error)
{
    ProceduralMaterial* material =
        InstanceIDToObjectOfClass<ProceduralMaterial>(texture.GetSubstanceMaterialPPtr().GetInstanceID());
    if (!material)
        error = "the texture's m_SubstanceMaterial names no procedural material (assign it first)";
    return material;
}

bool SetOutput(ProceduralTexture& texture, const std::string& value, std::string& error)
{
    char* end = nullptr;
    const unsigned long uid = std::strtoul(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || uid == 0 || uid > 0xFFFFFFFFul)
    {
        error = "an output identifier is a positive number";
        return false;
    }
    ProceduralMaterial* material = MaterialOfTexture(texture, error);
    if (!material)
        return false;
    ProcKitPackage package;
    if (!ReadArchivePackage(InstanceIDToObjectOfClass<SubstanceArchive>(material->GetSubstancePackage().GetInstanceID()),
                            package, error))
        return false;
    const ProcKitPrototype* prototype = FindPrototype(package, material->GetPrototypeName());
    const ProcKitOutputInfo* output = nullptr;
    for (size_t i = 0; prototype && i < prototype->outputs.size(); ++i)
        if (prototype->outputs[i].uid == uid)
            output = &prototype->outputs[i];
    if (!output)
    {
        error = "the material's prototype has no output " + value;
        return false;
    }
    texture.SetPackageUID(uint32_t(uid));
    texture.SetType(int(output->usage));
    return true;
}

// Links the material's prototype for this one output with a kit context of its own, computes it
// with the material's input values, and stores the pixels as the texture's baked data.
bool Bake(ProceduralTexture& texture, std::string& error)
{
    ProceduralMaterial* material = MaterialOfTexture(texture, error);
    if (!material)
        return false;
    SubstanceArchive* archive = InstanceIDToObjectOfClass<SubstanceArchive>(material->GetSubstancePackage().GetInstanceID());
    if (!archive || texture.GetPackageUID() == 0)
    {
        error = "a baked texture needs its material's archive and its output (assign output first)";
        return false;
    }
    texture.UpdateFormat();
    SubstanceMaterialLink link;
    link.name = material->GetName();
    link.prototypeName = material->GetPrototypeName();
    link.archive = archive;
    link.inputs = material->GetInputs();
    SubstanceTextureLink own = texture.GetLink();
    link.textures.push_back(&own);
    ProcKitContext* context = nullptr;
    if (ProcKitContextInit(&context, nullptr, kProcKitContextVersion, 0) != 0)
    {
        error = "the procedural-texture kit did not start";
        return false;
    }
    PackSubstances({&link}, context);
    bool ok = link.linkedData != nullptr;
    ProcKitImage image;
    std::memset(&image, 0, sizeof image);
    if (ok)
    {
        ProcKitHandle* handle = link.linkedData->handle;
        for (const SubstanceInput& input : link.inputs)
        {
            if (input.internalIndex == uint32_t(-1) || input.internalType == kProcKitImage)
                continue;
            int32_t integers[4];
            for (int c = 0; c < 4; ++c)
                integers[c] = SubstanceTruncateToInt(input.value.scalar[c]);
            const bool integer = SubstanceIsIntegerType(input.internalType);
            ProcKitHandlePushInput(handle, kProcKitPushValue, input.internalIndex, uint32_t(input.internalType),
                                   integer ? static_cast<const void*>(integers) : input.value.scalar, nullptr);
        }
        const uint32_t uid = own.linkUID;
        ok = ProcKitHandleSelectOutputs(handle, kProcKitSelectCompute, &uid, 1, 0) == 0 && ProcKitHandleStart(handle, 0) == 0 &&
             ProcKitHandleGetOutput(handle, 2, uid, 1, &image) == 0;
        ProcKitHandleFinish(handle);
    }
    if (ok)
    {
        TextureParameters parameters;
        parameters.width = image.width;
        parameters.height = image.height;
        parameters.mipLevels = image.mipCount ? image.mipCount : CalculateMipMapCount3D(image.width, image.height, 1);
        parameters.textureFormat = texture.GetTextureFormat();
        const int64_t bytes = CalculateMipMapOffset(parameters.width, parameters.height, TextureFormat(parameters.textureFormat),
                                                    parameters.mipLevels);
        ok = bytes > 0 && image.data;
        if (ok)
            texture.SetBakedData(parameters, static_cast<const uint8_t*>(image.data), size_t(bytes));
    }
    std::free(image.data);
    ReleaseSubstanceLinkedData(link);
    ProcKitContextRelease(context);
    if (!ok)
        error = "the kit could not link or compute the output";
    return ok;
}
} // namespace

bool IsProceduralContentAssignment(const std::string& className, const std::string& path)
{
    return (className == "ProceduralMaterial" && path == "prototype") ||
           (className == "ProceduralTexture" && (path == "output" || path == "bake"));
}

bool ApplyProceduralContent(Object& object, const std::string& path, const std::string& valueText,
                            std::string& error)
{
    if (object.GetClassID() == ClassID::ProceduralMaterial)
    {
        std::string name;
        if (!Unquote(valueText, name))
        {
            error = "a prototype is a quoted name";
            return false;
        }
        return FillFromPrototype(static_cast<ProceduralMaterial&>(object), name, error);
    }
    ProceduralTexture& texture = static_cast<ProceduralTexture&>(object);
    if (path == "output")
        return SetOutput(texture, valueText, error);
    if (valueText != "true")
    {
        error = "bake takes true";
        return false;
    }
    return Bake(texture, error);
}
