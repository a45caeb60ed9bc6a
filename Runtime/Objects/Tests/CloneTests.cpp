// Cloning: whole hierarchies from a component, references inside the copy remapped and outside ones
// kept, names, placement of a child's clone as a root, activity and hide flags of the clones, a
// clone that cannot be produced (nothing left behind), and the block stream.

#include "Runtime/Objects/Components/CloneObject.h"

#include "Runtime/Objects/BlockMemoryCacheWriter.h"
#include "Runtime/Objects/Serialize/Cachers.h"
#include "Runtime/Objects/Tests/GameObjectTestClasses.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using ObjectModelTestClasses::OffMeshLink;
using ObjectModelTestClasses::Pipeline;

namespace
{
class CloneTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearTestEvents(); }
};

// A component class without a factory in this executable (class 198).
class ParticleSystem : public Component
{
    VOREL_OBJECT_CLASS(ParticleSystem, Component)

public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};
}

TEST_F(CloneTest, CloningAComponentClonesItsWholeHierarchyAndRemapsInnerReferences)
{
    GameObject* outside = MakeGameObject("Outside");
    ScopedHierarchy guardOutside(outside);
    GameObject* root = MakeGameObject("Box");
    ScopedHierarchy guard(root);
    GameObject* child = MakeChild(*root, "Lid");
    TransformOf(child).SetLocalPosition(Vector3f(0, 1, 0));
    Pipeline* rootComponent = AddTestComponent<Pipeline>(*root);
    Pipeline* childComponent = AddTestComponent<Pipeline>(*child);
    rootComponent->m_Target = PPtr<Object>(childComponent);
    rootComponent->m_Value = 42;
    childComponent->m_Target = PPtr<Object>(outside);

    const size_t liveBefore = GetLiveObjectCount();
    Object* clone = Internal_CloneSingle(*rootComponent);
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->IsDerivedFromClassID(Pipeline::kClassID));
    EXPECT_EQ(GetLiveObjectCount(), liveBefore + 6);  // two game objects, two transforms, two components

    Pipeline* rootComponentClone = static_cast<Pipeline*>(clone);
    GameObject* rootClone = rootComponentClone->GetGameObjectPtr();
    ScopedHierarchy guardClone(rootClone);
    ASSERT_NE(rootClone, nullptr);
    EXPECT_NE(rootClone, root);
    EXPECT_STREQ(rootClone->GetName(), "Box(Clone)");
    EXPECT_STREQ(root->GetName(), "Box");
    ASSERT_EQ(TransformOf(rootClone).GetChildrenCount(), 1);
    Transform* lidTransform = TransformOf(rootClone).GetChild(0);
    EXPECT_EQ(lidTransform->GetParent(), rootClone->GetTransformPtr());
    GameObject* lidClone = lidTransform->GetGameObjectPtr();
    EXPECT_STREQ(lidClone->GetName(), "Lid");
    EXPECT_EQ(lidTransform->GetLocalPosition(), Vector3f(0, 1, 0));

    Pipeline* childClone = static_cast<Pipeline*>(lidClone->QueryComponentExactClass(Pipeline::kClassID));
    ASSERT_NE(childClone, nullptr);
    EXPECT_NE(childClone, childComponent);
    EXPECT_EQ(rootComponentClone->m_Value, 42);
    EXPECT_EQ(rootComponentClone->m_Target.GetInstanceID(), childClone->GetInstanceID());
    EXPECT_EQ(childClone->m_Target.GetInstanceID(), outside->GetInstanceID());
    EXPECT_EQ(rootComponent->m_Target.GetInstanceID(), childComponent->GetInstanceID());
    // Awakened once with mode 4, after renaming.
    EXPECT_NE(std::find(TestEvents().begin(), TestEvents().end(), "Box(Clone):AfterLoad4"), TestEvents().end());
}

TEST_F(CloneTest, CloningAChildComponentClonesOnlyItsOwnGameObjectAsARoot)
{
    GameObject* root = MakeGameObject("Root");
    ScopedHierarchy guard(root);
    GameObject* child = MakeChild(*root, "Child");
    Pipeline* component = AddTestComponent<Pipeline>(*child);
    const size_t liveBefore = GetLiveObjectCount();
    Object* clone = Internal_CloneSingle(*component);
    ASSERT_NE(clone, nullptr);
    GameObject* childClone = static_cast<Pipeline*>(clone)->GetGameObjectPtr();
    ScopedHierarchy guardClone(childClone);
    EXPECT_EQ(GetLiveObjectCount(), liveBefore + 3);
    EXPECT_EQ(TransformOf(childClone).GetParent(), nullptr);
    EXPECT_STREQ(childClone->GetName(), "Child(Clone)");
}

TEST_F(CloneTest, CloningAClonedNameAppendsTheSuffixAgain)
{
    GameObject* box = MakeGameObject("Box");
    ScopedHierarchy guard(box);
    GameObject* first = CastToGameObject(Internal_CloneSingle(*box));
    ScopedHierarchy guardFirst(first);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "Box(Clone)");
    GameObject* second = CastToGameObject(Internal_CloneSingle(*first));
    ScopedHierarchy guardSecond(second);
    EXPECT_STREQ(second->GetName(), "Box(Clone)(Clone)");
}

TEST_F(CloneTest, InstantiatingAChildGivesARootPlacedAtTheWorldPose)
{
    GameObject* parent = MakeGameObject("Parent");
    ScopedHierarchy guard(parent);
    TransformOf(parent).SetLocalTRS(Vector3f(5, 5, 5), EulerToQuaternion(Vector3f(0, 1, 0)), Vector3f(2, 2, 2));
    GameObject* child = MakeChild(*parent, "Child");
    const Vector3f p(1, 2, 3);
    const Quaternionf q = EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f));
    GameObject* clone = CastToGameObject(Internal_InstantiateSingle(*child, p, q));
    ScopedHierarchy guardClone(clone);
    ASSERT_NE(clone, nullptr);
    Transform& transform = TransformOf(clone);
    EXPECT_EQ(transform.GetParent(), nullptr);
    EXPECT_EQ(transform.GetPosition(), p);
    EXPECT_EQ(transform.GetLocalPosition(), p);
    EXPECT_NEAR(std::fabs(Dot(transform.GetRotation(), q)), 1.0f, 1e-6f);
    EXPECT_EQ(TransformOf(parent).GetChildrenCount(), 1);
}

TEST_F(CloneTest, AnInactiveSourceGivesAnInactiveCloneWhoseBehavioursStayOutOfTheManagers)
{
    GameObject* source = MakeGameObject("Source", false);
    ScopedHierarchy guard(source);
    OffMeshLink* behaviour = AddTestComponent<OffMeshLink>(*source);
    behaviour->name = "Source";
    source->SetHideFlags(3);

    GameObject* clone = CastToGameObject(Internal_CloneSingle(*source));
    ScopedHierarchy guardClone(clone);
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->IsActiveInHierarchy());
    OffMeshLink* behaviourClone = static_cast<OffMeshLink*>(clone->QueryComponentExactClass(OffMeshLink::kClassID));
    ASSERT_NE(behaviourClone, nullptr);
    EXPECT_TRUE(behaviourClone->GetEnabled());
    EXPECT_FALSE(behaviourClone->IsAddedToManager());
    EXPECT_EQ(clone->GetHideFlags(), 0);
    EXPECT_EQ(behaviourClone->GetHideFlags(), 0);

    clone->Activate(true);
    EXPECT_TRUE(behaviourClone->IsAddedToManager());
}

TEST_F(CloneTest, AnActiveCloneJoinsTheActiveListsAndManagers)
{
    GameObject* source = MakeGameObject("Active");
    ScopedHierarchy guard(source);
    AddTestComponent<OffMeshLink>(*source);
    GameObject* clone = CastToGameObject(Internal_CloneSingle(*source));
    ScopedHierarchy guardClone(clone);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsActiveInHierarchy());
    EXPECT_TRUE(static_cast<OffMeshLink*>(clone->QueryComponentExactClass(OffMeshLink::kClassID))->IsAddedToManager());
}

TEST_F(CloneTest, ASourceWhoseCloneCannotBeProducedGivesNullAndLeavesNothingBehind)
{
    GameObject* root = MakeGameObject("Root");
    ScopedHierarchy guard(root);
    MakeChild(*root, "Child");
    GameObject* broken = MakeChild(*root, "Broken");
    AddTestComponent<Pipeline>(*broken);
    // A component of a class that cannot be produced, attached by hand.
    void* memory = AllocateObjectRecord(sizeof(ParticleSystem), kMemBaseObject);
    ParticleSystem* unproducible = new (memory) ParticleSystem(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateInstanceID(*unproducible);
    broken->AppendComponentRaw(*unproducible);

    const size_t liveBefore = GetLiveObjectCount();
    LogRecorder log;
    EXPECT_EQ(Internal_CloneSingle(*root), nullptr);
    EXPECT_EQ(Internal_InstantiateSingle(*root, Vector3f(0, 0, 0), Quaternionf::identity), nullptr);
    EXPECT_EQ(GetLiveObjectCount(), liveBefore);
    EXPECT_TRUE(log.Contains("could not be cloned"));
}

TEST_F(CloneTest, AnObjectWithoutGameObjectIsClonedAlone)
{
    Pipeline* loose = static_cast<Pipeline*>(Object::Produce(Pipeline::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    loose->m_Value = 7;
    loose->m_Target = PPtr<Object>(loose);
    ScopedObject guard(loose);
    Object* clone = Internal_CloneSingle(*loose);
    ScopedObject guardClone(clone);
    ASSERT_NE(clone, nullptr);
    Pipeline* copy = static_cast<Pipeline*>(clone);
    EXPECT_EQ(copy->m_Value, 7);
    EXPECT_EQ(copy->m_Target.GetInstanceID(), copy->GetInstanceID());  // self reference follows the copy
    EXPECT_FALSE(copy->IsAttached());
}

TEST(BlockMemoryStream, WritesAcrossBlocksAndReadsBackThroughTheBlockReader)
{
    BlockMemoryCacheWriter stream(kMemTempAlloc);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    CachedWriter writer;
    writer.InitWrite(stream);
    writer.Write(data.data(), data.size());
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(stream.TotalLength(), 1000u);
    EXPECT_EQ(stream.GetBlockCount(), 1000u / 256 + 1);
    EXPECT_EQ(stream.GetLockCount(), 0);

    MemoryCacherReadBlocks reader(stream.GetBlocks(), stream.TotalLength(), BlockMemoryCacheWriter::kBlockSize);
    std::vector<uint8_t> back(1000);
    reader.ReadRange(back.data(), 0, back.size());
    EXPECT_EQ(back, data);

    LogRecorder log;
    EXPECT_EQ(stream.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}

TEST(TempRemapTable, StaysSortedWithoutDuplicates)
{
    TempRemapTable table;
    table.Insert(-20, 1);
    table.Insert(4, 2);
    table.Insert(-40, 3);
    table.Insert(4, 9);
    ASSERT_EQ(table.Size(), 3u);
    EXPECT_EQ(table.GetPairs()[0].first, -40);
    EXPECT_EQ(table.GetPairs()[2].first, 4);
    EXPECT_EQ(table.Find(4), 2);
    EXPECT_EQ(table.Find(6), 0);
}
