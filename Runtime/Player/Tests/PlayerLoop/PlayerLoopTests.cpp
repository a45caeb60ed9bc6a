// The player loop over the recording hooks, a real delayed-call manager under a fake clock and the
// real behaviour managers: the frame order as one table over playing x rendering x device ready x
// batch mode with 0, 1 and 3 fixed steps, re-entry, lost devices, the zero time scale, the frame
// timings, the pause rules, the frame-rate, run-in-background and cursor rules, the render plug-in
// callbacks and the mouse-events step.

#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/Tests/PlayerLoop/PlayerLoopTestSupport.h"
#include "Runtime/Player/Tests/RecordingPlayerHooks.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/AssetBundles/AssetBundlePlayerHooks.h"
#include "Runtime/AssetBundles/WebStream.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Tools/StreamedFilePacker/StreamedFilePacker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// Puts a manager of the class into the slot for the scope.
class ScopedSlotManager
{
public:
    ScopedSlotManager(int classID, int slot) : m_Slot(slot)
    {
        m_Manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerPtrInContext(slot, m_Manager);
    }
    ~ScopedSlotManager()
    {
        SetManagerPtrInContext(m_Slot, nullptr);
        DeleteObjectLocked(m_Manager);
    }
    ScopedSlotManager(const ScopedSlotManager&) = delete;
    ScopedSlotManager& operator=(const ScopedSlotManager&) = delete;
    template<class T>
    T* As() const
    {
        return static_cast<T*>(m_Manager);
    }

private:
    int m_Slot;
    Object* m_Manager;
};

double s_LoopClockTime = 10.0;
int s_LoopClockFrame = 5;
double LoopClockTime() { return s_LoopClockTime; }
int LoopClockFrame() { return s_LoopClockFrame; }

void RecordDelayedCall(Object*, void* userData)
{
    RecordingPlayerHooks::Append("Delayed(" + std::to_string(reinterpret_cast<intptr_t>(userData)) + ")");
}

bool RecordSendMouseEvents(int mouseUsed, int second)
{
    RecordingPlayerHooks::Append("SendMouseEvents(" + std::to_string(mouseUsed) + "," + std::to_string(second) + ")");
    return true;
}

class RecordingFrameObserver : public IPlayerLoopFrameObserver
{
public:
    void OnPlayerLoopFrame() override { RecordingPlayerHooks::Append("FrameObserver"); }
};

void SpinFor(std::chrono::microseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingPlayerHooks::Install();
        ResetPlayerLoopState();
        SetIsWorldPlaying(true);
        s_LoopClockTime = 10.0;
        s_LoopClockFrame = 5;
        const FrameClock clock = {&LoopClockTime, &LoopClockFrame};
        SetDelayedCallClock(&clock);
        // The time manager's update starts a new frame of the fake clock.
        RecordingPlayerHooks::SetAction("TimeManagerUpdate", [] { ++s_LoopClockFrame; });
    }
    void TearDown() override
    {
        SetDelayedCallClock(nullptr);
        SetIsWorldPlaying(true);
        ResetPlayerLoopState();
        RecordingPlayerHooks::Uninstall();
    }

    DelayedCallManager& DelayedCalls() const { return *m_DelayedCalls.As<DelayedCallManager>(); }
    // A repeating call that runs in every pass its mode shares a bit with.
    void ScheduleEveryPass(int mode, int objectID)
    {
        DelayedCalls().CallDelayed(&RecordDelayedCall, objectID, 0.0f, reinterpret_cast<void*>(intptr_t(mode)),
                                   0.0001f, nullptr, mode);
    }

    ScopedSlotManager m_DelayedCalls{ClassID::DelayedCallManager, ManagerSlot::DelayedCallManager};
    ScopedSlotManager m_BuildSettings{ClassID::BuildSettings, ManagerSlot::BuildSettings};
    ScopedSlotManager m_PlayerSettings{ClassID::PlayerSettings, ManagerSlot::PlayerSettings};
    ScopedSlotManager m_Network{ClassID::NetworkManager, ManagerSlot::NetworkManager};
    ScopedSlotManager m_MasterServer{ClassID::MasterServerInterface, ManagerSlot::MasterServerInterface};
    ScopedLoopGameObject m_GameObject{"Player"};
};

// ---------------------------------------------------------------------------------------------
// Frame order

struct FrameCase
{
    bool playing;
    bool rendering;
    bool ready;
    bool batch;
    int steps;
};

std::string DescribeFrameCase(const FrameCase& c)
{
    return std::string(c.playing ? "playing" : "stopped") + (c.rendering ? "_rendering" : "_norender") +
           (c.ready ? "_ready" : "_notready") + (c.batch ? "_batch" : "_present") + "_" + std::to_string(c.steps) +
           "steps";
}

// One frame in the order the loop documents, with the test world's entries.
Log ExpectedFrame(const FrameCase& c)
{
    Log e;
    auto add = [&e](const char* entry) { e.push_back(entry); };
    const bool renderingAndReady = c.rendering && c.ready;

    add("GfxDeviceIsReadyToBeginFrame");
    if (!c.ready)
        add("GfxDeviceHandleInvalidState");
    add("ProceduralMaterialUpdate");
    if (!c.batch)
    {
        add("InputManagerGetMousePosition");
        add("ScreenManagerGetWidth");
        add("ScreenManagerGetHeight");
        add("ScreenManagerSetCursorInside(0)");
    }
    add("GfxDeviceIsValidState");
    add("TimeManagerUpdate");
    add("UpdateWebStreams");
    add("PreloadManagerUpdatePreloading");
    if (c.rendering)
        add("RendererSceneBeginFrame");
    add("RenderBufferManagerGarbageCollect(15)");
    add("TextMeshGeneratorCollectUnused(5)");
    add("CanvasUpdate");
    if (c.playing)
        add("InputManagerUpdate");
    add("Delayed(4)");
    add("TimeManagerGetTimeScale");
    add("SendPlatformNotificationsToScripts");
    for (int step = 0; step < c.steps; ++step)
    {
        add("TimeManagerStepFixed");
        if (!c.playing)
            continue;
        if (step == 0)
            add("PhysicsBeforeFirstFixedStep");
        add("Audio.FixedUpdate");
        add("Behaviour.FixedUpdate");
        add("AnimatorFixedUpdate");
        add("AnimationUpdate");
        add("PhysicsFixedStep");
        add("Physics2DFixedStep");
        add("AnimatorFixedUpdateLate");
        add("Delayed(1)");
    }
    add("TimeManagerStepFixed");
    if (c.playing)
    {
        add("PhysicsAfterFixedSteps");
        add("Physics2DAfterFixedSteps");
    }
    add("InputManagerGetTextFieldInput");
    add("GUIManagerSendQueuedEvents");
    if (c.playing)
    {
        add("GUIManagerGetMouseUsed");
        add("SendMouseEvents(0,1)");
    }
    add("NavigationUpdate");
    add("Behaviour.Update");
    add("Delayed(2)");
    add("Delayed(10)");
    if (c.playing)
    {
        add("AnimatorUpdate");
        add("AnimationUpdate");
        add("AnimatorUpdateLate");
        add("NetworkManager.FrameUpdate");
        add("MasterServerInterface.FrameUpdate");
    }
    add("ParticleSystemBeginUpdateAll");
    add("Behaviour.LateUpdate");
    add("Delayed(2)");
    add("Audio.Update");
    add("ParticleEmitterUpdateAllEmitters");
    if (renderingAndReady && c.playing)
        add("ClothUpdate");
    add("ParticleSystemEndUpdateAll");
    add("PrepareRenderersForFrame");
    add("FrameObserver");
    if (renderingAndReady)
        add("UpdateAllSkinnedMeshes");
    add("ProcessSendMessageQueue");
    add("UpdateManager.Update");
    add("FrameObserver");
    if (renderingAndReady)
        add("Audio.UpdateVideoTextures");
    add("CanvasRenderScreenSpaceCamera");
    if (c.rendering)
    {
        if (c.batch)
        {
            add("Delayed(32)");
        }
        else
        {
            add("GfxDeviceIsInsideFrame");
            add("GfxDeviceBeginFrame");
            add("GfxDeviceIsReadyToBeginFrame");
            if (c.ready)
            {
                add("RenderManagerPrepareCameras");
                add("RenderManagerRenderCameras");
                add("CanvasRenderOverlay");
                add("GUIManagerDoRepaint");
            }
            else
            {
                add("GfxDeviceHandleInvalidState");
            }
            add("Delayed(32)");
            add("GfxDeviceEndFrame");
            add("GfxDevicePresentFrame");
        }
    }
    add("RendererSceneEndFrame");
    add("ScreenManagerUpdate");
    add("InputManagerEndFrame");
    add("ProcessInputEventQueue");
    add("ShaderReloadAllShaders");
    add("InputManagerGetTextFieldInput");
    add("ProcessGameCenterCallbacks");
    add("GfxDeviceResetFrameStats");
    return e;
}

class PlayerLoopFrameOrderTest : public PlayerLoopTest, public ::testing::WithParamInterface<std::tuple<int, int>>
{
};

TEST_P(PlayerLoopFrameOrderTest, OneFrameRunsTheStepsInOrder)
{
    const int bits = std::get<0>(GetParam());
    const FrameCase c{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, std::get<1>(GetParam())};
    SCOPED_TRACE(DescribeFrameCase(c));

    SetIsWorldPlaying(c.playing);
    m_BuildSettings.As<BuildSettings>()->usesOnMouseEvents = true;
    SetSendMouseEventsFunction(&RecordSendMouseEvents);
    for (int step = 0; step < c.steps; ++step)
        RecordingPlayerHooks::QueueAnswers("TimeManagerStepFixed", {1});
    if (!c.ready)
    {
        // Not ready all frame: handled at the frame's start, not at render time.
        RecordingPlayerHooks::SetAnswer("GfxDeviceIsReadyToBeginFrame", 0);
        RecordingPlayerHooks::QueueAnswers("GfxDeviceHandleInvalidState", {1, 0});
    }
    const int objectID = m_GameObject.Get().GetInstanceID();
    ScheduleEveryPass(DelayedCallManager::kRunDynamicFrameRate, objectID);
    ScheduleEveryPass(DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame, objectID);
    ScheduleEveryPass(DelayedCallManager::kRunStartupFrame, objectID);
    ScheduleEveryPass(DelayedCallManager::kRunFixedFrameRate, objectID);
    ScheduleEveryPass(DelayedCallManager::kEndOfFrame, objectID);
    ScheduleEveryPass(DelayedCallManager::kAfterLoadingCompleted, objectID);
    RecordingFrameObserver observer;

    // The platform's present callback reads the step count while the device presents.
    int stepsAtPresent = -1;
    RecordingPlayerHooks::SetAction("GfxDevicePresentFrame", [&] { stepsAtPresent = GetFrameTimings()->fixedStepCount; });
    LogRecorder messages;
    EXPECT_TRUE(PlayerLoop(c.batch, c.rendering, &observer));

    EXPECT_EQ(RecordingPlayerHooks::Log(), ExpectedFrame(c)) << RecordingPlayerHooks::Joined();
    const bool presented = c.rendering && !c.batch;
    EXPECT_EQ(presented ? stepsAtPresent : GetFrameTimings()->fixedStepCount, c.playing ? c.steps : 0);
    if (presented)
    {
        EXPECT_EQ(GetFrameTimings()->fixedStepCount, 0);
    }
    EXPECT_EQ(GetPlayerLoopState().inPlayerLoop, 0);
    EXPECT_EQ(RecordingPlayerHooks::Count("Delayed(16)"), 0u);
    const bool renderSkipped = c.rendering && !c.batch && !c.ready;
    EXPECT_EQ(messages.CountExact("Skipped rendering frame because GfxDevice is in invalid state (device lost)"),
              renderSkipped ? 1u : 0u);
    EXPECT_EQ(messages.Entries().size(), renderSkipped ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(PlayingRenderingReadyBatch, PlayerLoopFrameOrderTest,
                         ::testing::Combine(::testing::Range(0, 16), ::testing::Values(0, 1, 3)));

TEST_F(PlayerLoopTest, WithoutAnyHookOrCallbackTheFrameRunsTheLandedManagers)
{
    RecordingPlayerHooks::Uninstall();
    const int objectID = m_GameObject.Get().GetInstanceID();
    ScheduleEveryPass(DelayedCallManager::kRunStartupFrame, objectID);
    ScheduleEveryPass(DelayedCallManager::kEndOfFrame, objectID);
    EXPECT_TRUE(PlayerLoop());
    const Log expected = {"Delayed(4)", "Behaviour.Update", "NetworkManager.FrameUpdate",
                          "MasterServerInterface.FrameUpdate", "Behaviour.LateUpdate", "UpdateManager.Update",
                          "Delayed(32)"};
    EXPECT_EQ(RecordingPlayerHooks::Log(), expected) << RecordingPlayerHooks::Joined();
}

// After start-up the web streams' row holds their per-frame update: a stream whose data arrived
// between two frames becomes ready in the next frame.
TEST_F(PlayerLoopTest, FrameAdvancesAWebStreamFedBetweenFrames)
{
    RecordingPlayerHooks::Uninstall();
    RegisterAssetBundlePlayerHooks();
    EXPECT_EQ(GetPlayerLoopHooks().UpdateWebStreams, &WebStream::UpdateAll);
    StreamedFilePackOptions options;
    options.compressed = false;
    const std::vector<unsigned char> file = PackStreamedFile({{"CAB-frame", std::vector<unsigned char>(5000, 7)}}, options);
    WebStream* stream = new WebStream(std::string(), 0, 0);
    stream->Retain();
    EXPECT_TRUE(PlayerLoop());
    stream->FeedData(file.data(), file.size(), 1);
    for (int i = 0; i < 6000 && !stream->IsFinished(); ++i)
        Thread::Sleep(0.005);
    ASSERT_TRUE(stream->IsFinished());
    EXPECT_FALSE(stream->IsReady());
    EXPECT_TRUE(PlayerLoop());
    EXPECT_TRUE(stream->IsReady());
    stream->Release();
    GetPlayerLoopHooks().UpdateWebStreams = nullptr;
}

TEST_F(PlayerLoopTest, RecordingFakeFillsEveryRowAndSlot)
{
    for (int row = 0; row < kPlayerLoopHookCount; ++row)
        EXPECT_TRUE(IsPlayerLoopHookSet(row)) << GetPlayerLoopHookName(row);
    for (int slot = 0; slot < kPlayerLoopCallbackCount; ++slot)
        EXPECT_NE(GetPlayerLoopCallbackSlot(slot), nullptr) << GetPlayerLoopCallbackName(slot);
    RecordingPlayerHooks::Uninstall();
    for (int row = 0; row < kPlayerLoopHookCount; ++row)
        EXPECT_FALSE(IsPlayerLoopHookSet(row)) << GetPlayerLoopHookName(row);
    EXPECT_EQ(GetAudioModule(), nullptr);
}

TEST(PlayerLoopHooks, EmptyQueryRowsAnswerTheirDefaults)
{
    ClearPlayerLoopHooks();
    EXPECT_FALSE(PlayerHook::TimeManagerStepFixed());
    EXPECT_EQ(PlayerHook::TimeManagerGetTimeScale(), 1.0f);
    EXPECT_FALSE(PlayerHook::InputManagerGetTextFieldInput());
    EXPECT_EQ(PlayerHook::InputManagerGetMousePosition().x, -1.0f);
    EXPECT_EQ(PlayerHook::InputManagerGetMousePosition().y, -1.0f);
    EXPECT_TRUE(PlayerHook::InputManagerGetShouldQuit());
    EXPECT_FALSE(PlayerHook::GfxDeviceExists());
    EXPECT_TRUE(PlayerHook::GfxDeviceIsReadyToBeginFrame());
    EXPECT_TRUE(PlayerHook::GfxDeviceIsValidState());
    EXPECT_FALSE(PlayerHook::GfxDeviceIsInsideFrame());
    EXPECT_FALSE(PlayerHook::GraphicsCapsHasSRGBReadWrite());
    EXPECT_EQ(PlayerHook::GUIManagerGetMouseUsed(), 0);
    EXPECT_FALSE(PlayerHook::ScreenManagerUpdate());
    EXPECT_EQ(PlayerHook::ScreenManagerGetWidth(), 0);
    EXPECT_EQ(PlayerHook::ScreenManagerGetHeight(), 0);
    // Empty action rows are skipped.
    PlayerHook::ScreenManagerSetCursorInside(true);
    PlayerHook::RenderBufferManagerGarbageCollect(15);
}

TEST(PlayerLoopHooks, RowNamesAreUniqueAndGrouped)
{
    std::vector<std::string> names;
    for (int row = 0; row < kPlayerLoopHookCount; ++row)
    {
        ASSERT_NE(GetPlayerLoopHookName(row), nullptr);
        ASSERT_NE(GetPlayerLoopHookGroup(row), nullptr);
        names.push_back(GetPlayerLoopHookName(row));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    EXPECT_EQ(GetPlayerLoopHookName(kPlayerLoopHookCount), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbackName(13), std::string("AnimationUpdate"));
    EXPECT_EQ(&GetPlayerLoopCallbackSlot(16), &GetPlayerLoopCallbacks().CanvasUpdate);
}

// ---------------------------------------------------------------------------------------------
// Re-entry and lost devices

TEST_F(PlayerLoopTest, ReentryIsRefusedOnceAndTheOuterFrameIsUnchanged)
{
    EXPECT_TRUE(PlayerLoop());
    const Log plainFrame = RecordingPlayerHooks::Log();
    RecordingPlayerHooks::ClearLog();

    int innerCalls = 0;
    bool innerResult = false;
    int flagDuringInner = -1;
    RecordingPlayerHooks::SetAction("NavigationUpdate", [&] {
        if (innerCalls++ > 0)
            return;
        innerResult = PlayerLoop();
        flagDuringInner = GetPlayerLoopState().inPlayerLoop;
    });
    LogRecorder messages;
    EXPECT_TRUE(PlayerLoop());

    EXPECT_EQ(RecordingPlayerHooks::Log(), plainFrame) << RecordingPlayerHooks::Joined();
    EXPECT_TRUE(innerResult);
    EXPECT_EQ(flagDuringInner, 1);
    ASSERT_EQ(messages.Entries().size(), 1u);
    EXPECT_EQ(messages.Entries()[0].message, "PlayerLoop called recursively!");
    EXPECT_NE(messages.Entries()[0].mode & kLogModeError, 0u);
    EXPECT_EQ(GetPlayerLoopState().inPlayerLoop, 0);
}

TEST_F(PlayerLoopTest, DeviceLostAtTheFrameStartSkipsTheWholeFrame)
{
    RecordingPlayerHooks::SetAnswer("GfxDeviceIsReadyToBeginFrame", 0);
    RecordingPlayerHooks::SetAnswer("GfxDeviceHandleInvalidState", 0);
    ScheduleEveryPass(DelayedCallManager::kRunStartupFrame, m_GameObject.Get().GetInstanceID());
    LogRecorder messages;

    EXPECT_FALSE(PlayerLoop());

    const Log expected = {"GfxDeviceIsReadyToBeginFrame", "GfxDeviceHandleInvalidState"};
    EXPECT_EQ(RecordingPlayerHooks::Log(), expected) << RecordingPlayerHooks::Joined();
    ASSERT_EQ(messages.Entries().size(), 1u);
    EXPECT_EQ(messages.Entries()[0].message, "Skipped frame because GfxDevice is in invalid state (device lost)");
    EXPECT_EQ(messages.Entries()[0].mode, uint32_t(kLogModeLog));
    EXPECT_EQ(GetPlayerLoopState().inPlayerLoop, 0);
    // The next frame runs once the device is back.
    RecordingPlayerHooks::SetAnswer("GfxDeviceIsReadyToBeginFrame", 1);
    EXPECT_TRUE(PlayerLoop());
}

TEST_F(PlayerLoopTest, DeviceLostAtRenderTimeSkipsOnlyTheRendering)
{
    RecordingPlayerHooks::QueueAnswers("GfxDeviceIsReadyToBeginFrame", {1, 0});
    RecordingPlayerHooks::SetAnswer("GfxDeviceHandleInvalidState", 0);
    ScheduleEveryPass(DelayedCallManager::kEndOfFrame, m_GameObject.Get().GetInstanceID());
    LogRecorder messages;

    EXPECT_TRUE(PlayerLoop());

    ASSERT_EQ(messages.Entries().size(), 1u);
    EXPECT_EQ(messages.Entries()[0].message,
              "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
    EXPECT_EQ(messages.Entries()[0].mode, uint32_t(kLogModeLog));
    EXPECT_EQ(RecordingPlayerHooks::Count("RenderManagerRenderCameras"), 0u);
    EXPECT_EQ(RecordingPlayerHooks::Count("GUIManagerDoRepaint"), 0u);
    // The rest of the frame ran: a device ready at the start updates the skinned meshes.
    EXPECT_EQ(RecordingPlayerHooks::Count("UpdateAllSkinnedMeshes"), 1u);
    EXPECT_EQ(RecordingPlayerHooks::Count("Delayed(32)"), 1u);
    EXPECT_EQ(RecordingPlayerHooks::Count("GfxDeviceEndFrame"), 1u);
    EXPECT_EQ(RecordingPlayerHooks::Count("ProcessGameCenterCallbacks"), 1u);
    EXPECT_EQ(GetPlayerLoopState().presentPending, 0);
}

TEST_F(PlayerLoopTest, HandledInvalidStateRepeatsTheRenderStart)
{
    // Ready at once: one pass, then the frame is ended and presented.
    PlayerRender(true);
    const Log direct = {"GfxDeviceIsInsideFrame", "GfxDeviceBeginFrame", "GfxDeviceIsReadyToBeginFrame",
                        "RenderManagerPrepareCameras", "RenderManagerRenderCameras", "CanvasRenderOverlay",
                        "GUIManagerDoRepaint", "GfxDeviceEndFrame", "GfxDevicePresentFrame"};
    EXPECT_EQ(RecordingPlayerHooks::Log(), direct) << RecordingPlayerHooks::Joined();
    EXPECT_EQ(GetPlayerLoopState().presentPending, 0);

    // Not ready on the first ask and handled: the first step runs again (now inside the frame).
    RecordingPlayerHooks::ClearLog();
    RecordingPlayerHooks::QueueAnswers("GfxDeviceIsReadyToBeginFrame", {0, 1});
    RecordingPlayerHooks::QueueAnswers("GfxDeviceIsInsideFrame", {0, 1});
    RecordingPlayerHooks::SetAnswer("GfxDeviceHandleInvalidState", 1);
    LogRecorder messages;
    PlayerRender(false);
    const Log repeated = {"GfxDeviceIsInsideFrame", "GfxDeviceBeginFrame", "GfxDeviceIsReadyToBeginFrame",
                          "GfxDeviceHandleInvalidState", "GfxDeviceIsInsideFrame", "GfxDeviceIsReadyToBeginFrame",
                          "RenderManagerPrepareCameras", "RenderManagerRenderCameras", "CanvasRenderOverlay",
                          "GUIManagerDoRepaint"};
    EXPECT_EQ(RecordingPlayerHooks::Log(), repeated) << RecordingPlayerHooks::Joined();
    EXPECT_EQ(GetPlayerLoopState().presentPending, 1);
    EXPECT_TRUE(messages.Entries().empty());
}

TEST_F(PlayerLoopTest, InvalidDeviceStatePresentsTheOpenFrameFirst)
{
    RecordingPlayerHooks::QueueAnswers("GfxDeviceIsInsideFrame", {0});
    PlayerRender(false);
    ASSERT_EQ(GetPlayerLoopState().presentPending, 1);
    RecordingPlayerHooks::ClearLog();
    RecordingPlayerHooks::SetAnswer("GfxDeviceIsValidState", 0);

    EXPECT_TRUE(PlayerLoop(false, false));

    const Log& log = RecordingPlayerHooks::Log();
    ASSERT_GE(log.size(), 11u);
    const Log start(log.begin(), log.begin() + 9);
    const Log expected = {"GfxDeviceIsReadyToBeginFrame", "ProceduralMaterialUpdate", "InputManagerGetMousePosition",
                          "ScreenManagerGetWidth", "ScreenManagerGetHeight", "ScreenManagerSetCursorInside(0)",
                          "GfxDeviceIsValidState", "GfxDevicePresentFrame", "GfxDeviceResetFrameStats"};
    EXPECT_EQ(start, expected) << RecordingPlayerHooks::Joined();
    EXPECT_EQ(GetPlayerLoopState().presentPending, 0);
    // Invalid: the statistics are not reset again at the end.
    EXPECT_EQ(RecordingPlayerHooks::Count("GfxDeviceResetFrameStats"), 1u);

    // Batch mode leaves the open frame alone but still resets the statistics.
    RecordingPlayerHooks::QueueAnswers("GfxDeviceIsInsideFrame", {0});
    PlayerRender(false);
    RecordingPlayerHooks::ClearLog();
    EXPECT_TRUE(PlayerLoop(true, false));
    EXPECT_EQ(RecordingPlayerHooks::Count("GfxDevicePresentFrame"), 0u);
    EXPECT_EQ(RecordingPlayerHooks::Count("GfxDeviceResetFrameStats"), 1u);
    EXPECT_EQ(GetPlayerLoopState().presentPending, 1);
}

// ---------------------------------------------------------------------------------------------
// Time scale, presenting and frame timings

struct TimeScaleCase
{
    float scale;
    bool zeroStep;
};

class PlayerLoopTimeScaleTest : public PlayerLoopTest, public ::testing::WithParamInterface<TimeScaleCase>
{
};

TEST_P(PlayerLoopTimeScaleTest, ZeroTimeScaleStepRunsEveryFrameBeforeTheStepQuery)
{
    RecordingPlayerHooks::SetAnswer("TimeManagerGetTimeScale", GetParam().scale);
    for (int frame = 0; frame < 3; ++frame)
    {
        RecordingPlayerHooks::ClearLog();
        PlayerLoop();
        EXPECT_EQ(RecordingPlayerHooks::Count("PhysicsZeroTimeScaleStep"), GetParam().zeroStep ? 1u : 0u);
        EXPECT_EQ(RecordingPlayerHooks::Count("TimeManagerStepFixed"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, PlayerLoopTimeScaleTest,
                         ::testing::Values(TimeScaleCase{0.0f, true}, TimeScaleCase{0.0000005f, true},
                                           TimeScaleCase{-0.0000005f, true}, TimeScaleCase{0.00001f, false},
                                           TimeScaleCase{-1.0f, false}, TimeScaleCase{1.0f, false}));

struct PresentCase
{
    int force;
    bool presentedBefore;
    bool presents;
};

class PresentFrameIfNeededTest : public PlayerLoopTest, public ::testing::WithParamInterface<PresentCase>
{
};

TEST_P(PresentFrameIfNeededTest, PresentsByForceAndWhatWasPresented)
{
    if (GetParam().presentedBefore)
        PresentFrameIfNeeded(1);
    RecordingPlayerHooks::ClearLog();
    PresentFrameIfNeeded(GetParam().force);
    EXPECT_EQ(RecordingPlayerHooks::Count("GfxDevicePresentFrame"), GetParam().presents ? 1u : 0u);
    EXPECT_EQ(GetPlayerLoopState().presentedThisFrame, 1);
}

INSTANTIATE_TEST_SUITE_P(Forces, PresentFrameIfNeededTest,
                         ::testing::Values(PresentCase{0, false, true}, PresentCase{0, true, false},
                                           PresentCase{1, false, true}, PresentCase{1, true, true},
                                           PresentCase{2, false, false}, PresentCase{-1, false, false}));

TEST_F(PlayerLoopTest, ScreenResolutionChangeClearsThePresentFlags)
{
    PresentFrameIfNeeded(1);
    ASSERT_EQ(GetPlayerLoopState().presentedThisFrame, 1);
    RecordingPlayerHooks::SetAnswer("ScreenManagerUpdate", 1);
    RecordingPlayerHooks::SetAnswer("GfxDeviceIsValidState", 0);
    PlayerLoop(true, false);
    EXPECT_EQ(GetPlayerLoopState().presentedThisFrame, 0);
    EXPECT_EQ(GetPlayerLoopState().presentPending, 0);
}

TEST_F(PlayerLoopTest, FrameTimingsAccumulateUntilAPresentClearsThem)
{
    FrameTimings* const timings = GetFrameTimings();
    const auto spin = [] { SpinFor(std::chrono::microseconds(200)); };
    RecordingPlayerHooks::SetAction("PhysicsFixedStep", spin);
    RecordingPlayerHooks::SetAction("AnimatorFixedUpdate", spin);
    RecordingPlayerHooks::SetAction("UpdateAllSkinnedMeshes", spin);
    RecordingPlayerHooks::SetAction("RenderManagerRenderCameras", spin);
    RecordingPlayerHooks::SetAction("GfxDevicePresentFrame", spin);

    // Batch mode presents nothing: the phases accumulate over frames.
    RecordingPlayerHooks::QueueAnswers("TimeManagerStepFixed", {1, 1, 0, 1, 0});
    PlayerLoop(true, true);
    EXPECT_EQ(timings->fixedStepCount, 2);
    const FrameTimings first = *timings;
    EXPECT_GE(first.physicsSteps, 400000u);
    EXPECT_GE(first.animation, 400000u);
    EXPECT_GE(first.skinnedMeshes, 200000u);
    EXPECT_GT(first.delayedCalls, 0u);
    EXPECT_GT(first.fixedBehaviourUpdate, 0u);
    EXPECT_GT(first.behaviourUpdate, 0u);
    EXPECT_GT(first.rendering, 0u);
    EXPECT_EQ(first.present, 0u);

    PlayerLoop(true, true);
    EXPECT_EQ(timings->fixedStepCount, 1);
    EXPECT_GE(timings->physicsSteps, first.physicsSteps + 200000u);
    EXPECT_GT(timings->behaviourUpdate, first.behaviourUpdate);
    EXPECT_EQ(GetFrameTimings(), timings);

    // The timings are read while the device presents, then cleared.
    FrameTimings seen = {};
    RecordingPlayerHooks::SetAction("GfxDevicePresentFrame", [&] { seen = *GetFrameTimings(); });
    PresentFrameNow();
    EXPECT_GE(seen.physicsSteps, first.physicsSteps + 200000u);
    EXPECT_EQ(timings->physicsSteps, 0u);
    EXPECT_EQ(timings->behaviourUpdate, 0u);
    EXPECT_EQ(timings->rendering, 0u);
    EXPECT_EQ(timings->fixedStepCount, 0);
    EXPECT_EQ(GetFrameTimings(), timings);

    // Rendering with present: PlayerRender's present is timed.
    PlayerRender(true);
    EXPECT_GT(timings->present, 0u);
}

// ---------------------------------------------------------------------------------------------
// Pause state

struct PauseCase
{
    int current;
    int requested;
    int answer;
    Log log;
};

class SetPlayerPauseTest : public PlayerLoopTest, public ::testing::WithParamInterface<PauseCase>
{
};

TEST_P(SetPlayerPauseTest, ChangesFollowTheStateTable)
{
    const PauseCase& c = GetParam();
    ScopedLoopGameObject inactive("Inactive", false);
    SetPlayerPause(c.current);
    ASSERT_EQ(GetPlayerPause(), c.current);
    RecordingPlayerHooks::ClearLog();

    EXPECT_EQ(SetPlayerPause(c.requested), c.answer);
    EXPECT_EQ(GetPlayerPause(), c.answer);
    EXPECT_EQ(RecordingPlayerHooks::Log(), c.log) << RecordingPlayerHooks::Joined();
}

const Log kPauseToSystem = {"Audio.SetPause(1)", "TimeManagerSetFirstFrameAfterPause", "ScreenManagerSetCursorInside(0)",
                            "ScreenManagerSetAllowCursorLock(0)", "OnApplicationPause(1)"};
const Log kResume = {"Audio.SetPause(0)", "TimeManagerSetFirstFrameAfterPause", "OnApplicationPause(0)"};
const Log kPauseQuietly = {"Audio.SetPause(1)", "TimeManagerSetFirstFrameAfterPause"};

INSTANTIATE_TEST_SUITE_P(CurrentRequested, SetPlayerPauseTest,
                         ::testing::Values(PauseCase{0, 2, 2, kPauseToSystem}, PauseCase{2, 2, 2, {}},
                                           PauseCase{2, 1, 2, {}}, PauseCase{0, 1, 1, kPauseQuietly},
                                           PauseCase{1, 0, 0, kResume}, PauseCase{2, 0, 0, kResume},
                                           PauseCase{1, 2, 2, kPauseToSystem}, PauseCase{0, 0, 0, {}},
                                           PauseCase{1, 1, 1, {}}, PauseCase{0, 3, 3, kPauseQuietly}));

TEST_F(PlayerLoopTest, PauseStateBeforeBuildSettingsExistAnswersZero)
{
    SetPlayerPause(1);
    SetManagerPtrInContext(ManagerSlot::BuildSettings, nullptr);
    RecordingPlayerHooks::ClearLog();
    for (int requested : {0, 2})
    {
        EXPECT_EQ(SetPlayerPause(requested), 0);
        EXPECT_EQ(GetPlayerPause(), 1);
    }
    EXPECT_TRUE(RecordingPlayerHooks::Log().empty()) << RecordingPlayerHooks::Joined();
    // Unchanged and "2 then 1" still answer the current state.
    EXPECT_EQ(SetPlayerPause(1), 1);
    SetManagerPtrInContext(ManagerSlot::BuildSettings, m_BuildSettings.As<Object>());
}

TEST_F(PlayerLoopTest, PauseWithoutAudioModuleStillChangesTheState)
{
    SetAudioModule(nullptr);
    EXPECT_EQ(SetPlayerPause(2), 2);
    const Log expected = {"TimeManagerSetFirstFrameAfterPause", "ScreenManagerSetCursorInside(0)",
                          "ScreenManagerSetAllowCursorLock(0)", "OnApplicationPause(1)"};
    EXPECT_EQ(RecordingPlayerHooks::Log(), expected) << RecordingPlayerHooks::Joined();
}

// ---------------------------------------------------------------------------------------------
// Frame rate, run in background, cursor

struct FrameRateCase
{
    int target;
    int display;
};

class TargetFrameRateTest : public PlayerLoopTest, public ::testing::WithParamInterface<FrameRateCase>
{
};

TEST_P(TargetFrameRateTest, StoresAndTellsTheDisplayLink)
{
    EXPECT_EQ(Application::GetTargetFrameRate(), -1);
    Application::SetTargetFrameRate(GetParam().target);
    EXPECT_EQ(Application::GetTargetFrameRate(), GetParam().target);
    EXPECT_EQ(GetTargetFrameRateForDisplay(), GetParam().display);
    const Log expected = {"NotifyTargetFrameRateChange(" + std::to_string(GetParam().target) + ")"};
    EXPECT_EQ(RecordingPlayerHooks::Log(), expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, TargetFrameRateTest,
                         ::testing::Values(FrameRateCase{-1, 30}, FrameRateCase{0, 30}, FrameRateCase{1, 1},
                                           FrameRateCase{45, 45}, FrameRateCase{60, 60},
                                           FrameRateCase{120, 60}));

TEST_F(PlayerLoopTest, TargetFrameRateStartsAtMinusOne)
{
    EXPECT_EQ(Application::GetTargetFrameRate(), -1);
    EXPECT_EQ(GetTargetFrameRateForDisplay(), 30);
}

struct RunInBackgroundCase
{
    bool settings;
    bool initial;
    int pauseState;
    bool requested;
    bool flagAfter;
    int pauseAfter;
};

class RunInBackgroundTest : public PlayerLoopTest, public ::testing::WithParamInterface<RunInBackgroundCase>
{
};

TEST_P(RunInBackgroundTest, StoresChangesAndResumesWhenTurnedOn)
{
    const RunInBackgroundCase& c = GetParam();
    m_PlayerSettings.As<PlayerSettings>()->runInBackground = c.initial;
    SetPlayerPause(c.pauseState);
    if (!c.settings)
        SetManagerPtrInContext(ManagerSlot::PlayerSettings, nullptr);
    RecordingPlayerHooks::ClearLog();

    Application::SetRunInBackground(c.requested);

    EXPECT_EQ(Application::GetRunInBackground(), c.flagAfter);
    EXPECT_EQ(GetPlayerPause(), c.pauseAfter);
    EXPECT_EQ(RecordingPlayerHooks::Count("OnApplicationPause(0)"), c.pauseState != c.pauseAfter ? 1u : 0u);
    SetManagerPtrInContext(ManagerSlot::PlayerSettings, m_PlayerSettings.As<Object>());
}

INSTANTIATE_TEST_SUITE_P(
    SettingsInitialPauseRequested, RunInBackgroundTest,
    ::testing::Values(RunInBackgroundCase{true, false, 2, true, true, 0},
                      RunInBackgroundCase{true, false, 1, true, true, 0},
                      RunInBackgroundCase{true, false, 0, true, true, 0},
                      RunInBackgroundCase{true, true, 2, false, false, 2},
                      RunInBackgroundCase{true, true, 2, true, true, 2},   // unchanged: nothing happens
                      RunInBackgroundCase{true, false, 2, false, false, 2},
                      RunInBackgroundCase{false, false, 2, true, false, 2}));

struct CursorCase
{
    float x;
    float y;
    bool inside;
};

class CursorInsideScreenTest : public PlayerLoopTest, public ::testing::WithParamInterface<CursorCase>
{
};

TEST_P(CursorInsideScreenTest, InsideWhenBothCoordinatesLieOnTheScreen)
{
    RecordingPlayerHooks::SetAnswer("ScreenManagerGetWidth", 640);
    RecordingPlayerHooks::SetAnswer("ScreenManagerGetHeight", 480);
    RecordingPlayerHooks::SetAnswer("InputManagerGetMousePosition", Vector2f(GetParam().x, GetParam().y));
    UpdateCursorInsideScreen();
    const Log expected = {"InputManagerGetMousePosition", "ScreenManagerGetWidth", "ScreenManagerGetHeight",
                          std::string("ScreenManagerSetCursorInside(") + (GetParam().inside ? "1" : "0") + ")"};
    EXPECT_EQ(RecordingPlayerHooks::Log(), expected);
}

std::vector<CursorCase> CursorCases()
{
    const float xs[] = {-1.0f, 0.0f, 640.0f, 641.0f};
    const float ys[] = {-1.0f, 0.0f, 480.0f, 481.0f};
    std::vector<CursorCase> cases;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            cases.push_back(CursorCase{xs[i], ys[j], (i == 1 || i == 2) && (j == 1 || j == 2)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(XAndY, CursorInsideScreenTest, ::testing::ValuesIn(CursorCases()));

TEST_F(PlayerLoopTest, CursorIsOutsideAnEmptyScreenWithoutInput)
{
    ClearPlayerLoopHooks();
    UpdateCursorInsideScreen();  // every row empty: nothing to tell
    RecordingPlayerHooks::Install();
    UpdateCursorInsideScreen();
    EXPECT_EQ(RecordingPlayerHooks::Log().back(), "ScreenManagerSetCursorInside(0)");
}

// ---------------------------------------------------------------------------------------------
// Render plug-in callbacks

void RecordPluginEvent(int eventID) { RecordingPlayerHooks::Append("Plugin(" + std::to_string(eventID) + ")"); }

TEST_F(PlayerLoopTest, RenderPluginCallbacksRunBetweenInvalidations)
{
    ClearRenderEventCallbacks();
    RecordingPlayerHooks::SetAnswer("GfxDeviceExists", 1);
    InvokeRenderPluginCallbacks(3);
    EXPECT_EQ(RecordingPlayerHooks::Count("GfxDeviceInvalidateState"), 0u);

    RegisterRenderEventCallback(&RecordPluginEvent);
    RecordingPlayerHooks::ClearLog();
    InvokeRenderPluginCallbacks(7);
    const Log expected = {"GfxDeviceExists", "GfxDeviceInvalidateState", "Plugin(7)", "GfxDeviceInvalidateState"};
    EXPECT_EQ(RecordingPlayerHooks::Log(), expected);

    // Without a device nothing is called.
    RecordingPlayerHooks::SetAnswer("GfxDeviceExists", 0);
    RecordingPlayerHooks::ClearLog();
    InvokeRenderPluginCallbacks(7);
    EXPECT_EQ(RecordingPlayerHooks::Log(), Log{"GfxDeviceExists"});
    ClearRenderEventCallbacks();
}

// ---------------------------------------------------------------------------------------------
// Mouse events

struct MouseEventsCase
{
    bool playing;
    bool usesOnMouseEvents;
    bool sends;
};

class MouseEventsStepTest : public PlayerLoopTest, public ::testing::WithParamInterface<MouseEventsCase>
{
};

TEST_P(MouseEventsStepTest, RunsOnlyWhilePlayingWithTheBuildFlag)
{
    SetIsWorldPlaying(GetParam().playing);
    m_BuildSettings.As<BuildSettings>()->usesOnMouseEvents = GetParam().usesOnMouseEvents;
    SetSendMouseEventsFunction(&RecordSendMouseEvents);
    RecordingPlayerHooks::SetAnswer("GUIManagerGetMouseUsed", 1);
    PlayerLoop();
    EXPECT_EQ(RecordingPlayerHooks::Count("SendMouseEvents(1,1)"), GetParam().sends ? 1u : 0u);
    EXPECT_EQ(RecordingPlayerHooks::Count("GUIManagerGetMouseUsed"), GetParam().sends ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(PlayingFlag, MouseEventsStepTest,
                         ::testing::Values(MouseEventsCase{true, true, true}, MouseEventsCase{true, false, false},
                                           MouseEventsCase{false, true, false},
                                           MouseEventsCase{false, false, false}));

TEST_F(PlayerLoopTest, UnresolvedMouseEventsEntrySkipsTheStepSilently)
{
    m_BuildSettings.As<BuildSettings>()->usesOnMouseEvents = true;
    SetSendMouseEventsFunction(nullptr);
    LogRecorder messages;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(PlayerLoop());
    EXPECT_EQ(RecordingPlayerHooks::Count("GUIManagerGetMouseUsed"), 0u);
    EXPECT_TRUE(messages.Entries().empty());
}

TEST_F(PlayerLoopTest, MissingBuildSettingsSkipMouseEvents)
{
    SetManagerPtrInContext(ManagerSlot::BuildSettings, nullptr);
    SetSendMouseEventsFunction(&RecordSendMouseEvents);
    PlayerLoop();
    EXPECT_EQ(RecordingPlayerHooks::Count("GUIManagerGetMouseUsed"), 0u);
    SetManagerPtrInContext(ManagerSlot::BuildSettings, m_BuildSettings.As<Object>());
}

// ---------------------------------------------------------------------------------------------
// End of frame

TEST_F(PlayerLoopTest, TextFieldFocusDuringTheFrameResetsInput)
{
    struct Case
    {
        std::initializer_list<double> answers;
        size_t resets;
    };
    const Case cases[] = {{{0, 1}, 1}, {{0, 0}, 0}, {{1, 1}, 0}, {{1, 0}, 0}};
    for (const Case& c : cases)
    {
        RecordingPlayerHooks::ClearLog();
        RecordingPlayerHooks::QueueAnswers("InputManagerGetTextFieldInput", c.answers);
        PlayerLoop();
        EXPECT_EQ(RecordingPlayerHooks::Count("InputManagerResetInput"), c.resets);
    }
}

TEST_F(PlayerLoopTest, EveryFrameRunIncrementsTheFrameCounter)
{
    const int before = GetGlobalFrameCount();
    PlayerLoop();
    PlayerLoop(true, false);
    EXPECT_EQ(GetGlobalFrameCount(), before + 2);
    RecordingPlayerHooks::SetAnswer("GfxDeviceIsReadyToBeginFrame", 0);
    RecordingPlayerHooks::SetAnswer("GfxDeviceHandleInvalidState", 0);
    PlayerLoop();
    EXPECT_EQ(GetGlobalFrameCount(), before + 2);
}
}  // namespace
