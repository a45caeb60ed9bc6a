#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <algorithm>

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

void ProceduralTest::SetUp()
{
    ProcKitTestControlsReset();
    ASSERT_NE(GetSubstanceSystem(), nullptr) << "the package class's post-initialise hook makes the system";
    log.emplace(LogRecorder::kPreprocess);
    quiet.emplace(LogRecorder::kConsole);
    archive = MakeArchive(kProceduralTestPackage);
    ProceduralTestDevice().ClearLog();
}

void ProceduralTest::TearDown()
{
    System().WaitUntilIdle(nullptr);
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        if (Object* object = InstanceIDToObjectThreadSafe(*it))
            DeleteObjectLocked(object);
    created.clear();
    // Objects the code under test made (texture copies of copied materials).
    for (int classID : {int(ClassID::ProceduralMaterial), int(ClassID::ProceduralTexture)})
    {
        std::vector<Object*> left;
        FindObjectsOfClassID(classID, &left, false);
        for (Object* object : left)
            DeleteObjectLocked(object);
    }
    System().SetProcessorUsage(1);
    quiet.reset();
    log.reset();
    ProcKitTestControlsReset();
}

SubstanceArchive* ProceduralTest::MakeArchive(const std::string& description)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ProcKitCompileDescriptionToBytes(description, bytes, error)) << error;
    SubstanceArchive* made =
        static_cast<SubstanceArchive*>(Object::Produce(ClassID::SubstanceArchive, 0, kMemBaseObject, kCreateObjectDefault));
    made->SetPackageData(bytes.data(), bytes.size());
    created.push_back(made->GetInstanceID());
    return made;
}

ProceduralTexture* ProceduralTest::MakeTexture(uint32_t packageUID, int usage, int format)
{
    ProceduralTexture* texture =
        static_cast<ProceduralTexture*>(Object::Produce(ClassID::ProceduralTexture, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetPackageUID(packageUID);
    texture->SetType(usage);
    texture->SetFormat(format);
    texture->UpdateFormat();
    created.push_back(texture->GetInstanceID());
    return texture;
}

ProceduralMaterial* ProceduralTest::MakeMaterial(const char* prototype, uint32_t flags, int behaviour, int format)
{
    ProcKitPackage package;
    std::string error;
    EXPECT_TRUE(ProcKitCompileDescription(kProceduralTestPackage, package, error)) << error;
    ProceduralMaterial* material =
        static_cast<ProceduralMaterial*>(Object::Produce(ClassID::ProceduralMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName(prototype);
    created.push_back(material->GetInstanceID());
    material->GetSubstancePackage() = PPtr<SubstanceArchive>(archive->GetInstanceID());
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
            ProceduralTexture* texture = MakeTexture(out.uid, int(out.usage), format);
            texture->GetSubstanceMaterialPPtr() = PPtr<ProceduralMaterial>(material->GetInstanceID());
            material->GetTextures().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
        }
    }
    material->ResolveTextures(false);
    return material;
}

void ProceduralTest::LinkAndWait(ProceduralMaterial* material)
{
    System().QueueForLinking(material);
    System().WaitUntilIdle(nullptr);
}

void ProceduralTest::Destroy(Object* object)
{
    created.erase(std::remove(created.begin(), created.end(), object->GetInstanceID()), created.end());
    DeleteObjectLocked(object);
}

bool ProceduralTest::Logged(const std::string& prefix) const { return CountLogged(prefix) > 0; }

size_t ProceduralTest::CountLogged(const std::string& prefix) const { return log->CountPrefix(prefix); }
