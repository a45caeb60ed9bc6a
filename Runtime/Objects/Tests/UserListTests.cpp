#include "Runtime/Objects/Persistence/UserList.h"

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
const bool s_UserListClassesRegistered = RegisterPersistenceTestClassesOnce();

// Every link of the list points back at it from the position it names.
void ExpectConsistent(const UserList& list)
{
    for (size_t i = 0; i < list.GetSize(); ++i)
    {
        const UserList::Entry& entry = list.GetEntry(i);
        if (entry.index == -1)
        {
            const UserListNode* node = reinterpret_cast<const UserListNode*>(entry.peer);
            EXPECT_EQ(node->GetTarget(), &list);
            EXPECT_EQ(node->GetIndex(), int(i));
        }
        else
        {
            const UserList* peer = reinterpret_cast<const UserList*>(entry.peer);
            ASSERT_LT(size_t(entry.index), peer->GetSize());
            EXPECT_EQ(reinterpret_cast<const UserList*>(peer->GetEntry(size_t(entry.index)).peer), &list);
            EXPECT_EQ(peer->GetEntry(size_t(entry.index)).index, int(i));
        }
    }
}

class UserLists : public ::testing::Test
{
protected:
    UserLists() : m_Owner(s_UserListClassesRegistered ? NewTestAsset<ClassID::Material>() : nullptr) {}
    void SetUp() override
    {
        // The receivers' handler must be registered whatever earlier tests did to the registry.
        if (!GetMessageHandlerRegistry().HasMessageCallback(ClassID::AnimationClip, Messages::OnDidModifyMotion.messageID))
            RestoreMessageHandlerRegistry();
    }
    Object& Owner() { return *m_Owner.Get(); }

    ScopedObject m_Owner;
};

TEST_F(UserLists, ClearingOneSideEmptiesTheOther)
{
    UserList a(Owner()), b(Owner());
    a.AddUser(b);
    ASSERT_EQ(a.GetSize(), 1u);
    ASSERT_EQ(b.GetSize(), 1u);
    ExpectConsistent(a);
    ExpectConsistent(b);
    a.Clear();
    EXPECT_EQ(a.GetSize(), 0u);
    EXPECT_EQ(b.GetSize(), 0u);
}

TEST_F(UserLists, RemovingFromTheMiddleMovesTheLastEntryAndKeepsBackLinks)
{
    UserList hub(Owner());
    UserList p0(Owner()), p1(Owner()), p2(Owner());
    UserListNode node(Owner());
    hub.AddUser(p0);
    hub.AddUser(p1);
    hub.AddUser(p2);
    node.SetTarget(hub);
    ASSERT_EQ(hub.GetSize(), 4u);

    hub.RemoveEntryAt(1);  // p1's link: the node moves into position 1
    EXPECT_EQ(hub.GetSize(), 3u);
    EXPECT_EQ(node.GetIndex(), 1);
    ExpectConsistent(hub);
    ExpectConsistent(p0);
    ExpectConsistent(p2);

    // Removing the last entry moves nothing.
    hub.RemoveEntryAt(2);
    EXPECT_EQ(hub.GetSize(), 2u);
    ExpectConsistent(hub);
    EXPECT_EQ(node.GetIndex(), 1);
}

TEST_F(UserLists, NodesMoveBetweenTargetsAndClearWithTheirOwner)
{
    UserList first(Owner()), second(Owner());
    {
        UserListNode node(Owner());
        node.SetTarget(first);
        EXPECT_EQ(first.GetSize(), 1u);
        node.SetTarget(second);
        EXPECT_EQ(first.GetSize(), 0u);
        EXPECT_EQ(second.GetSize(), 1u);
        EXPECT_EQ(node.GetTarget(), &second);
    }
    EXPECT_EQ(second.GetSize(), 0u);

    UserListNode node(Owner());
    node.SetTarget(first);
    first.Clear();
    EXPECT_EQ(node.GetTarget(), nullptr);
    EXPECT_EQ(node.GetIndex(), -1);
}

TEST_F(UserLists, ListDestructorUnlinksEverything)
{
    UserList survivor(Owner());
    UserListNode node(Owner());
    {
        UserList dying(Owner());
        dying.AddUser(survivor);
        node.SetTarget(dying);
    }
    EXPECT_EQ(survivor.GetSize(), 0u);
    EXPECT_EQ(node.GetTarget(), nullptr);
}

// Receivers that unlink themselves during a broadcast: every receiver still linked gets the
// message exactly once.
TEST_F(UserLists, BroadcastSurvivesReceiversThatUnlinkThemselves)
{
    std::vector<std::unique_ptr<ScopedObject>> receivers;
    std::vector<std::unique_ptr<UserListNode>> nodes;
    UserList asset(Owner());
    UserList peerList(*NewTestAsset<ClassID::AnimationClip>(100));
    ScopedObject peerOwner(peerList.GetOwner());
    for (int i = 0; i < 6; ++i)
    {
        receivers.emplace_back(new ScopedObject(NewTestAsset<ClassID::AnimationClip>(i)));
        nodes.emplace_back(new UserListNode(*receivers.back()->Get()));
        nodes.back()->SetTarget(asset);
        if (i == 2)
            asset.AddUser(peerList);
    }
    MessageLog().clear();
    // Receivers with an even value unlink themselves.
    MessageReaction() = [&](Object* receiver) {
        const int value = static_cast<TestAsset<ClassID::AnimationClip>*>(receiver)->value;
        for (auto& node : nodes)
            if (node->GetOwner() == receiver && value % 2 == 0)
                node->Clear();
    };
    asset.SendMessage(Messages::OnDidModifyMotion);
    MessageReaction() = nullptr;

    std::map<int, int> counts;
    for (Object* receiver : MessageLog())
        ++counts[static_cast<TestAsset<ClassID::AnimationClip>*>(receiver)->value];
    const std::map<int, int> expected = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {100, 1}};
    EXPECT_EQ(counts, expected);
    ExpectConsistent(asset);
    ExpectConsistent(peerList);
    EXPECT_EQ(asset.GetSize(), 4u);  // values 1, 3, 5 and the peer list
}
}
