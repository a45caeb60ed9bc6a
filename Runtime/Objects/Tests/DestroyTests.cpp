#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Tests/ComponentTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
std::vector<std::string> EventsEndingWith(const std::string& suffix)
{
    std::vector<std::string> result;
    for (const std::string& event : ComponentTestEvents())
        if (event.size() >= suffix.size() && event.compare(event.size() - suffix.size(), suffix.size(), suffix) == 0)
            result.push_back(event.substr(0, event.size() - suffix.size()));
    return result;
}

class DestroyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ComponentTestEvents().clear();
        ComponentTestAction() = nullptr;
    }
    void TearDown() override
    {
        ComponentTestAction() = nullptr;
        SetDisableImmediateDestruction(false);
        for (int id : m_Created)
            if (Object* object = InstanceIDToObjectNoLock(id))
                if (object->IsDerivedFromClassID(ClassID::GameObject))
                    DestroyObjectImmediateWithRules(object, true);
    }

    // A game object with a Transform and a BoxCollider stand-in, under the parent.
    GameObject* Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = MakeTestGameObject(name, parent);
        std::string error;
        AddComponentToGameObject(*gameObject, ClassID::BoxCollider, nullptr, error);
        m_Created.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // Records "deleted <label>" when the object's event list is told of its deletion.
    void WatchDeletion(Object& object, const std::string& label)
    {
        m_Labels.push_back(std::make_unique<std::string>(label));
        EventList::AddEventCallback(object, &DestroyFixture::OnEvent, m_Labels.back().get());
    }
    void WatchHierarchy(GameObject& gameObject)
    {
        WatchDeletion(gameObject, gameObject.GetName());
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            WatchDeletion(gameObject.GetComponentAtIndex(i),
                          std::string(gameObject.GetName()) + "/" + gameObject.GetComponentAtIndex(i).GetClassName());
    }
    static void OnEvent(void* userData, Object*, int eventCode)
    {
        if (eventCode == kEventWillDestroy)
            s_Deleted.push_back(*static_cast<std::string*>(userData));
    }

    std::vector<int> m_Created;
    std::vector<std::unique_ptr<std::string>> m_Labels;
    static std::vector<std::string> s_Deleted;
};

std::vector<std::string> DestroyFixture::s_Deleted;

TEST_F(DestroyFixture, TwoLevelHierarchyIsNotifiedParentFirstAndDeletedChildrenFirst)
{
    GameObject* parent = Make("P");
    GameObject* root = Make("R", parent);
    GameObject* child1 = Make("C1", root);
    GameObject* grandchild1 = Make("G1", child1);
    GameObject* child2 = Make("C2", root);
    GameObject* grandchild2 = Make("G2", child2);
    std::vector<int> ids;
    for (GameObject* gameObject : {root, child1, grandchild1, child2, grandchild2})
    {
        WatchHierarchy(*gameObject);
        ids.push_back(gameObject->GetInstanceID());
    }
    s_Deleted.clear();
    ComponentTestEvents().clear();

    DestroyObjectImmediateWithRules(root, false);

    // Deactivation runs children before their parent's components; will-destroy runs parent first.
    EXPECT_EQ(EventsEndingWith(":BoxCollider Deactivate 3"), (std::vector<std::string>{"G1", "C1", "G2", "C2", "R"}));
    EXPECT_EQ(EventsEndingWith(":BoxCollider WillDestroy"), (std::vector<std::string>{"R", "C1", "G1", "C2", "G2"}));
    EXPECT_EQ(s_Deleted, (std::vector<std::string>{"G1/Transform", "G1/BoxCollider", "G1", "C1/Transform",
                                                   "C1/BoxCollider", "C1", "G2/Transform", "G2/BoxCollider", "G2",
                                                   "C2/Transform", "C2/BoxCollider", "C2", "R/Transform", "R/BoxCollider", "R"}));
    for (int id : ids)
        EXPECT_EQ(InstanceIDToObjectNoLock(id), nullptr);
    EXPECT_EQ(parent->GetTransformPtr()->GetChildrenCount(), 0);
}

TEST_F(DestroyFixture, AComponentAloneIsDeactivatedNotifiedRemovedAndDeleted)
{
    GameObject* gameObject = Make("A");
    Component& collider = gameObject->GetComponentAtIndex(1);
    ComponentTestEvents().clear();
    DestroyObjectImmediateWithRules(&collider, false);
    EXPECT_EQ(ComponentTestEvents(),
              (std::vector<std::string>{"A:BoxCollider Deactivate 2", "A:BoxCollider WillDestroy", "BoxCollider:BoxCollider deleted"}));
    EXPECT_EQ(gameObject->GetComponentCount(), 1);
}

TEST_F(DestroyFixture, AComponentOthersNeedIsKeptUnlessTheCheckIsSkipped)
{
    GameObject* gameObject = Make("J");
    std::string error;
    ASSERT_NE(AddComponentToGameObject(*gameObject, ClassID::HingeJoint, nullptr, error), nullptr) << error;
    Component* body = gameObject->QueryComponentExactClass(ClassID::Rigidbody);
    ASSERT_NE(body, nullptr);
    {
        LogRecorder log;
        DestroyObjectImmediateWithRules(body, false);
        EXPECT_TRUE(log.Contains("Can't remove Rigidbody because HingeJoint depends on it"));
        EXPECT_EQ(gameObject->QueryComponentExactClass(ClassID::Rigidbody), body);
    }
    DestroyObjectImmediateWithRules(body, true);
    EXPECT_EQ(gameObject->QueryComponentExactClass(ClassID::Rigidbody), nullptr);
    EXPECT_NE(gameObject->QueryComponentExactClass(ClassID::HingeJoint), nullptr);
}

struct RefusalCase
{
    const char* label;
    bool destroyGameObject;  // else its BoxCollider
    const char* expectedLog;
};

class DestroyRefusals : public DestroyFixture, public ::testing::WithParamInterface<RefusalCase>
{
};

// The destroy comes from inside a context that forbids it; the object must survive whole.
TEST_P(DestroyRefusals, LeaveTheObjectUntouched)
{
    const RefusalCase& c = GetParam();
    GameObject* gameObject = Make("X");
    Make("Child", gameObject);
    Object* target = c.destroyGameObject ? static_cast<Object*>(gameObject) : &gameObject->GetComponentAtIndex(1);
    const int targetID = target->GetInstanceID();
    const std::string label = c.label;
    LogRecorder log;
    if (label == "PhysicsCallback")
    {
        SetDisableImmediateDestruction(true);
        DestroyObjectImmediate(target, false);
        SetDisableImmediateDestruction(false);
    }
    else if (label == "Transform")
        DestroyObjectImmediate(gameObject->GetTransformPtr(), false);
    else
    {
        // Deactivating runs the child's handlers while the parent is being deactivated.
        ComponentTestAction() = [&](Object& object, const std::string& event) {
            if (event == "Deactivate 0" && std::string(object.GetName()) == "Child")
            {
                ComponentTestAction() = nullptr;
                DestroyObjectImmediate(InstanceIDToObjectNoLock(targetID), false);
            }
        };
        gameObject->DeactivateSelf(0);
        gameObject->ActivateSelf();
    }
    EXPECT_TRUE(log.Contains(c.expectedLog)) << (log.Messages().empty() ? "" : log.Messages().front());
    EXPECT_EQ(InstanceIDToObjectNoLock(targetID), target);
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetTransformPtr()->GetChildrenCount(), 1);
}

const RefusalCase kRefusals[] = {
    {"PhysicsCallback", true,
     "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or "
     "OnValidate. You must use Destroy instead."},
    {"PhysicsCallback", false,
     "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or "
     "OnValidate. You must use Destroy instead."},
    {"WhileActivating", true, "Cannot destroy GameObject while it is being activated or deactivated."},
    {"WhileActivating", false, "Cannot destroy Component while GameObject is being activated or deactivated."},
    {"Transform", false, "Can't destroy Transform component of 'X'."},
};

INSTANTIATE_TEST_SUITE_P(Contexts, DestroyRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.label) + (info.param.destroyGameObject ? "GameObject" : "Component");
                         });

TEST_F(DestroyFixture, DestroyingAgainFromAWillDestroyNotificationIsRefused)
{
    GameObject* gameObject = Make("Twice");
    const int id = gameObject->GetInstanceID();
    int attempts = 0;
    LogRecorder log;
    ComponentTestAction() = [&](Object&, const std::string& event) {
        if (event == "WillDestroy" && attempts++ == 0)
            DestroyObjectImmediateWithRules(InstanceIDToObjectNoLock(id), false);
    };
    DestroyObjectImmediateWithRules(gameObject, false);
    EXPECT_EQ(log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."), 1u);
    EXPECT_EQ(InstanceIDToObjectNoLock(id), nullptr);
}

// A child whose activation pass destroys the whole hierarchy is refused: it and everything below
// it survive, detached, while the rest is deleted.
TEST_F(DestroyFixture, AChildBeingActivatedSurvivesWithItsSubtree)
{
    GameObject* root = Make("Root");
    GameObject* child = Make("Busy", root);
    GameObject* grandchild = Make("Below", child);
    const int rootID = root->GetInstanceID();
    LogRecorder log;
    ComponentTestAction() = [&](Object& object, const std::string& event) {
        if (event == "Deactivate 0" && std::string(object.GetName()) == "Below")
        {
            ComponentTestAction() = nullptr;
            DestroyObjectImmediateWithRules(InstanceIDToObjectNoLock(rootID), false);
        }
    };
    child->DeactivateSelf(0);
    EXPECT_EQ(InstanceIDToObjectNoLock(rootID), nullptr);
    EXPECT_TRUE(log.Contains("Cannot destroy GameObject while it is being activated or deactivated."));
    ASSERT_EQ(InstanceIDToObjectNoLock(grandchild->GetInstanceID()), grandchild);
    EXPECT_EQ(child->GetTransformPtr()->GetParent(), nullptr);
    ASSERT_EQ(child->GetTransformPtr()->GetChildrenCount(), 1);
    EXPECT_EQ(child->GetTransformPtr()->GetChild(0), grandchild->GetTransformPtr());
    EXPECT_FALSE(child->IsBeingDestroyed());
    EXPECT_FALSE(grandchild->IsBeingDestroyed());
}

TEST_F(DestroyFixture, OtherObjectsAreDeletedAndAssetBundlesRefused)
{
    DestroyObjectImmediateWithRules(nullptr, false);

    Object* manager = Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault);
    const int managerID = manager->GetInstanceID();
    DestroyObjectImmediateWithRules(manager, false);
    EXPECT_EQ(InstanceIDToObjectNoLock(managerID), nullptr);

    class FakeBundle : public Object
    {
    public:
        FakeBundle() : Object(kMemDefault, kCreateObjectDefault) {}
        int GetClassID() const override { return ClassID::AssetBundle; }
    };
    FakeBundle bundle;
    Object::AllocateInstanceID(bundle);
    LogRecorder log;
    DestroyObjectImmediateWithRules(&bundle, true);
    EXPECT_TRUE(log.Contains("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle."));
    EXPECT_EQ(InstanceIDToObjectNoLock(bundle.GetInstanceID()), &bundle);
    Object::UnregisterFromRegistry(bundle);
}

TEST_F(DestroyFixture, TheDestroyHookSeesEveryGameObjectBeforeItsComponents)
{
    GameObject* root = Make("HookRoot");
    Make("HookChild", root);
    static std::vector<std::string>* s_Seen = nullptr;
    std::vector<std::string> seen;
    s_Seen = &seen;
    SetGameObjectDestroyHook([](GameObject& gameObject) {
        s_Seen->push_back(gameObject.GetName());
        RecordComponentTestEvent(gameObject, "hook");
    });
    DestroyObjectImmediateWithRules(root, false);
    SetGameObjectDestroyHook(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"HookRoot", "HookChild"}));
    const std::vector<std::string>& events = ComponentTestEvents();
    auto hook = std::find(events.begin(), events.end(), "HookRoot:GameObject hook");
    auto notified = std::find(events.begin(), events.end(), "HookRoot:BoxCollider WillDestroy");
    EXPECT_LT(hook, notified);
}
}
