#pragma once

// Component classes for the game-object, behaviour, clone and transform tests. They take the IDs
// of listed classes whose subsystems are not built yet, so the real classes can replace them later
// without clashing (they live in their own namespace and are registered only in the test
// executable). Every observable call is appended to TestEvents() as "<name>:<event>".

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"

#include <functional>
#include <string>
#include <vector>

std::vector<std::string>& TestEvents();
inline void ClearTestEvents() { TestEvents().clear(); }

namespace ObjectModelTestClasses
{
// Class 17: records awakening, deactivation and will-destroy; answers a settable message mask;
// handles OnLayersChanged and OnDidAddComponent; holds one object reference ("m_Target") and one
// value ("m_Value").
class Pipeline : public Component
{
    VOREL_OBJECT_CLASS(Pipeline, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Pipeline(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int operation) override;
    void WillDestroyGameObject() override;
    uint32_t GetMessageMask() override { return mask; }
    void MessageMaskChanged(uint32_t newMask) override { lastMaskChanged = newMask; ++maskChangedCount; }

    std::string Label() const;

    uint32_t mask = 0;
    uint32_t lastMaskChanged = 0;
    int maskChangedCount = 0;
    int layersChanged = 0;
    std::vector<Component*> added;
    std::function<void(Pipeline&, int)> onDeactivate;
    PPtr<Object> m_Target;
    int m_Value = 0;
};

template<class TransferFunction>
void Pipeline::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Value, "m_Value");
}

// Class 76: handles OnTransformChanged and records each mask.
class WorldParticleCollider : public Component
{
    VOREL_OBJECT_CLASS(WorldParticleCollider, Component)

public:
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    std::vector<int> masks;
};

// Class 191 (a listed behaviour of no built subsystem): joins the update, fixed and late managers
// with a queue index.
class OffMeshLink : public Behaviour
{
    VOREL_OBJECT_CLASS(OffMeshLink, Behaviour)

public:
    OffMeshLink(MemoryLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), updateNode(this), fixedNode(this), lateNode(this)
    {
    }
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int queueIndex = 0;
    int updates = 0;
    std::string name;
    std::function<void(OffMeshLink&)> onUpdate;
    BehaviourListNode updateNode;
    BehaviourListNode fixedNode;
    BehaviourListNode lateNode;
};

// Class 205: a plain component without handlers. Every listed plain component is built somewhere;
// the engine's LOD group lives with the renderers, whose classes this executable never registers
// (the rect transform, class 224, is the engine's own). Its repair counts its runs and does not
// run the base's, as the repairs of several engine components (agents, obstacles, rigidbodies)
// only mend their own values.
class LODGroup : public Component
{
    VOREL_OBJECT_CLASS(LODGroup, Component)

public:
    LODGroup(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void CheckConsistency() override { ++repairs; }

    int repairs = 0;
};
}

// A game object with a Transform, named, active when asked.
GameObject* MakeGameObject(const char* name, bool active = true);
// A game object under the parent (kept at its local pose).
GameObject* MakeChild(GameObject& parent, const char* name, bool active = true);
// Produces, resets and adds a component of the class.
template<class T>
T* AddTestComponent(GameObject& gameObject)
{
    T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    component->Reset();
    gameObject.AddComponentInternal(*component);
    return component;
}
// Deletes the game object, its components and every descendant (children first), detaching it.
void DestroyTestHierarchy(GameObject* gameObject);

// Deletes a hierarchy by instance ID at the end of a scope.
class ScopedHierarchy
{
public:
    explicit ScopedHierarchy(GameObject* root) : m_ID(root ? root->GetInstanceID() : 0) {}
    ~ScopedHierarchy() { DestroyTestHierarchy(CastToGameObject(InstanceIDToObjectNoLock(m_ID))); }
    ScopedHierarchy(const ScopedHierarchy&) = delete;
    ScopedHierarchy& operator=(const ScopedHierarchy&) = delete;

private:
    int m_ID;
};

inline Transform& TransformOf(GameObject* gameObject) { return *gameObject->GetTransformPtr(); }
