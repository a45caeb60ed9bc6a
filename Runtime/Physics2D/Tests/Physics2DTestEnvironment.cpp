// Brings the object model up once for the 2D physics tests: the engine's classes with the built
// module list (so the 2D module starts as in the player), meshes and renderers, the player's
// managers, the textures and sprites (the outline new polygon colliders take), and the
// transform-change and contact recorders registered among the class initialisers.

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Textures/Texture.h"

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

namespace ContactRecorder2D
{
namespace
{
Reaction s_Reaction = nullptr;

std::string NameOf(const Component* component)
{
    const GameObject* gameObject = component ? component->GetGameObjectPtr() : nullptr;
    return gameObject ? gameObject->GetName() : "-";
}

void Record(Object* receiver, int messageIndex, MessageData& data)
{
    const Component& transform = *static_cast<Component*>(receiver);
    RecordedContact2D entry;
    entry.message = GetMessageHandlerRegistry().GetMessageName(messageIndex);
    entry.receiver = NameOf(&transform);
    entry.state = entry.touchCount = entry.pointCount = 0;
    entry.normal = entry.relativeVelocity = Vector2f(0, 0);
    if (data.type == kMessageParamCollision2D)
    {
        const ContactRecord2D& record = *reinterpret_cast<const ContactRecord2D*>(data.data);
        const Collision2DView view = ViewOfContact(record);
        entry.other = NameOf(view.collider);
        entry.otherRigidbody = NameOf(view.rigidbody);
        entry.state = record.state;
        entry.touchCount = record.touchCount;
        entry.pointCount = view.pointCount;
        entry.normal = view.normal;
        entry.relativeVelocity = view.relativeVelocity;
    }
    else
    {
        entry.other = NameOf(reinterpret_cast<const Collider2D*>(data.data));
        entry.otherRigidbody = "-";
    }
    All().push_back(entry);
    if (s_Reaction)
        s_Reaction(entry, data);
}
}

std::vector<RecordedContact2D>& All()
{
    static std::vector<RecordedContact2D> entries;
    return entries;
}

std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (const RecordedContact2D& entry : All())
        lines.push_back(entry.message + " " + entry.receiver + " " + entry.other);
    return lines;
}

void Clear() { All().clear(); }
void SetReaction(Reaction reaction) { s_Reaction = reaction; }

void Register()
{
    const MessageIdentifier* messages[6] = {&Messages::OnCollisionEnter2D, &Messages::OnCollisionStay2D,
                                            &Messages::OnCollisionExit2D,  &Messages::OnTriggerEnter2D,
                                            &Messages::OnTriggerStay2D,    &Messages::OnTriggerExit2D};
    for (const MessageIdentifier* message : messages)
        RegisterMessageHandler(ClassID::Transform, *message, &Record, message->parameterCode);
}
}

namespace
{
class Physics2DEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterObjectModelStartupCallbacks();
        // Meshes and mesh filters: the bounds new colliders fit themselves to.
        RegisterMeshClass();
        RegisterRendererClasses();
        RegisterTextureClasses();
        RegisterPlayerManagerClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        TransformChangeRecorder2D::Register();
        ContactRecorder2D::Register();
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
