// Damaged hierarchies read from a file, on the main thread and through the threaded-load path:
// every shape a damaged file can give the parent and child references and the component lists
// is repaired before anything walks it, and the repaired scene is a forest again. A hierarchy of
// 100,000 levels is walked, moved, activated and destroyed without recursion.

#include "Runtime/Objects/Tests/GameObjectTestClasses.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/PersistentTestFixture.h"

#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>

namespace
{
const bool s_TestClassesRegistered = RegisterPersistenceTestClassesOnce();

// Three game objects A, B, C with a transform each, damaged by a shape's links.
struct Scene
{
    GameObject* objects[3];
    Transform* T(int i) const { return objects[i]->GetTransformPtr(); }
};

void Link(Transform& child, Transform* parent) { child.GetParentReferenceInternal().Set(parent); }
void List(Transform& parent, Transform& child) { parent.GetChildrenInternal().push_back(ImmediatePtr<Transform>(&child)); }

struct DamageShape
{
    const char* name;
    void (*damage)(Scene& scene);
};

const DamageShape kShapes[] = {
    {"ItsOwnParent", [](Scene& s) { Link(*s.T(0), s.T(0)); List(*s.T(0), *s.T(0)); }},
    {"TwoParentsOfEachOther", [](Scene& s) { Link(*s.T(0), s.T(1)); Link(*s.T(1), s.T(0)); List(*s.T(0), *s.T(1)); List(*s.T(1), *s.T(0)); }},
    {"ParentIsOwnGrandchild",
     [](Scene& s) {
         Link(*s.T(1), s.T(0)); List(*s.T(0), *s.T(1));
         Link(*s.T(2), s.T(1)); List(*s.T(1), *s.T(2));
         Link(*s.T(0), s.T(2));  // not listed by C: the repair must not append it there
     }},
    {"LoopHangingBelowARoot",
     [](Scene& s) { Link(*s.T(0), s.T(1)); Link(*s.T(1), s.T(0)); List(*s.T(2), *s.T(0)); List(*s.T(0), *s.T(1)); }},
    {"ChildListedByTwoParents", [](Scene& s) { Link(*s.T(2), s.T(1)); List(*s.T(0), *s.T(2)); List(*s.T(1), *s.T(2)); }},
    {"ChildListedTwice", [](Scene& s) { Link(*s.T(2), s.T(0)); List(*s.T(0), *s.T(2)); List(*s.T(0), *s.T(2)); }},
    {"ChildListsItsParent", [](Scene& s) { Link(*s.T(1), s.T(0)); List(*s.T(0), *s.T(1)); List(*s.T(1), *s.T(0)); }},
    {"ComponentListedByTwoGameObjects",
     [](Scene& s) { s.objects[0]->GetComponentList().push_back(GameObject::ComponentPair(ClassID::Transform, s.T(1))); }},
    {"ComponentListedTwice",
     [](Scene& s) { s.objects[0]->GetComponentList().push_back(GameObject::ComponentPair(ClassID::Transform, s.T(0))); }},
    {"TransformNamesAnotherGameObject",
     [](Scene& s) {
         Link(*s.T(1), s.T(0)); List(*s.T(0), *s.T(1));
         s.T(1)->SetGameObjectInternal(s.objects[0]);
     }},
    {"RecordedClassIDNamesTransformForAnotherClass",
     [](Scene& s) {
         GameObject::ComponentList& list = s.objects[1]->GetComponentList();
         list.insert(list.begin(), GameObject::ComponentPair(ClassID::Transform, s.objects[1]->GetComponentPtrAtIndex(1)));
         list.erase(list.begin() + 2);
     }},
};

void PrintTo(const DamageShape& shape, std::ostream* out) { *out << shape.name; }

class HierarchyRepair : public PersistenceTest, public ::testing::WithParamInterface<std::tuple<DamageShape, bool>>
{
protected:
    // Writes the damaged scene; the in-memory objects are deleted one by one afterwards.
    void WriteScene(const DamageShape& shape, const std::string& path)
    {
        Scene scene;
        const char* names[3] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
            scene.objects[i] = CreateGameObject(names[i], true, 0, {"Transform"});
        if (std::string(shape.name) == "RecordedClassIDNamesTransformForAnotherClass")
            scene.objects[1]->AppendComponentRaw(*NewTestAsset<ClassID::Projector>());
        shape.damage(scene);
        SerializedFileWriter writer;
        std::vector<Object*> written;
        for (int i = 0; i < 3; ++i)
        {
            GameObject& gameObject = *scene.objects[i];
            written.push_back(&gameObject);
            for (int c = 0; c < gameObject.GetComponentCount(); ++c)
            {
                Object* component = gameObject.GetComponentPtrAtIndex(c);
                if (std::find(written.begin(), written.end(), component) == written.end())
                    written.push_back(component);
            }
        }
        for (size_t i = 0; i < written.size(); ++i)
            writer.AddObject(int32_t(i + 1), *written[i]);
        ASSERT_TRUE(writer.WriteToFile(m_Folder.File(path)));
        m_ObjectCount = int(written.size());
        for (Object* object : written)
            DeleteObjectLocked(object);
    }

    std::vector<Object*> Load(const std::string& path, bool threaded)
    {
        if (threaded)
        {
            EXPECT_FALSE(PM().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr));
            PM().IntegrateAllThreadedObjects();
        }
        std::vector<Object*> objects;
        for (int pathID = 1; pathID <= m_ObjectCount; ++pathID)
            if (Object* object = InstanceIDToObjectOrLoad(PM().InstanceIDFromPathAndLocalID(path, pathID)))
                objects.push_back(object);
        return objects;
    }

    int m_ObjectCount = 0;
};

size_t CountEntries(const Transform::TransformList& list, const Transform* transform)
{
    size_t count = 0;
    for (const ImmediatePtr<Transform>& entry : list)
        count += entry.Get() == transform ? 1 : 0;
    return count;
}

// A forest: chains end at a root, each parent lists each child once, each listed child names that
// parent, each component belongs to the one game object that lists it, one transform per object.
void ExpectSound(const std::vector<Object*>& objects)
{
    std::vector<GameObject*> gameObjects;
    for (Object* object : objects)
        if (GameObject* gameObject = CastToGameObject(object))
            gameObjects.push_back(gameObject);
    for (Object* object : objects)
    {
        if (!object->IsDerivedFromClassID(ClassID::Transform))
            continue;
        Transform& transform = *static_cast<Transform*>(object);
        int depth = 0;
        for (const Transform* t = transform.GetParent(); t && depth < 10; t = t->GetParent())
            ++depth;
        EXPECT_LT(depth, 3) << "the parent chain loops";
        if (Transform* parent = transform.GetParent())
        {
            EXPECT_EQ(CountEntries(parent->GetChildrenInternal(), &transform), 1u);
        }
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
        {
            Transform* child = transform.GetChild(i);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->GetParent(), &transform);
            EXPECT_EQ(CountEntries(transform.GetChildrenInternal(), child), 1u);
        }
        EXPECT_TRUE(std::isfinite(transform.GetPosition().x));
    }
    for (GameObject* gameObject : gameObjects)
    {
        ASSERT_NE(gameObject->GetTransformPtr(), nullptr);
        EXPECT_EQ(gameObject->CountComponentsDerivedFrom(ClassID::Transform), 1);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            ASSERT_NE(component, nullptr);
            EXPECT_EQ(component->GetGameObjectPtr(), gameObject);
            EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(i), component->GetClassID());
            int listings = 0;
            for (GameObject* other : gameObjects)
                listings += other->GetComponentIndex(component) >= 0 ? 1 : 0;
            EXPECT_EQ(listings, 1);
        }
    }
}

void DestroyAll(const std::vector<Object*>& objects)
{
    std::vector<int> ids;
    for (Object* object : objects)
        if (CastToGameObject(object))
            ids.push_back(object->GetInstanceID());
    for (int id : ids)
        if (GameObject* gameObject = CastToGameObject(InstanceIDToObjectNoLock(id)))
        {
            gameObject->Activate(false);
            gameObject->Activate(true);
            DestroyObjectImmediate(gameObject, true);
        }
    // Orphan holders made by the repair.
    std::vector<Object*> rest;
    FindObjectsOfClassID(ClassID::GameObject, &rest, false);
    for (Object* object : rest)
        if (std::string(object->GetName()) == "!! ORPHAN TRANSFORM !!")
            DestroyObjectImmediate(object, true);
}
}

TEST_P(HierarchyRepair, LoadedSceneIsAForestBeforeAnyWalk)
{
    const DamageShape& shape = std::get<0>(GetParam());
    const std::string path = std::string(shape.name) + ".assets";
    WriteScene(shape, path);
    LogRecorder log;
    const std::vector<Object*> objects = Load(path, std::get<1>(GetParam()));
    ASSERT_FALSE(objects.empty());
    EXPECT_FALSE(log.Messages().empty()) << "the damage went unreported";
    ExpectSound(objects);
    DestroyAll(objects);
}

INSTANTIATE_TEST_SUITE_P(Shapes, HierarchyRepair, ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<DamageShape, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Threaded" : "MainThread");
                         });

// Activating such a chain is left out: activation awakes every transform, and each one's AfterLoad
// notifies its whole subtree, so its cost grows with the square of the depth.
// A component list that records another component as a class with an OnDidAddComponent handler
// (it casts the receiver to its class), and whose transform entry names no object. The transform,
// loaded first, is repaired first: it joins the list again and the list hears OnDidAddComponent,
// which must reach each component through the handlers of its own class only.
class RecordedClassRepair : public PersistenceTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RecordedClassRepair, TheRepairsMessageReachesOnlyTheHandlersOfEachComponentsOwnClass)
{
    using ObjectModelTestClasses::Pipeline;
    const std::string path = "recorded-class.scene";
    {
        GameObject* g = CreateGameObject("G", true, 0, {"Transform"});
        Transform* transform = g->GetTransformPtr();
        Pipeline* pipeline = AddTestComponent<Pipeline>(*g);
        Component* other = NewTestAsset<ClassID::Projector>();
        g->AppendComponentRaw(*other);
        GameObject::ComponentList& list = g->GetComponentList();
        ASSERT_EQ(list.size(), 3u);
        list[0].second = ImmediatePtr<Component>();
        list[2].first = Pipeline::kClassID;
        SerializedFileWriter writer;
        writer.AddObject(1, *transform);
        writer.AddObject(2, *other);
        writer.AddObject(3, *pipeline);
        writer.AddObject(4, *g);
        ASSERT_TRUE(writer.WriteToFile(m_Folder.File(path)));
        for (Object* object : std::initializer_list<Object*>{transform, other, pipeline, g})
            DeleteObjectLocked(object);
    }
    const bool threaded = GetParam();
    if (threaded)
    {
        EXPECT_FALSE(PM().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr));
        PM().IntegrateAllThreadedObjects();
    }
    std::vector<Object*> objects;
    for (int pathID = 1; pathID <= 4; ++pathID)
        objects.push_back(InstanceIDToObjectOrLoad(PM().InstanceIDFromPathAndLocalID(path, pathID)));
    ASSERT_NE(objects[3], nullptr);
    GameObject& g = *CastToGameObject(objects[3]);
    ASSERT_NE(objects[0], nullptr);
    EXPECT_EQ(g.GetTransformPtr(), objects[0]);
    for (int i = 0; i < g.GetComponentCount(); ++i)
        EXPECT_EQ(g.GetComponentClassIDAtIndex(i), g.GetComponentPtrAtIndex(i)->GetClassID()) << i;
    // The real handler heard the transform join, once.
    Pipeline* pipeline = static_cast<Pipeline*>(objects[2]);
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->added, std::vector<Component*>{static_cast<Component*>(objects[0])});
    ExpectSound(objects);
    DestroyAll(objects);
}

INSTANTIATE_TEST_SUITE_P(LoadPaths, RecordedClassRepair, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "MainThread"; });

// A component whose game-object reference names G while G's list lacks it, from a file; its class's
// repair does not run the base's. Where G can take it (no other of its class) G lists it and
// destroys it with itself; where G already has one of that single-instance class it is detached
// with an error naming both, and outlives G without a link into freed memory.
class UnlistedComponentRepair : public PersistenceTest, public ::testing::WithParamInterface<std::tuple<bool, bool>>
{
};

TEST_P(UnlistedComponentRepair, TheLinkIsTwoSidedOrCutAtLoad)
{
    using ObjectModelTestClasses::LODGroup;
    const bool duplicate = std::get<0>(GetParam());
    const bool threaded = std::get<1>(GetParam());
    const std::string path = std::string("unlisted-") + (duplicate ? "duplicate" : "single") + (threaded ? "-threaded" : "") + ".scene";
    int count = 0;
    {
        GameObject* g = CreateGameObject("G", true, 0, {"Transform"});
        std::vector<Object*> written{g, g->GetTransformPtr()};
        if (duplicate)
            written.push_back(AddTestComponent<LODGroup>(*g));
        LODGroup* unlisted = static_cast<LODGroup*>(Object::Produce(LODGroup::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        unlisted->Reset();
        unlisted->SetGameObjectInternal(g);
        written.push_back(unlisted);
        SerializedFileWriter writer;
        for (Object* object : written)
            writer.AddObject(++count, *object);
        ASSERT_TRUE(writer.WriteToFile(m_Folder.File(path)));
        unlisted->SetGameObjectInternal(nullptr);
        for (Object* object : written)
            DeleteObjectLocked(object);
    }
    LogRecorder log;
    if (threaded)
    {
        EXPECT_FALSE(PM().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr));
        PM().IntegrateAllThreadedObjects();
    }
    std::vector<Object*> objects;
    for (int pathID = 1; pathID <= count; ++pathID)
        objects.push_back(InstanceIDToObjectOrLoad(PM().InstanceIDFromPathAndLocalID(path, pathID)));
    GameObject* g = CastToGameObject(objects[0]);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(objects[count - 1], nullptr);
    LODGroup& component = *static_cast<LODGroup*>(objects[count - 1]);
    EXPECT_GT(component.repairs, 0) << "the class's own repair ran";
    const int componentID = component.GetInstanceID();
    if (!duplicate)
    {
        EXPECT_TRUE(log.Contains("CheckConsistency: GameObject does not reference component LODGroup. Fixing."));
        EXPECT_EQ(component.GetGameObjectPtr(), g);
        EXPECT_GE(g->GetComponentIndex(&component), 0);
        ExpectSound(objects);
        DestroyObjectImmediate(g, true);
        EXPECT_EQ(InstanceIDToObjectNoLock(componentID), nullptr) << "destroyed with its game object";
        return;
    }
    EXPECT_TRUE(log.Contains("CheckConsistency: game object G does not list component LODGroup and its class rules "
                             "refuse it. Detaching the component."));
    EXPECT_EQ(component.GetGameObjectPtr(), nullptr);
    EXPECT_EQ(g->GetComponentIndex(&component), -1);
    EXPECT_EQ(g->CountComponentsDerivedFrom(LODGroup::kClassID), 1);
    DestroyObjectImmediate(g, true);
    ASSERT_EQ(InstanceIDToObjectNoLock(componentID), &component) << "not G's to destroy";
    EXPECT_FALSE(component.IsAttached());
    EXPECT_EQ(component.GetTransformPtr(), nullptr);
    EXPECT_FALSE(component.IsActiveInHierarchy());
    EXPECT_STREQ(component.GetName(), "LODGroup");
    component.SetName("Renamed");
    MessageData data;
    component.SendMessage(Messages::OnTransformChanged, data);
    component.CheckConsistency();
    component.RepairGameObjectLink();
    EXPECT_EQ(component.GetGameObjectPtr(), nullptr);
    DestroyObjectImmediate(&component, true);
    EXPECT_EQ(InstanceIDToObjectNoLock(componentID), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnlistedComponentRepair, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "SecondOfItsClassDetached" : "Taken") +
                                    (std::get<1>(info.param) ? "Threaded" : "MainThread");
                         });

TEST(DeepHierarchy, HundredThousandLevelsNeedNoRecursion)
{
    const int kLevels = 100000;
    GameObject* root = CreateGameObject("Level", true, 0, {"Transform"});
    Transform* leaf = root->GetTransformPtr();
    for (int i = 1; i < kLevels; ++i)
    {
        Transform* next = CreateGameObject("Level", true, 0, {"Transform"})->GetTransformPtr();
        Link(*next, leaf);
        List(*leaf, *next);
        leaf = next;
    }
    Transform& top = *root->GetTransformPtr();
    EXPECT_EQ(leaf->CountAncestors(), kLevels - 1);
    EXPECT_EQ(&leaf->GetRoot(), &top);
    EXPECT_TRUE(leaf->IsChildOf(top));
    top.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(leaf->IsCacheValid());
    EXPECT_FLOAT_EQ(leaf->GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(leaf->GetLocalToWorldMatrix()[12], 1.0f);
    EXPECT_FLOAT_EQ(leaf->InverseTransformPoint(Vector3f::zero).x, -1.0f);
    EXPECT_FLOAT_EQ(leaf->GetWorldToLocalMatrix()[12], -1.0f);
    EXPECT_FLOAT_EQ(leaf->GetWorldScaleLossy().y, 1.0f);
    EXPECT_TRUE(leaf->GetGameObjectPtr()->IsActiveInHierarchy());
    root->Activate(false);
    EXPECT_FALSE(leaf->GetGameObjectPtr()->IsActiveInHierarchy());
    root->SetActiveRecursively(false);
    const int leafID = leaf->GetInstanceID();
    DestroyObjectImmediate(root, false);
    EXPECT_EQ(InstanceIDToObjectNoLock(leafID), nullptr);
}
