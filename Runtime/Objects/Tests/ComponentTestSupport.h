#pragma once

// Stand-in component classes for the component-rule tests: classes whose subsystems are not built
// yet get a factory here (registered through a module hook before the class registry is built),
// and each stand-in records its life-cycle calls in one shared event list, so tests can check
// which components were created, notified and deleted, and in what order.

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"

#include <functional>
#include <string>
#include <vector>

// "<object name>:<class name> <event>", in call order.
std::vector<std::string>& ComponentTestEvents();
// Records the event, then runs the test's action (if set) with the object and the event.
void RecordComponentTestEvent(Object& object, const std::string& event);
std::function<void(Object&, const std::string&)>& ComponentTestAction();
// Class IDs whose stand-in factory yields nothing, as if the class's subsystem were absent.
std::vector<int>& RefusedStandInClasses();

template<int ID, class Base = Component>
class StandInComponent : public Base
{
public:
    StandInComponent(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    ~StandInComponent() override { RecordComponentTestEvent(*this, "deleted"); }
    int GetClassID() const override { return ID; }
    void Reset() override
    {
        Base::Reset();
        RecordComponentTestEvent(*this, "Reset");
    }
    void AfterLoad(AwakeFromLoadMode mode) override
    {
        Base::AfterLoad(mode);
        RecordComponentTestEvent(*this, "AfterLoad " + std::to_string(mode));
    }
    void WillDestroyGameObject() override
    {
        Base::WillDestroyGameObject();
        RecordComponentTestEvent(*this, "WillDestroy");
    }
    void Deactivate(int operation) override
    {
        Base::Deactivate(operation);
        RecordComponentTestEvent(*this, "Deactivate " + std::to_string(operation));
    }

    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        for (int refused : RefusedStandInClasses())
            if (refused == ID)
                return nullptr;
        void* record = AllocateObjectRecord(sizeof(StandInComponent), label);
        return new (record) StandInComponent(label, mode);
    }
    static ClassImplementation Implementation()
    {
        return ClassImplementation{ID, sizeof(StandInComponent), &Produce, nullptr, nullptr, nullptr};
    }
};

// A stand-in made without the class registry (for classes the other tests expect to have no
// factory, such as Camera): given an instance ID and attached to the game object.
template<class T>
T* AttachUnregisteredStandIn(GameObject& gameObject)
{
    T* component = static_cast<T*>(T::Produce(kMemDefault, kCreateObjectDefault));
    Object::AllocateInstanceID(*component);
    gameObject.AddComponentInternal(*component);
    return component;
}

// A game object made from code with a Transform, active, named.
GameObject* MakeTestGameObject(const char* name, GameObject* parent = nullptr);
