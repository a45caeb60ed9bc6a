// Script behaviours against the subsystems behind the neighbour hooks (GUI, the render manager's
// lists, 2D physics) and a fake physics module: recording rows, the GUI pass framing, engine
// messages of every parameter kind, and the asset clean-up and cloning operations.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Rendering/RenderManager.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

Component* AddScriptComponentForTests(GameObject& gameObject, MonoClass* klass, std::string& error);
Component* AddEngineComponentForTests(GameObject& gameObject, int classID, std::string& error);

// A stand-in camera component (class 20), which this build does not implement otherwise.
namespace ScriptNeighbourTestClasses
{
class Camera : public Behaviour
{
    VOREL_OBJECT_CLASS(Camera, Behaviour)

public:
    Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
VOREL_IMPLEMENT_CLASS(Camera, nullptr, nullptr, nullptr)
}

// Called by the test executable's main before the object model starts.
void RegisterScriptNeighbourTestClasses()
{
    RegisterClassImplementation(ScriptNeighbourTestClasses::Camera::GetClassImplementation());
}

namespace ScriptNeighbourTestsDetail
{
MonoClass* DispatchClass(const char* name) { return GetMonoManagerPtr()->FindClassInAssemblies("VorelTests.Dispatch", name); }

MonoVTable* VTableOf(const char* klass) { return mono_class_vtable(mono_domain_get(), DispatchClass(klass)); }

MonoObject* GetStatic(const char* klass, const char* field)
{
    MonoObject* value = nullptr;
    mono_field_static_get_value(VTableOf(klass), mono_class_get_field_from_name(DispatchClass(klass), field), &value);
    return value;
}

void SetStatic(const char* klass, const char* field, void* value)
{
    mono_field_static_set_value(VTableOf(klass), mono_class_get_field_from_name(DispatchClass(klass), field), value);
}

std::string StaticText(const char* klass, const char* field)
{
    MonoObject* value = GetStatic(klass, field);
    return value ? MonoStringToUTF8String(reinterpret_cast<MonoString*>(value)) : std::string();
}

void SetStaticText(const char* klass, const char* field, const std::string& text)
{
    SetStatic(klass, field, mono_string_new(mono_domain_get(), text.c_str()));
}

// The managed value as text (ToString), or "null".
std::string ValueText(MonoObject* value)
{
    if (!value)
        return "null";
    MonoObject* thrown = nullptr;
    MonoString* text = mono_object_to_string(value, &thrown);
    return text && !thrown ? MonoStringToUTF8String(text) : "?";
}

// One trace shared by the native rows and the managed stand-ins, in call order.
void Trace(const std::string& what) { SetStaticText("GUITrace", "Text", StaticText("GUITrace", "Text") + what + ";"); }
std::string TraceText() { return StaticText("GUITrace", "Text"); }

BehaviourListNode s_RenderList;
BehaviourListNode s_GUIList;
int s_StateToken = 0;
int s_StatesFreed = 0;
int s_EventType = 0;
std::vector<ImageFilter> s_Filters;

ObjectGUIState* TokenState() { return reinterpret_cast<ObjectGUIState*>(&s_StateToken); }

void RecordAddRender(BehaviourListNode& node) { node.InsertBefore(s_RenderList); }
void RecordAddGUI(BehaviourListNode& node) { node.InsertBefore(s_GUIList); }
ObjectGUIState* RecordMakeState()
{
    Trace("MakeState");
    return TokenState();
}
void RecordFreeState(ObjectGUIState* state) { s_StatesFreed += state == TokenState(); }
void RecordClipBegin() { Trace("ClipBegin"); }
void RecordClipEnd() { Trace("ClipEnd"); }
void RecordClipReset() { Trace("ClipReset"); }
void RecordStateBegin(ObjectGUIState* state) { Trace(state == TokenState() ? "StateBegin" : "StateBegin(other)"); }
void RecordStateEnd() { Trace("StateEnd"); }
int RecordEventType() { return s_EventType; }
ScriptingObjectPtr RecordCollision2D(const void* contact)
{
    return reinterpret_cast<MonoObject*>(
        mono_string_new(mono_domain_get(), ("2D contact " + std::to_string(reinterpret_cast<intptr_t>(contact))).c_str()));
}

class FakePhysics final : public IPhysics
{
public:
    _MonoObject* CreateScriptCollision(const void* pair) override
    {
        return reinterpret_cast<MonoObject*>(
            mono_string_new(mono_domain_get(), ("3D pair " + std::to_string(reinterpret_cast<intptr_t>(pair))).c_str()));
    }
    void* CookAndCreateNxMesh(Object*, int, const float*, int) override { return nullptr; }
    void* CookNxMeshToNewStream(Object*, int) override { return nullptr; }
    void* CreateNxMeshFromStream(int, void*) override { return nullptr; }
    void DeleteStream(void*) override {}
    void ReleaseNxTriangleMesh(void*) override {}
    void ReleaseNxConvexMesh(void*) override {}
    void SetRigidbodyState(Object&, const RigidbodyState&) override {}
    void GetRigidbodyState(Object&, RigidbodyState&) override {}
    void GetRigidbodyVelocity(Vector3f& v, Object&) override { v = Vector3f(0, 0, 0); }
    void GetGravity(Vector3f& g) override { g = Vector3f(0, 0, 0); }
    void SetCapsuleColliderHeight(Object&, float) override {}
    int GetColliderMaterial(Object&) override { return 0; }
    int GetMeshColliderSharedMesh(Object&) override { return 0; }
    bool CookNxMesh(Object*, int, const float*, int, void*) override { return false; }
    void* CreateNxHeightField(const void*) override { return nullptr; }
    void ReleaseNxHeightField(void*) override {}
};

// Fills the rows with recorders for one test and restores the record afterwards.
struct RecordingRows
{
    ScriptingNeighbourHooks saved;
    RecordingRows()
    {
        saved = GetScriptingNeighbourHooks();
        ScriptingNeighbourHooks& hooks = GetScriptingNeighbourHooks();
        hooks.RenderManagerAddOnRenderObject = &RecordAddRender;
        hooks.GUIManagerAddGUIScript = &RecordAddGUI;
        hooks.CreateObjectGUIState = &RecordMakeState;
        hooks.DestroyObjectGUIState = &RecordFreeState;
        hooks.GUIClipStateBeginOnGUI = &RecordClipBegin;
        hooks.GUIClipStateEndOnGUI = &RecordClipEnd;
        hooks.GUIClipStateResetStack = &RecordClipReset;
        hooks.GUIStateBeginOnGUI = &RecordStateBegin;
        hooks.GUIStateEndOnGUI = &RecordStateEnd;
        hooks.GUIStateGetCurrentEventType = &RecordEventType;
        hooks.CreateCollision2D = &RecordCollision2D;
        s_StatesFreed = 0;
        s_EventType = 0;
        SetStaticText("GUITrace", "Text", "");
    }
    ~RecordingRows() { GetScriptingNeighbourHooks() = saved; }
};

// A game object with one script component of a test class.
struct Scripted
{
    GameObject* gameObject = nullptr;
    MonoBehaviour* behaviour = nullptr;
    explicit Scripted(const char* klass, bool active = true)
    {
        gameObject = CreateGameObject("Scripted", active, 0, {});
        std::string error;
        behaviour = static_cast<MonoBehaviour*>(AddScriptComponentForTests(*gameObject, DispatchClass(klass), error));
    }
    ~Scripted()
    {
        if (gameObject)
            DestroyObjectImmediateWithRules(gameObject, false);
    }
};

// Replaces GUIUtility's two rows of the common class table with the test stand-ins (or empties
// them) and restores them.
struct GUIUtilityRows
{
    void* saved[2];
    explicit GUIUtilityRows(bool standIns)
    {
        ScriptingManager& manager = *GetScriptingManagerPtr();
        saved[0] = manager.GetCommonEntry(80);
        saved[1] = manager.GetCommonEntry(81);
        MonoClass* klass = DispatchClass("GUIUtilityStandIn");
        ScriptingMethodRegistry& methods = manager.GetMethodRegistry();
        manager.SetCommonEntry(80, standIns ? methods.GetMethod(klass, "BeginGUI", 0) : nullptr);
        manager.SetCommonEntry(81, standIns ? methods.GetMethod(klass, "EndGUI", 0) : nullptr);
    }
    ~GUIUtilityRows()
    {
        GetScriptingManagerPtr()->SetCommonEntry(80, saved[0]);
        GetScriptingManagerPtr()->SetCommonEntry(81, saved[1]);
    }
};
}

using namespace ScriptNeighbourTestsDetail;

// ---- lists ----

TEST(ScriptNeighbourHooks, RowsAreNamedInListOrder)
{
    EXPECT_STREQ(GetScriptingNeighbourHookName(0), "GUIManagerAddGUIScript");
    EXPECT_STREQ(GetScriptingNeighbourHookName(kScriptingNeighbourHookCount - 1), "WWWCallWhenDone");
    EXPECT_EQ(GetScriptingNeighbourHookName(kScriptingNeighbourHookCount), nullptr);
}

TEST(ScriptNeighbourHooks, ScriptsJoinTheGUIAndRenderListsWhileEnabled)
{
    RecordingRows rows;
    Scripted object("GUIReceiver");
    ASSERT_NE(object.behaviour, nullptr);
    ASSERT_TRUE(s_GUIList.IsInList());
    ASSERT_TRUE(s_RenderList.IsInList());
    EXPECT_EQ(s_GUIList.Next()->GetOwner(), object.behaviour);
    EXPECT_EQ(s_RenderList.Next()->GetOwner(), object.behaviour);

    object.behaviour->SetEnabled(false);
    EXPECT_FALSE(s_GUIList.IsInList());
    EXPECT_FALSE(s_RenderList.IsInList());
    object.behaviour->SetEnabled(true);
    EXPECT_TRUE(s_GUIList.IsInList());
    EXPECT_TRUE(s_RenderList.IsInList());

    // The render manager's call: the lazy Start first.
    object.behaviour->CallOnRenderObject();
    object.behaviour->CallOnRenderObject();
    EXPECT_EQ(TraceText(), "Start;OnRenderObject;OnRenderObject;");

    // A behaviour without OnGUI or OnRenderObject joins neither list.
    Scripted plain("Receiver");
    EXPECT_EQ(s_GUIList.Prev()->GetOwner(), object.behaviour);
    EXPECT_EQ(s_RenderList.Prev()->GetOwner(), object.behaviour);
}

namespace ScriptNeighbourTestsDetail
{
std::vector<Behaviour*>* s_RenderWalk = nullptr;
Behaviour* s_RenderDestroyer = nullptr;
std::vector<GameObject**> s_DestroyedByRender;

void AddToRenderManager(BehaviourListNode& node)
{
    GetRenderManager().AddOnRenderObject(node);
}

// The manager's call for each behaviour; the marked behaviour's call is followed (still inside the
// walk) by destroying the listed game objects, itself among them.
void WalkRenderObject(Behaviour& behaviour)
{
    s_RenderWalk->push_back(&behaviour);
    static_cast<MonoBehaviour&>(behaviour).CallOnRenderObject();
    if (&behaviour != s_RenderDestroyer)
        return;
    s_RenderDestroyer = nullptr;
    for (GameObject** gameObject : s_DestroyedByRender)
    {
        DestroyObjectImmediateWithRules(*gameObject, false);
        *gameObject = nullptr;
    }
}
} // namespace ScriptNeighbourTestsDetail

TEST(ScriptNeighbourHooks, TheRenderManagerCallsOnRenderObjectInLinkOrderAfterStart)
{
    RecordingRows rows;
    GetScriptingNeighbourHooks().RenderManagerAddOnRenderObject = &AddToRenderManager;
    SetRenderObjectCallback(&WalkRenderObject);
    std::vector<Behaviour*> walk;
    s_RenderWalk = &walk;
    {
        Scripted a("GUIReceiver"), b("GUIReceiver"), c("GUIReceiver"), d("GUIReceiver");
        SetStaticText("GUITrace", "Text", "");
        GetRenderManager().InvokeOnRenderObjectCallbacks();
        EXPECT_EQ(std::vector<Behaviour*>({a.behaviour, b.behaviour, c.behaviour, d.behaviour}), walk);
        EXPECT_EQ("Start;OnRenderObject;Start;OnRenderObject;Start;OnRenderObject;Start;OnRenderObject;", TraceText());

        // Started once; an inactive game object's behaviour is not called.
        walk.clear();
        SetStaticText("GUITrace", "Text", "");
        b.gameObject->Activate(false);
        GetRenderManager().InvokeOnRenderObjectCallbacks();
        EXPECT_EQ("OnRenderObject;OnRenderObject;OnRenderObject;", TraceText());
        b.gameObject->Activate(true);

        // A destroys itself and the next one inside its call: the walk goes on with the others.
        walk.clear();
        SetStaticText("GUITrace", "Text", "");
        s_RenderDestroyer = a.behaviour;
        s_DestroyedByRender = {&a.gameObject, &c.gameObject};
        Behaviour* const first = a.behaviour;
        GetRenderManager().InvokeOnRenderObjectCallbacks();
        ASSERT_FALSE(walk.empty());
        EXPECT_EQ(first, walk[0]);
        EXPECT_EQ(std::vector<Behaviour*>({first, d.behaviour, b.behaviour}), walk);
        EXPECT_EQ("OnRenderObject;OnRenderObject;OnRenderObject;", TraceText());
        walk.clear();
        GetRenderManager().InvokeOnRenderObjectCallbacks();
        EXPECT_EQ(std::vector<Behaviour*>({d.behaviour, b.behaviour}), walk);
    }
    walk.clear();
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_TRUE(walk.empty());
    SetRenderObjectCallback(nullptr);
    s_RenderWalk = nullptr;
    s_DestroyedByRender.clear();
}

TEST(ScriptNeighbourHooks, EmptyRowsEnterNoListAndTheStateIsFreedWithTheBehaviour)
{
    {
        RecordingRows rows;
        GetScriptingNeighbourHooks().RenderManagerAddOnRenderObject = nullptr;
        GetScriptingNeighbourHooks().GUIManagerAddGUIScript = nullptr;
        Scripted object("GUIReceiver");
        EXPECT_FALSE(s_GUIList.IsInList());
        EXPECT_FALSE(s_RenderList.IsInList());
        EXPECT_EQ(object.behaviour->GetObjectGUIState(), TokenState());
        EXPECT_EQ(object.behaviour->GetObjectGUIState(), TokenState());
        EXPECT_EQ(TraceText(), "MakeState;");
        DestroyObjectImmediateWithRules(object.gameObject, false);
        object.gameObject = nullptr;
        EXPECT_EQ(s_StatesFreed, 1);
    }
    ClearScriptingNeighbourHooks();
    Scripted bare("GUIReceiver");
    EXPECT_EQ(bare.behaviour->GetObjectGUIState(), nullptr);
}

// ---- the GUI pass ----

struct GUICase
{
    const char* label;
    bool standIns;
    bool throws;
    bool handled;
    int eventType;
    const char* trace;  // %d: the behaviour's instance ID
    bool used;
    int logged;
};

class DoGUITest : public ::testing::TestWithParam<GUICase>
{
};

TEST_P(DoGUITest, FramesOnGUIWithTheBeginsAndEnds)
{
    const GUICase& c = GetParam();
    RecordingRows rows;
    GUIUtilityRows utility(c.standIns);
    Scripted object("GUIReceiver");
    object.behaviour->CallStartIfNeeded();
    SetStaticText("GUITrace", "Text", "");
    MonoBoolean throws = c.throws, handled = c.handled;
    SetStatic("GUIReceiver", "Throw", &throws);
    SetStatic("GUITrace", "Handle", &handled);
    s_EventType = c.eventType;
    LogRecorder log(LogRecorder::kScriptLog);
    EXPECT_EQ(object.behaviour->DoGUI(1, 0), c.used);
    EXPECT_EQ(TraceText(), FormatString(c.trace, object.behaviour->GetInstanceID()));
    EXPECT_EQ(log.Count("gui failed"), c.logged);
    MonoBoolean off = 0;
    SetStatic("GUIReceiver", "Throw", &off);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoGUITest,
    ::testing::Values(
        GUICase{"Used", true, false, false, 12,
                "ClipBegin;MakeState;StateBegin;BeginGUI(0,%d,1);OnGUI;EndGUI(1);StateEnd;ClipEnd;", true, 0},
        GUICase{"NotUsed", true, false, false, 0,
                "ClipBegin;MakeState;StateBegin;BeginGUI(0,%d,1);OnGUI;EndGUI(1);StateEnd;ClipEnd;", false, 0},
        GUICase{"ThrowsHandled", true, true, true, 12,
                "ClipBegin;MakeState;StateBegin;BeginGUI(0,%d,1);OnGUI;EndGUIFromException(gui failed);ClipReset;StateEnd;",
                false, 0},
        GUICase{"ThrowsNotHandled", true, true, false, 12,
                "ClipBegin;MakeState;StateBegin;BeginGUI(0,%d,1);OnGUI;EndGUIFromException(gui failed);ClipReset;StateEnd;",
                false, 1},
        GUICase{"WithoutGUIUtility", false, false, false, 12, "ClipBegin;MakeState;StateBegin;OnGUI;StateEnd;ClipEnd;", true, 0},
        GUICase{"WithoutGUIUtilityThrows", false, true, true, 12, "ClipBegin;MakeState;StateBegin;OnGUI;ClipReset;StateEnd;",
                false, 1}),
    [](const ::testing::TestParamInfo<GUICase>& info) { return std::string(info.param.label); });

TEST(ScriptNeighbourHooks, DoGUIWithoutOnGUICallsNothing)
{
    RecordingRows rows;
    Scripted object("Receiver");
    EXPECT_FALSE(object.behaviour->DoGUI(1, 0));
    EXPECT_EQ(TraceText(), "");
}

// ---- engine messages by parameter kind ----

struct MessageCase
{
    const char* label;
    const char* message;
    intptr_t kind;
    intptr_t word;
    const char* value;  // the received value as text
};

class ScriptMessageKindTest : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(ScriptMessageKindTest, TheMethodReceivesTheArgumentOfItsKind)
{
    const MessageCase& c = GetParam();
    RecordingRows rows;
    FakePhysics physics;
    IPhysics* const physicsModule = GetPhysicsModule();
    SetPhysicsModule(&physics);
    Scripted object("MessageReceiver");
    SetStaticText("MessageReceiver", "Called", "");
    SetStatic("MessageReceiver", "Value", nullptr);
    const int index = GetMessageHandlerRegistry().GetMessageIndex(c.message);
    ASSERT_GE(index, 0);
    MessageData data(int(c.kind), c.word);
    ASSERT_TRUE(MonoBehaviour::CanHandleScriptMessage(object.behaviour, index, data));
    MonoBehaviour::HandleScriptMessage(object.behaviour, index, data);
    SetPhysicsModule(physicsModule);
    EXPECT_EQ(StaticText("MessageReceiver", "Called"), c.message);
    EXPECT_EQ(ValueText(GetStatic("MessageReceiver", "Value")), c.value);
}

namespace ScriptNeighbourTestsDetail
{
intptr_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return intptr_t(bits);
}
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptMessageKindTest,
    ::testing::Values(MessageCase{"Int", "OnLevelWasLoaded", kMessageParamInt, 7, "7"},
                      MessageCase{"BoolTrue", "OnApplicationPause", kMessageParamBool, 2, "True"},
                      MessageCase{"BoolFalse", "OnApplicationPause", kMessageParamBool, 0, "False"},
                      MessageCase{"FloatBits", "OnJointBreak", kMessageParamFloatAsInt, FloatBits(2.5f), "2.5"},
                      MessageCase{"Collision", "OnCollisionStay", kMessageParamCollision, 4242, "3D pair 4242"},
                      MessageCase{"Collision2D", "OnCollisionEnter2D", kMessageParamCollision2D, 77, "2D contact 77"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.label); });

TEST(ScriptMessages, EngineObjectArrivesAsItsWrapperAndAnUnrelatedObjectIsRefused)
{
    Scripted object("MessageReceiver");
    Scripted other("Receiver");
    SetStaticText("MessageReceiver", "Called", "");
    const int trigger = GetMessageHandlerRegistry().GetMessageIndex("OnTriggerEnter");
    MessageData engine(ClassID::GameObject, reinterpret_cast<intptr_t>(other.gameObject));
    MonoBehaviour::HandleScriptMessage(object.behaviour, trigger, engine);
    EXPECT_EQ(StaticText("MessageReceiver", "Called"), "OnTriggerEnter");
    EXPECT_EQ(GetStatic("MessageReceiver", "Value"), ObjectToManagedWrapper(other.gameObject));

    // The parameter's class is Receiver: an instance of it is passed, any other class refused.
    const int hit = GetMessageHandlerRegistry().GetMessageIndex("OnControllerColliderHit");
    MessageData matching(kMessageParamControllerHit, 0);
    matching.scriptParameter = reinterpret_cast<intptr_t>(other.behaviour->GetInstance());
    MonoBehaviour::HandleScriptMessage(object.behaviour, hit, matching);
    EXPECT_EQ(StaticText("MessageReceiver", "Called"), "OnControllerColliderHit");

    SetStaticText("MessageReceiver", "Called", "");
    MessageData unrelated(kMessageParamControllerHit, 0);
    unrelated.scriptParameter = reinterpret_cast<intptr_t>(object.behaviour->GetInstance());
    LogRecorder log(LogRecorder::kScriptLog);
    MonoBehaviour::HandleScriptMessage(object.behaviour, hit, unrelated);
    EXPECT_EQ(StaticText("MessageReceiver", "Called"), "");
    EXPECT_EQ(log.Count("OnControllerColliderHit couldn't be called because the expected parameter Receiver doesn't "
                        "match MessageReceiver."),
              1);
}

TEST(ScriptMessages, WithoutModulesTheCollisionsArriveAsNull)
{
    RecordingRows rows;
    GetScriptingNeighbourHooks().CreateCollision2D = nullptr;
    // No physics module: the engine's own one, when linked in, stands aside for the test.
    IPhysics* const physicsModule = GetPhysicsModule();
    SetPhysicsModule(nullptr);
    struct Restore
    {
        IPhysics* module;
        ~Restore() { SetPhysicsModule(module); }
    } restore{physicsModule};
    Scripted object("MessageReceiver");
    for (const char* message : {"OnCollisionStay", "OnCollisionEnter2D"})
    {
        SetStaticText("MessageReceiver", "Called", "");
        SetStatic("MessageReceiver", "Value", mono_string_new(mono_domain_get(), "stale"));
        const int index = GetMessageHandlerRegistry().GetMessageIndex(message);
        MessageData data(std::strcmp(message, "OnCollisionStay") == 0 ? kMessageParamCollision : kMessageParamCollision2D, 5);
        MonoBehaviour::HandleScriptMessage(object.behaviour, index, data);
        EXPECT_EQ(StaticText("MessageReceiver", "Called"), message);
        EXPECT_EQ(GetStatic("MessageReceiver", "Value"), nullptr) << message;
    }
}

TEST(ScriptMessages, DisabledBehavioursMissOnlyTheEnabledOnlyMessages)
{
    Scripted object("MessageReceiver");
    object.behaviour->SetEnabled(false);
    MessageData none;
    SetStaticText("MessageReceiver", "Called", "");
    MonoBehaviour::HandleScriptMessage(object.behaviour, GetMessageHandlerRegistry().GetMessageIndex("OnWillRenderObject"), none);
    EXPECT_EQ(StaticText("MessageReceiver", "Called"), "");
    MessageData level(kMessageParamInt, 3);
    MonoBehaviour::HandleScriptMessage(object.behaviour, GetMessageHandlerRegistry().GetMessageIndex("OnLevelWasLoaded"), level);
    EXPECT_EQ(StaticText("MessageReceiver", "Called"), "OnLevelWasLoaded");
    object.behaviour->SetEnabled(true);
    MonoBehaviour::HandleScriptMessage(object.behaviour, GetMessageHandlerRegistry().GetMessageIndex("OnWillRenderObject"), none);
    EXPECT_EQ(StaticText("MessageReceiver", "Called"), "OnWillRenderObject");
}

TEST(ScriptMessages, AnEnumeratorResultStartsACoroutineAndAnotherObjectDoesNot)
{
    Scripted object("MessageReceiver");
    MessageData none;
    LogRecorder log(LogRecorder::kScriptLog);
    const int recordsBefore = GetLiveCoroutineRecordCount();
    MonoBehaviour::HandleScriptMessage(object.behaviour, GetMessageHandlerRegistry().GetMessageIndex("OnBecameInvisible"), none);
    EXPECT_EQ(StaticText("MessageReceiver", "Called"), "OnBecameInvisible");
    EXPECT_EQ(GetLiveCoroutineRecordCount(), recordsBefore);
    EXPECT_TRUE(log.Empty());
    // An iterator's body runs only in MoveNext: the name is set by the coroutine's first step.
    SetStaticText("MessageReceiver", "Called", "");
    MonoBehaviour::HandleScriptMessage(object.behaviour, GetMessageHandlerRegistry().GetMessageIndex("OnBecameVisible"), none);
    EXPECT_EQ(StaticText("MessageReceiver", "Called"), "OnBecameVisible");
    EXPECT_TRUE(log.Empty());
}

// ---- asset clean-up, cloning, required types ----

TEST(MonoBehaviourAssets, WillUnloadCallsTheDisableCallsOfScriptableObjectsOnly)
{
    MonoClass* settings = GetMonoManagerPtr()->FindClassInAssemblies("VorelTests.Lifecycle", "Settings");
    MonoBehaviour* asset =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    asset->Reset();
    EXPECT_TRUE(asset->WillUnloadScriptableObject());  // no script, no instance
    MonoScript* script = FindScriptByClass(settings);
    if (!script)
        script = CreateMonoScriptForClass(settings);
    ASSERT_NE(script, nullptr);
    asset->CreateScriptInstance(settings, nullptr);
    ASSERT_NE(asset->GetScript(), nullptr);
    ASSERT_TRUE(asset->IsScriptableObjectKind());
    MonoClass* log = GetMonoManagerPtr()->FindClassInAssemblies("VorelTests.Lifecycle", "EventLog");
    mono_runtime_class_init(mono_class_vtable(mono_domain_get(), log));
    MonoObject* rows = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), log), mono_class_get_field_from_name(log, "Rows"), &rows);
    ASSERT_NE(rows, nullptr);
    MonoMethod* clear = mono_class_get_method_from_name(mono_object_get_class(rows), "Clear", 0);
    MonoMethod* count = mono_class_get_method_from_name(mono_object_get_class(rows), "get_Count", 0);
    mono_runtime_invoke(clear, rows, nullptr, nullptr);
    EXPECT_TRUE(asset->WillUnloadScriptableObject());
    MonoObject* counted = mono_runtime_invoke(count, rows, nullptr, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(counted)), 2);  // OnDisable, OnDisableINTERNAL
    mono_runtime_invoke(clear, rows, nullptr, nullptr);
    DeleteObjectLocked(asset);
}

TEST(MonoBehaviourAssets, CopyScriptFromTakesTheAssetOrTheClass)
{
    Scripted source("Receiver");
    ASSERT_NE(source.behaviour->GetScript(), nullptr);
    MonoBehaviour* copy =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    copy->Reset();
    copy->CopyScriptFrom(*source.behaviour);
    EXPECT_EQ(copy->GetScript(), source.behaviour->GetScript());
    EXPECT_EQ(copy->GetClass(), DispatchClass("Receiver"));
    EXPECT_NE(copy->GetInstance(), nullptr);
    EXPECT_NE(copy->GetInstance(), source.behaviour->GetInstance());
    DeleteObjectLocked(copy);
}

TEST(MonoBehaviourAssets, RequiredComponentTypesOfTheClass)
{
    Scripted none("Receiver");
    MonoArray* empty = none.behaviour->GetRequiredComponentTypes();
    EXPECT_EQ(empty ? GetScriptingArrayLength(empty) : 0u, 0u);

    GameObject* gameObject = CreateGameObject("Needs", true, 0, {});
    std::string error;
    MonoBehaviour* needs = static_cast<MonoBehaviour*>(AddScriptComponentForTests(
        *gameObject, GetMonoManagerPtr()->FindClassInAssemblies("VorelTests.Lifecycle", "NeedsTransform"), error));
    ASSERT_NE(needs, nullptr) << error;
    MonoArray* types = needs->GetRequiredComponentTypes();
    ASSERT_NE(types, nullptr);
    // The attribute's three type slots; the unused ones are null.
    std::vector<std::string> named;
    for (size_t i = 0; i < GetScriptingArrayLength(types); ++i)
        if (MonoObject* type = GetScriptingArrayObjectElement(types, i))
            named.push_back(mono_class_get_name(
                mono_class_from_mono_type(mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(type)))));
    EXPECT_EQ(named, std::vector<std::string>{"Transform"});
    DestroyObjectImmediateWithRules(gameObject, false);
}

// ---- the coroutine wait on a download ----

namespace ScriptNeighbourTestsDetail
{
int s_DownloadToken = 0;
bool s_HasNativeDownload = true;
struct PendingDownload
{
    WWW* download = nullptr;
    ScriptingDoneCallback callback = nullptr;
    Object* behaviour = nullptr;
    void* userData = nullptr;
    ScriptingDoneCleanup cleanup = nullptr;
};
PendingDownload s_Pending;

WWW* RecordGetNativeWWW(ScriptingObjectPtr www)
{
    return www && s_HasNativeDownload ? reinterpret_cast<WWW*>(&s_DownloadToken) : nullptr;
}

bool RecordCallWhenDone(WWW* download, ScriptingDoneCallback callback, Object* behaviour, void* userData,
                        ScriptingDoneCleanup cleanup)
{
    s_Pending = {download, callback, behaviour, userData, cleanup};
    return true;
}

// The download class of the common class table replaced by the stand-in while it lives.
struct DownloadClassRow
{
    void* saved;
    DownloadClassRow() : saved(GetScriptingManagerPtr()->GetCommonEntry(42))
    {
        GetScriptingManagerPtr()->SetCommonEntry(42, DispatchClass("DownloadStandIn"));
    }
    ~DownloadClassRow() { GetScriptingManagerPtr()->SetCommonEntry(42, saved); }
};

// Starts Downloader.Fetch(new DownloadStandIn()) on the behaviour; the record or null.
Coroutine* StartFetch(MonoBehaviour& behaviour)
{
    MonoObject* download = mono_object_new(mono_domain_get(), DispatchClass("DownloadStandIn"));
    mono_runtime_object_init(download);
    MonoMethod* fetch = mono_class_get_method_from_name(DispatchClass("Downloader"), "Fetch", 1);
    void* arguments[1] = {download};
    MonoObject* enumerator = mono_runtime_invoke(fetch, behaviour.GetInstance(), arguments, nullptr);
    return behaviour.CreateCoroutine(enumerator, nullptr);
}
}

struct DownloadCase
{
    const char* label;
    bool rows;
    bool native;
};

class DownloadWaitTest : public ::testing::TestWithParam<DownloadCase>
{
};

TEST_P(DownloadWaitTest, ResumesWhenTheDownloadCompletesAndOnlyThen)
{
    const DownloadCase& c = GetParam();
    RecordingRows rows;
    DownloadClassRow downloadClass;
    GetScriptingNeighbourHooks().GetNativeWWW = c.rows ? &RecordGetNativeWWW : nullptr;
    GetScriptingNeighbourHooks().WWWCallWhenDone = c.rows ? &RecordCallWhenDone : nullptr;
    s_HasNativeDownload = c.native;
    s_Pending = PendingDownload();
    Scripted object("Downloader");
    SetStaticText("Downloader", "Trace", "");
    const int records = GetLiveCoroutineRecordCount();

    Coroutine* coroutine = StartFetch(*object.behaviour);
    EXPECT_EQ(StaticText("Downloader", "Trace"), "before;");
    if (!c.rows || !c.native)
    {
        // Nothing takes the wait: the coroutine never resumes and its record is gone.
        EXPECT_EQ(coroutine, nullptr);
        EXPECT_EQ(s_Pending.callback, nullptr);
        EXPECT_EQ(GetLiveCoroutineRecordCount(), records);
        return;
    }
    ASSERT_NE(coroutine, nullptr);
    EXPECT_EQ(s_Pending.download, reinterpret_cast<WWW*>(&s_DownloadToken));
    EXPECT_EQ(s_Pending.behaviour, object.behaviour);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), records + 1);
    // The download completes: the callback, then its clean-up.
    s_Pending.callback(s_Pending.behaviour, s_Pending.userData);
    EXPECT_EQ(StaticText("Downloader", "Trace"), "before;after;");
    s_Pending.cleanup(s_Pending.userData);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), records);
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadWaitTest,
                         ::testing::Values(DownloadCase{"Completes", true, true},
                                           DownloadCase{"NoNativeDownload", true, false},
                                           DownloadCase{"EmptyRows", false, true}),
                         [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.label); });

// ---- the message mask ----

struct MaskCase
{
    const char* klass;
    uint32_t mask;
};

class MessageMaskTest : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(MessageMaskTest, BitsOfTheMessagesTheScriptHandles)
{
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    EXPECT_EQ(behaviour->GetMessageMask(), 0u);  // no instance
    behaviour->CreateScriptInstance(GetMonoManagerPtr()->FindClassInAssemblies("VorelTests.Masks", GetParam().klass), nullptr);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetMessageMask(), GetParam().mask);
    DeleteObjectLocked(behaviour);
}

INSTANTIATE_TEST_SUITE_P(Table, MessageMaskTest,
                         ::testing::Values(MaskCase{"None", 0}, MaskCase{"CollisionStay", 1}, MaskCase{"CollisionEnter", 2},
                                           MaskCase{"CollisionExit", 2}, MaskCase{"WillRenderObject", 16},
                                           MaskCase{"AnimatorMove", 64}, MaskCase{"AnimatorIK", 128},
                                           MaskCase{"CollisionEnter2D", 256}, MaskCase{"CollisionExit2D", 256},
                                           MaskCase{"CollisionStay2D", 256}, MaskCase{"All", 1 | 2 | 16 | 64 | 128 | 256}),
                         [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.klass); });

// ---- the custom audio filter ----

namespace ScriptNeighbourTestsDetail
{
class CountedFilter final : public AudioCustomFilter
{
public:
    explicit CountedFilter(int& alive) : m_Alive(alive) { ++m_Alive; }
    ~CountedFilter() override { --m_Alive; }
    MonoBehaviour* owner = nullptr;

private:
    int& m_Alive;
};

// Records the filter operations; each filter's DSP is the filter's own address.
class RecordingAudio final : public IAudio
{
public:
    int filtersAlive = 0;
    std::vector<std::string> calls;
    void SetPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void ResetVideoTexturesForLevelLoad() override {}
    FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) override { return reinterpret_cast<FMOD::DSP*>(filter); }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override
    {
        calls.push_back("Create");
        CountedFilter* filter = new CountedFilter(filtersAlive);
        filter->owner = behaviour;
        return filter;
    }
    FMOD::DSP* GetExistingCustomFilterDSP(AudioCustomFilter* filter) override { return reinterpret_cast<FMOD::DSP*>(filter); }
    void SetDSPBypass(FMOD::DSP*, bool bypass) override { calls.push_back(bypass ? "Bypass" : "NoBypass"); }
};
}

TEST(MonoBehaviourAudio, AFilterIsMadeForOnAudioFilterReadAndBypassedWhileDisabled)
{
    RecordingAudio audio;
    SetAudioModule(&audio);
    {
        Scripted plain("Receiver");
        EXPECT_EQ(plain.behaviour->GetAudioCustomFilter(), nullptr);
        EXPECT_EQ(plain.behaviour->GetAudioCustomFilterOwner(), nullptr);
        EXPECT_TRUE(audio.calls.empty());

        Scripted filtering("AudioFiltering");
        EXPECT_EQ(audio.calls, (std::vector<std::string>{"Create", "NoBypass"}));
        EXPECT_EQ(audio.filtersAlive, 1);
        FMOD::DSP* dsp = filtering.behaviour->GetAudioCustomFilter();
        ASSERT_NE(dsp, nullptr);
        EXPECT_EQ(filtering.behaviour->GetAudioCustomFilterOwner(), dsp);
        filtering.behaviour->SetEnabled(false);
        filtering.behaviour->SetEnabled(true);
        EXPECT_EQ(audio.calls, (std::vector<std::string>{"Create", "NoBypass", "Bypass", "NoBypass"}));
        EXPECT_EQ(audio.filtersAlive, 1);

        // On an inactive object no filter is made.
        Scripted inactive("AudioFiltering", false);
        EXPECT_EQ(inactive.behaviour->GetAudioCustomFilter(), nullptr);
        EXPECT_EQ(audio.filtersAlive, 1);
    }
    EXPECT_EQ(audio.filtersAlive, 0);  // deleted with its behaviour
    SetAudioModule(nullptr);
    Scripted withoutModule("AudioFiltering");
    EXPECT_EQ(withoutModule.behaviour->GetAudioCustomFilter(), nullptr);
}

// ---- image effects ----

namespace ScriptNeighbourTestsDetail
{
void RecordAddFilter(Component& camera, const ImageFilter& filter)
{
    Trace(std::string("AddFilter(") + camera.GetClassName() + ")");
    s_Filters.push_back(filter);
}

void RecordRemoveFilter(Component& camera, const ImageFilter& filter)
{
    Trace(std::string("RemoveFilter(") + camera.GetClassName() + ")");
    for (size_t i = 0; i < s_Filters.size(); ++i)
        if (s_Filters[i].behaviour == filter.behaviour && s_Filters[i].callback == filter.callback)
        {
            s_Filters.erase(s_Filters.begin() + long(i));
            return;
        }
}
}

TEST(ScriptNeighbourHooks, ImageEffectsAreFilteredOnTheCameraWhileEnabled)
{
    RecordingRows rows;
    GetScriptingNeighbourHooks().CameraAddImageFilter = &RecordAddFilter;
    GetScriptingNeighbourHooks().CameraRemoveImageFilter = &RecordRemoveFilter;
    s_Filters.clear();

    // Without a camera on the game object nothing is registered.
    {
        Scripted noCamera("ImageEffect");
        EXPECT_TRUE(s_Filters.empty());
    }
    GameObject* gameObject = CreateGameObject("Camera", true, 0, {});
    std::string error;
    ASSERT_NE(AddEngineComponentForTests(*gameObject, ClassID::Camera, error), nullptr) << error;
    MonoBehaviour* effect = static_cast<MonoBehaviour*>(AddScriptComponentForTests(*gameObject, DispatchClass("ImageEffect"), error));
    MonoBehaviour* opaque =
        static_cast<MonoBehaviour*>(AddScriptComponentForTests(*gameObject, DispatchClass("OpaqueImageEffect"), error));
    ASSERT_TRUE(effect && opaque) << error;
    ASSERT_EQ(s_Filters.size(), 2u);
    EXPECT_EQ(s_Filters[0].behaviour, effect);
    EXPECT_EQ(s_Filters[0].callback, &MonoBehaviour::RenderImageFilter);
    EXPECT_TRUE(s_Filters[0].transformsToLDR);
    EXPECT_FALSE(s_Filters[0].opaque);
    EXPECT_EQ(s_Filters[1].behaviour, opaque);
    EXPECT_FALSE(s_Filters[1].transformsToLDR);
    EXPECT_TRUE(s_Filters[1].opaque);

    effect->SetEnabled(false);
    ASSERT_EQ(s_Filters.size(), 1u);
    EXPECT_EQ(s_Filters[0].behaviour, opaque);
    effect->SetEnabled(true);
    ASSERT_EQ(s_Filters.size(), 2u);

    // The camera's callback: the lazy Start, then OnRenderImage with the textures' wrappers.
    SetStaticText("GUITrace", "Text", "");
    s_Filters[1].callback(s_Filters[1].behaviour, nullptr, nullptr);
    s_Filters[1].callback(s_Filters[1].behaviour, nullptr, nullptr);
    EXPECT_EQ(TraceText(), "Start;OnRenderImage(True,True);OnRenderImage(True,True);");
    DestroyObjectImmediateWithRules(gameObject, false);
    EXPECT_TRUE(s_Filters.empty());
}
