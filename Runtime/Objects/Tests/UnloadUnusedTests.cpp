#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Persistence/UnloadUnusedAssets.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/PersistentTestFixture.h"

#include <gtest/gtest.h>

namespace
{
const bool s_UnloadUnusedClassesRegistered = RegisterPersistenceTestClassesOnce();

struct CollectedObject
{
    int classID;
    bool persistent;
    bool hideFlagFour;
    std::vector<int> refs;  // indices into the row's objects
    bool survives;
};

struct CollectionCase
{
    const char* name;
    std::vector<CollectedObject> objects;
};

Object* MakeCollected(const CollectedObject& description)
{
    Object* object = nullptr;
    switch (description.classID)
    {
    case ClassID::Material: object = NewTestAsset<ClassID::Material>(); break;
    case ClassID::Texture2D: object = NewTestAsset<ClassID::Texture2D>(); break;
    case ClassID::Mesh: object = NewTestAsset<ClassID::Mesh>(); break;
    case ClassID::AssetBundle: object = NewTestAsset<ClassID::AssetBundle>(); break;
    case ClassID::Projector: object = NewTestAsset<ClassID::Projector>(); break;
    default: ADD_FAILURE() << "no stand-in for class " << description.classID; return nullptr;
    }
    Object::SetIsPersistent(*object, description.persistent);
    if (description.hideFlagFour)
        object->SetHideFlags(4);
    return object;
}

std::vector<PPtr<Object>>& RefsOf(Object& object)
{
    // The holder bases the stand-ins of every class ID share.
    if (object.IsDerivedFromClassID(ClassID::Behaviour))
        return static_cast<TestReferenceHolder<Behaviour>&>(object).refs;
    return static_cast<TestReferenceHolder<Object>&>(object).refs;
}

class UnusedAssetCollection : public ::testing::TestWithParam<CollectionCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_UnloadUnusedClassesRegistered);
        UnloadUnusedAssetsImmediate();  // leftovers of earlier tests go first
    }
    void TearDown() override { DeleteTestObjects(); }
};

TEST_P(UnusedAssetCollection, RootsLeafClassesAndMarking)
{
    const CollectionCase& row = GetParam();
    std::vector<int> ids;
    std::vector<Object*> objects;
    for (const CollectedObject& description : row.objects)
    {
        objects.push_back(MakeCollected(description));
        ASSERT_NE(objects.back(), nullptr);
        ids.push_back(objects.back()->GetInstanceID());
    }
    for (size_t i = 0; i < row.objects.size(); ++i)
        for (int target : row.objects[i].refs)
            RefsOf(*objects[i]).push_back(PPtr<Object>(ids[size_t(target)]));

    size_t expectedDeleted = 0;
    for (const CollectedObject& description : row.objects)
        expectedDeleted += description.survives ? 0 : 1;
    EXPECT_EQ(UnloadUnusedAssetsImmediate(), expectedDeleted);
    for (size_t i = 0; i < row.objects.size(); ++i)
        EXPECT_EQ(InstanceIDToObjectNoLock(ids[i]) != nullptr, row.objects[i].survives) << "object " << i;
}

const int kMat = ClassID::Material, kTex = ClassID::Texture2D, kMesh = ClassID::Mesh, kBundle = ClassID::AssetBundle,
          kComp = ClassID::Projector;

INSTANTIATE_TEST_SUITE_P(
    Rows, UnusedAssetCollection,
    ::testing::Values(
        CollectionCase{"UnreferencedScriptMaterial", {{kMat, false, false, {}, false}}},
        CollectionCase{"HideFlagFourKeepsIt", {{kMat, false, true, {}, true}}},
        CollectionCase{"HideFlagRootIsFollowed", {{kMat, false, true, {1}, true}, {kTex, false, false, {}, true}}},
        CollectionCase{"TextureOnlyFromUnreferencedMaterial", {{kMat, false, false, {1}, false}, {kTex, false, false, {}, false}}},
        CollectionCase{"ComponentRootKeepsItsReferences",
                       {{kComp, false, false, {1}, true}, {kMat, false, false, {2}, true}, {kTex, true, false, {}, true}}},
        CollectionCase{"LeafClassesAreNotFollowed",
                       {{kComp, false, false, {1}, true}, {kMesh, false, false, {2}, true}, {kMat, false, false, {}, false}}},
        CollectionCase{"PersistentBundleKeepsItselfOnly", {{kBundle, true, false, {1}, true}, {kMat, true, false, {}, false}}},
        CollectionCase{"RuntimeBundleIsARoot", {{kBundle, false, false, {1}, true}, {kMat, false, false, {}, false}}},
        CollectionCase{"PersistentComponentIsNoRoot", {{kComp, true, false, {1}, false}, {kMat, false, false, {}, false}}},
        CollectionCase{"CycleWithoutRoot", {{kMat, false, false, {1}, false}, {kMat, false, false, {0}, false}}}),
    [](const ::testing::TestParamInfo<CollectionCase>& info) { return std::string(info.param.name); });

// Positive IDs below 64000 go through the direct table, larger ones through the hash map: both
// find referenced objects and miss unreferenced ones.
class UnusedAssetLookup : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { UnloadUnusedAssetsImmediate(); }
    void TearDown() override { DeleteTestObjects(); }
};

TEST_P(UnusedAssetLookup, TableAndMapAgree)
{
    const int largest = GetParam();
    EXPECT_EQ(UnloadUsesDirectTable(largest), largest < 64000);
    EXPECT_TRUE(UnloadUsesDirectTable(63999));
    EXPECT_FALSE(UnloadUsesDirectTable(64000));
    Object* kept = Object::Produce(ClassID::Material, largest, kMemBaseObject, kCreateObjectDefault);
    Object* dropped = Object::Produce(ClassID::Material, largest - 2, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    auto* root = NewTestAsset<ClassID::Projector>();
    root->refs.push_back(PPtr<Object>(largest));
    root->refs.push_back(PPtr<Object>(largest + 2));  // no such object
    EXPECT_EQ(UnloadUnusedAssetsImmediate(), 1u);
    EXPECT_NE(InstanceIDToObjectNoLock(largest), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLock(largest - 2), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, UnusedAssetLookup, ::testing::Values(63998, 64000, 64002, 2));

TEST(UnusedAssetReport, ConsoleLinesCountDeletedAndRemainingObjects)
{
    UnloadUnusedAssetsImmediate();
    {
        LogRecorder console(LogRecorder::kConsole);
        UnloadUnusedAssetsImmediate();
        EXPECT_TRUE(console.Contains("\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: "));
        EXPECT_TRUE(console.Contains("Total: "));
        EXPECT_TRUE(console.Contains(" ms (FindLiveObjects: "));
    }
    NewTestAsset<ClassID::Material>();
    NewTestAsset<ClassID::Texture2D>();
    const size_t before = GetLiveObjectCount();
    LogRecorder console(LogRecorder::kConsole);
    EXPECT_EQ(UnloadUnusedAssetsImmediate(), 2u);
    EXPECT_TRUE(console.Contains(FormatString("\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                                              int(before - 2))));
}

// The managed heap reports the engine objects it reaches; deleted script components would be
// told first.
TEST(UnusedAssetReport, ManagedHeapRootsAreMarked)
{
    UnloadUnusedAssetsImmediate();
    static int s_HeldByScripts;
    static int s_Walks;
    s_HeldByScripts = 0;
    s_Walks = 0;
    UnusedAssetScriptingHooks hooks = {};
    hooks.beginLivenessWalk = [](size_t, UnusedAssetScriptingHooks::MarkFunction mark, void* collector) -> void* {
        ++s_Walks;
        mark(s_HeldByScripts, collector);
        return &s_Walks;
    };
    hooks.endLivenessWalk = [](void* walk) { EXPECT_EQ(walk, &s_Walks); };
    SetUnusedAssetScriptingHooks(&hooks);
    auto* held = NewTestAsset<ClassID::Material>();
    held->refs.push_back(PPtr<Object>(NewTestAsset<ClassID::Texture2D>()->GetInstanceID()));
    s_HeldByScripts = held->GetInstanceID();
    const int texture = held->refs[0].GetInstanceID();
    EXPECT_EQ(UnloadUnusedAssetsImmediate(), 0u);
    SetUnusedAssetScriptingHooks(nullptr);
    EXPECT_EQ(s_Walks, 1);
    EXPECT_NE(InstanceIDToObjectNoLock(texture), nullptr);
    EXPECT_EQ(UnloadUnusedAssetsImmediate(), 2u);
}

// Persistent assets go with their files' caches and come back with the same IDs.
class UnusedPersistentAssets : public PersistenceTest
{
};

TEST_F(UnusedPersistentAssets, AreDeletedAndTheirFilesClosedThenReloadWithTheSameIDs)
{
    UnloadUnusedAssetsImmediate();
    FixtureFile file;
    file.Add<ClassID::Material>(1, 10);
    file.Add<ClassID::Mesh>(2, 20);
    ASSERT_TRUE(file.Write(m_Folder.File("assets")));
    const int material = PM().InstanceIDFromPathAndLocalID("assets", 1);
    const int mesh = PM().InstanceIDFromPathAndLocalID("assets", 2);
    ASSERT_NE(DereferencePPtr(material), nullptr);
    ASSERT_NE(DereferencePPtr(mesh), nullptr);
    auto* holder = NewTestAsset<ClassID::Projector>();
    holder->refs.push_back(PPtr<Object>(mesh));

    EXPECT_EQ(UnloadUnusedAssetsImmediate(), 1u);
    EXPECT_EQ(InstanceIDToObjectNoLock(material), nullptr);
    EXPECT_NE(InstanceIDToObjectNoLock(mesh), nullptr);
    EXPECT_FALSE(PM().IsStreamLoaded("assets"));
    auto* reloaded = static_cast<TestAsset<ClassID::Material>*>(DereferencePPtr(material));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->value, 10);
}
}

namespace
{
// A persistent prefab (game object, transform, a component with a material) survives while a
// root references its game object or its transform, and goes as a whole when nothing does; a
// scene game object is never collected.
struct PrefabCase
{
    const char* name;
    int heldBy;  // 0 nothing, 1 the game object, 2 the transform
};

class PrefabCollection : public ::testing::TestWithParam<PrefabCase>
{
protected:
    void SetUp() override { UnloadUnusedAssetsImmediate(); }
    void TearDown() override { DeleteTestObjects(); }
};

TEST_P(PrefabCollection, FollowsComponentListsAndTransforms)
{
    GameObject* prefab = GameObject::Internal_CreateGameObject("Prefab");
    ASSERT_NE(prefab, nullptr);
    Transform* transform = prefab->GetTransformPtr();
    ASSERT_NE(transform, nullptr);
    auto* part = NewTestAsset<ClassID::Projector>();
    prefab->AddComponentInternal(*part);
    auto* material = NewTestAsset<ClassID::Material>();
    part->refs.push_back(PPtr<Object>(material->GetInstanceID()));
    const std::vector<int> prefabIDs = {prefab->GetInstanceID(), transform->GetInstanceID(), part->GetInstanceID(),
                                        material->GetInstanceID()};
    for (int id : prefabIDs)
        Object::SetIsPersistent(*InstanceIDToObjectNoLock(id), true);
    GameObject* scene = GameObject::Internal_CreateGameObject("Scene");
    const int sceneID = scene->GetInstanceID();
    auto* holder = NewTestAsset<ClassID::Projector>();
    if (GetParam().heldBy == 1)
        holder->refs.push_back(PPtr<Object>(prefab->GetInstanceID()));
    else if (GetParam().heldBy == 2)
        holder->refs.push_back(PPtr<Object>(transform->GetInstanceID()));

    EXPECT_EQ(UnloadUnusedAssetsImmediate(), GetParam().heldBy ? 0u : 4u);
    for (int id : prefabIDs)
        EXPECT_EQ(InstanceIDToObjectNoLock(id) != nullptr, GetParam().heldBy != 0);
    Object* sceneObject = InstanceIDToObjectNoLock(sceneID);
    ASSERT_NE(sceneObject, nullptr);
    GameObject* sceneGameObject = static_cast<GameObject*>(sceneObject);
    DeleteObjectLocked(sceneGameObject->GetTransformPtr());
    DeleteObjectLocked(sceneGameObject);
    if (GetParam().heldBy)
    {
        DeleteTestObjects();
        DeleteObjectLocked(transform);
        DeleteObjectLocked(prefab);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PrefabCollection,
                         ::testing::Values(PrefabCase{"Unreferenced", 0}, PrefabCase{"HeldByGameObject", 1},
                                           PrefabCase{"HeldByTransform", 2}),
                         [](const ::testing::TestParamInfo<PrefabCase>& info) { return std::string(info.param.name); });
}
