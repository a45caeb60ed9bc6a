// Behaviours and the update managers: queue order, joining and leaving during a tick, the enabled
// state against the game object's activity, and manager destruction with members still linked.

#include "Runtime/Objects/Tests/GameObjectTestClasses.h"

#include <gtest/gtest.h>

using ObjectModelTestClasses::OffMeshLink;

namespace
{
class BehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearTestEvents();
        m_Root = MakeGameObject("Root");
    }
    void TearDown() override
    {
        DestroyTestHierarchy(m_Root);
        ClearTestEvents();
    }

    OffMeshLink* AddBehaviour(const char* name, int queueIndex = 0, GameObject* gameObject = nullptr)
    {
        OffMeshLink* behaviour = static_cast<OffMeshLink*>(Object::Produce(OffMeshLink::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->name = name;
        behaviour->queueIndex = queueIndex;
        behaviour->Reset();
        (gameObject ? gameObject : m_Root)->AddComponentInternal(*behaviour);
        return behaviour;
    }

    static std::vector<std::string> Tick()
    {
        ClearTestEvents();
        GetBehaviourManager().Tick();
        return TestEvents();
    }

    GameObject* m_Root = nullptr;
};
}

TEST_F(BehaviourTest, QueuesRunInAscendingIndexAndMembersInJoinOrder)
{
    AddBehaviour("A");
    AddBehaviour("B", -1);
    AddBehaviour("C");
    AddBehaviour("D", 5);
    EXPECT_EQ(Tick(), (std::vector<std::string>{"B:Update", "A:Update", "C:Update", "D:Update"}));
    EXPECT_EQ(Tick(), (std::vector<std::string>{"B:Update", "A:Update", "C:Update", "D:Update"}));
    ClearTestEvents();
    GetFixedBehaviourManager().Tick();
    GetLateBehaviourManager().Tick();
    EXPECT_EQ(TestEvents().size(), 8u);
    EXPECT_EQ(TestEvents()[0], "B:FixedUpdate");
    EXPECT_EQ(TestEvents()[4], "B:LateUpdate");
}

TEST_F(BehaviourTest, DisablingALaterMemberDuringATickSkipsItAtOnce)
{
    OffMeshLink* a = AddBehaviour("A");
    OffMeshLink* b = AddBehaviour("B");
    AddBehaviour("C");
    a->onUpdate = [b](OffMeshLink&) { b->SetEnabled(false); };
    EXPECT_EQ(Tick(), (std::vector<std::string>{"A:Update", "C:Update"}));
    EXPECT_FALSE(b->IsAddedToManager());
    a->onUpdate = nullptr;
    b->SetEnabled(true);
    EXPECT_EQ(Tick(), (std::vector<std::string>{"A:Update", "C:Update", "B:Update"}));
}

TEST_F(BehaviourTest, AMemberEnabledOrAddedDuringATickRunsFromTheNextTick)
{
    OffMeshLink* a = AddBehaviour("A");
    OffMeshLink* late = AddBehaviour("Late", -5);
    late->SetEnabled(false);
    OffMeshLink* created = nullptr;
    a->onUpdate = [&](OffMeshLink&) {
        late->SetEnabled(true);
        if (!created)
            created = AddBehaviour("New", 3);
    };
    EXPECT_EQ(Tick(), (std::vector<std::string>{"A:Update"}));
    a->onUpdate = nullptr;
    EXPECT_EQ(Tick(), (std::vector<std::string>{"Late:Update", "A:Update", "New:Update"}));
}

TEST_F(BehaviourTest, AMemberThatLeavesDuringItsOwnCallStaysOutAndNoneRunsTwice)
{
    OffMeshLink* a = AddBehaviour("A");
    OffMeshLink* b = AddBehaviour("B");
    a->onUpdate = [](OffMeshLink& self) { self.SetEnabled(false); };
    // B re-joins A during B's own call: A goes to pending and must not run again in this tick.
    b->onUpdate = [a](OffMeshLink&) { a->SetEnabled(true); };
    EXPECT_EQ(Tick(), (std::vector<std::string>{"A:Update", "B:Update"}));
    a->onUpdate = nullptr;
    b->onUpdate = nullptr;
    EXPECT_EQ(Tick(), (std::vector<std::string>{"B:Update", "A:Update"}));
}

TEST_F(BehaviourTest, EnabledFlagAndGameObjectActivityDecideMembership)
{
    GameObject* inactive = MakeChild(*m_Root, "Inactive", false);
    OffMeshLink* behaviour = AddBehaviour("H", 0, inactive);
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_TRUE(Tick().empty());

    inactive->Activate(true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(Tick(), std::vector<std::string>{"H:Update"});

    m_Root->Activate(false);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());
    EXPECT_TRUE(Tick().empty());
    m_Root->Activate(true);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_EQ(Tick(), std::vector<std::string>{"H:Update"});
}

TEST_F(BehaviourTest, EnabledFlagRoundTripsThroughTheStream)
{
    OffMeshLink* behaviour = AddBehaviour("S");
    behaviour->SetEnabled(false);
    BinaryWriteTransfer write(kTransferIgnoreHierarchyReferences);
    behaviour->TransferWrite(write);
    const std::vector<uint8_t> bytes = write.GetBuffer();
    ASSERT_EQ(bytes.size(), 4u);  // one byte, aligned
    OffMeshLink* copy = static_cast<OffMeshLink*>(Object::Produce(OffMeshLink::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    BinaryReadTransfer read(bytes.data(), bytes.size(), kTransferIgnoreHierarchyReferences);
    copy->TransferRead(read);
    EXPECT_FALSE(copy->GetEnabled());
    DeleteObjectLocked(copy);
}

TEST(BehaviourManagerLifetime, DestroyingAManagerDetachesItsMembers)
{
    struct Manager : BaseBehaviourManager
    {
        void Tick() override { CommonTickForTest(); }
        void CommonTickForTest() { IntegratePending(); }
    };
    BehaviourListNode node(nullptr);
    {
        Manager manager;
        manager.AddBehaviour(node, 2);
        manager.AddBehaviour(node, 1);  // moves, not duplicates
        EXPECT_EQ(manager.GetQueueCount(), 2u);
        manager.Tick();
        EXPECT_TRUE(node.IsInList());
    }
    EXPECT_FALSE(node.IsInList());
}
