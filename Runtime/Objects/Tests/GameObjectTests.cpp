// Game objects and components: activation order and awake modes, the active-object lists, message
// dispatch and masks, the consistency repair (orphan transforms, broken back references) and the
// serialized fields. The test component classes are defined and registered here.

#include "Runtime/Objects/Tests/GameObjectTestClasses.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/ComponentScripting.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

std::vector<std::string>& TestEvents()
{
    static std::vector<std::string> events;
    return events;
}

namespace ObjectModelTestClasses
{
void RegisterPipelineHandlers();
void RegisterWorldParticleColliderHandlers();
namespace
{
void OnLayersChangedHandler(Object* receiver, int, MessageData&) { ++static_cast<Pipeline*>(receiver)->layersChanged; }

void OnDidAddComponentHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Pipeline*>(receiver)->added.push_back(reinterpret_cast<Component*>(data.data));
}

void OnTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<WorldParticleCollider*>(receiver)->masks.push_back(int(data.data));
}

}

void RegisterPipelineHandlers()
{
    RegisterMessageHandler(Pipeline::kClassID, Messages::OnLayersChanged, &OnLayersChangedHandler, 0);
    RegisterMessageHandler(Pipeline::kClassID, Messages::OnDidAddComponent, &OnDidAddComponentHandler,
                           ClassID::Component);
}

void RegisterWorldParticleColliderHandlers()
{
    RegisterMessageHandler(WorldParticleCollider::kClassID, Messages::OnTransformChanged, &OnTransformChangedHandler,
                           kMessageParamInt);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Pipeline)
VOREL_IMPLEMENT_CLASS(Pipeline, &RegisterPipelineHandlers, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(WorldParticleCollider, &RegisterWorldParticleColliderHandlers, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(OffMeshLink, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(LODGroup, nullptr, nullptr, nullptr)

std::string Pipeline::Label() const { return IsAttached() ? GetName() : "detached"; }

void Pipeline::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    TestEvents().push_back(Label() + ":AfterLoad" + std::to_string(mode));
}

void Pipeline::Deactivate(int operation)
{
    TestEvents().push_back(Label() + ":Deactivate" + std::to_string(operation));
    if (onDeactivate)
        onDeactivate(*this, operation);
}

void Pipeline::WillDestroyGameObject() { TestEvents().push_back(Label() + ":WillDestroy"); }

void OffMeshLink::Update()
{
    ++updates;
    TestEvents().push_back(name + ":Update");
    if (onUpdate)
        onUpdate(*this);
}

void OffMeshLink::FixedUpdate() { TestEvents().push_back(name + ":FixedUpdate"); }
void OffMeshLink::LateUpdate() { TestEvents().push_back(name + ":LateUpdate"); }

void OffMeshLink::AddToManager()
{
    GetBehaviourManager().AddBehaviour(updateNode, queueIndex);
    GetFixedBehaviourManager().AddBehaviour(fixedNode, queueIndex);
    GetLateBehaviourManager().AddBehaviour(lateNode, queueIndex);
}

void OffMeshLink::RemoveFromManager()
{
    GetBehaviourManager().RemoveBehaviour(updateNode);
    GetFixedBehaviourManager().RemoveBehaviour(fixedNode);
    GetLateBehaviourManager().RemoveBehaviour(lateNode);
}
}

namespace
{
void RegisterTestComponentClasses()
{
    using namespace ObjectModelTestClasses;
    RegisterClassImplementation(Pipeline::GetClassImplementation());
    RegisterClassImplementation(WorldParticleCollider::GetClassImplementation());
    RegisterClassImplementation(OffMeshLink::GetClassImplementation());
    RegisterClassImplementation(LODGroup::GetClassImplementation());
}

// Added before the test environment registers the classes.
const bool s_TestClassesHooked = (AddModuleClassRegistrationHook(&RegisterTestComponentClasses), true);
}

GameObject* MakeGameObject(const char* name, bool active)
{
    GameObject* gameObject = CreateNewGameObject(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    gameObject->SetName(name);
    Transform* transform = static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    transform->Reset();
    gameObject->AddComponentInternal(*transform);
    if (active)
        gameObject->ActivateSelf();
    return gameObject;
}

GameObject* MakeChild(GameObject& parent, const char* name, bool active)
{
    GameObject* child = MakeGameObject(name, active);
    TransformOf(child).SetParent(parent.GetTransformPtr(), 0);
    return child;
}

void DestroyTestHierarchy(GameObject* gameObject)
{
    if (!gameObject)
        return;
    if (Transform* transform = gameObject->GetTransformPtr())
    {
        while (transform->GetChildrenCount() > 0)
        {
            Transform* child = transform->GetChild(0);
            if (!child || !child->GetGameObjectPtr())
            {
                transform->GetChildrenInternal().erase(transform->GetChildrenInternal().begin());
                continue;
            }
            DestroyTestHierarchy(child->GetGameObjectPtr());
        }
        transform->RemoveFromParent();
    }
    while (gameObject->GetComponentCount() > 0)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(0);
        gameObject->GetComponentList().erase(gameObject->GetComponentList().begin());
        if (component)
        {
            component->Deactivate(kWillDestroyGameObjectDeactivate);
            DeleteObjectLocked(component);
        }
    }
    DeleteObjectLocked(gameObject);
}

using ObjectModelTestClasses::Pipeline;
using ObjectModelTestClasses::WorldParticleCollider;

namespace
{
bool InActiveList(GameObject* gameObject, bool tagged)
{
    ActiveGameObjectLists* lists = GameObject::GetActiveObjectLists();
    GameObjectListNode& head = tagged ? lists->tagged : lists->untagged;
    for (GameObjectListNode* node = head.First(); node != &head; node = node->Next())
        if (node->GetOwner() == gameObject)
            return true;
    return false;
}

class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearTestEvents(); }
    void TearDown() override { ClearTestEvents(); }
};
}

TEST_F(GameObjectTest, DeactivationReachesDescendantsBeforeOwnComponentsAndReactivationAwakensWithMode8)
{
    GameObject* parent = MakeGameObject("P");
    ScopedHierarchy guard(parent);
    GameObject* child = MakeChild(*parent, "C");
    GameObject* grandchild = MakeChild(*child, "G");
    AddTestComponent<Pipeline>(*parent);
    AddTestComponent<Pipeline>(*child);
    AddTestComponent<Pipeline>(*grandchild);
    ClearTestEvents();

    parent->Activate(false);
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"G:Deactivate0", "C:Deactivate0", "P:Deactivate0"}));
    EXPECT_FALSE(grandchild->IsActiveInHierarchy());
    EXPECT_TRUE(grandchild->IsSelfActive());
    EXPECT_FALSE(InActiveList(child, false));

    ClearTestEvents();
    parent->Activate(true);
    // One queue for the whole pass: children were stepped first, so their components come first.
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"G:AfterLoad8", "C:AfterLoad8", "P:AfterLoad8"}));
    EXPECT_TRUE(grandchild->IsActiveInHierarchy());
    EXPECT_TRUE(InActiveList(grandchild, false));
}

TEST_F(GameObjectTest, ActivatingAnObjectUnderAnInactiveParentOnlySetsItsFlag)
{
    GameObject* parent = MakeGameObject("P", false);
    ScopedHierarchy guard(parent);
    GameObject* child = MakeChild(*parent, "C");
    AddTestComponent<Pipeline>(*child);
    EXPECT_FALSE(child->IsActiveInHierarchy());
    child->DeactivateSelf(kNormalDeactivate);
    ClearTestEvents();

    child->ActivateSelf();
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_TRUE(TestEvents().empty());
    EXPECT_FALSE(InActiveList(child, false));
}

TEST_F(GameObjectTest, SetActiveRecursivelyFalseLeavesChildrenInactiveWhenOnlyTheRootIsReactivated)
{
    GameObject* root = MakeGameObject("R");
    ScopedHierarchy guard(root);
    GameObject* child = MakeChild(*root, "C");
    GameObject* grandchild = MakeChild(*child, "G");

    root->SetActiveRecursively(false);
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_FALSE(grandchild->IsSelfActive());

    root->ActivateSelf();
    EXPECT_TRUE(root->IsActiveInHierarchy());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_FALSE(grandchild->IsActiveInHierarchy());

    root->SetActiveRecursively(true);
    EXPECT_TRUE(grandchild->IsActiveInHierarchy());
}

TEST_F(GameObjectTest, ComponentAddedToInactiveObjectIsAwakenedWithMode0AndToActiveWithMode8)
{
    GameObject* inactive = MakeGameObject("I", false);
    ScopedHierarchy guardInactive(inactive);
    GameObject* active = MakeGameObject("A");
    ScopedHierarchy guardActive(active);
    ClearTestEvents();

    AddTestComponent<Pipeline>(*inactive);
    AddTestComponent<Pipeline>(*active);
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"I:AfterLoad0", "A:AfterLoad8"}));
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActiveInHierarchy)
{
    GameObject* gameObject = MakeGameObject("P", false);
    ScopedHierarchy guard(gameObject);
    Object::SetIsPersistent(*gameObject, true);
    gameObject->ActivateSelf();
    EXPECT_TRUE(gameObject->IsSelfActive());
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
    Object::SetIsPersistent(*gameObject, false);
}

TEST_F(GameObjectTest, ActiveListsFollowActivityAndTag)
{
    GameObject* gameObject = MakeGameObject("T");
    ScopedHierarchy guard(gameObject);
    EXPECT_TRUE(InActiveList(gameObject, false));
    gameObject->SetTag(5);
    EXPECT_TRUE(InActiveList(gameObject, true));
    EXPECT_FALSE(InActiveList(gameObject, false));
    gameObject->Activate(false);
    EXPECT_FALSE(InActiveList(gameObject, true));
    gameObject->SetTag(0);
    EXPECT_FALSE(InActiveList(gameObject, false));
    gameObject->Activate(true);
    EXPECT_TRUE(InActiveList(gameObject, false));
}

TEST_F(GameObjectTest, ReenteringActivationFromADeactivateCallIsRefusedWithAnError)
{
    GameObject* gameObject = MakeGameObject("R");
    ScopedHierarchy guard(gameObject);
    Pipeline* component = AddTestComponent<Pipeline>(*gameObject);
    component->onDeactivate = [](Pipeline& self, int) { self.GetGameObject().PropagateActivation(0); };
    LogRecorder log;
    gameObject->Activate(false);
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u);
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
    EXPECT_FALSE(gameObject->IsActivating());
}

TEST_F(GameObjectTest, MessagesReachOnlyComponentsWhoseClassRegisteredAHandler)
{
    GameObject* gameObject = MakeGameObject("M");
    ScopedHierarchy guard(gameObject);
    Pipeline* first = AddTestComponent<Pipeline>(*gameObject);
    WorldParticleCollider* listener = AddTestComponent<WorldParticleCollider>(*gameObject);
    Pipeline* second = AddTestComponent<Pipeline>(*gameObject);

    // OnDidAddComponent carried each new component to the handlers already present.
    EXPECT_EQ(first->added, (std::vector<Component*>{first, listener, second}));
    EXPECT_EQ(second->added, (std::vector<Component*>{second}));

    gameObject->SetLayer(7);
    EXPECT_EQ(gameObject->GetLayer(), 7u);
    EXPECT_EQ(first->layersChanged, 1);
    EXPECT_EQ(second->layersChanged, 1);
    EXPECT_TRUE(listener->masks.empty());

    MessageData data;
    first->SendMessage(Messages::OnLayersChanged, data);
    EXPECT_EQ(second->layersChanged, 2);
}

TEST_F(GameObjectTest, LayerAbove31IsRefused)
{
    GameObject* gameObject = MakeGameObject("L");
    ScopedHierarchy guard(gameObject);
    Pipeline* component = AddTestComponent<Pipeline>(*gameObject);
    gameObject->SetLayer(3);
    LogRecorder log;
    gameObject->SetLayer(32);
    EXPECT_EQ(gameObject->GetLayer(), 3u);
    EXPECT_EQ(component->layersChanged, 1);
    EXPECT_TRUE(log.Contains("The layer needs to be in the range [0...31]"));
}

TEST_F(GameObjectTest, MessageMaskIsTheOrOfComponentMasksAndZeroWhileBeingDestroyed)
{
    GameObject* gameObject = MakeGameObject("K");
    ScopedHierarchy guard(gameObject);
    Pipeline* a = AddTestComponent<Pipeline>(*gameObject);
    Pipeline* b = AddTestComponent<Pipeline>(*gameObject);
    a->mask = kCollisionStayMask;
    b->mask = kWillRenderObjectMask;
    gameObject->RefreshMessageMask();
    EXPECT_EQ(gameObject->GetMessageMask(), kCollisionStayMask | kWillRenderObjectMask);
    EXPECT_EQ(a->lastMaskChanged, kCollisionStayMask | kWillRenderObjectMask);
    const int changes = a->maskChangedCount;
    gameObject->RefreshMessageMask();
    EXPECT_EQ(a->maskChangedCount, changes);  // unchanged mask: no notification

    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(b));
    EXPECT_EQ(gameObject->GetMessageMask(), kCollisionStayMask);
    EXPECT_FALSE(b->IsAttached());
    DeleteObjectLocked(b);

    gameObject->NotifyWillDestroy();
    gameObject->RefreshMessageMask();
    EXPECT_EQ(gameObject->GetMessageMask(), 0u);
    EXPECT_EQ(std::count(TestEvents().begin(), TestEvents().end(), "K:WillDestroy"), 1);
}

TEST_F(GameObjectTest, RemovingTheLastTransformListenerClearsTheTransformReceiverFlag)
{
    GameObject* gameObject = MakeGameObject("T");
    ScopedHierarchy guard(gameObject);
    Transform& transform = TransformOf(gameObject);
    EXPECT_FALSE(transform.HasTransformChangeReceivers());
    WorldParticleCollider* listener = AddTestComponent<WorldParticleCollider>(*gameObject);
    EXPECT_TRUE(transform.HasTransformChangeReceivers());
    EXPECT_EQ(gameObject->GetMessageMask(), kTransformChangedMask);

    transform.SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(listener->masks, std::vector<int>{kPositionChanged});

    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(listener));
    DeleteObjectLocked(listener);
    EXPECT_FALSE(transform.HasTransformChangeReceivers());
    EXPECT_EQ(gameObject->GetMessageMask(), 0u);
}

TEST_F(GameObjectTest, ASecondTransformMovesToAnOrphanGameObjectKeepingItsWorldPose)
{
    GameObject* gameObject = MakeGameObject("Holder");
    ScopedHierarchy guard(gameObject);
    GameObject* parent = MakeGameObject("Parent");
    ScopedHierarchy guardParent(parent);
    TransformOf(parent).SetLocalPosition(Vector3f(10, 0, 0));

    Transform* extra = static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    extra->Reset();
    extra->SetParent(parent->GetTransformPtr(), 0);
    extra->SetLocalPosition(Vector3f(1, 2, 3));
    gameObject->AppendComponentRaw(*extra);
    ASSERT_EQ(gameObject->GetComponentCount(), 2);

    LogRecorder log;
    gameObject->CheckConsistency();
    EXPECT_TRUE(log.Contains("Object has multiple transform components. Created dummy GameObject and added transform to it!"));
    ASSERT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_NE(gameObject->GetTransformPtr(), extra);
    GameObject* orphan = extra->GetGameObjectPtr();
    ScopedHierarchy guardOrphan(orphan);
    ASSERT_NE(orphan, gameObject);
    EXPECT_STREQ(orphan->GetName(), "!! ORPHAN TRANSFORM !!");
    EXPECT_EQ(orphan->GetTransformPtr(), extra);
    EXPECT_EQ(extra->GetParent(), nullptr);
    EXPECT_EQ(extra->GetPosition(), Vector3f(11, 2, 3));
    EXPECT_EQ(TransformOf(parent).GetChildrenCount(), 0);
}

// Kept, the second transform of a loaded game object could lie below the first: walks and
// destruction would then reach the game object twice. It moves out like on any other object.
TEST_F(GameObjectTest, APersistentGameObjectLosesItsSecondTransformWithBothErrors)
{
    GameObject* gameObject = MakeGameObject("Holder", false);
    ScopedHierarchy guard(gameObject);
    Transform* extra = static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    extra->Reset();
    gameObject->AppendComponentRaw(*extra);
    extra->GetParentReferenceInternal().Set(gameObject->GetTransformPtr());
    gameObject->GetTransformPtr()->GetChildrenInternal().push_back(ImmediatePtr<Transform>(extra));
    Object::SetIsPersistent(*gameObject, true);
    LogRecorder log;
    gameObject->CheckConsistency();
    Object::SetIsPersistent(*gameObject, false);
    EXPECT_TRUE(log.Contains("Object has multiple transform components!"));
    EXPECT_TRUE(log.Contains("Created dummy GameObject and added transform to it!"));
    ASSERT_EQ(gameObject->GetComponentCount(), 1);
    GameObject* orphan = extra->GetGameObjectPtr();
    ASSERT_NE(orphan, gameObject);
    ScopedHierarchy guardOrphan(orphan);
    EXPECT_EQ(extra->GetParent(), nullptr);
    EXPECT_EQ(gameObject->GetTransformPtr()->GetChildrenCount(), 0);
}

TEST_F(GameObjectTest, ConsistencyRepairFixesBackReferencesAndDropsForeignOrMissingComponents)
{
    GameObject* gameObject = MakeGameObject("G", false);
    ScopedHierarchy guard(gameObject);
    GameObject* other = MakeGameObject("Other", false);
    ScopedHierarchy guardOther(other);

    Pipeline* detached = static_cast<Pipeline*>(Object::Produce(Pipeline::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Pipeline* foreign = AddTestComponent<Pipeline>(*other);
    GameObject::ComponentList& list = gameObject->GetComponentList();
    list.push_back(GameObject::ComponentPair(Pipeline::kClassID, ImmediatePtr<Component>(detached)));
    list.push_back(GameObject::ComponentPair(Pipeline::kClassID, ImmediatePtr<Component>(foreign)));
    ImmediatePtr<Component> missing;
    missing.SetUnresolvedInstanceID(-999998);  // names no object
    list.push_back(GameObject::ComponentPair(Pipeline::kClassID, missing));

    LogRecorder log;
    gameObject->CheckConsistency();
    EXPECT_TRUE(log.Contains("Component Pipeline could not be loaded when loading game object. Cleaning up!"));
    EXPECT_TRUE(log.Contains("Component (Pipeline) has a broken GameObject reference. Fixing!"));
    EXPECT_TRUE(log.Contains("Failed to load component (Pipeline)! Removing it!"));
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(1), detached);
    EXPECT_EQ(detached->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(foreign->GetHideFlags(), 13);
    EXPECT_EQ(foreign->GetGameObjectPtr(), other);
}

TEST_F(GameObjectTest, ComponentThatItsGameObjectDoesNotListIsAddedBack)
{
    GameObject* gameObject = MakeGameObject("G");
    ScopedHierarchy guard(gameObject);
    Pipeline* component = static_cast<Pipeline*>(Object::Produce(Pipeline::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    component->SetGameObjectInternal(gameObject);
    LogRecorder log;
    component->CheckConsistency();
    EXPECT_TRUE(log.Contains("CheckConsistency: GameObject does not reference component Pipeline. Fixing."));
    EXPECT_EQ(gameObject->GetComponentIndex(component), 1);
}

TEST_F(GameObjectTest, ComponentNameIsItsGameObjectsNameOrItsClassName)
{
    GameObject* gameObject = MakeGameObject("Named");
    ScopedHierarchy guard(gameObject);
    Pipeline* component = AddTestComponent<Pipeline>(*gameObject);
    EXPECT_STREQ(component->GetName(), "Named");
    component->SetName("Renamed");
    EXPECT_STREQ(gameObject->GetName(), "Renamed");
    gameObject->RemoveComponentAtIndex(1);
    EXPECT_STREQ(component->GetName(), "Pipeline");
    DeleteObjectLocked(component);
}

TEST_F(GameObjectTest, QueriesUseTheRecordedClassIDs)
{
    GameObject* gameObject = MakeGameObject("Q");
    ScopedHierarchy guard(gameObject);
    Pipeline* a = AddTestComponent<Pipeline>(*gameObject);
    AddTestComponent<Pipeline>(*gameObject);
    EXPECT_EQ(gameObject->QueryComponentExactClass(Pipeline::kClassID), a);
    EXPECT_EQ(gameObject->QueryComponentByDerivedClass(ClassID::Component), gameObject->GetTransformPtr());
    EXPECT_EQ(gameObject->CountComponentsDerivedFrom(ClassID::Component), 3);
    EXPECT_EQ(gameObject->CountComponentsDerivedFrom(Pipeline::kClassID), 2);
    EXPECT_EQ(gameObject->QueryComponentExactClass(ClassID::Camera), nullptr);
    EXPECT_EQ(gameObject->GetComponentIndex(a), 1);
}

TEST_F(GameObjectTest, SerializedFieldsRoundTripAndHierarchyReferencesAreSkippedUnderFlag0x4000)
{
    GameObject* source = MakeGameObject("Stored");
    ScopedHierarchy guard(source);
    source->SetLayer(9);
    source->SetTag(3);

    const std::vector<uint8_t> fullBytes = WriteObjectBytes(*source);
    // The component list is a count and one (class ID, reference pair) entry.
    EXPECT_EQ(fullBytes.size(), WriteObjectBytes(*source, kTransferIgnoreHierarchyReferences).size() + 4 + 12);

    GameObject* copy = CastToGameObject(Object::Produce(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    BinaryReadTransfer read(fullBytes.data(), fullBytes.size());
    copy->TransferRead(read);
    EXPECT_EQ(read.GetRemaining(), 0u);
    EXPECT_STREQ(copy->GetName(), "Stored");
    EXPECT_EQ(copy->GetLayer(), 9u);
    EXPECT_EQ(copy->GetTag(), 3);
    EXPECT_TRUE(copy->IsSelfActive());
    ASSERT_EQ(copy->GetComponentCount(), 1);
    EXPECT_FALSE(copy->GetComponentList()[0].second.IsResolved());
    EXPECT_EQ(copy->GetComponentClassIDAtIndex(0), ClassID::Transform);
    EXPECT_EQ(copy->GetComponentPtrAtIndex(0), source->GetTransformPtr());  // resolved on first use
    copy->GetComponentList().clear();
    DeleteObjectLocked(copy);
}

namespace
{
// Managed classes are names here; "Behaviour"-prefixed names derive from the script behaviour base.
class NameOnlyScripting : public ComponentScripting
{
public:
    ScriptingClassPtr GetBehaviourClass(Component&) override { return nullptr; }
    bool HasBehaviourWillDestroyRun(Component&) override { return false; }
    void SetBehaviourScript(Component&, int) override {}
    void CreateBehaviourScriptInstance(Component&, ScriptingClassPtr) override {}
    ScriptingClassPtr GetClassForClassID(int classID) override
    {
        return classID == ClassID::MonoBehaviour ? const_cast<char*>("MonoBehaviour") : nullptr;
    }
    bool IsSubclassOf(ScriptingClassPtr scriptClass, ScriptingClassPtr) override
    {
        return std::string(static_cast<const char*>(scriptClass)).rfind("Behaviour", 0) == 0;
    }
    std::string GetClassName(ScriptingClassPtr scriptClass) override { return static_cast<const char*>(scriptClass); }
    std::string GetClassNamespace(ScriptingClassPtr) override { return "VorelEngine"; }
    Object* FindScriptForClass(ScriptingClassPtr) override { return nullptr; }
    Object* FindScriptByClassName(const char*) override { return nullptr; }
    ScriptingClassPtr GetScriptClass(Object&) override { return nullptr; }
    int GetScriptStatus(Object&) override { return kScriptNotLoaded; }
    bool IsEditorScript(Object&) override { return false; }
    std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr) override { return {}; }
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr) override { return nullptr; }
    void RaiseEngineException(const std::string&) override {}
};
}

TEST_F(GameObjectTest, ScriptsAddEngineComponentsByManagedClassAndFailuresAreLogged)
{
    GameObject* gameObject = MakeGameObject("S");
    ScopedHierarchy guard(gameObject);
    EXPECT_EQ(GameObject::Internal_AddComponentWithType(*gameObject, const_cast<char*>("Pipeline")), nullptr);  // no runtime

    NameOnlyScripting scripting;
    SetComponentScripting(&scripting);
    Component* added = GameObject::Internal_AddComponentWithType(*gameObject, const_cast<char*>("Pipeline"));
    LogRecorder log;
    Component* refused = GameObject::Internal_AddComponentWithType(*gameObject, const_cast<char*>("NoSuchEngineClass"));
    Component* none = GameObject::Internal_AddComponentWithType(*gameObject, nullptr);
    SetComponentScripting(nullptr);

    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetClassID(), Pipeline::kClassID);
    EXPECT_EQ(added->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(log.Contains("Can't add component"));
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
}

TEST_F(GameObjectTest, ScriptCreatedGameObjectsAreActiveNamedAndHaveATransform)
{
    GameObject* named = GameObject::Internal_CreateGameObject("Made");
    ScopedHierarchy guard(named);
    GameObject* unnamed = GameObject::Internal_CreateGameObject(nullptr);
    ScopedHierarchy guardUnnamed(unnamed);
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->GetName(), "Made");
    EXPECT_STREQ(unnamed->GetName(), "New Game Object");
    EXPECT_TRUE(named->IsActiveInHierarchy());
    EXPECT_NE(named->GetTransformPtr(), nullptr);
    EXPECT_EQ(named->GetComponentCount(), 1);
    EXPECT_NE(GameObject::AddComponent(*named, "Pipeline"), nullptr);
    LogRecorder log;
    EXPECT_EQ(GameObject::AddComponent(*named, "NoSuchClass"), nullptr);
    EXPECT_TRUE(log.Contains("Can't add component because class 'NoSuchClass' doesn't exist!"));
}
