#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Tests/ComponentTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <map>

// Shared by the component-rule tests -------------------------------------------------------------

std::vector<std::string>& ComponentTestEvents()
{
    static std::vector<std::string> events;
    return events;
}

std::function<void(Object&, const std::string&)>& ComponentTestAction()
{
    static std::function<void(Object&, const std::string&)> action;
    return action;
}

std::vector<int>& RefusedStandInClasses()
{
    static std::vector<int> refused;
    return refused;
}

void RecordComponentTestEvent(Object& object, const std::string& event)
{
    ComponentTestEvents().push_back(std::string(object.GetName()) + ":" + object.GetClassName() + " " + event);
    if (ComponentTestAction())
        ComponentTestAction()(object, event);
}

GameObject* MakeTestGameObject(const char* name, GameObject* parent)
{
    GameObject* gameObject = CreateGameObject(name, true, 0, {"Transform"});
    if (parent)
        gameObject->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    return gameObject;
}

namespace
{
// Factories for the component classes the rule tests add; registered before the registry is built.
void RegisterComponentStandIns()
{
    // The collider base stands in too: the physics module's collider class registers message
    // handlers that would be handed these stand-ins, which are no colliders.
    RegisterClassImplementation(StandInComponent<ClassID::Collider>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::Rigidbody>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::HingeJoint>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::FixedJoint>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::BoxCollider>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::SphereCollider>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::CapsuleCollider>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::MeshCollider>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::Rigidbody2D>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::HingeJoint2D>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::BoxCollider2D>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::AudioSource, Behaviour>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::AudioEchoFilter, Behaviour>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::Light, Behaviour>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::GUILayer, Behaviour>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::MeshFilter>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::MeshRenderer>::Implementation());
    RegisterClassImplementation(StandInComponent<ClassID::MonoBehaviour, Behaviour>::Implementation());
}

const bool s_StandInsRegistered = (AddModuleClassRegistrationHook(&RegisterComponentStandIns), true);

std::vector<std::string> ClassNamesOf(GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(GetClassName(gameObject.GetComponentClassIDAtIndex(i)));
    return names;
}

// Adds components by class ID directly, bypassing the rules (to build states the rules forbid).
void AttachRaw(GameObject& gameObject, const std::vector<int>& classIDs)
{
    for (int classID : classIDs)
        gameObject.AddComponentInternal(*static_cast<Component*>(Object::Produce(classID, 0, kMemDefault, kCreateObjectDefault)));
}

struct AddCase
{
    const char* label;
    std::vector<int> existing;  // after the Transform
    int classID;
    std::vector<std::string> expectedComponents;  // empty: refused
    const char* expectedError;
};

class AddComponentRules : public ::testing::TestWithParam<AddCase>
{
};

TEST_P(AddComponentRules, AddsRequirementsFirstOrRefusesWithTheReason)
{
    const AddCase& c = GetParam();
    ScopedObject holder(CreateGameObject("G", true, 0, {"Transform"}));
    GameObject& gameObject = *static_cast<GameObject*>(holder.Get());
    AttachRaw(gameObject, c.existing);
    const std::vector<std::string> before = ClassNamesOf(gameObject);

    std::string error = "untouched";
    Component* added = AddComponentToGameObject(gameObject, c.classID, nullptr, error);
    if (c.expectedComponents.empty())
    {
        EXPECT_EQ(added, nullptr);
        EXPECT_EQ(error, c.expectedError);
        EXPECT_EQ(ClassNamesOf(gameObject), before);
    }
    else
    {
        ASSERT_NE(added, nullptr) << error;
        EXPECT_EQ(added->GetClassID(), c.classID);
        EXPECT_EQ(added->GetGameObjectPtr(), &gameObject);
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(ClassNamesOf(gameObject), c.expectedComponents);
    }
    for (int i = gameObject.GetComponentCount() - 1; i >= 0; --i)
        DeleteObjectLocked(gameObject.GetComponentPtrAtIndex(i));
}

const AddCase kAddCases[] = {
    {"RequirementCreatedFirst", {}, ClassID::HingeJoint, {"Transform", "Rigidbody", "HingeJoint"}, ""},
    {"RequirementAlreadyThere", {ClassID::Rigidbody}, ClassID::FixedJoint, {"Transform", "Rigidbody", "FixedJoint"}, ""},
    {"TwoLevelRequirement", {}, ClassID::HingeJoint2D, {"Transform", "Rigidbody2D", "HingeJoint2D"}, ""},
    {"SecondBoxColliderAllowed", {ClassID::BoxCollider}, ClassID::BoxCollider, {"Transform", "BoxCollider", "BoxCollider"}, ""},
    {"ExistingConflict", {ClassID::BoxCollider}, ClassID::HingeJoint2D, {},
     "Can't add component 'HingeJoint2D' to G because it conflicts with the existing 'BoxCollider' derived component!"},
    {"Duplicate", {ClassID::Rigidbody2D}, ClassID::Rigidbody2D, {},
     "Can't add component 'Rigidbody2D' to G because such a component is already added to the game object!"},
    {"AbstractRequirement", {}, ClassID::AudioEchoFilter, {},
     "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object 'G' first."},
    {"AbstractRequirementMet", {ClassID::AudioSource}, ClassID::AudioEchoFilter, {"Transform", "AudioSource", "AudioEchoFilter"}, ""},
    {"AbstractClass", {}, ClassID::Renderer, {},
     "Cannot add component of type 'Renderer' because it is abstract. Add component of type that is derived from 'Renderer' instead."},
    {"DuplicateBeforeAbstract", {ClassID::MeshRenderer}, ClassID::Renderer, {},
     "Can't add component 'Renderer' to G because such a component is already added to the game object!"},
    {"NotAComponent", {}, ClassID::Mesh, {}, "Can't add component because 'Mesh' is not derived from Component."},
    {"CannotBeProduced", {}, ClassID::Camera, {}, "Can't add component because the component 'Camera' can't be produced."},
};

INSTANTIATE_TEST_SUITE_P(Cases, AddComponentRules, ::testing::ValuesIn(kAddCases),
                         [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.label); });

TEST(AddComponent, AddsTheTransformAnEmptyGameObjectLacks)
{
    ScopedObject holder(CreateGameObject("Empty", true, 0, {}));
    GameObject& gameObject = *static_cast<GameObject*>(holder.Get());
    std::string error;
    ComponentTestEvents().clear();
    Component* light = AddComponentToGameObject(gameObject, ClassID::Light, nullptr, error);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(ClassNamesOf(gameObject), (std::vector<std::string>{"Transform", "Light"}));
    // Reset, attach (awake 8: the game object is active), Reset again, awake 4.
    EXPECT_EQ(ComponentTestEvents(), (std::vector<std::string>{"Light:Light Reset", "Empty:Light AfterLoad 8",
                                                              "Empty:Light Reset", "Empty:Light AfterLoad 4"}));
    DeleteObjectLocked(gameObject.GetComponentPtrAtIndex(1));
    DeleteObjectLocked(gameObject.GetComponentPtrAtIndex(0));
}

TEST(AddComponent, ARequirementThatCannotBeProducedIsLoggedAndSkipped)
{
    ScopedObject holder(CreateGameObject("G", true, 0, {"Transform"}));
    GameObject& gameObject = *static_cast<GameObject*>(holder.Get());
    LogRecorder log;
    std::string error;
    Component* layer = AddComponentToGameObject(gameObject, ClassID::GUILayer, nullptr, error);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(log.Contains("Can't add component because the component 'Camera' can't be produced."));
    EXPECT_EQ(ClassNamesOf(gameObject), (std::vector<std::string>{"Transform", "GUILayer"}));
    DeleteObjectLocked(layer);
    DeleteObjectLocked(gameObject.GetComponentPtrAtIndex(0));
}

struct ByNameCase
{
    const char* name;
    const char* expectedClass;  // null: refused
    const char* expectedError;
};

class AddComponentByName : public ::testing::TestWithParam<ByNameCase>
{
};

TEST_P(AddComponentByName, ResolvesEngineClassNames)
{
    const ByNameCase& c = GetParam();
    ScopedObject holder(CreateGameObject("G", true, 0, {"Transform"}));
    GameObject& gameObject = *static_cast<GameObject*>(holder.Get());
    std::string error;
    Component* added = AddComponentToGameObjectByName(gameObject, c.name, error);
    if (c.expectedClass)
    {
        ASSERT_NE(added, nullptr) << error;
        EXPECT_STREQ(added->GetClassName(), c.expectedClass);
        DeleteObjectLocked(added);
    }
    else
    {
        EXPECT_EQ(added, nullptr);
        EXPECT_EQ(error, c.expectedError);
    }
    DeleteObjectLocked(gameObject.GetComponentPtrAtIndex(0));
}

const ByNameCase kByNameCases[] = {
    {"VorelEngine.Light", "Light", ""},
    {"Light", "Light", ""},
    {"NoSuchClass", nullptr, "Can't add component because class 'NoSuchClass' doesn't exist!"},
    {"VorelEngine.NoSuchClass", nullptr, "Can't add component because class 'NoSuchClass' doesn't exist!"},
    {"Mesh", nullptr, "Can't add component because 'Mesh' is not derived from Component."},
};

INSTANTIATE_TEST_SUITE_P(Names, AddComponentByName, ::testing::ValuesIn(kByNameCases));

TEST(AddComponent, AGeneratedPrefabIsRefused)
{
    ScopedObject holder(CreateGameObject("Prefab", true, 0, {"Transform"}));
    GameObject& gameObject = *static_cast<GameObject*>(holder.Get());
    Object::SetIsPersistent(gameObject, true);
    gameObject.SetHideFlags(8);
    std::string error;
    EXPECT_EQ(AddComponentToGameObject(gameObject, ClassID::Light, nullptr, error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Light' to Prefab because the game object is a generated prefab, whose "
                     "components are fixed when the prefab is built.");
    Object::SetIsPersistent(gameObject, false);
    DeleteObjectLocked(gameObject.GetComponentPtrAtIndex(0));
}

// Removal ---------------------------------------------------------------------------------------

struct RemoveCase
{
    const char* label;
    std::vector<int> components;  // after the Transform, attached without the rules
    int removedIndex;             // index in the full list (0 is the Transform)
    bool allowed;
    const char* expectedError;
};

class RemoveComponentCheck : public ::testing::TestWithParam<RemoveCase>
{
};

TEST_P(RemoveComponentCheck, RefusesWhileOthersDependOnIt)
{
    const RemoveCase& c = GetParam();
    ScopedObject holder(CreateGameObject("G", true, 0, {"Transform"}));
    GameObject& gameObject = *static_cast<GameObject*>(holder.Get());
    AttachRaw(gameObject, c.components);
    std::string error = "stale";
    EXPECT_EQ(CanRemoveComponent(gameObject.GetComponentAtIndex(c.removedIndex), -1, error), c.allowed);
    EXPECT_EQ(error, c.expectedError);
    for (int i = gameObject.GetComponentCount() - 1; i >= 0; --i)
        DeleteObjectLocked(gameObject.GetComponentPtrAtIndex(i));
}

const RemoveCase kRemoveCases[] = {
    {"NeededByAJoint", {ClassID::Rigidbody, ClassID::HingeJoint}, 1, false, "Can't remove Rigidbody because HingeJoint depends on it"},
    {"NeededByTwoJoints", {ClassID::Rigidbody, ClassID::FixedJoint, ClassID::FixedJoint}, 1, false,
     "Can't remove Rigidbody because FixedJoint, FixedJoint depends on it"},
    {"AnotherOfTheSameKindRemains", {ClassID::Rigidbody, ClassID::Rigidbody, ClassID::HingeJoint}, 1, true, ""},
    {"NothingDepends", {ClassID::BoxCollider}, 1, true, ""},
    {"TheJointItself", {ClassID::Rigidbody, ClassID::HingeJoint}, 2, true, ""},
    {"Transform", {ClassID::BoxCollider}, 0, false,
     "Can't destroy Transform component of 'G'. If you want to destroy the game object, please call 'Destroy' on the "
     "game object instead. Destroying the transform component is not allowed."},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemoveComponentCheck, ::testing::ValuesIn(kRemoveCases),
                         [](const ::testing::TestParamInfo<RemoveCase>& info) { return std::string(info.param.label); });

TEST(RemoveComponentCheck, ADetachedComponentIsRefusedSilently)
{
    ScopedObject component(Object::Produce(ClassID::Rigidbody, 0, kMemDefault, kCreateObjectDefault));
    ASSERT_NE(component.Get(), nullptr);
    std::string error = "stale";
    EXPECT_FALSE(CanRemoveComponent(*static_cast<Component*>(component.Get()), -1, error));
    EXPECT_EQ(error, "stale");
}

// Script components through a fake scripting runtime --------------------------------------------

// Managed classes are records; a class derives from its base chain.
struct FakeClass
{
    std::string name;
    std::string nameSpace;
    const FakeClass* base;
    std::vector<const FakeClass*> required;
    const FakeClass* disallowMultiple;
};

class FakeScript : public Object
{
public:
    FakeScript(const char* name, const FakeClass* scriptClass, int status)
        : Object(kMemDefault, kCreateObjectDefault), m_Name(name), m_Class(scriptClass), m_Status(status)
    {
    }
    const char* GetName() const override { return m_Name; }
    const char* m_Name;
    const FakeClass* m_Class;
    int m_Status;
    bool m_Editor = false;
};

class FakeScripting : public ComponentScripting
{
public:
    std::map<const Component*, const FakeClass*> behaviours;
    std::map<int, const FakeClass*> engineClasses;
    std::vector<FakeScript*> scripts;
    std::vector<std::string> raised;

    static const FakeClass* C(ScriptingClassPtr p) { return static_cast<const FakeClass*>(p); }
    static ScriptingClassPtr P(const FakeClass* c) { return const_cast<FakeClass*>(c); }

    ScriptingClassPtr GetBehaviourClass(Component& behaviour) override
    {
        auto found = behaviours.find(&behaviour);
        return found == behaviours.end() ? nullptr : P(found->second);
    }
    bool HasBehaviourWillDestroyRun(Component&) override { return false; }
    void SetBehaviourScript(Component& behaviour, int) override { behaviours[&behaviour] = pendingScriptClass; }
    void CreateBehaviourScriptInstance(Component& behaviour, ScriptingClassPtr scriptClass) override
    {
        behaviours[&behaviour] = C(scriptClass);
    }
    ScriptingClassPtr GetClassForClassID(int classID) override
    {
        auto found = engineClasses.find(classID);
        return found == engineClasses.end() ? nullptr : P(found->second);
    }
    bool IsSubclassOf(ScriptingClassPtr scriptClass, ScriptingClassPtr baseClass) override
    {
        for (const FakeClass* walk = C(scriptClass); walk; walk = walk->base)
            if (walk == C(baseClass))
                return true;
        return false;
    }
    std::string GetClassName(ScriptingClassPtr scriptClass) override { return C(scriptClass)->name; }
    std::string GetClassNamespace(ScriptingClassPtr scriptClass) override { return C(scriptClass)->nameSpace; }
    Object* FindScriptForClass(ScriptingClassPtr scriptClass) override
    {
        for (FakeScript* script : scripts)
            if (script->m_Class == C(scriptClass))
            {
                pendingScriptClass = script->m_Class;
                return script;
            }
        return nullptr;
    }
    Object* FindScriptByClassName(const char* className) override
    {
        for (FakeScript* script : scripts)
            if (script->m_Class && script->m_Class->name == className)
                return script;
        return nullptr;
    }
    ScriptingClassPtr GetScriptClass(Object& script) override { return P(static_cast<FakeScript&>(script).m_Class); }
    int GetScriptStatus(Object& script) override { return static_cast<FakeScript&>(script).m_Status; }
    bool IsEditorScript(Object& script) override { return static_cast<FakeScript&>(script).m_Editor; }
    std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr scriptClass) override
    {
        std::vector<ScriptingClassPtr> result;
        for (const FakeClass* walk = C(scriptClass); walk; walk = walk->base)
            for (const FakeClass* required : walk->required)
                result.push_back(P(required));
        return result;
    }
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr scriptClass) override
    {
        return P(C(scriptClass)->disallowMultiple);
    }
    void RaiseEngineException(const std::string& message) override { raised.push_back(message); }

    const FakeClass* pendingScriptClass = nullptr;
};

class ScriptComponents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Scripting.engineClasses = {{ClassID::Rigidbody, &m_Rigidbody}, {ClassID::Rigidbody2D, &m_Rigidbody2D},
                                     {ClassID::AudioSource, &m_AudioSource}, {ClassID::MonoBehaviour, &m_MonoBehaviour}};
        m_Scripting.scripts = {&m_SensorScript, &m_HelperScript};
        SetComponentScripting(&m_Scripting);
        m_Holder = CreateGameObject("G", true, 0, {"Transform"});
    }
    void TearDown() override
    {
        for (int i = m_Holder->GetComponentCount() - 1; i >= 0; --i)
            DeleteObjectLocked(m_Holder->GetComponentPtrAtIndex(i));
        DeleteObjectLocked(m_Holder);
        SetComponentScripting(nullptr);
    }

    FakeClass m_MonoBehaviour{"MonoBehaviour", "VorelEngine", nullptr, {}, nullptr};
    FakeClass m_Rigidbody{"Rigidbody", "VorelEngine", nullptr, {}, nullptr};
    FakeClass m_Rigidbody2D{"Rigidbody2D", "VorelEngine", nullptr, {}, nullptr};
    FakeClass m_AudioSource{"AudioSource", "VorelEngine", nullptr, {}, nullptr};
    FakeClass m_Helper{"Helper", "Game", &m_MonoBehaviour, {}, nullptr};
    FakeClass m_Sensor{"Sensor", "Game", &m_MonoBehaviour, {&m_AudioSource, &m_Helper}, &m_Sensor};
    FakeScript m_SensorScript{"Sensor", &m_Sensor, kScriptUsable};
    FakeScript m_HelperScript{"Helper", &m_Helper, kScriptUsable};
    FakeScripting m_Scripting;
    GameObject* m_Holder = nullptr;
};

TEST_F(ScriptComponents, ScriptRequirementsAreAddedBeforeTheScript)
{
    std::string error;
    Component* sensor = AddComponentToGameObjectByName(*m_Holder, "Sensor", error);
    ASSERT_NE(sensor, nullptr) << error;
    EXPECT_EQ(ClassNamesOf(*m_Holder),
              (std::vector<std::string>{"Transform", "AudioSource", "MonoBehaviour", "MonoBehaviour"}));
    EXPECT_EQ(m_Scripting.behaviours[&m_Holder->GetComponentAtIndex(2)], &m_Helper);
    EXPECT_EQ(m_Scripting.behaviours[sensor], &m_Sensor);
    EXPECT_EQ(GetComponentDisplayName(*sensor), "Sensor (Script)");
    EXPECT_EQ(ObjectToString(sensor), "G (Game.Sensor)");

    EXPECT_EQ(AddComponentToGameObjectByName(*m_Holder, "Sensor", error), nullptr);
    EXPECT_EQ(error, "Can't add 'Sensor' to G because a 'Sensor' is already added to the game object!");
}

TEST_F(ScriptComponents, RemovalKeepsAScriptRequirementMet)
{
    std::string error;
    ASSERT_NE(AddComponentToGameObjectByName(*m_Holder, "Sensor", error), nullptr) << error;
    Component& audio = m_Holder->GetComponentAtIndex(1);
    EXPECT_FALSE(CanRemoveComponent(audio, -1, error));
    EXPECT_EQ(error, "Can't remove AudioSource because Sensor (Script) depends on it");
    // A replacement of a class that satisfies the requirement lifts the refusal.
    EXPECT_TRUE(CanRemoveComponent(audio, ClassID::AudioSource, error));

    ASSERT_NE(AddComponentToGameObject(*m_Holder, ClassID::AudioSource, nullptr, error), nullptr) << error;
    EXPECT_TRUE(CanRemoveComponent(audio, -1, error));
    EXPECT_EQ(error, "");
}

TEST_F(ScriptComponents, PendingRequirementsThatConflictAreRefused)
{
    FakeClass mixed{"Mixed", "", &m_MonoBehaviour, {&m_Rigidbody, &m_Rigidbody2D}, nullptr};
    FakeScript mixedScript{"Mixed", &mixed, kScriptUsable};
    m_Scripting.scripts.push_back(&mixedScript);
    std::string error;
    EXPECT_EQ(AddComponentToGameObjectByName(*m_Holder, "Mixed", error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Rigidbody2D' to G because it conflicts with the 'Rigidbody' derived component!");
    EXPECT_EQ(m_Holder->GetComponentCount(), 1);
}

struct StatusCase
{
    int status;
    bool editor;
    const char* expectedError;
};

class ScriptStatusRefusals : public ScriptComponents, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(ScriptStatusRefusals, NameTheReason)
{
    m_SensorScript.m_Status = GetParam().status;
    m_SensorScript.m_Editor = GetParam().editor;
    std::string error;
    EXPECT_EQ(AddComponentToGameObjectByName(*m_Holder, "Sensor", error), nullptr);
    EXPECT_EQ(error, GetParam().expectedError);
    EXPECT_EQ(m_Holder->GetComponentCount(), 1);
}

const StatusCase kStatusCases[] = {
    {kScriptClassNameMismatch, true,
     "Can't add script behaviour Sensor. The scripts file name does not match the name of the class defined in the script!"},
    {-2, true, "Can't add script behaviour Sensor because it is an editor script. Editor scripts cannot be attached to game objects."},
    {kScriptClassIsInterface, false, "Can't add script behaviour Sensor. The script can't be an interface!"},
    {kScriptClassIsAbstract, false, "Can't add script behaviour Sensor. The script class can't be abstract!"},
    {kScriptNotLoaded, false, "Can't add script behaviour Sensor because its script class is not loaded."},
    {kScriptClassIsGeneric, false, "Can't add script behaviour Sensor. Generic MonoBehaviours are not supported!"},
    {-7, false, "Can't add script behaviour Sensor. The script needs to derive from MonoBehaviour!"},
};

INSTANTIATE_TEST_SUITE_P(Statuses, ScriptStatusRefusals, ::testing::ValuesIn(kStatusCases));
}
