#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <algorithm>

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
    std::string error;
    SubstanceArchive* made = MakeProceduralTestArchive(description, error);
    EXPECT_NE(made, nullptr) << error;
    if (made)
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
    std::string error;
    ProceduralMaterial* material = MakeProceduralTestMaterial(*archive, prototype, flags, behaviour, format, created, error);
    EXPECT_NE(material, nullptr) << error;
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
