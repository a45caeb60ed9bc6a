#include "Runtime/ProceduralMaterials/Tests/ProceduralFixtureMaterials.h"

#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Runtime/Objects/ClassRegistry.h"

const char* const kProceduralTestPackage =
    "prototype Stone\n"
    "input 7 tint float4 1 1 1 1 0 1\n"
    "input 8 tiles int 4 0 0 0 0 10\n"
    "output 200 1 checker @7 0,0,0,1 @8\n"
    "output 201 2 noise 0,0,0,1 1,1,1,1 8\n"
    "prototype Wood\n"
    "input 3 grain float 0.5 0 0 0 0 1\n"
    "output 300 0 gradient 0,0,0,1 1,1,1,1\n"
    "prototype Picture\n"
    "input 11 picture image\n"
    "output 400 0 image @11\n";

SubstanceArchive* MakeProceduralTestArchive(const std::string& description, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!ProcKitCompileDescriptionToBytes(description, bytes, error))
        return nullptr;
    SubstanceArchive* made =
        static_cast<SubstanceArchive*>(Object::Produce(ClassID::SubstanceArchive, 0, kMemBaseObject, kCreateObjectDefault));
    made->SetPackageData(bytes.data(), bytes.size());
    return made;
}

ProceduralMaterial* MakeProceduralTestMaterial(SubstanceArchive& archive, const char* prototype, uint32_t flags, int behaviour,
                                               int format, std::vector<int>& created, std::string& error)
{
    ProcKitPackage package;
    if (!ProcKitCompileDescription(kProceduralTestPackage, package, error))
        return nullptr;
    ProceduralMaterial* material =
        static_cast<ProceduralMaterial*>(Object::Produce(ClassID::ProceduralMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName(prototype);
    created.push_back(material->GetInstanceID());
    material->GetSubstancePackage() = PPtr<SubstanceArchive>(archive.GetInstanceID());
    material->SetPrototypeName(prototype);
    material->SetFlags(flags);
    material->SetLoadingBehavior(behaviour);
    for (const ProcKitPrototype& proto : package.prototypes)
    {
        if (proto.name != prototype)
            continue;
        for (size_t i = 0; i < proto.inputs.size(); ++i)
        {
            SubstanceInput input;
            input.name = proto.inputs[i].name;
            input.internalType = int32_t(proto.inputs[i].type);
            input.internalIdentifier = proto.inputs[i].identifier;
            input.internalIndex = uint32_t(i);
            input.minimum = proto.inputs[i].minimum;
            input.maximum = proto.inputs[i].maximum;
            for (int c = 0; c < 4; ++c)
                input.value.scalar[c] = proto.inputs[i].defaultValue[c];
            for (const ProcKitOutputInfo& out : proto.outputs)
                input.alteredTexturesUID.insert(out.uid);
            material->GetInputs().push_back(input);
        }
        for (const ProcKitOutputInfo& out : proto.outputs)
        {
            ProceduralTexture* texture =
                static_cast<ProceduralTexture*>(Object::Produce(ClassID::ProceduralTexture, 0, kMemBaseObject, kCreateObjectDefault));
            texture->Reset();
            texture->SetPackageUID(out.uid);
            texture->SetType(int(out.usage));
            texture->SetFormat(format);
            texture->UpdateFormat();
            created.push_back(texture->GetInstanceID());
            texture->GetSubstanceMaterialPPtr() = PPtr<ProceduralMaterial>(material->GetInstanceID());
            material->GetTextures().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
        }
    }
    material->ResolveTextures(false);
    return material;
}
