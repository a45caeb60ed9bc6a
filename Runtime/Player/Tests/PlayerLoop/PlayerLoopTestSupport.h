#pragma once

// The player-loop tests' world: behaviours and network managers that append their calls to the
// recording log, a game object holding them, the delayed-call manager in its slot under a fake
// clock, build and player settings, and the log recorder (which keeps each entry's mode).

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PlayerLoopTestClasses
{
// Class 122: joins the update, fixed and late managers; logs "Behaviour.<call>" and
// "OnApplicationPause(<0|1>)" through a native message handler.
class Halo : public Behaviour
{
    VOREL_OBJECT_CLASS(Halo, Behaviour)

public:
    Halo(MemoryLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), updateNode(this), fixedNode(this), lateNode(this)
    {
    }
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    BehaviourListNode updateNode;
    BehaviourListNode fixedNode;
    BehaviourListNode lateNode;
};

// Class 119: joins the update manager of its own phase; logs "UpdateManager.Update".
class Projector : public Behaviour
{
    VOREL_OBJECT_CLASS(Projector, Behaviour)

public:
    Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), node(this) {}
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    BehaviourListNode node;
};

// Classes 149 and 155: log "<class>.FrameUpdate".
class NetworkManager : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(NetworkManager, GlobalGameManager)

public:
    NetworkManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void FrameUpdate() override;
};

class MasterServerInterface : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)

public:
    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void FrameUpdate() override;
};
}

// An active game object with a Transform, a Halo and a Projector; destroyed with the scope.
class ScopedLoopGameObject
{
public:
    explicit ScopedLoopGameObject(const char* name, bool active = true);
    ~ScopedLoopGameObject();
    ScopedLoopGameObject(const ScopedLoopGameObject&) = delete;
    ScopedLoopGameObject& operator=(const ScopedLoopGameObject&) = delete;
    GameObject& Get() const { return *m_GameObject; }

private:
    GameObject* m_GameObject;
};
