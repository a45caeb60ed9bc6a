#include "Runtime/Player/Tests/Startup/PlayerTestData.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/BuildSettings.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <new>

namespace
{
// A named object answering another class ID: enough for the built-in table's class checks.
template<int ID>
class StandInAsset : public NamedObject
{
public:
    StandInAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int GetClassID() const override { return ID; }

    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        return new (AllocateObjectRecord(sizeof(StandInAsset), label)) StandInAsset(label, mode);
    }
    static ClassImplementation Implementation()
    {
        return ClassImplementation{ID, sizeof(StandInAsset), &Produce, nullptr, nullptr, nullptr};
    }
};

// Writes the objects made by make() (every one is deleted again) and the caller's objects.
template<class Make>
bool WriteObjects(const std::string& path, Make make, const std::vector<std::pair<int, Object*>>& kept = {})
{
    std::vector<std::pair<int, Object*>> objects;
    make(objects);
    SerializedFileWriter writer;
    for (const std::pair<int, Object*>& entry : kept)
        writer.AddObject(entry.first, *entry.second);
    bool complete = true;
    for (const std::pair<int, Object*>& entry : objects)
    {
        if (!entry.second)
            complete = false;
        else
            writer.AddObject(entry.first, *entry.second);
    }
    const bool written = complete && writer.WriteToFile(path);
    for (const std::pair<int, Object*>& entry : objects)
        if (entry.second)
            DeleteObjectLocked(entry.second);
    return written;
}

Object* MakeObject(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object)
        object->Reset();
    return object;
}
}

const BuiltinTestObject kBuiltinTestObjects[] = {
    {10100, ClassID::Material, "Arial.ttf"},
    {10102, ClassID::Font, "Arial.ttf"},
    {10103, ClassID::Texture2D, "Arial.ttf"},
    // "Cube.fbx" is listed as a mesh: a material in its place is an object of an unrelated class.
    {10202, ClassID::Material, "Cube.fbx"},
    {10211, ClassID::Mesh, "icosphere.fbx"},
};
const int kBuiltinTestObjectCount = int(sizeof(kBuiltinTestObjects) / sizeof(kBuiltinTestObjects[0]));

void RegisterBuiltinAssetStandIns()
{
    RegisterClassImplementation(StandInAsset<ClassID::Font>::Implementation());
    RegisterClassImplementation(StandInAsset<ClassID::Material>::Implementation());
    RegisterClassImplementation(StandInAsset<ClassID::Texture2D>::Implementation());
    RegisterClassImplementation(StandInAsset<ClassID::Mesh>::Implementation());
}

bool WritePlayerTestMainData(const std::string& path, const std::vector<std::string>& assemblies,
                             const std::vector<std::string>& levels, const std::vector<std::pair<int, Object*>>& sceneObjects)
{
    return WriteObjects(path, [&](std::vector<std::pair<int, Object*>>& objects) {
        objects.push_back({1, MakeObject(ClassID::PlayerSettings)});
        objects.push_back({2, MakeObject(ClassID::InputManager)});
        objects.push_back({3, MakeObject(ClassID::TagManager)});
        objects.push_back({4, MakeObject(ClassID::TimeManager)});
        objects.push_back({5, MakeObject(ClassID::DelayedCallManager)});
        BuildSettings* build = static_cast<BuildSettings*>(MakeObject(ClassID::BuildSettings));
        if (build)
            build->levels = levels;
        objects.push_back({6, build});
        MonoManager* mono = static_cast<MonoManager*>(MakeObject(ClassID::MonoManager));
        if (mono)
            mono->GetAssemblyNames() = assemblies;
        objects.push_back({7, mono});
        objects.push_back({8, MakeObject(ClassID::QualitySettings)});
        // The graphics settings are a preload manager wherever their class is built.
        if (Object* graphics = MakeObject(ClassID::GraphicsSettings))
            objects.push_back({9, graphics});
    }, sceneObjects);
}

bool WritePlayerTestBuiltinResources(const std::string& path)
{
    return WriteObjects(path, [&](std::vector<std::pair<int, Object*>>& objects) {
        for (int i = 0; i < kBuiltinTestObjectCount; ++i)
        {
            Object* object = MakeObject(kBuiltinTestObjects[i].classID);
            if (object)
                object->SetName(kBuiltinTestObjects[i].name);
            objects.push_back({kBuiltinTestObjects[i].localID, object});
        }
    });
}
