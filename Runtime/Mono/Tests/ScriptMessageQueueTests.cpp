// Messages from native code to script methods through the queue: delivery order, paths, argument
// conversion (kinds, strings with NULs, the nesting bound), the printed failures, appends during a
// pass from the same and from another thread, the per-pass bound, and the player and scripting
// rows this subsystem fills.

#include "Classes/PlatformPlayerHooks.h"
#include "Classes/SendMessageQueue.h"
#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Startup/PlayerHookOwners.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <string>

Component* AddScriptComponentForTests(GameObject& gameObject, MonoClass* klass, std::string& error);
void JoinForeignAppender();
ScriptingObjectPtr SendMessageArgumentToScripting(const SendMessageArgument& argument);

namespace
{
MonoClass* ReceiverClass() { return GetMonoManagerPtr()->FindClassInAssemblies("VorelTests.Messages", "Receiver"); }

MonoClassField* ReceiverField(const char* name) { return mono_class_get_field_from_name(ReceiverClass(), name); }

std::string Trace()
{
    MonoObject* value = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), ReceiverClass()), ReceiverField("Trace"), &value);
    return value ? MonoStringToUTF8String(reinterpret_cast<MonoString*>(value)) : std::string();
}

void SetReceiverText(const char* field, const std::string& text)
{
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), ReceiverClass()), ReceiverField(field),
                                mono_string_new(mono_domain_get(), text.c_str()));
}

int SelfAppends()
{
    int value = 0;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), ReceiverClass()), ReceiverField("SelfAppends"), &value);
    return value;
}

std::string Captured(void (*body)())
{
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

void Pass() { ProcessSendMessageQueue(GetSendMessageQueue()); }

class MessageQueueTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_NE(ReceiverClass(), nullptr);
        SetReceiverText("Trace", "");
        m_Root = MakeObject("Root");
        m_Child = MakeObject("Child");
        m_Child->GetTransformPtr()->SetParent(m_Root->GetTransformPtr());
    }
    void TearDown() override
    {
        Pass();
        DestroyObjectImmediateWithRules(m_Root, false);
    }
    GameObject* MakeObject(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, true, 0, {"Transform"});
        std::string error;
        EXPECT_NE(AddScriptComponentForTests(*gameObject, ReceiverClass(), error), nullptr) << error;
        return gameObject;
    }
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
};
}

TEST_F(MessageQueueTest, RecordsArriveInAppendOrderAtThePathsTarget)
{
    QueueSendMessage("Root", "Take", SendMessageValue::Int(1));
    QueueSendMessage("/Root", "Other", SendMessageValue::Int(2));
    QueueSendMessage("Root/Child", "Take", SendMessageValue::Int(3));
    QueueSendMessage("/Root/Child", "Other", SendMessageValue::Int(4));
    EXPECT_EQ(Trace(), "");
    EXPECT_EQ(Captured(&Pass), "");
    EXPECT_EQ(Trace(), "Take(Int32:1);Other(Int32:2);Take(Int32:3);Other(Int32:4);");
    EXPECT_EQ(FindGameObjectByPath("/Root/Child"), m_Child->GetTransformPtr());
    EXPECT_TRUE(GetSendMessageQueue().records.empty());
    EXPECT_EQ(Captured(&Pass), ""); // an empty pass prints nothing
}

TEST_F(MessageQueueTest, ArgumentsArriveAsManagedValues)
{
    std::string withNul("a\0b", 3);
    QueueSendMessage("Root", "Take", SendMessageValue::Int(-7));
    QueueSendMessage("Root", "Take", SendMessageValue::Float(1.5f));
    QueueSendMessage("Root", "Take", SendMessageValue::String(withNul));
    QueueSendMessage("Root", "Take", SendMessageValue::String("\xC3\xA9t\xC3\xA9"));
    QueueSendMessage("Root", "Take", SendMessageValue::Array({SendMessageValue::Int(1), SendMessageValue::None()}));
    SendMessageArgument absent;
    absent.kind = kSendMessageString; // no characters: an empty string
    QueueSendMessage("Root", "Take", absent);
    Pass();
    EXPECT_EQ(Trace(), "Take(Int32:-7);Take(Single:1.5);Take(String:3:a\\0b);Take(String:3:\xC3\xA9t\xC3\xA9);"
                       "Take([Int32:1,null]);Take(String:0:);");
    // Kinds 0, 1 and unknown ones are null: the message then calls the parameterless method.
    for (int kind : {0, 1, 6, -1})
        EXPECT_EQ(SendMessageArgumentToScripting(MakeSendMessageArgument(SendMessageValue::None(kind))), nullptr);
    SetReceiverText("Trace", "");
    QueueSendMessage("Root", "Bare", SendMessageValue::None(0));
    QueueSendMessage("Root", "Bare", SendMessageValue::None(1));
    Pass();
    EXPECT_EQ(Trace(), "Bare();Bare();");
}

TEST_F(MessageQueueTest, TreesDeeperThanTenLevelsArriveWithNulls)
{
    // Levels 1-10 are arrays of two elements: the next level and an int, which sits one level
    // below its array. Level 11 is the innermost int and the level-10 array's int.
    SendMessageValue node = SendMessageValue::Int(11);
    for (int level = 10; level >= 1; --level)
        node = SendMessageValue::Array({node, SendMessageValue::Int(level)});
    QueueSendMessage("Root", "Take", node);
    Pass();
    std::string expected = "[null,null]";
    for (int level = 9; level >= 1; --level)
        expected = "[" + expected + ",Int32:" + std::to_string(level) + "]";
    EXPECT_EQ(Trace(), "Take(" + expected + ");");
    // The counter is balanced: the next tree converts from level 1 again.
    SetReceiverText("Trace", "");
    QueueSendMessage("Root", "Take", SendMessageValue::Array({SendMessageValue::Int(5)}));
    Pass();
    EXPECT_EQ(Trace(), "Take([Int32:5]);");
}

TEST_F(MessageQueueTest, MissingObjectsAndReceiversArePrinted)
{
    QueueSendMessage("Nowhere", "Take", SendMessageValue::Int(1));
    QueueSendMessage("Root", "NoSuchMethod", SendMessageValue::Int(2));
    QueueSendMessage(nullptr, nullptr, SendMessageValue::Int(3));
    std::string printed = Captured(&Pass);
    EXPECT_EQ(printed, "SendMessage: object Nowhere not found!\n"
                       "SendMessage: object Root does not have receiver for function NoSuchMethod!\n"
                       "SendMessage: object  not found!\n");
    EXPECT_EQ(Trace(), "");
}

TEST_F(MessageQueueTest, AppendsDuringAPass)
{
    SetReceiverText("Path", "/Root");
    QueueSendMessage("Root", "AppendAgain", SendMessageValue::Int(2));
    QueueSendMessage("Root", "Take", SendMessageValue::Int(7));
    Pass();
    // Same thread: delivered later in the same pass, after the records already queued.
    EXPECT_EQ(Trace(), "AppendAgain(Int32:2);Take(Int32:7);AppendAgain(Int32:1);AppendAgain(Int32:0);");

    // Another thread waits for the pass to end; its record comes in the next pass.
    SetReceiverText("Trace", "");
    QueueSendMessage("Root", "AppendFromThread", SendMessageValue::Int(0));
    Pass();
    JoinForeignAppender();
    EXPECT_EQ(Trace(), "ThreadDoneDuringPass=False;");
    Pass();
    EXPECT_EQ(Trace(), "ThreadDoneDuringPass=False;Take(Int32:99);");
}

TEST_F(MessageQueueTest, PassStopsAfterTenThousandDeliveries)
{
    SetReceiverText("Path", "/Root");
    int before = SelfAppends();
    QueueSendMessage("Root", "AppendForever", SendMessageValue::Int(0));
    std::string printed = Captured(&Pass);
    EXPECT_EQ(SelfAppends() - before, int(kSendMessageMaxDeliveriesPerPass));
    EXPECT_EQ(printed, "SendMessage: 10000 messages delivered in one frame; the remaining 1 wait for the next frame\n");
    EXPECT_EQ(GetSendMessageQueue().records.size(), 1u);
    // The rest runs in the next pass; the chain ends when its appends go nowhere.
    SetReceiverText("Path", "/Nowhere");
    printed = Captured(&Pass);
    EXPECT_EQ(SelfAppends() - before, int(kSendMessageMaxDeliveriesPerPass) + 1);
    EXPECT_EQ(printed, "SendMessage: object /Nowhere not found!\n");
    EXPECT_TRUE(GetSendMessageQueue().records.empty());
}

TEST(DownloadRows, PlayerAndScriptingRowsHoldTheirFunctions)
{
    PlayerLoopHooks& player = GetPlayerLoopHooks();
    ScriptingNeighbourHooks& scripting = GetScriptingNeighbourHooks();
    const PlayerLoopHooks savedPlayer = player;
    const ScriptingNeighbourHooks savedScripting = scripting;
    // The owners' registration that start-up runs (RuntimeInitialize); the platform's own
    // registration again, in case another case of this process ran the start-up before.
    RegisterPlayerHookOwners();
    RegisterPlatformPlayerHooks();
    EXPECT_NE(player.ProcessSendMessageQueue, nullptr);
    EXPECT_NE(player.SendHardwareStats, nullptr);
    EXPECT_NE(player.ReleaseHardwareStatsDownload, nullptr);
    ASSERT_NE(scripting.GetNativeWWW, nullptr);
    ASSERT_NE(scripting.WWWCallWhenDone, nullptr);

    // The queue row runs the delivery pass.
    QueueSendMessage("Nowhere", "Take", SendMessageValue::Int(0));
    testing::internal::CaptureStdout();
    PlayerHook::ProcessSendMessageQueue();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SendMessage: object Nowhere not found!\n");

    // The native download behind a managed handle is its first field.
    MonoClass* klass = GetMonoManagerPtr()->FindClassInAssemblies("VorelTests", "TrackedRecord");
    ASSERT_NE(klass, nullptr);
    MonoObject* handle = mono_object_new(mono_domain_get(), klass);
    static int tokenTarget = 0;
    WWW* token = reinterpret_cast<WWW*>(&tokenTarget);
    mono_field_set_value(handle, mono_class_get_field_from_name(klass, "record"), &token);
    EXPECT_EQ(ScriptingHook::GetNativeWWW(handle), token);
    EXPECT_EQ(ScriptingHook::GetNativeWWW(nullptr), nullptr);
    EXPECT_FALSE(ScriptingHook::WWWCallWhenDone(nullptr, nullptr, nullptr, nullptr, nullptr));
    player = savedPlayer;
    scripting = savedScripting;
}
