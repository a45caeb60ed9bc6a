#include "Runtime/Startup/PlayerHookOwners.h"

#include "Runtime/AssetBundles/AssetBundlePlayerHooks.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Player/HookOwners/CameraPlayerHooks.h"
#include "Runtime/Player/HookOwners/GfxDevicePlayerHooks.h"
#include "Runtime/Player/HookOwners/GLESPlayerHooks.h"
#include "Runtime/Player/HookOwners/MeshPlayerHooks.h"
#include "Runtime/Player/HookOwners/RenderManagerPlayerHooks.h"
#include "Runtime/Player/HookOwners/RendererScenePlayerHooks.h"
#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Camera/CameraEffectsRegistration.h"
#include "Runtime/Camera/CameraRenderRegistration.h"
#include "Runtime/Camera/RenderLoops/ForwardLoopShadows.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Player/HookOwners/MaterialPlayerHooks.h"
#include "Runtime/Player/HookOwners/LightingPlayerHooks.h"
#include "Runtime/Player/HookOwners/RendererPlayerHooks.h"
#include "Runtime/Player/HookOwners/TextPlayerHooks.h"
#include "Runtime/IMGUI/IMGUIRegistration.h"
#include "Runtime/ScriptBindings/AssetBundleBindings.h"
#include "Runtime/ScriptBindings/CursorManager.h"
#include "Runtime/ScriptBindings/GLBindings.h"
#include "Runtime/ScriptBindings/NetworkScriptBridge.h"
#include "Runtime/ScriptBindings/ScriptRandom.h"
#endif
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Player/HookOwners/ShaderPlayerHooks.h"
#include "Runtime/Player/HookOwners/TexturePlayerHooks.h"
#include "Runtime/Startup/ProceduralMaterialServices.h"

namespace
{
// The quit flag reads "quitting allowed" while no input manager exists.
bool InputManagerShouldQuitHook()
{
    const InputManager* manager = GetInputManagerPtr();
    return manager ? manager->GetQuitRequested() : true;
}

Vector2f InputManagerMousePositionHook()
{
    return GetInputManagerPtr() ? GetMousePosition() : Vector2f(-1.0f, -1.0f);
}

bool SRGBCapabilityHook() { return PlayerHook::GraphicsCapsHasSRGBReadWrite(); }
}

void RegisterPlayerManagerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.TimeManagerUpdate = &UpdateTimeManager;
    hooks.TimeManagerStepFixed = &StepFixedTime;
    hooks.TimeManagerGetTimeScale = &GetTimeScale;
    hooks.TimeManagerResetTime = &ResetTime;
    hooks.TimeManagerSetFirstFrameAfterPause = &MarkTimePauseChange;
    hooks.TimeManagerDidLoadLevel = &TimeManagerDidLoadLevel;
    hooks.InputManagerUpdate = &UpdateInputManager;
    hooks.InputManagerEndFrame = &EndInputFrame;
    hooks.InputManagerResetInput = &ResetInput;
    hooks.InputManagerGetTextFieldInput = &GetTextFieldInput;
    hooks.InputManagerGetMousePosition = &InputManagerMousePositionHook;
    hooks.InputManagerGetShouldQuit = &InputManagerShouldQuitHook;
    hooks.InputManagerSetShouldQuit = &SetQuitRequested;
    // The events queued during the frame are gone at its end.
    hooks.ProcessInputEventQueue = &ClearInputEventQueue;
    // The active colour space asks the device's capability through its row.
    SetSRGBCapabilityQuery(&SRGBCapabilityHook);
}

void RegisterPlayerHookOwners()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPlayerManagerHooks();
    RegisterLevelLoadingPlayerHooks();
    RegisterGfxDevicePlayerHooks();
    RegisterShaderPlayerHooks();
    RegisterRendererScenePlayerHooks();
    RegisterRenderManagerPlayerHooks();
    // The particle systems' frame: begin, end and the job synchronisation.
    RegisterParticlePlayerHooks();
#if VOREL_WITH_SCRIPTING_RUNTIME
    // Shader assets take the shader rows over (the class clean-up unloads the error shader first).
    RegisterMaterialPlayerHooks();
    // Additive level loads shift the renderers' lightmap indices.
    RegisterRendererPlayerHooks();
    // Quality values for the lights; the lightmap rows of additive level loads.
    RegisterLightingPlayerHooks();
    // Cached text layouts age out every frame and are flushed at clean-up and level loads.
    RegisterTextPlayerHooks();
    // The compatibility check of asset bundles asks the script classes for their hashes.
    RegisterAssetBundleScriptingHooks();
    // The script generator is seeded from the clock before the first script runs.
    RegisterScriptRandomStartupCallback();
    // The script GL matrix stacks start with the identity at depth 1.
    RegisterGLMatrixStackStartupCallback();
    // The player settings hand their default cursor to the cursor state.
    RegisterCursorPlayerHooks();
    // Network views reach scripts: arriving RPCs, script state, "OnNetworkInstantiate"; every
    // [RPC] method name becomes an RPC name of the network manager's peer.
    RegisterNetworkScriptHooks();
    // Every OnGUI call runs inside a GUI pass; the GUI manager dispatches events and repaints.
    RegisterGUIManagerHooks();
    // The render manager culls and draws its cameras; image effects reach their camera.
    RegisterCameraRenderHooks();
    // Cameras of the forward path draw with the forward loop, those of path 0 with the vertex-lit one.
    RegisterForwardRenderLoop();
    RegisterVertexLitRenderLoop();
    RegisterForwardShadowHooks();
    // Path 2 draws with the pre-pass loop where the device supports deferred lighting.
    RegisterPrePassRenderLoop();
    // The camera render's skybox, image-filter, shadow-culling and shadow rows.
    RegisterCameraEffectHooks();
    // The procedural-material system's player rows, game time and output cache.
    RegisterProceduralMaterialServices();
#endif
    RegisterTexturePlayerHooks();
    RegisterMeshPlayerHooks();
    RegisterCameraPlayerHooks();
    RegisterGlesPlayerHooks();
    RegisterAssetBundlePlayerHooks();
    RegisterScreenshotPlayerHooks();
}
