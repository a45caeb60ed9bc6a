#include "Runtime/Startup/PlayerStartup.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/WebStream.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Core/Version.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Startup/PlayerHookOwners.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/Texture.h"

#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Animator/AnimatorClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsRegistration.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/GUI/GUIRegistration.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Camera/SceneSettings.h"
#if VOREL_WITH_TERRAIN_MODULE
#include "Runtime/Terrain/WindZone.h"
#endif
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#endif

#include <cstdlib>
#include <vector>

namespace
{
bool s_RuntimeInitialized = false;
bool s_GraphicsInitialized = false;
std::string s_ApplicationDataPath;

// The hide-flag bit of objects that are never saved (flag-word bit 17).
const uint32_t kDontSaveFlagBit = 1u << 17;

bool IsDontSave(const Object& object) { return (object.GetFlagWord() & kDontSaveFlagBit) != 0; }

// The instance IDs of every live object; each pass of DestroyAllObjects takes a fresh list and
// looks every ID up again, since destroying one object may destroy others.
std::vector<int> AllObjectIDs()
{
    std::vector<int> ids;
    FindObjectIDsOfClassID(ClassID::Object, &ids, true);
    return ids;
}

template<class Visit>
void ForEachLiveObject(Visit visit)
{
    for (int id : AllObjectIDs())
        if (Object* object = InstanceIDToObjectNoLock(id))
            visit(*object);
}

bool KeptWhenDontSave(const Object& object)
{
    return !(object.IsDerivedFromClassID(ClassID::MonoBehaviour) || object.IsDerivedFromClassID(ClassID::MonoScript) ||
             object.IsDerivedFromClassID(ClassID::AssetBundle));
}

void RuntimeCleanupAtExit() { RuntimeCleanup(); }
}

void RuntimeInitialize()
{
    if (s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = true;
    Thread::SetMainThread();
    ThreadInitializeMemory();

    // The pool registry exists before any other start-up function and is released last.
    AddStaticInitCleanupCallbacks(&StaticMemoryPoolsInitialize, &StaticMemoryPoolsCleanup, -1);
    RegisterObjectModelStartupCallbacks();
    RegisterBuiltinResourceCallbacks();
    RegisterInputEventQueueCallbacks();
#if VOREL_WITH_SCRIPTING_RUNTIME
    // The curve binding caches: the legacy animation's type trees, the animator's field caches.
    RegisterAnimationBindingCallbacks();
#endif
    RegisterPlayerHookOwners();
    RunStaticInitCallbacks();
    atexit(&RuntimeCleanupAtExit);
}

void RuntimeCleanup()
{
    if (!s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = false;
    RunStaticCleanupCallbacks();
    std::string().swap(s_ApplicationDataPath);
    ClearBaseDirectoryString();
    GetMemoryManager().FrameMaintenance(true);
    ThreadCleanupMemory();
}

bool IsRuntimeInitialized() { return s_RuntimeInitialized; }

const std::string& GetApplicationDataPath() { return s_ApplicationDataPath; }

void LoadBuiltinResourceFiles(const std::string& bundleFolder) { RegisterBuiltinResourcePaths(bundleFolder); }

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder)
{
    const std::string mainDataPath = AppendPathName(dataFolder, "mainData");
    if (!IsFileCreated(mainDataPath))
    {
        PrintConsole("The Data folder \"%s\" holds no mainData file\n", dataFolder.c_str());
        PrintConsole("No mainData file was found, quitting player!\n");
        return false;
    }
    InitPathNamePersistentManager();
    s_ApplicationDataPath = dataFolder;
    SetBaseDirectoryString(dataFolder);
    LoadBuiltinResourceFiles(bundleFolder);
    if (!InitializeEngine())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    std::string error;
    PreloadGlobalGameManagers(error, "mainData");
    if (!error.empty())
    {
        // A file the reader refuses whole gives no manager at all: say which file and why.
        std::vector<SerializedObjectInfo> objects;
        GetPersistentManager().Lock();
        const bool readable = GetPersistentManager().GetSerializedFileObjects("mainData", objects);
        GetPersistentManager().Unlock();
        if (!readable)
            PrintConsole("\"%s\" cannot be read: it is truncated or not a serialized file (%lld bytes)\n",
                         mainDataPath.c_str(), (long long)GetFileLength(mainDataPath));
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool InitializeEngine()
{
    SetObjectModelMainThread();
    // Every landed subsystem that implements classes adds its registration hook before the
    // registry is built.
    RegisterPlayerManagerClasses();
    RegisterTextureClasses();
    RegisterMeshClass();
    RegisterCameraClasses();
    RegisterAssetBundleClasses();
    RegisterParticleSystemClasses();
    RegisterNetworkManagerClass();
#if VOREL_WITH_SCRIPTING_RUNTIME
    static bool scriptingClassesAdded = false;
    if (!scriptingClassesAdded)
    {
        scriptingClassesAdded = true;
        AddModuleClassRegistrationHook(&RegisterScriptingClasses);
    }
    RegisterMaterialClasses();
    RegisterProceduralMaterialClasses();
    RegisterRendererClasses();
    RegisterLightingClasses();
    RegisterLineAndTrailRendererClasses();
    RegisterSkyboxClass();
    RegisterSceneSettingsClasses();
#if VOREL_WITH_TERRAIN_MODULE
    RegisterWindZoneClass();
#endif
    RegisterFontClass();
    RegisterTextMeshClass();
    RegisterGUIClasses();
    RegisterSceneRenderingClasses();
    // The clip classes and the legacy component come with the animation module's row; the
    // Animation class start-up installs the clip's state hook.
    RegisterAnimatorClasses();
    SetSpriteRendererSpriteQuery([](Component& renderer) -> Sprite* {
        return renderer.GetClassID() == ClassID::SpriteRenderer ? static_cast<SpriteRenderer&>(renderer).GetSprite().Get()
                                                                : nullptr;
    });
    SetFontFrameCounterFunction(&GetGlobalFrameCount);
#endif
    InitializeObjectModel();
#if VOREL_WITH_SCRIPTING_RUNTIME
    InstallScriptingObjectHooks();
#endif

    PlayerHook::RenderBufferManagerStaticInitialize();
    PlayerHook::InitializeScreenManager();
    PlayerHook::InitGUIManager();

    RunClassStaticInitializers();
    return true;
}

std::string GetEngineVersionText()
{
    return std::string(GetVorelEngineVersion()) + " (" + GetVorelBuildIdentifier() + ")";
}

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s\n", GetEngineVersionText().c_str());
    CreateJobScheduler();
    PlayerHook::InitShaderRuntime();
    InitializeObjectModelGraphics();
    InitializeBuiltinResources();
    PlayerHook::ShaderInitializeClass();
    s_GraphicsInitialized = true;
    CallbackSlots::CallAll(GetCallbackSlotTable(kCallbacksEndOfGraphicsStartup));
    return true;
}

bool IsGraphicsInitialized() { return s_GraphicsInitialized; }

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const char* gpuError = PlayerHook::VerifyGPUSupport();
    if (gpuError && gpuError[0])
    {
        PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", gpuError);
        return false;
    }
    PlayerHook::SendHardwareStats();
    std::string error;
    PlayerLoadGlobalManagers(error, "mainData");
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    PlayerHook::GUIStyleSetDefaultFont(nullptr);
    return true;
}

void LoadFirstLevel()
{
    PlayerHook::ResetLevelState(0);
    {
        AwakeQueue queue;
        queue.Init(kMemBaseObject);
        BindGlobalManagersToContext(queue);
    }
    PlayerHook::LoadMainDataAndWait();
    PlayerHook::TimeManagerResetTime();
}

bool PrepareQuit(bool forceQuit)
{
    if (!GetManagerFromContext(ManagerSlot::PlayerSettings))
        return true;
    PlayerHook::InputManagerSetShouldQuit(true);
    MessageData none;
    SendMessageToAllActiveGameObjects(Messages::OnApplicationQuit, none);
    if (!forceQuit && !PlayerHook::InputManagerGetShouldQuit())
        return false;

    if (IAudio* audio = GetAudioModule())
        audio->StopVideoTextures();
    const int networkSlots[2] = {ManagerSlot::NetworkManager, ManagerSlot::MasterServerInterface};
    for (int slot : networkSlots)
        if (Object* manager = GetManagerFromContext(slot))
            static_cast<GameManager*>(manager)->BeforeQuit();

    PlayerHook::ScreenManagerSetShowCursor(true);
    PlayerHook::ScreenManagerSetCursorInside(false);
    PlayerHook::ScreenManagerSetLockCursor(false);
    PlayerHook::ScreenManagerSetAllowCursorLock(false);

    PlayerHook::StopPreloadManager();
    return true;
}

bool PlayerCleanup(bool cleanupEngine, bool forceQuit)
{
    StorePlayerPauseState(kPlayerPausedBySystem);
    if (!PrepareQuit(forceQuit))
    {
        StorePlayerPauseState(kPlayerRunning);
        return false;
    }
    PlayerHook::DeletePreloadManager();
    PlayerHook::PlayerPrefsSync();
    PlayerHook::ClearTouchSlots();
    if (cleanupEngine)
    {
        CleanupEngine();
#if VOREL_WITH_SCRIPTING_RUNTIME
        DrainDeferredReleases();
        CleanupScriptingRuntime();
        DrainDeferredReleases();
#endif
    }
    CleanupPersistentManager();
    PlayerHook::ReleaseHardwareStatsDownload();
    // The spare chunks and the shared LZMA dictionary, once no bundle holds a web stream.
    CleanupWebStreams();
    return true;
}

void CleanupEngine()
{
    if (PlayerHook::GfxDeviceExists())
        PlayerHook::GfxDeviceFinishRendering();
    PlayerHook::TextMeshGeneratorFlush();
    DestroyAllObjects(false);

    // The message-handler lists and every class's clean-up hook.
    CleanupObjectModel();
    PlayerHook::ShaderCleanupClass();
    PlayerHook::RenderBufferManagerStaticCleanup();
    PlayerHook::CleanupGUIManager();
    DestroyJobScheduler();
    PlayerHook::ReleaseScreenManager();
}

void DestroyAllObjects(bool keepDontSave)
{
    // 1 and 2: game objects that are neither persistent nor do-not-save, then every other
    // game object that is not persistent.
    ForEachLiveObject([](Object& object) {
        if (object.GetCachedClassID() == ClassID::GameObject && !object.IsPersistent() && !IsDontSave(object))
            DestroyObjectImmediate(&object, false);
    });
    ForEachLiveObject([](Object& object) {
        if (object.GetCachedClassID() == ClassID::GameObject && !object.IsPersistent())
            DestroyObjectImmediate(&object, false);
    });

    // 3: nothing may be created from here to the end.
    LockObjectCreation();
    PlayerHook::TextMeshGeneratorFlush();
    PlayerHook::RenderBufferManagerReleaseAll();
    PlayerHook::ResetCurrentShaderPass();

    // 4 and 5: everything but the managers; the do-not-save objects wait for the next pass, where
    // with keepDontSave only behaviours, script assets and asset bundles among them go.
    ForEachLiveObject([](Object& object) {
        if (!object.IsDerivedFromClassID(ClassID::GameManager) && !IsDontSave(object))
            DeleteObjectUnlocked(&object);
    });
    ForEachLiveObject([keepDontSave](Object& object) {
        if (object.IsDerivedFromClassID(ClassID::GameManager))
            return;
        if (!keepDontSave || !IsDontSave(object) || !KeptWhenDontSave(object))
            DeleteObjectUnlocked(&object);
    });

    // 6: the managers of slots 21 down to 1; the player settings go with the rest.
    for (int slot = kManagerSlotCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerFromContext(slot);
        if (!manager)
            continue;
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 1);
        DeleteObjectUnlocked(manager);
        SetManagerPtrInContext(slot, nullptr);
    }

    // 7: whatever is left.
    ForEachLiveObject([keepDontSave](Object& object) {
        if (!(keepDontSave && IsDontSave(object)))
            DeleteObjectUnlocked(&object);
    });

    // 8 and 9.
    PlayerHook::MaterialClearAllPropertySheets();
    PlayerHook::WaitForScreenshotWriter();
    UnlockObjectCreation();
}
