#pragma once

// The calls the player loop, the pause rules, start-up and shut-down make into subsystems that
// live outside the player: one record of function pointers, generated from one list.
//
// Filling: each owning subsystem stores its functions into GetPlayerLoopHooks() from its
// registration function during start-up (never from a static initialiser, which the linker drops
// from static libraries). A row is written once and never cleared while the engine runs; tests
// may replace the whole record. Rows are read without a lock, on the main thread, except the
// procedural rows of a level load, which the loading thread reads (rows never change while it runs).
//
// Calling: always through the wrappers of namespace PlayerHook (PlayerHook::TimeManagerUpdate()),
// never through the record. An empty row is skipped; an empty query row answers the value in its
// last column.
//
// Row: X(group, name, result, (parameters), (arguments), answer when empty). "Stands for" names
// the owning subsystem's function; "caller" is the code of this folder that calls it.

#include "Runtime/Core/Math/Vector2.h"

struct LoadingProgress;

class Object;

// clang-format off
#define VOREL_PLAYER_HOOK_LIST(X)                                                                    \
    /* time: the time manager. Filled by the player's time-manager registration. */                  \
    /* TimeManager::Update. Caller: PlayerLoop, once per frame before anything reads the time. */    \
    X(time, TimeManagerUpdate, void, (), (), void())                                                 \
    /* TimeManager::StepFixed: advances the fixed clock by one step and answers true while a step */ \
    /* is due this frame. Caller: PlayerLoop's fixed-step loop, until it answers false. */           \
    X(time, TimeManagerStepFixed, bool, (), (), false)                                               \
    /* The time scale. Caller: PlayerLoop (zero time-scale step). */                                 \
    X(time, TimeManagerGetTimeScale, float, (), (), 1.0f)                                            \
    /* TimeManager::ResetTime: restarts the clocks at 0. Caller: LoadFirstLevel. */                  \
    X(time, TimeManagerResetTime, void, (), (), void())                                              \
    /* The first-frame flag: the frame after a pause change does not count the paused time. */       \
    /* Caller: SetPlayerPause on every change. */                                                    \
    X(time, TimeManagerSetFirstFrameAfterPause, void, (), (), void())                                \
    /* TimeManager::DidLoadLevel: restarts the time since the level was loaded. Caller: the level */\
    /* load that replaces the scene. */                                                             \
    X(time, TimeManagerDidLoadLevel, void, (), (), void())                                          \
    /* input: the input manager. Filled by the player's input-manager registration. */               \
    /* InputManager::Update. Caller: PlayerLoop, while the world is playing. */                      \
    X(input, InputManagerUpdate, void, (), (), void())                                               \
    /* InputManager::EndFrame: clears the frame's transitions, mouse delta and typed text. */        \
    /* Caller: PlayerLoop, at the end of every frame. */                                             \
    X(input, InputManagerEndFrame, void, (), (), void())                                             \
    /* InputManager::ResetInput: clears key, button and axis states. Caller: PlayerLoop, when a */   \
    /* text field started taking keyboard input during the frame. */                                 \
    X(input, InputManagerResetInput, void, (), (), void())                                           \
    /* textFieldInput: true while a text field takes keyboard input. Caller: PlayerLoop. */          \
    X(input, InputManagerGetTextFieldInput, bool, (), (), false)                                     \
    /* The mouse position in screen pixels. Caller: UpdateCursorInsideScreen. */                     \
    X(input, InputManagerGetMousePosition, Vector2f, (), (), (Vector2f(-1.0f, -1.0f)))               \
    /* The quit flag: true while quitting is allowed (a script clears it to cancel the quit). */     \
    /* Callers: PrepareQuit reads and sets it around "OnApplicationQuit". */                         \
    X(input, InputManagerGetShouldQuit, bool, (), (), true)                                          \
    X(input, InputManagerSetShouldQuit, void, (bool allowed), (allowed), void())                     \
    /* The on-screen keyboard is hidden before a level replaces the scene. Filled by the input */   \
    /* subsystem. ResetPlatformInput: the platform input reset of a level load, empty here. */      \
    X(input, HideOnScreenKeyboard, void, (), (), void())                                            \
    X(input, ResetPlatformInput, void, (), (), void())                                              \
    /* loading: the loading thread and level loads. Filled by the level-loading subsystem. */        \
    /* PreloadManager::UpdatePreloading: integrates the loading thread's finished work within the */ \
    /* frame's time budget. Caller: PlayerLoop, once per frame. */                                   \
    X(loading, PreloadManagerUpdatePreloading, void, (), (), void())                                 \
    /* The level state reset to the given level index. Caller: LoadFirstLevel (with 0). */           \
    X(loading, ResetLevelState, void, (int levelIndex), (levelIndex), void())                        \
    /* CreateLevelLoadOperation for "mainData" / "sharedassets0.assets", index 0, mode 2, must */    \
    /* complete next frame; then PreloadManager::WaitForAllOperations and the operation's */         \
    /* release. Caller: LoadFirstLevel, after the managers are bound. */                             \
    X(loading, LoadMainDataAndWait, void, (), (), void())                                            \
    /* StopPreloadManager: stops the loading thread and integrates what it finished. */              \
    /* Caller: PrepareQuit. */                                                                       \
    X(loading, StopPreloadManager, void, (), (), void())                                             \
    /* DeletePreloadManager. Caller: PlayerCleanup. */                                               \
    X(loading, DeletePreloadManager, void, (), (), void())                                           \
    /* downloads: WebStream::UpdateAll. Caller: PlayerLoop, once per frame. */                       \
    X(downloads, UpdateWebStreams, void, (), (), void())                                             \
    /* device: the graphics device's frame operations. Filled by the graphics device. With no */     \
    /* device the state is valid and ready and nothing is drawn or presented. */                     \
    /* Whether a device exists. Callers: InvokeRenderPluginCallbacks, CleanupEngine. */              \
    X(device, GfxDeviceExists, bool, (), (), false)                                                  \
    /* IsReadyToBeginFrame. Callers: PlayerLoop (frame start), PlayerRender. */                      \
    X(device, GfxDeviceIsReadyToBeginFrame, bool, (), (), true)                                      \
    /* HandleInvalidState: tries to recover a lost device; true when it did. Callers: PlayerLoop, */ \
    /* PlayerRender, only after IsReadyToBeginFrame answered false. */                               \
    X(device, GfxDeviceHandleInvalidState, bool, (), (), true)                                       \
    /* IsValidState. Caller: PlayerLoop, once per frame. */                                          \
    X(device, GfxDeviceIsValidState, bool, (), (), true)                                             \
    /* ResetFrameStats. Caller: PlayerLoop. */                                                       \
    X(device, GfxDeviceResetFrameStats, void, (), (), void())                                        \
    /* The inside-frame flag (between BeginFrame and EndFrame). Caller: PlayerRender. */             \
    X(device, GfxDeviceIsInsideFrame, bool, (), (), false)                                           \
    X(device, GfxDeviceBeginFrame, void, (), (), void())                                             \
    X(device, GfxDeviceEndFrame, void, (), (), void())                                               \
    X(device, GfxDevicePresentFrame, void, (), (), void())                                           \
    /* InvalidateState: forgets every cached GL state. Caller: InvokeRenderPluginCallbacks. */       \
    X(device, GfxDeviceInvalidateState, void, (), (), void())                                        \
    /* FinishRendering: waits for the GPU. Caller: CleanupEngine. */                                 \
    X(device, GfxDeviceFinishRendering, void, (), (), void())                                        \
    /* The device's number of buffered frames. Callers: the quality settings' script calls. */      \
    X(device, GfxDeviceSetMaxBufferedFrames, void, (int frames), (frames), void())                  \
    X(device, GfxDeviceGetMaxBufferedFrames, int, (), (), 1)                                        \
    /* VerifyGPUSupport: null (or "") when the GPU can run the player, else the reason. */           \
    /* Caller: PlayerInitEngineGraphics, right after the graphics initialisation. */                 \
    X(device, VerifyGPUSupport, const char*, (), (), nullptr)                                        \
    /* sRGB: the capability GetActiveColorSpace reads. Filled by the GLES capabilities. */           \
    X(srgb, GraphicsCapsHasSRGBReadWrite, bool, (), (), false)                                       \
    /* rendering: the renderer scene and the render manager. Caller: PlayerLoop / PlayerRender. */   \
    X(rendering, RendererSceneBeginFrame, void, (), (), void())                                      \
    X(rendering, RendererSceneEndFrame, void, (), (), void())                                        \
    /* PrepareRenderersForFrame (the particle jobs, then the renderers' pending updates). */        \
    X(rendering, PrepareRenderersForFrame, void, (), (), void())                                     \
    /* RenderManager::RenderOffscreenCameras, then RenderManager::RenderCameras (the screen */       \
    /* cameras alone; a super-sized screenshot calls it per tile). */                                \
    X(rendering, RenderManagerPrepareCameras, void, (), (), void())                                  \
    X(rendering, RenderManagerRenderCameras, void, (), (), void())                                   \
    /* skinned meshes: SkinnedMeshRenderer::UpdateAllSkinnedMeshes on the main thread. */            \
    /* Caller: PlayerLoop, when rendering and the device is ready. */                                \
    X(skinning, UpdateAllSkinnedMeshes, void, (), (), void())                                        \
    /* render-texture pool: RenderBufferManager. StaticInitialize: InitializeEngine; */              \
    /* StaticCleanup: CleanupEngine; GarbageCollect (frames unused): PlayerLoop; ReleaseAll: */      \
    /* DestroyAllObjects. */                                                                         \
    X(renderTextures, RenderBufferManagerStaticInitialize, void, (), (), void())                     \
    X(renderTextures, RenderBufferManagerStaticCleanup, void, (), (), void())                        \
    X(renderTextures, RenderBufferManagerGarbageCollect, void, (int framesDelay), (framesDelay), void()) \
    X(renderTextures, RenderBufferManagerReleaseAll, void, (), (), void())                           \
    /* shaders. Tintscript::InitShaderRuntime (global property sheet, built-in texture-state */      \
    /* records): InitializeEngineGraphics. Shader::InitializeClass (the error shader's look-up): */  \
    /* InitializeEngineGraphics. Shader::CleanupClass (unloads the error shader, then */             \
    /* Tintscript::CleanupShaderRuntime): CleanupEngine. */                                          \
    X(shaders, InitShaderRuntime, void, (), (), void())                                              \
    X(shaders, ShaderInitializeClass, void, (), (), void())                                          \
    X(shaders, ShaderCleanupClass, void, (), (), void())                                             \
    /* Shader::ReloadAllShaders: re-creates the shaders queued for reloading. Caller: PlayerLoop. */ \
    X(shaders, ShaderReloadAllShaders, void, (), (), void())                                         \
    /* Material::ClearPropertySheet over every material. Caller: DestroyAllObjects. */               \
    X(shaders, MaterialClearAllPropertySheets, void, (), (), void())                                 \
    /* The current-pass reset of the runtime shaders. Caller: DestroyAllObjects. */                  \
    X(shaders, ResetCurrentShaderPass, void, (), (), void())                                         \
    /* GUI and text. InitGUIManager: InitializeEngine; CleanupGUIManager: CleanupEngine; */          \
    /* SendQueuedEvents, DoRepaint (the OnGUI repaint), the mouse-used flag and the input event */   \
    /* queue: PlayerLoop / PlayerRender; TextMeshGenerator::CollectUnused (frames unused): */        \
    /* PlayerLoop; TextMeshGenerator::Flush: CleanupEngine, DestroyAllObjects; */                    \
    /* GUIStyle::SetDefaultFont (null selects the built-in "Arial.ttf"): PlayerInitEngineGraphics. */\
    X(gui, InitGUIManager, void, (), (), void())                                                     \
    X(gui, CleanupGUIManager, void, (), (), void())                                                  \
    X(gui, GUIManagerSendQueuedEvents, void, (), (), void())                                         \
    X(gui, GUIManagerDoRepaint, void, (), (), void())                                                \
    X(gui, GUIManagerGetMouseUsed, int, (), (), 0)                                                   \
    X(gui, ProcessInputEventQueue, void, (), (), void())                                             \
    X(gui, TextMeshGeneratorCollectUnused, void, (int framesDelay), (framesDelay), void())           \
    X(gui, TextMeshGeneratorFlush, void, (), (), void())                                             \
    X(gui, GUIStyleSetDefaultFont, void, (Object* font), (font), void())                             \
    /* cursor: CursorManager::SetDefaultCursor with the default cursor's texture and hotspot. */     \
    /* Caller: start-up, once the player settings are loaded. Empty: the cursor is unchanged. */     \
    X(cursor, CursorManagerSetDefaultCursor, void, (Object* texture, Vector2f hotspot), (texture, hotspot), void()) \
    /* particles: ParticleSystem::BeginUpdateAll / EndUpdateAll, */                                  \
    /* ParticleEmitter::UpdateAllEmitters. Caller: PlayerLoop. */                                    \
    X(particles, ParticleSystemBeginUpdateAll, void, (), (), void())                                 \
    X(particles, ParticleSystemEndUpdateAll, void, (), (), void())                                   \
    X(particles, ParticleEmitterUpdateAllEmitters, void, (), (), void())                             \
    /* ParticleSystem::SyncJobs: waits for the particle systems' threaded update of the frame. */   \
    /* Caller: PrepareRenderersForFrame, before any renderer joins the scene. */                     \
    X(particles, ParticleSystemSyncJobs, void, (), (), void())                                       \
    /* procedural materials: the system's non-blocking update, filled only while it exists. */       \
    /* Caller: PlayerLoop. */                                                                        \
    X(procedural, ProceduralMaterialUpdate, void, (), (), void())                                    \
    /* Level loads of the system (loading thread: the load generation raised, then the wait */      \
    /* until the level's materials are done, feeding the load's progress), its pending-work */      \
    /* query (the level's materials are not done) and the update of the loading step (main */      \
    /* thread; cancel: drop the render queue, only while the loading manager stops). Callers: */    \
    /* the preload manager, level loading. */                                                       \
    X(procedural, ProceduralMaterialCountLevelLoad, void, (), (), void())                           \
    X(procedural, ProceduralMaterialHasPendingWork, bool, (), (), false)                            \
    X(procedural, ProceduralMaterialUpdateStep, void, (bool cancel), (cancel), void())              \
    X(procedural, ProceduralMaterialWaitUntilIdle, void, (LoadingProgress * progress), (progress), void()) \
    /* textures: Texture::SetAnisoLimit, Texture::SetMasterTextureLimit (reload: upload every */    \
    /* loaded texture again when the limit changes): QualitySettings::ApplySettings. */             \
    /* Texture2D::ProcessPendingUploads: the preload manager and level integration. */              \
    X(textures, TextureSetAnisoLimit, void, (int mode), (mode), void())                             \
    X(textures, TextureSetMasterTextureLimit, void, (int limit, bool reload), (limit, reload), void())\
    X(textures, Texture2DProcessPendingUploads, void, (), (), void())                               \
    /* lightmaps: the scene's lightmap settings (class 157) and a renderer's lightmap index. A */   \
    /* null settings object is the scene's (the manager in its context slot). The append adds */    \
    /* the loaded settings' lightmaps to the scene's. Caller: additive level loads. */              \
    X(lightmaps, LightmapSettingsGetLightmapsMode, int, (Object* settings), (settings), 0)          \
    X(lightmaps, LightmapSettingsGetLightmapCount, int, (Object* settings), (settings), 0)          \
    X(lightmaps, LightmapSettingsAppendLightmaps, void, (Object* loaded), (loaded), void())         \
    X(lightmaps, RendererGetLightmapIndex, int, (Object* renderer), (renderer), 255)                \
    X(lightmaps, RendererSetLightmapIndex, void, (Object* renderer, int index), (renderer, index), void())\
    /* level of detail: the LOD group manager's bias and maximum level, set only while it */        \
    /* exists. Caller: QualitySettings::ApplySettings. */                                           \
    X(lod, LODGroupManagerSetLODBias, void, (float bias), (bias), void())                           \
    X(lod, LODGroupManagerSetMaximumLOD, void, (int level), (level), void())                        \
    /* platform. SendPlatformNotificationsToScripts, ProcessSendMessageQueue, */                     \
    /* ProcessGameCenterCallbacks: PlayerLoop. SendHardwareStats: PlayerInitEngineGraphics; the */   \
    /* release of its download: PlayerCleanup. PlayerPrefsSync, ClearTouchSlots: PlayerCleanup. */   \
    X(platform, SendPlatformNotificationsToScripts, void, (), (), void())                            \
    X(platform, ProcessSendMessageQueue, void, (), (), void())                                       \
    X(platform, SendHardwareStats, void, (), (), void())                                             \
    X(platform, ReleaseHardwareStatsDownload, void, (), (), void())                                  \
    X(platform, ProcessGameCenterCallbacks, void, (), (), void())                                    \
    X(platform, PlayerPrefsSync, void, (), (), void())                                               \
    X(platform, ClearTouchSlots, void, (), (), void())                                               \
    /* Player preferences: PlayerPrefsGetInt answers the default when the key is missing or not */  \
    /* an integer (and when empty). Callers: the quality settings. */                               \
    X(platform, PlayerPrefsGetInt, int, (const char* key, int defaultValue), (key, defaultValue), defaultValue)\
    X(platform, PlayerPrefsSetInt, void, (const char* key, int value), (key, value), void())        \
    /* screen: the screen manager. InitializeScreenManager: InitializeEngine; */                     \
    /* ReleaseScreenManager: CleanupEngine. Update (true when a pending resolution change was */     \
    /* applied): PlayerLoop. SetShowCursor, SetLockCursor: PrepareQuit. SetCursorInside: */          \
    /* UpdateCursorInsideScreen, SetPlayerPause, PrepareQuit. GetWidth / GetHeight: */               \
    /* UpdateCursorInsideScreen. SetAllowCursorLock: SetPlayerPause, PrepareQuit. */                 \
    X(screen, InitializeScreenManager, void, (), (), void())                                         \
    X(screen, ReleaseScreenManager, void, (), (), void())                                            \
    X(screen, ScreenManagerUpdate, bool, (), (), false)                                              \
    X(screen, ScreenManagerSetShowCursor, void, (bool show), (show), void())                         \
    X(screen, ScreenManagerSetLockCursor, void, (bool lock), (lock), void())                         \
    X(screen, ScreenManagerSetCursorInside, void, (bool inside), (inside), void())                   \
    X(screen, ScreenManagerGetWidth, int, (), (), 0)                                                 \
    X(screen, ScreenManagerGetHeight, int, (), (), 0)                                                \
    X(screen, ScreenManagerSetAllowCursorLock, void, (bool allow), (allow), void())                  \
    /* RequestResolution and the values it is repeated with: the pending request (-1: none) and */  \
    /* the current width, height, full-screen flag and refresh rate. Caller: the quality */         \
    /* settings' ReapplyScreenResolution. */                                                        \
    X(screen, ScreenManagerRequestResolution, void, (int width, int height, bool fullScreen, int refreshRate), (width, height, fullScreen, refreshRate), void())\
    X(screen, ScreenManagerGetRequestedWidth, int, (), (), -1)                                      \
    X(screen, ScreenManagerGetRequestedHeight, int, (), (), -1)                                     \
    X(screen, ScreenManagerGetRequestedFullScreen, int, (), (), -1)                                 \
    X(screen, ScreenManagerGetRequestedRefreshRate, int, (), (), -1)                                \
    X(screen, ScreenManagerIsFullScreen, bool, (), (), false)                                       \
    X(screen, ScreenManagerGetCurrentRefreshRate, int, (), (), 0)                                   \
    /* NotifyTargetFrameRateChange: the display link adjusts its rate. */                            \
    /* Caller: Application::SetTargetFrameRate. */                                                   \
    X(screen, NotifyTargetFrameRateChange, void, (int frameRate), (frameRate), void())               \
    /* screenshots: waits for the screenshot writer thread to end. Caller: DestroyAllObjects. */     \
    X(screenshots, WaitForScreenshotWriter, void, (), (), void())
// clang-format on

struct PlayerLoopHooks
{
#define VOREL_PLAYER_HOOK_FIELD(group, name, result, parameters, arguments, whenEmpty) result(*name) parameters;
    VOREL_PLAYER_HOOK_LIST(VOREL_PLAYER_HOOK_FIELD)
#undef VOREL_PLAYER_HOOK_FIELD
};

// The one record; every row starts empty.
PlayerLoopHooks& GetPlayerLoopHooks();
// Empties every row (tests; the player never clears rows).
void ClearPlayerLoopHooks();

// The number of rows and each row's name and group, in list order (tests and diagnostics).
enum
{
#define VOREL_PLAYER_HOOK_COUNT(group, name, result, parameters, arguments, whenEmpty) +1
    kPlayerLoopHookCount = 0 VOREL_PLAYER_HOOK_LIST(VOREL_PLAYER_HOOK_COUNT)
#undef VOREL_PLAYER_HOOK_COUNT
};
const char* GetPlayerLoopHookName(int row);
const char* GetPlayerLoopHookGroup(int row);
// True when the row is filled.
bool IsPlayerLoopHookSet(int row);

namespace PlayerHook
{
#define VOREL_PLAYER_HOOK_WRAPPER(group, name, result, parameters, arguments, whenEmpty) \
    inline result name parameters                                                      \
    {                                                                                  \
        const PlayerLoopHooks& hooks = GetPlayerLoopHooks();                           \
        return hooks.name != nullptr ? hooks.name arguments : whenEmpty;               \
    }
VOREL_PLAYER_HOOK_LIST(VOREL_PLAYER_HOOK_WRAPPER)
#undef VOREL_PLAYER_HOOK_WRAPPER
}
