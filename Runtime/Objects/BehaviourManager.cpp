#include "Runtime/Objects/BehaviourManager.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

void DetachAll(BehaviourListNode& list)
{
    while (!list.IsEmpty())
        list.First()->Unlink();
}
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Queues)
    {
        DetachAll(*entry.second.active);
        DetachAll(*entry.second.pending);
        delete entry.second.active;
        delete entry.second.pending;
    }
    m_Queues.clear();
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int queueIndex)
{
    auto found = m_Queues.find(queueIndex);
    if (found == m_Queues.end())
        found = m_Queues.insert(std::make_pair(queueIndex, Queue{new BehaviourListNode(), new BehaviourListNode()})).first;
    found->second.pending->PushBack(node);
}

void BaseBehaviourManager::IntegratePending()
{
    for (auto& entry : m_Queues)
        entry.second.active->SpliceBack(*entry.second.pending);
}

template<void (Behaviour::*Member)()>
void BaseBehaviourManager::CommonTick()
{
    IntegratePending();
    for (auto& entry : m_Queues)
    {
        BehaviourListNode& active = *entry.second.active;
        // Members wait in a list of the tick's own; each goes back to the active list just before
        // its call, so one that leaves before its turn is simply unlinked from here.
        BehaviourListNode waiting;
        waiting.SpliceBack(active);
        while (!waiting.IsEmpty())
        {
            BehaviourListNode* node = waiting.First();
            active.PushBack(*node);
            (node->GetOwner()->*Member)();
        }
    }
}

void BehaviourManager::Tick() { CommonTick<&Behaviour::Update>(); }
void FixedBehaviourManager::Tick() { CommonTick<&Behaviour::FixedUpdate>(); }
void LateBehaviourManager::Tick() { CommonTick<&Behaviour::LateUpdate>(); }
void UpdateManager::Tick() { CommonTick<&Behaviour::Update>(); }

BehaviourManager& GetBehaviourManager() { return *s_BehaviourManager; }
FixedBehaviourManager& GetFixedBehaviourManager() { return *s_FixedBehaviourManager; }
LateBehaviourManager& GetLateBehaviourManager() { return *s_LateBehaviourManager; }
UpdateManager& GetUpdateManager() { return *s_UpdateManager; }

void CreateBehaviourManagers()
{
    DestroyBehaviourManagers();
    s_BehaviourManager = new BehaviourManager();
    s_FixedBehaviourManager = new FixedBehaviourManager();
    s_LateBehaviourManager = new LateBehaviourManager();
    s_UpdateManager = new UpdateManager();
}

bool AreBehaviourManagersCreated() { return s_BehaviourManager != nullptr; }

void DestroyBehaviourManagers()
{
    delete s_BehaviourManager;
    delete s_FixedBehaviourManager;
    delete s_LateBehaviourManager;
    delete s_UpdateManager;
    s_BehaviourManager = nullptr;
    s_FixedBehaviourManager = nullptr;
    s_LateBehaviourManager = nullptr;
    s_UpdateManager = nullptr;
}
