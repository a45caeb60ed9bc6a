#include "Runtime/Player/Tests/PlayerLoop/PlayerLoopTestSupport.h"

#include "Runtime/Player/Tests/RecordingPlayerHooks.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace PlayerLoopTestClasses
{
namespace
{
void OnApplicationPauseHandler(Object*, int, MessageData& data)
{
    RecordingPlayerHooks::Append(std::string("OnApplicationPause(") + (data.data ? "1" : "0") + ")");
}

void RegisterHaloHandlers()
{
    RegisterMessageHandler(Halo::kClassID, Messages::OnApplicationPause, &OnApplicationPauseHandler,
                           kMessageParamBool);
}
}

VOREL_IMPLEMENT_CLASS(Halo, &RegisterHaloHandlers, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(Projector, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(NetworkManager, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(MasterServerInterface, nullptr, nullptr, nullptr)

void Halo::Update() { RecordingPlayerHooks::Append("Behaviour.Update"); }
void Halo::FixedUpdate() { RecordingPlayerHooks::Append("Behaviour.FixedUpdate"); }
void Halo::LateUpdate() { RecordingPlayerHooks::Append("Behaviour.LateUpdate"); }

void Halo::AddToManager()
{
    GetBehaviourManager().AddBehaviour(updateNode, 0);
    GetFixedBehaviourManager().AddBehaviour(fixedNode, 0);
    GetLateBehaviourManager().AddBehaviour(lateNode, 0);
}

void Halo::RemoveFromManager()
{
    GetBehaviourManager().RemoveBehaviour(updateNode);
    GetFixedBehaviourManager().RemoveBehaviour(fixedNode);
    GetLateBehaviourManager().RemoveBehaviour(lateNode);
}

void Projector::Update() { RecordingPlayerHooks::Append("UpdateManager.Update"); }
void Projector::AddToManager() { GetUpdateManager().AddBehaviour(node, 0); }
void Projector::RemoveFromManager() { GetUpdateManager().RemoveBehaviour(node); }

void NetworkManager::FrameUpdate() { RecordingPlayerHooks::Append("NetworkManager.FrameUpdate"); }
void MasterServerInterface::FrameUpdate() { RecordingPlayerHooks::Append("MasterServerInterface.FrameUpdate"); }
}  // namespace PlayerLoopTestClasses

namespace
{
template<class T>
T* ProduceLoopTestObject()
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

void RegisterLoopTestClassImplementations()
{
    using namespace PlayerLoopTestClasses;
    RegisterClassImplementation(Halo::GetClassImplementation());
    RegisterClassImplementation(Projector::GetClassImplementation());
    RegisterClassImplementation(NetworkManager::GetClassImplementation());
    RegisterClassImplementation(MasterServerInterface::GetClassImplementation());
}

void RegisterLoopTestClasses()
{
    RegisterPlayerManagerClasses();
    AddModuleClassRegistrationHook(&RegisterLoopTestClassImplementations);
}

::testing::Environment* const s_LoopEnvironment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterLoopTestClasses));

}  // namespace

ScopedLoopGameObject::ScopedLoopGameObject(const char* name, bool active)
{
    m_GameObject = CreateNewGameObject(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    m_GameObject->SetName(name);
    m_GameObject->AddComponentInternal(*ProduceLoopTestObject<Transform>());
    m_GameObject->AddComponentInternal(*ProduceLoopTestObject<PlayerLoopTestClasses::Halo>());
    m_GameObject->AddComponentInternal(*ProduceLoopTestObject<PlayerLoopTestClasses::Projector>());
    if (active)
        m_GameObject->ActivateSelf();
}

ScopedLoopGameObject::~ScopedLoopGameObject()
{
    while (m_GameObject->GetComponentCount() > 0)
    {
        Component* component = m_GameObject->GetComponentPtrAtIndex(0);
        m_GameObject->GetComponentList().erase(m_GameObject->GetComponentList().begin());
        if (component)
        {
            component->Deactivate(kWillDestroyGameObjectDeactivate);
            DeleteObjectLocked(component);
        }
    }
    DeleteObjectLocked(m_GameObject);
}
