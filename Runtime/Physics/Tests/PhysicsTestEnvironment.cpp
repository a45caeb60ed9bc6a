// Brings the object model up once for the physics tests with the engine's own classes, so that
// the physics manager's start-up (InitializePhysics) runs as in the player; meshes and renderers
// are there for the colliders that fit themselves to them, cameras and lens flares for the
// flares' occlusion ray; particle systems for their world collisions.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <cstring>

namespace PhysicsMessageRecorder
{
void (*s_OnMessage)(const RecordedPhysicsMessage& message) = nullptr;

std::vector<RecordedPhysicsMessage>& All()
{
    static std::vector<RecordedPhysicsMessage> messages;
    return messages;
}

namespace
{
void Record(Object* receiver, int messageIndex, MessageData& data)
{
    RecordedPhysicsMessage m;
    m.message = GetMessageHandlerRegistry().GetMessageName(messageIndex);
    m.receiver = static_cast<Component*>(receiver)->GetGameObject().GetInstanceID();
    m.immediateDestructionRefused = GetDisableImmediateDestruction();
    switch (int(data.type))
    {
    case kMessageParamCollision:
        m.contact = *reinterpret_cast<const ContactRecord*>(data.data);
        m.points.assign(m.contact.points.begin(), m.contact.points.end());
        m.contact.points = ContactPointSpan();
        break;
    case kMessageParamFloatAsInt:
    {
        const uint32_t bits = uint32_t(data.data);
        std::memcpy(&m.impulse, &bits, sizeof(bits));
        break;
    }
    case kMessageParamVelocityChange: m.velocity = *reinterpret_cast<const Vector3f*>(data.data); break;
    case kMessageParamControllerHit: m.controllerHit = *reinterpret_cast<const ControllerHitRecord*>(data.data); break;
    default: m.collider = reinterpret_cast<Collider*>(data.data); break;
    }
    All().push_back(m);
    if (s_OnMessage)
        s_OnMessage(All().back());
}
}

void Register()
{
    const MessageIdentifier* recorded[] = {&Messages::OnCollisionEnter, &Messages::OnCollisionStay, &Messages::OnCollisionExit,
                                           &Messages::OnTriggerEnter,   &Messages::OnTriggerStay,   &Messages::OnTriggerExit,
                                           &Messages::OnJointBreak,     &Messages::OnDidVelocityChange,
                                           &Messages::OnControllerColliderHit};
    for (const MessageIdentifier* message : recorded)
        RegisterMessageHandler(ClassID::Transform, *message, &Record, message->parameterCode);
}
}

namespace
{
void RegisterPhysicsTestClasses()
{
    RegisterMeshClass();
    RegisterRendererClasses();
    RegisterCameraClasses();
    RegisterSceneRenderingClasses();
    RegisterPlayerManagerClasses();
    RegisterParticleSystemClasses();
}

// The object model's start-up with the physics message recorder registered among the class
// initialisers (before the handlers are merged).
class PhysicsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterObjectModelStartupCallbacks();
        RegisterPhysicsTestClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        PhysicsMessageRecorder::Register();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        CleanupObjectModel();
        RunStaticCleanupCallbacks();
    }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new PhysicsEnvironment);
}
