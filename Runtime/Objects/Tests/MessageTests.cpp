#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestClasses.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
struct ExpectedMessage
{
    const char* name;
    int index;
};

// The identifiers in construction order with the index each must receive (-1: left out).
const ExpectedMessage kExpectedMessages[] = {
    {"OnTriggerEnter", 45},
    {"OnTriggerExit", 47},
    {"OnTriggerStay", 49},
    {"OnCollisionEnter", 9},
    {"OnCollisionExit", 11},
    {"OnCollisionStay", 13},
    {"OnCollisionEnter2D", 10},
    {"OnCollisionExit2D", 12},
    {"OnCollisionStay2D", 14},
    {"OnTriggerEnter2D", 46},
    {"OnTriggerExit2D", 48},
    {"OnTriggerStay2D", 50},
    {"OnJointBreak", 30},
    {"OnTransformChanged", 44},
    {"OnParticleCollision", 34},
    {"OnDidModifyMeshValidity", 23},
    {"OnDidModifyMeshDelete", 22},
    {"OnDidModifyMeshBounds", 21},
    {"OnDidModifyMesh", 20},
    {"OnLayersChanged", 31},
    {"OnDestroyedComponent", -1},
    {"OnDidAddComponent", 17},
    {"OnBecameVisible", 8},
    {"OnBecameInvisible", 7},
    {"OnWillRenderObject", 51},
    {"OnPreCull", 38},
    {"OnPostRender", 37},
    {"OnPreRender", 39},
    {"OnControllerColliderHit", 16},
    {"OnAnimatorMove", 2},
    {"OnAnimatorMoveBuiltin", 3},
    {"OnAnimatorIK", 1},
    {"ForceRecreateCollider", 0},
    {"RecreateRigidBodyDependencies2D", 52},
    {"OnServerInitialized", 42},
    {"OnPlayerConnected", 35},
    {"OnConnectedToServer", 15},
    {"OnPlayerDisconnected", 36},
    {"OnDisconnectedFromServer", 27},
    {"OnFailedToConnect", 28},
    {"OnFailedToConnectToMasterServer", 29},
    {"OnDisconnectedFromMasterServer", 26},
    {"OnMasterServerEvent", 33},
    {"OnLevelWasLoaded", 32},
    {"OnApplicationPause", 5},
    {"OnApplicationFocus", 4},
    {"OnApplicationQuit", 6},
    {"OnTerrainChanged", 43},
    {"SetLightmapIndex", 53},
    {"ShiftLightmapIndex", 54},
    {"OnDidModifyAnimatorController", 18},
    {"OnDidModifyMotion", 24},
    {"OnDidVelocityChange", 25},
    {"OnDidModifyAvatar", 19},
    {"OnRectTransformRemoved", 41},
    {"OnRectTransformDimensionsChange", 40},
};

const MessageIdentifier* const kBuiltinIdentifiers[] = {
#define IDENTIFIER_POINTER(name, options, code, scriptType) &Messages::name,
    VOREL_MESSAGE_LIST(IDENTIFIER_POINTER)
#undef IDENTIFIER_POINTER
};
}

TEST(MessageIdentifiers, IndexTableEqualsTheExpectedListInOrder)
{
    const size_t count = sizeof(kExpectedMessages) / sizeof(kExpectedMessages[0]);
    ASSERT_EQ(sizeof(kBuiltinIdentifiers) / sizeof(kBuiltinIdentifiers[0]), count);
    std::printf("  #  index  message\n");
    for (size_t i = 0; i < count; ++i)
    {
        const MessageIdentifier& identifier = *kBuiltinIdentifiers[i];
        std::printf("%3zu  %5d  %s\n", i + 1, identifier.messageID, identifier.name);
        EXPECT_STREQ(identifier.name, kExpectedMessages[i].name);
        EXPECT_EQ(identifier.messageID, kExpectedMessages[i].index) << identifier.name;
    }
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    EXPECT_EQ(registry.GetMessageCount(), 55);
    EXPECT_STREQ(registry.GetMessageName(0), "ForceRecreateCollider");
    EXPECT_STREQ(registry.GetMessageName(54), "ShiftLightmapIndex");
    EXPECT_EQ(registry.GetMessageIndex("OnDestroyedComponent"), -1);
    EXPECT_EQ(registry.GetMessageParameterCode(Messages::OnTriggerEnter.messageID), int(ClassID::Collider));
    EXPECT_STREQ(registry.GetIdentifier(Messages::OnServerInitialized.messageID).scriptParameterType, "NetworkPlayer");
}

namespace
{
std::vector<std::string> s_HandlerCalls;

void RecordingHandler(Object* receiver, int messageIndex, MessageData& data)
{
    s_HandlerCalls.push_back(std::string("native ") + GetMessageHandlerRegistry().GetMessageName(messageIndex) + " " +
                             std::to_string(data.data));
}

void OtherHandler(Object*, int messageIndex, MessageData&)
{
    s_HandlerCalls.push_back(std::string("other ") + GetMessageHandlerRegistry().GetMessageName(messageIndex));
}

void ScriptHandler(Object*, int messageIndex, MessageData&)
{
    s_HandlerCalls.push_back(std::string("script ") + GetMessageHandlerRegistry().GetMessageName(messageIndex));
}

MessageData s_CanHandleData;
bool CanHandle(Object*, int, MessageData& data)
{
    s_CanHandleData = data;
    return true;
}

// Rebuilds the registry for one test with only the handlers it registers, then rebuilds the
// start-up one, with the handlers the classes register, for the tests that follow.
class MessageRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_HandlerCalls.clear();
        CreateMessageHandlerRegistry();
    }
    void TearDown() override { RestoreMessageHandlerRegistry(); }
    static bool Has(int classID, const MessageIdentifier& message)
    {
        return GetMessageHandlerRegistry().HasMessageCallback(classID, message.messageID);
    }
};
}

TEST_F(MessageRegistry, HandlersAreMergedDownTheClassTreeAndTheNearestWins)
{
    RegisterMessageHandler(ClassID::Component, Messages::OnTransformChanged, &RecordingHandler, kMessageParamInt);
    RegisterMessageHandler(ClassID::Renderer, Messages::OnLayersChanged, &RecordingHandler, 0);
    RegisterMessageHandler(ClassID::MeshRenderer, Messages::OnLayersChanged, &OtherHandler, 0);
    FinalizeMessageHandlers();

    EXPECT_TRUE(Has(ClassID::Transform, Messages::OnTransformChanged));
    EXPECT_TRUE(Has(ClassID::HingeJoint2D, Messages::OnTransformChanged));
    EXPECT_FALSE(Has(ClassID::GameObject, Messages::OnTransformChanged));
    EXPECT_FALSE(Has(ClassID::TagManager, Messages::OnTransformChanged));
    EXPECT_TRUE(Has(ClassID::SpriteRenderer, Messages::OnLayersChanged));
    EXPECT_FALSE(Has(ClassID::Transform, Messages::OnLayersChanged));

    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    EXPECT_EQ(registry.GetClassHandlers(ClassID::MeshRenderer)->handlers[Messages::OnLayersChanged.messageID],
              &OtherHandler);
    EXPECT_EQ(registry.GetClassHandlers(ClassID::SkinnedMeshRenderer)->handlers[Messages::OnLayersChanged.messageID],
              &RecordingHandler);
}

TEST_F(MessageRegistry, ScriptHandlerTakesEveryScriptMessageOnly)
{
    RegisterScriptMessageHandler(ClassID::MonoBehaviour, &ScriptHandler, &CanHandle);
    FinalizeMessageHandlers();
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    for (int m = 0; m < registry.GetMessageCount(); ++m)
    {
        const bool toScripts = (registry.GetIdentifier(m).options & kMessageSendToScripts) != 0;
        EXPECT_EQ(registry.HasMessageCallback(ClassID::MonoBehaviour, m), toScripts) << registry.GetMessageName(m);
    }
    EXPECT_TRUE(Has(ClassID::MonoBehaviour, Messages::OnTriggerEnter));
    EXPECT_FALSE(Has(ClassID::MonoBehaviour, Messages::OnTransformChanged));
    EXPECT_FALSE(Has(ClassID::Behaviour, Messages::OnTriggerEnter));

    s_CanHandleData = MessageData(7, 7);
    s_CanHandleData.scriptParameter = 7;
    EXPECT_TRUE(registry.WillHandleMessage(nullptr, ClassID::MonoBehaviour, Messages::OnTriggerEnter.messageID));
    EXPECT_EQ(s_CanHandleData.type, 0);
    EXPECT_EQ(s_CanHandleData.data, 0);
    EXPECT_EQ(s_CanHandleData.scriptParameter, 0);
    EXPECT_FALSE(registry.WillHandleMessage(nullptr, ClassID::MonoBehaviour, Messages::OnTransformChanged.messageID));
}

TEST_F(MessageRegistry, AHandlerWithTheWrongParameterIsReportedAndNeverReceives)
{
    LogRecorder log;
    RegisterMessageHandler(ClassID::Rigidbody, Messages::OnTriggerEnter, &RecordingHandler, ClassID::Component);
    FinalizeMessageHandlers();
    EXPECT_FALSE(Has(ClassID::Rigidbody, Messages::OnTriggerEnter));
    EXPECT_TRUE(log.Contains("The message: OnTriggerEnter in the class with classID: 54 uses a parameter type that is "
                             "different from the message's parameter type: 2 != 56."));
}

TEST_F(MessageRegistry, SendMessageCallsTheHandlerWhenTheBitIsSet)
{
    RegisterMessageHandler(ClassID::TagManager, Messages::OnLevelWasLoaded, &RecordingHandler, kMessageParamInt);
    FinalizeMessageHandlers();
    ScopedObject manager(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
    MessageData data(kMessageParamInt, 3);
    SendMessageToObject(*manager.Get(), Messages::OnLevelWasLoaded, data);
    SendMessageToObject(*manager.Get(), Messages::OnApplicationQuit, data);
    SendMessageToObject(*manager.Get(), Messages::OnDestroyedComponent, data);
    EXPECT_EQ(s_HandlerCalls, std::vector<std::string>({"native OnLevelWasLoaded 3"}));
}

TEST_F(MessageRegistry, ConflictingDefinitionsAreLoggedAndTheFirstStays)
{
    static MessageIdentifier s_Conflict("OnTriggerEnter", kMessageSendToScripts, kMessageParamInt, nullptr);
    static MessageIdentifier s_OtherOptions("OnTriggerExit", kMessageOptionsNone, ClassID::Collider, nullptr);
    AddMessageIdentifier(s_Conflict);
    AddMessageIdentifier(s_OtherOptions);
    LogRecorder log;
    CreateMessageHandlerRegistry();
    EXPECT_TRUE(log.Contains("There are conflicting definitions of the message: OnTriggerEnter. The parameter of one "
                             "message has to be the same across all definitions of that message."));
    EXPECT_TRUE(log.Contains("There are conflicting options of the message: OnTriggerExit"));
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    EXPECT_EQ(registry.GetMessageCount(), 55);
    EXPECT_EQ(registry.GetMessageParameterCode(Messages::OnTriggerEnter.messageID), int(ClassID::Collider));
    EXPECT_EQ(s_Conflict.messageID, Messages::OnTriggerEnter.messageID);
    FinalizeMessageHandlers();
}

namespace
{
std::vector<std::pair<Object*, std::string>> s_ReceivedByObject;

void ObjectReceiverHandler(Object* receiver, int messageIndex, MessageData&)
{
    s_ReceivedByObject.emplace_back(receiver, GetMessageHandlerRegistry().GetMessageName(messageIndex));
}
}

// Dispatch through a game object: the receivers are the components whose class, or a base of it,
// registered the handler, in component order, including a component added after the table was
// built; switching one class's bit off leaves the other classes and the other messages as they were.
TEST_F(MessageRegistry, GameObjectMessagesReachDerivedClassesInComponentOrder)
{
    using namespace ObjectModelTestClasses;
    RegisterMessageHandler(ClassID::Component, Messages::OnTransformChanged, &ObjectReceiverHandler, kMessageParamInt);
    RegisterMessageHandler(ClassID::Behaviour, Messages::OnLayersChanged, &ObjectReceiverHandler, 0);
    FinalizeMessageHandlers();

    GameObject* gameObject = MakeGameObject("Receivers");
    ScopedHierarchy guard(gameObject);
    Transform* transform = gameObject->QueryComponent<Transform>();
    OffMeshLink* firstZone = AddTestComponent<OffMeshLink>(*gameObject);
    LODGroup* tree = AddTestComponent<LODGroup>(*gameObject);
    OffMeshLink* secondZone = AddTestComponent<OffMeshLink>(*gameObject);
    ASSERT_NE(transform, nullptr);
    // The classes lie in different words of a message's row (4, 191, 205).
    ASSERT_LT(int(ClassID::Transform), 64);
    ASSERT_GE(int(OffMeshLink::kClassID), 128);

    using Calls = std::vector<std::pair<Object*, std::string>>;
    MessageData data(kMessageParamInt, 1);
    s_ReceivedByObject.clear();
    gameObject->SendMessage(Messages::OnLayersChanged, data);
    EXPECT_EQ(s_ReceivedByObject, (Calls{{firstZone, "OnLayersChanged"}, {secondZone, "OnLayersChanged"}}));

    s_ReceivedByObject.clear();
    gameObject->SendMessage(Messages::OnTransformChanged, data);
    EXPECT_EQ(s_ReceivedByObject, (Calls{{transform, "OnTransformChanged"}, {firstZone, "OnTransformChanged"},
                                 {tree, "OnTransformChanged"}, {secondZone, "OnTransformChanged"}}));

    LODGroup* lateTree = AddTestComponent<LODGroup>(*gameObject);
    OffMeshLink* lateZone = AddTestComponent<OffMeshLink>(*gameObject);
    s_ReceivedByObject.clear();
    gameObject->SendMessage(Messages::OnLayersChanged, data);
    EXPECT_EQ(s_ReceivedByObject,
              (Calls{{firstZone, "OnLayersChanged"}, {secondZone, "OnLayersChanged"}, {lateZone, "OnLayersChanged"}}));

    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    registry.SetMessageCallbackBit(OffMeshLink::kClassID, Messages::OnTransformChanged.messageID, false);
    s_ReceivedByObject.clear();
    gameObject->SendMessage(Messages::OnTransformChanged, data);
    gameObject->SendMessage(Messages::OnLayersChanged, data);
    EXPECT_EQ(s_ReceivedByObject, (Calls{{transform, "OnTransformChanged"}, {tree, "OnTransformChanged"},
                                 {lateTree, "OnTransformChanged"}, {firstZone, "OnLayersChanged"},
                                 {secondZone, "OnLayersChanged"}, {lateZone, "OnLayersChanged"}}));
    EXPECT_FALSE(registry.HasMessageCallback(OffMeshLink::kClassID, Messages::OnTransformChanged.messageID));
    EXPECT_TRUE(registry.HasMessageCallback(LODGroup::kClassID, Messages::OnTransformChanged.messageID));
    EXPECT_TRUE(registry.HasMessageCallback(OffMeshLink::kClassID, Messages::OnLayersChanged.messageID));
    // Out of the table: no class, no message.
    EXPECT_FALSE(registry.HasMessageCallback(-1, Messages::OnLayersChanged.messageID));
    EXPECT_FALSE(registry.HasMessageCallback(registry.GetClassCount(), Messages::OnLayersChanged.messageID));
    EXPECT_FALSE(registry.HasMessageCallback(OffMeshLink::kClassID, registry.GetMessageCount()));
}
