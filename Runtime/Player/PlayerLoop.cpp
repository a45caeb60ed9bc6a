#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/TimeTicks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerSettings.h"

#include <cmath>
#include <cstddef>

// The managed runtime is part of builds with the managed assemblies only: the deferred-release
// drain and the mouse-events call into scripts exist there, and nothing stands in for them
// elsewhere.
#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#endif

// File-local helpers (a named namespace: unity batches share translation units).
namespace PlayerLoopDetail
{
PlayerLoopState s_PlayerLoopState = {};
int s_TargetFrameRate = -1;
FrameTimings s_FrameTimings = {};
PlayerLoopCallbacks s_PlayerLoopCallbacks = {};
int s_GlobalFrameCount = 0;

const char* const kPlayerLoopCallbackNames[kPlayerLoopCallbackCount] = {
#define VOREL_PLAYER_LOOP_CALLBACK_NAME(slot, name) #name,
    VOREL_PLAYER_LOOP_CALLBACK_LIST(VOREL_PLAYER_LOOP_CALLBACK_NAME)
#undef VOREL_PLAYER_LOOP_CALLBACK_NAME
};

// The table's slot numbers are the list's: a slot added out of order fails here.
#define VOREL_PLAYER_LOOP_CALLBACK_CHECK(slot, name)                                               \
    static_assert(offsetof(PlayerLoopCallbacks, name) == slot * sizeof(PlayerLoopCallback), #name);
VOREL_PLAYER_LOOP_CALLBACK_LIST(VOREL_PLAYER_LOOP_CALLBACK_CHECK)
#undef VOREL_PLAYER_LOOP_CALLBACK_CHECK

inline void CallLoopCallback(PlayerLoopCallback callback)
{
    if (callback != nullptr)
        callback();
}

// Adds the time of its scope, in nanoseconds, to one accumulator of the frame timings.
class ScopedPhaseTimer
{
public:
    explicit ScopedPhaseTimer(uint64_t& accumulator) : m_Accumulator(accumulator), m_Start(GetTimeTicks()) {}
    ~ScopedPhaseTimer() { m_Accumulator += TimeTicksToNanoseconds(GetTimeTicks() - m_Start); }
    ScopedPhaseTimer(const ScopedPhaseTimer&) = delete;
    ScopedPhaseTimer& operator=(const ScopedPhaseTimer&) = delete;

private:
    uint64_t& m_Accumulator;
    uint64_t m_Start;
};

void RunDelayedCallsTimed(DelayedCallManager& manager, int mask)
{
    ScopedPhaseTimer timer(s_FrameTimings.delayedCalls);
    manager.Update(mask);
}

// Inline: the frame asks four times, and without the manager the answer is one pointer test.
inline void RunDelayedCalls(int mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        RunDelayedCallsTimed(*manager, mask);
}

// Ticks one behaviour manager into the given accumulator; nothing while the managers do not exist.
template<class Manager>
void TickBehaviourManager(Manager& (*getManager)(), uint64_t& accumulator)
{
    if (!AreBehaviourManagersCreated())
        return;
    ScopedPhaseTimer timer(accumulator);
    getManager().Tick();
}

void TickGlobalNetworkManagers()
{
    const int slots[2] = {ManagerSlot::NetworkManager, ManagerSlot::MasterServerInterface};
    for (int slot : slots)
        if (Object* manager = GetManagerFromContext(slot))
            static_cast<GameManager*>(manager)->FrameUpdate();
}

#if VOREL_WITH_SCRIPTING_RUNTIME
// SendMouseEvents.DoSendMouseEvents in the common class table.
const int kSendMouseEventsEntry = 97;
#endif

bool DefaultSendMouseEvents(int mouseUsed, int sendEnterExit)
{
#if VOREL_WITH_SCRIPTING_RUNTIME
    ScriptingMethod* method = GetCommonScriptingMethod(kSendMouseEventsEntry);
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddInt(mouseUsed);
    invocation.arguments.AddInt(sendEnterExit);
    ScriptingInvocationInvoke(invocation);
    return true;
#else
    (void)mouseUsed;
    (void)sendEnterExit;
    return false;
#endif
}

SendMouseEventsFunction s_SendMouseEvents = DefaultSendMouseEvents;

void SendMouseEventsToScripts()
{
    // The mouse-used flag is read only when the call can be made.
    if (s_SendMouseEvents == DefaultSendMouseEvents)
    {
#if VOREL_WITH_SCRIPTING_RUNTIME
        if (GetCommonScriptingMethod(kSendMouseEventsEntry) == nullptr)
            return;
#else
        return;
#endif
    }
    s_SendMouseEvents(PlayerHook::GUIManagerGetMouseUsed(), 1);
}

void DrainManagedReleases()
{
#if VOREL_WITH_SCRIPTING_RUNTIME
    DrainDeferredReleases();
#endif
}

// Steps 2 to 35 of a frame; answers false when the device is lost at the frame's start.
bool RunPlayerLoopFrame(bool batchMode, bool performRendering, IPlayerLoopFrameObserver* frameObserver)
{
    PlayerLoopCallbacks& callbacks = s_PlayerLoopCallbacks;

    const bool deviceReady = PlayerHook::GfxDeviceIsReadyToBeginFrame();
    if (!deviceReady && !PlayerHook::GfxDeviceHandleInvalidState())
    {
        VOREL_LOG("Skipped frame because GfxDevice is in invalid state (device lost)");
        return false;
    }

    PlayerHook::ProceduralMaterialUpdate();
    if (!batchMode)
        UpdateCursorInsideScreen();

    const bool valid = PlayerHook::GfxDeviceIsValidState();
    const bool playing = IsWorldPlaying();
    // A frame left open is presented first.
    if (!batchMode && !valid && s_PlayerLoopState.presentPending)
        PresentFrameNow();
    if (!valid)
        PlayerHook::GfxDeviceResetFrameStats();

    PlayerHook::TimeManagerUpdate();
    PlayerHook::UpdateWebStreams();
    PlayerHook::PreloadManagerUpdatePreloading();
    if (performRendering)
        PlayerHook::RendererSceneBeginFrame();
    PlayerHook::RenderBufferManagerGarbageCollect(15);
    PlayerHook::TextMeshGeneratorCollectUnused(5);
    CallLoopCallback(callbacks.CanvasUpdate);
    if (playing)
        PlayerHook::InputManagerUpdate();
    RunDelayedCalls(DelayedCallManager::kRunStartupFrame);
    if (std::fabs(PlayerHook::TimeManagerGetTimeScale()) < 0.000001f)
        CallLoopCallback(callbacks.PhysicsZeroTimeScaleStep);
    PlayerHook::SendPlatformNotificationsToScripts();

    // Fixed steps. Not playing: the time manager's steps are consumed without work.
    int fixedSteps = 0;
    IAudio* audio = GetAudioModule();
    while (PlayerHook::TimeManagerStepFixed())
    {
        if (!playing)
            continue;
        if (fixedSteps == 0)
            CallLoopCallback(callbacks.PhysicsBeforeFirstFixedStep);
        ++fixedSteps;
        if (audio != nullptr)
            audio->FixedUpdate();
        TickBehaviourManager(GetFixedBehaviourManager, s_FrameTimings.fixedBehaviourUpdate);
        {
            ScopedPhaseTimer timer(s_FrameTimings.animation);
            CallLoopCallback(callbacks.AnimatorFixedUpdate);
            CallLoopCallback(callbacks.AnimationUpdate);
        }
        {
            ScopedPhaseTimer timer(s_FrameTimings.physicsSteps);
            CallLoopCallback(callbacks.PhysicsFixedStep);
            CallLoopCallback(callbacks.Physics2DFixedStep);
        }
        CallLoopCallback(callbacks.AnimatorFixedUpdateLate);
        RunDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
    }
    s_FrameTimings.fixedStepCount = fixedSteps;

    if (playing)
    {
        CallLoopCallback(callbacks.PhysicsAfterFixedSteps);
        CallLoopCallback(callbacks.Physics2DAfterFixedSteps);
    }

    const bool textFieldInputBefore = PlayerHook::InputManagerGetTextFieldInput();
    PlayerHook::GUIManagerSendQueuedEvents();

    if (playing)
    {
        const BuildSettings* buildSettings = GetBuildSettingsPtr();
        if (buildSettings != nullptr && buildSettings->usesOnMouseEvents)
            SendMouseEventsToScripts();
    }

    CallLoopCallback(callbacks.NavigationUpdate);
    TickBehaviourManager(GetBehaviourManager, s_FrameTimings.behaviourUpdate);
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);

    if (playing)
    {
        {
            ScopedPhaseTimer timer(s_FrameTimings.animation);
            CallLoopCallback(callbacks.AnimatorUpdate);
            CallLoopCallback(callbacks.AnimationUpdate);
            CallLoopCallback(callbacks.AnimatorUpdateLate);
        }
        TickGlobalNetworkManagers();
    }

    PlayerHook::ParticleSystemBeginUpdateAll();
    TickBehaviourManager(GetLateBehaviourManager, s_FrameTimings.behaviourUpdate);
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
    if (audio != nullptr)
        audio->Update();

    const bool renderingAndReady = performRendering && deviceReady;
    PlayerHook::ParticleEmitterUpdateAllEmitters();
    if (renderingAndReady && playing)
        CallLoopCallback(callbacks.ClothUpdate);
    PlayerHook::ParticleSystemEndUpdateAll();
    PlayerHook::PrepareRenderersForFrame();
    if (frameObserver != nullptr)
        frameObserver->OnPlayerLoopFrame();

    if (renderingAndReady)
    {
        ScopedPhaseTimer timer(s_FrameTimings.skinnedMeshes);
        PlayerHook::UpdateAllSkinnedMeshes();
    }

    PlayerHook::ProcessSendMessageQueue();
    TickBehaviourManager(GetUpdateManager, s_FrameTimings.behaviourUpdate);

    if (frameObserver != nullptr)
        frameObserver->OnPlayerLoopFrame();
    if (renderingAndReady && audio != nullptr)
        audio->UpdateVideoTextures();

    CallLoopCallback(callbacks.CanvasRenderScreenSpaceCamera);

    if (performRendering)
    {
        ScopedPhaseTimer timer(s_FrameTimings.rendering);
        if (batchMode)
        {
            RunDelayedCalls(DelayedCallManager::kEndOfFrame);
        }
        else
        {
            PlayerRender(false);
            RunDelayedCalls(DelayedCallManager::kEndOfFrame);
            PlayerHook::GfxDeviceEndFrame();
            PresentFrameIfNeeded(valid ? 1 : 0);
        }
    }

    PlayerHook::RendererSceneEndFrame();

    if (PlayerHook::ScreenManagerUpdate())
    {
        s_PlayerLoopState.presentPending = 0;
        s_PlayerLoopState.presentedThisFrame = 0;
    }

    PlayerHook::InputManagerEndFrame();
    PlayerHook::ProcessInputEventQueue();
    ++s_GlobalFrameCount;
    PlayerHook::ShaderReloadAllShaders();
    if (!textFieldInputBefore && PlayerHook::InputManagerGetTextFieldInput())
        PlayerHook::InputManagerResetInput();

    GetMemoryManager().FrameMaintenance(false);
    DrainManagedReleases();
    PlayerHook::ProcessGameCenterCallbacks();
    if (valid)
        PlayerHook::GfxDeviceResetFrameStats();
    return true;
}
}  // namespace PlayerLoopDetail

using namespace PlayerLoopDetail;

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return s_PlayerLoopCallbacks;
}

PlayerLoopCallback& GetPlayerLoopCallbackSlot(int slot)
{
    static PlayerLoopCallback s_Invalid = nullptr;
    if (slot < 0 || slot >= kPlayerLoopCallbackCount)
    {
        s_Invalid = nullptr;
        return s_Invalid;
    }
    return reinterpret_cast<PlayerLoopCallback*>(&s_PlayerLoopCallbacks)[slot];
}

const char* GetPlayerLoopCallbackName(int slot)
{
    return slot >= 0 && slot < kPlayerLoopCallbackCount ? kPlayerLoopCallbackNames[slot] : nullptr;
}

FrameTimings* GetFrameTimings()
{
    return &s_FrameTimings;
}

int GetGlobalFrameCount()
{
    return s_GlobalFrameCount;
}

const PlayerLoopState& GetPlayerLoopState()
{
    return s_PlayerLoopState;
}

void ResetPlayerLoopState()
{
    s_PlayerLoopState = PlayerLoopState();
    s_TargetFrameRate = -1;
    s_FrameTimings = FrameTimings();
    s_GlobalFrameCount = 0;
    s_SendMouseEvents = DefaultSendMouseEvents;
}

bool PlayerLoop(bool batchMode, bool performRendering, IPlayerLoopFrameObserver* frameObserver)
{
    if (s_PlayerLoopState.inPlayerLoop)
    {
        VOREL_ERROR("PlayerLoop called recursively!");
        return true;
    }
    s_PlayerLoopState.inPlayerLoop = 1;
    const bool result = RunPlayerLoopFrame(batchMode, performRendering, frameObserver);
    s_PlayerLoopState.inPlayerLoop = 0;
    return result;
}

void PlayerRender(bool present)
{
    for (;;)
    {
        if (!PlayerHook::GfxDeviceIsInsideFrame())
            PlayerHook::GfxDeviceBeginFrame();
        if (PlayerHook::GfxDeviceIsReadyToBeginFrame())
            break;
        if (!PlayerHook::GfxDeviceHandleInvalidState())
        {
            VOREL_LOG("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }

    PlayerHook::RenderManagerPrepareCameras();
    PlayerHook::RenderManagerRenderCameras();
    CallLoopCallback(s_PlayerLoopCallbacks.CanvasRenderOverlay);
    PlayerHook::GUIManagerDoRepaint();

    s_PlayerLoopState.presentPending = 1;
    if (present)
    {
        ScopedPhaseTimer timer(s_FrameTimings.present);
        PlayerHook::GfxDeviceEndFrame();
        PlayerHook::GfxDevicePresentFrame();
        s_PlayerLoopState.presentPending = 0;
    }
}

void PresentFrameNow()
{
    // The platform's present callback reads the timings while the device presents.
    PlayerHook::GfxDevicePresentFrame();
    s_PlayerLoopState.presentPending = 0;
    s_FrameTimings = FrameTimings();
}

void PresentFrameIfNeeded(int force)
{
    if ((force == 0 && !s_PlayerLoopState.presentedThisFrame) || force == 1)
        PresentFrameNow();
    s_PlayerLoopState.presentedThisFrame = 1;
}

int SetPlayerPause(int state)
{
    const int current = s_PlayerLoopState.pauseState;
    if (state == current || (current == kPlayerPausedBySystem && state == kPlayerPaused))
        return current;
    if (GetBuildSettingsPtr() == nullptr)
        return kPlayerRunning;

    if (IAudio* audio = GetAudioModule())
        audio->SetPause(state != kPlayerRunning);
    PlayerHook::TimeManagerSetFirstFrameAfterPause();

    if (state == kPlayerPausedBySystem)
    {
        PlayerHook::ScreenManagerSetCursorInside(false);
        PlayerHook::ScreenManagerSetAllowCursorLock(false);
    }
    s_PlayerLoopState.pauseState = state;
    if (state != kPlayerRunning && state != kPlayerPausedBySystem)
        return state;

    MessageData data(kMessageParamBool, state == kPlayerPausedBySystem ? 1 : 0);
    SendMessageToAllActiveGameObjects(Messages::OnApplicationPause, data);
    return s_PlayerLoopState.pauseState;
}

int GetPlayerPause()
{
    return s_PlayerLoopState.pauseState;
}

void StorePlayerPauseState(int state)
{
    s_PlayerLoopState.pauseState = state;
}

namespace Application
{
int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int frameRate)
{
    s_TargetFrameRate = frameRate;
    PlayerHook::NotifyTargetFrameRateChange(frameRate);
}

bool GetRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void SetRunInBackground(bool runInBackground)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->runInBackground == runInBackground)
        return;
    settings->runInBackground = runInBackground;
    if (runInBackground)
        SetPlayerPause(kPlayerRunning);
}
}  // namespace Application

int GetTargetFrameRateForDisplay()
{
    if (s_TargetFrameRate <= 0)
        return 30;
    return s_TargetFrameRate < 60 ? s_TargetFrameRate : 60;
}

void UpdateCursorInsideScreen()
{
    const Vector2f position = PlayerHook::InputManagerGetMousePosition();
    const float width = float(PlayerHook::ScreenManagerGetWidth());
    const float height = float(PlayerHook::ScreenManagerGetHeight());
    const bool inside = position.x >= 0.0f && position.x <= width && position.y >= 0.0f && position.y <= height;
    PlayerHook::ScreenManagerSetCursorInside(inside);
}

void InvokeRenderPluginCallbacks(int eventID)
{
    if (!PlayerHook::GfxDeviceExists())
        return;
    // A callback may register another: walk by index over the list as it grows.
    for (size_t i = 0; i < GetRenderEventCallbackCount(); ++i)
    {
        PlayerHook::GfxDeviceInvalidateState();
        GetRenderEventCallback(i)(eventID);
        PlayerHook::GfxDeviceInvalidateState();
    }
}

void SetSendMouseEventsFunction(SendMouseEventsFunction function)
{
    s_SendMouseEvents = function != nullptr ? function : DefaultSendMouseEvents;
}
