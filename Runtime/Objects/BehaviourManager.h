#pragma once

// The four per-frame update managers. Each holds queues ordered by a signed index (negative first);
// a queue is an active list and a pending list of intrusive nodes that the members own, one node per
// manager. A member that joins goes to the pending list and is first called at the next tick;
// a member that leaves during a tick, before its turn, is not called; no member runs twice in one
// tick. The player loop ticks them on the main thread; no locks.

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectListNode.h"

#include <map>

typedef ObjectListNode<Behaviour> BehaviourListNode;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() {}
    // Frees the queues' list heads; members still linked are detached, never called again.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Tick() = 0;

    // Moves the node (from any list) to the end of the queue's pending list; the queue is created
    // on first use.
    void AddBehaviour(BehaviourListNode& node, int queueIndex);
    // Unlinks the node; a node in no list is left as it is.
    void RemoveBehaviour(BehaviourListNode& node) { node.Unlink(); }
    // Every queue in ascending index: the pending list moves to the end of the active list.
    void IntegratePending();

    size_t GetQueueCount() const { return m_Queues.size(); }

protected:
    // One tick: integrate, then each queue's members in order, each called once.
    template<void (Behaviour::*Member)()>
    void CommonTick();

private:
    struct Queue
    {
        BehaviourListNode* active;
        BehaviourListNode* pending;
    };
    std::map<int, Queue> m_Queues;
};

// Calls Behaviour::Update.
class BehaviourManager final : public BaseBehaviourManager
{
public:
    void Tick() override;
};

// Calls Behaviour::FixedUpdate, once per fixed step.
class FixedBehaviourManager final : public BaseBehaviourManager
{
public:
    void Tick() override;
};

// Calls Behaviour::LateUpdate.
class LateBehaviourManager final : public BaseBehaviourManager
{
public:
    void Tick() override;
};

// Calls Behaviour::Update; ticked by the player loop in its own phase.
class UpdateManager final : public BaseBehaviourManager
{
public:
    void Tick() override;
};

// The managers exist from class-8 initialisation to its clean-up.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
void CreateBehaviourManagers();
// True between CreateBehaviourManagers and DestroyBehaviourManagers.
bool AreBehaviourManagersCreated();
void DestroyBehaviourManagers();
