// Brings the object model up once for the 2D physics tests: the engine's classes with the built
// module list (so the 2D module starts as in the player), the player's managers, and the
// transform-change recorder registered among the class initialisers.

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"

namespace TransformChangeRecorder2D
{
std::vector<RecordedTransformChange2D>& All()
{
    static std::vector<RecordedTransformChange2D> changes;
    return changes;
}

namespace
{
void Record(Object* receiver, int messageIndex, MessageData& data)
{
    const Component& transform = *static_cast<Component*>(receiver);
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (!gameObject)
        return;
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    RecordedTransformChange2D change;
    change.gameObject = gameObject->GetInstanceID();
    change.bits = int(data.data);
    const Rigidbody2D* body = gameObject->QueryComponent<Rigidbody2D>();
    change.writingPose = body && const_cast<Rigidbody2D*>(body)->GetInterpolationInfo().writingPose;
    change.rigidbodyBit = registry.HasMessageCallback(ClassID::Rigidbody2D, messageIndex);
    change.colliderBit = registry.HasMessageCallback(ClassID::CircleCollider2D, messageIndex);
    All().push_back(change);
}
}

void Register() { RegisterMessageHandler(ClassID::Transform, Messages::OnTransformChanged, &Record, kMessageParamInt); }
}

namespace
{
class Physics2DEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterObjectModelStartupCallbacks();
        RegisterPlayerManagerClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        TransformChangeRecorder2D::Register();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        CleanupObjectModel();
        RunStaticCleanupCallbacks();
    }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new Physics2DEnvironment);
}
