// The GUI against the managed runtime: the master-event hand-off through the common class table,
// UTF-16 strings made from and lent by script strings, and OnGUI framed by the GUI's rows.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIRegistration.h"
#include "Runtime/Text/UTF16String.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Mono/Tests/GUICalls.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/InputEvent.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

Component* AddScriptComponentForTests(GameObject& gameObject, MonoClass* klass, std::string& error);

namespace
{
MonoManager* s_Manager = nullptr;
const int kMasterEventRow = 96;

MonoClass* TestClass(const char* name) { return s_Manager->GetScriptClass("VorelScriptingTests.dll", "VorelTests", name); }

int StaticInt(const char* klass, const char* field)
{
    MonoClass* c = TestClass(klass);
    int32_t value = 0;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), c), mono_class_get_field_from_name(c, field), &value);
    return value;
}

void SetStaticBool(const char* klass, const char* field, bool value)
{
    MonoClass* c = TestClass(klass);
    MonoBoolean b = value ? 1 : 0;
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), c), mono_class_get_field_from_name(c, field), &b);
}

struct LiveBlocks
{
    MemoryLabel label;
    int64_t start;
    explicit LiveBlocks(MemoryLabel l) : label(l)
    {
        GetMemoryManager().SetLiveAllocationCounting(true);
        start = GetMemoryManager().GetLiveAllocationCount(label);
    }
    ~LiveBlocks() { GetMemoryManager().SetLiveAllocationCounting(false); }
    int64_t Now() const { return GetMemoryManager().GetLiveAllocationCount(label) - start; }
};

class GUIScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateGUIState();
        m_SavedRow = GetScriptingManagerPtr()->GetCommonEntry(kMasterEventRow);
    }
    void TearDown() override
    {
        GetScriptingManagerPtr()->SetCommonEntry(kMasterEventRow, m_SavedRow);
        DestroyGUIState();
    }
    void* m_SavedRow = nullptr;
};

TEST_F(GUIScriptingTest, SetEventRunsTheMasterEventMethodOfTheTableRowThenCopies)
{
    ScriptingManager& manager = *GetScriptingManagerPtr();
    struct Row
    {
        bool filled;
        int calls;
    };
    for (const Row& row : {Row{false, 0}, Row{true, 1}})
    {
        SCOPED_TRACE(row.filled);
        manager.SetCommonEntry(kMasterEventRow, row.filled ? manager.GetMethodRegistry().GetMethod(
                                                                 TestClass("MasterEventCounter"), "MakeMasterEventCurrent", 0)
                                                           : nullptr);
        const int before = StaticInt("MasterEventCounter", "Count");
        LogRecorder log(LogRecorder::kScriptLog);
        InputEvent e;
        e.m_Type = InputEvent::kMouseUp;
        e.m_MousePosition = Vector2f(7, 8);
        GetGUIState().SetEvent(e);
        EXPECT_EQ(StaticInt("MasterEventCounter", "Count") - before, row.calls);
        EXPECT_TRUE(log.Empty());
        EXPECT_EQ(GetGUIState().m_CurrentEvent->m_Type, InputEvent::kMouseUp);
        EXPECT_EQ(GetGUIState().m_CurrentEvent->m_MousePosition, Vector2f(7, 8));
        GetGUIState().m_CurrentEvent->m_Type = InputEvent::kIgnore;
    }
}

TEST_F(GUIScriptingTest, ScriptStringsBothWays)
{
    UTF16String empty;
    EXPECT_EQ(empty.ToScriptString(), nullptr);
    const char* text = "h\xC3\xA9llo \xE2\x82\xAC";
    UTF16String s(text);
    EXPECT_EQ(s.m_Length, 7);
    ScriptingStringPtr script = s.ToScriptString();
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(mono_string_equal(script, mono_string_new(mono_domain_get(), text)));
    EXPECT_EQ(MonoStringToUTF8String(script), text);

    LiveBlocks strings(kMemUTF16String);
    {
        UTF16String borrowed("owned first");
        EXPECT_EQ(strings.Now(), 1);
        borrowed.BorrowScriptString(script);
        EXPECT_EQ(strings.Now(), 0) << "the owned buffer went";
        EXPECT_FALSE(borrowed.m_Owns);
        EXPECT_EQ(borrowed.m_Data, reinterpret_cast<uint16_t*>(mono_string_chars(script)));
        EXPECT_EQ(borrowed.m_Length, 7);
        UTF16String copy(borrowed);
        EXPECT_TRUE(copy.m_Owns);
        EXPECT_EQ(strings.Now(), 1);
        borrowed.BorrowScriptString(mono_string_new(mono_domain_get(), ""));
        EXPECT_EQ(borrowed.m_Data, nullptr);
        borrowed.BorrowScriptString(script);
        borrowed.BorrowScriptString(nullptr);
        EXPECT_EQ(borrowed.m_Length, 0);
        borrowed.BorrowScriptString(script);
    }
    EXPECT_EQ(strings.Now(), 0) << "the borrowed characters were never freed";
    EXPECT_EQ(MonoStringToUTF8String(script), text);
}

// A game object with the OnGUI probe, framed by the GUI's own rows.
class DoGUITest : public GUIScriptingTest
{
protected:
    void SetUp() override
    {
        GUIScriptingTest::SetUp();
        m_SavedHooks = GetScriptingNeighbourHooks();
        ClearScriptingNeighbourHooks();
        RegisterIMGUIScriptingHooks();
        m_GameObject = CreateGameObject("Probe", true, 0, {});
        std::string error;
        m_Behaviour = static_cast<MonoBehaviour*>(AddScriptComponentForTests(*m_GameObject, TestClass("GUIPassProbe"), error));
        GetGUIPassRecord() = GUIPassRecord();
    }
    void TearDown() override
    {
        SetStaticBool("GUIPassProbe", "Throw", false);
        if (m_GameObject)
            DestroyObjectImmediateWithRules(m_GameObject, false);
        GetScriptingNeighbourHooks() = m_SavedHooks;
        GUIScriptingTest::TearDown();
    }
    ScriptingNeighbourHooks m_SavedHooks;
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};

TEST_F(DoGUITest, OnGUIRunsInsideAPassWithItsOwnState)
{
    ASSERT_NE(m_Behaviour, nullptr);
    GUIState& state = GetGUIState();
    state.m_CurrentEvent->m_Type = InputEvent::kMouseDown;
    state.m_CurrentEvent->m_MousePosition = Vector2f(12, 34);
    state.m_Color = ColorRGBA(0, 0, 0, 1);
    state.m_Depth = 5;
    LogRecorder log(LogRecorder::kScriptLog);
    EXPECT_FALSE(m_Behaviour->DoGUI(1, 0));
    const GUIPassRecord& r = GetGUIPassRecord();
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.depth, 1);
    EXPECT_TRUE(r.coloursWhite);
    ASSERT_NE(r.objectState, nullptr);
    EXPECT_EQ(r.objectState, m_Behaviour->GetObjectGUIState());
    EXPECT_EQ(r.onGUIDepth, 1);
    EXPECT_EQ(state.m_OnGUIDepth, 0);
    EXPECT_EQ(state.m_ObjectGUIState, nullptr);
    EXPECT_EQ(state.m_ClipState.GetCount(), 0) << "the pass ended its base level";
    EXPECT_EQ(state.m_CurrentEvent->m_MousePosition, Vector2f(12, 34));

    state.m_CurrentEvent->m_Type = InputEvent::kUsed;
    EXPECT_TRUE(m_Behaviour->DoGUI(1, 0)) << "a used event reports itself";
    EXPECT_EQ(GetGUIPassRecord().calls, 2);
}

TEST_F(DoGUITest, ExtraLevelsAreReportedButAThrowingOnGUIResetsTheStack)
{
    ASSERT_NE(m_Behaviour, nullptr);
    GUIState& state = GetGUIState();
    state.m_CurrentEvent->m_Type = InputEvent::kMouseDown;
    GetGUIPassRecord().pushLevels = 2;
    {
        LogRecorder log(LogRecorder::kScriptLog);
        m_Behaviour->DoGUI(1, 0);
        EXPECT_EQ(log.Count("You are pushing more GUIClips than you are popping"), 1);
        EXPECT_EQ(state.m_ClipState.GetCount(), 2) << "one level removed, the rest left for the next pass";
    }
    SetStaticBool("GUIPassProbe", "Throw", true);
    {
        LogRecorder log(LogRecorder::kScriptLog);
        EXPECT_FALSE(m_Behaviour->DoGUI(1, 0));
        EXPECT_EQ(log.Count("You are pushing more GUIClips"), 0);
        EXPECT_EQ(log.Count("probe failed"), 1);
    }
    EXPECT_EQ(GetGUIPassRecord().calls, 2);
    EXPECT_EQ(state.m_ClipState.GetCount(), 0);
    EXPECT_EQ(state.m_ObjectGUIState, nullptr);
    EXPECT_EQ(state.m_OnGUIDepth, 0);
}

TEST(GUIRows, WithoutAGUIStateTheRowsFrameNothing)
{
    ASSERT_EQ(GetGUIStatePtr(), nullptr);
    IMGUIHook::GUIClipStateBeginOnGUI();
    IMGUIHook::GUIStateBeginOnGUI(nullptr);
    IMGUIHook::GUIStateEndOnGUI();
    IMGUIHook::GUIClipStateEndOnGUI();
    IMGUIHook::GUIClipStateResetStack();
    EXPECT_EQ(IMGUIHook::GUIStateGetCurrentEventType(), -1);
    ObjectGUIState* made = IMGUIHook::CreateObjectGUIState();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_FirstFocusableID, -1);
    IMGUIHook::DestroyObjectGUIState(made);
}
}

MonoManager* GetTestMonoManager() { return s_Manager; }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    s_Manager = StartScriptingForTests(true);
    const int result = RUN_ALL_TESTS();
    StopScriptingForTests();
    return result;
}
