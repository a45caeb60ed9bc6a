// Bodies of VorelTests.ProceduralCalls: procedural materials of a small compiled package (one
// output texture per output, inputs as the package gives them), described inputs, linking and
// generation through the system's worker, and the kit's own pixels of a generator.

#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Platform/ProceduralKit/ProcKitGenerators.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include "ICallPrototypes.gen.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
// Stone: a checker of "tint" and black in "tiles" cells per side, and a noise; Wood: a gradient.
const char* const kPackage = "prototype Stone\n"
                             "input 7 tint float4 1 1 1 1 0 1\n"
                             "input 8 tiles int 4 0 0 0 0 10\n"
                             "output 200 1 checker @7 0,0,0,1 @8\n"
                             "output 201 2 noise 0,0,0,1 1,1,1,1 8\n"
                             "prototype Wood\n"
                             "input 3 grain float 0.5 0 0 0 0 1\n"
                             "output 300 0 gradient 0,0,0,1 1,1,1,1\n";

SubstanceArchive* s_Archive = nullptr;

SubstanceArchive* Archive()
{
    if (s_Archive)
        return s_Archive;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ProcKitCompileDescriptionToBytes(kPackage, bytes, error))
        RaiseArgumentException("%s", error.c_str());
    s_Archive = static_cast<SubstanceArchive*>(Object::Produce(ClassID::SubstanceArchive, 0, kMemBaseObject, kCreateObjectDefault));
    s_Archive->SetPackageData(bytes.data(), bytes.size());
    return s_Archive;
}

std::vector<std::string> Strings(MonoArray* array)
{
    std::vector<std::string> out;
    const size_t length = GetScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(array));
    for (size_t i = 0; i < length; ++i)
    {
        MonoString* text = reinterpret_cast<MonoString*>(GetScriptingArrayObjectElement(reinterpret_cast<ScriptingArrayPtr>(array), i));
        out.push_back(ICallStringToStdString(&text));
    }
    return out;
}
} // namespace

MonoObject* ICall_VorelTests_ProceduralCalls_MakeMaterial(MonoString* prototypeName, int32_t flags, int32_t behaviour, int32_t format)
{
    const std::string prototype = ICallStringToStdString(&prototypeName);
    ProcKitPackage package;
    std::string error;
    if (!ProcKitCompileDescription(kPackage, package, error))
        RaiseArgumentException("%s", error.c_str());
    ProceduralMaterial* material =
        static_cast<ProceduralMaterial*>(Object::Produce(ClassID::ProceduralMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName(prototype.c_str());
    material->GetSubstancePackage() = PPtr<SubstanceArchive>(Archive()->GetInstanceID());
    material->SetPrototypeName(prototype);
    material->SetFlags(uint32_t(flags));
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
            texture->SetName(("output" + std::to_string(out.uid)).c_str());
            texture->SetPackageUID(out.uid);
            texture->SetType(int(out.usage));
            texture->SetFormat(format);
            texture->UpdateFormat();
            texture->GetSubstanceMaterialPPtr() = PPtr<ProceduralMaterial>(material->GetInstanceID());
            material->GetTextures().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
        }
    }
    material->ResolveTextures(false);
    return ObjectToManagedWrapper(material);
}

// Appends an input that only describes itself (no kit input behind it): enumeration items get the
// values 0, 1, ... in the order given.
void ICall_VorelTests_ProceduralCalls_AddDescribedInput(MonoObject* materialObject, MonoString* name, MonoString* label, MonoString* group,
                                                        int32_t type, int32_t flags, float minimum, float maximum, float step,
                                                        MonoArray* enumTexts, MonoArray* componentLabels)
{
    ProceduralMaterial& material = *ScriptingObjectToProceduralMaterialOrThrow(materialObject);
    SubstanceInput input;
    input.name = ICallStringToStdString(&name);
    input.label = ICallStringToStdString(&label);
    input.group = ICallStringToStdString(&group);
    input.type = type;
    input.flags = uint32_t(flags);
    input.minimum = minimum;
    input.maximum = maximum;
    input.step = step;
    input.componentLabels = Strings(componentLabels);
    const std::vector<std::string> texts = Strings(enumTexts);
    for (size_t i = 0; i < texts.size(); ++i)
        input.enumValues.push_back(SubstanceEnumItem{int32_t(i), texts[i]});
    input.internalType = kProcKitInt1;
    material.GetInputs().push_back(input);
}

// Sets the output size to 2^log2Size per side, links the material on the worker and uploads its
// first results on this thread.
void ICall_VorelTests_ProceduralCalls_LinkAndGenerate(MonoObject* materialObject, int32_t log2Size)
{
    ProceduralMaterial& material = *ScriptingObjectToProceduralMaterialOrThrow(materialObject);
    SubstanceSystem* system = GetSubstanceSystem();
    if (!system)
        RaiseNullException("no procedural system");
    if (SubstanceInput* size = material.FindInput("$outputsize"))
        size->value.scalar[0] = size->value.scalar[1] = float(log2Size);
    system->QueueForLinking(&material);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        system->WaitUntilIdle(nullptr);
        system->Update(0);
        bool generated = true;
        for (ProceduralTexture* texture : material.GetResolvedTextures())
            generated = generated && texture && texture->HasBeenGenerated();
        if (generated || std::chrono::steady_clock::now() > end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ICall_VorelTests_ProceduralCalls_SetAlphaSource(MonoObject* textureObject, int32_t alphaSource)
{
    ScriptingObjectToProceduralTextureOrThrow(textureObject)->SetAlphaSource(alphaSource);
}

// The kit's checker of two colours, computed by the kit's generator itself.
MonoArray* ICall_VorelTests_ProceduralCalls_KitChecker(ColorRGBA a, ColorRGBA b, float tiles, int32_t width, int32_t height)
{
    ProcKitGeneratorInput input;
    input.generator = kProcKitChecker;
    std::memcpy(input.params[0], &a, sizeof(float) * 4);
    std::memcpy(input.params[1], &b, sizeof(float) * 4);
    input.params[2][0] = tiles;
    ScriptingArrayPtr array = NewScriptingArray(GetCommonScriptingClass(kCommonColor32), size_t(width) * size_t(height));
    ProcKitGenerate(input, uint32_t(width), uint32_t(height), reinterpret_cast<uint8_t*>(GetScriptingArrayElementAddress(array, 0, 4)));
    return reinterpret_cast<MonoArray*>(array);
}

// Destroys every procedural material and texture (the worker idle first).
void ICall_VorelTests_ProceduralCalls_DestroyAll()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitUntilIdle(nullptr);
    for (int classID : {int(ClassID::ProceduralMaterial), int(ClassID::ProceduralTexture)})
    {
        std::vector<Object*> left;
        FindObjectsOfClassID(classID, &left, false);
        for (Object* object : left)
            DeleteObjectLocked(object);
    }
}

// Lets the worker finish everything queued and uploads the results on this thread.
void ICall_VorelTests_ProceduralCalls_Settle()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        for (int i = 0; i < 3; ++i)
        {
            system->WaitUntilIdle(nullptr);
            system->Update(0);
        }
}
