#include "Runtime/Player/LevelLoading.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Persistence/UnloadUnusedAssets.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/QualitySettings.h"

#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
extern "C" void mono_gc_collect(int generation);
extern "C" int mono_gc_max_generation(void);
#endif

#include <algorithm>
#include <chrono>
#include <set>

namespace
{
LevelState s_LevelState;

// Hide-flag value of objects that are never saved (flag-word bit 17).
const int kDontSaveHideFlag = 4;

bool LevelIsDontSave(const Object& object) { return (object.GetHideFlags() & kDontSaveHideFlag) != 0; }

const char* LightmapsModeName(int mode)
{
    switch (mode)
    {
    case 0: return "Single Lightmaps";
    case 1: return "Dual Lightmaps";
    case 2: return "Directional Lightmaps";
    case 3: return "RNM";
    default: return "Unknown";
    }
}

// The steps of PostLevelLoad from the physics manager's after-load on (start-up shares them).
void PostLevelLoadManagerSteps()
{
    if (Object* physics = GetManagerFromContext(ManagerSlot::PhysicsManager))
        physics->AfterLoad(kAwakeDefault);
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(16);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

void CollectManagedHeap()
{
#if VOREL_WITH_SCRIPTING_RUNTIME
    if (IsScriptingRuntimeStarted())
        mono_gc_collect(mono_gc_max_generation());
#endif
}

bool LevelFileExists(const std::string& path)
{
    FilePersistentManager* persistent = GetPersistentManagerIfCreated();
    return persistent && IsFileCreated(persistent->RemapPath(path));
}

bool IsTerrainScriptBehaviour(Object& object)
{
#if VOREL_WITH_SCRIPTING_RUNTIME
    if (!object.IsDerivedFromClassID(ClassID::MonoBehaviour))
        return false;
    Object* terrain = FindBuiltinResource(ClassID::MonoScript, "Terrain");
    MonoScript* script = static_cast<MonoBehaviour&>(object).GetScript();
    return terrain && script && reinterpret_cast<Object*>(script) == terrain;
#else
    (void)object;
    return false;
#endif
}

void ShiftLevelLightmapIndices(AwakeQueue& queue, int offset)
{
    if (offset == 0)
        return;
    for (const AwakeQueue::Entry& entry : queue.GetBucket(4))
    {
        Object* object = InstanceIDToObjectNoLock(entry.instanceID);
        if (!object || !object->IsDerivedFromClassID(ClassID::Renderer))
            continue;
        const int index = PlayerHook::RendererGetLightmapIndex(object);
        if (index < 254)
            PlayerHook::RendererSetLightmapIndex(object, index + offset);
    }
    for (const AwakeQueue::Entry& entry : queue.GetBucket(7))
    {
        Object* object = InstanceIDToObjectNoLock(entry.instanceID);
        if (!object || !IsTerrainScriptBehaviour(*object))
            continue;
        MessageData data(kMessageParamInt, offset);
        SendMessageToObject(*object, Messages::ShiftLightmapIndex, data);
    }
}

// The rows this subsystem fills.
void LoadMainDataAndWaitHook() { LoadMainDataAndWait(); }
void UpdatePreloadingHook() { GetPreloadManager().UpdatePreloading(); }
}

void LevelState::Reset(int levelIndex)
{
    std::vector<int>().swap(dontDestroyOnLoad);
    loadedLevel = levelIndex;
    isStreamedLevel = false;
    loadedLevelName.clear();
    pendingStreamedLevelName.clear();
}

LevelState& GetLevelState() { return s_LevelState; }
void ResetLevelState(int levelIndex) { s_LevelState.Reset(levelIndex); }

VOREL_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
VOREL_IMPLEMENT_CLASS(PreloadData, nullptr, nullptr, nullptr)

PreloadLevelOperation::PreloadLevelOperation() : m_AllowSceneActivation(true), m_ProgressLive(false)
{
    awakeQueue.Init(kMemBaseObject);
}

float PreloadLevelOperation::GetProgress()
{
    if (m_ProgressLive.load(std::memory_order_acquire))
    {
        const float total = m_LoadingProgress.totalItems.load(std::memory_order_relaxed);
        const float finished = m_LoadingProgress.finishedItems.load(std::memory_order_relaxed);
        return total > 0.0f ? 0.9f * std::min(finished / total, 1.0f) : 0.0f;
    }
    return PreloadManagerOperation::GetProgress();
}

void PreloadLevelOperation::ChooseLevelObjects(std::vector<int32_t>& pathIDs)
{
    FilePersistentManager& persistent = GetPersistentManager();
    std::vector<SerializedObjectInfo> objects;
    persistent.Lock();
    const bool readable = persistent.GetSerializedFileObjects(levelPath, objects);
    persistent.Unlock();
    // The reader refuses a missing, truncated or damaged file without a word of its own.
    if (!readable)
        VOREL_ERROR(FormatString("The level file '%s' could not be read: it is missing, truncated or damaged.",
                                 levelPath.c_str()));
    const bool additive = mode == kLoadLevelAdditive || mode == kLoadLevelAdditiveAlt;
    for (const SerializedObjectInfo& info : objects)
    {
        if (IsDerivedFrom(info.classID, ClassID::GlobalGameManager))
            continue;
        if (IsDerivedFrom(info.classID, ClassID::LevelGameManager) && additive && info.classID != ClassID::LightmapSettings)
            continue;
        pathIDs.push_back(info.localIdentifier);
    }
}

void PreloadLevelOperation::Perform()
{
    FilePersistentManager& persistent = GetPersistentManager();
    PlayerHook::ProceduralMaterialCountLevelLoad();

    if (!sharedAssetsPath.empty() && (persistent.IsStreamLoaded(sharedAssetsPath) || LevelFileExists(sharedAssetsPath)))
    {
        const int id = persistent.InstanceIDFromPathAndLocalID(sharedAssetsPath, 1);
        Object* object = InstanceIDToObjectThreadSafe(id);
        if (!object)
            object = persistent.LoadObjectThreaded(id);
        if (object && object->GetClassID() == ClassID::PreloadData)
        {
            const std::vector<PPtr<Object>>& assets = static_cast<PreloadData*>(object)->m_Assets;
            preloadInstanceIDs.clear();
            for (const PPtr<Object>& asset : assets)
                preloadInstanceIDs.push_back(asset.GetInstanceID());
        }
    }

    std::vector<int32_t> pathIDs;
    if (!levelPath.empty())
        ChooseLevelObjects(pathIDs);

    LoadingProgress& progress = m_LoadingProgress;
    progress.AddTotal(float(preloadInstanceIDs.size() + pathIDs.size()));
    m_ProgressLive.store(true, std::memory_order_release);

    persistent.LoadObjectsThreaded(preloadInstanceIDs.data(), preloadInstanceIDs.size(), &progress);
    if (!levelPath.empty())
    {
        if (!sharedAssetsPath.empty() && (persistent.IsStreamLoaded(sharedAssetsPath) || LevelFileExists(sharedAssetsPath)))
        {
            // A shared-assets file that is there but refused is reported like a refused level file:
            // the level would otherwise go on without its assets in silence.
            std::vector<SerializedObjectInfo> sharedObjects;
            persistent.Lock();
            const bool readable = persistent.GetSerializedFileObjects(sharedAssetsPath, sharedObjects);
            persistent.Unlock();
            if (readable)
                persistent.LoadFileCompletelyThreaded(sharedAssetsPath, nullptr, nullptr, -1, false, &progress);
            else
                VOREL_ERROR(FormatString("The level file '%s' could not be read: it is missing, truncated or damaged.",
                                         sharedAssetsPath.c_str()));
        }
        persistent.AllowIntegrationAndWait();
        persistent.Lock();
        if (!pathIDs.empty())
        {
            // Scene objects get instance IDs of their own: they are not persistent, so the next
            // scene change destroys them.
            std::vector<int> instanceIDs(pathIDs.size(), 0);
            persistent.LoadFileCompletelyThreaded(levelPath, pathIDs.data(), instanceIDs.data(), int(pathIDs.size()), true,
                                                  &progress);
        }
        persistent.MoveThreadedObjectsToAwakeQueue(awakeQueue);
        persistent.Unlock();
        PlayerHook::ProceduralMaterialWaitUntilIdle(&m_LoadingProgress);
        SetProgress(0.9f);
        m_ProgressLive.store(false, std::memory_order_release);
    }
    else
    {
        persistent.AllowIntegrationAndWait();
        PlayerHook::ProceduralMaterialWaitUntilIdle(&m_LoadingProgress);
        m_ProgressLive.store(false, std::memory_order_release);
        MarkDone();
    }
}

void PreloadLevelOperation::IntegrateMainThread()
{
    PlayerHook::Texture2DProcessPendingUploads();
    switch (mode)
    {
    case kLoadLevel: LoadLevelMainThread(); break;
    case kLoadLevelAdditive:
    case kLoadLevelAdditiveAlt: IntegrateAdditiveLevel(); break;
    case kLoadMainData: IntegrateMainData(); break;
    default: break;
    }
    std::vector<int>().swap(preloadInstanceIDs);
    awakeQueue.Init(kMemBaseObject);
    MarkDone();
}

void PreloadLevelOperation::LoadLevelMainThread()
{
    PlayerHook::HideOnScreenKeyboard();

    // The kept objects and everything they own; kept IDs whose object is gone are dropped.
    std::vector<int>& kept = s_LevelState.dontDestroyOnLoad;
    std::set<int32_t> collected;
    for (size_t i = 0; i < kept.size();)
    {
        Object* object = InstanceIDToObjectNoLock(kept[i]);
        if (object)
        {
            CollectReferencedObjects(*object, collected);
            ++i;
        }
        else
        {
            kept[i] = kept.back();
            kept.pop_back();
        }
    }
    std::vector<int32_t> marked;
    for (int32_t id : collected)
    {
        Object* object = InstanceIDToObjectNoLock(id);
        if (object && !LevelIsDontSave(*object))
        {
            object->SetHideFlags(object->GetHideFlags() | kDontSaveHideFlag);
            marked.push_back(id);
        }
    }

    if (IAudio* audio = GetAudioModule())
        audio->ResetVideoTexturesForLevelLoad();
    DestroyWorld();

    // By instance ID: a kept object below a destroyed parent went with it.
    for (int32_t id : marked)
        if (Object* object = InstanceIDToObjectNoLock(id))
            object->SetHideFlags(object->GetHideFlags() & ~kDontSaveHideFlag);

    s_LevelState.loadedLevel = levelIndex;
    s_LevelState.isStreamedLevel = false;
    if (levelIndex < 0)
    {
        s_LevelState.isStreamedLevel = true;
        s_LevelState.loadedLevelName = s_LevelState.pendingStreamedLevelName;
        s_LevelState.pendingStreamedLevelName.clear();
    }

    LoadLevelObjects();

    MessageData data(kMessageParamInt, levelIndex);
    SendMessageToAllActiveGameObjects(Messages::OnLevelWasLoaded, data);
    CallbackSlots::CallAll(GetCallbackSlotTable(kCallbacksAfterLevelLoaded));
    PlayerHook::TimeManagerDidLoadLevel();
}

void PreloadLevelOperation::LoadLevelObjects()
{
    PlayerHook::ResetPlatformInput();
    RegisterAwakeQueueInstanceIDs(awakeQueue);
    BindGlobalManagersToContext(awakeQueue);
    AwakeLevelObjects();
    PostLevelLoad();
}

void PreloadLevelOperation::AwakeLevelObjects()
{
    FilePersistentManager& persistent = GetPersistentManager();
    if (!persistent.IsStreamPathRegistered(levelPath))
        persistent.UnloadStream(levelPath);
    persistent.AwakeThreadedQueue(awakeQueue);
}

void PreloadLevelOperation::IntegrateMainData()
{
    PlayerHook::ResetPlatformInput();
    CleanupGlobalManagers();
    RegisterAwakeQueueInstanceIDs(awakeQueue);
    BindGlobalManagersToContext(awakeQueue);
    AwakeLevelObjects();
    PostLevelLoadManagerSteps();
}

void PreloadLevelOperation::IntegrateAdditiveLevel()
{
    RegisterAwakeQueueInstanceIDs(awakeQueue);
    AwakeLevelObjects();
    MergeLevelLightmapSettings();
}

void PreloadLevelOperation::MergeLevelLightmapSettings()
{
    Object* loaded = nullptr;
    for (const AwakeQueue::Entry& entry : awakeQueue.GetBucket(0))
    {
        Object* object = InstanceIDToObjectNoLock(entry.instanceID);
        if (object && object->GetClassID() == ClassID::LightmapSettings)
        {
            loaded = object;
            break;
        }
    }
    if (!loaded)
        return;
    if (PlayerHook::LightmapSettingsGetLightmapCount(loaded) > 0)
    {
        const int sceneMode = PlayerHook::LightmapSettingsGetLightmapsMode(nullptr);
        const int loadedMode = PlayerHook::LightmapSettingsGetLightmapsMode(loaded);
        if (sceneMode != loadedMode)
            VOREL_WARNING(FormatString("The loaded level has a different lightmaps mode than the current one. Current: %s. "
                                       "Loaded: %s. Will use: %s.",
                                       LightmapsModeName(sceneMode), LightmapsModeName(loadedMode),
                                       LightmapsModeName(sceneMode)));
        ShiftLevelLightmapIndices(awakeQueue, PlayerHook::LightmapSettingsGetLightmapCount(nullptr));
        PlayerHook::LightmapSettingsAppendLightmaps(loaded);
    }
    DestroyObjectImmediate(loaded, false);
}

bool ResolveLevelPath(const std::string& name, int index, std::string& levelPath, std::string& sharedAssetsPath,
                      int& outIndex)
{
    levelPath.clear();
    sharedAssetsPath.clear();
    outIndex = -1;
    if (index == -1 && Application::IsLevelStreamed(name))
    {
        levelPath = "BuildPlayer-" + name;
        sharedAssetsPath = "BuildPlayer-" + name + ".sharedAssets";
        s_LevelState.pendingStreamedLevelName = name;
        return true;
    }
    if (index == -1)
        index = Application::FindLevelIndexByName(name);
    const BuildSettings* settings = GetBuildSettingsPtr();
    const std::string file = settings ? settings->GetLevelPathName(index) : std::string();
    if (!file.empty() && LevelFileExists(file))
    {
        levelPath = file;
        outIndex = index;
        sharedAssetsPath = FormatString("sharedassets%d.assets", index);
        return true;
    }
    VOREL_ERROR(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\n"
                             "Add the level to the build settings to load it.",
                             name.c_str(), index));
    return false;
}

PreloadLevelOperation* CreateLevelLoadOperation(const std::string& levelPath, const std::string& sharedAssetsPath,
                                                int levelIndex, int mode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->levelPath = levelPath;
    operation->sharedAssetsPath = sharedAssetsPath;
    operation->levelIndex = levelIndex;
    operation->mode = mode;
    operation->mustCompleteNextFrame = mustCompleteNextFrame;
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

PreloadLevelOperation* LoadLevelAsync(const std::string& name, int index, bool additive, bool mustCompleteNextFrame)
{
    std::string levelPath;
    std::string sharedAssetsPath;
    int resolvedIndex = -1;
    if (!ResolveLevelPath(name, index, levelPath, sharedAssetsPath, resolvedIndex))
        return nullptr;
    return CreateLevelLoadOperation(levelPath, sharedAssetsPath, resolvedIndex,
                                    additive ? PreloadLevelOperation::kLoadLevelAdditive : PreloadLevelOperation::kLoadLevel,
                                    mustCompleteNextFrame);
}

void DontDestroyOnLoadInstanceID(Object* object)
{
    s_LevelState.dontDestroyOnLoad.push_back(object ? object->GetInstanceID() : 0);
}

void DestroyWorld()
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> ids;
    FindObjectIDsOfClassID(ClassID::GameObject, &ids, false);
    std::vector<int> doomed;
    for (int id : ids)
    {
        Object* object = InstanceIDToObjectNoLock(id);
        if (object && object->GetCachedClassID() == ClassID::GameObject && !LevelIsDontSave(*object) &&
            !object->IsPersistent())
            doomed.push_back(id);
    }
    // Roots first: each takes its children with it.
    for (int id : doomed)
    {
        GameObject* gameObject = static_cast<GameObject*>(InstanceIDToObjectNoLock(id));
        if (!gameObject)
            continue;
        Transform* transform = gameObject->GetTransformPtr();
        if (!transform || !transform->GetParent())
            DestroyObjectImmediate(gameObject, false);
    }
    for (int id : doomed)
        if (Object* object = InstanceIDToObjectNoLock(id))
            DestroyObjectImmediate(object, false);

    std::vector<int> managers;
    CollectGlobalManagers(managers);
    for (int id : managers)
        if (Object* manager = InstanceIDToObjectNoLock(id))
            DestroyObjectImmediate(manager, false);

    CallbackSlots::CallAll(GetCallbackSlotTable(kCallbacksDestroyingScene));
    const double milliseconds =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) / 1e6;
    PrintConsole("UnloadTime: %f ms\n", milliseconds);
}

void PostLevelLoad()
{
    UnloadUnusedAssetsImmediate();
    PlayerHook::TextMeshGeneratorFlush();
    PlayerHook::RenderBufferManagerGarbageCollect(0);
    PlayerHook::GfxDeviceInvalidateState();
    CollectManagedHeap();
    PlayerHook::ParticleSystemBeginUpdateAll();
    PlayerHook::ParticleSystemEndUpdateAll();
    PlayerHook::ParticleEmitterUpdateAllEmitters();
    PlayerHook::PrepareRenderersForFrame();
    PostLevelLoadManagerSteps();
}

void LoadMainDataAndWait()
{
    PreloadLevelOperation* operation =
        CreateLevelLoadOperation("mainData", "sharedassets0.assets", 0, PreloadLevelOperation::kLoadMainData, true);
    GetPreloadManager().WaitForAllOperations();
    ThreadSharedObjectRelease(operation);
}

void RegisterLevelLoadingPlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.PreloadManagerUpdatePreloading = &UpdatePreloadingHook;
    hooks.ResetLevelState = &ResetLevelState;
    hooks.LoadMainDataAndWait = &LoadMainDataAndWaitHook;
    hooks.StopPreloadManager = &StopPreloadManager;
    hooks.DeletePreloadManager = &DeletePreloadManager;
}

namespace Application
{
int GetLoadedLevel() { return s_LevelState.loadedLevel; }

std::string GetLoadedLevelName()
{
    if (s_LevelState.loadedLevel >= 0)
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings ? settings->GetLevelName(s_LevelState.loadedLevel) : std::string();
    }
    return s_LevelState.isStreamedLevel ? s_LevelState.loadedLevelName : std::string();
}

int GetLevelCount()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? settings->GetLevelCount() : 0;
}

bool IsLevelStreamed(const std::string& name)
{
    FilePersistentManager* persistent = GetPersistentManagerIfCreated();
    return persistent && persistent->IsStreamPathRegistered("BuildPlayer-" + name);
}

bool GetIsLoadingLevel()
{
    PreloadManager* manager = GetPreloadManagerPtr();
    return manager && manager->IsLoading();
}
}
