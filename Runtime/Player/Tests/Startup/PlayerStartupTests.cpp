// Start-up and shut-down of the whole engine. The runtime starts once per process, so every case
// runs in a child process of this executable ("--child <mode> <bundle folder>"): the child goes
// through the real start-up on a Data folder the tests wrote, checks what it can see from inside
// (a failed check prints "CHECK FAILED" and makes the exit code non-zero) and prints its console
// lines; the parent test checks the exit status, the console lines and their order.

#include "Runtime/Player/Tests/Startup/PlayerTestData.h"
#include "Classes/PlatformPlayerHooks.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Classes/Input/TouchSlots.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingICallSupport.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Classes/ScreenManager.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/HookOwners/RenderManagerPlayerHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Startup/PlayerStartup.h"
#include "Runtime/ScriptBindings/ResourcesBindings.h"
#include "Platform/Host/UserDefaults.h"

#include "Runtime/AssetBundles/WebStream.h"
#include "Tools/StreamedFilePacker/StreamedFilePacker.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// The component rules' add of a script component (the scripting test support).
Component* AddScriptComponentForTests(GameObject& gameObject, MonoClass* klass, std::string& error);

namespace
{
// ------------------------------------------------------------------------------------------------
// Child side. Everything between RuntimeInitialize and RuntimeCleanup lives in plain buffers or in
// scopes that end before the clean-up: the engine's allocators are gone afterwards.

int s_Failures = 0;

#define STARTUP_CHECK(condition)                                                             \
    do                                                                                        \
    {                                                                                         \
        if (!(condition))                                                                     \
        {                                                                                     \
            ++s_Failures;                                                                     \
            fprintf(stderr, "CHECK FAILED line %d: %s\n", __LINE__, #condition);              \
        }                                                                                     \
    } while (0)

// Log entries the child's main thread hears while its runtime is up.
std::optional<LogRecorder> s_Log;

// A component that takes "OnApplicationQuit" natively; with s_CancelQuit it clears the quit flag
// as a script that cancels the quit does.
int s_QuitMessages = 0;
bool s_CancelQuit = false;

class QuitReceiver : public Component
{
public:
    QuitReceiver(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return ClassID::MeshFilter; }

    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        return new (AllocateObjectRecord(sizeof(QuitReceiver), label)) QuitReceiver(label, mode);
    }
    static void OnQuit(Object*, int, MessageData&)
    {
        ++s_QuitMessages;
        if (s_CancelQuit)
            PlayerHook::InputManagerSetShouldQuit(false);
    }
    static void StaticInitialize()
    {
        RegisterMessageHandler(ClassID::MeshFilter, Messages::OnApplicationQuit, &QuitReceiver::OnQuit, kMessageParamNone);
    }
};

// A behaviour of the first level ("StartObject" in mainData): counts its awake calls and the
// level messages it receives.
int s_ProbeAwakes = 0;
int s_ProbeLevelMessages = 0;

class LevelProbe : public Behaviour
{
public:
    LevelProbe(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    int GetClassID() const override { return ClassID::Light; }
    void AfterLoad(AwakeFromLoadMode mode) override
    {
        Behaviour::AfterLoad(mode);
        ++s_ProbeAwakes;
    }

    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        return new (AllocateObjectRecord(sizeof(LevelProbe), label)) LevelProbe(label, mode);
    }
    static void OnLevelLoaded(Object*, int, MessageData&) { ++s_ProbeLevelMessages; }
    static void StaticInitialize()
    {
        RegisterMessageHandler(ClassID::Light, Messages::OnLevelWasLoaded, &LevelProbe::OnLevelLoaded, kMessageParamInt);
    }
};

void RegisterChildClasses()
{
    RegisterBuiltinAssetStandIns();
    RegisterClassImplementation(
        ClassImplementation{ClassID::Light, sizeof(LevelProbe), &LevelProbe::Produce, &LevelProbe::StaticInitialize, nullptr, nullptr});
    RegisterClassImplementation(
        ClassImplementation{ClassID::MeshFilter, sizeof(QuitReceiver), &QuitReceiver::Produce, &QuitReceiver::StaticInitialize, nullptr, nullptr});
}

struct ChildPaths
{
    std::string bundle;
    std::string data;
};

// RuntimeInitialize with the child's classes, the preferences kept inside the bundle folder.
void StartRuntime(const ChildPaths& paths)
{
    UserDefaults::SetStandardUserDefaultsPath(paths.bundle + "/preferences");
    AddModuleClassRegistrationHook(&RegisterChildClasses);
    RuntimeInitialize();
    RegisterPlatformPlayerHooks();
    s_Log.emplace(LogRecorder::kScriptLogMainThread);
}

void StopRuntime()
{
    s_Log.reset();
    RuntimeCleanup();
}

bool StartScripting(const ChildPaths& paths)
{
    return InitializeScriptingRuntime({paths.data + "/Managed"}, "/etc");
}

// The whole start-up up to the first level.
bool StartPlayer(const ChildPaths& paths)
{
    return StartScripting(paths) && PlayerInitEngineNoGraphics(paths.data, paths.bundle) && PlayerInitEngineGraphics() &&
           (LoadFirstLevel(), true);
}

int CountLoadedManagers()
{
    int count = 0;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        count += GetManagerFromContext(slot) != nullptr;
    return count;
}

// The built-in table after graphics start-up: every row, sorted, with the persistent manager's
// instance IDs, and the lookups of the table of cases.
void CheckBuiltinResourceTable()
{
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    STARTUP_CHECK(manager.IsInitialized());
    STARTUP_CHECK(manager.GetResourcePath() == "Library/vorel default resources");
    const std::vector<BuiltinResourceManager::Resource>& entries = manager.GetResources();
    STARTUP_CHECK(entries.size() == 75);
    PersistentManager* persistent = GetPersistentManagerPtr();
    STARTUP_CHECK(persistent != nullptr);
    for (size_t i = 0; i < entries.size() && persistent; ++i)
    {
        const BuiltinResourceManager::Resource& entry = entries[i];
        STARTUP_CHECK(entry.instanceID != 0);
        STARTUP_CHECK(entry.instanceID == persistent->InstanceIDFromPathAndLocalID("Library/vorel default resources", entry.localID));
        if (i > 0)
        {
            const int order = strcmp(entries[i - 1].name, entry.name);
            STARTUP_CHECK(order < 0 || (order == 0 && entries[i - 1].classID < entry.classID));
        }
    }
    // Class names resolved through the registry, and a few rows by their local IDs.
    struct Row
    {
        const char* name;
        int classID;
        int localID;
    };
    const Row rows[] = {{"Internal-ErrorShader.shader", 48, 17},    {"Soft.psd", 28, 10001},
                        {"Arial.ttf", 21, 10100},                    {"Arial.ttf", 128, 10102},
                        {"Arial.ttf", 28, 10103},                    {"GameSkin/GameSkin.guiskin", 114, 11000},
                        {"GameSkin/slidert humb hover.png", 28, 11012}, {"GameSkin/textfield hover.png", 28, 11026},
                        {"Terrain", 115, 12000},                     {"pyramid.fbx", 43, 10213},
                        {"UserAuthorizationDialog", 115, 11999},     {"UserAuthorization/window.png", 28, 11994}};
    for (const Row& row : rows)
    {
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const BuiltinResourceManager::Resource& e) {
            return strcmp(e.name, row.name) == 0 && e.classID == row.classID;
        });
        STARTUP_CHECK(found != entries.end() && found->localID == row.localID);
    }

    // Lookups: (name, class) -> found object, null silently, or null with the error.
    enum Expect
    {
        kFound,
        kNullSilent,
        kNullWithError
    };
    struct Lookup
    {
        const char* name;
        int classID;
        Expect expect;
    };
    const Lookup lookups[] = {
        {"Arial.ttf", ClassID::Font, kFound},
        {"Arial.ttf", ClassID::Material, kFound},
        {"Arial.ttf", ClassID::Texture2D, kFound},
        {"Arial.ttf", 48, kNullSilent},
        {"Soft.psd", ClassID::Texture, kNullSilent},
        {"arial.ttf", ClassID::Font, kNullSilent},
        {"Arial.tt", ClassID::Font, kNullSilent},
        {"", ClassID::Font, kNullSilent},
        {"icosphere.fbx", ClassID::Mesh, kFound},
        // Listed but not in the file, and listed with an object of an unrelated class.
        {"Soft.psd", ClassID::Texture2D, kNullWithError},
        {"Cube.fbx", ClassID::Mesh, kNullWithError},
    };
    for (const Lookup& lookup : lookups)
    {
        const size_t logsBefore = s_Log->Size();
        Object* object = FindBuiltinResource(lookup.classID, lookup.name);
        if (lookup.expect == kFound)
        {
            STARTUP_CHECK(object != nullptr);
            STARTUP_CHECK(object && object->GetClassID() == lookup.classID && strcmp(object->GetName(), lookup.name) == 0);
            STARTUP_CHECK(s_Log->Size() == logsBefore);
        }
        else
        {
            STARTUP_CHECK(object == nullptr);
            STARTUP_CHECK(s_Log->Size() == logsBefore + (lookup.expect == kNullWithError ? 1 : 0));
            if (lookup.expect == kNullWithError)
            {
                char expected[256];
                snprintf(expected, sizeof(expected), "The resource %s could not be loaded from the resource file!", lookup.name);
                const std::vector<std::string> heard = s_Log->Messages();
                STARTUP_CHECK(!heard.empty() && heard.back() == expected);
            }
        }
    }
    // A found object is the one the table's instance ID names, each time.
    Object* font = FindBuiltinResource(ClassID::Font, "Arial.ttf");
    STARTUP_CHECK(font && FindBuiltinResource(ClassID::Font, "Arial.ttf") == font);
}

// The script call's body: empty path, null type, a class with no such entry.
void CheckGetBuiltinResourceOfType()
{
    MonoClass* objectClass = GetEngineScriptingClass("Object", false);
    STARTUP_CHECK(objectClass != nullptr);
    if (!objectClass)
        return;
    MonoReflectionType* objectType = mono_type_get_object(mono_domain_get(), mono_class_get_type(objectClass));
    bool raised = false;
    try
    {
        GetBuiltinResourceOfType(objectType, "");
    }
    catch (const ScriptingRaise& raise)
    {
        raised = strcmp(raise.GetClassName(), "ArgumentException") == 0 && raise.GetMessage() == "Invalid path";
    }
    STARTUP_CHECK(raised);
    STARTUP_CHECK(GetBuiltinResourceOfType(nullptr, "Arial.ttf") == nullptr);
    STARTUP_CHECK(GetBuiltinResourceOfType(objectType, "Arial.ttf") == nullptr);
    STARTUP_CHECK(GetBuiltinResourceOfType(objectType, "No such resource") == nullptr);
}

void CheckFixedAnswers()
{
    STARTUP_CHECK(GetRuntimePlatform() == 8);
    for (int platform = -1; platform <= 40; ++platform)
        STARTUP_CHECK(IsWebPlayerPlatform(platform) == (platform == 3 || platform == 4 || platform == 5));
    STARTUP_CHECK(!IsWebPlayerPlatform(GetRuntimePlatform()));
    STARTUP_CHECK(SystemInfo::GetSupportsAccelerometer());
    STARTUP_CHECK(SystemInfo::GetSupportsLocationService());
    STARTUP_CHECK(SystemInfo::GetDeviceType() == 1);
}

// After RuntimeInitialize: the loading rows hold the level-loading functions; the rows level
// loading and the quality settings call hold their landed owners' functions, the others are empty
// and answer their stated defaults.
void CheckLoadingHookRows()
{
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    STARTUP_CHECK(hooks.PreloadManagerUpdatePreloading != nullptr);
    STARTUP_CHECK(hooks.ResetLevelState == &ResetLevelState);
    STARTUP_CHECK(hooks.LoadMainDataAndWait != nullptr);
    STARTUP_CHECK(hooks.StopPreloadManager == &StopPreloadManager);
    STARTUP_CHECK(hooks.DeletePreloadManager == &DeletePreloadManager);
    STARTUP_CHECK(hooks.TimeManagerDidLoadLevel == &TimeManagerDidLoadLevel);
    STARTUP_CHECK(hooks.PlayerPrefsGetInt != nullptr && hooks.PlayerPrefsSetInt != nullptr);
    STARTUP_CHECK(hooks.ScreenManagerRequestResolution == &ScreenManagerRequestResolution);
    STARTUP_CHECK(hooks.ScreenManagerGetRequestedWidth != nullptr && hooks.ScreenManagerGetCurrentRefreshRate != nullptr);
    STARTUP_CHECK(hooks.TextureSetAnisoLimit == &Texture::SetAnisoLimit);
    STARTUP_CHECK(hooks.TextureSetMasterTextureLimit == &Texture::SetMasterTextureLimit);
    STARTUP_CHECK(hooks.Texture2DProcessPendingUploads == &Texture2D::ProcessPendingUploads);
    // The text layout cache ages out every frame and is flushed at clean-up and level loads.
    STARTUP_CHECK(hooks.TextMeshGeneratorCollectUnused == &TextMeshGenerator::CollectUnused);
    STARTUP_CHECK(hooks.TextMeshGeneratorFlush == &TextMeshGenerator::Flush);
    STARTUP_CHECK(hooks.GfxDeviceSetMaxBufferedFrames != nullptr && hooks.GfxDeviceGetMaxBufferedFrames != nullptr);
    // The platform's on-screen keyboard; owners not built yet: lightmaps.
    STARTUP_CHECK(hooks.HideOnScreenKeyboard != nullptr);
    // The skinned renderers' frame pass.
    STARTUP_CHECK(hooks.UpdateAllSkinnedMeshes != nullptr);
    STARTUP_CHECK(hooks.ResetPlatformInput == &ResetPlatformInput && hooks.ClearTouchSlots == &ClearTouchSlots);
    // Procedural materials: the rows are filled only while their system exists, which graphics
    // start-up makes (CheckProceduralRows).
    STARTUP_CHECK(hooks.ProceduralMaterialCountLevelLoad == nullptr && hooks.ProceduralMaterialWaitUntilIdle == nullptr);
    STARTUP_CHECK(!PlayerHook::ProceduralMaterialHasPendingWork());
    STARTUP_CHECK(PlayerHook::LightmapSettingsGetLightmapCount(nullptr) == 0);
    STARTUP_CHECK(PlayerHook::LightmapSettingsGetLightmapsMode(nullptr) == 0);
    STARTUP_CHECK(PlayerHook::RendererGetLightmapIndex(nullptr) == 255);
    STARTUP_CHECK(hooks.LODGroupManagerSetLODBias == &LODGroupManagerSetLODBias &&
                  hooks.LODGroupManagerSetMaximumLOD == &LODGroupManagerSetMaximumLOD);
    // The frame's renderer preparation and the two camera passes of the render manager.
    STARTUP_CHECK(hooks.PrepareRenderersForFrame == &PrepareRenderersForFrame);
    STARTUP_CHECK(hooks.RenderManagerPrepareCameras == &RenderManagerRenderOffscreenCameras);
    STARTUP_CHECK(hooks.RenderManagerRenderCameras == &RenderManagerRenderCameras);
    // Without a device the buffered frames stay at one.
    STARTUP_CHECK(PlayerHook::GfxDeviceGetMaxBufferedFrames() == 1);
}

GameObject* FindStartObject()
{
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::GameObject, &objects, false);
    for (Object* object : objects)
        if (strcmp(object->GetName(), "StartObject") == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// After graphics start-up the procedural-material system exists and its five rows are filled; no
// level's materials are waiting.
void CheckProceduralRows()
{
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    STARTUP_CHECK(hooks.ProceduralMaterialUpdate != nullptr && hooks.ProceduralMaterialCountLevelLoad != nullptr &&
                  hooks.ProceduralMaterialHasPendingWork != nullptr && hooks.ProceduralMaterialUpdateStep != nullptr &&
                  hooks.ProceduralMaterialWaitUntilIdle != nullptr);
    STARTUP_CHECK(!PlayerHook::ProceduralMaterialHasPendingWork());
}

int RunRoadChild(const ChildPaths& paths)
{
    StartRuntime(paths);
    CheckLoadingHookRows();
    STARTUP_CHECK(StartScripting(paths));
    STARTUP_CHECK(PlayerInitEngineNoGraphics(paths.data, paths.bundle));
    STARTUP_CHECK(GetApplicationDataPath() == paths.data);
    STARTUP_CHECK(GetPlayerSettingsPtr() != nullptr && GetBuildSettingsPtr() != nullptr);
    // Before graphics start-up the table is empty.
    STARTUP_CHECK(FindBuiltinResource(ClassID::Font, "Arial.ttf") == nullptr);
    STARTUP_CHECK(FindBuiltinResource(48, "Internal-ErrorShader.shader") == nullptr);
    STARTUP_CHECK(!IsGraphicsInitialized());

    STARTUP_CHECK(PlayerInitEngineGraphics());
    STARTUP_CHECK(IsGraphicsInitialized());
    CheckProceduralRows();
    MonoManager* mono = GetMonoManagerPtr();
    STARTUP_CHECK(mono != nullptr && mono->GetLastLoadResult() == 0);
    for (int slot : {0, 1, 2, 5, 7, 8, 10})
        STARTUP_CHECK(GetManagerFromContext(slot) != nullptr);

    PrintConsole("MARK second graphics start-up\n");
    STARTUP_CHECK(InitializeEngineGraphics());
    PrintConsole("MARK end\n");

    // The first level (mode 2) destroys nothing and sends no level message.
    GameObject* early = CreateGameObjectWithComponents("Early", {"Transform"});
    const int earlyID = early ? early->GetInstanceID() : 0;
    LoadFirstLevel();
    STARTUP_CHECK(InstanceIDToObjectNoLock(earlyID) != nullptr);
    GameObject* start = FindStartObject();
    STARTUP_CHECK(start != nullptr && start->IsActiveInHierarchy() && !start->IsPersistent());
    STARTUP_CHECK(start && start->GetComponentCount() == 2);
    STARTUP_CHECK(s_ProbeAwakes == 1);
    STARTUP_CHECK(s_ProbeLevelMessages == 0);
    STARTUP_CHECK(Application::GetLoadedLevel() == 0);
    STARTUP_CHECK(!Application::GetIsLoadingLevel());
    STARTUP_CHECK(GetQualitySettingsPtr() != nullptr && GetQualitySettingsPtr()->GetLevelCount() == 6);
    CheckBuiltinResourceTable();
    CheckGetBuiltinResourceOfType();
    CheckFixedAnswers();

    const int firstFrame = GetGlobalFrameCount();
    for (int frame = 0; frame < 60; ++frame)
        STARTUP_CHECK(PlayerLoop());
    STARTUP_CHECK(GetGlobalFrameCount() == firstFrame + 60);
    STARTUP_CHECK(GetPlayerPause() == kPlayerRunning);

    // A web stream that ran leaves its chunk buffer in the spare pool; the clean-up empties it.
    StreamedFilePackOptions streamOptions;
    const std::vector<unsigned char> streamed =
        PackStreamedFile({{"CAB-startup", std::vector<unsigned char>(3000, 5)}}, streamOptions);
    WebStream* stream = new WebStream(std::string(), 0, 0);
    stream->Retain();
    stream->FeedData(streamed.data(), streamed.size(), 1);
    stream->WaitForWorkerAndUpdate();
    STARTUP_CHECK(stream->IsReady() && !stream->HasError());
    stream->Release();
    STARTUP_CHECK(GetWebStreamSpareChunkCount() > 0);

    STARTUP_CHECK(PlayerCleanup(true, true));
    STARTUP_CHECK(GetWebStreamSpareChunkCount() == 0);
    STARTUP_CHECK(GetPersistentManagerPtr() == nullptr);
    STARTUP_CHECK(CountLoadedManagers() == 0);
    STARTUP_CHECK(!IsScriptingRuntimeStarted());
    StopRuntime();
    return s_Failures;
}

// Start-up on a Data folder whose mainData is missing or unreadable: false, nothing loaded.
int RunRefusedChild(const ChildPaths& paths)
{
    StartRuntime(paths);
    STARTUP_CHECK(!PlayerInitEngineNoGraphics(paths.data, paths.bundle));
    STARTUP_CHECK(GetPlayerSettingsPtr() == nullptr);
    STARTUP_CHECK(GetBuildSettingsPtr() == nullptr);
    StopRuntime();
    return s_Failures;
}

int RunMissingMainDataChild(const ChildPaths& paths)
{
    StartRuntime(paths);
    STARTUP_CHECK(!PlayerInitEngineNoGraphics(paths.data, paths.bundle));
    STARTUP_CHECK(CountLoadedManagers() == 0);
    STARTUP_CHECK(GetPersistentManagerPtr() == nullptr);
    StopRuntime();
    return s_Failures;
}

GameObject* MakeQuitReceiver() { return CreateGameObjectWithComponents("Receiver", {"Transform", "MeshFilter"}); }

// A receiver that clears the quit flag: refused without force (pause back at 0, nothing torn
// down), ignored with force.
int RunQuitChild(const ChildPaths& paths)
{
    StartRuntime(paths);
    STARTUP_CHECK(StartPlayer(paths));
    STARTUP_CHECK(MakeQuitReceiver() != nullptr);
    s_CancelQuit = true;
    STARTUP_CHECK(PlayerLoop());

    STARTUP_CHECK(!PlayerCleanup(true, false));
    STARTUP_CHECK(s_QuitMessages == 1);
    STARTUP_CHECK(GetPlayerPause() == kPlayerRunning);
    STARTUP_CHECK(GetPersistentManagerPtr() != nullptr);
    STARTUP_CHECK(GetPlayerSettingsPtr() != nullptr && GetMonoManagerPtr() != nullptr);
    STARTUP_CHECK(IsScriptingRuntimeStarted());
    // The player goes on running frames after a refused quit.
    STARTUP_CHECK(PlayerLoop());

    STARTUP_CHECK(PlayerCleanup(true, true));
    STARTUP_CHECK(s_QuitMessages == 2);
    STARTUP_CHECK(GetPersistentManagerPtr() == nullptr);
    STARTUP_CHECK(CountLoadedManagers() == 0);
    STARTUP_CHECK(!IsScriptingRuntimeStarted());
    StopRuntime();
    return s_Failures;
}

// Before any manager is loaded the quit asks nobody.
int RunCleanupBeforeLoadChild(const ChildPaths& paths)
{
    StartRuntime(paths);
    STARTUP_CHECK(InitializeEngine());
    STARTUP_CHECK(MakeQuitReceiver() != nullptr);
    s_CancelQuit = true;
    STARTUP_CHECK(PlayerCleanup(true, false));
    STARTUP_CHECK(s_QuitMessages == 0);
    STARTUP_CHECK(GetLiveObjectCount() == 0);
    StopRuntime();
    return s_Failures;
}

int RunWriteDataChild(const ChildPaths& paths)
{
    StartRuntime(paths);
    STARTUP_CHECK(InitializeEngine());
    // The first level: a game object with a transform and the probe behaviour.
    GameObject* start = CreateGameObjectWithComponents("StartObject", {"Transform", "Light"});
    STARTUP_CHECK(start != nullptr && start->GetComponentCount() == 2);
    std::vector<std::pair<int, Object*>> scene;
    if (start && start->GetComponentCount() == 2)
    {
        scene.emplace_back(100, start);
        scene.emplace_back(101, start->GetTransformPtr());
        scene.emplace_back(102, &start->GetComponentAtIndex(1));
    }
    STARTUP_CHECK(WritePlayerTestMainData(paths.data + "/mainData", {"VorelEngine.dll", "", "VorelScriptingTests.dll"},
                                          {"Scenes/Main.scene"}, scene));
    if (start)
        DestroyObjectImmediate(start, false);
    STARTUP_CHECK(WritePlayerTestBuiltinResources(paths.data + "/vorel default resources"));
    CleanupEngine();
    StopRuntime();
    return s_Failures;
}

// ------------------------------------------------------------------------------------------------
// DestroyAllObjects over objects of each kind: which pass removes which object, and whether
// creation is locked at that moment. Deletions are logged by the objects' destructors; the hook
// rows of passes 3 and 8 log markers.

std::vector<std::string>* s_DestroyLog = nullptr;

void LogDestroyEvent(const std::string& event)
{
    if (s_DestroyLog)
        s_DestroyLog->push_back(event);
}

bool ProbeCreationLocked()
{
    bool locked = false;
    std::thread probe([&] { locked = IsObjectCreationLockedByOtherThread(); });
    probe.join();
    return locked;
}

// Logs "<name> deleted" from its destructor.
template<int ID, class Base>
class LoggingObject : public Base
{
public:
    LoggingObject(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    // A manager deleted from its slot reports whether the player settings are still there.
    ~LoggingObject() override
    {
        const bool inSlot = GetManagerFromContext(ManagerSlot::AudioManager) == this;
        LogDestroyEvent(std::string(m_LogName) + " deleted" +
                        (inSlot && GetManagerFromContext(ManagerSlot::PlayerSettings) ? " before the settings" : ""));
    }
    int GetClassID() const override { return ID; }
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        return new (AllocateObjectRecord(sizeof(LoggingObject), label)) LoggingObject(label, mode);
    }
    static ClassImplementation Implementation()
    {
        return ClassImplementation{ID, sizeof(LoggingObject), &Produce, nullptr, nullptr, nullptr};
    }
    char m_LogName[32] = {};
};

// Stands for its game object: logs when the game object's destruction starts, with the lock
// state at that moment, and when it is deleted.
class LoggingComponent : public LoggingObject<ClassID::MeshFilter, Component>
{
public:
    LoggingComponent(MemoryLabel label, ObjectCreationMode mode) : LoggingObject(label, mode) {}
    void WillDestroyGameObject() override
    {
        Component::WillDestroyGameObject();
        LogDestroyEvent(std::string(m_LogName) + " destroying" + (ProbeCreationLocked() ? " locked" : ""));
    }
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        return new (AllocateObjectRecord(sizeof(LoggingComponent), label)) LoggingComponent(label, mode);
    }
    static ClassImplementation Implementation()
    {
        return ClassImplementation{ClassID::MeshFilter, sizeof(LoggingComponent), &Produce, nullptr, nullptr, nullptr};
    }
};

typedef LoggingObject<ClassID::Font, NamedObject> LoggingAsset;                  // an asset
typedef LoggingObject<ClassID::AudioManager, GlobalGameManager> LoggingManager;  // a game manager
typedef LoggingObject<ClassID::MonoScript, NamedObject> LoggingScript;           // a script asset

void RegisterDestroyClasses()
{
    RegisterClassImplementation(LoggingAsset::Implementation());
    RegisterClassImplementation(LoggingComponent::Implementation());
    RegisterClassImplementation(LoggingManager::Implementation());
    RegisterClassImplementation(LoggingScript::Implementation());
}

enum ObjectKind
{
    kGameObject,
    kAsset,
    kScript,
    kManagerOutsideSlots,
    kSlotManager  // in slot 3
};

struct DestroyCase
{
    const char* name;
    ObjectKind kind;
    bool persistent;
    bool dontSave;
};

template<class T>
T* MakeLogging(int classID, const char* name)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    snprintf(object->m_LogName, sizeof(object->m_LogName), "%s", name);
    return object;
}

Object* MakeDestroyCase(const DestroyCase& c)
{
    Object* object = nullptr;
    switch (c.kind)
    {
    case kGameObject:
    {
        GameObject* go = CreateGameObject(c.name, true, c.dontSave ? 4 : 0, {"Transform", "MeshFilter"});
        LoggingComponent* component = static_cast<LoggingComponent*>(go->QueryComponentExactClass(ClassID::MeshFilter));
        snprintf(component->m_LogName, sizeof(component->m_LogName), "%s", c.name);
        object = go;
        break;
    }
    case kAsset: object = MakeLogging<LoggingAsset>(ClassID::Font, c.name); break;
    case kScript: object = MakeLogging<LoggingScript>(ClassID::MonoScript, c.name); break;
    case kManagerOutsideSlots: object = MakeLogging<LoggingManager>(ClassID::AudioManager, c.name); break;
    case kSlotManager:
    {
        // Under an instance ID of a serialized file, so that its detachment can be seen.
        const int id = GetPersistentManagerPtr()->InstanceIDFromPathAndLocalID("detached.assets", 7);
        LoggingManager* manager = static_cast<LoggingManager*>(Object::Produce(ClassID::AudioManager, id, kMemBaseObject, kCreateObjectDefault));
        snprintf(manager->m_LogName, sizeof(manager->m_LogName), "%s", c.name);
        SetManagerPtrInContext(ManagerSlot::AudioManager, manager);
        object = manager;
        break;
    }
    }
    if (c.dontSave)
        object->SetHideFlags(4);
    if (c.persistent)
        Object::SetIsPersistent(*object, true);
    return object;
}

// Hook rows that mark passes 3, 8 and 9 in the log, with the lock state.
void MarkPass(const char* pass) { LogDestroyEvent(std::string(pass) + (ProbeCreationLocked() ? " locked" : "")); }
void MarkPass3() { MarkPass("pass 3"); }
void MarkPass8() { MarkPass("pass 8"); }
void MarkPass9() { MarkPass("pass 9"); }

// The log splits into the groups in order; the order inside a group is free.
bool MatchesGroups(const std::vector<std::string>& log, const std::vector<std::vector<std::string>>& groups)
{
    size_t position = 0;
    for (std::vector<std::string> group : groups)
    {
        if (position + group.size() > log.size())
            return false;
        std::vector<std::string> seen(log.begin() + long(position), log.begin() + long(position + group.size()));
        std::sort(seen.begin(), seen.end());
        std::sort(group.begin(), group.end());
        if (seen != group)
            return false;
        position += group.size();
    }
    return position == log.size();
}

int RunDestroyAllChild(const ChildPaths& paths)
{
    UserDefaults::SetStandardUserDefaultsPath(paths.bundle + "/preferences");
    AddModuleClassRegistrationHook(&RegisterDestroyClasses);
    RuntimeInitialize();
    RegisterPlatformPlayerHooks();
    STARTUP_CHECK(InitializeEngine());
    InitPathNamePersistentManager();
    SetBaseDirectoryString(paths.data);
    GetPlayerLoopHooks().ResetCurrentShaderPass = &MarkPass3;
    GetPlayerLoopHooks().MaterialClearAllPropertySheets = &MarkPass8;
    GetPlayerLoopHooks().WaitForScreenshotWriter = &MarkPass9;
    {
        const DestroyCase cases[] = {
            {"go", kGameObject, false, false},
            {"goDontSave", kGameObject, false, true},
            {"asset", kAsset, false, false},
            {"assetPersistent", kAsset, true, false},
            {"assetDontSave", kAsset, false, true},
            {"scriptDontSave", kScript, false, true},
            {"manager", kManagerOutsideSlots, false, false},
            {"managerDontSave", kManagerOutsideSlots, false, true},
            {"slotManager", kSlotManager, true, false},
        };
        // Expected logs by pass: 1 and 2 (game objects, creation not locked), 3, 4, 5, 6 (the
        // slot manager), 7 (the rest, the player settings among them), 8, 9.
        const std::vector<std::vector<std::string>> expected[2] = {
            {{"go destroying", "go deleted"}, {"goDontSave destroying", "goDontSave deleted"}, {"pass 3 locked"},
             {"asset deleted", "assetPersistent deleted"}, {"assetDontSave deleted", "scriptDontSave deleted"},
             {"slotManager deleted before the settings"}, {"manager deleted", "managerDontSave deleted"}, {"pass 8 locked"}, {"pass 9 locked"}},
            {{"go destroying", "go deleted"}, {"goDontSave destroying", "goDontSave deleted"}, {"pass 3 locked"},
             {"asset deleted", "assetPersistent deleted"}, {"scriptDontSave deleted"},
             {"slotManager deleted before the settings"}, {"manager deleted"}, {"pass 8 locked"}, {"pass 9 locked"}},
        };
        const char* const survivors[2][3] = {{nullptr}, {"assetDontSave", "managerDontSave", nullptr}};
        for (int keep = 0; keep < 2; ++keep)
        {
            std::vector<std::string> log;
            s_DestroyLog = &log;
            std::vector<std::pair<int, const char*>> made;
            for (const DestroyCase& c : cases)
                made.emplace_back(MakeDestroyCase(c)->GetInstanceID(), c.name);
            Object* settings = Object::Produce(ClassID::PlayerSettings, 0, kMemBaseObject, kCreateObjectDefault);
            SetManagerPtrInContext(ManagerSlot::PlayerSettings, settings);
            const int settingsID = settings->GetInstanceID();

            PersistentManager& persistent = *GetPersistentManagerPtr();
            const int slotManagerID = GetManagerFromContext(ManagerSlot::AudioManager)->GetInstanceID();
            STARTUP_CHECK(persistent.InstanceIDFromPathAndLocalID("detached.assets", 7) == slotManagerID);

            DestroyAllObjects(keep == 1);
            s_DestroyLog = nullptr;
            // The slot manager was detached from its file before it was deleted: its place in the
            // file now gets a new instance ID.
            STARTUP_CHECK(persistent.InstanceIDFromPathAndLocalID("detached.assets", 7) != slotManagerID);
            const bool matches = MatchesGroups(log, expected[keep]);
            STARTUP_CHECK(matches);
            if (!matches)
                for (const std::string& line : log)
                    fprintf(stderr, "  keep %d logged: %s\n", keep, line.c_str());
            STARTUP_CHECK(InstanceIDToObjectNoLock(settingsID) == nullptr);
            STARTUP_CHECK(CountLoadedManagers() == 0);
            STARTUP_CHECK(!IsObjectCreationLockedByOtherThread() && !ProbeCreationLocked());

            // The survivors of keepDontSave, by name; then they go too.
            std::vector<Object*> left;
            FindObjectsOfClassID(ClassID::Object, &left, false);
            size_t expectedSurvivors = 0;
            for (const char* const* name = survivors[keep]; *name; ++name)
                ++expectedSurvivors;
            STARTUP_CHECK(left.size() == expectedSurvivors);
            for (Object* object : left)
            {
                bool listed = false;
                for (const char* const* name = survivors[keep]; *name; ++name)
                    for (const std::pair<int, const char*>& entry : made)
                        listed = listed || (entry.first == object->GetInstanceID() && strcmp(entry.second, *name) == 0);
                STARTUP_CHECK(listed);
                DeleteObjectLocked(object);
            }
        }
    }
    CleanupEngine();
    CleanupPersistentManager();
    StopRuntime();
    return s_Failures;
}

// ------------------------------------------------------------------------------------------------
// The first level with a script component: one child writes a mainData whose scene holds a game
// object with the lifecycle-logging script (made on a running player), the next starts on it.

const char kLifecycleNamespace[] = "VorelTests.Lifecycle";

// The rows of the test assembly's lifecycle log, in order.
std::vector<std::string> LifecycleRows()
{
    std::vector<std::string> rows;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* log = manager ? manager->FindClassInAssemblies(kLifecycleNamespace, "EventLog") : nullptr;
    MonoClassField* field = log ? mono_class_get_field_from_name(log, "Rows") : nullptr;
    if (!field)
        return rows;
    MonoObject* list = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), log), field, &list);
    MonoMethod* toArray = list ? mono_class_get_method_from_name(mono_object_get_class(list), "ToArray", 0) : nullptr;
    MonoArray* array = toArray ? reinterpret_cast<MonoArray*>(mono_runtime_invoke(toArray, list, nullptr, nullptr)) : nullptr;
    for (uintptr_t i = 0; array && i < mono_array_length(array); ++i)
    {
        char* text = mono_string_to_utf8(mono_array_get(array, MonoString*, i));
        rows.push_back(text ? text : "");
        mono_free(text);
    }
    return rows;
}

size_t CountRows(const std::vector<std::string>& rows, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& row : rows)
        count += row.compare(0, prefix.size(), prefix) == 0;
    return count;
}

int RunWriteScriptedChild(const ChildPaths& paths)
{
    StartRuntime(paths);
    STARTUP_CHECK(StartScripting(paths));
    RegisterTestInternalCallTable();
    STARTUP_CHECK(PlayerInitEngineNoGraphics(paths.data, paths.bundle) && PlayerInitEngineGraphics());
    LoadFirstLevel();
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->FindClassInAssemblies(kLifecycleNamespace, "Logged") : nullptr;
    STARTUP_CHECK(klass != nullptr);
    GameObject* scripted = CreateGameObjectWithComponents("ScriptedObject", {"Transform"});
    std::string error;
    Component* component = klass ? AddScriptComponentForTests(*scripted, klass, error) : nullptr;
    STARTUP_CHECK(component != nullptr);
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component);
    MonoScript* script = behaviour ? behaviour->GetScript() : nullptr;
    STARTUP_CHECK(script != nullptr);
    if (script)
    {
        const std::vector<std::pair<int, Object*>> scene = {
            {100, scripted}, {101, scripted->GetTransformPtr()}, {102, behaviour}, {103, script}};
        STARTUP_CHECK(WritePlayerTestMainData(paths.data + "/mainData", {"VorelEngine.dll", "", "VorelScriptingTests.dll"},
                                              {"Scenes/Main.scene"}, scene));
    }
    STARTUP_CHECK(PlayerCleanup(true, true));
    StopRuntime();
    return s_Failures;
}

// Start-up on the written mainData: the script component of level 0 gets Awake and OnEnable while
// the level loads, Start before its first update; no level message reaches it.
int RunRoadScriptedChild(const ChildPaths& paths)
{
    StartRuntime(paths);
    // The lifecycle log reads the frame count through a test internal call.
    STARTUP_CHECK(StartScripting(paths));
    RegisterTestInternalCallTable();
    STARTUP_CHECK(PlayerInitEngineNoGraphics(paths.data, paths.bundle) && PlayerInitEngineGraphics());
    LoadFirstLevel();
    std::vector<std::string> rows = LifecycleRows();
    STARTUP_CHECK(CountRows(rows, "Awake Logged") == 1);
    STARTUP_CHECK(CountRows(rows, "OnEnable Logged") == 1);
    STARTUP_CHECK(CountRows(rows, "Start Logged") == 0);
    STARTUP_CHECK(Application::GetLoadedLevel() == 0);
    for (int frame = 0; frame < 2; ++frame)
        STARTUP_CHECK(PlayerLoop());
    rows = LifecycleRows();
    STARTUP_CHECK(CountRows(rows, "Start Logged") == 1);
    STARTUP_CHECK(CountRows(rows, "Update Logged") >= 1);
    STARTUP_CHECK(CountRows(rows, "Awake Logged") == 1);
    if (s_Failures)
        for (const std::string& row : rows)
            fprintf(stderr, "  lifecycle: %s\n", row.c_str());
    STARTUP_CHECK(PlayerCleanup(true, true));
    StopRuntime();
    return s_Failures;
}

int RunChild(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string mode = argv[2];
    ChildPaths paths;
    paths.bundle = argv[3];
    paths.data = paths.bundle + "/Data";
    int failures;
    if (mode == "road")
        failures = RunRoadChild(paths);
    else if (mode == "refused")
        failures = RunRefusedChild(paths);
    else if (mode == "missing-main-data")
        failures = RunMissingMainDataChild(paths);
    else if (mode == "quit")
        failures = RunQuitChild(paths);
    else if (mode == "cleanup-before-load")
        failures = RunCleanupBeforeLoadChild(paths);
    else if (mode == "destroy-all")
        failures = RunDestroyAllChild(paths);
    else if (mode == "write-data")
        failures = RunWriteDataChild(paths);
    else if (mode == "write-scripted")
        failures = RunWriteScriptedChild(paths);
    else if (mode == "road-scripted")
        failures = RunRoadScriptedChild(paths);
    else
    {
        fprintf(stderr, "unknown child mode %s\n", mode.c_str());
        return 2;
    }
    fflush(stdout);
    return failures == 0 ? 0 : 10;
}

// ------------------------------------------------------------------------------------------------
// Parent side.

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

struct ChildResult
{
    int status = -1;  // exit code, or -1 when the child did not exit normally
    std::vector<std::string> lines;
    std::string errors;
};

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

ChildResult RunChildProcess(const std::string& mode, const std::string& bundle)
{
    const std::string out = bundle + ".out", err = bundle + ".err";
    ChildResult result;
    const pid_t pid = fork();
    if (pid == 0)
    {
        FILE* o = freopen(out.c_str(), "w", stdout);
        FILE* e = freopen(err.c_str(), "w", stderr);
        if (!o || !e)
            _exit(3);
        char self[] = "/proc/self/exe";
        char child[] = "--child";
        std::vector<char*> argv = {self, child, const_cast<char*>(mode.c_str()), const_cast<char*>(bundle.c_str()), nullptr};
        execv(self, argv.data());
        _exit(4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.lines = SplitLines(ReadFile(out));
    result.errors = ReadFile(err);
    return result;
}

std::string Describe(const ChildResult& result)
{
    std::string text = "exit " + std::to_string(result.status) + "\n--- console\n";
    for (const std::string& line : result.lines)
        text += line + "\n";
    return text + "--- errors\n" + result.errors;
}

// The position of the first line matching the pattern at or after `from`; -1 when none.
int FindLine(const ChildResult& result, const std::string& pattern, int from = 0)
{
    const std::regex re(pattern);
    for (size_t i = size_t(from); i < result.lines.size(); ++i)
        if (std::regex_match(result.lines[i], re))
            return int(i);
    return -1;
}

bool SanitizerReported(const ChildResult& result)
{
    return result.errors.find("AddressSanitizer") != std::string::npos ||
           result.errors.find("LeakSanitizer") != std::string::npos ||
           result.errors.find("runtime error:") != std::string::npos;
}

const char* ScriptingTestData()
{
    const char* folder = getenv("VOREL_SCRIPTING_TEST_DATA");
    return folder ? folder : VOREL_SCRIPTING_TEST_DATA;
}

class PlayerStartup : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char root[] = "/tmp/vorel-startup-XXXXXX";
        ASSERT_NE(mkdtemp(root), nullptr);
        s_Root = root;
        s_Bundle = MakeBundle("written");
        const ChildResult written = RunChildProcess("write-data", s_Bundle);
        ASSERT_EQ(written.status, 0) << Describe(written);
        s_MainData = ReadFile(s_Bundle + "/Data/mainData");
        ASSERT_GT(s_MainData.size(), 256u);
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        std::filesystem::remove_all(s_Root, ignored);
    }

    // <root>/<name>/Data with the scripting test assemblies in Data/Managed.
    static std::string MakeBundle(const std::string& name)
    {
        const std::string bundle = s_Root + "/" + name;
        std::filesystem::create_directories(bundle + "/Data");
        std::filesystem::create_directory_symlink(std::string(ScriptingTestData()) + "/Managed", bundle + "/Data/Managed");
        return bundle;
    }
    // A bundle whose mainData and built-in file are copies of the written ones.
    static std::string CopyBundle(const std::string& name, const std::string& mainData)
    {
        const std::string bundle = MakeBundle(name);
        WriteFile(bundle + "/Data/mainData", mainData);
        WriteFile(bundle + "/Data/vorel default resources", ReadFile(s_Bundle + "/Data/vorel default resources"));
        return bundle;
    }

    static void ExpectClean(const ChildResult& result)
    {
        EXPECT_EQ(result.status, 0) << Describe(result);
        EXPECT_FALSE(SanitizerReported(result)) << Describe(result);
    }

    static std::string s_Root;
    static std::string s_Bundle;
    static std::string s_MainData;
};

std::string PlayerStartup::s_Root;
std::string PlayerStartup::s_Bundle;
std::string PlayerStartup::s_MainData;

TEST_F(PlayerStartup, TheWholeRoadRunsSixtyFramesAndShutsDownInOrder)
{
    const ChildResult result = RunChildProcess("road", CopyBundle("road", s_MainData));
    ExpectClean(result);
    const int monoPath = FindLine(result, "Mono path\\[0\\] = '.*/road/Data/Managed'");
    const int banner = FindLine(result, "Initialize engine version: 4\\.5\\.1f3 \\([0-9a-f]{12}\\)");
    const int reload = FindLine(result, "Begin MonoManager ReloadAssembly");
    ASSERT_NE(monoPath, -1) << Describe(result);
    ASSERT_NE(banner, -1) << Describe(result);
    ASSERT_NE(reload, -1) << Describe(result);
    // The managers, the scripting manager among them, load after the graphics banner.
    EXPECT_LT(monoPath, banner);
    EXPECT_LT(banner, reload);
    EXPECT_EQ(FindLine(result, "Initialize engine version: .*", banner + 1), -1) << Describe(result);
    // The first level destroys no scene.
    EXPECT_EQ(FindLine(result, "UnloadTime: .*"), -1) << Describe(result);
    // The second graphics start-up prints nothing.
    const int second = FindLine(result, "MARK second graphics start-up");
    ASSERT_NE(second, -1);
    EXPECT_EQ(FindLine(result, "MARK end", second), second + 1) << Describe(result);
}

TEST_F(PlayerStartup, TheFirstLevelsScriptComponentsAwakeEnableAndStart)
{
    const std::string bundle = CopyBundle("scripted", s_MainData);
    ExpectClean(RunChildProcess("write-scripted", bundle));
    const ChildResult result = RunChildProcess("road-scripted", bundle);
    ExpectClean(result);
    EXPECT_EQ(FindLine(result, "UnloadTime: .*"), -1) << Describe(result);
}

TEST_F(PlayerStartup, AMissingMainDataStopsBeforeAnyManagerExists)
{
    const ChildResult result = RunChildProcess("missing-main-data", MakeBundle("missing"));
    ExpectClean(result);
    EXPECT_NE(FindLine(result, "No mainData file was found, quitting player!"), -1) << Describe(result);
    EXPECT_EQ(FindLine(result, "Initialize engine version.*"), -1);
}

TEST_F(PlayerStartup, TruncatedOrFlippedMainDataIsRefusedWithTheReadersError)
{
    std::vector<std::pair<std::string, std::string>> copies;
    for (size_t size = 0; size < s_MainData.size(); size += 64)
        copies.emplace_back("truncated" + std::to_string(size), s_MainData.substr(0, size));
    std::string flipped = s_MainData;
    flipped[4] = char(flipped[4] ^ 0xFF);  // the file size's high byte
    copies.emplace_back("flipped", flipped);
    for (const auto& copy : copies)
    {
        SCOPED_TRACE(copy.first);
        const ChildResult result = RunChildProcess("refused", CopyBundle(copy.first, copy.second));
        ExpectClean(result);
        EXPECT_NE(FindLine(result, "PlayerInitEngineNoGraphics settings: Could\\.\\.\\.\\.\\. not preload global game manager #0   i=0"), -1)
            << Describe(result);
    }
}

TEST_F(PlayerStartup, AScriptThatCancelsTheQuitIsHeardUnlessTheQuitIsForced)
{
    ExpectClean(RunChildProcess("quit", CopyBundle("quit", s_MainData)));
}

TEST_F(PlayerStartup, CleanupBeforeAnyManagerIsLoadedSendsNoQuitMessage)
{
    ExpectClean(RunChildProcess("cleanup-before-load", MakeBundle("early")));
}

TEST_F(PlayerStartup, DestroyAllObjectsRemovesEachKindInItsPass)
{
    ExpectClean(RunChildProcess("destroy-all", MakeBundle("destroy")));
}
}

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "--child") == 0)
        return RunChild(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
