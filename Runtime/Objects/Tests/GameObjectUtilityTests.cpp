#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ComponentTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

namespace
{
// NetworkView stands in for a class that handles a broadcast message.
typedef StandInComponent<ClassID::NetworkView, Behaviour> BroadcastReceiver;

std::vector<std::string> s_Received;
std::function<void(GameObject&)> s_OnReceive;

void OnLevelWasLoadedHandler(Object* receiver, int, MessageData&)
{
    GameObject& gameObject = static_cast<Component*>(receiver)->GetGameObject();
    s_Received.push_back(gameObject.GetName());
    if (s_OnReceive)
        s_OnReceive(gameObject);
}

void RegisterBroadcastReceiverHandlers()
{
    RegisterMessageHandler(ClassID::NetworkView, Messages::OnLevelWasLoaded, &OnLevelWasLoadedHandler,
                           Messages::OnLevelWasLoaded.parameterCode);
}

void RegisterBroadcastReceiver()
{
    ClassImplementation implementation = BroadcastReceiver::Implementation();
    implementation.staticInitialize = &RegisterBroadcastReceiverHandlers;
    RegisterClassImplementation(implementation);
}

const bool s_ReceiverRegistered = (AddModuleClassRegistrationHook(&RegisterBroadcastReceiver), true);

class GameObjectUtilityFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Received.clear();
        s_OnReceive = nullptr;
        ComponentTestEvents().clear();
    }
    void TearDown() override
    {
        s_OnReceive = nullptr;
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
            if (Object* object = InstanceIDToObjectNoLock(*it))
                DestroyObjectImmediateWithRules(object, true);
    }
    GameObject* Make(const char* name, std::initializer_list<const char*> components, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, true, 0, components);
        if (parent)
            gameObject->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        m_Created.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    std::vector<int> m_Created;
};

TEST_F(GameObjectUtilityFixture, BroadcastSkipsReceiversAnEarlierReceiverDestroyedOrDeactivated)
{
    // Later IDs are lower: the broadcast reaches Destroyer first (ascending instance IDs).
    GameObject* deactivated = Make("Deactivated", {"Transform", "NetworkView"});
    GameObject* destroyed = Make("Destroyed", {"Transform", "NetworkView"});
    GameObject* inactive = Make("Inactive", {"Transform", "NetworkView"});
    Make("Last", {"Transform", "NetworkView"});
    Make("Destroyer", {"Transform", "NetworkView"});
    inactive->DeactivateSelf(0);
    const int destroyedID = destroyed->GetInstanceID();
    s_OnReceive = [&](GameObject& receiver) {
        if (std::string(receiver.GetName()) != "Destroyer")
            return;
        DestroyObjectImmediateWithRules(InstanceIDToObjectNoLock(destroyedID), false);
        deactivated->DeactivateSelf(0);
        Make("CreatedDuring", {"Transform", "NetworkView"});
    };
    MessageData data;
    SendMessageToAllActiveGameObjects(Messages::OnLevelWasLoaded, data);
    EXPECT_EQ(s_Received, (std::vector<std::string>{"Destroyer", "Last"}));
}

TEST_F(GameObjectUtilityFixture, TagSearchesSeeOnlyActiveGameObjectsInListOrder)
{
    RegisterTag(20000, "Enemy");
    GameObject* first = Make("First", {"Transform"});
    GameObject* hidden = Make("Hidden", {"Transform"});
    GameObject* second = Make("Second", {"Transform"});
    for (GameObject* gameObject : {first, hidden, second})
        gameObject->SetTag(uint16_t(TagFromStringOrThrow("Enemy")));
    hidden->DeactivateSelf(0);

    EXPECT_EQ(FindGameObjectWithTag(20000), first);
    std::vector<GameObject*> found;
    FindGameObjectsWithTag(20000, found);
    EXPECT_EQ(found, (std::vector<GameObject*>{first, second}));
    EXPECT_EQ(FindGameObjectWithTag(20001), nullptr);

    LogRecorder log;
    EXPECT_EQ(TagFromStringOrThrow("NoSuchTag"), -1);
    EXPECT_TRUE(log.Contains("Tag: NoSuchTag is not defined!"));
}

TEST_F(GameObjectUtilityFixture, TheMainCameraIsTheFirstEnabledCameraTaggedMainCamera)
{
    typedef StandInComponent<ClassID::Camera, Behaviour> TestCamera;
    GameObject* untagged = Make("Untagged", {"Transform"});
    AttachUnregisteredStandIn<TestCamera>(*untagged);
    GameObject* disabled = Make("Disabled", {"Transform"});
    disabled->SetTag(kMainCameraTag);
    AttachUnregisteredStandIn<TestCamera>(*disabled)->SetEnabled(false);
    GameObject* noCamera = Make("NoCamera", {"Transform"});
    noCamera->SetTag(kMainCameraTag);
    EXPECT_EQ(FindMainCamera(), nullptr);

    GameObject* enabled = Make("Enabled", {"Transform"});
    enabled->SetTag(kMainCameraTag);
    TestCamera* camera = AttachUnregisteredStandIn<TestCamera>(*enabled);
    EXPECT_EQ(FindMainCamera(), camera);
    enabled->DeactivateSelf(0);
    EXPECT_EQ(FindMainCamera(), nullptr);
}

TEST_F(GameObjectUtilityFixture, ComponentSearchesWalkTheHierarchy)
{
    GameObject* root = Make("Root", {"Transform", "BoxCollider"});
    GameObject* child = Make("Child", {"Transform", "SphereCollider"}, root);
    GameObject* grandchild = Make("Grandchild", {"Transform", "BoxCollider", "Light"}, child);
    Component* rootBox = root->GetComponentPtrAtIndex(1);
    Component* sphere = child->GetComponentPtrAtIndex(1);
    Component* grandBox = grandchild->GetComponentPtrAtIndex(1);

    std::vector<Component*> found;
    GetComponentsInChildren(*root, false, ClassID::Collider, found);
    EXPECT_EQ(found, (std::vector<Component*>{rootBox, sphere, grandBox}));

    child->DeactivateSelf(0);
    found.clear();
    GetComponentsInChildren(*root, false, ClassID::Collider, found);
    EXPECT_EQ(found, (std::vector<Component*>{rootBox}));
    found.clear();
    GetComponentsInChildren(*child, false, ClassID::Collider, found);
    EXPECT_TRUE(found.empty());
    found.clear();
    GetAllComponentsInChildren(*child, ClassID::Collider, found);
    EXPECT_EQ(found, (std::vector<Component*>{sphere, grandBox}));

    EXPECT_EQ(QueryComponentInParents(*grandchild, ClassID::Collider), grandBox);
    EXPECT_EQ(QueryComponentInParents(*grandchild, ClassID::SphereCollider), sphere);
    EXPECT_EQ(QueryComponentInParentsExactClass(*child, ClassID::BoxCollider), rootBox);
    EXPECT_EQ(QueryComponentInParentsExactClass(*child, ClassID::Collider), nullptr);
    EXPECT_EQ(QueryComponentWithScript(*grandchild, ClassID::Behaviour, nullptr), grandchild->GetComponentPtrAtIndex(2));
    EXPECT_EQ(QueryComponentWithScript(*grandchild, ClassID::MonoBehaviour, nullptr), nullptr);
}

TEST_F(GameObjectUtilityFixture, ObjectTextForms)
{
    GameObject* sun = Make("Sun", {"Transform", "Light"});
    EXPECT_EQ(ObjectToString(sun->GetComponentPtrAtIndex(1)), "Sun (VorelEngine.Light)");
    EXPECT_EQ(ObjectToString(sun), "Sun (VorelEngine.GameObject)");
    EXPECT_EQ(ObjectToString(nullptr), "null");
    EXPECT_EQ(CastToMonoBehaviour(sun->GetComponentPtrAtIndex(1)), nullptr);
    EXPECT_EQ(CastToMonoBehaviour(nullptr), nullptr);
}

TEST_F(GameObjectUtilityFixture, AnInactiveCreationAddsItsComponentsInactive)
{
    GameObject* gameObject = CreateGameObject("Off", false, 0, {"Light", "NoSuchClass"});
    m_Created.push_back(gameObject->GetInstanceID());
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
    EXPECT_EQ(gameObject->GetComponentCount(), 2);  // Transform (required), Light
    EXPECT_NE(std::find(ComponentTestEvents().begin(), ComponentTestEvents().end(), "Off:Light AfterLoad 0"),
              ComponentTestEvents().end());
    EXPECT_EQ(std::find(ComponentTestEvents().begin(), ComponentTestEvents().end(), "Off:Light AfterLoad 8"),
              ComponentTestEvents().end());

    GameObject* active = CreateGameObject("On", true, 0, {"Light"});
    m_Created.push_back(active->GetInstanceID());
    EXPECT_TRUE(active->IsActiveInHierarchy());
}

TEST(GameObjectUtility, ObjectsCreatedFromCodeAreResetThenAwakenedWithModeZero)
{
    ScopedObject light(Object::Produce(ClassID::Light, 0, kMemDefault, kCreateObjectDefault));
    ComponentTestEvents().clear();
    ResetAndAwakeCreatedObject(*light.Get());
    EXPECT_EQ(ComponentTestEvents(), (std::vector<std::string>{"Light:Light Reset", "Light:Light AfterLoad 0"}));

    LogRecorder log;
    DebugOpenConsoleFile();
    EXPECT_TRUE(log.Contains("Opening Console File is not supported on this platform."));
}
}
