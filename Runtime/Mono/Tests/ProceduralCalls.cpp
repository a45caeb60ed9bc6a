// Bodies of VorelTests.ProceduralCalls: procedural materials of the native tests' package (one
// output texture per output, inputs as the package gives them), described inputs, linking and
// generation through the system's worker, and the kit's own pixels of a generator.

#include "Platform/ProceduralKit/ProcKitGenerators.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralFixtureMaterials.h"

#include "ICallPrototypes.gen.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
SubstanceArchive* s_Archive = nullptr;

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

// The output textures are named "output<uid>".
MonoObject* ICall_VorelTests_ProceduralCalls_MakeMaterial(MonoString* prototypeName, int32_t flags, int32_t behaviour, int32_t format)
{
    const std::string prototype = ICallStringToStdString(&prototypeName);
    std::string error;
    if (!s_Archive && !(s_Archive = MakeProceduralTestArchive(kProceduralTestPackage, error)))
        RaiseArgumentException("%s", error.c_str());
    std::vector<int> created;
    ProceduralMaterial* material = MakeProceduralTestMaterial(*s_Archive, prototype.c_str(), uint32_t(flags), behaviour, format, created, error);
    if (!material)
        RaiseArgumentException("%s", error.c_str());
    for (ProceduralTexture* texture : material->GetResolvedTextures())
        if (texture)
            texture->SetName(("output" + std::to_string(texture->GetPackageUID())).c_str());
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
