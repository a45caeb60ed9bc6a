#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each callback records its tag and then runs the action the test gave it.
struct Watcher
{
    int tag = 0;
    std::vector<int>* calls = nullptr;
    void (*action)(Watcher& self, Object* sender) = nullptr;
    Watcher* other = nullptr;
    int seenCode = -1;
};

void OnEvent(void* userData, Object* sender, int code)
{
    Watcher& watcher = *static_cast<Watcher*>(userData);
    watcher.seenCode = code;
    watcher.calls->push_back(watcher.tag);
    if (watcher.action)
        watcher.action(watcher, sender);
}

class EventLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_BlocksBefore = EventList::GetEventPoolBlocksInUse();
        m_Object = Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault);
        for (int i = 0; i < 4; ++i)
        {
            m_Watchers[i].tag = i;
            m_Watchers[i].calls = &m_Calls;
        }
    }
    void TearDown() override
    {
        DeleteObjectLocked(InstanceIDToObjectNoLock(m_ObjectID()));
        EXPECT_EQ(EventList::GetEventPoolBlocksInUse(), m_BlocksBefore);
    }
    int m_ObjectID() { return m_Object ? m_Object->GetInstanceID() : 0; }
    void Add(int i) { EventList::AddEventCallback(*m_Object, &OnEvent, &m_Watchers[i]); }

    Object* m_Object = nullptr;
    Watcher m_Watchers[4];
    std::vector<int> m_Calls;
    int m_BlocksBefore = 0;
};
}

TEST_F(EventLists, InvokingAnEmptyListDoesNothing)
{
    EventList::InvokeEventCallbacks(*m_Object, kEventBecameVisible);
    EXPECT_TRUE(m_Calls.empty());
    EXPECT_EQ(m_Object->GetEventListHead(), nullptr);
}

TEST_F(EventLists, TwoRegistrationsOfOnePairThenOneRemovalLeaveOneEntry)
{
    Add(0);
    Add(0);
    EXPECT_EQ(EventList::CountEventCallbacks(*m_Object), 2);
    EventList::RemoveEventCallback(*m_Object, &OnEvent, &m_Watchers[0]);
    EventList::InvokeEventCallbacks(*m_Object, kEventBecameInvisible);
    EXPECT_EQ(m_Calls, std::vector<int>({0}));
    EXPECT_EQ(m_Watchers[0].seenCode, kEventBecameInvisible);
    EXPECT_TRUE(EventList::HasEventCallback(*m_Object, &OnEvent, &m_Watchers[0]));
}

TEST_F(EventLists, RemovingAnUnregisteredPairChangesNothing)
{
    Add(0);
    EventList::RemoveEventCallback(*m_Object, &OnEvent, &m_Watchers[1]);
    EXPECT_EQ(EventList::CountEventCallbacks(*m_Object), 1);
    EXPECT_FALSE(EventList::HasEventCallback(*m_Object, &OnEvent, &m_Watchers[1]));
}

TEST_F(EventLists, ACallbackRemovingItsOwnEntryDoesNotStopTheWalk)
{
    Add(0);
    Add(1);
    Add(2);  // walk order 2, 1, 0
    m_Watchers[1].action = [](Watcher& self, Object* sender) {
        EventList::RemoveEventCallback(*sender, &OnEvent, &self);
    };
    EventList::InvokeEventCallbacks(*m_Object, kEventBecameVisible);
    EXPECT_EQ(m_Calls, std::vector<int>({2, 1, 0}));
    EXPECT_EQ(EventList::CountEventCallbacks(*m_Object), 2);
    EXPECT_FALSE(EventList::HasEventCallback(*m_Object, &OnEvent, &m_Watchers[1]));
}

// The walk has already read the next entry when the callback runs: removing that entry must not
// hand its block back to the pool while the walk still points at it.
TEST_F(EventLists, ACallbackRemovingTheNextEntryIsSweptAfterTheWalk)
{
    Add(0);
    Add(1);
    Add(2);  // walk order 2, 1, 0
    m_Watchers[2].other = &m_Watchers[1];
    m_Watchers[2].action = [](Watcher& self, Object* sender) {
        EventList::RemoveEventCallback(*sender, &OnEvent, self.other);
        // A new registration reuses a free block at once: it must not be the removed one.
        EventList::AddEventCallback(*sender, &OnEvent, self.other->other);
    };
    m_Watchers[1].other = &m_Watchers[3];
    EventList::InvokeEventCallbacks(*m_Object, kEventBecameVisible);
    EXPECT_EQ(m_Calls, std::vector<int>({2, 0}));
    EXPECT_EQ(EventList::CountEventCallbacks(*m_Object), 3);
    EXPECT_TRUE(EventList::HasEventCallback(*m_Object, &OnEvent, &m_Watchers[3]));
    m_Calls.clear();
    m_Watchers[2].action = nullptr;
    EventList::InvokeEventCallbacks(*m_Object, kEventBecameVisible);
    EXPECT_EQ(m_Calls, std::vector<int>({3, 2, 0}));
}

TEST_F(EventLists, EntriesAddedDuringTheWalkAreNotCalledByIt)
{
    Add(0);
    m_Watchers[0].other = &m_Watchers[1];
    m_Watchers[0].action = [](Watcher& self, Object* sender) {
        if (!EventList::HasEventCallback(*sender, &OnEvent, self.other))
            EventList::AddEventCallback(*sender, &OnEvent, self.other);
    };
    EventList::InvokeEventCallbacks(*m_Object, kEventBecameVisible);
    EXPECT_EQ(m_Calls, std::vector<int>({0}));
    EXPECT_EQ(EventList::CountEventCallbacks(*m_Object), 2);
}

TEST_F(EventLists, ACallbackThatDestroysTheSenderEndsTheWalkSafely)
{
    Add(0);
    Add(1);
    Add(2);  // walk order 2, 1, 0
    m_Watchers[2].action = [](Watcher& self, Object* sender) {
        self.action = nullptr;
        DeleteObjectLocked(sender);
    };
    EventList::InvokeEventCallbacks(*m_Object, kEventBecameVisible);
    // The destruction sent code 2 to every entry (2 again, then 1 and 0); the outer walk then
    // finds only freed entries.
    EXPECT_EQ(m_Calls, std::vector<int>({2, 2, 1, 0}));
    EXPECT_EQ(m_Watchers[0].seenCode, kEventWillDestroy);
    m_Object = nullptr;
}

TEST_F(EventLists, RemovingFromAnotherObjectsListDuringAWalkFreesAtOnce)
{
    ScopedObject other(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
    EventList::AddEventCallback(*other.Get(), &OnEvent, &m_Watchers[3]);
    Add(0);
    m_Watchers[0].other = &m_Watchers[3];
    static Object* s_Other;
    s_Other = other.Get();
    m_Watchers[0].action = [](Watcher& self, Object*) {
        self.action = nullptr;
        EventList::RemoveEventCallback(*s_Other, &OnEvent, self.other);
    };
    EventList::InvokeEventCallbacks(*m_Object, kEventBecameVisible);
    EXPECT_EQ(other.Get()->GetEventListHead(), nullptr);
}
